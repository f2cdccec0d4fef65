// A whole dressed room: walls with a door, a chest for a point of interest, a raised terrace and a
// pool, checked by the dresser's validator, written as a dressed file and shown with --view-area.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "editor/dresser/dress.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/json_width_layout.h"
#include "editor/dresser/tilekit_file.h"
#include "gamedata/png_file.h"
#include "kit/loaded_sample.h"
#include "shell/program_run.h"

namespace vr {
namespace {

using DressedRoomRun = SampleGameRun;

// A closed room with a door in its east wall and an old chest inside; the top row is a terrace 40
// above the rest, and a pool lies east of the room.
std::string room_text(char door) {
    // The door argument becomes column 5 of row 3, so '+' and '#' give rooms that differ in that
    // one cell. The chest at 3,3 is the middle of the 3 by 3 floor, so the door cell is the only
    // way in to it. Heights are given for row 0 only.
    return std::string(R"({
  "format": "voren-area", "version": 1, "name": "keep", "theme": "keep", "seed": 7,
  "rows":    ["..........", ".#####....", ".#...#....", ".#...)") +
           door + R"(....", ".#...#.~..", ".#####....", ".........."],
  "heights": ["5555555555"],
  "pois": [{"id": "hoard", "x": 3, "y": 3, "note": "an old chest"}]
})";
}

// Uses EXPECT because gtest's ASSERT macros return without a value, which a function returning a
// TileKit cannot do. A failed load is reported and the kit is still handed back.
TileKit sample_kit() {
    TileKit kit;
    std::string error;
    EXPECT_TRUE(load_tilekit(std::string(VOREN_DRESSER_DATA) + "/sample_kit.json", kit, error)) << error;
    return kit;
}

// Fills the caller's area as well as returning the result, since write_dressed needs both.
DressResult dress_room(char door, DresserArea& area) {
    std::string error;
    EXPECT_TRUE(read_dresser_area(room_text(door), area, error)) << error;
    return dress_area(area, sample_kit(), 0, {});
}

// Loads the picture as indices into the game's palette, so two pictures can be compared pixel by
// pixel without going through RGB.
IndexedPicture picture_of(const std::string& path) {
    IndexedPicture picture;
    std::string error;
    EXPECT_TRUE(load_png_indexed(path, kit::loaded_sample_game().palette8, nullptr, picture, &error))
        << error;
    return picture;
}

// The cast turns count_if's signed result into the unsigned type that the expected counts (1u,
// 10u) are compared with.
std::size_t count_role(const DressResult& result, const std::string& role) {
    return static_cast<std::size_t>(std::count_if(result.items.begin(), result.items.end(),
                                                  [&](const DressItem& i) { return i.role == role; }));
}

TEST_F(DressedRoomRun, AClosedRoomPassesEveryCheckAndIsShownWithItsWallsAndDoor) {
    DresserArea area;
    const DressResult result = dress_room('+', area);
    EXPECT_TRUE(result.warnings.empty()) << testing::PrintToString(result.warnings);
    const DressValidation& v = result.validation;
    EXPECT_TRUE(v.ok) << testing::PrintToString(v.problems);
    EXPECT_TRUE(v.floor_covered);
    EXPECT_TRUE(v.walls_closed);
    EXPECT_TRUE(v.walkable);
    EXPECT_GT(v.wall_links, 0);
    // Cells count from zero: row 3 reads ".#...+....", which puts the door at x 5.
    EXPECT_EQ(result.entrances, (std::vector<CellPos>{{5, 3}}));
    ASSERT_EQ(result.pois.size(), 1u);
    EXPECT_TRUE(result.pois[0].placed);
    // The label is the note "an old chest" without its article and with a capital.
    EXPECT_EQ(result.pois[0].label, "Old chest");
    EXPECT_EQ(count_role(result, "door"), 1u);
    EXPECT_EQ(count_role(result, "ledge"), 10u);  // one piece under each terrace cell
    EXPECT_GT(count_role(result, "wall"), 0u);
    EXPECT_GT(count_role(result, "post"), 0u);

    const std::string file = (folder.path() / "room.json").string();
    const std::string text = write_dressed(area, result);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the viewer run opens it.
    std::ofstream(file, std::ios::binary) << text;
    const OrderedJson doc = OrderedJson::parse(text);
    const OrderedJson& validation = doc.at("validation");
    for (const char* key : {"ok", "floor_covered", "walls_closed", "walkable"})
        EXPECT_EQ(validation.at(key), true) << key;
    EXPECT_NE(doc.at("entrances").dump().find("[5,3]"), std::string::npos) << doc.at("entrances").dump();

    // Dressing the same text again into a fresh area must give the same file byte for byte; a
    // choice that varied between calls would show here.
    DresserArea again_area;
    EXPECT_EQ(write_dressed(again_area, dress_room('+', again_area)), text);

    const std::string shot = (folder.path() / "shot.png").string();
    RunOutput r = run({"--game", game_dir, "--view-area", file, "--screenshot", shot, "--frames", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The point fits the middle of a grid of 10 by 7 cells, each 128 wide: half the sides are 640
    // and 448, and 4735 - 640 and 4543 - 448 both give 4095.
    EXPECT_TRUE(has_line(r.err, "screenshot: " + shot + " (map 254, at 4735,4543,0)")) << r.err;

    // The same room with its door walled up: the door's planks give way to stone.
    DresserArea walled_area;
    const std::string walled = (folder.path() / "walled.json").string();
    std::ofstream(walled, std::ios::binary) << write_dressed(walled_area, dress_room('#', walled_area));
    const std::string walled_shot = (folder.path() / "walled.png").string();
    EXPECT_EQ(run({"--game", game_dir, "--view-area", walled, "--screenshot", walled_shot, "--frames", "3"})
                  .exit_code,
              0);
    const IndexedPicture with_door = picture_of(shot);
    const IndexedPicture without = picture_of(walled_shot);
    // The loop below indexes both pictures with one counter, so unequal sizes have to stop the
    // test here.
    ASSERT_EQ(with_door.pixels.size(), without.pixels.size());
    std::size_t changed = 0;
    for (std::size_t n = 0; n < with_door.pixels.size(); ++n)
        changed += with_door.pixels[n] != without.pixels[n];
    // Both runs differ only in the door cell; the threshold asks for a clearly visible change
    // rather than a few stray pixels.
    EXPECT_GT(changed, 500u);
}

// A '#' in the doorway closes the wall ring but removes the only entrance, so walls_closed stays
// true while walkable fails, and that failure alone is enough to make ok false.
TEST_F(DressedRoomRun, AWalledUpDoorLeavesThePointOfInterestOutOfReach) {
    DresserArea area;
    const DressResult result = dress_room('#', area);
    const DressValidation& v = result.validation;
    EXPECT_FALSE(v.walkable);
    EXPECT_FALSE(v.ok);
    EXPECT_TRUE(v.walls_closed);
    EXPECT_EQ(v.unreachable_pois, (std::vector<std::string>{"hoard"}));
    // Searches the list instead of comparing all of it, so further problems may be reported beside
    // this one.
    EXPECT_NE(std::find(v.problems.begin(), v.problems.end(),
                        "walk: POI hoard cannot be reached from the entrances"),
              v.problems.end())
        << testing::PrintToString(v.problems);
}

}  // namespace
}  // namespace vr
