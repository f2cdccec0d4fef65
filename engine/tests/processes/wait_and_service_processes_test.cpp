/*
 * Runs processes on a fresh test world and checks when they end, what they change in the world and
 * what they write to a save. The usual path is to start a process, note its pid, tick the world
 * and look the pid up again, since a finished process is gone from the kernel. The save tests
 * mostly skip the kernel and pass one object's bytes through a writer and a reader into a second
 * object that starts with other values. The camera, sprite and gravity tests go through the world
 * or its items, which hold ids and pids rather than pointers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/world_fixture.h"
#include "processes/camera_process.h"
#include "processes/gravity_process.h"
#include "processes/screen_processes.h"
#include "processes/sprite_process.h"
#include "processes/wait_and_service_processes.h"

namespace vr {
namespace {

// Runs steps until the process ends; the number of steps it took, or -1 past the limit.
int steps_until_ended(kit::TestWorld& t, std::uint16_t pid, int limit = 2000) {
    // The pid is looked up after the tick, so a process that ends in its first run gives 1. A pid
    // is passed because a pointer would dangle once the process has ended.
    for (int i = 1; i <= limit; ++i) {
        t.world->tick();
        if (!t.world->kernel.get_process(pid)) return i;
    }
    return -1;
}

TEST(DelayProcess, CountOfKEndsOnTheKthRun) {
    // Counts below 1 still need one run to end: -3, 0 and 1 all give 1, while 2 gives 2 and 5
    // gives 5.
    for (int count : {-3, 0, 1, 2, 5}) {
        SCOPED_TRACE(count);
        kit::TestWorld t;
        const std::uint16_t pid = t.start<DelayProcess>(count)->pid;
        EXPECT_EQ(steps_until_ended(t, pid), std::max(count, 1));
    }
}

TEST(DelayProcess, SavesItsCountInFourBytes) {
    // A negative count shows that the sign survives the four bytes.
    DelayProcess d(-7);
    SaveWriter out;
    d.save(out);
    ASSERT_EQ(out.size(), 4u);
    DelayProcess back(0);
    SaveReader in(out.bytes());
    back.load(in);
    EXPECT_EQ(back.count, -7);
    EXPECT_FALSE(in.bad());
}

TEST(NotifyProcess, EndsOnlyWhenTerminatedAndPassesItsResult) {
    kit::TestWorld t;
    auto* notify = t.start<NotifyProcess>();
    std::uint32_t seen = 0;
    // The callback holds a reference to seen, so seen has to live until the process is terminated.
    notify->callback = [&](std::uint32_t r) { seen = r; };
    t.steps(10);
    ASSERT_EQ(t.world->kernel.get_process(notify->pid), notify);
    EXPECT_EQ(notify->type, 0x200);
    // The result must be set before terminate, which calls back at once: seen is checked with no
    // tick in between.
    notify->result = 42;
    notify->terminate();
    EXPECT_EQ(seen, 42u);
}

TEST(DestroyItemProcess, DestroysItsItemOnItsTurn) {
    kit::TestWorld t;
    const std::uint16_t id = t.place(5, 100, 100, 0);
    const std::uint16_t pid = t.start<DestroyItemProcess>(*t.world, id)->pid;
    EXPECT_EQ(t.world->kernel.get_process(pid)->type, 0x232);
    EXPECT_EQ(steps_until_ended(t, pid), 1);
    EXPECT_EQ(t.world->objects.find(id), nullptr);
}

TEST(TeleportProcess, RunsOnceAndSavesItsDestination) {
    kit::TestWorld t;
    auto* p = t.start<TeleportProcess>(t.world->upkeep, 7, 12);
    EXPECT_EQ(p->type, 1);
    EXPECT_EQ(steps_until_ended(t, p->pid), 1);
    TeleportProcess saved(t.world->upkeep, 40, 3);
    SaveWriter out;
    saved.save(out);
    TeleportProcess back(t.world->upkeep, 0, 0);
    SaveReader in(out.bytes());
    back.load(in);
    EXPECT_EQ(back.map, 40);
    EXPECT_EQ(back.egg, 3);
}

TEST(ClearFeignProcess, EndsTheFeignedDeathAfterItsPause) {
    kit::TestWorld t;
    Actor& actor = t.add_actor(7, 1, 500, 500, 0);
    actor.actor_flags |= actor_flag::feign_death;
    const std::uint16_t pid = t.start<ClearFeignProcess>(*t.world, *t.world, 7)->pid;
    const int steps = steps_until_ended(t, pid);
    EXPECT_GE(steps, ClearFeignProcess::pause_runs);
    EXPECT_EQ(actor.actor_flags & actor_flag::feign_death, 0u);
    // Without an actor it ends at once.
    const std::uint16_t lone = t.start<ClearFeignProcess>(*t.world, *t.world, 9)->pid;
    EXPECT_EQ(steps_until_ended(t, lone), 1);
}

TEST(FadeProcess, DurationNTakesNPlusOneRunsFromStartToTarget) {
    kit::TestWorld t;
    PaletteTransform from;
    PaletteTransform to;
    to.coefficients.fill(1000);
    from.coefficients.fill(0);
    auto* fade = t.start<FadeProcess>(*t.world, from, to, 4);
    // The fade is started directly here, so the test itself enters its pid in the world; the
    // process has to clear that entry when it ends.
    t.world->fade.fade_pid = fade->pid;
    const std::uint16_t pid = fade->pid;
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 5; ++i) {
        t.world->tick();
        seen.push_back(t.world->fade.current.coefficients[0]);
    }
    // Each run adds 1000 / 4 = 250, and the first shows the start value, so a duration of 4 takes
    // five runs.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 250, 500, 750, 1000}));
    EXPECT_EQ(t.world->kernel.get_process(pid), nullptr);
    EXPECT_EQ(t.world->fade.fade_pid, 0);
}

TEST(InvertProcess, FollowsItsCurveAndReachesTheTargetOnTheThirtiethRun) {
    kit::TestWorld t;
    const std::uint16_t pid = t.start<InvertProcess>(*t.world, InvertProcess::inverted)->pid;
    t.world->tick();
    EXPECT_EQ(t.world->inversion, 8);
    // One run and 14 more make 15, half of the thirty, and the value is half of 32768. Run 29
    // stands at 32760, as far below the target as the first run stood above 0.
    t.steps(14);
    EXPECT_EQ(t.world->inversion, 16384);
    t.steps(14);
    EXPECT_EQ(t.world->inversion, 32760);
    EXPECT_EQ(steps_until_ended(t, pid), 1);
    EXPECT_EQ(t.world->inversion, 32768);
    // Back to 0 along the mirrored curve.
    t.start<InvertProcess>(*t.world, 0);
    t.world->tick();
    EXPECT_EQ(t.world->inversion, 32768 - 8);
}

TEST(CameraProcess, ShakeDrawsTwiceFromTheWorldGenerator) {
    kit::TestWorld t;
    World& w = *t.world;
    w.camera_move_to(1000, 1000, 0);
    w.quake_strength = 3;
    // An untouched world of the same kind yields the same random numbers. Drawing d before e
    // matters: with both at 3 the two offsets are 0, but d and e weigh differently in each
    // formula.
    kit::TestWorld reference;
    w.tick();
    const std::int32_t d = reference.world->random(7);
    const std::int32_t e = reference.world->random(7);
    EXPECT_EQ(w.shake_x, 4 * e + 2 * d - 18);
    EXPECT_EQ(w.shake_y, 4 * e - 6 - 2 * d);
    w.quake_strength = 0;
    w.tick();
    EXPECT_EQ(w.shake_x, 0);
    EXPECT_EQ(w.shake_y, 0);
}

TEST(CameraProcess, FollowsTheOutermostHolderAndFallsBackToTheAvatar) {
    kit::TestWorld t;
    World& w = *t.world;
    t.set_shape(30, 0, 0x60, 1, 1, 1);  // a container
    t.add_actor(1, 1, 100, 200, 8);
    const std::uint16_t chest = t.place(30, 1000, 2000, 16);
    const std::uint16_t coin = w.create_item(31, 0);
    ASSERT_TRUE(w.move_to_container(coin, chest, false, true));
    // The coin lies in the chest, so the view takes the chest's place. The centre is 20 above it:
    // 16 + 20 = 36.
    w.camera_follow(coin);
    EXPECT_EQ(w.view_center(), (WorldPoint{1000, 2000, 36}));
    w.destroy_item(chest);
    // The camera turns to actor 1 on this tick; its height 8 is seen as 28.
    w.tick();
    EXPECT_EQ(w.camera_position(), 1);
    EXPECT_EQ(w.view_center(), (WorldPoint{100, 200, 28}));
}

TEST(CameraProcess, ScrollEndsInAStationaryCameraAtTheTarget) {
    kit::TestWorld t;
    World& w = *t.world;
    w.camera_move_to(0, 0, 0);
    // Four steps over 400 units move x by 100 a tick.
    w.camera_scroll_to(400, 800, 40, 4);
    std::vector<std::int32_t> xs;
    for (int i = 0; i < 4; ++i) {
        w.tick();
        xs.push_back(w.view_center().x);
    }
    EXPECT_EQ(xs, (std::vector<std::int32_t>{100, 200, 300, 400}));
    EXPECT_EQ(w.view_center(), (WorldPoint{400, 800, 40}));
    auto* camera = process_as<CameraProcess>(w.kernel.get_process(w.camera_pid));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->steps_left, 0);
    EXPECT_EQ(camera->steps_total, 0);
    // Only one camera lives at a time.
    w.tick();
    EXPECT_EQ(w.kernel.count_processes(0, Kernel::any_type), 1u);
}

TEST(CameraProcess, SaveRoundTrip) {
    kit::TestWorld t;
    // All coordinates differ, so two swapped fields would show. The followed id is set by hand, as
    // this constructor takes none.
    CameraProcess camera(*t.world, *t.world, *t.world, WorldPoint{1, 2, 3}, WorldPoint{4, 5, 6}, 9);
    camera.followed = 77;
    SaveWriter out;
    camera.save(out);
    CameraProcess back(*t.world, *t.world, *t.world, std::uint16_t{0});
    SaveReader in(out.bytes());
    back.load(in);
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(back.followed, 77);
    EXPECT_EQ(back.start, (WorldPoint{1, 2, 3}));
    EXPECT_EQ(back.target, (WorldPoint{4, 5, 6}));
    EXPECT_EQ(back.steps_left, 9);
    EXPECT_EQ(back.steps_total, 9);
}

TEST(SpriteProcess, PlacesAnimatesAndRemovesItsSprite) {
    kit::TestWorld t;
    World& w = *t.world;
    auto* sprite = t.start<SpriteProcess>(w, 578, 20, 22, 1, 1, 300, 400, 8);
    const std::uint16_t pid = sprite->pid;
    const std::uint16_t id = sprite->sprite;
    const Item* item = w.objects.find(id);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->ext_flags & item_ext_flag::sprite);
    // The item exists as soon as the process is made, but stays outside the grid until the first
    // run.
    EXPECT_EQ(item->grid_cell, -1);
    w.tick();
    EXPECT_GE(item->grid_cell, 0);
    EXPECT_EQ(item->x, 300);
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        w.tick();
        // The lookup comes first because item dangles once the sprite is removed. Six ticks give
        // five frames, as the last tick finds it gone.
        if (w.objects.find(id)) frames.push_back(item->frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{20, 21, 21, 22, 22}));
    EXPECT_EQ(w.kernel.get_process(pid), nullptr);
    EXPECT_EQ(w.objects.find(id), nullptr);
}

TEST(GravityProcess, HurlReusesALiveProcessAndAddsToItsVelocity) {
    kit::TestWorld t;
    World& w = *t.world;
    const std::uint16_t id = t.place(5, 100, 100, 0);
    const std::uint16_t pid = w.hurl_item(id, 1, 2, 3, 2);
    ASSERT_NE(pid, 0);
    EXPECT_EQ(w.objects.find(id)->gravity_pid, pid);
    // The second hurl adds to the first, 1 + 10 = 11 and 3 + 10 = 13, while gravity stays 2
    // although 1 is passed.
    EXPECT_EQ(w.hurl_item(id, 10, 10, 10, 1), pid);
    auto* g = process_as<GravityProcess>(w.kernel.get_process(pid));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->velocity_x, 11);
    EXPECT_EQ(g->velocity_z, 13);
    EXPECT_EQ(g->gravity, 2);
    EXPECT_EQ(g->type, 0x203);
    // Ending the process clears the item's gravity_pid, so the next hurl has nothing to reuse and
    // starts a new process.
    g->terminate();
    EXPECT_EQ(w.objects.find(id)->gravity_pid, 0);
    EXPECT_NE(w.hurl_item(id, 0, 0, 0, 1), pid);
}

TEST(EggHatcherProcess, RunsUntilEnded) {
    kit::TestWorld t;
    const std::uint16_t pid = t.start<EggHatcherProcess>(t.world->upkeep)->pid;
    t.steps(20);
    ASSERT_NE(t.world->kernel.get_process(pid), nullptr);
    EXPECT_STREQ(t.world->kernel.get_process(pid)->save_tag(), "egghatch");
}

}  // namespace
}  // namespace vr
