// Turn-based fights over hand-placed fighters of the fight game, with scripted rolls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "combat/item_powers.h"
#include "combat/spells.h"
#include "combat/turn_combat.h"
#include "gamedata/settings.h"
#include "kit/fight_fixture.h"
#include "world/message_feed.h"
#include "world/option_registry.h"

namespace vr {
namespace {

using namespace kit::fight;

// Puts the Avatar into the world as object 1 at 2000, 2000, with 40 hit points and dexterity 15,
// and switches the turn style on directly, so a test need not load the setting first. The
// reference `turns` points into the fixture's own world and lives no longer than it.
struct TurnFight : kit::FightWorld {
    TurnCombat& turns = *turn_combat_of(*world);

    TurnFight() {
        Actor& avatar = fighter(1, 1, 2000, 2000, 40, 15, 20);
        avatar.alignment = avatar_alignment;
        turns.turn_based = true;
    }
    // `dx` is an offset along x from the Avatar's 2000, so 100 and -100 stand on opposite sides of
    // him. The foe is already in combat and aimed at object 1. The reference is returned so that a
    // test can adjust the foe further, such as its name or its y.
    Actor& foe(std::uint16_t id, std::int32_t dx, std::uint16_t dex = 12, std::uint16_t hp = 30) {
        Actor& a = fighter(id, ghoul, 2000 + dx, 2000, hp, dex);
        a.actor_flags |= actor_flag::in_combat;
        a.target = 1;
        return a;
    }
    // Stops at the end of the fight or after `steps` ticks, whichever comes first, so a fight that
    // hangs fails its test instead of looping forever. GoogleTest allows one stderr capture at a
    // time, so the caller must have closed its own before calling this.
    std::string run(int steps) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < steps && turns.fight_running(); ++i) world->tick();
        return testing::internal::GetCapturedStderr();
    }
};

TEST(TurnCombat, SettingsReadTheStyleExactlyAndClampTheSpeed) {
    struct Case {
        const char* style;
        const char* speed;
        bool turn_based;
        std::int32_t turn_speed;
    };
    // The capital in "Realtime" misses the exact spelling, and the style stays turn-based. Speeds
    // are held to 0 to 2: 9 comes down to 2 and -3 comes up to 0.
    const Case cases[] = {{"turn", "1", true, 1}, {"realtime", "9", false, 2}, {"Realtime", "-3", true, 0}};
    for (const Case& c : cases) {
        TurnFight f;
        Settings& s = Settings::instance();
        s.values["combat_style"] = c.style;
        s.values["turn_speed"] = c.speed;
        f.turns.load_setting();
        EXPECT_EQ(f.turns.turn_based, c.turn_based) << c.style;
        EXPECT_EQ(f.turns.turn_speed, c.turn_speed) << c.speed;
        // The settings are one instance for the whole process, so values left here would reach the
        // tests that run later.
        s.values.erase("combat_style");
        s.values.erase("turn_speed");
    }
}

TEST(TurnCombat, OptionRowsStepBothWaysAndTheSpeedCycles) {
    TurnFight f;
    TurnCombat::register_options();
    std::vector<OptionRow> rows = build_option_rows(*f.world);
    OptionRow* speed = nullptr;
    OptionRow* style = nullptr;
    // The pointers go into `rows`, so the vector must not grow or be reordered after this loop.
    for (OptionRow& r : rows) {
        if (r.label == "Turn Speed:") speed = &r;
        if (r.label == "Combat:") style = &r;
    }
    ASSERT_TRUE(speed && style);
    EXPECT_EQ(speed->value(), "Normal");
    // The speed starts at 0, "Normal". One step down wraps round to "Fastest" and one step up
    // wraps back, which is why the stored value checked below is 0 again.
    speed->change(-1);
    EXPECT_EQ(speed->value(), "Fastest");
    speed->change(1);
    EXPECT_EQ(speed->value(), "Normal");
    EXPECT_EQ(Settings::instance().get_int("turn_speed", -1), 0);
    style->change(1);
    EXPECT_EQ(style->value(), "Real-time");
    EXPECT_EQ(Settings::instance().get_string("combat_style", ""), "realtime");
    // The speed row depends on the style: once the fight is real-time there are no turns to pace.
    EXPECT_FALSE(speed->is_available());
    Settings::instance().values.erase("combat_style");
    Settings::instance().values.erase("turn_speed");
}

