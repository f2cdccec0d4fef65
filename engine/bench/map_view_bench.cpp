// World view costs per frame over a generated current map, as the game's view draws it: collecting the
// map's items and building their records, sorting, painting, a whole render and picking. The scene is
// rooms of floor tiles, walls and furniture with a few characters; the view grows with the item count
// so that the scene keeps its density (500 visible items fill 320 × 200, 2000 fill 640 × 400). Run a
// Release build for figures; the growth benchmark prints the render times of the 500- and 2000-item
// scenes and their ratio, for a still view and for a moving one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "gamedata/game_data.h"
#include "gamedata/world_view.h"
#include "samples/shape_writer.h"
#include "sort_run.h"
#include "world/current_map.h"
#include "world/current_map_view.h"
#include "world/map_fixture.h"
#include "world/object_table.h"

namespace vr {
namespace {

enum SceneShape : std::uint16_t {
    floor_tile = 1,
    wall = 2,
    table = 3,
    cup = 4,
    barrel = 5,
    crate = 6,
    post = 7,
    rug = 8,
    bottle = 9,
    person = 10,
};

// A shape's box in steps of 32 (x, y) and 8 (z) world units, its type-flag bytes 0 and 1, its colour.
struct ShapeSpec {
    SceneShape shape;
    std::uint8_t fx, fy, fz;
    std::uint8_t byte0, byte1;
    std::uint8_t colour;
};

constexpr std::array<ShapeSpec, 10> shape_specs{{
    {floor_tile, 2, 2, 0, 0x0B, 0x00, 10},  // fixed, solid, land
    {wall, 4, 1, 7, 0x13, 0x00, 20},        // fixed, solid, occludes
    {table, 2, 2, 2, 0x02, 0x00, 30},       // solid
    {cup, 1, 1, 1, 0x00, 0x00, 40},
    {barrel, 1, 1, 3, 0x02, 0x00, 50},
    {crate, 2, 2, 3, 0x02, 0x00, 60},
    {post, 0, 0, 5, 0x03, 0x00, 70},    // thin
    {rug, 2, 3, 0, 0x00, 0x00, 80},     // flat
    {bottle, 1, 1, 1, 0x00, 0x08, 90},  // translucent
    {person, 2, 2, 5, 0x02, 0x00, 100},
}};

// Directions a character faces: one frame each.
constexpr std::int32_t person_frames = 8;

// A sprite of a box footprint x × y × z (world units) seen from the game's angle: its top and the two
// near faces in three shades, transparent around. The hot spot is the box's anchor, its corner of
// largest x and y and lowest z. `slim` narrows the sprite to a figure's outline.
kit::FrameDesc box_sprite(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t colour, bool slim) {
    // A thin box still shows a few pixels.
    x = std::max(x, 8);
    y = std::max(y, 8);
    kit::FrameDesc f;
    f.width = (x + y) / 4 + 1;
    f.height = (x + y) / 8 + z + 1;
    f.x_offset = x / 4;
    f.y_offset = f.height - 1;
    f.pixels.assign(static_cast<std::size_t>(f.width * f.height), kit::kTransparent);
    f.compression = kit::ShapeCompression::runs;
    const auto mark = [&](std::int32_t wx, std::int32_t wy, std::int32_t wz, std::uint8_t c) {
        // (wx, wy) from the anchor, both at most 0; the anchor is pixel (x_offset, y_offset).
        const std::int32_t col = (wx - wy + x) / 4;
        const std::int32_t row = (wx + wy + x + y) / 8 - wz + z;
        if (slim && (col < f.width / 4 || col >= f.width - f.width / 4)) return;
        f.pixels[static_cast<std::size_t>(row * f.width + col)] = c;
    };
    for (std::int32_t wx = -x; wx <= 0; ++wx)
        for (std::int32_t wy = -y; wy <= 0; ++wy) mark(wx, wy, z, colour);
    for (std::int32_t wz = 0; wz <= z; ++wz) {
        for (std::int32_t wy = -y; wy <= 0; ++wy) mark(0, wy, wz, static_cast<std::uint8_t>(colour + 1));
        for (std::int32_t wx = -x; wx <= 0; ++wx) mark(wx, 0, wz, static_cast<std::uint8_t>(colour + 2));
    }
    return f;
}

// Shapes and type flags of the scene, built in memory.
class SceneData {
public:
    SceneData() {
        kit::ShapeArchiveDesc desc;
        for (const ShapeSpec& s : shape_specs) {
            kit::ShapeDesc shape;
            const std::int32_t frames = s.shape == person ? person_frames : 1;
            for (std::int32_t i = 0; i < frames; ++i) {
                shape.frames.push_back(box_sprite(s.fx * 32, s.fy * 32, s.fz * 8,
                                                  static_cast<std::uint8_t>(s.colour + 3 * i),
                                                  s.shape == person));
            }
            desc.set(s.shape, std::move(shape));

            TypeFlagRecord r;
            r.bytes[0] = s.byte0;
            r.bytes[1] = s.byte1;
            r.bytes[2] = static_cast<std::uint8_t>(s.fx << 4);
            r.bytes[3] = static_cast<std::uint8_t>(s.fy | (s.fz << 4));
            data.type_flags.set_record(s.shape, r);
        }
        std::string error;
        if (!data.shapes.load(kit::shape_archive_bytes(desc), error)) throw std::runtime_error(error);
        for (std::size_t i = 0; i < 256; ++i) data.xform_tables.tables[1][i] = 0xFF;
    }

