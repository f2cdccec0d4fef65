// Companions' spells over the sample world: what a cast costs and sets going, bolts of lightning and
// missiles on their way, each kind of effect, bringing a fallen companion back, and summoned allies
// that go when their time is up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "combat/combat_tables.h"
#include "party/actor_state.h"
#include "party/companion_world.h"
#include "usecode/kernel.h"
#include "world/growth_hooks.h"

namespace vr {
namespace {

// Mira knows every kind of spell; Bram fights with his hands.
const char* const spell_companions = R"({
  "spells": [{"id": "mend", "name": "Mend", "kind": "heal", "mana": 5, "damage": [5, 8]},
             {"id": "rise", "name": "Rise", "kind": "raise", "mana": 5, "range": 300},
             {"id": "zap", "name": "Zap", "kind": "lightning", "mana": 4, "damage": [6, 6]},
             {"id": "dart", "name": "Dart", "mana": 2, "damage": [3, 3], "missile": {"shape": 2}},
             {"id": "blaze", "name": "Blaze", "kind": "field", "mana": 3, "damage": [4, 4], "radius": 64},
             {"id": "hush", "name": "Hush", "kind": "calm", "mana": 1},
             {"id": "call", "name": "Call", "kind": "summon", "mana": 1, "damage": [0, 20]},
             {"id": "sip", "name": "Sip", "kind": "drain", "mana": 1, "damage": [8, 8]}],
  "companions": [
    {"id": "mira", "name": "Mira", "art": {"shape": 2}, "caster": true, "healer": true,
     "stats": {"str": 10, "dex": 11, "int": 12, "hp": 25, "mana": 30},
     "home": {"map": 3, "x": 4640, "y": 4300, "z": 0, "dir": 6},
     "spells": ["mend", "rise", "zap", "dart", "blaze", "hush", "call", "sip"],
     "barks": {"revived": "I live!", "ally_down": "No!"}},
    {"id": "bram", "name": "Bram", "art": {"shape": 2}, "stats": {"str": 30, "hp": 40, "mana": 0},
     "home": {"map": 4, "x": 8300, "y": 8500, "z": 0, "dir": 4},
     "barks": {"revived": "Back again."}}
  ]
})";

// A world where Mira (index 0) and Bram (index 1) are both spawned and joined. Tests fix the dice
// with rolls(), place strangers with foe(), cast by spell index, and read the result from hit
// points, the combat channel or the barks.
struct SpellCase : kit::CompanionWorld {
    static constexpr std::uint16_t foe_id = 60;

    explicit SpellCase(const std::string& companions = spell_companions) : kit::CompanionWorld(companions) {
        spawn();
        testing::internal::CaptureStderr();
        party.spawn_all_here();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(party.join(0));
        EXPECT_TRUE(party.join(1));
        // Far beyond any step the tests reach, so barks that wait for this time stay out of what
        // said() finds.
        for (PartyMember& m : party.records) m.bark_due = 1 << 30;
        actor(0).mana = 30;
    }
    // World::random answers `value` for a range of `n`, and 1 for any other range (so that no "one
    // chance in n" comes up by accident).
    void rolls(std::map<std::int32_t, std::int32_t> by_range) {
        // The function keeps its own copy of the table, since it is called long after rolls() has
        // returned. An empty table makes each roll 1.
        w.scripted_random = [by_range](std::int32_t n) {
            const auto it = by_range.find(n);
            return it == by_range.end() ? 1 : it->second;
        };
    }
    std::int32_t spell(const char* id) const { return party.spell_index(id); }
    // A stranger at an offset from Mira, hostile to the Avatar.
    Actor& foe(std::int32_t dx, std::int32_t dy, std::int32_t dz = 0, std::uint16_t id = foe_id) {
        // The world takes ownership when the id is assigned; the actor stays where it was
        // allocated, so the reference returned holds until the item is destroyed. Placing it comes
        // after that, because move_item finds it by id.
        auto made = std::make_unique<Actor>();
        Actor& a = *made;
        a.shape = actor(0).shape;
        a.hit_points = 30;
        a.alignment = 0x04;
        a.enemy_alignment = 0xFF;
        a.mapnum = static_cast<std::uint8_t>(w.map.map_number);
        w.objects.assign_id(id, std::move(made));
        w.move_item(id, actor(0).x + dx, actor(0).y + dy, actor(0).z + dz, false);
        return a;
    }
    std::string last_combat_line() const {
        const auto& lines = w.messages.channels[1];
        return lines.empty() ? std::string() : lines.back().text;
    }
    // The text of the companion's bark, empty when it says nothing.
    std::string said(std::uint16_t id) const {
        for (const Bark& b : w.talk.barks)
            if (b.objid == id && !b.pages.empty() && !b.pages.front().lines.empty()) return b.pages.front().lines.front();
        return {};
    }
};

