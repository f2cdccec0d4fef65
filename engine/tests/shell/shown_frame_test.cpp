// The picture a window presents: its renderer shows the same pixels whether it was handed the
// game-size picture (repeated along a side where its stretch would part from the whole frame's)
// or the whole frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "gamedata/view_layout.h"
#include "gamemode/view_mapping.h"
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

// A renderer that samples at pixel centres: the pixel of a picture stretched to `place` that output
// pixel (x, y) shows. A centre that falls on the edge between two pixels may show either, on any
// renderer: `edge` is then set.
std::uint32_t sampled(std::span<const std::uint32_t> pixels, std::int32_t w, std::int32_t h,
                      const LayerPlace& place, std::int32_t x, std::int32_t y, bool& edge) {
    const auto at = [&edge](double centre, double from, double size, std::int32_t count) {
        const double u = (centre + 0.5 - from) * count / size;
        edge = edge || std::abs(u - std::round(u)) < 1e-6;
        return std::clamp(static_cast<std::int32_t>(std::floor(u)), 0, count - 1);
    };
    return pixels[static_cast<std::size_t>(at(y, place.y, place.h, h)) * w + at(x, place.x, place.w, w)];
}

// A camera between pixels, as a walk puts it: the interface at the game's size over a world layer
// moved by the fraction shows, sampled at pixel centres, what the whole frame shows.
TEST_F(ShownFrameRun, BetweenPixelsTheLayersShowTheWholeFrame) {
    struct Case {
        const char* window;
        std::int32_t kx, ky;  // the camera's fraction in output pixels of the scale
    };
    const Case cases[] = {
        {"1280x720", 1, 2}, {"1280x720", 0, 1}, {"1280x720", 2, 0}, {"1280x720", 3, 1},
        {"1000x700", 1, 1}, {"1280x1024", 2, 1}, {"700x500", 1, 0},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.window) + " " + std::to_string(c.kx) + "," + std::to_string(c.ky);
        App app;
        ASSERT_FALSE(start(app, {"--game", game_dir, "--screenshot", (folder.path() / "s.png").string(), "--window",
                                 c.window}))
            << where;
        app.options.screenshot.clear();
        app.options.frames = 8;
        testing::internal::CaptureStderr();
        run_main_loop(app);
        testing::internal::GetCapturedStderr();
        ViewGeometry& v = app.game_mode->view_geometry;
        v.subpixel_x = static_cast<double>(c.kx) / v.magnification;
        v.subpixel_y = static_cast<double>(c.ky) / v.magnification;
        app.frame_colours = App::FrameColours::composed_owed;
        const ShownFrame shown = shown_frame(app, true);
        const bool between = c.kx % v.magnification != 0 || c.ky % v.magnification != 0;
        EXPECT_EQ(shown.width, 320) << where;
        EXPECT_EQ(shown.height, 200) << where;
        EXPECT_EQ(shown.world_w, between ? 320 + (c.kx % v.magnification != 0) : 0) << where;
        EXPECT_EQ(shown.world_h, between ? 200 + (c.ky % v.magnification != 0) : 0) << where;
        finish_frame(app);

        const ViewLayout layout = app.platform.output_layout();
        const LayerPlace game{static_cast<double>(layout.x), static_cast<double>(layout.y),
                              static_cast<double>(layout.w), static_cast<double>(layout.h)};
        const LayerPlace world =
            layer_place(layout, shown.width, shown.height, shown.world_w, shown.world_h, shown.shift_x, shown.shift_y);
        std::size_t differ = 0, interface = 0, edges = 0;
        for (std::int32_t y = layout.y; y < layout.y + layout.h; ++y)
            for (std::int32_t x = layout.x; x < layout.x + layout.w; ++x) {
                bool edge = false;
                const std::uint32_t whole = sampled(app.frame, app.frame_width, app.frame_height, game, x, y, edge);
                std::uint32_t seen = sampled(shown.pixels, shown.width, shown.height, game, x, y, edge);
                interface += between && (seen >> 24) != 0;
                if (between && (seen >> 24) == 0)
                    seen = sampled(shown.world, shown.world_w, shown.world_h, world, x, y, edge);
                edges += edge;
                differ += !edge && (seen & 0xFFFFFFu) != (whole & 0xFFFFFFu);
            }
        EXPECT_EQ(differ, 0u) << where << ": pixels unlike those of the whole frame";
        EXPECT_LT(edges, static_cast<std::size_t>(layout.w) * layout.h / 10) << where << ": few pixels told apart";
        if (between) {
            EXPECT_GT(interface, 0u) << where << ": no interface over the world";
        }
    }
}

}  // namespace
}  // namespace vr