TEST(TurnCombat, StartMessageCountsTheFoes) {
    for (int n : {1, 2}) {
        TurnFight f;
        f.foe(10, 100);
        if (n == 2) f.foe(11, -100);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(f.turns.start_fight("combat mode"));
        const std::string log = testing::internal::GetCapturedStderr();
        // The line end is part of the text searched for, so "1 foe" cannot be satisfied by "1
        // foes".
        EXPECT_NE(log.find(n == 1 ? "Turn-based combat (combat mode): 1 foe\n" : "(combat mode): 2 foes\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(f.turns.phase, TurnCombat::phase_gathering);
        // The Avatar is a joiner too: two foes make three entries.
        EXPECT_EQ(f.turns.joiners.size(), static_cast<std::size_t>(n + 1));
    }
}

TEST(TurnCombat, ACombatantGoesByTheNameTheMessagesGiveIt) {
    TurnFight f;
    Actor& named = f.foe(10, 100);
    named.name = "GHOUL";
    f.foe(11, -100);
    World& w = *f.world;
    // "Ghoul's turn" beside "Ghoul misses": the turn's name and the feed's are one, capitalised.
    EXPECT_EQ(f.turns.display_name(10), "Ghoul");
    EXPECT_EQ(display_name(w, w, w, 10, false), "Ghoul");
    // The feed gives a nameless actor's name as it stands in mid-sentence, so the test raises the
    // first letter before comparing. The cast to unsigned char is needed because `toupper` is
    // undefined for negative values.
    std::string unnamed = display_name(w, w, w, 11, false);
    unnamed[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(unnamed[0])));
    EXPECT_EQ(f.turns.display_name(11), unnamed);
    EXPECT_EQ(f.turns.display_name(1), "Avatar");
}

TEST(TurnCombat, HitsOutsideAFightStartOneOnlyFromAFoeAndOnlyWhenAsked) {
    struct Case {
        std::uint16_t victim, attacker;
        bool on_hit;
        bool attacked;
    };
    // Object 1 is the Avatar. A hit sets `attacked` when foe 10 strikes him with the switch on.
    // His own blow, the same hit with the switch off, and a hit with attacker 0 leave it unset.
    // The damage of 5 comes back whole each time, as no fight is running.
    const Case cases[] = {{1, 10, true, true}, {10, 1, true, false}, {1, 10, false, false}, {1, 0, true, false}};
    for (const Case& c : cases) {
        TurnFight f;
        f.foe(10, 100);
        f.turns.turn_on_hit = c.on_hit;
        EXPECT_EQ(f.turns.on_hit(c.victim, c.attacker, 5), 5);
        EXPECT_EQ(f.turns.attacked, c.attacked) << c.victim << " " << c.attacker;
    }
}

TEST(TurnCombat, ADefenderTakesHalfUntilItsNextTurn) {
    TurnFight f;
    f.foe(10, 100);
    ASSERT_TRUE(f.turns.start_fight("attacked"));
    // Entry 0 is the Avatar. The half is rounded down, so 15 becomes 7 and 1 becomes 0, while the
    // foe, who does not defend, still takes all 15.
    f.turns.joiners[0].defending = 1;
    EXPECT_EQ(f.turns.on_hit(1, 10, 15), 7);
    EXPECT_EQ(f.turns.on_hit(1, 10, 1), 0);
    EXPECT_EQ(f.turns.on_hit(10, 1, 15), 15);
}

TEST(TurnCombat, InitiativeByDexterityThenByRoll) {
    TurnFight f;
    f.foe(10, 100, 15);
    f.foe(11, -100, 12);
    // With a `dx` of 0 this foe would stand on the Avatar's own spot, so it is moved 100 along y.
    f.foe(12, 0, 12).y -= 100;
    // Rolls in order of the entries: Avatar, 10, 11, 12.
    f.script_rolls({5, 5, 700, 300});
    ASSERT_TRUE(f.turns.start_fight("combat mode"));
    // Setting the phase by hand skips the gathering, and `new_round` then builds the order from
    // the joiners.
    f.turns.phase = TurnCombat::phase_rounds;
    f.turns.new_round();
    ASSERT_EQ(f.turns.order.size(), 4u);
    // The Avatar and foe 10 tie on both dexterity and roll, so just their dexterity is checked and
    // not which of them leads. Foes 11 and 12 tie on dexterity alone, and the lower roll goes
    // first: 300 for 12 before 700 for 11.
    EXPECT_EQ(f.turns.order[0].dex, 15);
    EXPECT_EQ(f.turns.order[1].dex, 15);
    EXPECT_EQ(f.turns.order[2].objid, 12);
    EXPECT_EQ(f.turns.order[3].objid, 11);
    EXPECT_EQ(f.turns.round, 1);
}

TEST(TurnCombat, OrdersRefuseWithTheirTexts) {
    TurnFight f;
    f.foe(10, 100, 5);
    f.script_rolls({0, 0});
    ASSERT_TRUE(f.turns.start_fight("combat mode"));
    f.turns.phase = TurnCombat::phase_rounds;
    f.turns.new_round();
    // Dexterity 15 against 5 puts the Avatar first, and the equal rolls do not matter. The orders
    // below rely on it being his turn.
    ASSERT_EQ(f.turns.current_actor(), 1);
    f.turns.turn_state = TurnCombat::turn_player;
    // Spot 0 is the one he stands on, so it is no destination.
    EXPECT_FALSE(f.turns.command_move(0));
    EXPECT_EQ(f.turns.status, "Can't go there");
    f.turns.moved = true;
    EXPECT_FALSE(f.turns.command_move(1));
    EXPECT_EQ(f.turns.status, "Already moved this turn");
    // Object 1 is the Avatar himself. `moved` is still set here, so the answer also shows that the
    // target is judged before the spent move.
    EXPECT_FALSE(f.turns.command_close_in(1));
    EXPECT_EQ(f.turns.status, "Not a foe");
    // Waiting puts the Avatar at the end of the order, which turns {1, 10} into {10, 1} and makes
    // the foe the current one.
    EXPECT_TRUE(f.turns.command_wait());
    EXPECT_EQ(f.turns.current_actor(), 10);
    EXPECT_EQ(f.turns.order.back().objid, 1);
    f.turns.turn_state = TurnCombat::turn_player;
    // Index 1 is now the Avatar in the last place. With nobody after him a second wait has to be
    // refused.
    f.turns.current = 1;
    EXPECT_FALSE(f.turns.command_wait());
    EXPECT_EQ(f.turns.status, "Nobody left to wait for");
}

TEST(TurnCombat, TheRouteToTheOwnSpotIsItselfAndAMovedCombatantHasOneSpot) {
    TurnFight f;
    f.foe(10, 100);
    ASSERT_TRUE(f.turns.start_fight("combat mode"));
    f.turns.phase = TurnCombat::phase_rounds;
    f.turns.new_round();
    EXPECT_GE(f.turns.reachable_area().size(), 1u);
    // The list handed in is emptied first, whatever it held.
    std::vector<std::int32_t> route{7, 8, 9};
    f.turns.route_to_spot(0, route);
    EXPECT_EQ(route, std::vector<std::int32_t>{0});
    // An index of -1 stands for no spot, the same value `best_spot` returns below when it finds
    // none.
    f.turns.route_to_spot(-1, route);
    EXPECT_TRUE(route.empty());
    f.turns.moved = true;
    // `moved` is changed from outside here, so the area is marked dirty to have it worked out
    // again. What remains is the one spot he stands on, and that leaves no better spot to choose.
    f.turns.area_dirty = true;
    EXPECT_EQ(f.turns.reachable_area().size(), 1u);
    EXPECT_EQ(f.turns.best_spot(1, 10, true, 0), -1);
}

TEST(TurnCombat, TheAiFightsItOutToAVictory) {
    TurnFight f;
    f.world->auto_ui = true;
    f.foe(10, 60, 5, 3);
    // This test does not call `start_fight`. The flag puts the Avatar in combat mode, and the
    // fight has to begin by itself within the six ticks allowed below.
    f.world->objects.avatar_item()->as_actor()->actor_flags |= actor_flag::in_combat;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6 && !f.turns.fight_running(); ++i) f.world->tick();
    // This capture is closed before `run` opens its own, and the two logs are joined so that the
    // start message and the victory can be looked for in one text.
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(f.turns.fight_running()) << log;
    log += f.run(3000);
    EXPECT_NE(log.find("Turn-based combat (combat mode): 1 foe"), std::string::npos) << log;
    EXPECT_NE(log.find(" attacks "), std::string::npos) << log;
    EXPECT_NE(log.find("turn: Victory!"), std::string::npos) << log;
    EXPECT_FALSE(f.turns.fight_running());
}

