// `--export-atlas FILE`: the whole atlas of the layout sample as one picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "kit/png_size.h"
#include "samples/layout_sample.h"
#include "shell/program_run.h"

namespace vr {
namespace {

// Exports the layout sample's atlas through the program's command line and compares the picture on
// disk with what the run logs. The constructor writes the game folder before each test body, and
// both tests point --game at it. One test takes a successful export at two scales; the other takes
// a layout with nothing to draw and a path with nowhere to write, which must both end with exit
// code 1.
class AtlasExportTool : public SampleGameRun {
protected:
    AtlasExportTool() {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game);
        std::string error;
        EXPECT_TRUE(kit::write_game_files(layout_game, kit::game_files(game), error)) << error;
    }
    // Default member initialisers run before the constructor body, so the path is already set when
    // the body above writes the game there.
    const std::string layout_game = (folder.path() / "layout_game").string();
};

TEST_F(AtlasExportTool, WritesThePictureOfTheLoggedSize) {
    const std::string out = (folder.path() / "a.png").string();
    const RunOutput r = run({"--game", layout_game, "--export-atlas", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto [w, h] = kit::decoded_png_size(out);
    ASSERT_GT(w, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "export: " + std::to_string(w) + "x" + std::to_string(h) + " at 1/8 native")) << r.err;
    EXPECT_NE(r.err.find("\nexport: "), std::string::npos);
    EXPECT_NE(r.err.find(" block renders, "), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "exported " + out)) << r.err;
    EXPECT_EQ(h % 2, 0);

    const std::string half = (folder.path() / "half.png").string();
    const RunOutput scaled = run({"--game", layout_game, "--export-atlas", half, "--export-scale", "1/16", "--export-plain"});
    EXPECT_EQ(scaled.exit_code, 0) << scaled.err;
    // 1/16 is half of the 1/8 used above, so the width halves too, give or take a pixel of
    // rounding: for w = 101, w / 2 is 50 and 49 to 51 pass.
    EXPECT_NEAR(kit::decoded_png_size(half).first, w / 2, 1);
}

TEST_F(AtlasExportTool, ALayoutWithoutGroupsOrAnUnwritableFileFailsTheRun) {
    const std::string layout = (folder.path() / "empty.json").string();
    // The temporary stream closes at the end of this statement, so the whole layout is on disk
    // before the run reads it.
    std::ofstream(layout) << R"({"comment": "nothing", "groups": []})";
    const std::string out = (folder.path() / "a.png").string();
    RunOutput r = run({"--game", layout_game, "--atlas-layout", layout, "--export-atlas", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "export: bad size 0x0")) << r.err;
    EXPECT_TRUE(has_line(r.err, "could not export " + out)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string nowhere = (folder.path() / "missing" / "a.png").string();
    r = run({"--game", layout_game, "--export-atlas", nowhere});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "could not export " + nowhere)) << r.err;
}

}  // namespace
}  // namespace vr
