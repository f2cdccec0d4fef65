// The party's start-up and its two option rows on the page "Party".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gamedata/settings.h"
#include "party/party.h"
#include "party/party_fixture.h"
#include "samples/temp_dir.h"
#include "world/option_registry.h"

namespace vr {
namespace {

// Runs each test on a clean settings store that saves into a temporary folder, and puts the
// store back afterwards.
class PartyOptions : public testing::Test {
protected:
    // Settings is a single shared store, so its values and path are put aside before the test
    // changes them. Pointing the path into the temporary folder keeps a saved option from
    // overwriting the real file.
    void SetUp() override {
        m_values = Settings::instance().values;
        m_path = Settings::instance().path;
        Settings::instance().values.clear();
        Settings::instance().path = (m_dir.path() / "voren.cfg").string();
    }
    // Runs after a failed test body too, so one failing test does not leave its settings to the
    // next.
    void TearDown() override {
        Settings::instance().values = m_values;
        Settings::instance().path = m_path;
    }
    // Reads the file anew on each call, so it shows what was really saved and not what the store
    // holds in memory.
    std::string settings_file() const { return kit::read_text(m_dir.path() / "voren.cfg"); }

    kit::TempDir m_dir;

private:
    std::map<std::string, std::string> m_values;
    std::string m_path;
};

TEST_F(PartyOptions, EitherStepFlipsEitherRowAndSavesItsSetting) {
    // Called twice on purpose: registering again must not double the rows, which the count by
    // label below checks.
    Party::register_options();
    Party::register_options();
    kit::PartyWorld p;
    p.party.enabled = true;
    // The map below keeps pointers into this vector, so it must neither grow nor go away while
    // they are in use.
    std::vector<OptionRow> rows = build_option_rows(p.w);
    std::map<std::string, OptionRow*> party_rows;
    for (OptionRow& row : rows)
        if (row.section == "Party") {
            EXPECT_EQ(party_rows.count(row.label), 0u) << row.label << " registered twice";
            party_rows[row.label] = &row;
        }
    ASSERT_EQ(party_rows.size(), 2u);
    struct Case {
        const char* label;
        const char* key;
    };
    // The label finds the row and the key is the name written to the file. The two are unrelated
    // strings, so a changed label must not change the saved key.
    for (const Case& c : {Case{"Companions:", "companions"}, Case{"Party Bar:", "party_bar"}}) {
        OptionRow& row = *party_rows.at(c.label);
        EXPECT_EQ(row.kind, 0);
        EXPECT_EQ(row.value(), "On") << c.label;
        // Starting from "On", the step of 1 switches the row off and the step of -1 switches it on
        // again. The direction does not matter, since either step just flips the value. For the
        // first row the file holds "companions=0" and then "companions=1".
        for (const std::int32_t step : {1, -1}) {
            row.change(step);
            EXPECT_EQ(row.value(), step == 1 ? "Off" : "On") << c.label << step;
            const std::string line = std::string(c.key) + "=" + (step == 1 ? "0" : "1") + "\n";
            EXPECT_NE(settings_file().find(line), std::string::npos) << settings_file();
        }
    }
}

// Follows the switch through to an actor: off makes the companion ethereal and on takes the flag
// away. Both changes use a step of 1, which again flips the value.
TEST_F(PartyOptions, TheCompanionsRowHidesAndRestoresTheCompanions) {
    Party::register_options();
    kit::PartyWorld p;
    Actor& m = p.member(0, 10);
    p.party.enabled = true;
    int found = 0;
    for (OptionRow& row : build_option_rows(p.w))
        if (row.label == "Companions:") {
            ++found;
            row.change(1);
            EXPECT_TRUE(m.flags & item_flag::ethereal);
            row.change(1);
            EXPECT_FALSE(m.flags & item_flag::ethereal);
        }
    // Without this count the test would pass silently if no row had the label, because the checks
    // sit inside the loop.
    EXPECT_EQ(found, 1);
}

// Runs start_up over files, settings and the command line choice, and compares the whole log, so
// one extra line fails a case too.
TEST_F(PartyOptions, StartUpLoadsTheFileAndTakesTheSwitches) {
    const std::string good = m_dir.write_text("data/companions.json", kit::fixture_companions).string();
    // The entry has no id and its name is a number. The log expected for it reports only the
    // missing id, so loading stops at the first fault it meets.
    const std::string broken = m_dir.write_text("broken/companions.json", R"({"companions": [{"name": 1}]})").string();
    // The same companions in a folder of their own, because banter is looked for beside
    // companions.json and must be absent for the other cases.
    const std::string talking = m_dir.write_text("talk/companions.json", kit::fixture_companions).string();
    m_dir.write_text("talk/banter.json", R"({"pairs": [{"pair": ["mira", "bram"],
        "exchanges": [{"id": "e", "lines": [{"mira": "So."}, {"bram": "So."}]}]}]})");
    m_dir.write_text("talk/banter_points.json", R"({"points": [{"id": "p", "map": 3}]})");
    // Banter is read from the folder of companions.json, and only when that file loaded.
    const std::string loaded = "party: 2 companions, 1 spells\nbanter: cannot open " +
                               good.substr(0, good.rfind('/')) + "/banter.json\n";
    struct Case {
        const char* what;
        std::string path;
        // The command line choice: -1 is not given, 0 is off and 1 is on. When given it beats the
        // saved setting for the companions, but it leaves the party bar alone.
        std::int32_t option;
        std::map<std::string, std::string> settings;
        std::string log;
        std::size_t companions;
        bool enabled, bar;
    };
    const std::vector<Case> cases = {
        {"the fixture", good, -1, {}, loaded, 2, true, true},
        {"with banter", talking, -1, {}, "party: 2 companions, 1 spells\nbanter: 1 pairs, 1 points\n", 2, true, true},
        {"no file", "", -1, {}, "", 0, true, true},  // the caller names the folders it looked in
        {"a broken file", broken, -1, {},
         "party: " + broken + ": companion 1: id: missing\n", 0, true, true},
        {"the settings", good, -1, {{"companions", "0"}, {"party_bar", "0"}}, loaded, 2, false, false},
        {"--companions off wins", good, 0, {{"companions", "1"}}, loaded, 2, false, true},
        {"--companions on wins", good, 1, {{"companions", "0"}}, loaded, 2, true, true},
    };
    for (const Case& c : cases) {
        Settings::instance().values = c.settings;
        // The world starts without companions, so the counts checked below can only come from the
        // file that start_up reads.
        kit::PartyWorld p("{\"companions\": []}");
        testing::internal::CaptureStderr();
        p.party.start_up(c.path, c.option);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.what;
        EXPECT_EQ(p.party.definitions.size(), c.companions) << c.what;
        // Records go by the same index as definitions, so the two must have the same length, also
        // when the file failed and both are empty.
        EXPECT_EQ(p.party.records.size(), c.companions) << c.what;
        // A missing or broken file does not switch the feature off: it stays enabled with nobody
        // in it.
        EXPECT_EQ(p.party.enabled, c.enabled) << c.what;
        EXPECT_EQ(p.party.bar_enabled, c.bar) << c.what;
    }
}

}  // namespace
}  // namespace vr
