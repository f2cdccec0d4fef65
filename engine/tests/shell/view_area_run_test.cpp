// The map viewer showing a dressed area: an area dressed with the sample game's shapes, written as a
// dressed file and shown with --view-area as a headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "editor/dresser/dress.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/tilekit_file.h"
#include "gamedata/png_file.h"
#include "kit/loaded_sample.h"
#include "shell/program_run.h"

namespace vr {
namespace {

using ViewAreaRun = SampleGameRun;

// A 6 x 5 room: grass, a step up in the north-east, a pool with shores and a yard of crates.
constexpr const char* kRoom = R"({
  "format": "voren-area", "version": 1, "name": "room", "theme": "cave", "seed": 41,
  "rows":    ["......", ".~~~..", ".~~~..", ".~~~..", "......"],
  "heights": ["000011", "000011"],
  "themes":  ["......", "......", "......", "....yy", "....yy"],
  "theme_legend": {"y": "yard"}
})";

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The dressed file of the room, written to `path`; gives the result.
DressResult write_room(const std::string& path) {
    DresserArea area;
    std::string error;
    EXPECT_TRUE(read_dresser_area(kRoom, area, error)) << error;
    TileKit kit;
    EXPECT_TRUE(load_tilekit(std::string(VOREN_DRESSER_DATA) + "/sample_kit.json", kit, error)) << error;
    DressResult result = dress_area(area, kit, 0, {});
    write_text(path, write_dressed(area, result));
    return result;
}

IndexedPicture picture_of(const std::string& path) {
    IndexedPicture picture;
    std::string error;
    EXPECT_TRUE(load_png_indexed(path, kit::loaded_sample_game().palette8, nullptr, picture, &error))
        << error;
    return picture;
}

TEST_F(ViewAreaRun, ADressedRoomIsShownAroundItsMiddleOnTheEmptyMap) {
    const std::string room = (folder.path() / "room.json").string();
    const DressResult result = write_room(room);
    ASSERT_EQ(result.items.size(), 30u);
    EXPECT_TRUE(result.warnings.empty()) << testing::PrintToString(result.warnings);
    const auto count = [&](const char* role, std::uint16_t shape) {
        return std::count_if(result.items.begin(), result.items.end(),
                             [&](const DressItem& i) { return i.role == role && i.shape == shape; });
    };
    EXPECT_EQ(count("water", 30), 8);  // shores: a chest on every pool cell beside land
    EXPECT_EQ(count("water", 10), 1);  // the middle of the pool
    EXPECT_EQ(count("floor", 20), 4);  // the yard
    EXPECT_EQ(count("floor", 10), 17);

    const std::string shot = (folder.path() / "shot.png").string();
    RunOutput r = run({"--game", game_dir, "--view-area", room, "--screenshot", shot, "--frames", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The origin 0, 0 stands at 4096, 4096; the view looks at half the farthest item offsets.
    const std::string line = "screenshot: " + shot + " (map 254, at " + std::to_string(4096 + 767 / 2) + "," +
                             std::to_string(4096 + 639 / 2) + ",0)";
    EXPECT_TRUE(has_line(r.err, line)) << r.err;

    // The same view of the empty map: a dressed file of the room without its items.
    DresserArea area;
    std::string error;
    ASSERT_TRUE(read_dresser_area(kRoom, area, error)) << error;
    const std::string no_items = (folder.path() / "no_items.json").string();
    write_text(no_items, write_dressed(area, DressResult{}));
    const std::string empty = (folder.path() / "empty.png").string();
    RunOutput bare =
        run({"--game", game_dir, "--view-area", no_items, "--at", "4479,4415,0", "--screenshot", empty});
    EXPECT_EQ(bare.exit_code, 0) << bare.err;
    const IndexedPicture dressed = picture_of(shot);
    const IndexedPicture nothing = picture_of(empty);
    ASSERT_EQ(dressed.pixels.size(), nothing.pixels.size());
    std::size_t changed = 0;
    for (std::size_t n = 0; n < dressed.pixels.size(); ++n) changed += dressed.pixels[n] != nothing.pixels[n];
    // The room's tiles cover most of the view where the empty map shows nothing.
    EXPECT_GT(changed, dressed.pixels.size() / 4);
}

TEST_F(ViewAreaRun, AtKeepsTheGivenPointAndTheFilesOriginPlacesTheItems) {
    const std::string room = (folder.path() / "room.json").string();
    write_room(room);
    std::ifstream in(room);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find("\"origin\": [0,0,0]"), 17, "\"origin\": [8192,8192,16]");
    write_text(room, text);
    const std::string shot = (folder.path() / "shot.png").string();
    RunOutput r = run({"--game", game_dir, "--view-area", room, "--screenshot", shot});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "screenshot: " + shot + " (map 254, at 8575,8511,16)")) << r.err;
    RunOutput at = run({"--game", game_dir, "--view-area", room, "--at", "100,200,3", "--screenshot", shot});
    EXPECT_EQ(at.exit_code, 0) << at.err;
    EXPECT_TRUE(has_line(at.err, "screenshot: " + shot + " (map 254, at 100,200,3)")) << at.err;
}

TEST_F(ViewAreaRun, FilesThatAreNoDressedAreaEndTheRun) {
    const std::string area = (folder.path() / "area.json").string();
    write_text(area, kRoom);
    RunOutput painted = run({"--game", game_dir, "--view-area", area, "--no-video"});
    EXPECT_EQ(painted.exit_code, 1);
    EXPECT_TRUE(has_line(painted.err, "--view-area " + area + ": dressed: format is not \"voren-dressed\""))
        << painted.err;

    write_text(area, "{\"format\": \"voren-dressed\", \"items\": [");
    RunOutput cut = run({"--game", game_dir, "--view-area", area, "--no-video"});
    EXPECT_EQ(cut.exit_code, 1);
    EXPECT_NE(cut.err.find("--view-area " + area + ": dressed: [json.exception.parse_error.101]"),
              std::string::npos)
        << cut.err;

    const std::string missing = (folder.path() / "none.json").string();
    RunOutput none = run({"--game", game_dir, "--view-area", missing, "--no-video"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_TRUE(has_line(none.err, "--view-area " + missing + ": cannot read: No such file or directory")) << none.err;
    for (const auto& [path, reason] : {std::pair{folder.path().string(), "it is a folder"},
                                       std::pair{folder.write_text("empty.json", "").string(), "the file is empty"}}) {
        RunOutput r = run({"--game", game_dir, "--view-area", path, "--no-video"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(has_line(r.err, "--view-area " + path + ": cannot read: " + reason)) << r.err;
    }
}

}  // namespace
}  // namespace vr
