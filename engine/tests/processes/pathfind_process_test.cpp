// The path-following process inside a running world: round a wall, against an enclosed target, in
// slices, through a save, and a loitering villager's rounds.
#include "processes/pathfind_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "game/game_world.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/loaded_sample.h"
#include "kit/walker_scene.h"
#include "kit/world_fixture.h"

namespace vr {
namespace {

using namespace kit::walker_scene;

// Does nothing but wait, keeping the result its awaited process hands it.
struct Waiter : Process {
    void run() override {}
};

struct Paths : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;
    void SetUp() override {
        ASSERT_TRUE(set_up(t, t.data));
        t.steps(1);  // sets up the fast area
    }
    Actor& walker_at(std::int32_t x, std::int32_t y) { return t.add_actor(npc, walker, x, y, 0); }
    // Waits for the pid; the waiter's result reads 99 until the awaited process ends.
    Waiter* wait_on(std::uint16_t pid) {
        Waiter* waiter = t.start<Waiter>();
        waiter->result = 99;
        waiter->wait_for(pid);
        return waiter;
    }
    // Runs world steps until the waiter wakes or the limit passes; the steps taken.
    int run_until_woken(const Waiter& waiter, int limit) {
        int n = 0;
        while (waiter.waiting && n < limit) {
            t.steps(1);
            ++n;
        }
        return n;
    }
};

double distance_to(const Actor& a, std::int32_t x, std::int32_t y) {
    return std::hypot(a.x - x, a.y - y);
}

TEST_F(Paths, TenSquaresRoundOneWall) {
    Actor& a = walker_at(home_x, home_y);
    // A wall across the straight way, 256 long, halfway to the target 320 units on.
    t.place(wall, home_x + 176, home_y + 128, 0);
    const std::int32_t goal_x = home_x + 320;
    const std::uint16_t pid = w.pathfind_to(npc, goal_x, home_y, 0, 0);
    ASSERT_NE(pid, 0);
    Waiter* waiter = wait_on(pid);
    bool flagged = false;
    for (int n = 0; n < 2000 && waiter->waiting; ++n) {
        t.steps(1);
        flagged = flagged || (a.actor_flags & PathfindProcess::following_path);
        // Never inside the wall (x 8244..8276, y 8064..8320).
        ASSERT_FALSE(a.x > home_x + 144 && a.x - 32 < home_x + 176 && a.y > home_y - 128 &&
                     a.y - 32 < home_y + 128)
            << a.x << "," << a.y;
    }
    EXPECT_FALSE(waiter->waiting);
    EXPECT_EQ(waiter->result, 1u);
    EXPECT_LT(distance_to(a, goal_x, home_y), 48.0);
    EXPECT_TRUE(flagged);
    EXPECT_FALSE(a.actor_flags & PathfindProcess::following_path);
}

// Headless runs plan without the clock: a search that a tiny slice would spread over many runs is
// made whole in the first, while a zero slice keeps its one node a run.
TEST_F(Paths, UntimedPlanningIgnoresTheClockButKeepsAZeroSlice) {
    w.untimed_planning = true;
    walker_at(home_x, home_y);
    t.place(wall, home_x + 176, home_y + 128, 0);
    const std::uint16_t pid = w.pathfind_to(npc, home_x + 320, home_y, 0, 0);
    auto* process = process_as<PathfindProcess>(w.kernel.get_process(pid));
    ASSERT_NE(process, nullptr);
    process->plan_slice = std::chrono::microseconds{1};
    t.steps(2);
    EXPECT_FALSE(process->planning());
    EXPECT_FALSE(process->moves.empty());

    Actor& other = t.add_actor(3, walker, home_x, home_y + 300, 0);
    (void)other;
    const std::uint16_t slow = w.pathfind_to(3, home_x + 320, home_y + 300, 0, 0);
    auto* sliced = process_as<PathfindProcess>(w.kernel.get_process(slow));
    ASSERT_NE(sliced, nullptr);
    sliced->plan_slice = std::chrono::microseconds{0};
    t.steps(2);
    EXPECT_TRUE(sliced->planning());
}

TEST_F(Paths, PlanningSpreadsOverRunsAndStillArrives) {
    Actor& a = walker_at(home_x, home_y);
    t.place(wall, home_x + 176, home_y + 128, 0);
    const std::uint16_t pid = w.pathfind_to(npc, home_x + 320, home_y, 0, 0);
    auto* process = process_as<PathfindProcess>(w.kernel.get_process(pid));
    ASSERT_NE(process, nullptr);
    process->plan_slice = std::chrono::microseconds{0};  // one node a run
    Waiter* waiter = wait_on(pid);
    t.steps(2);
    EXPECT_TRUE(process->planning()) << "a spent slice leaves the search for the next run";
    EXPECT_TRUE(process->moves.empty());
    run_until_woken(*waiter, 3000);
    EXPECT_EQ(waiter->result, 1u);
    EXPECT_LT(distance_to(a, home_x + 320, home_y), 48.0);
}

TEST_F(Paths, AMoveBlockedAfterPlanningIsPlannedAgain) {
    // Without the clock, so that a busy machine cannot leave the first plan unfinished after two steps.
    w.untimed_planning = true;
    Actor& a = walker_at(home_x, home_y);
    const std::uint16_t pid = w.pathfind_to(npc, home_x + 320, home_y, 0, 0);
    Waiter* waiter = wait_on(pid);
    t.steps(2);
    auto* process = process_as<PathfindProcess>(w.kernel.get_process(pid));
    ASSERT_NE(process, nullptr);
    ASSERT_FALSE(process->moves.empty());
    t.place(wall, home_x + 176, home_y + 128, 0);  // across the planned straight walk
    std::int32_t replans = 0;
    for (int n = 0; n < 2000 && waiter->waiting; ++n) {
        if (auto* p = process_as<PathfindProcess>(w.kernel.get_process(pid))) replans = p->replans;
        t.steps(1);
    }
    EXPECT_GE(replans, 1);
    EXPECT_EQ(waiter->result, 1u);
    EXPECT_LT(distance_to(a, home_x + 320, home_y), 48.0);
}

TEST_F(Paths, PartyMembersWalkRoundHazards) {
    constexpr std::uint16_t acid = 8;  // 128 x 128, flat and damaging
    t.set_shape(acid, 0x48, 0, 4, 4, 0);
    t.place(acid, home_x + 192, home_y + 64, 0);
    for (const bool member : {true, false}) {
        Actor& a = walker_at(home_x, home_y);
        if (member) a.ext_flags |= item_ext_flag::party_member;
        Waiter* waiter = wait_on(w.pathfind_to(npc, home_x + 320, home_y, 0, 0));
        bool stepped_in = false;
        for (int n = 0; n < 2000 && waiter->waiting; ++n) {
            t.steps(1);
            stepped_in = stepped_in || w.collision.standing_hazard(npc, a.x, a.y, a.z);
        }
        EXPECT_EQ(waiter->result, 1u) << member;
        EXPECT_EQ(stepped_in, !member) << member;
        w.destroy_item(npc);
    }
}

TEST_F(Paths, AnEnclosedTargetFailsWithinTheBudget) {
    walker_at(home_x, home_y);
    // A closed box of walls round the target.
    const std::int32_t bx = home_x + 384, by = home_y + 128;
    t.place(wall, bx, by, 0);
    t.place(wall, bx + 256, by, 0);
    t.place(block, bx + 256, by - 224, 0);
    t.place(block, bx + 256, by + 32, 0);
    const std::int32_t goal_x = bx + 128, goal_y = by - 96;

    Waiter* waiter = wait_on(w.pathfind_to(npc, goal_x, goal_y, 0, 0));
    run_until_woken(*waiter, 3000);
    EXPECT_FALSE(waiter->waiting);
    EXPECT_EQ(waiter->result, 0u) << "the waiters can tell a failed walk";
}

TEST_F(Paths, ATargetWithinReachArrivesAtOnce) {
    walker_at(home_x, home_y);
    Waiter* waiter = wait_on(w.pathfind_to(npc, home_x + 40, home_y + 20, 0, 0));
    run_until_woken(*waiter, 3);
    EXPECT_EQ(waiter->result, 1u);
}

TEST_F(Paths, PlansUseTheWalkOfTheMode) {
    struct Case {
        bool combat;
        std::uint32_t walk, stance;
    };
    for (const Case c : {Case{false, 0, 2}, Case{true, 8, 15}}) {
        Actor& a = walker_at(home_x, home_y);
        if (c.combat) a.actor_flags |= actor_flag::in_combat;
        PathfindProcess process(w, w, w, w, w, w, npc, home_x + 200, home_y + 200, 0, 0, 0);
        ASSERT_TRUE(process.plan());
        ASSERT_GE(process.moves.size(), 2u);
        for (std::size_t i = 0; i + 1 < process.moves.size(); ++i) EXPECT_EQ(process.moves[i].action, c.walk);
        EXPECT_EQ(process.moves.back().action, c.stance);
        EXPECT_EQ(process.moves.back().direction, process.moves[process.moves.size() - 2].direction);
        w.destroy_item(npc);
    }
}

TEST_F(Paths, ATargetItemIsFollowedThroughItsHolder) {
    walker_at(home_x, home_y);
    Actor& carrier = t.add_actor(9, walker, home_x + 300, home_y, 0);
    const std::uint16_t apple = w.create_item(block, 0);
    ASSERT_TRUE(w.move_to_container(apple, carrier.objid, false, false));
    const std::uint16_t pid = w.pathfind_to(npc, 0, 0, 0, apple);
    auto* process = process_as<PathfindProcess>(w.kernel.get_process(pid));
    ASSERT_NE(process, nullptr);
    t.steps(2);
    EXPECT_EQ(process->target_at.x, home_x + 300);
    EXPECT_EQ(process->target_point().x, home_x + 300);
    w.move_item(carrier.objid, home_x + 300, home_y + 200, 0, false);
    bool planned_anew = false;
    for (int i = 0; i < 40 && !planned_anew; ++i) {  // the move under way ends first
        t.steps(1);
        process = process_as<PathfindProcess>(w.kernel.get_process(pid));
        ASSERT_NE(process, nullptr);
        planned_anew = process->target_at.y == home_y + 200;
    }
    EXPECT_TRUE(planned_anew) << "a holder that moved more than 31 is planned for anew";
}

TEST_F(Paths, OutOfCombatATargetItemIsWalkedUpTo) {
    walker_at(home_x, home_y);
    const Actor& foe = t.add_actor(9, walker, home_x + 300, home_y + 40, 0);
    // Out of combat the process walks up to the item, though asked to get within a hit of it.
    PathfindProcess walk(w, w, w, w, w, w, npc, 0, 0, 0, foe.objid, 1);
    ASSERT_TRUE(walk.plan());
    EXPECT_EQ(walk.hit_mode, 0);
}

TEST_F(Paths, DamagedSavedPlansAreRefused) {
    walker_at(home_x, home_y);
    PathfindProcess process(w, w, w, w, w, w, npc, home_x + 200, home_y, 0, 0, 0);
    ASSERT_TRUE(process.plan());
    process.started = 1;
    process.next_move = 1;
    SaveWriter out;
    process.save(out);
    std::vector<std::uint8_t> bytes = out.take();
    {
        SaveReader in(bytes.data(), bytes.size());
        PathfindProcess copy(w, w, w, w, w, w, 0, 0, 0, 0, 0, 0);
        copy.load(in);
        EXPECT_FALSE(in.bad());
        EXPECT_EQ(copy.moves.size(), process.moves.size());
        EXPECT_EQ(copy.next_move, 1u);
        EXPECT_EQ(copy.started, 1);
    }
    // The move count sits after the point (12), target (2), hit mode and started (2); the next move
    // index after the moves.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    struct Case {
        std::size_t at;
        std::uint32_t value;
    };
    const std::size_t count_at = 16;
    const std::size_t next_at = count_at + 4 + 12 * process.moves.size();
    for (const Case c : {Case{count_at, 0x10000000u}, Case{count_at, 200}, Case{next_at, 99}}) {
        std::vector<std::uint8_t> damaged = bytes;
        put32(damaged, c.at, c.value);
        SaveReader in(damaged.data(), damaged.size());
        PathfindProcess copy(w, w, w, w, w, w, 0, 0, 0, 0, 0, 0);
        copy.load(in);
        EXPECT_TRUE(in.bad()) << c.at << " " << c.value;
    }
}

