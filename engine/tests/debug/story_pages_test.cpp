// The story page (chapters and the options of a jump) and the critical-path page (step states and
// the overrides that jump the path or mark steps done).
#include <gtest/gtest.h>

#include <filesystem>

#include "gamedata/settings.h"
#include "growth/leveling.h"
#include "page_fixture.h"
#include "party/party.h"

namespace vr::test {
namespace {

// Drives two debug pages through their menu rows: the story page, which picks a chapter and sets
// how the jump treats virtues, companions and levelling, and the critical-path page, which
// overrides the state of story steps. Both read the same critical path, where done_through and
// marked_done decide which step is open and so which chapter is the current one. The tests fill
// the tools' chapters and steps by hand instead of loading files. Choosing a chapter here just
// sets pending_chapter and closes the menu, so no jump takes place.
class StoryPage : public DebugPageGame {
protected:
    // Three chapters: one from a new game, two from checkpoints; the path at step 0 of three.
    void three_chapters() {
        const auto chapter = [](const std::string& id, const std::string& title, const char* checkpoint,
                                std::int32_t step, std::int32_t level) {
            StoryChapter c;
            c.id = id;
            c.title = title;
            c.checkpoint = checkpoint;
            c.step = step;
            c.level = level;
            return c;
        };
        // The last title has 120 letters, longer than a row can show.
        tools.chapters = {chapter("start", "From the start", "", 0, 2), chapter("mid", "Midway", "c1", 1, 4),
                          chapter("end", std::string(120, 'e'), "c2", 2, 8)};
        // No such file exists yet; a test that wants a pack writes one under this name.
        tools.pack_path = (data.path() / "none.vrs").string();
        // One step for each chapter, matching their step numbers 0, 1 and 2.
        tools.crit_path.steps.resize(3);
    }
    kit::TempDir data;
};

TEST_F(StoryPage, WithoutChaptersItSaysWhere) {
    show(tools.story_page());
    EXPECT_EQ(menu->pages.back().title, "Jump to story chapter (Enter jumps)");
    EXPECT_EQ(labels(), std::vector<std::string>{"No story data (data/story_jump.json)"});
}

TEST_F(StoryPage, WithoutAPackOnlyTheNewGameChapterJumps) {
    three_chapters();
    show(tools.story_page());
    const std::vector<std::string> l = labels();
    // The checks below index from both ends of the list, so a short list has to stop the test
    // here.
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[0] + " " + l[1], "No story checkpoints in this build: only a new game");
    EXPECT_EQ(l[l.size() - 4], "Chapters: the whole world as it was then");
    EXPECT_EQ(l[l.size() - 3], " 1 From the start");
    // The label is cut to 95 characters: 3 for the number and 92 of the 120 letters.
    EXPECT_EQ(l.back(), " 3 " + std::string(92, 'e'));
    // This chapter has no checkpoint, so it needs no pack and shows its level while the others are
    // missing.
    EXPECT_EQ(value(" 1 From the start"), "now, level 2");
    EXPECT_EQ(value(" 2 Midway"), "(missing)");

    press(" 2 Midway", {kKeyEnter});
    // Enter on a missing chapter does nothing and leaves the menu open.
    EXPECT_EQ(tools.pending_chapter, -1);
    EXPECT_NE(tools.find_menu(), nullptr);

