// The start-up's party step: companions.json from the working folder's data folder, logged when
// missing or broken, and the companions switch from the command line over the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamemode/game_mode.h"
#include "party/party.h"
#include "party/party_fixture.h"
#include "shell/program_run.h"
#include "shell/startup.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Makes a work folder inside the test's own folder the current one, so companions.json is looked
// up there, and goes back to the previous folder at the end.
class StartUpParty : public SampleGameRun {
protected:
    StartUpParty() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    ~StartUpParty() override { fs::current_path(saved); }
    fs::path saved = fs::current_path();
};

TEST_F(StartUpParty, CompanionsComeFromTheDataFolderAndAFaultyFileLeavesNone) {
    struct Case {
        const char* what;
        const char* file;  // null: none
        std::string line;
        std::size_t companions;
    };
    // In the broken file the comma after "mira" is character 30, so the parser meets the brace at
    // column 31 while it expects another key.
    const Case cases[] = {
        {"the fixture", kit::fixture_companions, "party: 2 companions, 1 spells", 2},
        {"no file", nullptr, "companions.json (no companions)", 0},
        {"a broken file", "{\"companions\": [{\"id\": \"mira\",}]}",
         "party: " + (folder.path() / "work/data").string() +
             "/companions.json: [json.exception.parse_error.101] parse error at line 1, column 31: "
             "syntax error while parsing object key - unexpected '}'; expected string literal",
         0},
    };
    for (const Case& c : cases) {
        // Clears the file of the case before, or "no file" would find the fixture's companions.
        // Removing a file that does not exist is no error.
        fs::remove(folder.path() / "work/data/companions.json");
        if (c.file) folder.write_text("work/data/companions.json", c.file);
        App app;
        std::string err;
        EXPECT_FALSE(start(app, {"--game", game_dir, "--no-video", "--no-name", "--companions", "off"}, &err))
            << c.what;
        // A missing file is reported in a form of its own, so either kind of line will do.
        EXPECT_TRUE(has_line(err, c.line) || names_missing_data_file(err, c.line)) << c.what << ": " << err;
        ASSERT_TRUE(app.game_mode) << c.what;
        Party* party = party_of(*app.game_mode->world);
        ASSERT_NE(party, nullptr);
        // The definitions are loaded even though --companions off is given: the switch clears
        // `enabled` and leaves both the list and the bar's own setting alone.
        EXPECT_EQ(party->definitions.size(), c.companions) << c.what;
        EXPECT_FALSE(party->enabled) << c.what << ": --companions off";
        EXPECT_TRUE(party->bar_enabled) << c.what;
    }
}

}  // namespace
}  // namespace vr
