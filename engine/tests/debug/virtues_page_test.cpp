// The virtues page: scores stepped by five and typed, the "All" rows, the infamy, the forced world
// stage and the story marks.
#include <gtest/gtest.h>

#include <algorithm>

#include "growth/virtues.h"
#include "page_fixture.h"
#include "story/world_stages.h"

namespace vr::test {
namespace {

// Drives the virtues debug page by key presses and typed text, then checks the live scores and the
// text the rows show. The fixture opens the page and keeps a reference to the world's virtues, so
// a test can set a score directly, press keys on a row found by its label, and read the effect
// from either side. Rows are addressed by label text, so renaming one on the page breaks the tests
// that use it. Each test gets a fresh fixture, and no score, mark or forced stage carries over.
class VirtuesPage : public DebugPageGame {
protected:
    VirtuesPage() { show(tools.virtues_page()); }
    // Member initialisers run before the constructor body, so this is bound before the page is
    // shown. The dereference needs a world that has virtues.
    Virtues& v = *virtues_of(world);
};

TEST_F(VirtuesPage, ScoresStepByFiveWithinTheMaximum) {
    EXPECT_EQ(menu->pages.back().title, "Virtues (Left down, Right up 5)");
    // The score rows come first, in the order of v.values: Valor is entry 2 in the cases below.
    EXPECT_EQ(labels()[0], "Honesty");
    EXPECT_EQ(labels()[7], "Humility");
    struct Case {
        std::int32_t score;
        std::vector<std::int32_t> keys;
        std::int32_t after;
    };
    // Enter steps up like Right. Results are held between 0 and the maximum: 48 + 5 = 53 becomes
    // 50, 3 - 5 = -2 becomes 0, a typed 77 becomes 50 and a typed -4 becomes 0.
    const std::vector<Case> cases = {
        {48, {kKeyRight}, 50}, {48, {kKeyEnter}, 50}, {3, {kKeyLeft}, 0},     {20, {kKeyLeft, kKeyLeft}, 10},
        {20, {'7', '7', kKeyEnter}, 50}, {20, {'0', kKeyEnter}, 0},          {20, {'-', '4', kKeyEnter}, 0},
    };
    for (const Case& c : cases) {
        v.values[2] = c.score;
        press("Valor", c.keys);
        EXPECT_EQ(v.values[2], c.after) << c.score;
    }
    // The last case typed -4, which left the score at 0.
    EXPECT_EQ(value("Valor"), "0 of 50");
}

TEST_F(VirtuesPage, AllRowsAndTheTotal) {
    // An odd maximum shows the rounding, as half of 51 is 25.5 and the row must give 25. It also
    // proves that the rows read the maximum rather than assume 50.
    v.maximum = 51;
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"All to half", 25}, {"All near the top (glowing)", 45}, {"All to the maximum", 51}, {"All to 0", 0}};
    for (const auto& [label, score] : cases) {
        // Each target differs from the one before it, so a Right that wrongly acted would show up
        // as a change here.
        const auto before = v.values;
        press(label, {kKeyRight});  // rows without a value take Enter only
        EXPECT_EQ(v.values, before) << label;
        press(label, {kKeyEnter});
        for (std::int32_t s : v.values) EXPECT_EQ(s, score) << label;
    }
    // The last case left every score at 0. The total is out of 8 scores times 50, and it is still
    // shown while the virtues are off.
    v.maximum = 50;
    v.enabled = false;
    EXPECT_EQ(value("Total"), "0 of 400 (Virtues off)");
    v.enabled = true;
    v.values[1] = 7;
    EXPECT_EQ(value("Total"), "7 of 400");
}

TEST_F(VirtuesPage, InfamyNeverGoesBelowZero) {
    press("Infamy (Left down, Right up)", {kKeyLeft});
    EXPECT_EQ(v.infamy(), 0);
    // Two Rights add 2 and the Enter adds nothing, unlike on a score row, where Enter steps up.
    press("Infamy (Left down, Right up)", {kKeyRight, kKeyRight, kKeyEnter});
    EXPECT_EQ(v.infamy(), 2);
    type("Infamy (Left down, Right up)", "7");
    EXPECT_EQ(value("Infamy (Left down, Right up)"), "7");
    // With this deed's mark set, the row reports one broken promise beside the stored 7 instead of
    // adding it in.
    Deed promise;
    promise.id = "p";
    promise.mark = "promised";
    promise.pay = {{0, 1}};
    v.deeds = {promise};
    v.set_story_mark("promised");
    EXPECT_EQ(value("Infamy (Left down, Right up)"), "7 +1 broken promises");
    press("Clear infamy", {kKeyEnter});
    EXPECT_EQ(v.infamy(), 0);
    v.values[0] = 9;
    press("Reset all (scores, deeds paid, infamy, marks)", {kKeyEnter});
    EXPECT_EQ(v.values[0], 0);
    EXPECT_FALSE(v.has_story_mark("promised"));
}