    GameData data;
};

const GameData& scene_data() {
    static const SceneData scene;
    return scene.data;
}

constexpr std::int32_t room_size = 1024;
constexpr std::int32_t cell = 64;
constexpr std::int32_t cells_per_room = 15;  // the last 64 units hold the wall
// Furniture of each kind per room, in steps of this.
constexpr int furniture_scale = 4;
constexpr std::int32_t wall_length = 128;
constexpr WorldPoint view_centre{16384, 16384, 0};

// The view size that holds about `visible` items of the scene.
struct ViewSize {
    std::int32_t width;
    std::int32_t height;
};
ViewSize view_size_for(std::int32_t visible) {
    return visible <= 500 ? ViewSize{320, 200} : ViewSize{640, 400};
}

// A current map holding rooms around the view centre, as far as they can show in a view of the given
// size, and `far_items` more items scattered over the rest of the map, where the view does not reach.
class Scene {
public:
    Scene(ViewSize size, std::int32_t far_items) : map(scene_data()), surface(size.width, size.height) {
        std::mt19937 random(20240611);
        const auto below = [&](std::int32_t n) {
            return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(n));
        };
        // Item anchors further than this off the view's edges cannot show (the tallest sprite is a wall).
        const std::int32_t margin = 96;
        const auto near_view = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
            const std::int32_t sx = screen_x_of(x, y) - screen_x_of(view_centre.x, view_centre.y);
            const std::int32_t sy = screen_y_of(x, y, z) - screen_y_of(view_centre.x, view_centre.y, 0);
            return sx > -size.width / 2 - margin && sx < size.width / 2 + margin &&
                   sy > -size.height / 2 - margin && sy < size.height / 2 + 2 * margin;
        };
        const auto put = [&](std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                             std::uint16_t flags = 0) {
            if (!near_view(x, y, z)) return;
            test::place(map, shape, x, y, z, flags);
        };

        const std::int32_t reach = size.width + 2 * size.height + 2 * room_size;
        const std::int32_t r0x = (view_centre.x - reach) / room_size,
                           r1x = (view_centre.x + reach) / room_size;
        const std::int32_t r0y = (view_centre.y - reach) / room_size,
                           r1y = (view_centre.y + reach) / room_size;
        for (std::int32_t ry = r0y; ry <= r1y; ++ry) {
            for (std::int32_t rx = r0x; rx <= r1x; ++rx) {
                const std::int32_t x0 = rx * room_size, y0 = ry * room_size;
                for (std::int32_t y = y0 + cell; y <= y0 + room_size; y += cell)
                    for (std::int32_t x = x0 + cell; x <= x0 + room_size; x += cell) put(floor_tile, x, y, 0);
                // Walls on the far sides of each room, each side with a doorway.
                const std::int32_t door_x = below(room_size / wall_length);
                const std::int32_t door_y = below(room_size / wall_length);
                for (std::int32_t s = 0; s < room_size / wall_length; ++s) {
                    if (s != door_x) put(wall, x0 + (s + 1) * wall_length, y0 + 32, 0);
                    if (s != door_y)
                        put(wall, x0 + 32, y0 + (s + 1) * wall_length, 0, PlacedItem::flag_flipped);
                }
                furnish(x0 + 32, y0 + 32, random, put);
            }
        }
        // A few characters about the room, the Avatar in the middle.
        for (std::uint16_t id = 1; id <= 6; ++id) {
            const std::int32_t x = id == 1 ? view_centre.x : view_centre.x + below(1024) - 512;
            const std::int32_t y = id == 1 ? view_centre.y : view_centre.y + below(1024) - 512;
            auto item = std::make_unique<Item>();
            item->shape = person;
            item->frame = static_cast<std::uint16_t>(below(person_frames));
            item->x = x;
            item->y = y;
            if (map.table.assign_id(id, std::move(item))) map.list_item(id, false);
        }
        // The rest of the map, which the view collects but never draws.
        for (std::int32_t made = 0; made < far_items;) {
            const std::int32_t x = below(CurrentMap::max_grid_coordinate),
                               y = below(CurrentMap::max_grid_coordinate);
            if (near_view(x, y, 0) || near_view(x, y, 128)) continue;
            test::place(map, below(3) == 0 ? crate : floor_tile, x, y);
            ++made;
        }
    }

