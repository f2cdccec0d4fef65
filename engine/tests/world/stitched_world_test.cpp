// The stitched world's model: placing maps from the layout, the fingerprint, map coverage and the
// chunk item lists; and the neighbour streaming of ghost items near the view.
#include <gtest/gtest.h>

#include <limits>

#include "map_fixture.h"
#include "samples/temp_dir.h"
#include "stitched_fixture.h"
#include "world/stitched_world.h"

namespace vr {
namespace {

using test::MapData;
namespace shape = test::shape;
namespace seam = test::seam;

constexpr std::uint16_t editor_shape = 30;

struct Model : MapData {
    Model() {
        set(seam::floor_shape, 0, 8, 8, 1);
        TypeFlagRecord floor = data.type_flags.lookup(seam::floor_shape);
        floor.bytes[0] = 0x08 | 0x02;
        data.type_flags.set_record(seam::floor_shape, floor);
        set(editor_shape, 0, 1, 1, 1);
        TypeFlagRecord editor = data.type_flags.lookup(editor_shape);
        editor.bytes[5] = 0x10;
        data.type_flags.set_record(editor_shape, editor);
    }
    std::uint8_t cell(const MapCells& c, std::int32_t cx, std::int32_t cy) const {
        return c.cells[static_cast<std::size_t>(cy) * MapCells::side + cx];
    }
};

std::uint32_t fnv(std::initializer_list<std::int64_t> values) {
    std::uint32_t h = 0x811C9DC5u;
    for (std::int64_t value : values)
        for (int i = 0; i < 4; ++i) {
            h ^= static_cast<std::uint32_t>(value >> (8 * i)) & 0xFF;
            h *= 16777619u;
        }
    return h;
}

TEST(StitchedWorld, PlacesGroupsJoinsSeamsAndIgnoresMapsAbove255) {
    Model m;
    StitchedWorld world(m.data);
    WorldLayoutFile layout;
    MapGroup a;
    a.maps = {3, 300};
    a.dx = 100;
    a.dy = -50;
    a.dz = 16;
    a.layer = 2;
    MapGroup b;
    b.maps = {4};
    layout.groups = {a, b};
    layout.seams = {{3, 4, 1, 2, 3}, {3, 9, 0, 0, 0}, {4, 400, 0, 0, 0}};
    ASSERT_TRUE(world.build_groups(layout));

    EXPECT_TRUE(world.placed(3));
    EXPECT_EQ(world.entry(3).group, 0);
    EXPECT_EQ(world.entry(3).layer, 2);
    EXPECT_FALSE(world.placed(300));
    EXPECT_FALSE(world.entry(300).placed);
    EXPECT_EQ(world.entry(4).group, 1);
    EXPECT_EQ(world.neighbours(3), (std::vector<std::uint32_t>{4, 9}));
    EXPECT_EQ(world.neighbours(4), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(world.neighbours(9), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(world.neighbours(400).empty());
    // A seam to an unplaced map lists it, yet joins nothing.
    EXPECT_TRUE(world.has_seam(4, 3));
    EXPECT_FALSE(world.has_seam(3, 9));
    EXPECT_FALSE(world.has_seam(3, 3));

    EXPECT_EQ(world.to_world(3, {10, 20, 30}), (WorldPoint{110, -30, 46}));
    EXPECT_EQ(world.to_map(3, {110, -30, 46}), (WorldPoint{10, 20, 30}));
    EXPECT_EQ(world.to_world(300, {10, 20, 30}), (WorldPoint{10, 20, 30}));
    EXPECT_EQ(world.map_offset(300), (WorldPoint{}));

    // Groups (maps, offset, layer), then seams (maps and x, y offset), each as four bytes.
    EXPECT_EQ(world.fingerprint(),
              fnv({3, 300, 100, -50, 16, 2, 4, 0, 0, 0, 0, 3, 4, 1, 2, 3, 9, 0, 0, 4, 400, 0, 0}));
    layout.groups[0].layer = 3;
    StitchedWorld moved(m.data);
    moved.build_groups(layout);
    EXPECT_NE(moved.fingerprint(), world.fingerprint());

    EXPECT_FALSE(world.build_groups(WorldLayoutFile{}));
    EXPECT_FALSE(world.placed(3));
}

TEST(StitchedWorld, FingerprintTakesTheSeamsAsTheLayoutHoldsThem) {
    Model m;
    // The seam is written from map 2 to map 1; the layout holds it as 1 -> 2 with the offset negated.
    const std::string groups = R"({"groups": [{"maps": [1], "offset": [5, 6]}, {"maps": [2]}], "seams": [)";
    auto fingerprint_of = [&](const std::string& seam) {
        WorldLayoutFile layout;
        std::string error;
        EXPECT_TRUE(read_world_layout(layout, groups + seam + "]}", error)) << error;
        StitchedWorld world(m.data);
        world.build_groups(layout);
        return world.fingerprint();
    };
    const std::uint32_t written_high_low = fingerprint_of(R"({"maps": [2, 1], "offset": [5, 6]})");
    // FNV-1a over 1, 5, 6, 0, 0 / 2, 0, 0, 0, 0 / 1, 2, -5, -6, four little-endian bytes each.
    EXPECT_EQ(written_high_low, 0x51932A97u);
    EXPECT_EQ(fingerprint_of(R"({"maps": [1, 2], "offset": [-5, -6]})"), written_high_low);
    // The file's own order hashes to another value, and so does the seam turned the other way.
    EXPECT_NE(written_high_low, fnv({1, 5, 6, 0, 0, 2, 0, 0, 0, 0, 2, 1, 5, 6}));
    EXPECT_NE(fingerprint_of(R"({"maps": [1, 2], "offset": [5, 6]})"), written_high_low);
}

TEST(StitchedWorld, LoadPassesTheReadersErrorsAndRefusesALayoutWithoutGroups) {
    Model m;
    kit::TempDir dir;
    StitchedWorld world(m.data);
    std::string error;
    const std::string missing = (dir.path() / "none.json").string();
    EXPECT_FALSE(world.load(missing, error));
    EXPECT_EQ(error, "cannot open " + missing);
    EXPECT_FALSE(world.load(dir.write_text("empty.json", R"({"groups": []})").string(), error));
    EXPECT_EQ(error, "no groups");
    const std::string good = dir.write_text("good.json", test::side_by_side_json).string();
    ASSERT_TRUE(world.load(good, error)) << error;
    EXPECT_EQ(world.path(), good);
    EXPECT_TRUE(world.has_seam(3, 4));
    EXPECT_EQ(world.layout().links.size(), 1u);
}

TEST(StitchedWorld, CoverageMarksTheCellsUnderEachFixedItem) {
    Model m;
    kit::MapItemDesc flipped = test::record(shape::table, 1000, 2000);  // 128 x 64, flipped: 64 x 128
    flipped.flags = 0x20;
    kit::MapItemDesc glob =
        test::record(shape::glob_egg, 5000, 5000, 10);            // stones at 4617,4617 and 4629,4633
    kit::MapItemDesc corner = test::record(shape::roof, 60, 60);  // reaches below 0: clamped
    m.set_maps({{3,
                 {flipped, glob, corner, test::record(editor_shape, 8000, 8000),
                  test::record(shape::cup, 0x8000, 100), test::record(shape::bag, 3000, 3000),
                  test::record(shape::cup, 1, 40)}}},
               {});
    const MapCells c = StitchedWorld::place_map(m.data, 3);
    EXPECT_EQ(c.map, 3);
    // 937..1000 by 1873..2000: cells 14..15 by 29..31.
    EXPECT_EQ(m.cell(c, 14, 29), MapCells::covered);
    EXPECT_EQ(m.cell(c, 15, 31), MapCells::covered);
    EXPECT_EQ(m.cell(c, 13, 29), 0);
    EXPECT_EQ(m.cell(c, 14, 28), 0);
    EXPECT_EQ(m.cell(c, 16, 31), 0);
    // The roof tile covers -67..60: cell 0 only, with the ground bit.
    EXPECT_EQ(m.cell(c, 0, 0), MapCells::covered | MapCells::ground);
    EXPECT_EQ(m.cell(c, 1, 0), 0);
    EXPECT_EQ(m.cell(c, 72, 72), MapCells::covered);  // first stone
    EXPECT_EQ(m.cell(c, 125, 125), 0);                // editor item
    EXPECT_EQ(c.at(3000, 3000), MapCells::covered);
    EXPECT_EQ(c.at(0x8000, 100), 0);
    EXPECT_EQ(c.at(-1, 0), 0);
}

TEST(StitchedWorld, ChunkListsHoldFixedItemsByChunkAndGlobPartsInTheEggsChunk) {
    Model m;
    kit::MapItemDesc glob = test::record(shape::glob_egg, 1100, 600, 250);
    glob.quality = 0;
    glob.npcnum = 7;
    m.set_maps({{4,
                 {test::record(shape::cup, 600, 1100, 5), glob, test::record(editor_shape, 600, 1100),
                  test::record(shape::bag, 700, 700), test::record(shape::cup, 1, 2),
                  test::record(shape::cup, 0x8000, 5)}}},
               {});
    StitchedWorld world(m.data);
    const ChunkItemLists& lists = world.chunk_items(4);
    ASSERT_EQ(lists.size(), 4096u);
    ASSERT_EQ(lists[2 * 64 + 1].size(), 1u);
    EXPECT_EQ(lists[2 * 64 + 1][0].z, 5);
    // The bag's content (x 1 is its depth) stays out; the bag stays in.
    ASSERT_EQ(lists[1 * 64 + 1].size(), 1u);
    EXPECT_EQ(lists[1 * 64 + 1][0].shape, shape::bag);
    const std::vector<MapRecord>& parts = lists[1 * 64 + 2];
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].x, 1024 + 9);
    EXPECT_EQ(parts[0].y, 512 + 9);
    EXPECT_EQ(parts[0].z, 250);
    EXPECT_EQ(parts[1].x, 1024 + 21);
    EXPECT_EQ(parts[1].y, 512 + 25);
    EXPECT_EQ(parts[1].frame, 1);
    EXPECT_EQ(parts[1].flags, 0x82);
    EXPECT_EQ(parts[1].npcnum, 7);
    EXPECT_EQ(&world.chunk_items(4), &lists);  // kept
}

// Streaming: map 3 with its floor up to x 4095, map 4 east of it.
struct Streaming : Model {
    StitchedWorld world{data};
    NeighbourCache cache;
    std::vector<std::vector<NestedRecord>> saved = std::vector<std::vector<NestedRecord>>(256);