// Bo's shape has no casting gesture, so a cast plays the attack in its place; only the attack
// itself may strike the foe standing in front of him.
TEST(TurnCombat, ACompanionsCastStrikesNobodyEvenWhenTheAttackStandsInForItsGesture) {
    // The plain attack is the control: it must produce the hit line, or the absence of that line
    // after the cast would prove nothing.
    for (const bool casts : {false, true}) {
        TurnFight f;
        Party& party = *party_of(*f.world);
        std::string error;
        ASSERT_TRUE(party.parse_companions(
            R"({"spells": [{"id": "mend", "name": "Mend", "kind": "heal", "mana": 5, "damage": [5, 8]}],
                "companions": [{"id": "bo", "name": "Bo", "stats": {"hp": 30, "mana": 30}, "spells": ["mend"]}]})",
            error))
            << error;
        constexpr std::uint16_t bo_id = 40, foe_id = 3;
        Actor& bo = f.fighter(bo_id, ghoul, 2000, 2256);
        bo.mana = 30;
        bo.direction = 2;  // facing the foe
        bo.ext_flags |= item_ext_flag::party_member;
        // Bo is made a member by hand: record 0, the lists of joined records and member ids, and
        // his flag must all agree on him.
        party.records.at(0).actor = bo_id;
        party.records.at(0).state = member_state::following;
        party.joined.push_back(0);
        party.members.push_back(bo_id);
        f.foe(foe_id, 64);
        // `foe` places it at y 2000 while Bo stands at 2256, so it is moved onto his line, 64 in
        // front of him.
        f.world->move_item(foe_id, bo.x + 64, bo.y, 0, false);

        CastOption mend;
        mend.name = "Mend";
        mend.companion_spell = party.spell_index("mend");
        mend.heals = mend.untargeted = 1;
        testing::internal::CaptureStderr();
        if (casts) {
            EXPECT_TRUE(f.turns.cast(bo_id, mend, bo_id)) << f.turns.status;
        } else {
            f.turns.attack(bo_id, foe_id);
        }
        // The blow lands some ticks after the order, so the log is read once the action has had
        // time to play.
        for (int i = 0; i < 30; ++i) f.world->tick();
        const std::string log = testing::internal::GetCapturedStderr();
        // The left side is true when no hit was logged, which has to be so exactly when Bo casts.
        EXPECT_EQ(log.find("hit: 40 -> 3 ") == std::string::npos, casts) << log;
        if (casts) {
            EXPECT_NE(log.find("turn: Bo casts Mend"), std::string::npos) << log;
        }
    }
}