TEST(PartySpells, ACastCostsManaSetsItsPausesAndARefusedCastCostsNothing) {
    SpellCase c;
    c.rolls({});
    Actor& mira = c.actor(0);
    const Actor& foe = c.foe(100, 0);
    std::string reason;
    EXPECT_TRUE(c.party.can_cast(0, c.spell("sip"), foe.objid, reason)) << "levelling off: every spell is open";
    EXPECT_FALSE(c.party.can_cast(0, 99, foe.objid, reason));
    EXPECT_FALSE(c.party.can_cast(7, c.spell("sip"), foe.objid, reason));

    // The party counts in steps, two kernel frames each, and its due times are in steps.
    const std::int32_t now = static_cast<std::int32_t>(c.w.kernel.frame / 2);
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("sip"), foe.objid));
    EXPECT_EQ(mira.mana, 29);
    EXPECT_EQ(c.party.records[0].cast_due, now + 61);
    EXPECT_EQ(c.party.records[0].act_due, now + 20);
    EXPECT_LT(foe.hit_points, 30);

    struct Refusal {
        const char* what;
        std::function<void(SpellCase&)> set_up;
        std::uint16_t target;
    };
    const Refusal refusals[] = {
        {"too little mana", [](SpellCase& k) { k.actor(0).mana = 0; }, SpellCase::foe_id},
        {"a dead caster", [](SpellCase& k) { k.actor(0).actor_flags |= actor_flag::dead; }, SpellCase::foe_id},
        {"no target", [](SpellCase&) {}, 4000},
    };
    for (const Refusal& r : refusals) {
        // Each refusal gets its own world, so the cast pause or mana left by one case cannot be
        // what stops the next.
        SpellCase k;
        k.foe(100, 0);
        r.set_up(k);
        const std::uint16_t mana = k.actor(0).mana;
        const std::int32_t due = k.party.records[0].cast_due;
        EXPECT_FALSE(k.party.cast_spell(0, k.spell("sip"), r.target)) << r.what;
        EXPECT_EQ(k.actor(0).mana, mana) << r.what;
        EXPECT_EQ(k.party.records[0].cast_due, due) << r.what;
        EXPECT_EQ(k.w.objects.find(SpellCase::foe_id)->as_actor()->hit_points, 30) << r.what;
    }
}

TEST(PartySpells, WithoutLevellingACastTrainsTheMindOneChanceIn30UpTo30) {
    struct Case {
        std::int32_t roll;
        std::uint16_t before, after;
    };
    // A roll of 0 in 30 is the one that trains: 12 becomes 13 and 29 becomes 30, but 30 stays. A
    // roll of 1 leaves 12 alone. Mend rolls its amount over 4 values, so the scripted 30 does not
    // touch it.
    for (const Case k : {Case{0, 12, 13}, Case{0, 29, 30}, Case{0, 30, 30}, Case{1, 12, 12}}) {
        SpellCase c;
        c.rolls({{30, k.roll}});
        c.actor(0).intelligence = k.before;
        ASSERT_TRUE(c.party.cast_spell(0, c.spell("mend"), c.actor(1).objid));
        EXPECT_EQ(c.actor(0).intelligence, k.after) << k.roll << " " << k.before;
    }
}

TEST(PartySpells, HealingRestoresUpToTheMaximumAndTellsWhatWasGained) {
    SpellCase c;
    c.rolls({{4, 2}});  // 5 + 2 of 5 to 8
    Actor& bram = c.actor(1);
    const std::int32_t maximum = c.party.max_hp(bram.objid);
    // The roll gives 7 but there is room for 3, so the message has to report what was gained, not
    // what was rolled.
    bram.hit_points = static_cast<std::uint16_t>(maximum - 3);
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("mend"), bram.objid));
    EXPECT_EQ(bram.hit_points, maximum);
    EXPECT_EQ(c.last_combat_line(), "Mira's Mend restores 3 HP to Bram.");
    EXPECT_TRUE(c.w.messages.attack_label.empty()) << "the spell's name is set only while it lands";
}