// The sample game: its villager walks about the walled room.
struct SamplePaths : ::testing::Test {
    std::unique_ptr<World> w = build_world(kit::loaded_sample_game());
    void SetUp() override {
        // Without the clock, so that a busy machine plans the same rounds as a quiet one.
        w->untimed_planning = true;
        testing::internal::CaptureStderr();
        w->new_game();
        for (int i = 0; i < 5; ++i) w->tick();
        testing::internal::GetCapturedStderr();
    }
    Actor& villager() { return *w->objects.find(2)->as_actor(); }
    bool on_the_floor(const Actor& a) const {
        using namespace kit::sample;
        const std::int32_t span = room_tiles * 128;
        // The floor spans the room; the east doorway leads out onto open ground at height 0.
        return a.z == 0 && a.x - 64 >= room_x && a.y - 64 >= room_y && a.y <= room_y + span + 32;
    }
};

TEST_F(SamplePaths, ALoiteringVillagerWalksItsRoundsOnTheFloor) {
    Actor& v = villager();
    const std::int32_t x0 = v.x, y0 = v.y;
    w->set_activity(2, 0);
    double farthest = 0;
    for (int i = 0; i < 600; ++i) {
        w->tick();
        ASSERT_TRUE(on_the_floor(v)) << "step " << i << " at " << v.x << "," << v.y << "," << v.z;
        ASSERT_TRUE(w->collision.surface_scan(v.x, v.y, v.z, 64, 64, 40, w->collision.shape_flags(2), 2).free);
        farthest = std::max(farthest, std::hypot(v.x - x0, v.y - y0));
    }
    EXPECT_GT(farthest, 100.0) << "it walked";
}