TEST_F(VirtuesPage, TheStageIsForcedStepByStep) {
    WorldStages& stages = *stages_of(world);
    v.enabled = true;
    const std::string label = "World stage (Left/Right: force)";
    EXPECT_EQ(value(label), "0 (auto: 0)");
    // A forced stage of -1 means automatic. The first Right therefore gives stage 0, and the fifth
    // stays at 3, the highest stage.
    for (const std::int32_t expected : {0, 1, 2, 3, 3}) {
        press(label, {kKeyRight});
        EXPECT_EQ(stages.forced_stage, expected);
    }
    press(label, {kKeyLeft});
    EXPECT_EQ(value(label), "2 (forced)");
    press(label, {kKeyEnter});
    EXPECT_EQ(stages.forced_stage, -1);
    EXPECT_EQ(value(label), "0 (auto: 0)");
    // Right forces stage 0, and Left from there goes back to automatic instead of stopping at 0.
    press(label, {kKeyRight, kKeyLeft});
    EXPECT_EQ(stages.forced_stage, -1);
    // Typed values are held to the range -1 to 3, so 9 forces stage 3 and -7 means automatic.
    type(label, "9");
    EXPECT_EQ(stages.forced_stage, 3);
    type(label, "-7");
    EXPECT_EQ(stages.forced_stage, -1);
    press("Greet the Avatar now", {kKeyEnter});
    EXPECT_EQ(tools.find_menu(), nullptr);
}

TEST_F(VirtuesPage, TypicalScoresFollowTheCurrentChapter) {
    // Without chapters the row is absent. The page is not shown again after the chapters are set,
    // so the row has to appear by itself.
    const std::vector<std::string> without = labels();
    EXPECT_EQ(std::count(without.begin(), without.end(), "Typical for this point of the story"), 0);
    StoryChapter early;
    early.id = "early";
    early.virtues = {5, 5, 5, 5, 5, 5, 5, 5};
    StoryChapter late;
    late.id = "late";
    late.step = 2;
    late.virtues = {9, 9, 9, 9, 9, 9, 9, 99};
    tools.chapters = {early, late};
    const std::string label = "Typical for this point of the story";
    // No chapter is current yet, so the row shows a question mark and Enter must leave the scores
    // alone.
    EXPECT_EQ(value(label), "?");
    press(label, {kKeyEnter});
    EXPECT_EQ(v.total(), 0);
    // Progress through step 2 reaches the chapter whose step is 2. Its last score of 99 is above
    // the maximum and must arrive as 50.
    tools.crit_path.steps.resize(3);
    tools.crit_path.done_through = 2;
    EXPECT_EQ(value(label), "late");
    press(label, {kKeyLeft, kKeyRight});
    EXPECT_EQ(v.total(), 0);
    press(label, {kKeyEnter});
    EXPECT_EQ(v.values[0], 9);
    EXPECT_EQ(v.values[7], 50);
}

TEST_F(VirtuesPage, MarksToggleOnEveryKey) {
    Deed deed;
    deed.id = "d";
    deed.mark = "oath";
    v.deeds = {deed};
    EXPECT_EQ(labels().back(), "  oath");
    EXPECT_EQ(value("  oath"), "Off");
    // Three toggles starting from Off end at On, which the last check reads from the row.
    for (const std::int32_t k : {kKeyEnter, kKeyLeft, kKeyRight}) {
        const bool was = v.has_story_mark("oath");
        press("  oath", {k});
        EXPECT_NE(v.has_story_mark("oath"), was) << k;
    }
    EXPECT_EQ(value("  oath"), "On");
}

// Uses the base fixture, because the reference held by VirtuesPage would dangle once the virtues
// are reset.
TEST_F(DebugPageGame, VirtuesPageIsEmptyWithoutVirtues) {
    world.virtues.reset();
    show(tools.virtues_page());
    EXPECT_TRUE(labels().empty());
}

}  // namespace
}  // namespace vr::test
