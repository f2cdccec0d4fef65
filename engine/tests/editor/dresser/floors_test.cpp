// Floors and water: one ground piece for every open cell, tiles chosen by their pairings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/dresser/dress.h"
#include "editor/dresser/dress_random.h"
#include "editor/dresser/dresser_fixture.h"

namespace vr {
namespace {

using dresser_test::area_of;

// Roofs, scatter and the validator off, and the wall pieces left out: the ground pieces alone.
constexpr DressOptions kGroundOnly{0, 0, 0};

DressResult ground(const DresserArea& area, const TileKit& kit, std::uint32_t seed = 1) {
    DressResult result = dress_area(area, kit, seed, kGroundOnly);
    std::erase_if(result.items,
                  [](const DressItem& item) { return item.role != "floor" && item.role != "water"; });
    return result;
}

// The tile index a fill with these weights gives cell (c, r) for the seed, walked as the weights say.
std::size_t predicted(const std::vector<double>& weights, std::uint32_t seed, std::int32_t c,
                      std::int32_t r) {
    double total = 0;
    for (const double w : weights) total += w;
    SplitMix64 rng(stream_seed(seed, 1, static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(r)));
    double u = rng.next_unit() * total;
    for (std::size_t j = 0; j < weights.size(); ++j)
        if ((u -= weights[j]) < 0) return j;
    return weights.size() - 1;
}

// A kit whose "cave" floor is one material of the given tiles and pairs.
TileKit one_material(const PieceList& tiles, const std::vector<KitPair>& pairs = {}) {
    TileKit kit;
    KitFloor floor;
    floor.id = "f";
    floor.tiles = tiles;
    floor.pairs = pairs;
    kit.floors.push_back(floor);
    kit.themes["cave"].name = "cave";
    kit.themes["cave"].floor = "f";
    return kit;
}

TEST(LayFloors, ASingleTileFillsEveryCell) {
    const TileKit kit = one_material({{7, 3, 0.001}});
    const DressResult result = ground(area_of({"...", "..."}), kit);
    ASSERT_EQ(result.items.size(), 6u);
    for (const DressItem& item : result.items) {
        EXPECT_EQ(item.shape, 7);
        EXPECT_EQ(item.frame, 3);
        EXPECT_EQ(item.role, "floor");
        EXPECT_EQ(item.x, 128 * item.cell.column + 127);
        EXPECT_EQ(item.y, 128 * item.cell.row + 127);
    }
}

TEST(LayFloors, TileChoicesFollowTheAdjacencyWeights) {
    // Each case: tiles and pairs, and the weights of the east cell when its west neighbour has tile 0
    // or tile 1 (4 % damping of a repeat, 0.05 base, pair counts added, square roots of the weights).
    const struct {
        PieceList tiles;
        std::vector<KitPair> pairs;
        std::vector<double> after_tile0;
        std::vector<double> after_tile1;
    } cases[] = {
        {{{1, 0, 1}, {1, 1, 1}}, {}, {0.04 * 0.05, 0.05}, {0.05, 0.04 * 0.05}},
        {{{1, 0, 1}, {1, 1, 1}}, {{0, 1, 10, 0}}, {0.04 * 0.3, 0.3 + 10}, {0.05, 0.04 * 0.05}},
        {{{1, 0, 4}, {1, 1, 9}},
         {{1, 0, 2, 0}},
         {0.04 * 2 * 0.05, 3 * 0.05},
         {2 * (0.1 + 2), 0.04 * 3 * 0.1}},
    };
    for (const auto& c : cases) {
        const TileKit kit = one_material(c.tiles, c.pairs);
        int repeats = 0;
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            const DressResult result = ground(area_of({".."}), kit, seed);
            ASSERT_EQ(result.items.size(), 2u);
            const std::size_t first = result.items[0].frame;
            const std::vector<double> first_weights = {std::sqrt(c.tiles[0].weight),
                                                       std::sqrt(c.tiles[1].weight)};
            EXPECT_EQ(first, predicted(first_weights, seed, 0, 0)) << seed;
            const std::size_t second = result.items[1].frame;
            EXPECT_EQ(second, predicted(first == 0 ? c.after_tile0 : c.after_tile1, seed, 1, 0)) << seed;
            repeats += first == second;
        }
        if (c.pairs.empty()) {
            EXPECT_NEAR(repeats / 300.0, 0.04, 0.03);
        }
    }
}

TEST(LayFloors, NeighboursAtAnotherHeightOrOfAnotherMaterialAreIgnored) {
    const TileKit kit = one_material({{1, 0, 1}, {1, 1, 1}});
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        const DressResult result = ground(area_of({".."}, {"10"}), kit, seed);
        ASSERT_EQ(result.items.size(), 2u);
        EXPECT_EQ(result.items[0].z, 8);
        EXPECT_EQ(result.items[1].z, 0);
        EXPECT_EQ(result.items[1].frame, predicted({1, 1}, seed, 1, 0)) << seed;
    }
}

TEST(LayFloors, KindsThatGetGroundAndThoseThatDoNot) {
    const TileKit kit = dresser_test::test_kit();
    const DressResult result = ground(area_of({"#+/=. x~"}, {}, "crypt"), kit);
    std::string got;
    for (const DressItem& item : result.items) got += std::to_string(item.cell.column) + item.role + " ";
    EXPECT_EQ(got, "0floor 1floor 2floor 3floor 4floor ");
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"no floor set for cell 7,0"}));
}