    ViewPoint camera() const { return view_point_of(view_centre); }

    CurrentMap map;
    Surface8 surface;

private:
    // Furniture on the room's 15 × 15 cells from (x0, y0): tables with things on them, barrels, crates
    // (some stacked), posts, rugs, bottles and odds and ends on the floor.
    template <typename Put>
    static void furnish(std::int32_t x0, std::int32_t y0, std::mt19937& random, const Put& put) {
        std::array<std::int32_t, cells_per_room * cells_per_room> cells{};
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::int32_t>(i);
        std::shuffle(cells.begin(), cells.end(), random);
        std::size_t next = 0;
        const auto spot = [&](std::int32_t& x, std::int32_t& y) {
            const std::int32_t c = cells[next++];
            x = x0 + (c % cells_per_room + 1) * cell;
            y = y0 + (c / cells_per_room + 1) * cell;
        };
        std::int32_t x = 0, y = 0;
        for (int i = 0; i < 4 * furniture_scale; ++i) {
            spot(x, y);
            put(table, x, y, 0);
            put(cup, x - 8, y - 8, 16);
            put(bottle, x - 32, y - 24, 16);
        }
        for (int i = 0; i < 8 * furniture_scale; ++i) {
            spot(x, y);
            put(barrel, x, y, 0);
        }
        for (int i = 0; i < 8 * furniture_scale; ++i) {
            spot(x, y);
            put(crate, x, y, 0);
            if (i < 3 * furniture_scale) put(crate, x, y, 24);
        }
        for (int i = 0; i < 2 * furniture_scale; ++i) {
            spot(x, y);
            put(post, x - 32, y - 32, 0);
        }
        for (int i = 0; i < 3 * furniture_scale; ++i) {
            spot(x, y);
            put(rug, x, y, 0);
        }
        for (int i = 0; i < 10 * furniture_scale; ++i) {
            spot(x, y);
            put(cup, x - 16, y - 16, 0);
        }
    }
};

// A scene with the view the game would draw it with: roofs over the view point hidden, the surface
// cleared by the render before it draws.
struct SceneView {
    // The scene for the benchmark's arguments: the items to show and the far items.
    explicit SceneView(const benchmark::State& state)
        : SceneView(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1))) {}
    SceneView(std::int32_t visible, std::int32_t far_items)
        : scene(view_size_for(visible), far_items), map(scene.map), view(world_view_data(scene_data())) {
        options.hide_roofs = true;
        options.clear_first = true;
    }

    // Renders with the camera `shift` world units along x (4 units move the view one pixel).
    void render(std::int32_t shift = 0) {
        ViewPoint camera = scene.camera();
        camera.x += shift;
        view.render(map, scene.surface, camera, camera, options);
    }
    // Starts a frame as a render does.
    void begin() { view.begin(scene.surface, scene.camera(), map.roof_cutoff(scene.camera()), options); }

    Scene scene;
    CurrentMapView map;
    WorldView view;
    WorldView::Options options;
};

void BM_MapCollect(benchmark::State& state) {
    SceneView s(state);
    std::vector<PlacedItem> placed;
    s.map.collect(placed);
    std::vector<SortRecord> records(placed.size());
    std::size_t visible = 0;
    for (auto _ : state) {
        s.begin();
        placed.clear();
        s.map.collect_in(placed, s.view.window(s.options));
        visible = 0;
        for (const PlacedItem& item : placed)
            if (s.view.make_record(item, item.objid, s.options, records[visible])) ++visible;
        benchmark::DoNotOptimize(visible);
    }
    state.counters["collected"] = static_cast<double>(placed.size());
    state.counters["visible"] = static_cast<double>(visible);
}

void BM_MapSort(benchmark::State& state) {
    SceneView s(state);
    s.render();
    std::vector<SortRecord> records;
    for (std::size_t i = 0; i < s.view.sorter().size(); ++i) {
        records.push_back(s.view.sorter().record(static_cast<std::int32_t>(i)));
        // As a render hands them over: the sorter makes the links.
        records.back().dependencies = {};
    }
    run_sort(state, records);
}

