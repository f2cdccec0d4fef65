/*
 * Checks the tables that turn key, pad and pointer input into GameCommand values, and the lookup
 * functions that read them, without starting a game. Some tests sweep a range of keys or buttons
 * over a table to find input claimed twice; others sample single presses and releases with given
 * modifiers and repeats. One test goes the other way, from the table rows back through the
 * lookups, to show that a row naming a command can be reached. The last test covers the wrapping
 * of the usage text.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "gamemode/game_command.h"
#include "gamemode/input_doc.h"
#include "gamemode/key_bindings.h"
#include "gamemode/pad_bindings.h"
#include "gamemode/pointer_bindings.h"
#include "input_events.h"

namespace vr {
namespace {

// A new line in a table must not quietly take a key from a binding further down: every key with
// every modifier matches one binding at most, save the digits 1 to 3, which the level-up prompt may
// decline to the answers.
TEST(InputTables, EachKeyAndModifiersMatchOneBindingAtMost) {
    // The modifier loop counts up to the three flags combined, so it passes through combinations
    // such as Shift with Alt as well as the single flags.
    for (std::int32_t key = 1; key <= kKeyF12; ++key)
        for (std::int32_t mods = 0; mods <= (kModShift | kModCtrl | kModAlt); ++mods) {
            std::vector<GameCommand> matched;
            for (const KeyBinding& b : game_keys())
                if (key_binding_matches(b, key, mods)) matched.push_back(b.command);
            // The whole list is compared, so under every modifier the digits must match both rows
            // and in this order: level_point has to stand before answer in the table.
            if (key >= '1' && key <= '3')
                EXPECT_EQ(matched, (std::vector{GameCommand::level_point, GameCommand::answer})) << key;
            else
                EXPECT_LE(matched.size(), 1u) << "key " << key << " mods " << mods;
        }
    // A row whose key is kKeyNone is not reached by a press, so it must not name a command. The
    // failure prints doc.help_key because such a row has no key to show.
    for (const KeyBinding& b : game_keys())
        if (b.key == kKeyNone) {
            EXPECT_EQ(b.command, GameCommand::none) << b.doc.help_key;
        }
}

TEST(InputTables, ModifiersAndRepeatsDecideWhetherABoundKeyRuns) {
    // The first row that matches decides, and the search stops there even if that row declines the
    // press. "taken" therefore means that a row claims the key but does not run for these
    // modifiers or this repeat, while "free" means that no row claims it.
    const auto runs = [](std::int32_t key, std::int32_t mods, bool repeat) {
        for (const KeyBinding& b : game_keys())
            if (key_binding_matches(b, key, mods))
                return std::string(key_binding_runs(b, test::key(key, mods, repeat)) ? "runs" : "taken");
        return std::string("free");
    };
    struct Case {
        std::int32_t key, mods;
        bool repeat;
        const char* expected;
    };
    for (const Case& c : {
             // Matching and running are separate questions: C with Ctrl is matched by its row but
             // not run, whereas X without Alt is not matched at all. Plus accepts a repeat, C and
             // F1 do not.
             Case{'c', 0, false, "runs"}, Case{'c', kModShift, false, "runs"},
             Case{'c', kModCtrl, false, "taken"}, Case{'c', 0, true, "taken"},
             Case{'+', 0, true, "runs"}, Case{'+', kModAlt, false, "taken"},
             Case{kKeyF1, kModCtrl, false, "runs"}, Case{kKeyF1, 0, true, "taken"},
             Case{kKeyEscape, kModCtrl, true, "runs"}, Case{kKeyTab, kModCtrl, false, "taken"},
             Case{'x', kModAlt, false, "runs"}, Case{'x', 0, false, "free"}, Case{'q', 0, false, "free"},
         })
        EXPECT_EQ(runs(c.key, c.mods, c.repeat), c.expected) << c.key << " " << c.mods << " " << c.repeat;
    // Shift turns R from the recall item into the roof switch; Alt turns the arrows from walking to
    // scrolling.
    const auto command = [](std::int32_t key, std::int32_t mods) {
        // Returns the command of the first matching row without asking whether it would run, since
        // only the choice between rows matters here.
        for (const KeyBinding& b : game_keys())
            if (key_binding_matches(b, key, mods)) return b.command;
        return GameCommand::none;
    };
    EXPECT_EQ(command('r', 0), GameCommand::recall);
    EXPECT_EQ(command('r', kModShift), GameCommand::roofs);
    EXPECT_EQ(command(kKeyLeft, kModShift), GameCommand::walk);
    EXPECT_EQ(command(kKeyLeft, kModAlt | kModCtrl), GameCommand::scroll_camera);
}

TEST(InputTables, EachPadButtonHasOneBindingWithAndOneWithoutLB) {
    for (std::int32_t button = 0; button <= kMaxControllerButton; ++button)
        for (const bool lb : {false, true}) {
            std::int32_t matched = 0;
            // A row with a negative button is left out by the first condition. Without it, a row
            // from -1 to 0 would count as a claim on button 0.
            for (const PadBinding& b : game_pad_buttons())
                matched += b.button >= 0 && button >= b.button && button <= b.last_button && b.with_lb == lb;
            EXPECT_LE(matched, 1) << "button " << button << " lb " << lb;
        }
    // The same button gives two commands, so the last argument has to pick the row.
    EXPECT_EQ(find_pad_binding(game_pad_buttons(), 12, true)->command, GameCommand::quick_load);
    EXPECT_EQ(find_pad_binding(game_pad_buttons(), 12, false)->command, GameCommand::zoom_out);
    EXPECT_EQ(find_pad_binding(game_pad_buttons(), 4, false), nullptr);  // Back: every context's own
}

// The contexts that take every key (the help, the atlas) or every release decide by table too; a
// binding that declines a repeat leaves it to the atlas.
TEST(InputTables, ReleasesHelpAndAtlasKeysRunTheirContextsCommands) {
    // Collects all the matches rather than the first, because a release runs every row that it
    // matches. Space needs this: letting it go ends both the skip hold and the jump.
    const auto released = [](std::int32_t key, std::int32_t mods) {
        std::vector<GameCommand> matched;
        for (const KeyBinding& b : key_releases())
            if (key_binding_matches(b, key, mods)) matched.push_back(b.command);
        return matched;
    };
    EXPECT_EQ(released(' ', kModShift), (std::vector{GameCommand::end_skip_hold, GameCommand::release_jump}));
    // Alt does not change what the release of an arrow means, so an arrow pressed alone and let go
    // under Alt is still released.
    EXPECT_EQ(released(kKeyLeft, kModAlt), std::vector{GameCommand::release_arrow});
    EXPECT_EQ(released(kKeyEnter, 0), std::vector{GameCommand::end_skip_hold});
    EXPECT_TRUE(released('c', 0).empty());

    struct Case {
        std::span<const KeyBinding> table;
        std::int32_t key, mods;
        bool repeat;
        GameCommand expected;  // none: no binding runs
    };
    for (const Case& c : {
             Case{atlas_keys(), kKeyTab, 0, false, GameCommand::close_atlas},
             Case{atlas_keys(), 'm', kModCtrl, false, GameCommand::close_atlas},
             Case{atlas_keys(), kKeyEscape, 0, true, GameCommand::none},
             Case{atlas_keys(), kKeyLeft, 0, false, GameCommand::none},
             Case{help_keys(), kKeyLeft, 0, true, GameCommand::previous_help_page},
             Case{help_keys(), kKeyPageDown, kModShift, false, GameCommand::next_help_page},
             Case{help_keys(), ' ', 0, false, GameCommand::next_help_page},
             Case{help_keys(), kKeyEscape, 0, false, GameCommand::none},
         }) {
        // running_key_binding gives null when no row runs. That is mapped to none, so the cases
        // expecting none pass whether the key is unbound or its row declines the press, as with
        // the repeated Escape in the atlas.
        const KeyBinding* b = running_key_binding(c.table, test::key(c.key, c.mods, c.repeat));
        EXPECT_EQ(b ? b->command : GameCommand::none, c.expected) << c.key << " " << c.mods << " " << c.repeat;
    }
}

TEST(InputTables, EachPadContextBindsAButtonOnceAndLeavesTheRestToItsFallback) {
    const std::span<const PadBinding> tables[] = {modal_pad_buttons(), skip_prompt_pad_buttons(),
                                                  skip_question_pad_buttons(), atlas_pad_buttons(),
                                                  help_pad_buttons(), pad_button_releases()};
    for (std::size_t t = 0; t < std::size(tables); ++t)
        for (std::int32_t button = 0; button <= kMaxControllerButton; ++button) {
            std::int32_t matched = 0;
            // with_lb is ignored here, unlike in the game's own table: one row with LB and one
            // without for the same button would count as 2 and fail.
            for (const PadBinding& b : tables[t]) matched += button >= b.button && button <= b.last_button;
            EXPECT_LE(matched, 1) << "table " << t << " button " << button;
        }
    const auto command = [](std::span<const PadBinding> table, std::int32_t button) {
        const PadBinding* b = find_pad_binding(table, button, false);
        return b ? b->command : GameCommand::none;
    };
    EXPECT_EQ(command(modal_pad_buttons(), 14), GameCommand::key_arrow);
    EXPECT_EQ(command(modal_pad_buttons(), 2), GameCommand::none);  // X: a window has no use for it
    EXPECT_EQ(command(skip_prompt_pad_buttons(), 1), GameCommand::key_escape);
    EXPECT_EQ(command(skip_question_pad_buttons(), 6), GameCommand::none);
    EXPECT_EQ(command(atlas_pad_buttons(), 11), GameCommand::zoom_atlas);
    EXPECT_EQ(command(help_pad_buttons(), 9), GameCommand::previous_help_page);
    EXPECT_EQ(command(help_pad_buttons(), 1), GameCommand::none);  // B closes the help
    EXPECT_EQ(command(pad_button_releases(), 4), GameCommand::back_release);
    EXPECT_EQ(command(pad_button_releases(), 10), GameCommand::none);  // RB acts when pressed
}

TEST(InputTables, APressMatchesItsContextAndADoubleClickAlsoItsPress) {
    // Each list gathers every row that matches one kind of press. The last argument marks a double
    // press, and a double click of the left button has to find the row for the plain press,
    // select, before the one for use.
    std::vector<GameCommand> left_double, middle, right_press;
    for (const PointerBinding& b : pointer_gestures()) {
        if (pointer_binding_matches(b, PointerContext::world, 0, true)) left_double.push_back(b.command);
        if (pointer_binding_matches(b, PointerContext::world, 1, false)) middle.push_back(b.command);
        if (pointer_binding_matches(b, PointerContext::world, 2, false)) right_press.push_back(b.command);
    }
    EXPECT_EQ(left_double, (std::vector{GameCommand::select, GameCommand::use}));
    EXPECT_EQ(middle, std::vector{GameCommand::walk_there});
    EXPECT_TRUE(right_press.empty());
}

// Every command is named by some table, and every binding that names one is reached by a key,
// button or press of its own: no row lies hidden behind an earlier one that takes its input.
TEST(InputTables, EveryCommandIsReachedFromEachTableThatNamesIt) {
    std::vector<bool> named(kGameCommandCount);
    // Marks the command as named even when the row was not reached, so a hidden row is reported
    // here and not a second time as a command without a table. Rows with the command none need not
    // be reachable.
    const auto reached = [&](GameCommand command, bool found, const std::string& where) {
        named[static_cast<std::size_t>(command)] = true;
        if (command != GameCommand::none) {
            EXPECT_TRUE(found) << where << " command " << static_cast<int>(command);
        }
    };
    // A press runs the first binding that matches it and runs; a release runs every one it matches.
    const std::span<const KeyBinding> presses[] = {game_keys(), answer_keys(), help_keys(), atlas_keys()};
    // Runs one step past the end of presses on purpose: with four press tables, index 4 stands for
    // key_releases, which is judged by matching alone.
    for (std::size_t t = 0; t <= std::size(presses); ++t) {
        const std::span<const KeyBinding> table = t < std::size(presses) ? presses[t] : key_releases();
        for (const KeyBinding& b : table) {
            bool found = false;
            // The address is compared, not the command, so an earlier row with the same command
            // does not count as reaching this one. One key of the row's range is enough. A row
            // with kKeyNone skips the loop and stays unreached.
            for (std::int32_t key = b.key; key != kKeyNone && key <= b.last_key; ++key)
                found = found || (t < std::size(presses) ? running_key_binding(table, test::key(key, b.held)) == &b
                                                         : key_binding_matches(b, key, b.held));
            reached(b.command, found, "key table " + std::to_string(t));
        }
    }
    const std::span<const PadBinding> pads[] = {game_pad_buttons(),       modal_pad_buttons(),
                                                skip_prompt_pad_buttons(), skip_question_pad_buttons(),
                                                atlas_pad_buttons(),       help_pad_buttons(),
                                                pad_button_releases()};
    for (std::size_t t = 0; t < std::size(pads); ++t)
        for (const PadBinding& b : pads[t]) {
            bool found = false;
            for (std::int32_t button = b.button; button >= 0 && button <= b.last_button; ++button)
                found = found || find_pad_binding(pads[t], button, b.with_lb) == &b;
            reached(b.command, found, "pad table " + std::to_string(t));
        }
    // Pointer rows are only tested against their own press, not for being first, because one
    // double click matches several rows.
    for (const PointerBinding& b : pointer_gestures())
        reached(b.command,
                pointer_binding_matches(b, b.context, b.button, b.gesture == PointerGesture::double_press),
                "pointer");
    for (std::size_t c = 1; c < kGameCommandCount; ++c) EXPECT_TRUE(named[c]) << "command " << c << " has no table";
}

TEST(UsageParagraph, WrapsBetweenWordsKeepingEachKeyWithItsFirstWord) {
    struct Case {
        std::vector<std::string> phrases;
        // Counts the whole line with its indent: "Home camera back" is 16 characters, but with the
        // 6 of the indent it makes 22 and does not fit in 20.
        std::size_t width;
        const char* expected;
    };
    // Continuation lines are indented by the 6 characters of "Keys: ". In the case of width 19,
    // "Keys: abcdefgh," takes 15 and " +/-" would fill the line exactly, yet "zoom" would then
    // stand apart from its key, so both move down.
    for (const Case& c : {
             Case{{}, 20, "Keys:"},
             Case{{"a b", "c"}, 20, "Keys: a b, c"},
             Case{{"F1 help", "Home camera back to it"}, 20,
                  "Keys: F1 help,\n      Home camera\n      back to it"},
             // "+/- zoom" does not break after the key, even where the line has room for the key alone.
             Case{{"abcdefgh", "+/- zoom"}, 19, "Keys: abcdefgh,\n      +/- zoom"},
             // A key and word wider than a line stand alone rather than being cut.
             Case{{"x", "k averyveryverylongword", "y"}, 12,
                  "Keys: x,\n      k averyveryverylongword,\n      y"},
         })
        EXPECT_EQ(usage_paragraph("Keys", c.phrases, c.width), c.expected);
}

}  // namespace
}  // namespace vr
