// The map dresser's files: reading and writing a generated tile kit of about 5 MB (what the mining
// tool makes of the whole game), and laying out a dressed area of 10,000 items. Run a Release build
// for figures; the counters give the text's size.
#include <benchmark/benchmark.h>

#include <string>

#include "editor/dresser/compact_json.h"
#include "editor/dresser/tilekit_file.h"

namespace vr {
namespace {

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
        for (int p = 0; p < 150; ++p) floor.pairs.push_back({p % 20, (p * 7) % 20, p, 150 - p});
        for (std::size_t m = 0; m < mask_count; ++m)
            floor.edge[m] = pieces(static_cast<std::uint16_t>(f + m), 2, 1);
        kit.floors.push_back(floor);
    }
    for (int w = 0; w < 100; ++w) {
        KitWall wall;
        wall.id = "wall" + std::to_string(w);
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
        theme.floor = "floor" + std::to_string(t);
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

void BM_ReadTilekit(benchmark::State& state) {
    const std::string text = write_tilekit(generated_kit());
    for (auto _ : state) {
        TileKit kit;
        std::string error;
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
        const std::string text = compact_json(doc, 110);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompactJsonDressedItems)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