TEST(PartySpells, AHealerTendsTheMostHurtBelowHalfHealth) {
    struct Case {
        std::int32_t avatar_percent, bram_percent;
        const char* healed;  // empty: nobody
    };
    // Exactly half is not below half, so 50 heals nobody. With both under the line the lower share
    // wins: Bram at 30 before the Avatar at 40, and the other way round.
    for (const Case k : {Case{100, 49, "Bram"}, Case{100, 50, ""}, Case{40, 30, "Bram"}, Case{30, 40, "Avatar"}}) {
        SpellCase c;
        c.rolls({});
        Actor& avatar = c.avatar();
        Actor& bram = c.actor(1);
        avatar.strength = 50;
        avatar.hit_points = static_cast<std::uint16_t>(k.avatar_percent);  // of 2 x 50
        const std::int32_t maximum = c.party.max_hp(bram.objid);
        ASSERT_EQ(maximum % 2, 0) << "halves exactly";
        bram.hit_points = static_cast<std::uint16_t>(k.bram_percent == 50 ? maximum / 2 : maximum * k.bram_percent / 100);
        const bool cast = c.party.heal_step(0, c.actor(0));
        EXPECT_EQ(cast, *k.healed != 0) << k.avatar_percent << " " << k.bram_percent;
        if (cast) {
            EXPECT_NE(c.last_combat_line().find(std::string("to ") + k.healed), std::string::npos) << c.last_combat_line();
        }
    }
}

TEST(PartySpells, LightningOnTheCasterStrikesAtOnceAndOnAnotherThreeStepsLater) {
    SpellCase c;
    c.rolls({});
    Actor& mira = c.actor(0);
    mira.hit_points = 20;
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("zap"), mira.objid));
    EXPECT_TRUE(c.w.lightning.empty());
    EXPECT_TRUE(c.party.missiles.empty());

    const Actor& foe = c.foe(150, 0);
    // This is the same frame as the first cast, whose pause has not run out: cast_spell does not
    // wait for cast_due. fight_step is what does.
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("zap"), foe.objid));
    ASSERT_EQ(c.w.lightning.size(), 1u);
    EXPECT_EQ(c.w.lightning[0].target, foe.objid);
    EXPECT_EQ(c.w.lightning[0].countdown, 3);
    // One bolt leaves two entries, the strike that counts down in w.lightning and the flight in
    // party.missiles; both have to be gone once it lands.
    ASSERT_EQ(c.party.missiles.size(), 1u);
    EXPECT_EQ(c.party.missiles[0].from_z, foe.z + 24);
    for (int step = 1; step <= 2; ++step) {
        c.party.timed_effects();
        EXPECT_EQ(foe.hit_points, 30) << "step " << step;
    }
    c.party.timed_effects();
    EXPECT_EQ(foe.hit_points, 24) << "the third step";
    EXPECT_TRUE(c.party.missiles.empty());
    EXPECT_TRUE(c.w.lightning.empty());
}

TEST(PartySpells, AMissileFliesTowardItsTargetAndLandsWhereItWasWhenTheTargetIsGone) {
    SpellCase c;
    c.rolls({});
    const Actor& foe = c.foe(280, 0);
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("dart"), foe.objid));
    ASSERT_EQ(c.party.missiles.size(), 1u);
    // A copy, because the entry is removed on landing while its ids and start point are still
    // needed.
    const SpellMissile shot = c.party.missiles[0];
    EXPECT_EQ(shot.duration, 10) << "280 units at 28 a step";
    const Item* dart = c.w.objects.find(shot.missile);
    ASSERT_NE(dart, nullptr);
    EXPECT_EQ(dart->z, c.actor(0).z + 32);
    EXPECT_TRUE(dart->ext_flags & item_ext_flag::sprite);
    c.party.timed_effects();
    EXPECT_EQ(dart->x, shot.from_x + 28) << "a tenth of the way";
    // The first of the ten steps was taken above. Afterwards the dart is looked up by id, not
    // through the earlier pointer.
    for (int i = 0; i < 9; ++i) c.party.timed_effects();
    EXPECT_EQ(foe.hit_points, 27);
    EXPECT_EQ(c.w.objects.find(shot.missile), nullptr) << "the dart is gone";

    // A second dart whose target vanishes in flight still lands.
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("dart"), foe.objid));
    // Ends the life of the item foe refers to, so foe is not to be read from here on. The loop
    // below gives up after ten steps, so a dart that stayed aloft would fail the check instead of
    // hanging the test.
    c.w.destroy_item(SpellCase::foe_id);
    for (int i = 0; i < 10 && !c.party.missiles.empty(); ++i) c.party.timed_effects();
    EXPECT_TRUE(c.party.missiles.empty());
}

