/*
 * Checks the arithmetic that takes a zoom setting and a camera point to pixels, with tables of
 * cases run through the mapping functions. effective_zoom limits a setting by the window scale,
 * place_view combines the resulting ZoomLevel with a camera point into a ViewGeometry, and
 * world_to_screen and screen_to_view map points through that geometry. Camera smoothing and actor
 * tracks keep state between calls, so in their tests the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gamemode/view_mapping.h"

namespace vr {
namespace {

// A level first takes whole steps off the magnification, from the scale down to 1, and each level
// past that halves the picture again. At scale 4, level 3 is 1/4 or 25%, and level 5 is two
// halvings further, 6.25%, shown as 6.2%. Percentages of 10 and up lose their fraction, so 2/3
// reads 66%.
TEST(Zoom, EveryLevelOfEveryScale) {
    const struct {
        std::int32_t scale, level;
        const char* text;
        bool far, debug_only;
    } cases[] = {
        {1, 0, "Zoom 100%", false, false},  {1, 1, "Zoom 50%", true, true},
        {1, 2, "Zoom 25%", true, true},     {1, 3, "Zoom 12%", true, true},
        {2, 0, "Zoom 100%", false, false},  {2, 1, "Zoom 50%", false, false},
        {2, 2, "Zoom 25%", true, true},     {2, 4, "Zoom 6.2%", true, true},
        {3, 1, "Zoom 66%", false, false},   {3, 2, "Zoom 33%", false, true},
        {3, 3, "Zoom 16%", true, true},     {3, 4, "Zoom 8.3%", true, true},
        {3, 5, "Zoom 4.2%", true, true},    {4, 1, "Zoom 75%", false, false},
        {4, 2, "Zoom 50%", false, false},   {4, 3, "Zoom 25%", false, true},
        {4, 4, "Zoom 12%", true, true},     {4, 5, "Zoom 6.2%", true, true},
        {4, 6, "Zoom 3.1%", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " level " + std::to_string(c.level));
        EXPECT_EQ(zoom_text(zoom_fraction(c.level, c.scale)), c.text);
        const ZoomLevel z = effective_zoom(c.level, c.scale, true);
        EXPECT_EQ(z.level, c.level);
        EXPECT_EQ(z.far_levels > 0, c.far);
        EXPECT_EQ(c.level > max_zoom_level(c.scale, false), c.debug_only);
    }
    // The deepest level of each scale, off and on; a scale out of range counts as its nearest.
    const std::int32_t off[] = {0, 0, 1, 1, 2, 2}, on[] = {3, 3, 4, 5, 6, 6};
    // For scales 1 to 4 the limit with the tools off is half the scale, rounded down; with them on
    // it is three levels past magnification 1. Scale 3 gives 1 and 2 + 3 = 5.
    for (std::int32_t scale = 0; scale <= 5; ++scale) {
        EXPECT_EQ(max_zoom_level(scale, false), off[scale]) << scale;
        EXPECT_EQ(max_zoom_level(scale, true), on[scale]) << scale;
    }
}

// The clamped level is split into magnification and far levels. Setting 5 at scale 2 is held to 4:
// one level takes the magnification from 2 to 1, and three are far.
TEST(Zoom, TheSettingIsHeldToWhatTheScaleAllows) {
    const struct {
        std::int32_t setting, scale;
        bool debug_on;
        std::int32_t level, magnification, far_levels;
    } cases[] = {
        {2, 4, false, 2, 2, 0},   // scale 4 keeps level 2 with the debug tools off
        {2, 3, false, 1, 2, 0},   // scale 3 holds it to 1
        {2, 3, true, 2, 1, 0},    // the last whole level
        {5, 2, true, 4, 1, 3},    // past the debug limit
        {-3, 4, false, 0, 4, 0},  // a setting below 0
        {6, 1, false, 0, 1, 0},   // a small window: no zoom at all
    };
    for (const auto& c : cases) {
        const ZoomLevel z = effective_zoom(c.setting, c.scale, c.debug_on);
        EXPECT_EQ(z.level, c.level) << c.setting << " at " << c.scale;
        EXPECT_EQ(z.magnification, c.magnification) << c.setting << " at " << c.scale;
        EXPECT_EQ(z.far_levels, c.far_levels) << c.setting << " at " << c.scale;
    }
}

// A step starts from the setting as the scale holds it, not from the stored number. Setting 2 at
// scale 3 starts at 1, so +1 stays at 1 and counts as no change, while -1 goes to 0 and does.
TEST(Zoom, StepsRefuseSmallWindowsAndStopAtTheEnds) {
    const struct {
        std::int32_t setting, delta, scale;
        bool debug_on, refused, changed;
        std::int32_t level;
        const char* toast;
        std::int32_t updates;
    } cases[] = {
        {0, -1, 1, false, true, false, 0, "Zoom needs a window at least twice the game size", 60},
        {0, 1, 1, false, true, false, 0, "Zoom needs a window at least twice the game size", 60},
        {0, 1, 1, true, false, true, 1, "Zoom 50%", 45},
        {0, 1, 4, false, false, true, 1, "Zoom 75%", 45},
        {1, 1, 2, false, false, false, 1, "Zoom 50%", 45},  // at the limit: shown, not saved
        {0, -1, 4, false, false, false, 0, "Zoom 100%", 45},
        {2, 1, 3, false, false, false, 1, "Zoom 66%", 45},  // the setting is beyond this scale
        {2, -1, 3, false, false, true, 0, "Zoom 100%", 45},
        {3, 1, 2, true, false, true, 4, "Zoom 6.2%", 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " by " + std::to_string(c.delta) + " at " +
                     std::to_string(c.scale));
        const ZoomStep step = zoom_step(c.setting, c.delta, c.scale, c.debug_on);
        EXPECT_EQ(step.refused, c.refused);
        EXPECT_EQ(step.changed, c.changed);
        EXPECT_EQ(step.level, c.level);
        EXPECT_EQ(step.toast, c.toast);
        EXPECT_EQ(step.toast_updates, c.updates);
    }
}

// The result is a delta, not a level, so wrapping takes several levels at once: at scale 4 from
// level 2 it is 0 - 2 = -2. The debug tools add level 3, magnification 1, to that cycle, but the
// far levels stay out of it, which is why scale 1 still gets a plain step with the tools on.
TEST(Zoom, TheMenuRowCyclesThroughTheWholeMagnifications) {
    const struct {
        std::int32_t direction, setting, scale;
        bool debug_on;
        std::int32_t step;
    } cases[] = {
        {1, 2, 4, false, -2},  // past the last whole level back to the first
        {1, 1, 4, false, 1},
        {-1, 0, 4, false, 2},  // before the first to the last
        {-1, 1, 4, false, -1},
        {1, 2, 3, false, -1},  // the setting beyond what this scale allows
        {0, 0, 4, false, -1},
        {1, 0, 1, false, 1},  // no whole levels: plain steps, which the zoom then refuses
        {-1, 0, 1, true, -1},
        {1, 3, 4, true, -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoom_row_step(c.direction, c.setting, c.scale, c.debug_on), c.step)
            << c.direction << " from " << c.setting << " at " << c.scale;
}

// The camera point is rounded to the nearest 1/magnification of a game pixel, then split into a
// floored origin and a remainder of at least 0. At magnification 4, 10.3 becomes 41 quarters,
// origin 10 and subpixel 1/4; -0.3 becomes -1 quarter, origin -1 and subpixel 3/4.
TEST(ViewGeometry, SizesAndSubpixelsFollowTheMagnification) {
    const struct {
        double cx, cy;
        std::int32_t scale, setting;
        std::int32_t origin_x, origin_y;
        double sub_x, sub_y;
        std::int32_t width, height;
        double zoom_factor;
    } cases[] = {
        {10.3, 20.6, 4, 0, 10, 20, 0.25, 0.5, 322, 202, 4.0},
        {0.125, 0.375, 4, 0, 0, 0, 0.25, 0.5, 322, 202, 4.0},  // halves round away from zero
        {-0.3, -2.0, 4, 0, -1, -2, 0.75, 0.0, 322, 202, 4.0},
        {5.5, 5.4, 3, 1, 5, 5, 0.5, 0.5, 482, 302, 2.0},
        {5.2, 5.0, 4, 1, 5, 5, 1.0 / 3, 0.0, 429, 269, 3.0},   // 1280 / 3 rounds up
        {5.5, 5.5, 1, 1, 5, 5, 0.0, 0.0, 640, 400, 0.5},      // far: no subpixel, twice the size
        {7.7, 7.7, 2, 4, 7, 7, 0.0, 0.0, 5120, 3200, 0.125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + "," + std::to_string(c.cy) + " scale " +
                     std::to_string(c.scale));
        const ViewGeometry v = place_view(c.cx, c.cy, c.scale, effective_zoom(c.setting, c.scale, true));
        EXPECT_TRUE(v.valid);
        EXPECT_EQ(v.origin_x, c.origin_x);
        EXPECT_EQ(v.origin_y, c.origin_y);
        EXPECT_DOUBLE_EQ(v.subpixel_x, c.sub_x);
        EXPECT_DOUBLE_EQ(v.subpixel_y, c.sub_y);
        // The width is 320 times the scale over the magnification, rounded up, plus a margin of 2:
        // 427 + 2 = 429 at scale 4 and magnification 3. Far views have no margin and double with
        // each far level, so 640 × 8 = 5120.
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_DOUBLE_EQ(v.zoom_factor, c.zoom_factor);
    }
}

// A world point projects to ((x - y) / 4, (x + y) / 8 - z), and its distance from the camera is
// multiplied by the zoom over the scale and added to the centre (160, 100). For (160, -160, 0)
// that is 320 / 4 = 80 pixels, or 40 at half the zoom.
TEST(ViewGeometry, WorldPointsLandOnTheGameScreen) {
    const struct {
        std::int32_t scale, setting;
        WorldPoint p;
        ScreenPoint at;
    } cases[] = {
        {1, 0, {0, 0, 0}, {160, 100}},
        {1, 0, {-3, 0, 0}, {160, 100}},  // quarters truncate toward zero, not down
        {1, 0, {-4, 0, 0}, {159, 100}},
        {1, 0, {0, 0, 10}, {160, 90}},
        {2, 0, {160, -160, 0}, {240, 100}},  // whole magnification: game pixels
        {2, 1, {160, -160, 0}, {200, 100}},  // half the zoom: half the distance
        {1, 1, {160, -160, 0}, {200, 100}},  // one far level halves too
        {4, 1, {0, 0, -8}, {160, 106}},     // 8 × 3 / 4 = 6
    };
    for (const auto& c : cases) {
        const ViewGeometry v = place_view(0.0, 0.0, c.scale, effective_zoom(c.setting, c.scale, true));
        EXPECT_EQ(world_to_screen(v, c.p), c.at) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // Half a pixel of camera moves its own point off the centre pixel: the subpixel counts.
    const CameraPoint cam = camera_screen_point(1000.0, 600.0, 32.0, true);
    // The point ends up 0.5 left of the centre, and rounding down puts it on 159; dropping the
    // subpixel would leave it on 160.
    const ViewGeometry v = place_view(cam.x + 0.5, cam.y, 4, effective_zoom(0, 4, false));
    EXPECT_EQ(world_to_screen(v, {1000, 600, 32}), (ScreenPoint{159, 100}));
}

// The point is scaled to view pixels, the subpixel and half the margin are added, and the sum is
// floored. With a subpixel of 0.75, x 160 becomes 161.75 and lands on 161, while 160.25 reaches
// 162 exactly.
TEST(ViewGeometry, ScreenPointsReachTheViewSurface) {
    ViewGeometry none;
    EXPECT_EQ(screen_to_view(none, 12.7, -0.5), (ScreenPoint{12, -1}));
    const struct {
        std::int32_t scale, setting;
        double cx, sx, sy;
        ScreenPoint at;
    } cases[] = {
        {1, 0, 0.0, 160.0, 100.0, {161, 101}},  // the margin of 2 puts the centre at 161
        {2, 1, 0.0, 160.0, 100.0, {321, 201}},
        {2, 1, 0.0, 161.5, 99.0, {324, 199}},
        {1, 1, 0.0, 161.0, 100.0, {322, 200}},  // far: each game pixel is two view pixels
        {4, 0, 0.75, 160.0, 100.0, {161, 101}},
        {4, 0, 0.75, 160.25, 100.0, {162, 101}},
    };
    for (const auto& c : cases) {
        const ViewGeometry v = place_view(c.cx, 0.0, c.scale, effective_zoom(c.setting, c.scale, true));
        EXPECT_EQ(screen_to_view(v, c.sx, c.sy), c.at) << c.scale << " " << c.sx << "," << c.sy;
    }
}

TEST(CameraPoint, WholeTargetsTruncateTowardZero) {
    const CameraPoint whole = camera_screen_point(-5.0, 0.0, 0.0, true);
    EXPECT_EQ(whole.x, -1.0);
    EXPECT_EQ(whole.y, 0.0);
    const CameraPoint fine = camera_screen_point(-5.0, 0.0, 0.0, false);
    EXPECT_EQ(fine.x, -1.25);
    EXPECT_EQ(fine.y, -0.625);
}

// A jump is hidden by an offset of the opposite sign, which already decays by exp(-dt / 0.09) in
// the call that sees the jump. A jump of 100 leaves an offset of about -83, so the view is drawn
// at 150 - 83 = 67.
TEST(CameraSmoothing, JumpsSlideSnapOrPassByTheirSize) {
    const double frame = 1.0 / 60;
    const double keep = std::exp(-frame / 0.09);
    const struct {
        const char* what;
        bool smooth;
        double jump, dt, offset_after;
    } cases[] = {
        {"a moderate jump slides", true, 100.0, frame, -100.0 * keep},
        {"a teleport snaps", true, 600.0, frame, 0.0},
        {"a small step is not held", true, 12.0, frame, 0.0},
        {"negative time does not decay", true, 100.0, -1.0, -100.0},
        {"without smoothing the view follows", false, 100.0, frame, 0.0},
    };
    for (const auto& c : cases) {
        CameraSmoothing s;
        // The first call only gives the smoothing a last position to measure from. It adds no
        // offset, or offset_y would not be 0 below.
        smooth_camera(s, {50.0, 50.0}, c.smooth, frame);
        const CameraPoint at = smooth_camera(s, {50.0 + c.jump, 50.0}, c.smooth, c.dt);
        EXPECT_NEAR(s.offset_x, c.offset_after, 1e-9) << c.what;
        EXPECT_EQ(s.offset_y, 0.0) << c.what;
        EXPECT_NEAR(at.x, 50.0 + c.jump + c.offset_after, 1e-9) << c.what;
    }
    // The slide goes on at about 83% a frame, and an offset under a quarter pixel ends it.
    CameraSmoothing s;
    smooth_camera(s, {0.0, 0.0}, true, frame);
    smooth_camera(s, {100.0, 0.0}, true, frame);
    EXPECT_NEAR(keep, 0.83, 0.005);
    double before = s.offset_x;
    smooth_camera(s, {100.0, 0.0}, true, frame);
    EXPECT_NEAR(s.offset_x, before * keep, 1e-9);
    // With the two frames before, the offset has decayed 42 times, to about 0.04 pixels. Decay
    // alone would not reach 0; the quarter pixel limit makes the exact comparison below hold.
    for (int i = 0; i < 40; ++i) smooth_camera(s, {100.0, 0.0}, true, frame);
    EXPECT_EQ(s.offset_x, 0.0);
    EXPECT_EQ(s.last_x, 100.0);
}

TEST(ActorTracks, MovesBlendOverTheStepsTheyTook) {
    const struct {
        const char* what;
        std::int32_t still_steps, move;
        double at;  // steps after the move
        std::int32_t expected_x;
    } cases[] = {
        {"a walk is drawn by the frame's fraction", 1, 16, 0.5, 8},
        {"a walk is drawn by the frame's fraction", 1, 16, 0.25, 4},
        {"a walk ends at its point", 1, 16, 1.0, 16},
        {"a jump is drawn at once", 1, 97, 0.0, 97},
        {"96 units still blend", 1, 96, 0.5, 48},
        {"after standing still a move blends over 6 steps", 10, 60, 3.0, 30},
        {"before its start the move has not begun", 10, 60, -1.0, 0},
    };
    for (const auto& c : cases) {
        ActorTrack t;
        follow_track(t, true, {0, 0, 0}, 0, 1);
        // Reporting the same point again is not a move and must not restart the count of still
        // steps. If it did, the case of 10 steps would blend over 1 step and be at 60, not 30,
        // three steps later.
        follow_track(t, false, {0, 0, 0}, c.still_steps - 1, 1);
        follow_track(t, false, {c.move, 0, 0}, c.still_steps, 1);
        EXPECT_EQ(track_point(t, c.still_steps + c.at).x, c.expected_x) << c.what;
    }
    // Moving every step: each move blends over one step, from where the last one was drawn.
    ActorTrack t;
    follow_track(t, true, {0, 0, 0}, 0, 1);
    follow_track(t, false, {16, 0, 0}, 1, 1);
    follow_track(t, false, {32, 0, 0}, 2, 1);
    EXPECT_EQ(t.duration, 1);
    EXPECT_EQ(t.from, (WorldPoint{16, 0, 0}));
    EXPECT_EQ(track_point(t, 2.5), (WorldPoint{24, 0, 0}));
    // A track of another map starts over without blending.
    follow_track(t, false, {40, 0, 0}, 3, 2);
    EXPECT_EQ(track_point(t, 3.0), (WorldPoint{40, 0, 0}));
    EXPECT_EQ(t.map, 2);
}

}  // namespace
}  // namespace vr
