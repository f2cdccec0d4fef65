/*
 * Checks healing, hourly scheduling, startup and actor animation by starting each process in a
 * small TestWorld, stepping the kernel and reading back what changed. The step counts matter,
 * since several checks sit on either side of the step at which something happens. Where one
 * process waits for another, the test finds the awaited one through its list of waiters and
 * terminates it to let the waiting one go on. Pids are used to ask whether a process still exists.
 */
#include "processes/game_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/world_fixture.h"
#include "samples/usecode_writer.h"

namespace vr {
namespace {

// The process the given one waits for, or null.
Process* awaited_by(const Kernel& kernel, std::uint16_t pid) {
    // The link is kept on the awaited side, as pids in its waiters, so finding it from the waiting
    // side means searching the run list.
    for (const auto& p : kernel.run_list)
        if (std::find(p->waiters.begin(), p->waiters.end(), pid) != p->waiters.end()) return p.get();
    return nullptr;
}

TEST(HealProcess, ManaHalfWayAndAHitPointEachMinute) {
    kit::TestWorld t;
    Actor& avatar = t.add_actor(1, 1, 100, 100, 0);
    avatar.strength = 10;
    avatar.intelligence = 10;
    auto* heal = t.start<HealProcess>(*t.world);
    // Stops one step short of the middle of an 1800-step round. Mana comes on step 900; by step
    // 1800 the hit point and the hunger count have come and the counter is back at 0.
    t.steps(899);
    EXPECT_EQ(avatar.mana, 0);
    t.steps(1);
    EXPECT_EQ(avatar.mana, 1);
    t.steps(900);
    EXPECT_EQ(avatar.hit_points, 1);
    EXPECT_EQ(heal->hunger, 1u);
    EXPECT_EQ(heal->counter, 0);
    avatar.actor_flags |= actor_flag::dead;
    // Read before the step that ends the process, because heal must not be used afterwards.
    const std::uint16_t pid = heal->pid;
    t.steps(1);
    EXPECT_EQ(t.world->kernel.get_process(pid), nullptr);
}

TEST(SchedulerProcess, EachHourVisitsTheLiveCharactersOneScriptAtATime) {
    kit::TestWorld t;
    kit::UsecodeFileDesc code;
    kit::UsecodeClassDesc cls;
    cls.events[8] = kit::kUsecodeEventTableSize;
    cls.code = {0x53, 0x52, 0xFC, 0xFF};  // suspend, then jump back to it: lives until ended
    // A character's script class is 0x400 plus its id, so these become 0x403, 0x405 and 0x406.
    for (std::uint32_t npc : {3u, 5u, 6u}) code.classes[0x400 + npc] = cls;
    ASSERT_TRUE(t.data.usecode.open(kit::usecode_bytes(code)));
    for (std::uint16_t id : {3, 5, 6}) t.add_actor(id, 1, 100, 100, 0).ext_flags |= item_ext_flag::npc;
    // Character 5 has a script and the npc flag like the others, so only being dead can explain
    // why it is passed over.
    t.world->objects.find(5)->as_actor()->actor_flags |= actor_flag::dead;
    auto* scheduler = t.start<SchedulerProcess>(*t.world, *t.world);
    t.steps(3);
    EXPECT_EQ(t.world->events_spawned, 0u);  // hour 0 has been seen
    // Moves the clock from hour 0 into hour 1, which starts a round of visits.
    t.world->clock_offset = 27000;
    t.steps(1);
    EXPECT_EQ(scheduler->last_hour, 1u);
    EXPECT_EQ(t.world->events_spawned, 1u);  // character 3
    ASSERT_TRUE(scheduler->waiting);
    t.steps(5);
    EXPECT_EQ(t.world->events_spawned, 1u);  // still waiting for its script
    Process* script = awaited_by(t.world->kernel, scheduler->pid);
    ASSERT_NE(script, nullptr);
    script->terminate();
    t.steps(1);
    EXPECT_EQ(t.world->events_spawned, 2u);  // character 6; the dead 5 is passed over
    ASSERT_NE(awaited_by(t.world->kernel, scheduler->pid), nullptr);
    awaited_by(t.world->kernel, scheduler->pid)->terminate();
    // With the last script ended the round closes: next returns to 0 and no more events come
    // within the same hour.
    t.steps(2);
    EXPECT_EQ(scheduler->next, 0);
    EXPECT_EQ(t.world->events_spawned, 2u);
}

TEST(StartupProcess, WithoutAFirstEggTheAvatarGoesFreeAndThePlayerIsTold) {
    kit::TestWorld t;
    t.add_actor(1, 1, 100, 100, 0);
    t.world->talk.avatar_stasis = true;
    // Asked for on purpose, so that the empty gump list at the end shows the request was dropped
    // along with the opening.
    t.world->name_entry_at_start = true;
    std::vector<std::string> toasts;
    t.world->toast_hook = [&](const std::string& text) { toasts.push_back(text); };
    auto* startup = t.start<StartupProcess>(*t.world, *t.world, *t.world, t.world->talk, *t.world, *t.world);
    EXPECT_TRUE(startup->blocks_player);
    testing::internal::CaptureStderr();
    t.steps(1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.world->startup_done, 99);
    EXPECT_FALSE(t.world->talk.avatar_stasis);
    EXPECT_EQ(toasts, std::vector<std::string>{"This game has no opening scene; you start at once."});
    EXPECT_NE(log.find("startup: FIRST egg not found; the opening is skipped\n"), std::string::npos) << log;
    EXPECT_TRUE(t.world->gumps.gumps.empty()) << "no name entry without the opening";
}

TEST(ActorAnimProcess, WithoutTheActionItEndsAtOnceAndTakesNoLock) {
    kit::TestWorld t;
    Actor& actor = t.add_actor(4, 1, 100, 100, 0);
    // The test loads no animation for the actor's shape, so there is no action to play. The
    // process is still registered under type 0xF0 until its first step, and the lock it must not
    // take is the animating flag.
    auto* anim = t.start<ActorAnimProcess>(*t.world, *t.world, *t.world, *t.world, *t.world, 4, 1, 2, 1);
    EXPECT_EQ(anim->type, 0xF0);
    EXPECT_EQ(t.world->kernel.count_exact(4, 0xF0), 1u);
    t.steps(1);
    EXPECT_EQ(t.world->kernel.count_exact(4, 0xF0), 0u);
    EXPECT_FALSE(actor.actor_flags & actor_flag::animating);
}

}  // namespace
}  // namespace vr
