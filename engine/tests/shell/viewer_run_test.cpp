// The map viewer as the program runs it: set-up from the command line, headless shots and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamedata/png_file.h"
#include "kit/loaded_sample.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

using ViewerRun = SampleGameRun;

// The width and height stored in a PNG file's header; 0, 0 when it cannot be read.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& path) {
    // Binary mode matters: the bytes must come in as stored. A missing file and one shorter than
    // 24 bytes both fail the read and give 0, 0, so a size check also proves that the picture was
    // written.
    std::ifstream in(path, std::ios::binary);
    // A PNG starts with 8 signature bytes, then the header chunk's 4 byte length and 4 byte type,
    // so the width stands at byte 16 and the height at 20. The signature itself is not checked.
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
    const auto be32 = [&](int at) {
        // Each byte is widened to 32 bits unsigned before its shift; as a plain int, a top byte of
        // 128 or more would be shifted into the sign bit. Bytes 0, 0, 1, 64 give 1 * 256 + 64 =
        // 320.
        return std::uint32_t{header[at]} << 24 | std::uint32_t{header[at + 1]} << 16 |
               std::uint32_t{header[at + 2]} << 8 | header[at + 3];
    };
    return {be32(16), be32(20)};
}

// Builds the expected report from the viewer's present map and point, so the viewer passed in must
// stand where the run stood when it took the picture.
std::string shot_line(const std::string& path, const MapViewer& viewer) {
    const WorldPoint at = viewer.point();
    // snprintf cuts the text at 255 characters, so a very long temporary path would make the
    // comparison fail.
    char line[256];
    std::snprintf(line, sizeof line, "screenshot: %s (map %u, at %d,%d,%d)", path.c_str(), viewer.map(), at.x,
                  at.y, at.z);
    return line;
}