TEST(PartySpells, AFieldSparesTheCasterItsAlliesAndWhatLiesFarAboveOrBelow) {
    SpellCase c;
    c.rolls({});
    const Actor& level = c.foe(60, 0, 0, 60);
    // Offsets of 60 and 40 put this one about 72 units away in a straight line, more than the
    // radius of 64, and the hit is still expected: the field is not cut off by straight-line
    // distance. In height, 63 is just under the limit.
    const Actor& below = c.foe(60, 40, 63, 61);
    // About 57 units away on the ground, within the radius, so height alone keeps this one out.
    const Actor& above = c.foe(-40, 40, 64, 62);
    Actor& mira = c.actor(0);
    const std::uint16_t mira_hp = mira.hit_points, bram_hp = c.actor(1).hit_points, avatar_hp = c.avatar().hit_points;
    c.party.spell_effect(c.spell("blaze"), mira.objid, mira.objid, mira.x, mira.y, mira.z);
    EXPECT_EQ(level.hit_points, 26);
    EXPECT_EQ(below.hit_points, 26) << "63 above the point";
    EXPECT_EQ(above.hit_points, 30) << "64 above the point";
    EXPECT_EQ(mira.hit_points, mira_hp);
    EXPECT_EQ(c.actor(1).hit_points, bram_hp);
    EXPECT_EQ(c.avatar().hit_points, avatar_hp);
}

TEST(PartySpells, CalmingNeverWorksOnTheUndeadAndOtherwiseByTheCastersMind) {
    struct Case {
        std::uint16_t shape;  // 0: the companions' own shape, no creature record
        std::int32_t roll;
        bool calmed;
    };
    // Mira's intelligence 12 gives 54 percent.
    const std::uint16_t undead = 119;  // a built-in kind whose resistance carries 0x10
    ASSERT_TRUE(creature_record(undead) && (creature_record(undead)->resistance & 0x10));
    // Rolls below 54 calm: 53 does, 54 does not. The undead get a roll of 0, the best there is,
    // and still fight on.
    for (const Case k : {Case{0, 53, true}, Case{0, 54, false}, Case{undead, 0, false}}) {
        SpellCase c;
        c.rolls({{100, k.roll}});
        Actor& foe = c.foe(100, 0);
        if (k.shape) foe.shape = k.shape;
        // The fight is set up from both sides: the foe is after actor 1, while Bram and the party
        // as a whole are after the foe. A calming has to undo all of it, and a failed one none.
        foe.actor_flags |= actor_flag::in_combat;
        foe.target = 1;
        c.party.records[1].target = foe.objid;
        c.party.party_foe = foe.objid;
        // True in the failing cases too: a cast that goes off counts as cast, whatever the roll
        // decides.
        ASSERT_TRUE(c.party.cast_spell(0, c.spell("hush"), foe.objid));
        EXPECT_EQ(!(foe.actor_flags & actor_flag::in_combat), k.calmed) << k.shape << " " << k.roll;
        EXPECT_EQ(foe.target == 0, k.calmed);
        EXPECT_EQ(c.party.records[1].target == 0, k.calmed);
        EXPECT_EQ(c.party.party_foe == 0, k.calmed);
        EXPECT_EQ(foe.hit_points, 30) << "calming does no harm";
    }
}

TEST(PartySpells, DrainingHealsTheCasterByHalfTheRoll) {
    SpellCase c;
    c.rolls({});
    Actor& mira = c.actor(0);
    // Low enough to leave room for the gain: the 8 rolled takes the foe from 30 to 22, and half of
    // it takes Mira from 10 to 14.
    mira.hit_points = 10;
    const Actor& foe = c.foe(100, 0);
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("sip"), foe.objid));
    EXPECT_EQ(foe.hit_points, 22);
    EXPECT_EQ(mira.hit_points, 14);
}

