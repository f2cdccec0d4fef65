/*
 * Exercises the list of map patches that map_patches() holds for the whole process: its built-in
 * entry, the JSON text that can replace it, and the two calls that apply it. named_spots_add_items
 * appends a patch's items to a map's fixed records, while named_spots_apply moves matching
 * nonfixed records in place. Both go by the map number they are given and leave the records alone
 * while the patch's switch is off. The list, the switches and the identified game copy are shared
 * state, so the fixture restores them around each test.
 */
#include "world/map_patches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// Also the index of this map's checksum in a CopyFingerprint, so the checksum lists there must be
// longer than 57 entries.
constexpr std::uint32_t entrance_map = 57;

// Every test starts from the built-in list and an unidentified copy, and leaves them so.
class MapPatches : public ::testing::Test {
protected:
    // Assigns the whole list, so whatever an earlier test read from a file is gone.
    void SetUp() override { map_patches() = named_spots(); }
    void TearDown() override {
        map_patches() = named_spots();
        // A fingerprint identified in one test would otherwise still switch off the built-in patch
        // in the next.
        GameCopy::reset();
    }
    // As a member it lives from before SetUp until after TearDown; the test that turns a switch
    // off does not turn it on again itself.
    ScopedFixSwitches switches;
};

// The two movable items that the built-in patch takes out of the way, and one it leaves alone.
std::vector<MapRecord> entrance_nonfixed() {
    // Arguments are x, y, z, shape, frame. The third record shares shape 218 and frame 5 with the
    // second, so only its position keeps it from being moved.
    return {map_item(13599, 17183, 0, 359, 0), map_item(13663, 17215, 0, 218, 5), map_item(1, 2, 3, 218, 5)};
}

// An empty data folder counts as success: a missing patch file leaves the built-in list in force.
TEST_F(MapPatches, TheBuiltInPatchIsThereWithoutAFile) {
    kit::TempDir data;
    EXPECT_TRUE(load_map_patches_from(data.path()));
    ASSERT_EQ(map_patches().size(), 1u);
    const MapPatch& p = map_patches()[0];
    EXPECT_EQ(p.id, "underworld_entrance");
    EXPECT_EQ(p.map, entrance_map);
    EXPECT_EQ(p.items.size(), 14u);
    EXPECT_EQ(p.items[0], map_item(13567, 17151, 8, 526, 0));
    EXPECT_EQ(p.items[13], map_item(13727, 17047, 0, 553, 26));
    EXPECT_EQ(p.moves.size(), 2u);
}

TEST_F(MapPatches, TheEntrancePatchAddsItemsAndMovesItemsWhileItsSwitchIsOn) {
    std::vector<MapRecord> fixed(3);
    named_spots_add_items(entrance_map, fixed);
    // The map's own 3 records plus the patch's 14 make 17; the call for the next map number then
    // adds none.
    EXPECT_EQ(fixed.size(), 17u);
    named_spots_add_items(entrance_map + 1, fixed);
    EXPECT_EQ(fixed.size(), 17u);

    std::vector<MapRecord> nonfixed = entrance_nonfixed();
    named_spots_apply(entrance_map, nonfixed);
    // Both moves shift x by 192 and keep y: 13599 becomes 13791, and 13663 becomes 13855.
    EXPECT_EQ(nonfixed[0], map_item(13791, 17183, 0, 359, 0));
    EXPECT_EQ(nonfixed[1], map_item(13855, 17215, 0, 218, 5));
    EXPECT_EQ(nonfixed[2], map_item(1, 2, 3, 218, 5));
}

TEST_F(MapPatches, WithTheSwitchOffTheMapStaysAsTheGameHasIt) {
    // The list was filled in SetUp, before this line, so the switch must be consulted when the
    // patch is applied and not when the list is built.
    fix_switches().underworld_entrance = false;
    std::vector<MapRecord> fixed(3);
    named_spots_add_items(entrance_map, fixed);
    EXPECT_EQ(fixed.size(), 3u);
    std::vector<MapRecord> nonfixed = entrance_nonfixed();
    named_spots_apply(entrance_map, nonfixed);
    EXPECT_EQ(nonfixed, entrance_nonfixed());
    EXPECT_FALSE(map_patches()[0].enabled_on_load());
}

TEST_F(MapPatches, APatchForAnotherCopyOfTheMapIsSwitchedOff) {
    CopyFingerprint known;
    known.fixed_crc.assign(256, 0);
    known.nonfixed_crc.assign(256, 0);
    known.fixed_crc[entrance_map] = 1;  // this copy's entry (none, so 0) differs
    GameCopy::identify(CopySource{}, known);

    const MapPatch& p = map_patches()[0];
    EXPECT_FALSE(p.verify());
    EXPECT_FALSE(p.enabled());
    std::vector<MapRecord> fixed;
    named_spots_add_items(entrance_map, fixed);
    EXPECT_TRUE(fixed.empty());
    // verify, enabled and the add call have each met the mismatch by now, yet the patch is listed
    // once.
    ASSERT_EQ(GameCopy::switched_off_list().size(), 1u);
    EXPECT_EQ(GameCopy::switched_off_list()[0], "map patch underworld_entrance");
}

