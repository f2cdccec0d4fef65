// A companion's fight decisions over the sample world: choosing a foe, striking it, retreating
// when badly hurt, defending itself while it waits, and far companions joining a fight at the
// screen's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "combat/turn_combat.h"
#include "party/companion_world.h"
#include "usecode/kernel.h"

namespace vr {
namespace {

namespace two = kit::sample_world_numbers;

// Mira has joined and Bram only stands in the world. Each test adds the foe itself, after any move
// of Mira, because the foe is placed relative to her.
struct FightCase : kit::CompanionWorld {
    static constexpr std::uint16_t foe_id = 60;

    FightCase() {
        spawn();
        testing::internal::CaptureStderr();
        party.spawn_all_here();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(party.join(0));
        // Puts her next bark far beyond the few steps a test runs, so that barks don't mix with
        // the fight.
        party.records[0].bark_due = 1 << 30;
    }
    // A hostile fighter of the companions' shape at an offset from Mira, fighting the Avatar.
    Actor& foe(std::int32_t dx, std::int32_t dy) {
        // The id is fixed, so a world holds one such foe at a time. The reference stays good after
        // the pointer is moved into the object list, since the actor itself stays where it was
        // allocated.
        auto made = std::make_unique<Actor>();
        Actor& a = *made;
        a.shape = actor(0).shape;
        a.hit_points = 30;
        a.alignment = 0x04;
        a.enemy_alignment = 0xFF;
        a.target = 1;
        a.mapnum = static_cast<std::uint8_t>(w.map.map_number);
        // The actor needs its id before move_item(), which finds it by that id.
        w.objects.assign_id(foe_id, std::move(made));
        w.move_item(foe_id, actor(0).x + dx, actor(0).y + dy, actor(0).z, false);
        a.flags |= item_flag::fast_area;
        a.actor_flags |= actor_flag::in_combat;
        return a;
    }
    void avatar_fights() { avatar().actor_flags |= actor_flag::in_combat; }
    // Stops whatever the companion was doing and makes its next action due now.
    void idle(std::uint16_t id) {
        // With the old processes gone, any process counted after fight_step() was started by it.
        // The id must be a companion's, since its member index is used without a check.
        w.kernel.kill_processes(id, Kernel::any_type);
        party.records[static_cast<std::size_t>(party.member_index(id))].act_due = 0;
    }
};

TEST(PartyFight, ACompanionTakesUpAFoeThatFightsTheAvatarAndStrikesOrClosesIn) {
    FightCase c;
    c.foe(200, 0);
    c.avatar_fights();
    c.idle(c.actor(0).objid);
    // Asked before fight_step(), while the record has no target from this fight yet, so the choice
    // rests on the foe fighting the Avatar.
    EXPECT_EQ(c.party.choose_foe(0), FightCase::foe_id);
    EXPECT_TRUE(c.party.fight_step(0));
    EXPECT_EQ(c.party.records[0].target, FightCase::foe_id);
    EXPECT_TRUE(c.actor(0).actor_flags & actor_flag::in_combat);
    EXPECT_GT(c.w.kernel.count_processes(c.actor(0).objid, Kernel::any_type), 0u) << "closing in on a foe 200 away";
}

TEST(PartyFight, ABadlyHurtCompanionBacksAwayOnlyFromAFoeWithin319) {
    struct Case {
        std::int32_t dx;
        bool retreats;
    };
    // The two distances lie on either side of the limit of 319. fight_step() acts in both cases,
    // and only the direction of the movement differs.
    for (const Case k : {Case{300, true}, Case{330, false}}) {
        FightCase c;
        Actor& mira = c.actor(0);
        c.w.move_item(mira.objid, c.avatar().x - 64, c.avatar().y + 64, c.avatar().z, false);
        c.foe(k.dx, 0);
        c.avatar_fights();
        c.idle(mira.objid);
        // One point below a quarter of her maximum: 40 would give 40 / 4 - 1 = 9. The maximum must
        // be at least 8, or the result is 0 or wraps around in 16 bits.
        mira.hit_points = static_cast<std::uint16_t>(c.party.max_hp(mira.objid) / 4 - 1);
        ASSERT_TRUE(c.party.fight_step(0)) << k.dx;
        // The foe stands on the +x side, so backing away shows as a smaller x.
        const std::int32_t x0 = mira.x;
        c.steps(8);
        EXPECT_EQ(mira.x < x0, k.retreats) << k.dx << ": moved from " << x0 << " to " << mira.x;
    }
}

TEST(PartyFight, WithinReachMeasuresTheGapBetweenFootprintsAndNeedsOneMap) {
    FightCase c;
    const std::uint16_t mira = c.actor(0).objid;
    // The foe is put on Mira's own spot just to exist and have a box to measure; the loop moves it
    // to its real places.
    c.foe(0, 0);
    const ItemBox a = c.w.collision.item_box(mira), b = c.w.collision.item_box(FightCase::foe_id);
    const std::int32_t touching = a.dx;  // the foe's far corner just past Mira's
    struct Case {
        std::int32_t gap;
        std::int32_t reach;
        bool expect;
    };
    for (const Case k : {Case{0, 0, true}, Case{32, 32, true}, Case{33, 32, false}, Case{48, 48, true}}) {
        // An item's x is its far corner and its box reaches back by dx. `touching` and `- a.dx`
        // cancel out, so the foe's near edge lands at a.x + gap and exactly `gap` lies between the
        // two. A gap equal to the reach still counts: 32 within 32 passes, 33 does not.
        c.w.move_item(FightCase::foe_id, a.x + touching + k.gap + b.dx - a.dx, a.y, a.z, false);
        EXPECT_EQ(c.party.within_reach(mira, FightCase::foe_id, k.reach), k.expect) << k.gap << " " << k.reach;
    }
    // Only the map number changes. The foe still stands 48 away and the reach is 1000, so the
    // distance can't be the reason for the refusal.
    c.w.objects.find(FightCase::foe_id)->mapnum = 9;
    EXPECT_FALSE(c.party.within_reach(mira, FightCase::foe_id, 1000));
}

TEST(PartyFight, AWaitingCompanionFightsOnlyWhileTheAvatarDoesOrItHasATarget) {
    FightCase c;
    c.party.wait(0);
    c.foe(200, 0);
    c.idle(c.actor(0).objid);
    EXPECT_FALSE(c.party.fight_step(0)) << "the Avatar is not fighting";
    c.avatar_fights();
    EXPECT_TRUE(c.party.fight_step(0));
    // Both reasons to fight go at once: the Avatar stops and the target dies. The step must then
    // clear the target and the combat flag, not just return false.
    c.avatar().actor_flags &= ~actor_flag::in_combat;
    c.w.objects.find(FightCase::foe_id)->as_actor()->actor_flags |= actor_flag::dead;
    // Ends what the last fight step started and makes the next action due, so the false below
    // can't come from Mira merely being busy.
    c.idle(c.actor(0).objid);
    EXPECT_FALSE(c.party.fight_step(0)) << "its foe died";
    EXPECT_EQ(c.party.records[0].target, 0);
    EXPECT_FALSE(c.actor(0).actor_flags & actor_flag::in_combat) << "stands down";
}

TEST(PartyFight, RegenerationGivesManaEvery150StepsButNothingInCombatMode) {
    FightCase c;
    Actor& mira = c.actor(0);
    mira.mana = 3;
    c.party.records[0].regen_due = 0;
    c.party.regenerate(0);
    EXPECT_EQ(mira.mana, 4);
    // No step has run since the first call, so the due time it set still lies ahead.
    c.party.regenerate(0);
    EXPECT_EQ(mira.mana, 4) << "not due again for 150 steps";
    // Due again, so that only the combat flag can hold the mana back.
    c.party.records[0].regen_due = 0;
    mira.actor_flags |= actor_flag::in_combat;
    c.party.regenerate(0);
    EXPECT_EQ(mira.mana, 4);
}

// Uses the plain world and not FightCase, since it needs both companions in the party and no foe.
TEST(PartyFight, AWaitingCompanionOnTheOtherMapJoinsTheFightAtTheScreenEdge) {
    kit::CompanionWorld c;
    c.spawn();
    testing::internal::CaptureStderr();
    c.party.spawn_all_here();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(c.party.join(0));
    ASSERT_TRUE(c.party.join(1));
    // Waiting keeps Bram behind when the Avatar goes to the cellar; the check of his map number
    // below makes sure of it before the fight.
    c.party.wait(1);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.w.upkeep.teleport_to_egg(two::cellar_map, two::cellar_egg));
    testing::internal::GetCapturedStderr();
    c.steps(3);
    ASSERT_EQ(c.actor(1).mapnum, 3);
    TurnCombat& turns = *turn_combat_of(c.w);
    testing::internal::CaptureStderr();
    const std::int32_t count = turns.bring_companions({});
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(count, 1) << log;
    const Actor& bram = c.actor(1);
    EXPECT_EQ(bram.mapnum, two::cellar_map);
    EXPECT_GE(bram.grid_cell, 0);
    EXPECT_EQ(bram.direction, direction_of(c.avatar().x - bram.x, c.avatar().y - bram.y)) << "faces the Avatar";
    EXPECT_NE(log.find("Bram joins you"), std::string::npos) << log;
    // A second call must find nobody left to bring, so repeating it does not move Bram again.
    EXPECT_EQ(turns.bring_companions({}), 0) << "now near enough";
}

TEST(PartyFight, EdgeCandidatesAreAwayFromTheFoesOnTheOuterRingFirst) {
    // The 1, 0 gives the direction away from the foes, so the best candidate must have a positive
    // dx.
    const std::vector<EdgeCandidate> all = edge_candidates(EdgeRadii{}, 1, 0, 0, 0);
    ASSERT_EQ(all.size(), 192u);
    EXPECT_GT(all.front().dx, 0) << "away from foes toward -x";
    // The best score comes first. Equal scores are allowed, so the order among ties is not
    // checked.
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].score, all[i].score);
}

}  // namespace
}  // namespace vr
