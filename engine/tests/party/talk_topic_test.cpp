// Companion talk topics: reading topics and their conditions, and whether a condition holds.
#include "party/talk_topic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "party/party.h"
#include "party/party_fixture.h"
#include "world/growth_hooks.h"

namespace vr {
namespace {

using kit::PartyWorld;
using nlohmann::json;

constexpr std::uint16_t mira = 10;  // companion 0
constexpr std::uint16_t bram = 11;  // companion 1

// Malformed JSON in a literal makes json::parse throw, so a typo in a test shows up as an
// exception and not as a failed expectation.
TalkTopic topic(const char* text) {
    return parse_talk_topic(json::parse(text));
}

TEST(TalkTopics, ReadTopicsWithTheirAnswersAndSubTopics) {
    // An id and a label stand in for each other: with only a label the id takes its text, with
    // only an id the label does, and with neither both stay empty without an error.
    const TalkTopic labelled = topic(R"({"label": "Weather"})");
    EXPECT_EQ(labelled.id, "Weather");
    EXPECT_EQ(labelled.label, "Weather");
    const TalkTopic bare = topic("{}");
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.label, "");
    EXPECT_EQ(topic(R"({"id": "w"})").label, "w");

    // Covers both spellings of a text list, since a single string such as "met" must read as a
    // list of one. The sub-topics are an object with "b" written before "a"; nlohmann::json keeps
    // object keys sorted, so "a" comes out as topics[0] and the written order is lost.
    const TalkTopic full = topic(R"({"id": "t", "say": "Hi.", "action": "join", "set": "met", "clear": ["a", "b"],
        "alt": [{"when": {"flag": "met"}, "say": ["Again?"]}, {"say": "Plain."}],
        "topics": {"b": {"id": "second"}, "a": {"id": "first", "topics": [{"id": "deeper"}]}}})");
    EXPECT_EQ(full.say, std::vector<std::string>{"Hi."});
    EXPECT_EQ(full.action, "join");
    EXPECT_EQ(full.set, std::vector<std::string>{"met"});
    EXPECT_EQ(full.clear, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(full.alt.size(), 2u);
    EXPECT_EQ(full.alt[0].when.flag, std::vector<std::string>{"met"});
    EXPECT_FALSE(full.alt[0].when.empty);
    EXPECT_TRUE(full.alt[1].when.empty) << "an alternative without a condition always matches";
    EXPECT_EQ(full.alt[1].say, std::vector<std::string>{"Plain."});
    ASSERT_EQ(full.topics.size(), 2u);
    EXPECT_EQ(full.topics[0].id, "first");
    EXPECT_EQ(full.topics[0].topics.at(0).id, "deeper");
}

// Topics nested `levels` deep below a companion's talk list.
std::string nested_talk(int levels) {
    // Opens one wrapper topic per level, puts a leaf in the innermost list and closes the wrappers
    // again. One level gives [{"id": "t", "topics": [{"id": "leaf"}]}], so the leaf comes on top
    // of the count.
    std::string text = R"({"companions": [{"id": "mira", "talk": [)";
    for (int i = 0; i < levels; ++i) text += R"({"id": "t", "topics": [)";
    text += R"({"id": "leaf"})";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]}]}";
}

// Pins the limit from both sides: max_topic_depth wrappers load, one more is refused. The expected
// message spells out 32, so a change to the constant has to be made in this text too.
TEST(TalkTopics, TopicsNestDeepButNotWithoutEnd) {
    PartyWorld p;
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(p.party.parse_companions(nested_talk(max_topic_depth), error)) << error;
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.party.parse_companions(nested_talk(max_topic_depth + 1), error));
    EXPECT_EQ(error, "mira: talk topics nest deeper than 32 levels");
    EXPECT_FALSE(p.party.parse_companions(nested_talk(100000), error)) << "no stack overflow";
}