TEST(PartySpells, RaisingAFallenCompanionRejoinsOnlyWhenThereIsRoomAndItWasFollowing) {
    struct Case {
        std::size_t others_joined;  // besides Mira
        std::uint8_t before_death;
        std::uint8_t state;
    };
    // Bram rejoins in the first case. In the second he was not following when he fell; in the
    // third he was, but six entries already fill the list, so he comes back without joining.
    for (const Case k : {Case{0, member_state::following, member_state::following},
                         Case{0, member_state::in_world, member_state::in_world},
                         Case{5, member_state::following, member_state::in_world}}) {
        SpellCase c;
        c.rolls({});
        Actor& bram = c.actor(1);
        bram.actor_flags |= actor_flag::dead | actor_flag::in_combat;
        bram.hit_points = 0;
        // The step is what turns the dead flag into the record's dead state, so state_before_death
        // is set after it.
        c.steps(1);  // noticed as fallen
        ASSERT_EQ(c.party.records[1].state, member_state::dead);
        c.party.records[1].state_before_death = k.before_death;
        // Filling with index 0 repeats Mira; with no others the list is cut to her alone.
        c.party.joined.resize(1 + k.others_joined, 0);  // the party is full when Mira counts six times
        c.w.talk.clear_barks();
        ASSERT_TRUE(c.party.cast_spell(0, c.spell("rise"), bram.objid));
        EXPECT_TRUE(is_alive(bram));
        EXPECT_FALSE(bram.actor_flags & actor_flag::in_combat);
        EXPECT_EQ(bram.hit_points, c.party.max_hp(bram.objid) / 2);
        EXPECT_EQ(c.party.records[1].state, k.state) << k.others_joined << " " << int(k.before_death);
        EXPECT_EQ(c.party.records[1].home_x, bram.x);
        EXPECT_EQ(c.said(bram.objid), "Back again.");
    }
    SpellCase c;
    EXPECT_FALSE(c.party.revive(1, 100)) << "not dead";
    EXPECT_FALSE(c.party.revive(5, 100));
}

TEST(PartySpells, ASummonCallsAnAllyOfTheAvatarThatFightsTheTargetForItsTime) {
    SpellCase c;
    c.rolls({});
    const Actor& foe = c.foe(200, 0);
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("call"), foe.objid));
    ASSERT_EQ(c.party.summoned.size(), 1u);
    const SummonedAlly ally = c.party.summoned[0];
    const Actor* monster = c.w.objects.find(ally.actor)->as_actor();
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->shape, 119);
    EXPECT_EQ(monster->alignment, c.avatar().alignment);
    EXPECT_EQ(monster->target, foe.objid);
    EXPECT_TRUE(c.party.are_allies(1, ally.actor));
    // The spell's second damage number is its time in seconds, at 30 steps a second: 20 gives 600
    // steps.
    EXPECT_EQ(ally.expires_at, c.w.kernel.frame / 2 + 20 * 30) << "20 seconds";

}

// The fixture with Mira's spells cut down to the one given.
std::string knowing_only(const char* spell) {
    // The list must match the text in spell_companions character for character: if find gives
    // npos, replace throws std::out_of_range. Only Mira's list is cut; the spells themselves stay
    // defined.
    std::string text = spell_companions;
    const std::string list = R"("spells": ["mend", "rise", "zap", "dart", "blaze", "hush", "call", "sip"])";
    return text.replace(text.find(list), list.size(), std::string(R"("spells": [")") + spell + "\"]");
}

TEST(PartySpells, ACasterCallsNoSecondAllyWhileTheFirstIsThereEvenAsABody) {
    // With Call as her one spell, a refusal from cast_step cannot be hidden by her choosing
    // another.
    SpellCase c(knowing_only("call"));
    c.rolls({});
    const Actor& foe = c.foe(200, 0);
    Actor& mira = c.actor(0);
    c.party.records[0].cast_due = 0;
    ASSERT_TRUE(c.party.cast_step(0, mira, foe, 200));
    ASSERT_EQ(c.party.summoned.size(), 1u);
    c.w.objects.find(c.party.summoned[0].actor)->as_actor()->actor_flags |= actor_flag::dead;
    // Stops whatever the first cast left running on Mira, so the refusal comes from the body and
    // not from her being busy.
    c.w.kernel.kill_processes(mira.objid, Kernel::any_type);
    EXPECT_FALSE(c.party.cast_step(0, mira, foe, 200));
    EXPECT_EQ(c.party.summoned.size(), 1u);
    c.w.destroy_item(c.party.summoned[0].actor);
    EXPECT_TRUE(c.party.cast_step(0, mira, foe, 200)) << "the body is gone";
}

