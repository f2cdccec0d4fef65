// Companion magic as the rest of the game meets it: the levelling data loader, the party's cast
// gate and talk conditions, and when it is in force at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "growth/companion_magic.h"
#include "magic_fixture.h"
#include "combat/turn_combat.h"
#include "party/talk_topic.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

using kit::MagicWorld;
using kit::ravel;
using kit::ravel_actor;
using kit::tessa;
using kit::tessa_actor;

// load_data succeeds in each of these cases. A bad file leaves companion magic unloaded with its
// defaults and writes a message to stderr, while a missing one is silent. One bad key inside a
// companion is enough to reject the file.
TEST(CompanionMagicGate, TheLevellingLoaderReadsTheFileBesideItsOwn) {
    kit::TempDir dir;
    dir.write_text("monster_levels.json", "{}");
    dir.write_text("quest_xp.json", "{}");
    const std::string folder = dir.path().string();
    struct Case {
        const char* name;
        const char* text;  // null: no file
        bool loaded;
        const char* log;  // after "leveling: FOLDER/"
    };
    const std::vector<Case> cases = {
        {"missing", nullptr, false, ""},
        {"bad", "{\"doses\": [1]}", false, "companion_magic.json: doses: expected a number, found a list\n"},
        {"a companion's bad key", R"({"companions": {"mira": {"school": 3}}})", false,
         "companion_magic.json: mira: school: expected text, found a number\n"},
        {"not JSON", "doses", false, "companion_magic.json: not valid JSON\n"},
        {"good", kit::magic_data, true, ""},
    };
    // The cases share one directory, so the missing file has to come first: a null text writes
    // nothing, and a file from an earlier case would still be there.
    for (const Case& c : cases) {
        if (c.text) dir.write_text("companion_magic.json", c.text);
        kit::LevelWorld g;
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(g.l.load_data(folder, error)) << c.name << ": " << error;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g.l.magic->loaded, c.loaded) << c.name;
        // A message is matched as a prefix, which leaves room for text after it. An empty
        // expectation needs its own check, since every string starts with the empty one.
        if (*c.log == 0)
            EXPECT_EQ(log, "") << c.name;
        else
            EXPECT_EQ(log.rfind("leveling: " + folder + "/" + c.log, 0), 0u) << c.name << ": " << log;
        if (!c.loaded) {
            EXPECT_EQ(g.l.magic->doses, 10) << c.name;
            EXPECT_EQ(g.l.magic->mythran_npc, 33) << c.name;
        }
    }
}

// Four conditions must hold at once, and each case after the first takes away a single one.
TEST(CompanionMagicGate, InForceOnlyWhileLevellingRunsWithItsDataAndSwitch) {
    struct Case {
        const char* name;
        bool enabled, started, on, loaded, in_force;
    };
    for (const Case& c : std::vector<Case>{{"all set", true, true, true, true, true},
                                           {"levelling off", false, true, true, true, false},
                                           {"not started", true, false, true, true, false},
                                           {"switched off", true, true, false, true, false},
                                           {"no data", true, true, true, false, false}}) {
        MagicWorld g;
        g.l.enabled = c.enabled;
        g.l.started = c.started;
        g.l.companion_magic_on = c.on;
        g.m.loaded = c.loaded;
        g.join(ravel, ravel_actor);
        // With no Fire Bolt left the two outcomes differ clearly: in force the cast is refused and
        // the state is "out", otherwise the cast is allowed and the state is empty.
        g.m.doses_left["ravel"] = {{"fire_bolt", 0}};
        EXPECT_EQ(g.l.companion_magic() != nullptr, c.in_force) << c.name;
        std::string reason;
        EXPECT_EQ(g.p.party.magic_allows(ravel, "fire_bolt", 0, reason), !c.in_force) << c.name;
        EXPECT_EQ(g.p.party.reagent_state(ravel), c.in_force ? "out" : "") << c.name;
    }
}

