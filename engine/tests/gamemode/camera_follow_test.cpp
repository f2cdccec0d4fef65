/*
 * Runs a started sample game and checks what its camera remembers from step to step and where it
 * points each frame. Each tick renews two kinds of memory, the view centre before and after the
 * step and a track per actor, and drawing blends between them by the share of the step gone by.
 * From that, the scale and the zoom setting, placing the camera fills in the view geometry and
 * tells the world how much it can see. The tests plant values in this shared state and then tick,
 * follow or place, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "samples/temp_dir.h"
#include "world/world.h"

namespace vr {
namespace {

// A started game over the sample game, past its first step.
class CameraFollow : public testing::Test {
protected:
    // Skipping the opening has to be set before the start. The one tick afterwards gives the
    // camera a view centre and tracks to compare with.
    CameraFollow() : game(kit::loaded_sample_game()) {
        game.save_slots.folder = saves.path().string();
        game.world->skip_opening = true;
        game.start(false);
        game.tick();
    }
    // The result is dereferenced unchecked, so item 1 must have a position whenever this is
    // called.
    WorldPoint avatar() const { return *game.world->item_position(1); }

    // Declared before the game so that the folder exists first and is removed only after the game
    // is destroyed.
    kit::TempDir saves;
    GameMode game;
};

// The extra tick at the start gives the actor a step of standing still, which is what makes the
// later move last two steps. A move of 16 is then drawn 8 along at the end of the first step and
// 16 along at the end of the second.
TEST_F(CameraFollow, AnActorIsDrawnBetweenItsLastTwoSteps) {
    game.tick();
    const WorldPoint before = avatar();
    game.world->move_item(1, before.x + 16, before.y, before.z, false);
    game.tick();
    const WorldPoint after = avatar();
    ASSERT_NE(after, before);
    WorldPoint at;
    // An alpha of 0 is the start of the step and 1 its end.
    game.camera.frame_alpha = 0.0;
    ASSERT_TRUE(game.camera.smoothed_position(1, at));
    EXPECT_EQ(at, before);
    // It stood still for the step before, so the move takes two steps to draw.
    const ActorTrack& track = game.camera.tracks.at(1);
    EXPECT_EQ(track.to, after);
    EXPECT_EQ(track.duration, 2);
    game.camera.frame_alpha = 1.0;
    ASSERT_TRUE(game.camera.smoothed_position(1, at));
    EXPECT_EQ(at.x, before.x + (after.x - before.x) / 2);
    // Alpha is still 1, so this second step ends the two-step move and the drawn point meets the
    // real one.
    game.tick();
    ASSERT_TRUE(game.camera.smoothed_position(1, at));
    EXPECT_EQ(at, avatar());
    // Only actors on the map have tracks.
    EXPECT_FALSE(game.camera.smoothed_position(0, at));
    EXPECT_FALSE(game.camera.smoothed_position(256, at));
}

// By the projection used further down, a move of 64 along x shifts the picture by 16 pixels across
// and 8 down and is blended, while one of 3000 shifts it by 750 and 375 and counts as a jump. The
// limit lies somewhere between.
TEST_F(CameraFollow, TheViewCentreBlendsUnlessItJumps) {
    const WorldPoint c = game.world->view_center();
    EXPECT_EQ(game.camera.centre_now, c);
    // Planted so that the small move can be seen to keep the smoothing and the jump to clear it.
    game.camera.smoothing.last_valid = true;
    game.camera.smoothing.offset_x = 5.0;
    game.world->camera_move_to(c.x + 64, c.y, c.z);
    game.tick();
    const WorldPoint moved = game.world->view_center();
    ASSERT_NE(moved, c);
    EXPECT_EQ(game.camera.centre_prev, c);
    EXPECT_EQ(game.camera.centre_now, moved);
    EXPECT_TRUE(game.camera.smoothing.last_valid);
    // A teleport starts the next frame afresh.
    game.world->camera_move_to(moved.x + 3000, moved.y, moved.z);
    game.tick();
    const WorldPoint far = game.world->view_center();
    EXPECT_EQ(game.camera.centre_prev, far);
    EXPECT_EQ(game.camera.centre_now, far);
    EXPECT_FALSE(game.camera.smoothing.last_valid);
    EXPECT_EQ(game.camera.smoothing.offset_x, 0.0);
}

// The step counts from the level the window allows, not from the raw setting. At scale 3 a setting
// of 2 is held to 1, so one step back gives 0 and 100%. At scale 2 the setting 1 is already the
// last, so stepping on keeps it and saves nothing, though the toast still shows.
TEST_F(CameraFollow, ZoomStepsStoreTheLevelAndSaveOnlyAChange) {
    const struct {
        std::int32_t scale, setting, delta, level, saves;
        const char* line;
    } cases[] = {
        {1, 0, 1, 0, 0, "toast: Zoom needs a window at least twice the game size\n"},
        {4, 0, 1, 1, 1, "toast: Zoom 75%\n"},
        {2, 1, 1, 1, 0, "toast: Zoom 50%\n"},
        {3, 2, -1, 0, 1, "toast: Zoom 100%\n"},
    };
    for (const auto& c : cases) {
        std::int32_t saved = 0;
        game.on_settings_changed = [&saved] { ++saved; };
        game.view_geometry.scale = c.scale;
        game.world->zoom_step = c.setting;
        // The whole of the captured text is compared, so any other output during the step fails
        // the case.
        testing::internal::CaptureStderr();
        game.zoom_step(c.delta);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(game.world->zoom_step, c.level) << c.scale << " " << c.setting;
        EXPECT_EQ(saved, c.saves) << c.scale << " " << c.setting;
    }
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// Unlike the plain zoom step, which stops at the last level, the menu row wraps: at scale 4 it
// goes from level 2, 50%, round to level 0.
TEST_F(CameraFollow, TheMenuRowStepsAndShowsTheZoom) {
    game.view_geometry.scale = 4;
    game.world->zoom_step = 2;
    EXPECT_EQ(game.world->zoom_text_hook(), "50%");
    testing::internal::CaptureStderr();
    game.world->zoom_step_hook(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "toast: Zoom 100%\n");
    EXPECT_EQ(game.world->zoom_step, 0);
    EXPECT_EQ(game.world->zoom_text_hook(), "100%");
    // A setting beyond the window shows as the level it gets.
    game.world->zoom_step = 2;
    // At scale 3 the setting 2 is held to level 1, and two thirds is cut down to 66%.
    game.view_geometry.scale = 3;
    EXPECT_EQ(game.world->zoom_text_hook(), "66%");
}

// A world point lands at (x − y) / 4 across and (x + y) / 8 − z down. Following an actor aims 20
// pixels higher than his position. A shake of 8 along x moves the camera 2 pixels across and about
// 1 down; both points are read before the loop sets any shake, so the 8 in the table is the whole
// of it.
TEST_F(CameraFollow, TheFrameCentresOnTheViewCentreOrTheFollowedActor) {
    World& w = *game.world;
    ASSERT_EQ(w.camera_position(), 1);
    const WorldPoint a = avatar();
    const WorldPoint c = w.view_center();
    const struct {
        const char* what;
        bool smooth, responsive;
        std::int32_t quake, camera_x, camera_y;
    } cases[] = {
        {"classic: the view centre", false, false, 0, (c.x - c.y) / 4, (c.x + c.y) / 8 - c.z},
        {"responsive: the followed actor", false, true, 0, (a.x - a.y) / 4, (a.x + a.y) / 8 - a.z - 20},
        {"smooth: the followed actor", true, false, 0, (a.x - a.y) / 4, (a.x + a.y) / 8 - a.z - 20},
        {"the quake shakes the actor", true, false, 1, (a.x + 8 - a.y) / 4, (a.x + 8 + a.y) / 8 - a.z - 20},
        {"the view centre shakes once", false, false, 1, (c.x + 8 - c.y) / 4, (c.x + 8 + c.y) / 8 - c.z},
    };
    for (const auto& k : cases) {
        w.smooth_scroll = k.smooth;
        w.controls_responsive = k.responsive;
        w.quake_strength = k.quake;
        w.shake_x = k.quake * 8;
        // Fresh smoothing keeps one case's camera from trailing into the next.
        game.camera.smoothing = CameraSmoothing{};
        game.camera.place(4, 1.0, 1.0 / 60);
        EXPECT_EQ(game.view_geometry.camera_x, k.camera_x) << k.what;
        EXPECT_EQ(game.view_geometry.camera_y, k.camera_y) << k.what;
    }
}

// The size is the window's pixels over the magnification, rounded up, plus 2: at scale 4 and zoom
// 1 the width is 1280 / 3, so 427 + 2 = 429. At the far level the geometry spans 2560, but the
// world is told 1280 + 2, the size at magnification 1.
TEST_F(CameraFollow, TheWorldLearnsTheViewSizeButNotTheFarViewsOwn) {
    game.debug_tools.forced = true;
    const struct {
        std::int32_t scale, zoom, width, height, view_width;
    } cases[] = {
        {1, 0, 322, 202, 322},
        {4, 0, 322, 202, 322},
        {4, 1, 429, 269, 429},
        {4, 4, 1282, 802, 2560},  // one far level
        {9, 0, 322, 202, 322},    // the scale is held to 4
    };
    for (const auto& c : cases) {
        game.world->zoom_step = c.zoom;
        game.camera.place(c.scale, 0.0, 0.0);
        EXPECT_EQ(game.world->view_width, c.width) << c.scale << " " << c.zoom;
        EXPECT_EQ(game.world->view_height, c.height) << c.scale << " " << c.zoom;
        EXPECT_EQ(game.view_geometry.width, c.view_width) << c.scale << " " << c.zoom;
    }
    // Before any far frame is drawn there is nothing to pick there.
    game.world->zoom_step = 4;
    game.camera.place(4, 0.0, 0.0);
    EXPECT_EQ(game.pick_item_at(160, 100), 0);
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// The shift is what takes old coordinates to new ones, so the old points are the present ones
// minus it. The 7 stands for the old map and must differ from the map the game starts on.
TEST_F(CameraFollow, TheStitchedWorldsReBasingMovesTheRememberedPointsAlong) {
    World& w = *game.world;
    const auto map = static_cast<std::int32_t>(w.map.map_number);
    const WorldPoint shift{-2048, 1024, 8};
    // As the view knew it before the crossing: on the old map, in the old map's coordinates.
    const WorldPoint a = avatar();
    const WorldPoint old_a{a.x - shift.x, a.y - shift.y, a.z - shift.z};
    game.camera.centre_map = 7;
    game.camera.tracks.clear();
    game.camera.tracks[1] = ActorTrack{old_a, old_a, 0, 1, 0, 7};
    const WorldPoint c = w.view_center();
    game.camera.centre_now = {c.x - shift.x, c.y - shift.y, c.z - shift.z};
    game.camera.smoothing.last_valid = true;
    game.camera.smoothing.last_x = 100.0;
    game.camera.smoothing.last_y = 50.0;
    w.stitch.crossing.from_map = 7;
    w.stitch.crossing.to_map = map;
    w.stitch.crossing.dx = shift.x;
    w.stitch.crossing.dy = shift.y;
    w.stitch.crossing.dz = shift.z;
    // The serial is what marks the crossing as new; without this the follow below would treat the
    // change of map as a jump.
    ++w.stitch.crossing.serial;

    game.camera.follow();
    EXPECT_EQ(game.camera.centre_map, map);
    EXPECT_EQ(game.camera.centre_prev, c) << "no jump at the seam";
    EXPECT_TRUE(game.camera.smoothing.last_valid);
    // The smoothed point is in screen pixels, so the shift goes through the projection first:
    // across (−2048 − 1024) / 4 = −768, giving −668, and down −1024 / 8 − 8 = −136, giving −86.
    EXPECT_EQ(game.camera.smoothing.last_x, 100.0 + (shift.x - shift.y) * 0.25);
    EXPECT_EQ(game.camera.smoothing.last_y, 50.0 + (shift.x + shift.y) * 0.125 - shift.z);
    const ActorTrack& track = game.camera.tracks.at(1);
    EXPECT_EQ(track.map, map);
    EXPECT_EQ(track.from, a);
    EXPECT_EQ(track.to, a);
    // The same crossing is taken once.
    game.camera.centre_map = 7;
    // The serial has not moved since the last follow, so the same crossing cannot explain the map
    // change again.
    game.camera.follow();
    EXPECT_EQ(game.camera.centre_map, map);
    EXPECT_FALSE(game.camera.smoothing.last_valid) << "a map change without a crossing starts afresh";
}

}  // namespace
}  // namespace vr