TEST_F(SamplePaths, AWalkSavedMidwayWalksOnAfterLoading) {
    using namespace kit::sample;
    const std::int32_t goal_x = room_x + 640, goal_y = room_y + 600;
    const std::uint16_t pid = w->pathfind_to(2, goal_x, goal_y, 0, 0);
    auto* walk = process_as<PathfindProcess>(w->kernel.get_process(pid));
    ASSERT_NE(walk, nullptr);
    for (int i = 0; i < 200 && walk->next_move < 2; ++i) w->tick();
    ASSERT_EQ(walk->next_move, 2u);
    SaveWriter out;
    w->save_game(out, "midway");
    const std::vector<std::uint8_t> image = out.take();

    auto loaded = build_world(kit::loaded_sample_game());
    SaveReader in(image.data(), image.size());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loaded->load_game(in));
    testing::internal::GetCapturedStderr();
    auto* again = process_as<PathfindProcess>(loaded->kernel.find_process(2, process_type::pathfind));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->next_move, 2u);
    EXPECT_EQ(again->moves.size(), walk->moves.size());
    for (int i = 0; i < 600 && loaded->kernel.find_process(2, process_type::pathfind); ++i) loaded->tick();
    EXPECT_EQ(loaded->kernel.find_process(2, process_type::pathfind), nullptr);
    const Actor& v = *loaded->objects.find(2)->as_actor();
    EXPECT_LT(std::hypot(v.x - goal_x, v.y - goal_y), 48.0) << v.x << "," << v.y;
}

}  // namespace
}  // namespace vr
