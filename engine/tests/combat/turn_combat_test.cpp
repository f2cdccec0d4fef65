// Turn-based fights over hand-placed fighters of the fight game, with scripted rolls.
#include <gtest/gtest.h>

#include <string>

#include "combat/turn_combat.h"
#include "gamedata/settings.h"
#include "kit/fight_fixture.h"
#include "world/option_registry.h"

namespace vr {
namespace {

using namespace kit::fight;

struct TurnFight : kit::FightWorld {
    TurnCombat& turns = *turn_combat_of(*world);

    TurnFight() {
        Actor& avatar = fighter(1, 1, 2000, 2000, 40, 15, 20);
        avatar.alignment = avatar_alignment;
        turns.turn_based = true;
    }
    Actor& foe(std::uint16_t id, std::int32_t dx, std::uint16_t dex = 12, std::uint16_t hp = 30) {
        Actor& a = fighter(id, ghoul, 2000 + dx, 2000, hp, dex);
        a.actor_flags |= actor_flag::in_combat;
        a.target = 1;
        return a;
    }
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
    const Case cases[] = {{"turn", "1", true, 1}, {"realtime", "9", false, 2}, {"Realtime", "-3", true, 0}};
    for (const Case& c : cases) {
        TurnFight f;
        Settings& s = Settings::instance();
        s.values["combat_style"] = c.style;
        s.values["turn_speed"] = c.speed;
        f.turns.load_setting();
        EXPECT_EQ(f.turns.turn_based, c.turn_based) << c.style;
        EXPECT_EQ(f.turns.turn_speed, c.turn_speed) << c.speed;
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
    for (OptionRow& r : rows) {
        if (r.label == "Turn Speed:") speed = &r;
        if (r.label == "Combat:") style = &r;
    }
    ASSERT_TRUE(speed && style);
    EXPECT_EQ(speed->value(), "Normal");
    speed->change(-1);
    EXPECT_EQ(speed->value(), "Fastest");
    speed->change(1);
    EXPECT_EQ(speed->value(), "Normal");
    EXPECT_EQ(Settings::instance().get_int("turn_speed", -1), 0);
    style->change(1);
    EXPECT_EQ(style->value(), "Real-time");
    EXPECT_EQ(Settings::instance().get_string("combat_style", ""), "realtime");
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
        EXPECT_NE(log.find(n == 1 ? "Turn-based combat (combat mode): 1 foe\n" : "(combat mode): 2 foes\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(f.turns.phase, TurnCombat::phase_gathering);
        EXPECT_EQ(f.turns.joiners.size(), static_cast<std::size_t>(n + 1));
    }
}

TEST(TurnCombat, HitsOutsideAFightStartOneOnlyFromAFoeAndOnlyWhenAsked) {
    struct Case {
        std::uint16_t victim, attacker;
        bool on_hit;
        bool attacked;
    };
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
    f.turns.joiners[0].defending = 1;
    EXPECT_EQ(f.turns.on_hit(1, 10, 15), 7);
    EXPECT_EQ(f.turns.on_hit(1, 10, 1), 0);
    EXPECT_EQ(f.turns.on_hit(10, 1, 15), 15);
}

TEST(TurnCombat, InitiativeByDexterityThenByRoll) {
    TurnFight f;
    f.foe(10, 100, 15);
    f.foe(11, -100, 12);
    f.foe(12, 0, 12).y -= 100;
    // Rolls in order of the entries: Avatar, 10, 11, 12.
    f.script_rolls({5, 5, 700, 300});
    ASSERT_TRUE(f.turns.start_fight("combat mode"));
    f.turns.phase = TurnCombat::phase_rounds;
    f.turns.new_round();
    ASSERT_EQ(f.turns.order.size(), 4u);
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
    ASSERT_EQ(f.turns.current_actor(), 1);
    f.turns.turn_state = TurnCombat::turn_player;
    EXPECT_FALSE(f.turns.command_move(0));
    EXPECT_EQ(f.turns.status, "Can't go there");
    f.turns.moved = true;
    EXPECT_FALSE(f.turns.command_move(1));
    EXPECT_EQ(f.turns.status, "Already moved this turn");
    EXPECT_FALSE(f.turns.command_close_in(1));
    EXPECT_EQ(f.turns.status, "Not a foe");
    EXPECT_TRUE(f.turns.command_wait());
    EXPECT_EQ(f.turns.current_actor(), 10);
    EXPECT_EQ(f.turns.order.back().objid, 1);
    f.turns.turn_state = TurnCombat::turn_player;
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
    EXPECT_EQ(f.turns.route_to_spot(0), std::vector<std::int32_t>{0});
    EXPECT_TRUE(f.turns.route_to_spot(-1).empty());
    f.turns.moved = true;
    f.turns.area_dirty = true;
    EXPECT_EQ(f.turns.reachable_area().size(), 1u);
    EXPECT_EQ(f.turns.best_spot(1, 10, true, 0), -1);
}

TEST(TurnCombat, TheAiFightsItOutToAVictory) {
    TurnFight f;
    f.world->auto_ui = true;
    f.foe(10, 60, 5, 3);
    f.world->objects.find(1)->as_actor()->actor_flags |= actor_flag::in_combat;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6 && !f.turns.fight_running(); ++i) f.world->tick();
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(f.turns.fight_running()) << log;
    log += f.run(3000);
    EXPECT_NE(log.find("Turn-based combat (combat mode): 1 foe"), std::string::npos) << log;
    EXPECT_NE(log.find(" attacks "), std::string::npos) << log;
    EXPECT_NE(log.find("turn: Victory!"), std::string::npos) << log;
    EXPECT_FALSE(f.turns.fight_running());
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

}  // namespace
}  // namespace vr
