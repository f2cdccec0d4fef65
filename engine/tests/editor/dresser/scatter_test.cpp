// Lights and scatter: now and then a light beside a wall, or a plant, tree or decoration in the open.
#include <gtest/gtest.h>

#include <set>

#include "editor/dresser/dress.h"
#include "editor/dresser/dress_random.h"
#include "editor/dresser/dresser_fixture.h"

namespace vr {
namespace {

using dresser_test::with_roles;

// Measures how often and where dress_area puts lights and decorations. Since the choices are
// random, the tests dress one map under many fixed seeds and compare the share of cells hit, or
// the set of places and shapes seen, with what is expected. One test replays the random draws
// itself to predict the outcome for a given seed. The options here leave roofs out, and the kits
// are edited in memory to empty single lists or change the scatter share.
constexpr DressOptions kDecorate{0, 1, 0};

// Returns the full result, so callers sort the items by role themselves or pass them through
// with_roles.
DressResult decorate(const DresserArea& area, const TileKit& kit, std::uint32_t seed) {
    return dress_area(area, kit, seed, kDecorate);
}

// An open field of floor: its inner cells are all open.
DresserArea field(std::int32_t size, const std::string& theme = "hall") {
    return dresser_test::area_of(
        std::vector<std::string>(static_cast<std::size_t>(size), std::string(size, '.')), {}, theme);
}

TEST(ScatterDecor, OpenCellsAreDecoratedAtTheThemesShareRaisedAndCapped) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DresserArea area = field(12);
    const struct {
        double scatter;
        // The share expected among inner cells: a scatter of 0.05 is raised to 0.07, while 0.2 is
        // held at 0.10.
        double rate;
    } cases[] = {{0.05, 0.07}, {0.2, 0.10}};
    for (const auto& c : cases) {
        kit.themes.at("hall").scatter = c.scatter;
        std::size_t decorated = 0, cells = 0;
        // 120 seeds over 100 inner cells make 12000 trials. At a rate of 0.07 about 840 are
        // decorated, and the tolerance of 0.01 allows 120 either way, roughly four standard
        // deviations.
        for (std::uint32_t seed = 1; seed <= 120; ++seed) {
            const DressResult result = decorate(area, kit, seed);
            for (const DressItem& item : result.items) {
                if (item.role == "light") ADD_FAILURE() << "a light away from any wall";
                if (item.role != "decor") continue;
                EXPECT_TRUE(item.cell.column >= 1 && item.cell.column <= 10 && item.cell.row >= 1 &&
                            item.cell.row <= 10)
                    << "the border is never all open";
                ++decorated;
            }
            // The inner 10 x 10 cells of the 12 x 12 field; the border is left out of the share
            // because it cannot be decorated.
            cells += 100;
        }
        EXPECT_NEAR(static_cast<double>(decorated) / static_cast<double>(cells), c.rate, 0.01) << c.scatter;
    }
}

TEST(ScatterDecor, KeepsClearOfEntrancesPointsAndLowerNeighbours) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    // The entrance is at column 3, row 2, and the raised cell at column 6, row 6. Each loop below
    // covers the 3 x 3 block around one of the three obstacles.
    DresserArea area = dresser_test::area_of(
        {"........", "........", "...+....", "........", "........", "........", "........", "........"},
        {"", "", "", "", "", "", "00000010", ""}, "hall");
    DresserPoi poi;
    poi.x = 5;
    poi.y = 4;
    area.pois = {poi};
    std::set<std::pair<std::int32_t, std::int32_t>> lit, decorated;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
        for (const DressItem& item : decorate(area, kit, seed).items) {
            if (item.role == "light") lit.insert({item.cell.column, item.cell.row});
            if (item.role == "decor") decorated.insert({item.cell.column, item.cell.row});
        }
    for (std::int32_t r = 1; r <= 3; ++r)
        for (std::int32_t c = 2; c <= 4; ++c) {
            EXPECT_FALSE(decorated.count({c, r})) << c << "," << r;
            EXPECT_FALSE(lit.count({c, r})) << c << "," << r;
        }
    // The point's marker took its cell; the cells beside it are not all open; nor are those beside the
    // cell one step up.
    for (std::int32_t r = 3; r <= 5; ++r)
        for (std::int32_t c = 4; c <= 6; ++c) EXPECT_FALSE(decorated.count({c, r})) << c << "," << r;
    for (std::int32_t r = 5; r <= 7; ++r)
        for (std::int32_t c = 5; c <= 7; ++c) EXPECT_FALSE(decorated.count({c, r})) << c << "," << r;
    EXPECT_TRUE(lit.empty()) << "no floor cell touches a wall: the entrance's are kept clear";
    // A control: this cell has no obstacle beside it and does get decorated, so the empty blocks
    // above are not just a lack of luck over 300 seeds.
    EXPECT_TRUE(decorated.count({2, 5}));
}