TEST(TalkTopics, ConditionsOfTheWrongTypeFailTheLoad) {
    struct Case {
        const char* talk;
        // Compared with the whole error, not searched for in it, so any change of wording in the
        // loader shows here. The leading "m: " is the id of the companion whose talk list is at
        // fault.
        const char* message_part;
    };
    for (const Case& c : {Case{R"([{"when": {"in_party": 1}}])", "m: in_party: expected true or false, found a number"},
                          Case{R"([{"when": {"map": "3"}}])", "m: map: expected a number, found text"},
                          Case{R"([{"when": {"reagents": 2}}])", "m: reagents: expected text, found a number"},
                          Case{R"(["hello"])", "m: a talk topic: expected an object, found text"},
                          Case{R"([{"alt": [5]}])", "m: an alt of a talk topic: expected an object, found a number"},
                          Case{R"([{"topics": [[]]}])", "m: a talk topic: expected an object, found a list"}}) {
        // A fresh world for each case lets the last check mean something: one bad condition must
        // leave no companion definitions behind, not even the one it belongs to.
        PartyWorld p;
        std::string error;
        EXPECT_FALSE(p.party.parse_companions(std::string(R"({"companions": [{"id": "m", "talk": )") + c.talk + "}]}", error))
            << c.talk;
        EXPECT_EQ(error, c.message_part) << c.talk;
        EXPECT_TRUE(p.party.definitions.empty());
    }
}

TEST(TalkTopics, ConditionsHoldByTheirTests) {
    struct Case {
        const char* when;
        // Changes the world before the condition is asked. nullptr leaves the world as the loop
        // built it, with Mira not joined.
        std::function<void(PartyWorld&)> setup;
        bool holds;
    };
    // Pushes the companion indices 0, 1, 0, 1 and so on, because the cases only need the length of
    // the list. Six entries make the party full and five do not, though just two different
    // companions are in it.
    const auto joined = [](int count) {
        return [count](PartyWorld& p) {
            for (int i = 0; i < count; ++i) p.party.joined.push_back(static_cast<std::uint32_t>(i % 2));
        };
    };
    // Puts a dead Bram at an offset from (1000, 1000). An offset of 639 on one axis counts as near
    // and 320 on both does not, although the second is shorter in a straight line, about 453. That
    // fits a limit on the sum of the axes, where 320 + 320 = 640 is already too far. The third
    // case is close by but on another map.
    const auto fallen_bram = [](std::int32_t dx, std::int32_t dy, std::uint8_t map) {
        return [=](PartyWorld& p) {
            Actor& b = p.member(1, bram, member_state::dead, 1000 + dx, 1000 + dy);
            b.mapnum = map;
        };
    };
    // Levelling counts as on only when it is both enabled and started. The cases switch off one at
    // a time, and {"leveling": false} must hold for either.
    const auto levelling = [](bool on, bool started) {
        return [=](PartyWorld& p) {
            p.w.leveling->enabled = on;
            p.w.leveling->started = started;
        };
    };
    const auto flags = [](PartyWorld& p) {
        p.party.records[0].flags = {"met", "paid"};
        p.party.records[0].asked = {"hello"};
    };
    // Null, plain text and unknown keys set no test, so they hold. A yes-or-no key has three
    // states: true, false and not given, and {"in_party": false} therefore differs from {}. Lists
    // need every entry to pass: "met" with "angry" fails although "met" is set. Map -1 holds on
    // map 4, so it stands for no test of the map.
    const std::vector<Case> cases = {
        {"{}", nullptr, true},
        {"null", nullptr, true},
        {R"("in_party")", nullptr, true},
        {R"({"unknown": 5})", nullptr, true},
        {R"({"in_party": false})", nullptr, true},
        {R"({"in_party": false})", [](PartyWorld& p) { p.join(0); }, false},
        {R"({"in_party": true})", [](PartyWorld& p) { p.join(0); }, true},
        {R"({"party_full": true})", joined(6), true},
        {R"({"party_full": true})", joined(5), false},
        {R"({"waiting": true})", [](PartyWorld& p) { p.party.records[0].state = member_state::waiting; }, true},
        {R"({"joined_before": true})", nullptr, false},
        {R"({"combat": false})", nullptr, true},
        {R"({"map": 0})", nullptr, true},
        {R"({"map": 0})", [](PartyWorld& p) { p.w.map.map_number = 4; }, false},
        {R"({"map": -1})", [](PartyWorld& p) { p.w.map.map_number = 4; }, true},
        {R"({"present": ["nobody"]})", nullptr, false},
        {R"({"present": "bram"})", [](PartyWorld& p) { p.join(1); }, true},
        {R"({"present": ["bram", "nobody"]})", [](PartyWorld& p) { p.join(1); }, false},
        {R"({"absent": ["nobody"]})", nullptr, true},
        {R"({"absent": "bram"})", [](PartyWorld& p) { p.join(1); }, false},
        {R"({"flag": ["met", "paid"], "not_flag": "angry"})", flags, true},
        {R"({"flag": ["met", "angry"]})", flags, false},
        {R"({"not_flag": "paid"})", flags, false},
        {R"({"asked": "hello", "not_asked": "bye"})", flags, true},
        {R"({"not_asked": "hello"})", flags, false},
        {R"({"step_done": "gate"})", nullptr, false},
        {R"({"step_not_done": ["gate", "ring"]})", nullptr, true},
        {R"({"reagents": "ok"})", nullptr, false},
        {R"({"not_reagents": "ok"})", nullptr, true},
        {R"({"reagents": "ok"})", levelling(true, true), false},
        {R"({"leveling": false})", levelling(true, false), true},
        {R"({"leveling": false})", levelling(false, true), true},
        {R"({"leveling": true})", levelling(true, true), true},
        {R"({"leveling": false})", levelling(true, true), false},
        {R"({"dead_ally": true})", fallen_bram(639, 0, 0), true},
        {R"({"dead_ally": true})", fallen_bram(320, -320, 0), false},
        {R"({"dead_ally": true})", fallen_bram(10, 10, 7), false},
        {R"({"dead_ally": false})", nullptr, true},
    };
    for (const Case& c : cases) {
        PartyWorld p;
        // Mira is the companion asked about, index 0 below. She and actor 1 are placed before the
        // setup runs, so that a setup can build on them or change what they rely on.
        p.member(0, mira).mapnum = 0;
        p.t.add_actor(1, 1, 900, 900, 0);
        // A std::function made from nullptr is empty, and calling an empty one throws.
        if (c.setup) c.setup(p);
        const TopicCondition when = Party::topic_condition(json::parse(c.when));
        testing::internal::CaptureStderr();  // the critical path's files are not there
        EXPECT_EQ(p.party.topic_available(0, when), c.holds) << c.when;
        testing::internal::GetCapturedStderr();
    }
}

