// The picture a window presents: its renderer shows the same pixels whether it was handed the
// game-size picture (repeated along a side where its stretch would part from the whole frame's)
// or the whole frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/view_layout.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"

namespace vr {
namespace {

using ShownFrameRun = SampleGameRun;

TEST_F(ShownFrameRun, TheRendererShowsTheWholeFrameEnlargedAtAnyWindowSize) {
    struct Case {
        std::vector<std::string> args;
        std::int32_t shown_w, shown_h;  // the picture handed to the renderer
    };
    const std::vector<Case> cases = {
        // A whole scale, stretched to the taller aspect or not; beside the panel or not.
        {{"--window", "1280x720"}, 320, 200},
        {{"--window", "960x600", "--no-aspect", "--hud", "classic"}, 320, 200},
        // Scales that are not whole: the renderer stretches the game-size picture itself, but
        // from 200 rows to 738 or 634 its rounding would part from its stretch of 600 or 400.
        {{"--window", "1000x700"}, 320, 200},
        {{"--window", "700x500", "--scale-mode", "stretch", "--hud", "classic"}, 320, 200},
        {{"--window", "1280x1024"}, 320, 600},
        {{"--window", "1100x1000", "--scale-mode", "fit"}, 320, 400},
        // Zoomed out, a game pixel's block is no longer the scale's: the whole frame is handed over.
        {{"--window", "1280x1024", "--zoom-step", "1"}, 960, 600},
    };
    for (const Case& c : cases) {
        const std::string where = c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : "");
        App app;
        std::vector<std::string> args{"--game", game_dir, "--screenshot", (folder.path() / "s.png").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_FALSE(start(app, args)) << where;
        app.options.screenshot.clear();
        app.options.frames = 8;
        testing::internal::CaptureStderr();
        run_main_loop(app);
        testing::internal::GetCapturedStderr();
        ASSERT_NE(app.platform.renderer(), nullptr) << where;

        // What the renderer shows of a picture handed to it, read back from its output.
        const WindowSize out = app.platform.output_size();
        const auto presented = [&](const ShownFrame& picture) {
            app.platform.present(picture.pixels, picture.width, picture.height, app.panel_pixels,
                                 app.panel_width, app.panel_height);
            std::vector<std::uint32_t> seen(static_cast<std::size_t>(out.width) * out.height);
            EXPECT_EQ(SDL_RenderReadPixels(app.platform.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                           seen.data(), out.width * 4),
                      0)
                << SDL_GetError();
            for (std::uint32_t& p : seen) p &= 0xFFFFFFu;
            return seen;
        };
        const ShownFrame shown = shown_frame(app, app.platform.samples_at_centres());
        EXPECT_EQ(shown.width, c.shown_w) << where;
        EXPECT_EQ(shown.height, c.shown_h) << where;
        const std::vector<std::uint32_t> seen = presented(shown);
        finish_frame(app);
        const std::vector<std::uint32_t> whole = presented({app.frame, app.frame_width, app.frame_height});
        std::size_t differ = 0, lit = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            differ += seen[i] != whole[i];
            lit += whole[i] != 0;
        }
        EXPECT_EQ(differ, 0u) << where << ": pixels unlike those of the whole frame";
        EXPECT_GT(lit, seen.size() / 4) << where << ": the picture is mostly black";
    }
}

}  // namespace
}  // namespace vr
