// The start-up's item-power step: the option row, then items/abilities.json from the data folder,
// which replaces the built-in table; a bad one is logged with its path and rejected whole, and none
// is no word at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "combat/item_powers.h"
#include "shell/program_run.h"
#include "shell/startup.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Item powers live in a table and a switch shared by the whole process, so this fixture sets the
// table before a test and puts both back afterwards. It also works from its own folder, where the
// tests place the data file.
class StartUpItemPowers : public SampleGameRun {
protected:
    StartUpItemPowers() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
        item_powers::table() = {item_powers::skull_of_quakes()};
    }
    ~StartUpItemPowers() override {
        fs::current_path(saved);
        item_powers::table() = {item_powers::skull_of_quakes()};
        item_powers::enabled_flag() = true;
    }
    // Starts the game without video and returns the log. The App is gone on return, but the shared
    // table and switch keep what the start-up put there, and the tests look at those.
    std::string start_game(std::vector<std::string> more = {}) {
        App app;
        std::string err;
        std::vector<std::string> args = {"--game", game_dir, "--no-video", "--no-name"};
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_FALSE(start(app, args, &err));
        return err;
    }
    fs::path saved = fs::current_path();
};

TEST_F(StartUpItemPowers, TheDataFileIsReadAndABadOneLoggedAndRejected) {
    std::string err = start_game();
    EXPECT_EQ(err.find("item powers"), std::string::npos) << err;
    ASSERT_EQ(item_powers::table().size(), 1u);
    EXPECT_EQ(item_powers::table().front().id, "skull_of_quakes");

    // The leading // line checks that comments are accepted. The table still has one entry
    // afterwards, so the file replaced the built-in power and was not added to it.
    folder.write_text("work/data/items/abilities.json",
                      "// the engine's powers\n{\"abilities\": [{\"id\": \"rod\", \"shape\": 20}]}");
    err = start_game();
    EXPECT_EQ(err.find("item powers"), std::string::npos) << err;
    ASSERT_EQ(item_powers::table().size(), 1u);
    EXPECT_EQ(item_powers::table().front().id, "rod");

    // The last start left "rod" in the table. Without this reset the check at the end could not
    // tell a rejected file from an accepted one.
    item_powers::table() = {item_powers::skull_of_quakes()};
    folder.write_text("work/data/items/abilities.json",
                      R"({"abilities": [{"id": "rod", "shape": 20, "effect": "fire"}]})");
    err = start_game();
    const std::string data = (folder.path() / "work/data").string();  // the working folder's, whole
    EXPECT_TRUE(has_line(err, "item powers: " + data + "/items/abilities.json: rod: unknown effect fire"))
        << err;
    EXPECT_EQ(item_powers::table().front().id, "skull_of_quakes");
}

TEST_F(StartUpItemPowers, TheSettingSwitchesThePowersOff) {
    const std::string config = (folder.path() / "voren.cfg").string();
    // Off comes first: the flag is then false when the second start runs, so that one has to turn
    // it on itself.
    folder.write_text("voren.cfg", "item_powers=0\n");
    start_game({"--config", config});
    EXPECT_FALSE(item_powers::enabled_flag());
    folder.write_text("voren.cfg", "item_powers=1\n");
    start_game({"--config", config});
    EXPECT_TRUE(item_powers::enabled_flag());
}

}  // namespace
}  // namespace vr