// A critical path whose one step "gate" is done.
struct GateDone : CritPathHooks {
    bool load_file(const std::string&, std::string&) override { return true; }
    std::size_t step_count() const override { return 1; }
    // The result is an index into the list that settled_done_steps() returns, so both must agree
    // with step_count(): one step, index 0. Any other id gives -1.
    std::int32_t find_step(std::string_view id) const override { return id == "gate" ? 0 : -1; }
    std::vector<bool> settled_done_steps(WorldObjects&, WorldMap&, WorldProcesses&) const override {
        return {true};
    }
};

TEST(TalkTopics, StepConditionsAskTheCriticalPath) {
    PartyWorld p;
    p.member(0, mira);
    // Must be set before the first condition is asked, so that the party builds this path and not
    // its usual one.
    p.party.make_crit_path = [] { return std::make_unique<GateDone>(); };
    EXPECT_TRUE(p.party.topic_available(0, Party::topic_condition(json::parse(R"({"step_done": "gate"})"))));
    // One unknown step is enough to fail the list even though "gate" is done. An unknown step
    // counts as not done, which is also why {"step_not_done": "x"} holds.
    EXPECT_FALSE(p.party.topic_available(0, Party::topic_condition(json::parse(R"({"step_done": ["gate", "x"]})"))));
    EXPECT_TRUE(p.party.topic_available(0, Party::topic_condition(json::parse(R"({"step_not_done": "x"})"))));
    EXPECT_FALSE(p.party.topic_available(0, Party::topic_condition(json::parse(R"({"step_not_done": "gate"})"))));
}

}  // namespace
}  // namespace vr