TEST_F(ViewerRun, ViewMapShotShowsTheRoomAndReportsThePoint) {
    const std::string shot = (folder.path() / "out.png").string();
    RunOutput r = run({"--game", game_dir, "--view-map", "3", "--screenshot", shot, "--frames", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(png_size(shot), std::make_pair(320u, 200u));

    // A second viewer, sent to the start map without any command line, supplies the expected
    // point. Its map number is part of the line, so start_map has to be the map 3 asked for above.
    MapViewer viewer(kit::loaded_sample_game());
    viewer.go_to_map(kit::sample::start_map);
    EXPECT_TRUE(has_line(r.err, shot_line(shot, viewer))) << r.err;
    EXPECT_EQ(r.err.find("not built yet"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // items are listed only with --list-items

    // The scale multiplies both sides: 320 * 3 = 960 and 200 * 3 = 600.
    RunOutput big = run({"--game", game_dir, "--view-map", "3", "--screenshot", shot, "--shot-scale", "3"});
    EXPECT_EQ(big.exit_code, 0) << big.err;
    EXPECT_EQ(png_size(shot), std::make_pair(960u, 600u));
}

TEST_F(ViewerRun, ListItemsPrintsTheLastFrameOnly) {
    const std::string shot = (folder.path() / "out.png").string();
    App app;
    // The App is set up here and not through run(), because the viewer is needed after the loop. A
    // false result from start means that the program goes on and the App can be used.
    ASSERT_FALSE(start(
        app, {"--game", game_dir, "--view-map", "3", "--screenshot", shot, "--frames", "4", "--list-items"}));
    // Capturing begins after set-up, so what start prints is not counted among the items.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::size_t lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    // Four frames run, yet there is one line for each item drawn in one frame; a listing in every
    // frame would give several times as many.
    EXPECT_EQ(lines, app.viewer->view().drawn());
    // Guards the comparison above, which an empty view with no lines would also pass.
    EXPECT_GT(lines, 10u);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(out.rfind("paint    0 id ", 0), 0u) << out;
}

TEST_F(ViewerRun, SetUpTakesTheOptions) {
    App app;
    // No loop is run: everything checked below was put into the viewer by start alone.
    ASSERT_FALSE(start(app, {"--game", game_dir, "--test-pattern", "--no-roof", "--show-editor", "--mouse",
                             "17,23", "--no-video"}));
    ASSERT_TRUE(app.viewer);
    EXPECT_FALSE(app.game_mode);
    const MapViewer& viewer = *app.viewer;
    EXPECT_EQ(viewer.map(), kit::sample::start_map);  // the Avatar's map without --view-map
    EXPECT_TRUE(viewer.test_pattern);
    // --no-roof clears hide_roofs; the second App below shows that it is set without the option.
    EXPECT_FALSE(viewer.options.hide_roofs);
    EXPECT_TRUE(viewer.options.show_editor_items);
    EXPECT_EQ(viewer.pointer_x, 17);
    EXPECT_EQ(viewer.pointer_y, 23);
    EXPECT_EQ(viewer.tile_budget, -1);
    EXPECT_EQ(viewer.atlas_layout_path, app.atlas_layout_path);

    // A fresh App, so that none of the options above carry over and the defaults can be seen.
    App at;
    ASSERT_FALSE(start(at, {"--game", game_dir, "--view-map", "3", "--at", "100,200,30", "--no-video"}));
    EXPECT_EQ(at.viewer->map(), 3u);
    EXPECT_EQ(at.viewer->point(), (WorldPoint{100, 200, 30}));
    EXPECT_TRUE(at.viewer->options.hide_roofs);
    EXPECT_FALSE(at.viewer->test_pattern);
}

TEST_F(ViewerRun, ZoomRoundTripComesBackToTheStartPoint) {
    const std::string shot = (folder.path() / "out.png").string();
    App app;
    // These coordinates show rounding: halving and doubling 4301 in whole numbers gives 4300, and
    // quartering 4402 and back gives 4400.
    ASSERT_FALSE(start(app, {"--game", game_dir, "--view-map", "3", "--at", "4301,4402,3", "--zoom-roundtrip",
                             "--screenshot", shot, "--frames", "3"}));
    testing::internal::CaptureStderr();
    run_main_loop(app);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.viewer->zoom(), 0);
    EXPECT_EQ(app.viewer->point(), (WorldPoint{4301, 4402, 3}));
    EXPECT_EQ(png_size(shot), std::make_pair(320u, 200u));
    // The line is built from the viewer after the loop, so the picture must have been reported at
    // the point the round trip ended on.
    EXPECT_TRUE(has_line(err, shot_line(shot, *app.viewer))) << err;
}

TEST_F(ViewerRun, ZoomAndAtlasDrawTheirPictures) {
    const std::string shot = (folder.path() / "out.png").string();
    RunOutput zoom = run({"--game", game_dir, "--zoom", "1/4", "--screenshot", shot});
    EXPECT_EQ(zoom.exit_code, 0) << zoom.err;
    EXPECT_EQ(zoom.err.find("not built yet"), std::string::npos) << zoom.err;
    EXPECT_EQ(png_size(shot), std::make_pair(640u, 400u));

    RunOutput atlas = run({"--game", game_dir, "--atlas", "--screenshot", shot});
    EXPECT_EQ(atlas.exit_code, 0) << atlas.err;
    // Only the start of the message is compared, since the path that follows depends on the
    // machine.
    EXPECT_NE(atlas.err.find("atlas: layout derived from the data (cannot open "), std::string::npos) << atlas.err;
    EXPECT_EQ(png_size(shot), std::make_pair(640u, 400u));
}

TEST_F(ViewerRun, ViewAreaNeedsAReadableDressedFile) {
    const std::string missing = (folder.path() / "none.json").string();
    RunOutput bad = run({"--game", game_dir, "--view-area", missing, "--no-video"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_TRUE(has_line(bad.err, "--view-area " + missing + ": cannot read: No such file or directory")) << bad.err;

    const std::string area = (folder.path() / "area.json").string();
    // The unnamed stream closes at the end of the statement, so the text is on disk before the run
    // reads it.
    std::ofstream(area) << "{}";
    RunOutput alone = run({"--game", game_dir, "--view-area", area, "--no-video"});
    EXPECT_EQ(alone.exit_code, 1);
    EXPECT_TRUE(has_line(alone.err, "--view-area " + area + ": dressed: format is not \"voren-dressed\""))
        << alone.err;

    // Opening the file again empties it first. The format key alone is enough for the file to be
    // accepted.
    std::ofstream(area) << R"({"format": "voren-dressed"})";
    const std::string shot = (folder.path() / "out.png").string();
    RunOutput on_map =
        run({"--game", game_dir, "--view-area", area, "--view-map", "3", "--screenshot", shot});
    EXPECT_EQ(on_map.exit_code, 0);
    EXPECT_NE(on_map.err.find("screenshot: " + shot + " (map 3, at "), std::string::npos) << on_map.err;
}

}  // namespace
}  // namespace vr
