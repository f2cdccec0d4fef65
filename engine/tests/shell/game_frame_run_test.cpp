// The game's picture in whole runs of the program: its fades, its scale and its zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamedata/screen_looks.h"
#include "gamedata/settings.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"
#include "world/world.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

using GameFrameRun = SampleGameRun;

// Reads in binary so that two pictures can be compared byte for byte. A file that cannot be opened
// gives an empty string, not an error.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(GameFrameRun, AFadeToBlackDarkensThePlainAndTheScaledPicture) {
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--frame-scale", "2"}}) {
        const fs::path shot = folder.path() / "out.png";
        std::vector<std::string> args = {"--game", game_dir, "--skip-opening", "--saves", (folder.path() / "s").string(),
                                         "--screenshot", shot.string(), "--frames", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        App app;
        ASSERT_FALSE(start(app, args));
        // Set between start and the loop: the world is reached through the game mode that start
        // leaves in the app, and with --frames 1 the single frame must already be drawn under the
        // fade.
        app.game_mode->world->fade.current = screen_look::black();
        testing::internal::CaptureStderr();
        run_main_loop(app);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(app.exit_code, 0);
        // The cast comes before the product, so the multiplication is done in size_t. A black
        // count equal to this size means that no pixel escaped the fade.
        const std::size_t size = static_cast<std::size_t>(app.frame_width) * app.frame_height;
        ASSERT_EQ(app.frame.size(), size) << testing::PrintToString(extra);
        EXPECT_EQ(static_cast<std::size_t>(std::count(app.frame.begin(), app.frame.end(), 0xff000000u)), size)
            << testing::PrintToString(extra);
    }
}

TEST_F(GameFrameRun, TheZoomKeyShowsItsToastAndTheWorldCloser) {
    const std::string saves = (folder.path() / "saves").string();
    const fs::path config = folder.path() / "voren.cfg";
    auto shot_of = [&](const std::string& script, const std::string& name) {
        const fs::path shot = folder.path() / name;
        // Each run starts from no settings, as a fresh program would.
        fs::remove(config);
        // The settings object lives as long as the test process, so deleting the file alone would
        // let a zoom from an earlier call carry over into the next.
        Settings::instance().values.clear();
        Settings::instance().path.clear();
        const RunOutput r = run({"--game", game_dir, "--saves", saves, "--config", config.string(), "--skip-opening",
                                 "--frame-scale", "4", "--play", script, "--screenshot", shot.string(), "--frames",
                                 "10"});
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which this lambda cannot
        // do.
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return std::pair{file_bytes(shot), r.err};
    };
    // Both scripts make the same mouse move, so the zoom key is the only difference between the
    // two pictures.
    const auto [plain, plain_log] = shot_of("1:move:200,60", "plain.png");
    const auto [zoomed, zoomed_log] = shot_of("1:move:200,60;2:key:-;3:keyup:-", "zoomed.png");
    EXPECT_TRUE(has_line(zoomed_log, "toast: Zoom 75%")) << zoomed_log;
    EXPECT_FALSE(has_line(plain_log, "toast: Zoom 75%"));
    // Without this check a missing picture, read as empty, would pass as different from the plain
    // one.
    ASSERT_FALSE(zoomed.empty());
    EXPECT_TRUE(zoomed != plain);
    // The newlines on both sides match the whole line, so zoom_step=10 would not pass.
    EXPECT_NE(file_bytes(config).find("\nzoom_step=1\n"), std::string::npos) << "the zoom is kept";
    // The file name is the same as before because the log names the screenshot's path; another
    // name would make the two logs differ. The first picture's bytes are already in memory.
    const auto [again, again_log] = shot_of("1:move:200,60;2:key:-;3:keyup:-", "zoomed.png");
    EXPECT_TRUE(again == zoomed);
    EXPECT_EQ(again_log, zoomed_log);
}

TEST_F(GameFrameRun, ListItemsPrintsThePaintedItemsOfTheLastFrame) {
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--frame-scale", "2"}}) {
        std::vector<std::string> args = {"--game", game_dir, "--skip-opening", "--saves", (folder.path() / "s").string(),
                                         "--screenshot", (folder.path() / "out.png").string(), "--frames", "3",
                                         "--list-items"};
        args.insert(args.end(), extra.begin(), extra.end());
        App app;
        ASSERT_FALSE(start(app, args));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run_main_loop(app);
        testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        const auto lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
        // Three frames run but drawn() is read after the loop, so a list printed on each frame
        // would give too many lines.
        EXPECT_EQ(lines, app.game_mode->view().drawn()) << testing::PrintToString(extra);
        // Keeps an empty list and an empty view from agreeing at 0.
        EXPECT_GT(lines, 10u);
        // rfind with position 0 can match only at the very start, so this is a prefix test.
        EXPECT_EQ(out.rfind("paint    0 id ", 0), 0u) << out;
    }
}

}  // namespace
}  // namespace vr
