#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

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
    for (std::int32_t key = 1; key <= kKeyF12; ++key)
        for (std::int32_t mods = 0; mods <= (kModShift | kModCtrl | kModAlt); ++mods) {
            std::vector<KeyCommand> matched;
            for (const KeyBinding& b : game_keys())
                if (key_binding_matches(b, key, mods)) matched.push_back(b.command);
            if (key >= '1' && key <= '3')
                EXPECT_EQ(matched, (std::vector{KeyCommand::level_point, KeyCommand::answer})) << key;
            else
                EXPECT_LE(matched.size(), 1u) << "key " << key << " mods " << mods;
        }
    for (const KeyBinding& b : game_keys())
        if (b.key == kKeyNone) {
            EXPECT_EQ(b.command, KeyCommand::none) << b.doc.help_key;
        }
}

TEST(InputTables, ModifiersAndRepeatsDecideWhetherABoundKeyRuns) {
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
        for (const KeyBinding& b : game_keys())
            if (key_binding_matches(b, key, mods)) return b.command;
        return KeyCommand::none;
    };
    EXPECT_EQ(command('r', 0), KeyCommand::recall);
    EXPECT_EQ(command('r', kModShift), KeyCommand::roofs);
    EXPECT_EQ(command(kKeyLeft, kModShift), KeyCommand::walk);
    EXPECT_EQ(command(kKeyLeft, kModAlt | kModCtrl), KeyCommand::scroll_camera);
}

TEST(InputTables, EachPadButtonHasOneBindingWithAndOneWithoutLB) {
    for (std::int32_t button = 0; button <= kMaxControllerButton; ++button)
        for (const bool lb : {false, true}) {
            std::int32_t matched = 0;
            for (const PadBinding& b : game_pad_buttons())
                matched += b.button >= 0 && button >= b.button && button <= b.last_button && b.with_lb == lb;
            EXPECT_LE(matched, 1) << "button " << button << " lb " << lb;
        }
    EXPECT_EQ(find_pad_binding(game_pad_buttons(), 12, true)->command, PadCommand::quick_load);
    EXPECT_EQ(find_pad_binding(game_pad_buttons(), 12, false)->command, PadCommand::zoom);
    EXPECT_EQ(find_pad_binding(game_pad_buttons(), 4, false), nullptr);  // Back: every context's own
}

// The contexts that take every key (the help, the atlas) or every release decide by table too; a
// binding that declines a repeat leaves it to the atlas.
TEST(InputTables, ReleasesHelpAndAtlasKeysRunTheirContextsCommands) {
    const auto released = [](std::int32_t key, std::int32_t mods) {
        std::vector<KeyCommand> matched;
        for (const KeyBinding& b : key_releases())
            if (key_binding_matches(b, key, mods)) matched.push_back(b.command);
        return matched;
    };
    EXPECT_EQ(released(' ', kModShift), (std::vector{KeyCommand::end_skip_hold, KeyCommand::release_jump}));
    EXPECT_EQ(released(kKeyLeft, kModAlt), std::vector{KeyCommand::release_arrow});
    EXPECT_EQ(released(kKeyEnter, 0), std::vector{KeyCommand::end_skip_hold});
    EXPECT_TRUE(released('c', 0).empty());

    struct Case {
        std::span<const KeyBinding> table;
        std::int32_t key, mods;
        bool repeat;
        KeyCommand expected;  // none: no binding runs
    };
    for (const Case& c : {
             Case{atlas_keys(), kKeyTab, 0, false, KeyCommand::close_atlas},
             Case{atlas_keys(), 'm', kModCtrl, false, KeyCommand::close_atlas},
             Case{atlas_keys(), kKeyEscape, 0, true, KeyCommand::none},
             Case{atlas_keys(), kKeyLeft, 0, false, KeyCommand::none},
             Case{help_keys(), kKeyLeft, 0, true, KeyCommand::previous_help_page},
             Case{help_keys(), kKeyPageDown, kModShift, false, KeyCommand::next_help_page},
             Case{help_keys(), ' ', 0, false, KeyCommand::next_help_page},
             Case{help_keys(), kKeyEscape, 0, false, KeyCommand::none},
         }) {
        const KeyBinding* b = running_key_binding(c.table, test::key(c.key, c.mods, c.repeat));
        EXPECT_EQ(b ? b->command : KeyCommand::none, c.expected) << c.key << " " << c.mods << " " << c.repeat;
    }
}

TEST(InputTables, EachPadContextBindsAButtonOnceAndLeavesTheRestToItsFallback) {
    const std::span<const PadBinding> tables[] = {modal_pad_buttons(), skip_prompt_pad_buttons(),
                                                  skip_question_pad_buttons(), atlas_pad_buttons(),
                                                  help_pad_buttons(), pad_button_releases()};
    for (std::size_t t = 0; t < std::size(tables); ++t)
        for (std::int32_t button = 0; button <= kMaxControllerButton; ++button) {
            std::int32_t matched = 0;
            for (const PadBinding& b : tables[t]) matched += button >= b.button && button <= b.last_button;
            EXPECT_LE(matched, 1) << "table " << t << " button " << button;
        }
    const auto command = [](std::span<const PadBinding> table, std::int32_t button) {
        const PadBinding* b = find_pad_binding(table, button, false);
        return b ? b->command : PadCommand::none;
    };
    EXPECT_EQ(command(modal_pad_buttons(), 14), PadCommand::key_arrow);
    EXPECT_EQ(command(modal_pad_buttons(), 2), PadCommand::none);  // X: a window has no use for it
    EXPECT_EQ(command(skip_prompt_pad_buttons(), 1), PadCommand::key_escape);
    EXPECT_EQ(command(skip_question_pad_buttons(), 6), PadCommand::none);
    EXPECT_EQ(command(atlas_pad_buttons(), 11), PadCommand::zoom_atlas);
    EXPECT_EQ(command(help_pad_buttons(), 9), PadCommand::previous_help_page);
    EXPECT_EQ(command(help_pad_buttons(), 1), PadCommand::none);  // B closes the help
    EXPECT_EQ(command(pad_button_releases(), 4), PadCommand::back_release);
    EXPECT_EQ(command(pad_button_releases(), 10), PadCommand::none);  // RB acts when pressed
}

TEST(InputTables, APressMatchesItsContextAndADoubleClickAlsoItsPress) {
    std::vector<PointerCommand> left_double, middle, right_press;
    for (const PointerBinding& b : pointer_gestures()) {
        if (pointer_binding_matches(b, PointerContext::world, 0, true)) left_double.push_back(b.command);
        if (pointer_binding_matches(b, PointerContext::world, 1, false)) middle.push_back(b.command);
        if (pointer_binding_matches(b, PointerContext::world, 2, false)) right_press.push_back(b.command);
    }
    EXPECT_EQ(left_double, (std::vector{PointerCommand::select, PointerCommand::use}));
    EXPECT_EQ(middle, std::vector{PointerCommand::walk_there});
    EXPECT_TRUE(right_press.empty());
}

TEST(UsageParagraph, WrapsBetweenWordsKeepingEachKeyWithItsFirstWord) {
    struct Case {
        std::vector<std::string> phrases;
        std::size_t width;
        const char* expected;
    };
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
