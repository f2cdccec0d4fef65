// World view costs per frame over a generated placement: collecting records, sorting them, painting
// them, a whole render, and picking. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "gamedata/world_view.h"
#include "samples/shape_writer.h"
#include "sort_run.h"

namespace vr {
namespace {

// Each value serves as the archive index, the flag record's index and the placed item's shape
// number, so a new kind needs an entry in all three places and a share of the 20 draws below.
enum BenchShape : std::uint16_t { floor_tile = 1, box = 2, wall = 3, glass = 4, post = 5 };

// Needs w and h of at least 1, as the corner writes index the pixels unchecked.
kit::FrameDesc frame(std::int32_t w, std::int32_t h, std::int32_t xoff, std::int32_t yoff,
                     std::uint8_t colour) {
    kit::FrameDesc f{w, h, xoff, yoff, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), colour)};
    // Transparent corners, as most of the game's sprites have.
    f.pixels[0] = f.pixels[static_cast<std::size_t>(w - 1)] = kit::kTransparent;
    return f;
}

// Packs the footprint into nibbles: fx in the high half of byte 2, fy in the low and fz in the
// high half of byte 3. The wall's 4, 1, 5 gives 0x40 and 0x51. Sizes must stay below 16, or fy
// would spill into fz.
TypeFlagRecord flags(std::uint8_t byte0, std::uint8_t byte1, std::uint8_t fx, std::uint8_t fy,
                     std::uint8_t fz) {
    TypeFlagRecord r;
    r.bytes[0] = byte0;
    r.bytes[1] = byte1;
    r.bytes[2] = static_cast<std::uint8_t>(fx << 4);
    r.bytes[3] = static_cast<std::uint8_t>(fy | (fz << 4));
    return r;
}

// A 320 × 200 view over `count` items whose anchors all lie on the surface: a quarter floor tiles,
// boxes stacked up to z 64, some occluding walls, panes of glass and thin posts.
struct Placement {
    ShapeArchive shapes;
    TypeFlags type_flags;
    PaletteColours palette{};
    XformTables xform{};
    std::vector<PlacedItem> items;
    Surface8 surface{320, 200};

    explicit Placement(std::int32_t count) {
        // Frame sizes follow from the footprints set below, at 32 units a step in x and y and 8 in
        // z. The wall's 4, 1, 5 is 128 x 32 x 40 units: 128/4 + 32/4 = 40 wide and (128 + 32)/8 +
        // 40 = 60 high, plus one pixel each way. The post has no ground area and is simply drawn 4
        // wide.
        kit::ShapeArchiveDesc desc;
        desc.set(floor_tile, {0, 0, {frame(32, 17, 16, 16, 10)}});
        desc.set(box, {0, 0, {frame(16, 25, 8, 24, 20)}});
        desc.set(wall, {0, 0, {frame(41, 61, 32, 60, 30)}});
        desc.set(glass, {0, 0, {frame(16, 17, 8, 16, 40)}});
        desc.set(post, {0, 0, {frame(4, 24, 2, 23, 50)}});
        std::string error;
        if (!shapes.load(kit::shape_archive_bytes(desc), error)) throw std::runtime_error(error);
        type_flags.set_record(floor_tile, flags(0x0A, 0x00, 2, 2, 0));  // solid land
        type_flags.set_record(box, flags(0x02, 0x00, 1, 1, 2));         // solid
        type_flags.set_record(wall, flags(0x12, 0x00, 4, 1, 5));        // solid, occludes
        type_flags.set_record(glass, flags(0x00, 0x08, 1, 1, 1));       // translucent
        type_flags.set_record(post, flags(0x02, 0x00, 0, 0, 3));        // solid, thin
        for (std::size_t i = 0; i < 256; ++i) xform.tables[1][i] = 0xFF;

        // The fixed seed gives every run and every benchmark the same items for the same count.
        // Adding or reordering draws changes the whole placement, and figures from before and
        // after no longer compare.
        std::mt19937 random(20240611);
        const auto below = [&](std::uint32_t n) { return static_cast<std::int32_t>(random() % n); };
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t kind = below(20);
            const auto shape = static_cast<std::uint16_t>(kind < 5    ? floor_tile
                                                          : kind < 14 ? box
                                                          : kind < 16 ? wall
                                                          : kind < 18 ? glass
                                                                      : post);
            // Floor tiles skip this draw, so the number of draws per item varies with its kind.
            const std::int32_t z = shape == floor_tile ? 0 : 8 * below(9);
            // Inverse projection of a surface point: x - y = 4 sx, x + y = 8 (sy + z).
            const std::int32_t sx = below(300) - 150;
            // With sx 10, sy 5 and z 8, x is 20 + 52 = 72 and y is 52 - 20 = 32; back again, x - y
            // = 40 = 4 * 10 and x + y = 104 = 8 * 13.
            const std::int32_t sy = below(180) - 90;
            const std::int32_t x = 2 * sx + 4 * (sy + z);
            const std::int32_t y = 4 * (sy + z) - 2 * sx;
            items.push_back({static_cast<std::uint16_t>(256 + i), shape, 0, 0, 0, x, y, z});
        }
    }

    WorldViewData data() const { return {shapes, type_flags, palette, xform}; }
};