// magic_allows only judges a cast, and magic_spend takes the dose. Both doses are therefore still
// there after the loop, and only the third spend fails for want of reagents.
TEST(CompanionMagicGate, TheCastGateRefusesWithTheReasonAndTakesADose) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    g.join(tessa, tessa_actor);
    Actor& weak = g.foe(50, 60, 2100, 2000);
    // A foe this weak makes the gate hold back the last doses. With 2 left, Fire Bolt is refused
    // against it but allowed with target 0 or Tessa as the target, and Hex still goes through.
    weak.hit_points = 2;
    struct Case {
        const char* spell;
        std::uint16_t target;
        bool allowed;
        const char* reason;
    };
    g.m.doses_left["ravel"] = {{"fire_bolt", 2}};
    for (const Case& c : std::vector<Case>{{"lightning", 0, false, "needs Call Storm or Flame Strike"},
                                           {"ward", 50, false, "level 2"},
                                           {"fire_bolt", 50, false, "saving the last uses"},
                                           {"fire_bolt", 0, true, ""},
                                           {"fire_bolt", tessa_actor, true, ""},
                                           {"hex", 50, true, ""}}) {
        std::string reason;
        EXPECT_EQ(g.p.party.magic_allows(ravel, c.spell, c.target, reason), c.allowed) << c.spell;
        EXPECT_EQ(reason, c.reason) << c.spell;
    }
    EXPECT_TRUE(g.p.party.magic_spend(ravel, "fire_bolt"));
    EXPECT_TRUE(g.p.party.magic_spend(ravel, "fire_bolt"));
    EXPECT_EQ(g.m.uses_left("ravel", "fire_bolt"), 0);
    EXPECT_FALSE(g.p.party.magic_spend(ravel, "fire_bolt")) << "out of reagents now";
    std::string reason;
    EXPECT_FALSE(g.p.party.magic_allows(ravel, "fire_bolt", 0, reason));
    EXPECT_EQ(reason, "out of reagents");
    EXPECT_FALSE(g.p.party.magic_spend(ravel, "lightning")) << "locked";
    EXPECT_TRUE(g.p.party.magic_spend(tessa, "mend") == false) << "Tessa's mend waits for level 2";
    // The level is kept by actor number, while doses are kept by companion name.
    g.l.records[tessa_actor].level = 2;
    EXPECT_TRUE(g.p.party.magic_spend(tessa, "mend"));
    EXPECT_FALSE(g.m.doses_left.contains("tessa")) << "a healer spends no reagents";
}

// The state behind both conditions follows the doses: 1 Fire Bolt left reads as low, 0 as out.
// Right after joining it is neither, so the topic for low is closed and the one for not out is
// open.
TEST(CompanionMagicGate, TalkTopicsTestTheReagentState) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    const TopicCondition low = Party::topic_condition(nlohmann::json::parse(R"({"reagents": "low"})"));
    const TopicCondition not_out = Party::topic_condition(nlohmann::json::parse(R"({"not_reagents": "out"})"));
    EXPECT_FALSE(g.p.party.topic_available(ravel, low));
    EXPECT_TRUE(g.p.party.topic_available(ravel, not_out));
    g.m.doses_left["ravel"] = {{"fire_bolt", 1}};
    EXPECT_TRUE(g.p.party.topic_available(ravel, low));
    g.m.doses_left["ravel"] = {{"fire_bolt", 0}};
    EXPECT_FALSE(g.p.party.topic_available(ravel, not_out));
    // The dose count is still 0 here. Only the state changes, to an empty text, which differs from
    // "out" and does not equal "low".
    g.l.enabled = false;
    EXPECT_TRUE(g.p.party.topic_available(ravel, not_out)) << "without levelling the state is empty";
    EXPECT_FALSE(g.p.party.topic_available(ravel, low));
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// A companion's turn in a turn-based fight lists its spells with companion magic's verdict.
TEST(CompanionMagicGate, TurnBasedFightsListTheLocksAndDoses) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    g.m.doses_left["ravel"] = {{"fire_bolt", 4}};
    const TurnCombat& turns = *turn_combat_of(g.w);
    std::vector<CastOption> options = turns.castable_spells(ravel_actor);
    // The loop below indexes want by option, so a list of another length has to end the test here.
    ASSERT_EQ(options.size(), 4u);
    struct Want {
        const char* name;
        std::uint8_t blocked;
        const char* reason;
        std::int32_t uses;
    };
    // The rows follow the order of the returned list. Locked spells report their uses too, and
    // Lightning and Ward show 12 and 10 although doses_left was given only Fire Bolt. Hex shows -1
    // because its uses are not counted.
    const Want want[] = {{"Fire Bolt", 0, "", 4},
                         {"Lightning", 1, "needs Call Storm or Flame Strike", 12},
                         {"Ward", 1, "level 2", 10},
                         {"Hex", 0, "", -1}};
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].name, want[i].name);
        EXPECT_EQ(options[i].blocked, want[i].blocked) << want[i].name;
        EXPECT_EQ(options[i].reason, want[i].reason) << want[i].name;
        EXPECT_EQ(options[i].uses_left, want[i].uses) << want[i].name;
    }
    // The verdict is worked out at each call, so the same turns object gives an unlocked,
    // uncounted list once levelling is off.
    g.l.enabled = false;
    options = turns.castable_spells(ravel_actor);
    EXPECT_EQ(options[1].blocked, 0) << "without levelling nothing is locked";
    EXPECT_EQ(options[0].uses_left, -1);
}

}  // namespace
}  // namespace vr
