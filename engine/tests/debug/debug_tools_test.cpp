/*
 * Tests the switches and counters at the heart of the debug tools: when they are enabled, how many
 * world steps a frame runs, how long a message stays, and how option rows reach the settings.
 * Settings are one shared instance that the tools read at each question, so tests write words into
 * it and ask again. Frame counters move only when the game ticks or world_steps is called.
 */
#include "debug/debug_tools.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "debug_fixture.h"
#include "gumps/menu_gump.h"
#include "world/option_registry.h"

namespace vr {
namespace {

using test::DebugGame;

TEST_F(DebugGame, ForcedToolsStayOnUntilTheMenuSwitchesThemOff) {
    Settings::instance().values["debug_mode"] = "0";
    tools.forced = true;
    EXPECT_TRUE(tools.enabled());
    // The option row changes only the setting.
    for (const OptionRow& row : build_option_rows(world))
        if (row.label == "Debug Mode:") {
            // Two changes turn the setting on and off again, so it ends at "0" and only the forced
            // flag can still keep the tools enabled.
            row.change(1);
            row.change(1);
        }
    EXPECT_TRUE(tools.enabled());
    tools.set_debug_mode(false);
    EXPECT_FALSE(tools.enabled());
    EXPECT_FALSE(tools.forced);
}

// A word that is neither a yes nor a no falls back to the default of its own setting: "maybe"
// leaves debug_mode off but autosave and crit_route on.
TEST_F(DebugGame, SettingWordsReadAsSwitches) {
    struct Case {
        const char* value;
        bool debug, autosave, crit_route;
    };
    for (const Case& c : {Case{"yes", true, true, true}, Case{"on", true, true, true}, Case{"off", false, false, false},
                          Case{"maybe", false, true, true}}) {
        Settings::instance().values["debug_mode"] = c.value;
        Settings::instance().values["autosave"] = c.value;
        Settings::instance().values["crit_route"] = c.value;
        EXPECT_EQ(tools.enabled(), c.debug) << c.value;
        EXPECT_EQ(tools.autosave_enabled(), c.autosave) << c.value;
        EXPECT_EQ(tools.crit_route_on(), c.crit_route) << c.value;
    }
    tools.no_autosave = true;
    EXPECT_FALSE(tools.autosave_enabled()) << "--no-autosave wins";
}

TEST_F(DebugGame, WorldStepsFollowSpeedAndSingleSteps) {
    for (std::int32_t speed : {1, 2, 4}) {
        tools.world_speed = speed;
        // While the world runs, single steps are not used up: the count stays at 3 and the speed
        // alone decides.
        tools.pending_steps = 3;
        EXPECT_EQ(tools.world_steps(), speed);
        EXPECT_EQ(tools.pending_steps, 3);
    }
    tools.paused = true;
    std::vector<std::int32_t> steps;
    // In a pause each call uses up one pending step and ignores the speed, which is still 4 here.
    // Three pending steps give 1, 1, 1 and then 0.
    for (int i = 0; i < 4; ++i) steps.push_back(tools.world_steps());
    EXPECT_EQ(steps, (std::vector<std::int32_t>{1, 1, 1, 0}));
}

// A message lasts 90 frames by default. After 50 ticks the first has 40 left; the second sets the
// count back to 90 instead of adding to it.
TEST_F(DebugGame, AStatusMessageLastsItsFramesAndANewOneRestartsIt) {
    testing::internal::CaptureStderr();
    tools.status("first");
    for (int i = 0; i < 50; ++i) game.tick();
    tools.status("second");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("debug: first\n"), std::string::npos);
    EXPECT_EQ(tools.status_text, "second");
    EXPECT_EQ(tools.status_frames, 90);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 90; ++i) game.tick();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tools.status_frames, 0);
}

TEST_F(DebugGame, TheWrapCutsLongWordsAndSkipsBlankRuns) {
    const Font& font = world.font(0);
    ASSERT_GT(font.text_width("W"), 0);
    // Makes a single word more than 400 wide. With a letter 8 wide it has 400 / 8 + 5 = 55
    // letters, so it can keep within 300 only by being cut inside the word.
    const std::string long_word(400 / font.text_width("W") + 5, 'W');
    const std::vector<std::string> lines = wrap_status_text("go   " + long_word + "   on\n\nend", font);
    ASSERT_GE(lines.size(), 3u);
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.empty());
        EXPECT_LE(font.text_width(line), 300) << line;
    }
    // The long word does not begin on the line of the short one before it, and the empty line
    // between the two line breaks yields no line of its own.
    EXPECT_EQ(lines.front(), "go");
    EXPECT_EQ(lines.back(), "end");
}

TEST(DebugToolsOptions, RowsAreRegisteredOnceAndFiledByLabel) {
    // This test has no fixture, so it clears the shared settings itself, before and after, to keep
    // values from passing between tests.
    Settings::instance().values.clear();
    GameMode first(kit::loaded_sample_game());
    // A second game in the same process would show each row twice if every game registered its
    // own.
    GameMode second(kit::loaded_sample_game());
    // The options page files them by their labels.
    const std::vector<OptionRow> rows = second.world->open_menu(MenuPage::menu).option_rows();
    for (const auto& [name, section] : {std::pair{"Autosave:", "Game"}, std::pair{"Debug Mode:", "Extras"}}) {
        const std::string label = name;  // a copy the lambda below may capture
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const OptionRow& r) { return r.label == label; }), 1)
            << label;
        for (const OptionRow& row : rows)
            if (row.label == label) {
                EXPECT_EQ(row.section, section) << label;
            }
    }
    for (const OptionRow& row : rows)
        if (row.label == "Autosave:") {
            // With no value stored autosave counts as on, so one change writes "0".
            EXPECT_EQ(row.value(), "On");
            row.change(-1);
            EXPECT_EQ(Settings::instance().values["autosave"], "0");
            EXPECT_EQ(row.value(), "Off");
        }
    Settings::instance().values.clear();
}

}  // namespace
}  // namespace vr