    // With a pack file at hand every chapter jumps; the current one follows the path.
    data.write("none.vrs", {1});
    // Steps 0 and 1 are now done, so step 2 is open and "now" moves to the third chapter. The
    // one-byte file above is enough, because the page asks whether the pack is there and does not
    // read it.
    tools.crit_path.done_through = 2;
    EXPECT_EQ(labels().front(), "Virtues after the jump");
    EXPECT_EQ(value(" 1 From the start"), "level 2");
    EXPECT_EQ(value(" 2 Midway"), "level 4");
    EXPECT_EQ(value(" 3 " + std::string(92, 'e')), "now, level 8");
    press(" 2 Midway", {kKeyLeft, kKeyRight});
    // The side keys change values on other rows, so here they must not start a jump by accident.
    EXPECT_EQ(tools.pending_chapter, -1);
    press(" 2 Midway", {kKeyEnter});
    EXPECT_EQ(tools.pending_chapter, 1);
    EXPECT_EQ(tools.find_menu(), nullptr);
}

TEST_F(StoryPage, OptionsCycleAndToggle) {
    three_chapters();
    party_of(world)->enabled = false;
    show(tools.story_page());
    // With the party off the row is left out altogether, which value() reports as "?".
    EXPECT_EQ(value("My companions come along"), "?");
    // Enter and Right go forward through the three values and Left goes back, and both directions
    // wrap: Enter from the last gives "keep mine", and Left from there gives "the replay's".
    const std::vector<std::pair<std::int32_t, std::string>> steps = {
        {kKeyEnter, "typical then"}, {kKeyRight, "the replay's"}, {kKeyEnter, "keep mine"},
        {kKeyLeft, "the replay's"},  {kKeyLeft, "typical then"},  {kKeyLeft, "keep mine"}};
    EXPECT_EQ(value("Virtues after the jump"), "keep mine");
    for (const auto& [k, text] : steps) {
        press("Virtues after the jump", {k});
        EXPECT_EQ(value("Virtues after the jump"), text);
    }

    // The row appears in the open page at the next refresh.
    party_of(world)->enabled = true;
    EXPECT_EQ(value("My companions come along"), "On");
    press("My companions come along", {kKeyLeft});
    EXPECT_EQ(value("My companions come along"), "Off");
    EXPECT_FALSE(tools.jump_with_companions);

    const std::string config = (data.path() / "voren.cfg").string();
    // Set before the row is pressed, because the press saves the option to this file.
    Settings::instance().path = config;
    EXPECT_EQ(value("Leveling (the option)"), "Off");
    press("Leveling (the option)", {kKeyEnter});
    EXPECT_EQ(value("Leveling (the option)"), "On");
    EXPECT_TRUE(leveling_of(world)->enabled);
    EXPECT_NE(kit::read_text(config).find("leveling=1"), std::string::npos);
    press("Leveling (the option)", {kKeyRight});
    // Switching off stores "0" instead of dropping the key.
    EXPECT_EQ(Settings::instance().get_string("leveling", ""), "0");
}

// Step i is found at row i + 1, below the row that clears the overrides, so the two row helpers
// fit a page that has steps.
class StepsPage : public DebugPageGame {
protected:
    // Steps s0 ... s11; s3 is done by its own condition.
    void twelve_steps() {
        for (int i = 0; i < 12; ++i) {
            CritStep step;
            step.id = "s" + std::to_string(i);
            step.title = "Step " + std::to_string(i);
            step.milestone = false;
            // Gives one step that is done without any override, to tell "done" from "forced".
            if (i == 3) step.done_when.kind = CritCond::always;
            tools.crit_path.steps.push_back(step);
        }
        tools.crit_path.done_through = -1;
    }
    // Reads the rows as they were last built, without a refresh; call value() or step_value()
    // first when something has changed.
    std::string step_row(int i) { return menu->rows[static_cast<std::size_t>(i + 1)].label; }
    std::string step_value(int i) {
        menu->refresh();
        return menu->rows[static_cast<std::size_t>(i + 1)].text();
    }
};

TEST_F(StepsPage, WithoutStepsItSaysSo) {
    show(tools.steps_page());
    EXPECT_EQ(menu->pages.back().title, "Critical path (Enter: jump to, Right: mark done)");
    EXPECT_EQ(labels(), std::vector<std::string>{"No critical path data loaded"});
}

TEST_F(StepsPage, JumpingAndMarkingOverrideTheSteps) {
    twelve_steps();
    tools.crit_path.marked_done = {1, 6, 9};
    show(tools.steps_page());
    EXPECT_EQ(labels()[0], "Clear debug overrides");
    EXPECT_EQ(value("Clear debug overrides"), "3");
    EXPECT_EQ(step_row(0), "> Step 0");
    EXPECT_EQ(step_row(1), "x Step 1");
    EXPECT_EQ(step_row(2), "  Step 2");
    // Step 0 is the first open one. Steps 1 and 6 are marked by hand, and step 3 is done by its
    // own condition.
    const std::vector<std::string> before = {"CURRENT", "forced", "todo", "done", "todo", "todo", "forced"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(step_value(i), before[static_cast<std::size_t>(i)]) << i;

    const std::string log = press("  Step 5", {kKeyEnter});
    EXPECT_EQ(log, "debug: Jumped to step s5\n");
    EXPECT_EQ(tools.crit_path.done_through, 5);
    // Jumping back to step 5 drops the marks on 6 and 9, which would otherwise leave later steps
    // done; the mark on 1 lies before it and stays.
    EXPECT_EQ(tools.crit_path.marked_done, (std::set<std::int32_t>{1}));
    // The remaining mark counts as one override and the jump itself as the other.
    EXPECT_EQ(value("Clear debug overrides"), "2");
    // Steps before 5 are forced, except step 3, whose own condition comes first and still shows
    // "done".
    const std::vector<std::string> after = {"forced", "forced", "forced", "done", "forced", "CURRENT", "todo"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(step_value(i), after[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(step_row(4), "x Step 4");
    EXPECT_EQ(step_row(5), "> Step 5");
    // The guide follows the jump and points at the new step.
    EXPECT_EQ(tools.guide.step, 5);

    // Right marks and unmarks; Left does the same.
    press("  Step 7", {kKeyRight});
    EXPECT_TRUE(tools.crit_path.marked_done.contains(7));
    // The label's first two characters show the state, so after marking, the row has to be looked
    // up with "x ".
    press("x Step 7", {kKeyLeft});
    EXPECT_FALSE(tools.crit_path.marked_done.contains(7));
    press("  Step 8", {kKeyLeft});
    EXPECT_TRUE(tools.crit_path.marked_done.contains(8));

    // Any value above 0 will do; clearing the overrides must bring it back to 0.
    tools.watch_countdown = 7;
    press("Clear debug overrides", {kKeyRight});
    // Right marks steps on the other rows but must not clear anything here; that takes Enter.
    EXPECT_EQ(tools.crit_path.done_through, 5);
    press("Clear debug overrides", {kKeyEnter});
    EXPECT_EQ(tools.crit_path.done_through, -1);
    EXPECT_TRUE(tools.crit_path.marked_done.empty());
    EXPECT_EQ(tools.watch_countdown, 0);
}

TEST_F(StepsPage, LongLabelsAreCutAndAllDoneHasNoCurrent) {
    twelve_steps();
    tools.crit_path.steps[2].act = "Act II";
    tools.crit_path.steps[2].title = std::string(40, 't');
    tools.crit_path.steps[4].act = "Act";
    tools.crit_path.steps[4].title = std::string(37, 't');  // 2 + 4 + 37 = 43: stays whole
    // Equal to the number of steps, so all of them are done and no step is left to be the current
    // one.
    tools.crit_path.done_through = 12;
    show(tools.steps_page());
    // The whole label would have 9 + 40 = 49 characters; it is cut to 42 and two dots, 44 in all.
    EXPECT_EQ(step_row(2), "x Act II " + std::string(33, 't') + "..");
    EXPECT_EQ(step_row(2).size(), 44u);
    EXPECT_EQ(step_row(4), "x Act " + std::string(37, 't'));
    for (int i = 0; i < 12; ++i) {
        EXPECT_NE(step_value(i), "CURRENT") << i;
        EXPECT_NE(step_row(i).substr(0, 2), "> ") << i;
    }
}

}  // namespace
}  // namespace vr::test
