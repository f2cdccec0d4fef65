/*
 * Checks the first page of the debug menu: its sections, switches, actions, value rows and the way
 * into other pages. The fixture switches the tools on and opens the menu, and each test selects a
 * row by its label and sends a key to the gump. Results are read from the game state, the row's
 * text or the captured log. Rows that hand over to the game close the menu, and a queued command
 * runs on a later tick.
 */
#include <gtest/gtest.h>

#include "debug_fixture.h"

namespace vr {
namespace {

class RootPage : public test::DebugGame {
protected:
    RootPage() {
        tools.forced = true;
        testing::internal::CaptureStderr();
        tools.open_menu();
        testing::internal::GetCapturedStderr();
        menu = tools.find_menu();
    }
    // Selects the row and presses the key; returns the log.
    std::string press(const std::string& label, std::int32_t k) {
        // The label may be just the beginning of a row's label; a missing row is reported, but the
        // key is still sent to whatever is selected.
        EXPECT_TRUE(menu->select_label(label)) << label;
        testing::internal::CaptureStderr();
        menu->key_down(k, 0);
        return testing::internal::GetCapturedStderr();
    }
    std::string value(const std::string& label) {
        menu->refresh();
        // Rows are rebuilt first, so the text reflects the state after the last key. A missing row
        // and a row without a value both give "?".
        for (const DebugRow& row : menu->rows)
            if (row.label == label && row.text) return row.text();
        return "?";
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const DebugRow& row : menu->rows) out.push_back(row.label);
        return out;
    }
    DebugMenuGump* menu = nullptr;
};

TEST_F(RootPage, SectionsFollowTheFeaturesOfTheGame) {
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pages.back().title, "Debug menu");
    const std::vector<std::string> l = labels();
    EXPECT_EQ(l.front(), "Show");
    EXPECT_EQ(std::find(l.begin(), l.end(), "Companions"), l.end()) << "the companions feature is off";
    const auto time = std::find(l.begin(), l.end(), "Time");
    ASSERT_NE(time, l.end());
    // The row just before "Time" ends the previous section, and which row that is depends on
    // whether the world has virtues.
    EXPECT_EQ(*(time - 1), world.virtues ? "Virtue scores..." : "Editor (paint the world)");
    EXPECT_EQ(l.back(), "Debug mode");
    EXPECT_EQ(menu->selection, 1) << "the first selectable row";
}

TEST_F(RootPage, SwitchesActOnAnyArrowAndActionsOnlyOnEnter) {
    press("Show crit path", kKeyRight);
    EXPECT_EQ(value("Show crit path"), "On");
    press("Show crit path", kKeyLeft);
    EXPECT_EQ(value("Show crit path"), "Off");
    // With 1 hit point left, healing by an arrow key could not go unnoticed.
    avatar().hit_points = 1;
    press("Heal (HP and mana)", kKeyLeft);
    press("Heal (HP and mana)", kKeyRight);
    EXPECT_EQ(avatar().hit_points, 1);
    EXPECT_NE(press("Heal (HP and mana)", kKeyEnter).find("debug: Healed: HP "), std::string::npos);
    EXPECT_FALSE(menu->closed);
    press("Kill: click an actor", kKeyEnter);
    // The menu has to go away, since an open one would take the click that the mode is waiting
    // for.
    EXPECT_TRUE(menu->closed);
    EXPECT_EQ(tools.status_text, "Click an actor to kill it (Esc cancels)");
}

TEST_F(RootPage, WorldSpeedWrapsBothWays) {
    // The speed starts at 1, the lowest value, so Left wraps round to 4 and Right wraps back.
    press("World speed", kKeyLeft);
    EXPECT_EQ(tools.world_speed, 4);
    press("World speed", kKeyRight);
    EXPECT_EQ(tools.world_speed, 1);
    EXPECT_EQ(value("World speed"), "1x");
}

TEST_F(RootPage, ATypedHourSetsTheHourOfThisDay) {
    // Both start at 15:20 on day 3: 2 * 24 + 15 hours, plus 20 minutes. Typing 7 moves the clock
    // back to 07:00 on the same day and clears the minutes. Typing -1 wraps to 23:00 without
    // slipping into day 2.
    for (auto [typed, shown] : {std::pair{"7", "day 3 07:00"}, {"-1", "day 3 23:00"}}) {
        world.set_time_hours(2 * 24 + 15);
        world.clock_offset += 20 * 450;  // 15:20 on day 3
        ASSERT_TRUE(menu->select_label("Time of day"));
        testing::internal::CaptureStderr();
        for (const char* c = typed; *c; ++c) menu->key_down(*c, 0);
        menu->key_down(kKeyEnter, 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(value("Time of day (+1 hour)"), shown) << typed;
    }
}

TEST_F(RootPage, DebugModeRowSwitchesTheToolsOff) {
    press("Debug mode", kKeyRight);
    EXPECT_FALSE(tools.enabled());
    // An arrow only flips the switch, and the open menu keeps working with the tools off; Enter
    // flips it and closes the menu as well.
    EXPECT_FALSE(menu->closed);
    EXPECT_EQ(value("Debug mode"), "Off");
    tools.forced = true;
    press("Debug mode", kKeyEnter);
    EXPECT_TRUE(menu->closed);
    EXPECT_FALSE(tools.enabled()) << "also for a --debug run";
}

TEST_F(RootPage, SubPagesOpenTitledAndSnapshotsWaitForTheMenuToClose) {
    press("Global flags...", kKeyEnter);
    EXPECT_EQ(menu->pages.back().title, "Global flags (usecode G[offset:width])");
    EXPECT_FALSE(menu->rows.empty());
    // Moving and pressing Enter on the sub-page must not stack another page, so a single Escape
    // leads back to the root.
    menu->key_down(kKeyDown, 0);
    menu->key_down(kKeyEnter, 0);
    menu->key_down(kKeyEscape, 0);
    EXPECT_EQ(menu->pages.size(), 1u);
    press("Save state snapshot", kKeyEnter);
    EXPECT_TRUE(menu->closed);
    // The command is only queued when the row is chosen; the tick below carries it out, after the
    // menu has closed.
    EXPECT_EQ(tools.queued_command, "snapshot");
    testing::internal::CaptureStderr();
    game.tick();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("debug: Snapshot saved"), std::string::npos);
}

}  // namespace
}  // namespace vr
