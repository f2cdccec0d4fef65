/*
 * Checks how load_variant_settings turns stored text into the v212 and underworld_entrance
 * switches. Each test fills the settings store, runs the load and reads the global switches, which
 * the fixture puts back together with the store.
 */
#include "story/variant_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gamedata/fix_switches.h"
#include "gamedata/settings.h"

namespace vr {
namespace {

// Runs each case on a clean store and clean switches and puts both back afterwards.
class VariantSettings : public testing::Test {
protected:
    void SetUp() override {
        m_saved = Settings::instance().values;
        Settings::instance().values.clear();
    }
    void TearDown() override { Settings::instance().values = m_saved; }

    ScopedFixSwitches m_switches;
    std::map<std::string, std::string> m_saved;
};

TEST_F(VariantSettings, ReadsBothKeysAndLeavesBugFixesAlone) {
    auto& values = Settings::instance().values;
    values["v212"] = "0";
    values["underworld_entrance"] = "off";
    values["bug_fixes"] = "0";
    // Sets bug_fixes to true first, so a load that wrongly read its "0" would show.
    fix_switches() = FixSwitches{};
    load_variant_settings();
    EXPECT_FALSE(fix_switches().v212);
    EXPECT_FALSE(fix_switches().underworld_entrance);
    EXPECT_TRUE(fix_switches().bug_fixes);  // owned by the world's settings, not the variants
}

TEST_F(VariantSettings, AbsentOrUnreadableKeysSwitchOn) {
    Settings::instance().values["underworld_entrance"] = "Off";  // not a boolean word: default
    // Both switches start Off, so the load must write true itself for the missing key and the
    // unreadable one. Words are case-sensitive: "off" is read above, "Off" is not.
    fix_switches().v212 = false;
    fix_switches().underworld_entrance = false;
    load_variant_settings();
    EXPECT_TRUE(fix_switches().v212);
    EXPECT_TRUE(fix_switches().underworld_entrance);
}

TEST_F(VariantSettings, ReadingAgainFollowsTheStore) {
    auto& values = Settings::instance().values;
    values["v212"] = "0";
    load_variant_settings();
    EXPECT_FALSE(fix_switches().v212);
    values["v212"] = "yes";
    load_variant_settings();
    EXPECT_TRUE(fix_switches().v212);
}

}  // namespace
}  // namespace vr