TEST(PartySpells, WithoutLevellingACasterHoldsItsGroundThroughItsSpellPause) {
    SpellCase c(knowing_only("zap"));
    c.rolls({});
    Actor& mira = c.actor(0);
    Actor& foe = c.foe(400, 0);
    foe.flags |= item_flag::fast_area;
    foe.actor_flags |= actor_flag::in_combat;
    foe.target = 1;
    c.avatar().actor_flags |= actor_flag::in_combat;
    const std::int32_t now = static_cast<std::int32_t>(c.w.kernel.frame / 2);
    PartyMember& m = c.party.records[0];
    // Free to act but not to cast: the next spell is due in 100 steps while act_due has passed.
    m.cast_due = now + 100;
    m.act_due = 0;
    // Cleared first, so the count of 0 below means that fight_step started nothing.
    c.w.kernel.kill_processes(mira.objid, Kernel::any_type);
    const std::int32_t x = mira.x, y = mira.y;
    ASSERT_TRUE(c.party.fight_step(0));
    EXPECT_EQ(m.act_due, now + 10) << "waits 10 steps";
    EXPECT_EQ(c.w.kernel.count_processes(mira.objid, Kernel::any_type), 0u) << "no walk towards the foe";
    EXPECT_EQ(std::pair(mira.x, mira.y), std::pair(x, y));

    // A spell due this very step may be cast. act_due is put back as well, since the wait moved it
    // 10 steps on.
    m.cast_due = now;
    m.act_due = 0;
    ASSERT_TRUE(c.party.fight_step(0));
    EXPECT_EQ(c.w.lightning.size(), 1u) << "the pause is over: a bolt";
}

TEST(PartySpells, AFallenAllyGoes90StepsLaterOrAtOnceWhenLessThan60Remain) {
    struct Case {
        std::uint32_t left;
        std::uint32_t gone_after;
    };
    // With 200 left the body stays 90 steps; with 50, under 60, it goes at once; with 75 its own
    // time is shorter than 90 and runs out first.
    for (const Case k : {Case{200, 90}, Case{50, 0}, Case{75, 75}}) {
        SpellCase c;
        c.rolls({});
        ASSERT_TRUE(c.party.cast_spell(0, c.spell("call"), c.actor(0).objid));
        ASSERT_EQ(c.party.summoned.size(), 1u);
        const std::uint16_t id = c.party.summoned[0].actor;
        const std::uint32_t now = c.w.kernel.frame / 2;
        c.party.summoned[0].expires_at = now + k.left;
        c.w.objects.find(id)->as_actor()->actor_flags |= actor_flag::dead;
        std::uint32_t steps = 0;
        // The clock is set by hand, two frames to a step, and expiry is tried before a step is
        // counted, so an ally gone at the first try gives 0. The limit of 300 ends the loop if it
        // stays.
        while (!c.party.summoned.empty() && steps < 300) {
            c.w.kernel.frame = 2 * (now + steps);
            c.party.summon_expiry();
            if (!c.party.summoned.empty()) ++steps;
        }
        EXPECT_EQ(steps, k.gone_after) << k.left;
    }
}

TEST(PartySpells, SummonTimesFromTheDataAreHeldWhenTurnedIntoSteps) {
    std::string huge = spell_companions;
    // The 7 is the length of the text replaced. Two thousand million seconds at 30 steps each is
    // 60,000,000,000 steps, beyond 32 bits, so the end is held at 0x7FFFFFFF.
    huge.replace(huge.find("[0, 20]"), 7, "[0, 2000000000]");
    SpellCase c(huge);
    c.rolls({});
    ASSERT_TRUE(c.party.cast_spell(0, c.spell("call"), c.actor(0).objid));
    ASSERT_EQ(c.party.summoned.size(), 1u);
    EXPECT_EQ(c.party.summoned[0].expires_at, 0x7FFFFFFFu) << "not wrapped round to a time long past";
}

}  // namespace
}  // namespace vr