TEST(TurnCombat, ALoadDropsTheFight) {
    TurnFight f;
    f.foe(10, 100);
    ASSERT_TRUE(f.turns.start_fight("combat mode"));
    testing::internal::CaptureStderr();
    f.turns.drop_fight();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("turn: world replaced (load / new game), fight dropped"),
              std::string::npos);
    EXPECT_FALSE(f.turns.fight_running());
}

TEST(TurnCombat, TheAvatarCastsFromTheBookAndUsesItemPowersInItsTurn) {
    TurnFight f;
    f.foe(10, 100, 5);
    f.script_rolls({0, 0});
    Spells& book = *spells_of(*f.world);
    f.world->objects.avatar_item()->as_actor()->mana = 4;
    book.learn(2003);  // Flash, 5 mana: refused
    book.learn(3082);  // Meteor Shower, by its charged item
    const std::uint16_t charged = f.world->create_item(288, 11);
    f.world->objects.find(charged)->quality = 82;
    ASSERT_TRUE(f.world->move_to_container(charged, 1, false, true));
    const std::uint16_t skull = f.world->create_item(814, 0);
    f.world->objects.find(skull)->quality = 1;
    ASSERT_TRUE(f.world->move_to_container(skull, 1, false, true));
    ASSERT_TRUE(f.turns.start_fight("combat mode"));
    f.turns.phase = TurnCombat::phase_rounds;
    f.turns.new_round();
    ASSERT_EQ(f.turns.current_actor(), 1);
    f.turns.turn_state = TurnCombat::turn_player;

    const std::vector<CastOption> options = f.turns.castable_spells(1);
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].spell_key, 2003);
    EXPECT_EQ(options[0].mana_cost, 5);
    EXPECT_TRUE(options[0].blocked);
    // The mana is short as well, 4 against a cost of 5, but the missing reagents are the reason
    // shown.
    EXPECT_EQ(options[0].reason, "No reagents");
    EXPECT_EQ(options[1].spell_key, 3082);
    // The item's charge pays for this one: it costs no mana, and one use is left.
    EXPECT_EQ(options[1].mana_cost, 0);
    EXPECT_FALSE(options[1].blocked);
    EXPECT_EQ(options[1].uses_left, 1);
    EXPECT_EQ(options[1].range, 448);
    EXPECT_TRUE(options[1].untargeted);

    EXPECT_FALSE(f.turns.command_cast(options[0], 10));
    EXPECT_EQ(f.turns.status, "Flash: No reagents");
    const std::vector<std::uint16_t> usable = f.turns.usable_items(1);
    EXPECT_NE(std::find(usable.begin(), usable.end(), skull), usable.end());
    // The charged item is offered among the spells, so the list of usable items leaves it out.
    EXPECT_EQ(std::find(usable.begin(), usable.end(), charged), usable.end());

    f.world->item_power_cooldowns["skull_of_quakes"] = 100;
    EXPECT_FALSE(f.turns.command_use(skull));
    EXPECT_EQ(f.turns.status, "The skull is still quiet. (less than a minute)");
    f.world->item_power_cooldowns.clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.turns.command_use(skull));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("item power skull_of_quakes: 1 foes hit within 512"), std::string::npos) << log;
    EXPECT_EQ(f.turns.turn_state, TurnCombat::turn_acting);

    // Using the skull has spent the Avatar's action. The state is set back by hand so that the
    // cast can be tried in the same turn.
    f.turns.turn_state = TurnCombat::turn_player;
    EXPECT_TRUE(f.turns.command_cast(options[1], 0));
    // The turn waits for the spell's own process before it goes on.
    EXPECT_EQ(f.turns.wait_pid, book.last_cast_pid);
}

}  // namespace
}  // namespace vr
