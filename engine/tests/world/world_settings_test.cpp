/*
 * Checks how setting values travel between the settings store, a world and the fix switches: a
 * load turns the store's text into world fields and switches, a save turns the fields back into
 * text, and an option row changes one switch and stores it at once. The store, the switches and
 * the option registry outlive a single test, so tests clear them, restore them or count relative
 * to what they find.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/sound_player.h"
#include "gamedata/fix_switches.h"
#include "gamedata/settings.h"
#include "kit/world_fixture.h"
#include "samples/temp_dir.h"
#include "world/option_registry.h"

namespace vr {
namespace {

// Each test starts from an empty settings store without a file and puts the switches back.
struct WorldSettings : testing::Test {
    // Declared before the world, so it is destroyed after it: the switches go back only once the
    // test's world is gone.
    ScopedFixSwitches switches;
    kit::TestWorld t;
    World& w = *t.world;
    void SetUp() override {
        Settings::instance().values.clear();
        Settings::instance().path.clear();
    }
    // Clearing again afterwards keeps values and a temporary file's path from reaching tests
    // outside this fixture.
    void TearDown() override { SetUp(); }
    void set(const std::string& key, const std::string& value) { Settings::instance().values[key] = value; }
};

// Numbers out of range move to the nearest bound: 12 becomes 9, 300 becomes 255, -4 becomes 0 and
// 9 becomes 6. "Classic" with a capital does not match, so the controls come out responsive.
TEST_F(WorldSettings, IntegersAreClampedAndControlsNeedTheExactWord) {
    set("text_speed", "12");
    set("music_volume", "300");
    set("sfx_volume", "-4");
    set("zoom_step", "9");
    set("controls", "Classic");
    w.load_settings();
    EXPECT_EQ(w.text_speed, 9);
    EXPECT_EQ(w.music_volume, 255);
    EXPECT_EQ(w.sfx_volume, 0);
    EXPECT_EQ(w.zoom_step, 6);
    EXPECT_TRUE(w.controls_responsive);
    set("text_speed", "-3");
    set("controls", "classic");
    w.load_settings();
    EXPECT_EQ(w.text_speed, 0);
    EXPECT_FALSE(w.controls_responsive);
}

TEST_F(WorldSettings, AbsentKeysKeepTheStartValues) {
    // Both switches are turned off first, so finding them on below proves that the load set them.
    fix_switches().bug_fixes = false;
    fix_switches().v212 = false;
    w.text_speed = 7;  // an absent key keeps the current value
    w.load_settings();
    EXPECT_EQ(w.text_speed, 7);
    EXPECT_TRUE(w.music && w.sfx && w.steps && w.animations && w.speed_limit);
    EXPECT_FALSE(w.frame_skip);
    EXPECT_EQ(w.music_volume, 255);
    // A fresh TestWorld has responsive controls and smooth scrolling off, so here the load itself
    // turns them on: unlike text_speed, these two do not keep their current value when the key is
    // absent.
    EXPECT_TRUE(w.controls_responsive);
    EXPECT_TRUE(w.smooth_scroll);
    EXPECT_TRUE(w.click_text && w.movement_assist && w.easy_ledges);
    EXPECT_EQ(w.zoom_step, 0);
    EXPECT_TRUE(fix_switches().bug_fixes);
    EXPECT_TRUE(fix_switches().v212);  // the story variants read theirs too
}

TEST_F(WorldSettings, LoadReadsEveryKeyAndAppliesTheVolumes) {
    for (const char* key : {"music", "sfx", "steps", "animations", "speed_limit", "smooth_scroll",
                            "click_text", "movement_assist", "easy_ledges", "bug_fixes"})
        set(key, "0");
    set("frame_skip", "yes");
    set("music_volume", "100");
    w.load_settings();
    EXPECT_FALSE(w.music || w.sfx || w.steps || w.animations || w.speed_limit || w.smooth_scroll ||
                 w.click_text || w.movement_assist || w.easy_ledges);
    EXPECT_TRUE(w.frame_skip);
    EXPECT_FALSE(fix_switches().bug_fixes);
    // Switching music off silences the player but keeps the stored volume of 100, which the next
    // load applies again.
    EXPECT_EQ(sound_player_of(w)->music_volume, 0);  // music off
    set("music", "1");
    w.load_settings();
    EXPECT_EQ(sound_player_of(w)->music_volume, 100);
}

TEST_F(WorldSettings, SaveWritesEveryKeyButBugFixes) {
    kit::TempDir dir;
    Settings::instance().path = (dir.path() / "voren.cfg").string();
    w.controls_responsive = false;
    w.text_speed = 3;
    // The switch differs from its default here, and the save must still leave it out.
    fix_switches().bug_fixes = false;
    w.save_settings();
    const auto& values = Settings::instance().values;
    // Fifteen is the number of keys the load tests above use, not counting bug_fixes; a new saved
    // key changes this count.
    EXPECT_EQ(values.size(), 15u);
    EXPECT_FALSE(values.contains("bug_fixes"));
    EXPECT_EQ(values.at("controls"), "classic");
    EXPECT_EQ(values.at("text_speed"), "3");
    EXPECT_EQ(values.at("music"), "1");
    const std::string file = kit::read_text(dir.path() / "voren.cfg");
    EXPECT_NE(file.find("text_speed=3\n"), std::string::npos);
    EXPECT_EQ(file.find("bug_fixes"), std::string::npos);
}

TEST_F(WorldSettings, BugFixRowChangesAndSavesOnlyItsKey) {
    // The second call must add nothing, or the count of rows with this label below would be 2.
    World::register_bugfix_option();
    World::register_bugfix_option();
    const auto& registry = option_registry();
    const auto rows = build_option_rows(w);
    ASSERT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const OptionRow& r) { return r.label == "Original bug fixes:"; }),
              1);
    const OptionRow row = *std::find_if(rows.begin(), rows.end(),
                                        [](const OptionRow& r) { return r.label == "Original bug fixes:"; });
    EXPECT_EQ(row.section, "Game");
    EXPECT_EQ(row.kind, 0);
    EXPECT_TRUE(row.is_available());
    EXPECT_EQ(row.value(), "On");

    kit::TempDir dir;
    Settings::instance().path = (dir.path() / "voren.cfg").string();
    row.change(-1);
    EXPECT_FALSE(fix_switches().bug_fixes);
    EXPECT_EQ(row.value(), "Off");
    // The store was empty before the change, so a single entry shows that the row did not save the
    // world's other settings along with its own.
    EXPECT_EQ(Settings::instance().values, (std::map<std::string, std::string>{{"bug_fixes", "0"}}));
    EXPECT_EQ(kit::read_text(dir.path() / "voren.cfg"), "# Voren engine settings\nbug_fixes=0\n");
    row.change(1);
    EXPECT_TRUE(fix_switches().bug_fixes);
    EXPECT_EQ(Settings::instance().values.at("bug_fixes"), "1");
    EXPECT_FALSE(registry.empty());
}

TEST(OptionRegistry, OneRowPerRegisteringFunctionHoweverOftenAsked) {
    static bool registered = false;
    // The registry may already hold rows from other tests, so the counts below are relative to
    // this size.
    const std::size_t before = option_registry().size();
    auto builder = [](const WorldRoles&) {
        OptionRow row;
        row.label = "Test:";
        return row;
    };
    // The flag guards the whole call, not the single builders: the same builder given twice makes
    // two rows, while a later call with the flag set adds none.
    EXPECT_TRUE(register_options_once(registered, {builder, builder}));
    EXPECT_FALSE(register_options_once(registered, {builder}));
    EXPECT_EQ(option_registry().size(), before + 2);
    kit::TestWorld t;
    const auto rows = build_option_rows(*t.world);
    ASSERT_EQ(rows.size(), before + 2);
    EXPECT_EQ(rows.back().label, "Test:");
    EXPECT_TRUE(rows.back().is_available());  // no availability function: always available
    OptionRow gated;
    gated.available = [] { return false; };
    EXPECT_FALSE(gated.is_available());
}

}  // namespace
}  // namespace vr