TEST(ScatterDecor, CellsBesideAWallGetALightOneTimeInTwenty) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    // The five cells of row 1 lie under the wall. The cells of row 2 touch the map's edge, so they
    // are not all open and get no decoration either.
    const DresserArea area = dresser_test::area_of({"#####", ".....", "....."}, {}, "hall");
    std::size_t lights = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed)
        for (const DressItem& item : decorate(area, kit, seed).items) {
            EXPECT_NE(item.role, "decor");
            if (item.role != "light") continue;
            EXPECT_EQ(item.cell.row, 1);
            EXPECT_EQ(item.shape, 260);
            ++lights;
        }
    // 400 seeds over 5 cells make 2000 trials, so about 100 lights are expected and 70 to 130
    // pass.
    EXPECT_NEAR(static_cast<double>(lights) / (400.0 * 5), 0.05, 0.015);

    TileKit dark = kit;
    // With no lights to choose from, a cell beside a wall stays empty; it does not fall back to a
    // decoration.
    dark.themes.at("hall").lights.clear();
    for (std::uint32_t seed = 1; seed <= 50; ++seed)
        EXPECT_TRUE(with_roles(decorate(area, dark, seed), {"light", "decor"}).empty());
}

TEST(ScatterDecor, ListsFollowTheSecondDrawAndPiecesStandOnTheLattice) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    kit.themes.at("hall").trees.clear();
    // A 3 x 3 field has a single inner cell, 1,1, so one seed gives at most one decorated cell.
    const DresserArea area = field(3);
    std::size_t checked = 0;
    for (std::uint32_t seed = 1; seed <= 3000 && checked < 5; ++seed) {
        // Repeats the generator for cell 1,1 and takes the draws in the same order: the first
        // decides whether the cell is decorated, the second which list is used. A change to the
        // stream numbers or the draw order in the dresser breaks this prediction.
        SplitMix64 rng(stream_seed(seed, 8, 1, 1));
        const double u1 = rng.next_unit(), u2 = rng.next_unit();
        // Keeps the seeds that decorate and whose second draw falls in 0.45 to 0.52. That is about
        // 0.07 x 0.07 of them, or some 15 in 3000, enough for the five checks.
        if (u1 >= 0.07 || u2 < 0.45 || u2 >= 0.52) continue;
        const std::vector<DressItem> items = with_roles(decorate(area, kit, seed), {"decor"});
        ASSERT_EQ(items.size(), 1u) << seed;
        EXPECT_TRUE(items[0].shape == 263 || items[0].shape == 264) << "no trees: a decor piece";
        ++checked;
    }
    // Without this the test would pass even if no seed met the condition.
    EXPECT_EQ(checked, 5u);

    // Trees of 64 x 32 stand 0, 32 or 64 along x and 0 to 96 along y into the cell.
    TileKit trees = dresser_test::test_kit("phases_kit.json");
    trees.themes.at("hall").plants.clear();
    std::set<std::int32_t> xs, ys;
    for (std::uint32_t seed = 1; seed <= 2000; ++seed)
        for (const DressItem& item : with_roles(decorate(area, trees, seed), {"decor"}))
            if (item.shape == 262) {
                // The cell starts at 128 and x is the piece's last unit, so a tree 64 wide
                // standing 32 into the cell ends at 32 + 63 = 95. Along y its depth of 32 gives 31
                // for an offset of 0.
                xs.insert(item.x - 128);
                ys.insert(item.y - 128);
            }
    EXPECT_EQ(xs, (std::set<std::int32_t>{63, 95, 127}));
    EXPECT_EQ(ys, (std::set<std::int32_t>{31, 63, 95, 127}));
}

TEST(ScatterDecor, IndoorsOnlyPiecesBelowTheWallsTopAreChosen) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    // A high share, so that the three cells of this room that touch no wall are decorated often
    // over 300 seeds.
    kit.themes.at("hall").scatter = 0.5;
    kit.themes.at("hall").clutter.clear();
    const DresserArea room =
        dresser_test::area_of({"#######", "#.....#", "#.....#", "#.....#", "#######"}, {}, "hall");
    std::set<std::uint16_t> shapes;
    for (std::uint32_t seed = 1; seed <= 300; ++seed)
        for (const DressItem& item : with_roles(decorate(room, kit, seed), {"decor"}))
            shapes.insert(item.shape);
    // The barrel is 40 high, as high as the stone walls: only the vase stays.
    EXPECT_EQ(shapes, (std::set<std::uint16_t>{263}));
}

}  // namespace
}  // namespace vr
