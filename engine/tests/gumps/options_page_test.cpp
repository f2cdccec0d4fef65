/*
 * Checks the options page of the menu: rows are looked up by label, changed by index, wheel or
 * key, and the outcome is read from the world, the settings store and the page layout.
 * OptionsWorld gives most tests a small world with an empty settings store, while the paging test
 * builds a full sample game. Stored settings and registered option rows both outlive a test, so
 * the tests clear the first and guard additions to the second with static flags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "game/game_world.h"
#include "gamedata/font.h"
#include "gamedata/settings.h"
#include "gumps/gump_fixture.h"
#include "gumps/key_codes.h"
#include "gumps/menu_gump.h"
#include "kit/loaded_sample.h"
#include "world/option_registry.h"
#include "world/world.h"

namespace vr {
namespace {

// Settings is one object for the whole process, so it is emptied on both sides: earlier values
// cannot reach this world, and those stored by change_option do not reach the next.
struct OptionsWorld : test::GumpWorld {
    OptionsWorld() { Settings::instance().values.clear(); }
    ~OptionsWorld() { Settings::instance().values.clear(); }
    MenuGump& open() { return w.open_menu(MenuPage::options); }
};

// Gives the index that change_option and the highlight work with, or -1 when no row bears the
// label.
std::int32_t row_index(MenuGump& menu, const std::string& label) {
    const auto rows = menu.option_rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].label == label) return static_cast<std::int32_t>(i);
    return -1;
}

// The label must belong to a row, because a -1 from row_index would become a huge index here.
std::string value_of(MenuGump& menu, const std::string& label) {
    return menu.option_rows()[static_cast<std::size_t>(row_index(menu, label))].value();
}

TEST(OptionsPage, VolumesStepThroughTenValuesTheSettingsFileReadsBack) {
    std::vector<std::int32_t> seen;
    std::int32_t v = 0;
    // The ten steps are 255 * k / 9 rounded down, so k = 1 gives 28 and k = 8 gives 226. Twelve
    // rounds go two past the top to show that 255 holds instead of wrapping.
    for (int i = 0; i < 12; ++i) {
        seen.push_back(v);
        v = stepped_volume(v, 1);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 28, 56, 85, 113, 141, 170, 198, 226, 255, 255, 255}));
    EXPECT_EQ(stepped_volume(0, -1), 0);
    // 100 lies between the steps 85 and 113 and counts as the nearer, 113, so one step forward
    // gives 141.
    EXPECT_EQ(stepped_volume(100, 0), 141) << "a step of 0 counts as forward";

    OptionsWorld t;
    MenuGump& menu = t.open();
    const std::int32_t music = row_index(menu, "Music Volume:");
    EXPECT_EQ(value_of(menu, "Music Volume:"), "(9)");
    menu.change_option(music, 1);
    EXPECT_EQ(t.w.music_volume, 255);
    menu.change_option(music, -1);
    EXPECT_EQ(value_of(menu, "Music Volume:"), "(8)");
    EXPECT_EQ(Settings::instance().get_int("music_volume", -1), 226);
    // Every stored step reads back as itself.
    for (std::int32_t step = 0; step < 9; ++step) {
        // Starting from step 8, eight changes reach 0 and the ninth stays there.
        menu.change_option(music, -1);
        const std::int32_t stored = t.w.music_volume;
        // No step produces -5, so the check passes only if load_settings really restores the
        // stored volume.
        t.w.music_volume = -5;
        t.w.load_settings();
        EXPECT_EQ(t.w.music_volume, stored);
    }
    EXPECT_EQ(t.w.music_volume, 0);
}

TEST(OptionsPage, TextSpeedWrapsBothWays) {
    OptionsWorld t;
    MenuGump& menu = t.open();
    const std::int32_t speed = row_index(menu, "Text Speed:");
    // Setting the field does not go through change_option, so the 9 found in the settings at the
    // end comes from the wrap from 0 down to 9.
    t.w.text_speed = 9;
    menu.change_option(speed, 1);
    EXPECT_EQ(t.w.text_speed, 0);
    menu.change_option(speed, -1);
    EXPECT_EQ(t.w.text_speed, 9);
    EXPECT_EQ(Settings::instance().get_int("text_speed", -1), 9);
}

TEST(OptionsPage, RowsFindTheirSectionsAndTheZoomNeedsItsHook) {
    OptionsWorld t;
    // Static, so that repeating the test in one process does not register the row again.
    static bool registered = false;
    register_options_once(registered, {[](const WorldRoles&) {
                              // The section stays unset here, and the row is expected to fall
                              // under "Extras".
                              OptionRow row;
                              row.label = "Gadget:";
                              row.value = [] { return std::string("Yes"); };
                              return row;
                          }});
    MenuGump& menu = t.open();
    const auto rows = menu.option_rows();
    EXPECT_EQ(rows[static_cast<std::size_t>(row_index(menu, "Gadget:"))].section, "Extras");
    // Heading lines have row -1. Repeats in succession are folded into one.
    auto headings = [&] {
        std::vector<std::string> out;
        for (const OptionLine& line : menu.options_layout().lines)
            if (line.row == -1 && (out.empty() || out.back() != line.text)) out.push_back(line.text);
        return out;
    };
    // A layout line refers to its row by index into the list fetched above. That list predates the
    // zoom hook, so the Zoom row is in it either way and only the layout leaves it out.
    const auto listed = [&](const std::string& label) {
        for (const OptionLine& line : menu.options_layout().lines)
            if (line.row >= 0 && rows[static_cast<std::size_t>(line.row)].label == label) return true;
        return false;
    };
    const std::vector<std::string> h = headings();
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.front(), "Game");
    EXPECT_EQ(h.back(), "Extras & Debug");
    EXPECT_FALSE(listed("Zoom:"));
    t.w.zoom_step_hook = [](std::int32_t) {};
    EXPECT_TRUE(listed("Zoom:"));
}

TEST(OptionsPage, TheWheelChangesChoicesAndMovesOverSwitches) {
    OptionsWorld t;
    t.w.zoom_step_hook = [](std::int32_t) {};
    MenuGump& menu = t.open();
    const std::int32_t music = row_index(menu, "Music:");
    const std::int32_t speed = row_index(menu, "Text Speed:");
    menu.hovered_row = music;
    menu.highlighted_row = music;
    menu.on_wheel(-1);
    EXPECT_TRUE(t.w.music) << "a switch is not toggled by the wheel";
    EXPECT_NE(menu.highlighted_row, music);
    menu.hovered_row = speed;
    const std::int32_t before = t.w.text_speed;
    // The same wheel call over a choice changes its value and pulls the highlight to the hovered
    // row.
    menu.on_wheel(1);
    EXPECT_EQ(t.w.text_speed, before + 1);
    EXPECT_EQ(menu.highlighted_row, speed);
}

TEST(OptionsPage, KeysChangeTheHighlightedRowAndEnterToggles) {
    OptionsWorld t;
    MenuGump& menu = t.open();
    ASSERT_GE(menu.highlighted_row, 0) << "the first row is highlighted on opening";
    const std::int32_t first = menu.highlighted_row;
    menu.key_down(keys::up, 0);
    EXPECT_NE(menu.highlighted_row, first) << "up wraps to the last row";
    menu.key_down(keys::home, 0);
    EXPECT_EQ(menu.highlighted_row, first);
    const std::string label = menu.option_rows()[static_cast<std::size_t>(first)].label;
    const std::string was = value_of(menu, label);
    menu.key_down(keys::enter, 0);
    EXPECT_NE(value_of(menu, label), was);
    menu.key_down(keys::escape, 0);
    EXPECT_EQ(menu.page, MenuPage::menu);
}

TEST(OptionsPage, NoTwoPagesReadAlikeAndEveryTabIsNamedAndTurnsToItsSpread) {
    Settings::instance().values.clear();
    std::unique_ptr<World> world = build_world(kit::loaded_sample_game());
    // Enough game rows that the section goes on over three pages.
    static bool registered = false;
    std::vector<OptionRowBuilder> game_rows;
    for (int i = 0; i < 30; ++i)
        game_rows.push_back([i](const WorldRoles&) {
            OptionRow row;
            row.label = "Rule " + std::to_string(i) + ":";
            row.section = "Game";
            row.value = [] { return std::string("On"); };
            return row;
        });
    if (!registered)
        for (const OptionRowBuilder& b : game_rows) {
            // A fresh flag for each builder lets all 30 register; the static one keeps a second
            // run from adding them again.
            bool once = false;
            register_options_once(once, {b});
        }
    registered = true;
    MenuGump& menu = world->open_menu(MenuPage::options);
    const OptionsLayout layout = menu.options_layout();
    // A spread shows two pages, so 5 pages make 3 spreads and the last index is 2.
    const std::int32_t last = (layout.pages + 1) / 2 - 1;
    ASSERT_GE(last, 1) << "the rows fill more than one spread";
    std::set<std::string> headings;
    for (std::int32_t p = 0; p < layout.pages; ++p) {
        const auto first = std::find_if(layout.lines.begin(), layout.lines.end(),
                                        [p](const OptionLine& l) { return l.page == p && l.row == -1; });
        // A page without a heading line has nothing to compare. For the others, insert reports
        // false when an earlier page began with the same text.
        if (first == layout.lines.end()) continue;
        EXPECT_TRUE(headings.insert(first->text).second) << "page " << p << " is headed like another: " << first->text;
    }
    for (std::int32_t k = 0; k <= last; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(layout.back_tab[static_cast<std::size_t>(k)].empty(), k == 0);
        EXPECT_EQ(layout.next_tab[static_cast<std::size_t>(k)].empty(), k == last);
    }
    // A click on the words of the forward tab turns on, one on the back tab's words turns back.
    const TextArea next = menu.tab_label_rect(1, layout.next_tab[0]);
    menu.mouse_down(1, next.x + 1, next.y + 1);
    menu.mouse_up(1, next.x + 1, next.y + 1);
    EXPECT_EQ(menu.options_spread, 1);
    const TextArea back = menu.tab_label_rect(0, layout.back_tab[1]);
    // Two pixels inside the right end of the label, so the area must cover the full width of the
    // words.
    menu.mouse_down(1, back.x + back.w - 2, back.y + 1);
    menu.mouse_up(1, back.x + back.w - 2, back.y + 1);
    EXPECT_EQ(menu.options_spread, 0);
    Settings::instance().values.clear();
}

TEST(OptionsPage, TextCutShortEndsInAFullStop) {
    Font none;  // every glyph 7 pixels wide
    EXPECT_EQ(fit_text(none, "Frame Skipping:", 200), "Frame Skipping:");
    // 70 pixels hold ten glyphs: nine characters and the stop. At width 0 not even the stop fits,
    // so the result is empty.
    EXPECT_EQ(fit_text(none, "Frame Skipping:", 70), "Frame Ski.");
    EXPECT_EQ(fit_text(none, "Frame Skipping:", 0), "");
    EXPECT_EQ(fit_text(none, "Ab: c", 21), "Ab.");
}

}  // namespace
}  // namespace vr
