#include "gamedata/view_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace vr {

void PrintTo(const ViewLayout& v, std::ostream* os) {
    *os << "{" << v.x << ", " << v.y << ", " << v.w << ", " << v.h << ", panel " << v.panel_x << ", "
        << v.panel_y << ", " << v.panel_w << ", " << v.panel_h << ", columns " << v.panel_columns << "}";
}

namespace {

struct LayoutCase {
    const char* name;
    std::int32_t out_w, out_h;
    ScaleMode mode;
    bool panel;
    ViewLayout expected;
};

// Game 320 × 200 with 4:3 correction (counted 240 high), panel between 96 and 320 game pixels.
TEST(ViewLayout, PlacesTheGamePictureAndThePanel) {
    const LayoutCase cases[] = {
        {"integer fills the output exactly", 1280, 960, ScaleMode::integer, false, {0, 0, 1280, 960}},
        {"integer keeps the whole factor", 1000, 700, ScaleMode::integer, false, {180, 110, 640, 480}},
        {"fit scales by the smaller ratio", 1000, 700, ScaleMode::fit, false, {33, 0, 933, 700}},
        {"integer smaller than the game acts as fit", 160, 120, ScaleMode::integer, false, {0, 0, 160, 120}},
        {"stretch takes the whole output", 1000, 700, ScaleMode::stretch, false, {0, 0, 1000, 700}},
        {"unknown mode acts as fit", 1000, 700, static_cast<ScaleMode>(7), false, {33, 0, 933, 700}},
        {"outputs below 2 count as 1", 0, -5, ScaleMode::stretch, false, {0, 0, 1, 1}},
        {"panel in stretch mode",
         1280,
         960,
         ScaleMode::stretch,
         true,
         {0, 0, 984, 960, 984, 0, 295, 960, 96}},
        // Factor 3 both with and without the panel: the integer factor is kept and the panel gets the rest.
        {"panel with an integer factor",
         1280,
         720,
         ScaleMode::integer,
         true,
         {0, 0, 960, 720, 960, 0, 318, 720, 106}},
        // With the panel only factor 3 fits, without it 4: falls back to fit.
        {"panel integer falls back to fit",
         1664,
         960,
         ScaleMode::integer,
         true,
         {0, 0, 1280, 960, 1280, 0, 384, 960, 96}},
        {"integer with a panel but unequal factors acts as fit",
         1280,
         960,
         ScaleMode::integer,
         true,
         {0, 111, 984, 738, 984, 111, 295, 738, 96}},
        {"no room for a panel", 1, 200, ScaleMode::fit, true, {0, 99, 1, 1}},
        // The panel at its 320 columns leaves 560 pixels over: the two are centred, as a picture alone.
        {"a panel at its widest is centred with the picture",
         1200,
         400,
         ScaleMode::integer,
         true,
         {280, 80, 320, 240, 600, 80, 320, 240, 320}},
        {"a panel at its widest in fit mode",
         3000,
         480,
         ScaleMode::fit,
         true,
         {860, 0, 640, 480, 1500, 0, 640, 480, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compute_view_layout(c.out_w, c.out_h, 320, 200, true, c.mode, c.panel, 96, 320),
                  c.expected);
    }
}

TEST(ViewLayout, PanelIsCappedAtItsMaximum) {
    // 320 × 200 without correction in a 2000 × 200 output: the picture stays 320 wide and the rest
    // would give 1680 panel columns.
    auto v = compute_view_layout(2000, 200, 320, 200, false, ScaleMode::integer, true, 96, 320);
    EXPECT_EQ(v.w, 320);
    EXPECT_EQ(v.panel_columns, 320);
    EXPECT_EQ(v.panel_w, 320);
}

TEST(ViewLayout, MapsOutputPointsToGamePixels) {
    ViewLayout v{180, 110, 640, 480};
    auto p = v.to_game(320, 200, 180 + 320, 110 + 240);
    EXPECT_DOUBLE_EQ(p.x, 160);
    EXPECT_DOUBLE_EQ(p.y, 100);
    ViewLayout degenerate{10, 10, 0, 1};  // sizes below 2 count as 1
    p = degenerate.to_game(320, 200, 11, 12);
    EXPECT_DOUBLE_EQ(p.x, 320);
    EXPECT_DOUBLE_EQ(p.y, 400);
}

TEST(ComposeWindowImage, ScalesGameAndPanelOntoBlack) {
    // A 2 × 1 game picture doubled into (0, 0, 4, 2), a 1 × 1 panel into (4, 0, 1, 2), output 6 × 2.
    ViewLayout v{0, 0, 4, 2, 4, 0, 1, 2, 1};
    const std::vector<std::uint32_t> game = {0xFF0000AA, 0xFF0000BB};
    const std::vector<std::uint32_t> panel = {0xFF0000CC};
    std::vector<std::uint32_t> out;
    ASSERT_TRUE(compose_window_image(v, 6, 2, game, 2, 1, panel, 1, 1, out));
    const std::uint32_t A = 0xFF0000AA, B = 0xFF0000BB, C = 0xFF0000CC, K = 0xFF000000;
    EXPECT_EQ(out, (std::vector<std::uint32_t>{A, A, B, B, C, K, A, A, B, B, C, K}));

    // A panel picture shorter than its stated size is left out rather than read past its end.
    ASSERT_TRUE(compose_window_image(v, 6, 2, game, 2, 1, {}, 1, 1, out));
    EXPECT_EQ(out[4], K);
}

TEST(ComposeWindowImage, RefusesAbsurdOutputSizes) {
    std::vector<std::uint32_t> out(3);
    std::string error;
    EXPECT_FALSE(compose_window_image({}, -1, 10, {}, 0, 0, {}, 0, 0, out, &error));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(compose_window_image({}, 1 << 30, 1 << 30, {}, 0, 0, {}, 0, 0, out, &error));
    EXPECT_EQ(error, "picture too large: 1073741824 x 1073741824");
}

// The software renderer's fixed-point stretch of 200 rows to 738 parts from its stretch of 600 rows
// on one row; whole repeats, the lengths that divide evenly and many others agree.
TEST(StretchAgrees, FollowsTheFixedPointStretch) {
    struct Case {
        std::int32_t length, repeat, out;
        bool agrees;
    };
    const std::vector<Case> cases = {
        {320, 3, 960, true},  {200, 3, 600, true},  {200, 3, 720, true},  {320, 2, 700, true},
        {200, 2, 480, true},  {320, 3, 984, true},  {200, 3, 738, false}, {200, 2, 634, false},
        {320, 1, 1000, true}, {96, 3, 295, false},  {0, 3, 600, false},   {320, 3, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stretch_agrees(c.length, c.repeat, c.out), c.agrees) << c.length << " x" << c.repeat << " to " << c.out;
}

}  // namespace
}  // namespace vr