// The inverse projection in Placement has no camera term, so the camera must stay at the origin
// for the anchors to land on the surface.
constexpr ViewPoint camera{0, 0, 0};

void BM_Collect(benchmark::State& state) {
    Placement p(static_cast<std::int32_t>(state.range(0)));
    WorldView view(p.data());
    const WorldView::Options options;
    std::vector<SortRecord> records(p.items.size());
    view.begin(p.surface, camera, WorldView::no_roof, options);
    for (auto _ : state) {
        std::size_t n = 0;
        for (const PlacedItem& item : p.items) {
            // A rejected item leaves n alone and the next one overwrites its slot, so n never
            // passes the number of items seen and the index stays in range.
            if (view.make_record(item, item.objid, options, records[n])) ++n;
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_Sort(benchmark::State& state) {
    Placement p(static_cast<std::int32_t>(state.range(0)));
    WorldView view(p.data());
    const WorldView::Options options;
    std::vector<SortRecord> records;
    view.begin(p.surface, camera, WorldView::no_roof, options);
    // Collecting happens once, ahead of run_sort, which keeps its cost out of the sort's figure.
    for (const PlacedItem& item : p.items) {
        SortRecord r;
        if (view.make_record(item, item.objid, options, r)) records.push_back(r);
    }
    run_sort(state, records);
}

void BM_Paint(benchmark::State& state) {
    Placement p(static_cast<std::int32_t>(state.range(0)));
    WorldView view(p.data());
    const WorldView::Options options;
    for (auto _ : state) {
        // The view is refilled for every iteration with the timer paused, so only paint counts
        // towards the time.
        state.PauseTiming();
        view.begin(p.surface, camera, WorldView::no_roof, options);
        for (const PlacedItem& item : p.items) view.add_item(item, item.objid, options);
        state.ResumeTiming();
        view.paint(p.surface, options);
    }
    state.counters["painted"] = static_cast<double>(view.drawn());
}

void BM_Render(benchmark::State& state) {
    Placement p(static_cast<std::int32_t>(state.range(0)));
    WorldView view(p.data());
    const WorldView::Options options;
    view.render_items(p.items, p.surface, camera, WorldView::no_roof, options);  // storage grows here
    // Read after the first render, so that one's allocations are not charged to the frames; 0 per
    // frame means later renders reuse the storage.
    const std::size_t before = heap_allocations();
    for (auto _ : state) view.render_items(p.items, p.surface, camera, WorldView::no_roof, options);
    state.counters["allocs_per_frame"] =
        static_cast<double>(heap_allocations() - before) / static_cast<double>(state.iterations());
}

void BM_Pick(benchmark::State& state) {
    Placement p(static_cast<std::int32_t>(state.range(0)));
    WorldView view(p.data());
    // One render serves all the picks.
    view.render_items(p.items, p.surface, camera, WorldView::no_roof, {});
    std::int32_t i = 0;
    for (auto _ : state) {
        // Points spread over the surface, a different one each time.
        i = (i + 7919) % (320 * 200);
        // 7919 shares no factor with 64000, so i visits every pixel before it repeats one. The
        // first pick is at 7919, column 239 of row 24. The 320 and 200 must match the surface's
        // size.
        benchmark::DoNotOptimize(view.pick(i % 320, i / 320));
    }
}

// The argument is the item count. The anchors spread over the same surface either way, so 2000
// items lie four times as dense as 500.
BENCHMARK(BM_Collect)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sort)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pick)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vr
