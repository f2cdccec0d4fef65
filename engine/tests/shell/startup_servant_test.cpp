// The start-up's aerial-servant step: the data file found in the data folder replaces the built-in
// configuration; a bad one is logged and the built-in one stays; none is no word at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "processes/servant.h"
#include "shell/program_run.h"
#include "shell/startup.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class StartUpServant : public SampleGameRun {
protected:
    StartUpServant() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
        servant::config() = servant::Config{};
    }
    ~StartUpServant() override {
        fs::current_path(saved);
        servant::config() = servant::Config{};
    }
    std::string start_game() {
        App app;
        std::string err;
        EXPECT_FALSE(start(app, {"--game", game_dir, "--no-video", "--no-name"}, &err));
        return err;
    }
    fs::path saved = fs::current_path();
};

TEST_F(StartUpServant, TheDataFileIsReadAndABadOneLogged) {
    std::string err = start_game();
    EXPECT_EQ(err.find("aerial servant"), std::string::npos) << err;
    EXPECT_EQ(servant::config(), servant::Config{});

    folder.write_text("work/data/items/servant.json", R"({"strikes": 7})");
    err = start_game();
    EXPECT_EQ(err.find("aerial servant"), std::string::npos) << err;
    EXPECT_EQ(servant::config().strikes, 7);

    servant::config() = servant::Config{};
    folder.write_text("work/data/items/servant.json", R"({"damage": [4, 2]})");
    err = start_game();
    const std::string data = (folder.path() / "work/data").string();  // the working folder's, whole
    EXPECT_TRUE(has_line(
        err, "aerial servant: " + data + "/items/servant.json: servant.json: a value is out of range"))
        << err;
    EXPECT_EQ(servant::config(), servant::Config{});
}

}  // namespace
}  // namespace vr
