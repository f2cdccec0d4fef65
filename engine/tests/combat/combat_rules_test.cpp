// The damage rule and what feeds it: attack values, resistances, armour, the hit roll and the
// Avatar's practice.
#include <gtest/gtest.h>

#include "combat/combat_rules.h"
#include "gamedata/world_ids.h"
#include "kit/fight_fixture.h"
#include "world/equipment.h"

namespace vr {
namespace {

using namespace kit::fight;

// Checks the rule that turns an incoming blow into damage, and the values that feed it, in worlds
// built by the fight kit. The fixture gives each test one world with three wearable item types. A
// test places fighters, sets their strength, flags or last animation, scripts the random rolls in
// the order the rule draws them, and then calls a rule function directly. The same World is passed
// several times because it serves as each interface the rule asks for. Creature records added for
// a test live outside the world, so they have to be taken out again.
constexpr std::uint16_t villager_shape = 2;  // no creature record
constexpr std::uint16_t armoured_shape = 900;
constexpr std::uint16_t boots = 845;  // kick bonus 3

struct CombatRules : testing::Test {
    kit::FightWorld t;
    World& w = *t.world;

    void SetUp() override {
        // The low four bits of byte 2 differ by item, 5 for the boots, 6 for the mace and 1 for
        // the helm, giving 0x15, 0x16 and 0x11, and one actor can wear all three together.
        for (std::uint16_t shape : {boots, mace, helm}) {
            TypeFlagRecord r;
            r.bytes[2] = static_cast<std::uint8_t>(0x10 | (shape == boots ? 5 : shape == mace ? 6 : 1));
            r.bytes[3] = 0x11;
            r.bytes[6] = 1;
            t.data.type_flags.set_record(shape, r);
        }
    }
    // Puts the item on, strong enough for the load whatever the test's strength.
    void wear(std::uint16_t actor, std::uint16_t shape) {
        Actor& a = *w.objects.find(actor)->as_actor();
        const std::uint16_t strength = a.strength;
        a.strength = 100;
        const std::uint16_t id = w.create_item(shape, 0);
        // An EXPECT rather than an ASSERT lets the helper go on and put the strength back even
        // when the item is refused.
        EXPECT_TRUE(w.equip_item(actor, id));
        a.strength = strength;
    }
    kit::LevelingDouble& levelling_on() {
        auto owned = std::make_unique<kit::LevelingDouble>();
        kit::LevelingDouble& l = *owned;
        l.enabled = l.started = true;
        // Moving the pointer does not move the object, so the returned reference stays valid for
        // as long as w.leveling holds this double.
        w.leveling = std::move(owned);
        return l;
    }
};

TEST_F(CombatRules, DamageAgainstDefenders) {
    CreatureRecord heavy;
    heavy.shape = armoured_shape;
    heavy.armour = 40;
    // The list is shared by every world, so this record must be present before the cases run and
    // is popped after them. An early return in between would leave it behind for later tests.
    added_creature_records().push_back(heavy);
    struct Case {
        const char* name;
        std::uint16_t shape;
        std::int32_t damage;
        std::uint16_t type;
        bool with_attacker;
        // Rolls are used in order. The hit roll takes two: 12 then 0 lands, 0 then 5 misses. Type
        // 0x40 draws one more before them, where 0 slays and 3 does not, so {0, 12, 0} slays and
        // then lands.
        std::vector<std::int32_t> rolls;
        std::int32_t expected;
        bool knocked_down = false;
        bool blocking = false;
        bool dodging = false;
    };
    const std::vector<Case> cases = {
        {"0x02 resisted to nothing by 120", wolf, 20, 0x0002, false, {}, 0},
        {"0x04 halved by 0x80 before armour", 76, 20, 0x0004, false, {}, 4},
        {"0x02 passes 0x80 undiminished", 76, 20, 0x0002, false, {}, 9},
        {"double against the undead", ghoul, 10, 0x0010, false, {}, 9},
        {"magic resister: plain blow", 377, 20, 0x0001, false, {}, 0},
        {"magic resister: magic blow", 377, 20, 0x0021, false, {}, 17},
        {"blocking takes STR/5 first", ghoul, 20, 0x0001, false, {}, 8, false, true},
        {"knocked down: half armour, no roll, no dodge", ghoul, 20, 0x0001, true, {}, 15, true, false, true},
        {"hit roll misses", ghoul, 20, 0x0001, true, {0, 5}, 0},
        {"hit roll lands", ghoul, 20, 0x0001, true, {12, 0}, 9},
        {"a landed blow dodged", ghoul, 20, 0x0001, true, {12, 0}, 0, false, false, true},
        {"armour of 40 stops a plain blow", armoured_shape, 20, 0x0001, false, {}, 0},
        {"0x80 ignores armour", armoured_shape, 20, 0x0080, false, {}, 20},
        {"0x08 halves armour", armoured_shape, 20, 0x0008, false, {}, 8},
        {"a slaying blow ignores armour", armoured_shape, 20, 0x0040, true, {0, 12, 0}, 255},
        {"a slaying blow still needs the roll", armoured_shape, 20, 0x0040, true, {0, 0, 5}, 0},
        {"no slaying roll: armour stops it", armoured_shape, 20, 0x0040, false, {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps flags, leftover rolls and the dodging double of one case
        // out of the next.
        kit::FightWorld fresh;
        World& fw = *fresh.world;
        Actor& defender = fresh.fighter(10, c.shape, 2000, 2000);
        if (c.knocked_down) defender.actor_flags |= actor_flag::knocked_down;
        if (c.blocking) defender.last_anim = block;
        // The attacker stands there in every case, but the rule hears of it only when its id is
        // passed below; with 0 there is no hit roll.
        fresh.fighter(11, villager_shape, 2100, 2000, 30, 10);
        if (c.dodging) {
            auto l = std::make_unique<kit::LevelingDouble>();
            l->enabled = l->started = l->dodges = true;
            fw.leveling = std::move(l);
        }
        fresh.script_rolls(c.rolls);
        EXPECT_EQ(damage_against(fw, fw, fw, fw, c.damage, c.type, 10, c.with_attacker ? 11 : 0), c.expected);
        // A dodge is expected only where a blow could be dodged: a knocked down defender gets no
        // dodge, even with the double set to dodge.
        if (c.dodging && !c.knocked_down && c.with_attacker) {
            EXPECT_TRUE(fw.leveling->dodged);
        }
    }
    added_creature_records().pop_back();
}

TEST_F(CombatRules, AttackValues) {
    Actor& plain = t.fighter(10, villager_shape, 2000, 2000, 30, 10, 12);
    EXPECT_EQ(attack_value(w, w, w, 10), 1) << "no record, no levelling";
    EXPECT_EQ(attack_damage_type(w, w, 10), 1);
    EXPECT_EQ(defence_type(w, w, 10), 0);
    EXPECT_EQ(total_armour(w, w, 10), 0);
    t.fighter(11, ghoul, 2100, 2000, 30, 10, 10);
    t.script_rolls({3});
    EXPECT_EQ(attack_value(w, w, w, 11), 7 + 3) << "the record's range, no STR bonus";

    kit::LevelingDouble& levels = levelling_on();
    EXPECT_EQ(attack_value(w, w, w, 10), 12 / 5 + 1);
    // Stored in 16 unsigned bits, -5 becomes 65531. Read back unsigned it would add 13106 as
    // STR/5; the expected 1 shows that a negative strength adds nothing.
    plain.strength = static_cast<std::uint16_t>(-5);
    EXPECT_EQ(attack_value(w, w, w, 10), 1);
    t.script_rolls({3});
    EXPECT_EQ(attack_value(w, w, w, 11), 7 + 3 + 2) << "the record's range and STR/5";
    // The level's range of 20 to 30 takes the place of the record's, so a roll of 5 gives 25, and
    // strength 10 adds 2 more.
    levels.level_stats = LevelingHooks::MonsterStats{20, 30};
    t.script_rolls({5});
    EXPECT_EQ(attack_value(w, w, w, 11), 25 + 2) << "the level's range and STR/5";
}

TEST_F(CombatRules, TheAvatarKicksWithItsBootsStrikesWithItsWeaponOrBareHanded) {
    Actor& avatar = t.fighter(1, kit::sample::avatar_shape, 2000, 2000, 30, 10, 1);
    EXPECT_EQ(attack_value(w, w, w, 1), 1) << "bare hands, STR below 2";
    avatar.strength = 10;
    t.script_rolls({3});
    EXPECT_EQ(attack_value(w, w, w, 1), 3 + 1);
    wear(1, boots);
    // With this as the last animation the attack value comes from the boots. At strength 1 no roll
    // is added, and at strength 10 a roll of 4 makes 3 + 4 = 7.
    avatar.last_anim = 58;
    avatar.strength = 1;
    EXPECT_EQ(attack_value(w, w, w, 1), 3) << "the boots' kick bonus alone";
    avatar.strength = 10;
    t.script_rolls({4});
    EXPECT_EQ(attack_value(w, w, w, 1), 3 + 4);
    // Back to standing, the mace counts instead of the boots, which are still worn: 4 + roll 5 +
    // 10/5 = 11.
    avatar.last_anim = stand;
    wear(1, mace);
    t.script_rolls({5});
    EXPECT_EQ(attack_value(w, w, w, 1), 4 + 5 + 2);
    EXPECT_EQ(attack_damage_type(w, w, 1), 0x0004);
    wear(1, helm);
    // The helm gives 6 of the 10; the boots and the mace make up the other 4 between them.
    EXPECT_EQ(total_armour(w, w, 1), 6 + 4 + 0);
}

TEST_F(CombatRules, PracticeRaisesTheAvatarsStatsUpTo25) {
    Actor& avatar = t.fighter(1, kit::sample::avatar_shape, 2000, 2000, 30, 10, 20);
    // With this much practice the stat rises whatever the roll, and the counter goes back to 0.
    w.practice[0] = 650;
    t.script_rolls({1});  // a roll that would not raise it
    testing::internal::CaptureStderr();
    train_stat(w, w, w, w, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "avatar STR rises to 21\n");
    EXPECT_EQ(avatar.strength, 21);
    EXPECT_EQ(w.practice[0], 0);

    train_stat(w, w, w, w, 2, 40);
    EXPECT_EQ(w.practice[2], 40) << "roll 1: no rise yet";
    t.script_rolls({0});
    testing::internal::CaptureStderr();
    train_stat(w, w, w, w, 2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "avatar DEX rises to 11\n");

    // At 25 the call returns before it counts anything: the 10 new points are not added to the
    // 700.
    avatar.intelligence = 25;
    w.practice[1] = 700;
    train_stat(w, w, w, w, 1, 10);
    EXPECT_EQ(avatar.intelligence, 25);
    EXPECT_EQ(w.practice[1], 700);
    levelling_on();
    w.practice[0] = 700;
    train_stat(w, w, w, w, 0, 10);
    EXPECT_EQ(avatar.strength, 21) << "levelling rules stat growth";
}

TEST_F(CombatRules, ArmourAndWeaponTables) {
    // The frame has to match as well as the shape: 823 has an entry for frame 24 but none for 25
    // or 3.
    EXPECT_EQ(armour_entry(823, 24)->armour, 1);
    EXPECT_EQ(armour_entry(823, 24)->frame, 24);
    EXPECT_FALSE(armour_entry(823, 25));
    EXPECT_FALSE(armour_entry(823, 3));
    EXPECT_EQ(armour_entry(531, 8)->armour, 3);
    EXPECT_FALSE(armour_entry(531, 1));
    EXPECT_EQ(armour_entry(842, 0)->defence_type, 0x0008);
    EXPECT_EQ(weapon_record(818)->armour_bonus, 5);
    EXPECT_FALSE(weapon_record(1));
    const CreatureRecord* ghoul_record = creature_record(ghoul);
    ASSERT_TRUE(ghoul_record);
    EXPECT_EQ(ghoul_record->alignment(), 8);
    EXPECT_EQ(ghoul_record->enemy_alignment(), 6);
    EXPECT_TRUE(ghoul_record->resurrects);
    EXPECT_EQ(creature_record(509)->body_part_shape, 458);
    EXPECT_TRUE(creature_record(411)->ranged);
    EXPECT_FALSE(creature_record(2));

    const std::uint16_t helmet = w.create_item(helm, 0);
    // This weapon has no armour entry of its own in play here; its 5 is the armour_bonus read from
    // the weapon record above.
    const std::uint16_t shield_sword = w.create_item(818, 0);
    EXPECT_EQ(armour_value(w, helmet), 6);
    EXPECT_EQ(armour_value(w, shield_sword), 5);
}

}  // namespace
}  // namespace vr
