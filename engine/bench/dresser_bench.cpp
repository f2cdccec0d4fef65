// The map dresser's files: reading and writing a generated tile kit of about 5 MB (what the mining
// tool makes of the whole game), and laying out a dressed area of 10,000 items; and a whole dressing
// with its checks of an area of rooms at two sizes, and how its time grows with the area. Run a
// Release build for figures; the counters give the text's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "editor/dresser/dress.h"
#include "editor/dresser/json_width_layout.h"
#include "editor/dresser/tilekit_file.h"

namespace vr {
namespace {

// Makes `count` pieces with consecutive shape numbers, frames that go round 0 to 7, and weights
// that climb by 0.37 so that entries differ. For example, pieces(10, 3, 1) gives shapes 10, 11 and
// 12, frames 0, 1 and 2, weights 1, 1.37 and 1.74. The cast back to 16 bits loses nothing for the
// callers here: the highest shape reached is 5999 + 7.
PieceList pieces(std::uint16_t shape, int count, double weight) {
    PieceList list;
    for (int n = 0; n < count; ++n)
        list.push_back(
            {static_cast<std::uint16_t>(shape + n), static_cast<std::uint16_t>(n % 8), weight + n * 0.37});
    return list;
}

// A kit shaped like a mined one: thousands of shapes, hundreds of floors with pair counts, walls,
// themes, prefabs and adjacencies.
TileKit generated_kit() {
    TileKit kit;
    kit.source = "generated for the benchmark";
    for (int n = 0; n < 40; ++n) kit.counts["count" + std::to_string(n)] = n * 1000;
    for (int s = 0; s < 6000; ++s) {
        KitShape& shape = kit.shapes[s];
        shape.shape = s;
        shape.role = static_cast<PieceRole>(s % 21);
        shape.name = "shape " + std::to_string(s);
        shape.fp = {128, 128, s % 40};
        // The largest product, 5999 * 7 = 41993, still fits 16 bits, so no two shapes get the same
        // value through wrapping.
        shape.tflags = static_cast<std::uint16_t>(s * 7);
        shape.uses = s * 3;
        shape.frames = pieces(static_cast<std::uint16_t>(s), 8, 1.5);
        shape.themes = {{"cave", 0.5}, {"forest", 0.25}, {"crypt", 0.125}};
    }
    for (int f = 0; f < 450; ++f) {
        KitFloor floor;
        floor.id = "floor" + std::to_string(f);
        floor.kind = f % 10 == 0 ? "water" : "floor";
        floor.tiles = pieces(static_cast<std::uint16_t>(f), 20, 2.25);
        floor.accents = pieces(static_cast<std::uint16_t>(f), 3, 1);
        // The first two numbers stay within 0 to 19, the range of the 20 tiles given above. Both
        // depend only on p % 20, so the 150 entries hold 20 different pairs, told apart by their
        // last two numbers: p = 3 and p = 23 both give (3, 1), with 3 and 147 against 23 and 127.
        for (int p = 0; p < 150; ++p) floor.pairs.push_back({p % 20, (p * 7) % 20, p, 150 - p});
        for (std::size_t m = 0; m < mask_count; ++m)
            floor.edge[m] = pieces(static_cast<std::uint16_t>(f + m), 2, 1);
        kit.floors.push_back(floor);
    }
    for (int w = 0; w < 100; ++w) {
        KitWall wall;
        wall.id = "wall" + std::to_string(w);
        // Slot 0 stays empty: the index is the length itself, and lengths start at 1.
        for (std::size_t length = 1; length < wall_lengths; ++length) {
            wall.ew[length] = pieces(static_cast<std::uint16_t>(w), 4, 1);
            wall.ns[length] = pieces(static_cast<std::uint16_t>(w + 1), 4, 1);
        }
        wall.post = pieces(static_cast<std::uint16_t>(w), 6, 1);
        wall.themes = {{"cave", 0.75}};
        kit.walls.push_back(wall);
    }
    for (int t = 0; t < 60; ++t) {
        KitTheme theme;
        theme.name = "theme" + std::to_string(t);
        // With 60 themes and 450 floors, each theme names a floor that the loop above made.
        theme.floor = "floor" + std::to_string(t);
        // The list holds pointers, so the assignment fills the theme's own members; a list of the
        // PieceLists themselves would hold copies.
        for (PieceList* list : {&theme.lights, &theme.plants, &theme.trees, &theme.decor, &theme.clutter})
            *list = pieces(static_cast<std::uint16_t>(t), 30, 1);
        for (std::size_t m = 0; m < mask_count; ++m)
            theme.shore[m] = pieces(static_cast<std::uint16_t>(t), 3, 1);
        kit.themes[theme.name] = theme;
    }
    for (int p = 0; p < 700; ++p) {
        KitPrefab prefab;
        prefab.id = "prefab" + std::to_string(p);
        prefab.keywords = {"altar", "table", "bed"};
        for (int i = 0; i < 25; ++i)
            prefab.items.push_back({static_cast<std::uint16_t>(i), 1, i * 32, i * 16, 0, 0, 0, 0, 0});
        kit.prefabs.push_back(prefab);
    }
    for (int a = 0; a < 8000; ++a)
        kit.adjacency.push_back(
            {"floor", static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a + 1), 128, 0, 0, a});
    return kit;
}

// The kit is built before the loop, so only the writing is timed. Each pass writes the same kit,
// which lets the size of the last text stand for all of them in the throughput: iterations times
// bytes.
void BM_WriteTilekit(benchmark::State& state) {
    const TileKit kit = generated_kit();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = write_tilekit(kit);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteTilekit)->Unit(benchmark::kMillisecond);

// The input is the writer's own output for the same kit, so the read and write figures concern the
// same text.
void BM_ReadTilekit(benchmark::State& state) {
    const std::string text = write_tilekit(generated_kit());
    for (auto _ : state) {
        // A new kit for each pass makes the reader fill an empty one; destroying it falls within
        // the timed loop too.
        TileKit kit;
        std::string error;
        // A failed read turns the run into an error carrying the reader's message.
        if (!read_tilekit(text, kit, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(kit.shapes.size());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadTilekit)->Unit(benchmark::kMillisecond);

// A dressed file's document with 10,000 items, as write_dressed builds it.
OrderedJson dressed_document() {
    OrderedJson items = OrderedJson::array();
    for (int n = 0; n < 10000; ++n) {
        OrderedJson item = OrderedJson::object();
        item["shape"] = 100 + n % 50;
        item["frame"] = n % 8;
        // The 10,000 items fill a grid 100 wide and 100 deep exactly, one to a cell. Item 250 lies
        // in column 50 of row 2, so x is 6527 and y is 383, and its "cell" below is [50, 2].
        item["x"] = 128 * (n % 100) + 127;
        item["y"] = 128 * (n / 100) + 127;
        item["z"] = 8 * (n % 3);
        for (const char* key : {"flags", "quality", "npcnum", "mapnum"}) item[key] = 0;
        item["role"] = n % 4 == 0 ? "water" : "floor";
        item["cell"] = OrderedJson::array({n % 100, n / 100});
        item["poi"] = "";
        items.push_back(std::move(item));
    }
    OrderedJson doc = OrderedJson::object();
    doc["format"] = "voren-dressed";
    doc["items"] = std::move(items);
    return doc;
}

void BM_CompactJsonDressedItems(benchmark::State& state) {
    const OrderedJson doc = dressed_document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = json_width_layout(doc, 110);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompactJsonDressedItems)->Unit(benchmark::kMillisecond);

// A kit of one theme with floors, a wall style of every length, doors, decoration, a roof and a prefab.
TileKit room_kit() {
    TileKit kit;
    // Indexing creates the entry on first use; fields not set here keep their defaults.
    const auto shape = [&](std::uint16_t n, KitTriple fp, std::uint16_t tflags) {
        kit.shapes[n].shape = n;
        kit.shapes[n].fp = fp;
        kit.shapes[n].tflags = tflags;
    };
    shape(1, {128, 128, 0}, 0x08);
    // Shapes 11 to 14 grow along x and 21 to 24 along y: for length 3, shape 13 measures 96 x 32
    // and shape 23 measures 32 x 96. The wall's loop below picks its pieces by the same sums but
    // runs up to wall_lengths, so a larger constant there needs more shapes here.
    for (std::uint16_t length = 1; length <= 4; ++length) {
        shape(static_cast<std::uint16_t>(10 + length), {32 * length, 32, 40}, 0x02);
        shape(static_cast<std::uint16_t>(20 + length), {32, 32 * length, 40}, 0x02);
    }
    shape(30, {32, 32, 40}, 0x02);
    shape(31, {128, 32, 40}, 0x02);
    shape(32, {32, 128, 40}, 0x02);
    shape(40, {32, 32, 24}, 0);
    shape(41, {32, 32, 16}, 0x02);
    shape(42, {128, 128, 0}, 0x400);
    shape(43, {64, 64, 24}, 0x02);
    KitFloor floor;
    floor.id = "flags";
    floor.tiles = pieces(1, 4, 1);
    KitFloor roof;
    roof.id = "slate";
    roof.tiles = {{42, 0, 1.0}};
    // The roof is an ordinary entry in the floor list; only the theme's `roof` id sets it apart.
    kit.floors = {floor, roof};
    KitWall wall;
    wall.id = "stone";
    for (std::size_t length = 1; length < wall_lengths; ++length) {
        wall.ew[length] = {{static_cast<std::uint16_t>(10 + length), 0, 1.0}};
        wall.ns[length] = {{static_cast<std::uint16_t>(20 + length), 0, 1.0}};
    }
    wall.post = {{30, 0, 1.0}};
    wall.door_ew = {31, 0, 1.0};
    wall.door_ns = {32, 0, 1.0};
    kit.walls = {wall};
    KitTheme theme;
    theme.name = "hall";
    // These three are ids, not pointers, and must match the floors and the wall made above letter
    // for letter.
    theme.floor = "flags";
    theme.roof = "slate";
    theme.wall = "stone";
    theme.lights = {{40, 0, 1.0}};
    theme.decor = {{41, 0, 1.0}};
    theme.scatter = 0.2;
    kit.themes["hall"] = theme;
    KitPrefab chest;
    chest.id = "chest";
    // The notes that room_area puts on its points of interest are these words in lower case.
    chest.label = "Old chest";
    chest.size = {64, 64, 24};
    chest.items = {{43, 0, 63, 63, 0, 0, 0, 0, 0}};
    kit.prefabs = {chest};
    return kit;
}

// size x size cells (a multiple of 8): a grid of 8 x 8-cell rooms, each with a door east and south
// and a chest inside.
DresserArea room_area(int size) {
    // The size must be a multiple of 8, since the doors are written at r + 4 and c + 4 without a
    // bounds test: at size 60 the last room starts at 56 and its door would land on row 60, past
    // the end.
    const std::size_t side = static_cast<std::size_t>(size);
    std::vector<std::string> rows(side, std::string(side, '.'));
    for (std::size_t r = 0; r < side; ++r)
        for (std::size_t c = 0; c < side; ++c)
            if (r % 8 == 0 || c % 8 == 0) rows[r][c] = '#';
    // Runs after the walls are drawn, because a door replaces a wall cell. Each room writes the
    // doors in its own west and north walls, which are also the east and south walls of its
    // neighbours.
    for (std::size_t r = 0; r < side; r += 8)
        for (std::size_t c = 0; c < side; c += 8) {
            rows[r + 4][c] = '+';
            rows[r][c + 4] = '+';
        }
    DresserArea area("hall", rows, {}, 5);
    for (int r = 0; r < size; r += 8)
        for (int c = 0; c < size; c += 8) {
            DresserPoi poi;
            // Offset 3 is inside the room, whose walls are at offset 0, and off the row and column
            // of the doors at offset 4.
            poi.x = c + 3;
            poi.y = r + 3;
            poi.note = "old chest";
            area.pois.push_back(poi);
        }
    return area;
}

// Kit and area are made once, outside the timing; the argument is the side in cells, so 64 gives
// 64 rooms and 128 gives 256.
void BM_DressAreaValidated(benchmark::State& state) {
    const TileKit kit = room_kit();
    const DresserArea area = room_area(static_cast<int>(state.range(0)));
    std::size_t items = 0;
    for (auto _ : state) {
        const DressResult result = dress_area(area, kit, 0, {});
        items = result.items.size();
        benchmark::DoNotOptimize(result.validation.reachable);
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_DressAreaValidated)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// How the whole dressing grows with the area: the 64 x 64 area and the 128 x 128 one (4 times the
// area, rooms and chests), each timed on its own within the same iterations, and their ratio.
void BM_DressAreaGrowth(benchmark::State& state) {
    const TileKit kit = room_kit();
    const DresserArea small = room_area(64);
    const DresserArea large = room_area(128);
    using Clock = std::chrono::steady_clock;
    // Sums over all iterations. Timing both sizes in turn within one pass lets a slow spell of the
    // machine fall on both rather than on one.
    Clock::duration small_time{}, large_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The temporary result is destroyed at the end of this statement, so freeing it counts
        // towards the time.
        benchmark::DoNotOptimize(dress_area(small, kit, 0, {}).validation.reachable);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(dress_area(large, kit, 0, {}).validation.reachable);
        const auto t2 = Clock::now();
        small_time += t1 - t0;
        large_time += t2 - t1;
    }
    const double small_ms = std::chrono::duration<double, std::milli>(small_time).count();
    const double large_ms = std::chrono::duration<double, std::milli>(large_time).count();
    // The sums are handed over whole; kAvgIterations makes the library divide them by the
    // iterations when it reports.
    state.counters["area_64_ms"] = benchmark::Counter(small_ms, benchmark::Counter::kAvgIterations);
    state.counters["area_128_ms"] = benchmark::Counter(large_ms, benchmark::Counter::kAvgIterations);
    // Taken from the sums, as the iteration count cancels out. Time in proportion to the area
    // gives 4, time with its square 16; 10 ms against 40 ms gives 4. A zero small time reports 0
    // instead of dividing by it.
    state.counters["growth"] = small_ms > 0 ? large_ms / small_ms : 0;
}
BENCHMARK(BM_DressAreaGrowth)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