    explicit Streaming(std::vector<kit::MapItemDesc> east_items = {}) {
        std::vector<kit::MapItemDesc> east = test::floor_tiles(0, 2048);
        east.insert(east.end(), east_items.begin(), east_items.end());
        set_maps({{seam::west, test::floor_tiles(1024, 4096)}, {seam::east, east}}, {});
        world.build_groups(test::side_by_side_layout());
    }
    void update(std::uint32_t map, WorldPoint view) {
        cache.update(world, map, view, 320, 200, [this](std::uint32_t n) { return &saved[n]; });
    }
};

TEST(NeighbourCache, BuildsChunksNearTheViewOnceAndDropsThemWhenIdle) {
    Streaming s;
    const WorldPoint seam_view{4000, 1500, 8};
    s.update(seam::west, seam_view);
    ASSERT_GT(s.cache.live, 0);
    EXPECT_EQ(s.cache.builds, s.cache.live);
    ASSERT_FALSE(s.cache.visible.empty());
    for (const Item* ghost : s.cache.visible) {
        EXPECT_EQ(ghost->objid, 0);
        EXPECT_EQ(ghost->grid_cell, -1);
        EXPECT_EQ(ghost->mapnum, seam::east);
        EXPECT_GE(ghost->x, seam::east_dx);  // in the coordinates of map 3
    }
    EXPECT_FALSE(s.cache.entries.contains({seam::east, 63}));  // far away: never built
    const std::int32_t built = s.cache.builds;
    s.update(seam::west, seam_view);
    EXPECT_EQ(s.cache.builds, built);  // reused

    // Far from the seam the entries idle and go 301 updates after their last use.
    const WorldPoint far_view{0, 0, 0};
    for (int i = 0; i < 300; ++i) s.update(seam::west, far_view);
    EXPECT_EQ(s.cache.live, built);
    EXPECT_TRUE(s.cache.visible.empty());
    s.update(seam::west, far_view);
    EXPECT_EQ(s.cache.live, 0);

    // A change of map empties the cache; the new map's neighbour streams in.
    s.update(seam::west, seam_view);
    EXPECT_EQ(s.cache.builds, 2 * built);
    s.update(seam::east, {100, 1500, 8});
    EXPECT_EQ(s.cache.map, seam::east);
    for (const auto& [key, entry] : s.cache.entries) EXPECT_EQ(key.first, seam::west);
    EXPECT_GT(s.cache.live, 0);

    s.cache.reset();
    EXPECT_EQ(s.cache.map, NeighbourCache::no_map);
    EXPECT_EQ(s.cache.live, 0);
    EXPECT_TRUE(s.cache.visible.empty());
    EXPECT_GT(s.cache.builds, 0);  // statistics stay
}

TEST(NeighbourCache, ViewsNearTheIntLimitsAreFarFromEveryChunk) {
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t half_turn = 1 << 30;  // two of them make 2^31
    const WorldPoint views[] = {
        {hi, hi, 0},
        {lo, lo, 0},
        {hi, lo, 0},
        {lo, hi, 0},
        {0, 0, lo},
        {0, 0, hi},
        // x + y wrapped to 32 bits would be 5500: the screen point of the seam view below.
        {4000 - half_turn - half_turn, 1500 - half_turn - half_turn, 8},
    };
    Streaming s;
    for (const WorldPoint& view : views) {
        s.update(seam::west, view);
        EXPECT_EQ(s.cache.builds, 0) << view.x << "," << view.y << "," << view.z;
        EXPECT_TRUE(s.cache.visible.empty());
    }
    s.update(seam::west, {4000, 1500, 8});
    EXPECT_GT(s.cache.builds, 0);
}

TEST(NeighbourCache, UnplacedOrLonelyMapsStreamNothing) {
    Streaming s;
    s.update(7, {4000, 1500, 8});
    EXPECT_EQ(s.cache.live, 0);
    EXPECT_TRUE(s.cache.visible.empty());
    WorldLayoutFile lonely = test::side_by_side_layout();
    lonely.seams.clear();
    s.world.build_groups(lonely);
    s.update(seam::west, {4000, 1500, 8});
    EXPECT_EQ(s.cache.live, 0);
    EXPECT_EQ(s.cache.builds, 0);
}

TEST(NeighbourCache, GhostsSkipTheCurrentMapsGroundContentsAndEditorShapes) {
    // A roof of map 4 reaching back over map 3's floor; a cup just past the floor's end.
    kit::MapItemDesc cup = test::record(shape::cup, 100, 1500, 0);
    Streaming s({cup});
    // Rebuild map 4 with the overlap: its origin moves 128 west, so its first tiles overlap map 3.
    WorldLayoutFile overlap = test::side_by_side_layout();
    overlap.groups[1].dx = seam::east_dx - 128;
    overlap.seams[0].dx = seam::east_dx - 128;
    s.world.build_groups(overlap);
    s.saved[seam::east] = {{map_item(300, 1300, 0, shape::cup, 0), -1},
                           {map_item(400, 1300, 0, shape::bag, 0), -1},
                           {map_item(1, 0, 0, shape::cup, 0), 1},
                           {map_item(500, 1300, 0, editor_shape, 0), -1}};
    s.update(seam::west, {4000, 1500, 8});

    ASSERT_FALSE(s.cache.visible.empty());
    std::size_t saved_ghosts = 0;
    bool cup_seen = false;
    for (const Item* ghost : s.cache.visible) {
        // Tiles whose footprint starts west of x 4096 in map 3 overlap its floor.
        if (ghost->shape == seam::floor_shape) {
            EXPECT_GE(ghost->x - 255, 4096);
        }
        if (ghost->origin == item_origin::saved_list) ++saved_ghosts;
        if (ghost->shape == shape::cup && ghost->origin == item_origin::fixed_data) {
            cup_seen = true;
            EXPECT_EQ(ghost->x, 100 + seam::east_dx - 128);
        }
        EXPECT_NE(ghost->shape, editor_shape);
    }
    EXPECT_FALSE(cup_seen);  // at map 3 x 4068, on map 3's floor
    EXPECT_EQ(saved_ghosts, 2u);
}

}  // namespace
}  // namespace vr