void BM_MapPaint(benchmark::State& state) {
    SceneView s(state);
    std::vector<PlacedItem> placed;
    s.map.collect(placed);
    for (auto _ : state) {
        state.PauseTiming();
        s.begin();
        for (const PlacedItem& item : placed) s.view.add_item(item, item.objid, s.options);
        state.ResumeTiming();
        s.view.paint(s.scene.surface, s.options);
    }
    state.counters["painted"] = static_cast<double>(s.view.drawn());
}

void BM_MapRender(benchmark::State& state) {
    SceneView s(state);
    // Storage grows over the first two renders: the sorter keeps the last render's records beside
    // this one's.
    s.render();
    s.render();
    const std::size_t before = heap_allocations();
    for (auto _ : state) s.render();
    const std::size_t allocations = heap_allocations() - before;
    state.counters["records"] = static_cast<double>(s.view.sorter().size());
    state.counters["painted"] = static_cast<double>(s.view.drawn());
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    // A steady view must reuse its storage: not one allocation in any frame, let alone one per item.
    if (allocations != 0) state.SkipWithError("a steady render allocates");
}

// A whole render while the view moves one pixel to and fro every frame: the records that stay keep
// their links, those at the edges enter and leave.
void BM_MapRenderMoving(benchmark::State& state) {
    SceneView s(state);
    // Storage grows over the first frames of both views.
    s.render(4);
    s.render();
    const std::size_t before = heap_allocations();
    std::int32_t shift = 0;
    std::int64_t taken_over = 0;
    for (auto _ : state) {
        shift = 4 - shift;
        s.render(shift);
        taken_over += s.view.sorter().links_taken_over() ? 1 : 0;
    }
    const std::size_t allocations = heap_allocations() - before;
    state.counters["painted"] = static_cast<double>(s.view.drawn());
    // The share of frames whose sort links were taken over from the frame before.
    state.counters["taken_over"] = static_cast<double>(taken_over) / static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The figures of the goal side by side: a whole render of the 500-item scene and of the 2000-item
// scene, each timed on its own within the same iterations, and how much longer the larger one takes;
// for a still view (as the other render benchmarks) and for a view that moves every frame.
void BM_MapRenderGrowth(benchmark::State& state) {
    SceneView small(500, 0);
    SceneView large(2000, 0);
    small.render();
    large.render();
    using Clock = std::chrono::steady_clock;
    struct Times {
        Clock::duration small{}, large{};
    } still, moving;
    std::int32_t shift = 0;
    const auto time_both = [&](Times& times, std::int32_t camera_shift) {
        const auto t0 = Clock::now();
        small.render(camera_shift);
        const auto t1 = Clock::now();
        large.render(camera_shift);
        const auto t2 = Clock::now();
        times.small += t1 - t0;
        times.large += t2 - t1;
    };
    for (auto _ : state) {
        time_both(still, shift);  // the same view as the frame before
        shift = 4 - shift;
        time_both(moving, shift);
    }
    const auto report = [&](const Times& times, const std::string& prefix) {
        const double small_us = std::chrono::duration<double, std::micro>(times.small).count();
        const double large_us = std::chrono::duration<double, std::micro>(times.large).count();
        state.counters[prefix + "render_500_us"] =
            benchmark::Counter(small_us, benchmark::Counter::kAvgIterations);
        state.counters[prefix + "render_2000_us"] =
            benchmark::Counter(large_us, benchmark::Counter::kAvgIterations);
        state.counters[prefix + "growth"] = small_us > 0 ? large_us / small_us : 0;
    };
    report(still, "");
    report(moving, "moving_");
}

void BM_MapPick(benchmark::State& state) {
    SceneView s(state);
    s.render();
    const std::int32_t width = s.scene.surface.width(), pixels = width * s.scene.surface.height();
    std::int32_t i = 0;
    for (auto _ : state) {
        // Points spread over the surface, a different one each time.
        i = (i + 7919) % pixels;
        benchmark::DoNotOptimize(s.view.pick(i % width, i / width));
    }
}

BENCHMARK(BM_MapCollect)->Args({500, 0})->Args({2000, 0})->Args({500, 20000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapSort)->Args({500, 0})->Args({2000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapPaint)->Args({500, 0})->Args({2000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapRender)->Args({500, 0})->Args({2000, 0})->Args({500, 20000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapRenderMoving)->Args({500, 0})->Args({2000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapRenderGrowth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapPick)->Args({500, 0})->Args({2000, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vr
