// The generator with every phase: the option switches, and hostile numbers from the files.
#include <gtest/gtest.h>

#include "editor/dresser/dress.h"
#include "editor/dresser/dresser_fixture.h"

namespace vr {
namespace {

using dresser_test::with_roles;

// A walled room with a door, a point of interest, open floor outside and a pool.
constexpr const char* kRoom = R"({
  "format": "voren-area", "version": 1, "theme": "hall", "seed": 3,
  "rows":    ["..........", ".######...", ".#....#...", ".#....+.~.", ".#....#...", ".######...", "..........",
              "..........", "..........", ".........."],
  "heights": ["", "", "", "", "", "", "0000000011"],
  "pois": [{"id": "box", "x": 3, "y": 3, "note": "old chest"}, {"x": 8, "y": 1, "note": "wagon"}]
})";

// The check is an EXPECT because the ASSERT macros return without a value and so cannot stand in a
// function that returns the area.
DresserArea room(const std::string& text = kRoom) {
    DresserArea area;
    std::string error;
    EXPECT_TRUE(read_dresser_area(text, area, error)) << error;
    return area;
}

TEST(Generate, ScatterAndRoofsComeOnlyWhenTheirSwitchIsOne) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DresserArea area = room();
    // Lights and decor depend on the seed, so they are summed over all runs and need to appear
    // only somewhere among them.
    std::size_t lights = 0, decor = 0, roofs = 0;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const DressResult all = dress_area(area, kit, seed, {1, 1, 0});
        lights += with_roles(all, {"light"}).size();
        decor += with_roles(all, {"decor"}).size();
        roofs += with_roles(all, {"roof"}).size();
        // The value 2 is tried beside 0 because a switch is on only when it is exactly 1, not
        // whenever it is nonzero.
        for (const DressOptions off : {DressOptions{0, 0, 0}, DressOptions{2, 2, 2}}) {
            const DressResult none = dress_area(area, kit, seed, off);
            EXPECT_TRUE(with_roles(none, {"light", "decor", "roof"}).empty()) << seed;
            // With the checks switched off the validation keeps its default value and reports
            // nothing.
            EXPECT_EQ(none.validation, DressValidation{});
            EXPECT_FALSE(with_roles(none, {"poi"}).empty()) << "points of interest are no option";
        }
    }
    EXPECT_GT(lights, 0u);
    EXPECT_GT(decor, 0u);
    // The room covers columns 1 to 6 and rows 1 to 5, which is 30 cells; its 18 border cells
    // include the door at 6,3. That makes 30 roof pieces in each of the 30 runs.
    EXPECT_EQ(roofs, 30u * 30u);  // the room's 4 x 3 cells and its 18 wall cells
}

TEST(Generate, TheRoomIsDressedTheSameEveryTimeAndPassesItsChecks) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DressResult first = dress_area(room(), kit, 0, {});
    // Area and result are both built anew, so equality shows that nothing carries over from one
    // run to the next.
    EXPECT_EQ(first, dress_area(room(), kit, 0, {}));
    EXPECT_EQ(first.entrances, (std::vector<CellPos>{{6, 3}}));
    EXPECT_TRUE(first.validation.ok) << testing::PrintToString(first.validation.problems)
                                     << testing::PrintToString(first.warnings);
    ASSERT_EQ(first.pois.size(), 2u);
    EXPECT_EQ(first.pois[0].prefab, "chest");
    EXPECT_EQ(first.pois[1].prefab, "wagon");
    // A point without an id is named by its place in the list, counted from 1; the first one keeps
    // its own id, box.
    EXPECT_EQ(first.pois[1].id, "poi2");
}

TEST(Generate, HostileNumbersDressWithTheirWarningsAndWithoutOverflow) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    kit.prefabs[0].size = {1000000000, 1000000000, 24};  // a block larger than any grid
    // The largest 32-bit number: adding even 1 to it in 32 bits would overflow.
    kit.prefabs[1].items[0].dx = 2147483647;
    kit.shapes.at(213).fp = {1000000000, 32, 1000000000};  // the long wall piece
    kit.walls[0].height = 2147483647;
    std::string text = kRoom;
    // The numbers go in through the text, so the reader has to accept them too. If the searched
    // text were not in kRoom, replace would throw, so the test cannot quietly run on harmless
    // numbers.
    text.replace(text.find("\"seed\": 3"), 9, "\"seed\": 3, \"level_z\": 100000000, \"base_z\": 2147483647");
    // The wagon fits at once but cannot stand so high, so every ring is searched.
    text.replace(text.find("\"note\": \"wagon\""), 15, "\"note\": \"wagon\", \"radius\": 2147483647");
    text.replace(text.find("\"note\": \"old chest\""), 19, "\"note\": \"old chest\", \"radius\": 2147483647");
    const DresserArea area = room(text);
    const DressResult result = dress_area(area, kit, 0, {});
    EXPECT_FALSE(result.warnings.empty());
    // Both points are still reported, whether or not anything could be put down for them.
    EXPECT_EQ(result.pois.size(), 2u);
    EXPECT_FALSE(result.validation.ok);
    EXPECT_TRUE(with_roles(result, {"roof"}).empty()) << "a roof above the game's heights is left out";
    // The last row steps up by one height from column 7 to column 8, and at this level_z that one
    // step is already 10^8 units.
    EXPECT_TRUE(with_roles(result, {"ledge"}).empty()) << "a drop of 10^8 is no ledge";
}

}  // namespace
}  // namespace vr