TEST(LayFloors, InteriorCellsTakeTheInteriorFloor) {
    const TileKit kit = dresser_test::test_kit();
    const struct {
        const char* theme;
        std::uint16_t middle_shape;
        std::int32_t middle_x;
    } cases[] = {
        {"cave", 101, 255},    // sand
        {"forest", 110, 255},  // no interior floor: the theme's floor
        {"crypt", 140, 191},   // a material of 64-unit tiles: one tile in the cell's corner
    };
    for (const auto& c : cases) {
        const DressResult result = ground(area_of({"###", "#.#", "###"}, {}, c.theme), kit);
        ASSERT_EQ(result.items.size(), 9u) << c.theme;
        const DressItem& middle = result.items[4];
        EXPECT_EQ(middle.shape, c.middle_shape) << c.theme;
        EXPECT_EQ(middle.x, c.middle_x) << c.theme;
        EXPECT_EQ(middle.y, c.middle_x) << c.theme;
        EXPECT_NE(result.items[0].shape, 140) << c.theme;
    }
}

TEST(LayFloors, WaterTakesShoresEdgesOrFills) {
    TileKit kit = dresser_test::test_kit();
    const struct {
        std::vector<std::string> rows;
        std::string theme;
        std::map<std::string, std::string> styles;
        CellPos cell;
        std::uint16_t shape;
        std::uint16_t frame;
    } cases[] = {
        // Land to the north only: the theme's shore of mask 14.
        {{"...", "~~~", "~~~"}, "cave", {}, {1, 1}, 121, 2},
        // Water on every side or beyond the grid: a fill from the water material.
        {{"...", "~~~", "~~~"}, "cave", {}, {1, 2}, 120, 0},
        // Water to the north only: no shore of mask 1, so the water material's edge of mask 1.
        {{".~.", ".~.", "..."}, "cave", {}, {1, 1}, 122, 1},
        // No water material but a lava one: filled from the lava.
        {{"~"}, "forest", {}, {0, 0}, 130, 0},
        // The lava's edge list by the same-kind mask (north, east, west): mask 11.
        {{"~~~", "~~~", "..."}, "forest", {}, {1, 1}, 131, 11},
        // A water material of kind floor: no edges, its tiles.
        {{"~."}, "cave", {{"water", "sand"}}, {0, 0}, 101, 0},
    };
    for (const auto& c : cases) {
        DresserArea area = area_of(c.rows, {}, c.theme);
        area.styles = c.styles;
        const DressResult result = ground(area, kit);
        const auto found = std::find_if(result.items.begin(), result.items.end(),
                                        [&](const DressItem& item) { return item.cell == c.cell; });
        ASSERT_NE(found, result.items.end()) << testing::PrintToString(c.rows);
        EXPECT_EQ(found->role, "water");
        EXPECT_EQ(found->shape, c.shape)
            << testing::PrintToString(c.rows) << " " << c.cell.column << "," << c.cell.row;
        if (c.shape != 120) {
            EXPECT_EQ(found->frame, c.frame) << testing::PrintToString(c.rows);
        }
        EXPECT_EQ(found->x, 128 * c.cell.column + 127);
    }
}

TEST(LayFloors, CellsWithoutAUsableFloorAreNamed) {
    TileKit kit = dresser_test::test_kit();
    kit.themes.at("cave").floor = "bare";  // a material without tiles
    kit.themes.at("cave").water = "missing";
    kit.themes.at("cave").lava = "";
    const DressResult result = ground(area_of({"..", "~"}), kit);
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"no floor set for cell 0,0", "no floor set for cell 1,0",
                                        "no floor set for cell 0,1"}));
    kit.themes.clear();
    const DressResult no_themes = ground(area_of({".."}), kit);
    EXPECT_TRUE(no_themes.items.empty());
    EXPECT_EQ(no_themes.warnings, (std::vector<std::string>{"unknown theme 'cave', using none"}));
}

TEST(LayFloors, PairsNamingTilesTheMaterialLacksAreSkipped) {
    const PieceList tiles = {{1, 0, 1}, {1, 1, 2}};
    const TileKit clean = one_material(tiles, {{0, 1, 3, 1}});
    const TileKit odd =
        one_material(tiles, {{9, 0, 5, 5}, {0, 1, 3, 1}, {-1, 0, 2, 2}, {1, 7, 4, 4}, {0, -3, 1, 1}});
    const DresserArea area = area_of({"....", "....", "...."});
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
        EXPECT_EQ(ground(area, odd, seed), ground(area, clean, seed));
}

TEST(LayFloors, FloorHeightsBeyond32BitsAreHeld) {
    const TileKit kit = one_material({{1, 0, 1}});
    DresserArea area = area_of({".."}, {"0z"});
    area.base_z = std::numeric_limits<std::int32_t>::max();
    area.level_z = std::numeric_limits<std::int32_t>::max();
    const DressResult high = ground(area, kit);
    ASSERT_EQ(high.items.size(), 2u);
    EXPECT_EQ(high.items[0].z, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(high.items[1].z, std::numeric_limits<std::int32_t>::max());
    area.base_z = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(ground(area, kit).items[0].z, std::numeric_limits<std::int32_t>::min());
}

}  // namespace
}  // namespace vr