TEST_F(MapPatches, AFileReplacesTheWholeList) {
    const char* text = R"({
        // comments are allowed
        "groups": [
            {"id": "bridge", "map": 3, "items": [{"shape": 70000, "frame": 2.9, "x": true, "y": -1, "z": 300},
                                                   {"shape": 1e300, "frame": -2.5, "x": false, "y": 0, "z": 0}]},
            {"id": "door", "map": 3, "items": [],
             "moves": [{"shape": 5, "frame": 0, "x": 10, "y": 20, "z": 0, "to_x": 30, "to_y": 40, "to_z": 8},
                       {"shape": 5, "frame": 0, "x": 30, "y": 40, "z": 8, "to_x": 50, "to_y": 60, "to_z": 0}]}
        ]
    })";
    std::string error;
    ASSERT_TRUE(read_map_patches(text, error)) << error;
    // The list has two groups for map 3, so applying that map has to go through both.
    ASSERT_EQ(map_patches().size(), 2u);
    // Values are cut to their field's width; fractions truncate; true is 1.
    EXPECT_EQ(map_patches()[0].items[0], map_item(1, 0xFFFF, 300 & 0xFF, 70000 & 0xFFFF, 2));
    // Kept in eight bits, -2 becomes 256 - 2 = 254.
    EXPECT_EQ(map_patches()[0].items[1].frame, 254);  // -2.5 truncates to -2
    // The value is far beyond any integer type, so it has to be reduced as a floating-point number
    // before it is converted.
    EXPECT_EQ(map_patches()[0].items[1].shape, 0);    // 1e300 is a multiple of 65536
    EXPECT_TRUE(map_patches()[0].moves.empty());

    // Both moves find the same record: the first moves it, the second finds it at its new spot.
    std::vector<MapRecord> nonfixed = {map_item(10, 20, 0, 5, 0)};
    // The record goes from (10, 20, 0) to (30, 40, 8) and on to (50, 60, 0). Taken in the other
    // order, the moves would leave it at (30, 40, 8).
    named_spots_apply(3, nonfixed);
    EXPECT_EQ(nonfixed[0], map_item(50, 60, 0, 5, 0));

    std::vector<MapRecord> fixed;
    named_spots_add_items(entrance_map, fixed);
    EXPECT_TRUE(fixed.empty());  // the built-in patch went with the old list

    // An empty groups list is valid and clears everything, unlike a missing groups key, which is
    // an error.
    ASSERT_TRUE(read_map_patches(R"({"groups": []})", error));
    EXPECT_TRUE(map_patches().empty());
}

TEST_F(MapPatches, ABrokenFileFailsNamingTheGroupAndTheKeyAndKeepsTheList) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    // A group is named by its id once that has been read, and otherwise by its position counted
    // from 0.
    const Case cases[] = {
        {"not JSON", "{\"groups\": [", "parse error"},
        {"no items", R"({"groups": [{"id": "a", "map": 1}]})", "group \"a\": items: missing"},
        {"a text for a number", R"({"groups": [{"id": "a", "map": "one", "items": []}]})",
         "group \"a\": map: expected a number, found text"},
        {"an id that is no text", R"({"groups": [{"id": 5, "map": 1, "items": []}]})",
         "group 0: id: expected text, found a number"},
        {"a second group without an id", R"({"groups": [{"id": "a", "map": 1, "items": []}, {"map": 1, "items": []}]})",
         "group 1: id: missing"},
        {"items that are no array", R"({"groups": [{"id": "a", "map": 1, "items": 4}]})",
         "group \"a\": items: expected a list, found a number"},
        {"a move without a target", R"({"groups": [{"id": "a", "map": 1, "items": [],
            "moves": [{"shape": 1, "frame": 0, "x": 1, "y": 1, "z": 0, "to_x": 1, "to_y": 1}]}]})",
         "group \"a\": to_z: missing"},
        {"no groups", R"({"group": []})", "groups: missing"},
        {"not an object", "[1, 2]", "the value holding groups: expected an object, found a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(read_map_patches(c.text, error));
        // Looks for the message as a part of the error, so the parser's own wording around it may
        // vary.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The list is not reset between cases. In the case of a second group without an id the
        // first group is valid, yet it must not get in: the list is replaced only once the whole
        // text has been accepted.
        ASSERT_EQ(map_patches().size(), 1u);
        EXPECT_EQ(map_patches()[0].id, "underworld_entrance");
    }
}

TEST_F(MapPatches, TheFileIsReadFromThePatchesFolder) {
    kit::TempDir data;
    std::string error;
    // Asked for a file by name, the loader treats its absence as a failure, whereas
    // load_map_patches_from accepts a folder without one.
    EXPECT_FALSE(load_map_patches(data.path() / "none.json", error));
    EXPECT_EQ(error, "cannot open " + (data.path() / "none.json").string());

    data.write_text("patches/map_content.json", "{\"groups\": 7}");
    EXPECT_FALSE(load_map_patches_from(data.path()));
    // The file exists but is malformed, so the call fails and the built-in patch stays.
    EXPECT_EQ(map_patches().size(), 1u);

    data.write_text("patches/map_content.json", R"({"groups": [{"id": "x", "map": 2, "items": []}]})");
    EXPECT_TRUE(load_map_patches_from(data.path()));
    ASSERT_EQ(map_patches().size(), 1u);
    EXPECT_EQ(map_patches()[0].id, "x");
}

}  // namespace
}  // namespace vr
