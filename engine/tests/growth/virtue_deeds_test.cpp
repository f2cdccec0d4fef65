/*
 * Tests how deeds written as JSON pay points into the virtues, and how endings and epilogue lines
 * follow from the result. A test builds a DeedWorld, hands it JSON through add, then drives it
 * with a global flag, story marks, debug setters and world ticks. Deeds are paid in passes that
 * run as the world steps, so the step counts decide what a test can see. The marks left by a
 * payment stop a second one and can also unlock epilogue lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "growth/virtues.h"
#include "kit/world_fixture.h"

namespace vr {
namespace {

constexpr std::int32_t honesty = 0;
constexpr std::int32_t valor = 2;
constexpr std::uint32_t flag = 100;  // the usecode global the deeds below wait for

struct DeedWorld {
    kit::TestWorld t;
    // A reference into the world that t owns, so t must stay declared before it.
    Virtues& v = *virtues_of(*t.world);
    DeedWorld() { v.enabled = true; }
    void add(const std::string& text) {
        std::string error;
        ASSERT_TRUE(v.parse(text, error)) << error;
    }
    void set_flag(std::uint16_t value) { t.world->usecode.set_globals(flag, 1, value); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : t.world->messages.channels[0]) out.push_back(line.text);
        return out;
    }
};

TEST(Deeds, PaidAtTheFirstTickAndThenEveryThirty) {
    DeedWorld w;
    w.add(R"({"deeds": [{"id": "d", "when": {"global": [100, 1]}, "pay": {"valor": 3}}]})");
    w.t.steps(1);  // the first pass: nothing holds yet
    EXPECT_EQ(w.v.values[valor], 0);
    w.set_flag(1);
    // Tick 1 already ran a pass with the flag at 0. These 29 bring the count to 30, one short of
    // the next pass, so the new flag goes unnoticed.
    w.t.steps(29);
    EXPECT_EQ(w.v.values[valor], 0);
    w.t.steps(1);  // the 31st tick runs the next pass
    EXPECT_EQ(w.v.values[valor], 3);
    EXPECT_TRUE(w.v.marks.contains("Valor/deed/d"));
    EXPECT_EQ(w.messages(), (std::vector<std::string>{"Your Valor grows."}));
    // Two more passes fall in here, at ticks 61 and 91. The condition still holds in both, so only
    // the mark keeps valor at 3.
    w.t.steps(60);
    EXPECT_EQ(w.v.values[valor], 3);  // once only
}

TEST(Deeds, PaymentsAtTheMaximumAreRecordedButNotShown) {
    DeedWorld w;
    w.add(R"({"deeds": [{"id": "both", "when": true, "pay": {"honesty": 2, "valor": 3}},
                        {"id": "full", "when": true, "pay": {"honesty": 1}, "say": "Never shown."}]})");
    // Honesty starts at its maximum of 50, so its payments add nothing. They still leave their
    // marks, and a deed that added no points keeps its "say" text to itself.
    w.v.debug_set(honesty, 50);
    w.t.steps(1);
    EXPECT_EQ(w.v.values[honesty], 50);
    EXPECT_EQ(w.v.values[valor], 3);
    EXPECT_TRUE(w.v.marks.contains("Honesty/deed/both"));
    EXPECT_TRUE(w.v.marks.contains("Valor/deed/both"));
    EXPECT_TRUE(w.v.marks.contains("Honesty/deed/full"));
    EXPECT_EQ(w.messages(), (std::vector<std::string>{"Your Valor grows."}));
    w.v.debug_set(honesty, 0);
    w.t.steps(31);
    EXPECT_EQ(w.v.values[honesty], 0);  // never paid again
}

TEST(Deeds, APromisePaysOnlyAfterItsMarkAndCountsAsBrokenUntilThen) {
    DeedWorld w;
    w.add(R"({"deeds": [{"id": "p", "mark": "promised", "when": {"global": [100, 1]}, "pay": {"honor": 2},
                         "say": "You kept your word."},
                        {"id": "e", "mark": "empty", "when": true, "pay": {}}]})");
    // The condition holds, but the mark "promised" is not set yet, so the first pass pays nothing
    // and no promise counts as broken.
    w.set_flag(1);
    w.t.steps(1);
    EXPECT_EQ(w.v.total(), 0);
    EXPECT_EQ(w.v.broken_promises(), 0);
    w.v.set_story_mark("empty");  // a promise with nothing to pay is always broken
    w.v.set_story_mark("promised");
    w.set_flag(0);
    EXPECT_EQ(w.v.broken_promises(), 2);
    // Ticks 2 to 31 hold one pass, at tick 31, and it finds the flag at 0. The next 30 ticks reach
    // the pass at tick 61, where the flag is 1 and the promise pays.
    w.t.steps(30);
    EXPECT_EQ(w.v.total(), 0);
    w.set_flag(1);
    w.t.steps(30);
    EXPECT_EQ(w.v.values[5], 2);
    EXPECT_EQ(w.messages(), (std::vector<std::string>{"You kept your word."}));
    EXPECT_EQ(w.v.broken_promises(), 1);
}

TEST(Deeds, AStoryJumpMarksSatisfiedDeedsPaid) {
    DeedWorld w;
    w.add(R"({"deeds": [{"id": "a", "when": true, "pay": {"honesty": 2, "valor": 3}},
                        {"id": "b", "when": false, "pay": {"valor": 3}},
                        {"id": "c", "mark": "m", "when": true, "pay": {"valor": 3}}]})");
    // A start of 20 makes a wrongly paid deed visible, since valor would then read 23.
    w.v.debug_set(valor, 20);
    w.v.enabled = false;  // not asked
    EXPECT_EQ(w.v.pay_deeds_so_far(), 2);
    EXPECT_EQ(w.v.pay_deeds_so_far(), 0);
    w.v.enabled = true;
    // The first tick runs a pass with the feature on. Deed "a" holds and would pay now, so
    // unchanged values and an empty queue show that it was already marked as paid.
    w.t.steps(1);
    EXPECT_EQ(w.v.values[valor], 20);
    EXPECT_EQ(w.v.values[honesty], 0);
    EXPECT_TRUE(w.v.pending_gains.empty());
    EXPECT_TRUE(w.messages().empty());
}

TEST(Deeds, OffTheyRestWhileTheOverlayStillEmpties) {
    DeedWorld w;
    w.add(R"({"deeds": [{"id": "d", "when": true, "pay": {"valor": 3}}]})");
    w.v.add_points(honesty, 2, "");
    // This label would only reach age 45 in the 40 ticks below, short of the 84 a label lives, so
    // it goes because the feature is off and not because of its age.
    w.v.shown_gains.push_back({1, 1, 5});
    w.v.enabled = false;
    w.t.steps(40);
    EXPECT_EQ(w.v.values[valor], 0);
    EXPECT_TRUE(w.v.pending_gains.empty());
    EXPECT_TRUE(w.v.shown_gains.empty());
    EXPECT_EQ(w.v.deed_countdown, 0);  // the countdown runs only while on
}

TEST(Endings, ChosenByTotalAndInfamy) {
    struct Case {
        const char* what;
        std::int32_t total, infamy, broken;
        const char* id;
    };
    // An outcome is mostly bad when infamy is greater than the total: 31 against 30 is, 30 against
    // 30 is not. Otherwise endings flagged mostly_bad are passed over, and the first remaining one
    // whose limits fit wins.
    const Case cases[] = {
        {"mostly good: bad endings skipped", 30, 10, 0, "good"},
        {"mostly bad: all in list order", 30, 31, 0, "dark"},
        {"bad equal to the total is not mostly bad", 30, 30, 0, "good"},
        {"two broken promises count six", 6, 0, 2, "six"},
        {"max_infamy 0 takes only a clean record", 5, 0, 0, "clean"},
        {"nothing fits: the last one", 1, 0, 0, "last"},
    };
    for (const Case& c : cases) {
        DeedWorld w;
        w.add(R"({"endings": [
            {"id": "dark", "mostly_bad": true, "min_infamy": 1},
            {"id": "good", "min_total": 20, "min_infamy": 1},
            {"id": "six", "min_total": 5, "min_infamy": 6, "max_infamy": 6},
            {"id": "clean", "min_total": 5, "max_infamy": 0},
            {"id": "last", "min_total": 1000, "mostly_bad": true}],
            "deeds": [{"id": "p1", "mark": "m1", "when": false, "pay": {}},
                      {"id": "p2", "mark": "m2", "when": false, "pay": {}}]})");
        w.v.debug_set(valor, c.total);
        w.v.debug_set_infamy(c.infamy);
        // A marked deed that is not paid is a broken promise, worth 3 infamy here. Two give 6,
        // which just fits the 6 to 6 window of "six".
        if (c.broken > 0) w.v.set_story_mark("m1");
        if (c.broken > 1) w.v.set_story_mark("m2");
        const auto ending = w.v.pick_ending();
        ASSERT_TRUE(ending) << c.what;
        EXPECT_EQ(ending->id, c.id) << c.what;
    }
    DeedWorld none;
    EXPECT_FALSE(none.v.pick_ending());
    EXPECT_TRUE(none.v.epilogue().empty());
}

TEST(Endings, HugePromisePointsKeepTheInfamyInRange) {
    DeedWorld w;
    w.add(R"({"vice": {"broken_promise": 2147483647},
              "endings": [{"id": "worst", "min_infamy": 2147483647}, {"id": "other"}],
              "deeds": [{"id": "p1", "mark": "m1", "when": false, "pay": {}},
                        {"id": "p2", "mark": "m2", "when": false, "pay": {}}]})");
    w.v.set_story_mark("m1");
    w.v.set_story_mark("m2");
    // The sum would be 5 plus twice 2147483647, far past 32 bits. It has to stop at the maximum,
    // because "worst" asks for exactly that much and a wrapped sum would fall through to "other".
    w.v.debug_set_infamy(5);
    EXPECT_EQ(w.v.pick_ending()->id, "worst");
}

TEST(Endings, TheEpilogueLines) {
    DeedWorld w;
    w.add(R"({"endings": [{"id": "e", "title": "The End", "text": ["One.", "Two."]}],
              "epilogue": [{"key": "mark/a", "text": "A was done."}, {"key": "Honesty/deed/x", "text": "X paid."},
                           {"key": "mark/b", "text": ""}, {"key": "mark/c", "text": "C, never."}]})");
    // The title line starts with "+" and text lines with "}". With no epilogue key held, the
    // separator is left out too.
    EXPECT_EQ(w.v.epilogue(), (std::vector<std::string>{"+The End", "}One.", "}Two."}));
    w.v.set_story_mark("a");
    w.v.set_story_mark("b");
    w.v.marks.insert("Honesty/deed/x");
    // Held entries follow the separator in list order. "mark/b" is held but has an empty text, and
    // "mark/c" was never set, so neither adds a line.
    EXPECT_EQ(w.v.epilogue(),
              (std::vector<std::string>{"+The End", "}One.", "}Two.", "}&----------", "}A was done.", "}X paid."}));
}

}  // namespace
}  // namespace vr
