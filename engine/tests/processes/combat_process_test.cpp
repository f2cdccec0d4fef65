// The real-time fight of a character in combat mode: choosing, approaching and striking its foe.
#include <gtest/gtest.h>

#include "gamedata/world_ids.h"
#include "kit/fight_fixture.h"
#include "processes/combat_process.h"
#include "processes/pathfind_process.h"
#include "world/process_types.h"

namespace vr {
namespace {

using namespace kit::fight;

// Puts fighters against an Avatar standing at x 2100 and checks how a combat process picks a foe,
// closes in, strikes and waits. The helper fighter places an actor in combat mode and starts its
// process; tests that run several cases build a separate FightWorld for each where one fight would
// disturb the next. Steps of the kernel then drive the fight, and the results are read from the
// actor's target and last_anim, the process's state and delay, and the walking or loitering
// processes held under the same actor id. Some tests set that state by hand to reach one branch
// directly.
struct Fights : testing::Test {
    kit::FightWorld t;
    World& w = *t.world;
    Actor* avatar = nullptr;

    void SetUp() override {
        avatar = &t.fighter(1, kit::sample::avatar_shape, 2100, 2000, 200, 10);
        // The alignment makes the Avatar an enemy to the fighters; the villager in the targets
        // test keeps 0 and find_target passes it over.
        avatar->alignment = avatar_alignment;
        // The fast area around the Avatar first: coming into it takes an actor out of combat.
        t.steps(1);
    }
    // A fighter already in combat mode, facing east, with its fight started.
    CombatProcess* fighter(std::uint16_t id, std::uint16_t shape, std::int32_t x, std::int32_t y,
                           std::uint16_t dexterity = 15) {
        Actor& a = t.fighter(id, shape, x, y, 40, dexterity);
        a.direction = 2;
        // Without this flag the process ends by itself, as TheFightEndsWithCombatModeOrLife
        // checks, so it has to be set before the first step.
        a.actor_flags |= actor_flag::in_combat;
        return t.start<CombatProcess>(w, w, w, w, w, w, id);
    }
    // Counts the pathfind processes running for this actor, so 0 means it is not walking.
    std::uint32_t walks(std::uint16_t id) const { return w.kernel.count_exact(id, process_type::pathfind); }
};

TEST_F(Fights, TheQuickStrikeAgainAtOnceTheSlowWait) {
    struct Case {
        std::uint16_t dexterity;
        std::int32_t delay;
    };
    // The four cases fit a wait of three for each point of dexterity below 25: (25 - 24) x 3 = 3
    // and (25 - 10) x 3 = 45. From 25 upwards it stays 0, so 30 gives no negative delay.
    for (const Case c : {Case{25, 0}, Case{30, 0}, Case{24, 3}, Case{10, 45}}) {
        SCOPED_TRACE(c.dexterity);
        kit::FightWorld fresh;
        Actor& target = fresh.fighter(1, kit::sample::avatar_shape, 2100, 2000, 200, 10);
        target.alignment = avatar_alignment;
        fresh.steps(1);
        Actor& a = fresh.fighter(10, ghoul, 2000, 2000, 40, c.dexterity);
        a.direction = 2;
        a.actor_flags |= actor_flag::in_combat;
        CombatProcess* fight = fresh.start<CombatProcess>(*fresh.world, *fresh.world, *fresh.world,
                                                          *fresh.world, *fresh.world, *fresh.world, 10);
        // One step is enough to go from no target to a playing attack, because the foe is only 100
        // units away and no walk is needed.
        fresh.steps(1);
        EXPECT_EQ(a.target, 1);
        EXPECT_EQ(fight->state, CombatProcess::fighting);
        EXPECT_EQ(fight->delay, c.delay);
        EXPECT_TRUE(a.actor_flags & actor_flag::animating) << "the attack plays";
    }
}

TEST_F(Fights, TheBlowLandsThroughTheAttacksHitFrame) {
    fighter(10, ghoul, 2000, 2000, 25);
    testing::internal::CaptureStderr();
    t.steps(8);
    const std::string log = testing::internal::GetCapturedStderr();
    // The attacker faces 2 and the blow is logged with the opposite of the eight directions, (2 +
    // 4) % 8 = 6. The search text stops at the colon, so what the log prints after it is left
    // open.
    EXPECT_NE(log.find("hit: 10 -> 1 dir 6 type 0002: "), std::string::npos) << log;
}

TEST_F(Fights, OneAttackInFiveIsALungeForKindsThatHaveOne) {
    struct Case {
        std::int32_t roll;
        std::int32_t action;
    };
    // Of the rolls tried, 0 alone gives the lunge; 1 is its nearest neighbour and 4 the top of a
    // range of five.
    for (const Case c : {Case{0, lunge}, Case{1, attack}, Case{4, attack}}) {
        SCOPED_TRACE(c.roll);
        kit::FightWorld fresh;
        fresh.fighter(1, kit::sample::avatar_shape, 2100, 2000, 200, 10).alignment = avatar_alignment;
        fresh.steps(1);
        Actor& a = fresh.fighter(10, wolf, 2000, 2000, 40, 15);
        a.direction = 2;
        a.actor_flags |= actor_flag::in_combat;
        fresh.start<CombatProcess>(*fresh.world, *fresh.world, *fresh.world, *fresh.world, *fresh.world,
                                   *fresh.world, 10);
        // Scripted only now, so that the setup step above cannot use up the roll meant for the
        // choice of attack.
        fresh.script_rolls({c.roll});
        fresh.steps(1);
        EXPECT_EQ(a.last_anim, c.action);
    }
}

TEST_F(Fights, ThePartyMayNameANearerFoe) {
    auto party = std::make_unique<kit::PartyWithStrangers>(w);
    // Taken before the move below: the unique_ptr changes hands but the object stays where it is,
    // so p remains usable while w.party owns it.
    kit::PartyWithStrangers& p = *party;
    p.enabled = true;
    w.party = std::move(party);
    fighter(10, ghoul, 2000, 2000);
    Actor& near = t.fighter(20, 2, 1950, 2100);
    p.nearer = 20;
    near.actor_flags |= actor_flag::dead;
    t.steps(1);
    EXPECT_EQ(w.objects.find(10)->as_actor()->target, 1) << "a dead one is no foe";
    near.actor_flags &= ~actor_flag::dead;
    // The first attack may still be playing or waiting. Its process, the animating flag and the
    // delay are cleared together so that the single step below gets to choose a target again.
    w.kernel.kill_processes(10, process_type::actor_anim);
    w.objects.find(10)->as_actor()->actor_flags &= ~actor_flag::animating;
    process_as<CombatProcess>(w.kernel.find_process(10, process_type::combat))->delay = 0;
    t.steps(1);
    // The named foe replaces 1, which was already the target and is still alive.
    EXPECT_EQ(w.objects.find(10)->as_actor()->target, 20);
}

TEST_F(Fights, ARangedKindNeverWalks) {
    // It stands 500 units from the Avatar, five times the distance at which the ghoul strikes, and
    // still fights from where it is.
    CombatProcess* fight = fighter(10, 411, 2600, 2000);
    t.steps(3);
    EXPECT_EQ(walks(10), 0u);
    EXPECT_EQ(fight->state, CombatProcess::fighting);
    EXPECT_GT(fight->delay, 0);

    // The contrast: a ghoul 600 units away starts a walk to its target instead of attacking.
    CombatProcess* walker = fighter(11, ghoul, 1500, 2000);
    t.steps(1);
    EXPECT_EQ(walker->state, CombatProcess::approaching);
    const auto* walk =
        process_as<PathfindProcess>(w.kernel.find_process(11, process_type::pathfind));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->target, 1);
    EXPECT_EQ(walk->hit_mode, 1);
}

TEST_F(Fights, AWalkThatEndsShortIsFollowedByAPause) {
    CombatProcess* fight = fighter(10, ghoul, 1500, 2000);
    w.objects.find(10)->as_actor()->target = 1;
    // Set by hand with no pathfind process running, so to the fight this looks like a walk that is
    // over while the foe is still 600 units off.
    fight->state = CombatProcess::approaching;
    t.script_rolls({7});
    t.steps(1);
    EXPECT_EQ(fight->state, CombatProcess::fighting);
    EXPECT_EQ(fight->delay, 15 + 7);
    EXPECT_EQ(walks(10), 0u);
    // The delay drops by one a step, so 22 steps bring it from 22 to 0; the new walk is expected
    // one step later.
    t.steps(15 + 7);
    EXPECT_EQ(fight->delay, 0);
    t.steps(1);
    EXPECT_EQ(fight->state, CombatProcess::approaching) << "then it walks again";
}

TEST_F(Fights, FeignedDeathFoolsTheUndeadAndShape96Only) {
    avatar->actor_flags |= actor_flag::feign_death;
    struct Case {
        std::uint16_t shape;
        bool fooled;
    };
    std::uint16_t id = 10;
    for (const Case c : {Case{ghoul, true}, Case{96, true}, Case{wolf, false}, Case{142, true}}) {
        SCOPED_TRACE(c.shape);
        // Ids 10 to 13 give y 2000, 2100, 2200 and 2300, which keeps the fighters 100 units apart.
        CombatProcess* fight = fighter(id, c.shape, 2000, 1000 + 100 * id);
        EXPECT_EQ(fight->is_valid_target(1), !c.fooled);
        ++id;
    }
    // Fighter 10 was fooled above and accepts the Avatar as soon as the flag is gone, so the
    // answer is worked out afresh on each call.
    avatar->actor_flags &= ~actor_flag::feign_death;
    EXPECT_TRUE(
        process_as<CombatProcess>(w.kernel.find_process(10, process_type::combat))->is_valid_target(1));
}

TEST_F(Fights, TargetsAreLivingEnemiesNearbyAndNeverStrangers) {
    CombatProcess* fight = fighter(10, ghoul, 2000, 2000);
    Actor& self = *w.objects.find(10)->as_actor();
    Actor& villager = t.fighter(20, 2, 1900, 2000);  // alignment 0: no enemy of the ghoul
    EXPECT_FALSE(fight->is_valid_target(10)) << "never itself";
    EXPECT_TRUE(fight->is_valid_target(20)) << "valid, though no enemy";
    // Both candidates are 100 units away, so what decides here is enmity, which find_target asks
    // for and is_valid_target does not.
    EXPECT_EQ(fight->find_target(), 1);
    // Being remembered outweighs the lack of enmity, but not death: once the villager is dead the
    // search falls back to the Avatar.
    self.foe = 20;
    EXPECT_EQ(fight->find_target(), 20) << "the remembered foe first";
    villager.actor_flags |= actor_flag::dead;
    EXPECT_EQ(fight->find_target(), 1);
    avatar->x = 2000 + CombatProcess::search_range + 200;
    EXPECT_EQ(fight->find_target(), 0) << "too far";
    // Back in range, so that the refusal below can come only from the party's list of strangers.
    avatar->x = 2100;

    auto party = std::make_unique<kit::PartyWithStrangers>(w);
    party->strangers = {1};
    w.party = std::move(party);
    EXPECT_FALSE(fight->is_valid_target(1));
    t.steps(1);
    EXPECT_EQ(self.target, 0);
    EXPECT_EQ(fight->state, CombatProcess::idle);
    EXPECT_EQ(w.kernel.count_exact(10, process_type::loiter), 1u) << "no foe: it loiters";
}

TEST_F(Fights, TheFightEndsWithCombatModeOrLife) {
    CombatProcess* fight = fighter(10, ghoul, 1500, 2000);
    // Copied while the process exists; after the steps the fight pointer may no longer be used,
    // but a lookup by pid can still show that it is gone.
    const std::uint16_t pid = fight->pid;
    w.objects.find(10)->as_actor()->actor_flags &= ~actor_flag::in_combat;
    w.kernel.kill_processes(10, process_type::pathfind);
    t.steps(2);
    EXPECT_EQ(w.kernel.get_process(pid), nullptr);
}

}  // namespace
}  // namespace vr
