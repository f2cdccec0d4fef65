/*
 * Starts the game over a temporary saves folder and checks what happens around a start: which slot
 * is continued, how the option row changes the setting, and how saves and menu requests end.
 * Results are read from return values, the captured stderr log and the files written. The settings
 * are one object for the whole process, so a test's on_start stays in force for later game modes
 * until the fixture clears it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "gamedata/settings.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "samples/temp_dir.h"
#include "world/actor.h"
#include "world/item_weight.h"
#include "world/option_registry.h"
#include "world/world.h"

namespace vr {
namespace {

// Game modes over the sample game sharing one saves folder, with the settings emptied around them.
class GameStart : public testing::Test {
protected:
    // The settings outlive each test. Left in place, an on_start from one test would decide how
    // the next one starts.
    GameStart() { Settings::instance().values.clear(); }
    ~GameStart() override { Settings::instance().values.clear(); }

    std::unique_ptr<GameMode> game() {
        auto g = std::make_unique<GameMode>(kit::loaded_sample_game());
        g->save_slots.folder = saves.path().string();
        return g;
    }
    // The result of start(allow_menu) with `on_start`, and its log.
    std::int32_t start(const char* on_start, std::string& log) {
        // A null on_start leaves the setting as it was, which is not the same as clearing it.
        if (on_start) Settings::instance().set_string("on_start", on_start);
        auto g = game();
        testing::internal::CaptureStderr();
        const std::int32_t slot = g->start(true);
        log = testing::internal::GetCapturedStderr();
        return slot;
    }

    kit::TempDir saves;
};

TEST_F(GameStart, OnStartDecidesWhetherTheNewestSaveIsLoaded) {
    std::string log;
    // With "continue" and an empty folder the result is slot 0, meaning that nothing was loaded.
    EXPECT_EQ(start("continue", log), 0);
    EXPECT_NE(log.find("start: no saves, a new game\n"), std::string::npos) << log;

    auto saver = game();
    saver->start(false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(saver->save_slot(4, "Four"));
    testing::internal::GetCapturedStderr();

    // "intro" passes over the save that now exists: the slot is 0 and the log has no load line.
    EXPECT_EQ(start("intro", log), 0);
    EXPECT_EQ(log.find("load:"), std::string::npos) << log;
    EXPECT_EQ(start("continue", log), 4);
    EXPECT_NE(log.find("start: continued slot 4\n"), std::string::npos) << log;
    // An unknown value falls back to the start menu. It also returns slot 4, so only the log tells
    // it from "continue".
    EXPECT_EQ(start("something else", log), 4);
    EXPECT_NE(log.find("start: start menu over slot 4 \"Four\"\n"), std::string::npos) << log;
}

TEST_F(GameStart, TheOnStartRowStepsThroughTheThreeChoicesBothWays) {
    GameMode::register_options();
    GameMode::register_options();  // once a run
    auto g = game();
    std::vector<OptionRow> rows;
    // The vector made for the loop lives until the loop ends, so the matching row is moved out to
    // be used afterwards.
    for (OptionRow& row : build_option_rows(*g->world))
        if (row.label == "On Start:") rows.push_back(std::move(row));
    ASSERT_EQ(rows.size(), 1u);
    OptionRow& row = rows.front();
    EXPECT_EQ(row.section, "Game");
    EXPECT_EQ(row.kind, 1);
    const std::string file = (saves.path() / "voren.cfg").string();
    // With a path set, changes to the settings end up in this file. The path is emptied again
    // before the file is read, so the process-wide settings stop pointing into the temporary
    // folder.
    Settings::instance().path = file;
    Settings::instance().set_string("on_start", "sideways");  // unknown: the menu
    EXPECT_EQ(row.value(), "Main menu");
    // The choices go round in the order menu, continue, intro, and only the step's direction
    // counts, with 0 taken as forward. From "Intro", -5 gives "Continue", one place back; five
    // places back would have ended at "Main menu".
    const struct {
        std::int32_t step;
        const char* value;
        const char* setting;
    } steps[] = {{1, "Continue", "continue"},
                 {0, "Intro", "intro"},
                 {1, "Main menu", "menu"},
                 {-1, "Intro", "intro"},
                 {-5, "Continue", "continue"}};
    for (const auto& s : steps) {
        row.change(s.step);
        EXPECT_EQ(row.value(), s.value) << s.step;
        EXPECT_EQ(Settings::instance().get_string("on_start", ""), s.setting);
    }
    Settings::instance().path.clear();
    std::ifstream in(file);
    const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(written.find("on_start=continue\n"), std::string::npos) << written;
}

TEST_F(GameStart, AGameThatCannotBeWrittenWholeKeepsTheSlotsOldFile) {
    auto g = game();
    g->start(false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(g->save_slot(5, "Before"));
    testing::internal::GetCapturedStderr();
    // An open chest window with no window library left to write it.
    World& w = *g->world;
    std::uint16_t chest = 0;
    // Stops at the first chest; 0 means that none was found.
    for (std::uint16_t id = 256; id < 2048 && chest == 0; ++id)
        if (const Item* item = w.objects.find(id); item && item->shape == kit::sample::chest) chest = id;
    ASSERT_NE(chest, 0);
    w.open_container_gump(chest, kit::sample::chest_gump);
    // The window library is moved out only for the failing save and put back at once, so the world
    // is complete again for what follows and for its destruction.
    auto windows = std::move(w.windows);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g->save_slot(5, "After"));
    const std::string log = testing::internal::GetCapturedStderr();
    w.windows = std::move(windows);
    EXPECT_NE(log.find("save: slot 5 \"After\" (0 bytes) FAILED\n"), std::string::npos) << log;
    // Scanning again makes the label come from the folder rather than from what the failed save
    // may have left in memory.
    g->save_slots.scan();
    EXPECT_EQ(g->save_slots.label(5), "Before");
}

TEST_F(GameStart, ANewGamesAvatarCarriesNoMoreThanItsStrengthAllows) {
    auto g = game();
    testing::internal::CaptureStderr();
    g->start(false);
    testing::internal::GetCapturedStderr();
    const Item* avatar = g->world->objects.avatar_item();
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(avatar->as_actor(), nullptr);
    // Object 1 is the Avatar, and the weight is a total, so it takes in what is carried.
    const std::int64_t load = item_total_weight(g->world->objects, 1, g->world->game_data.type_flags);
    EXPECT_LE(load, carry_limit(*avatar->as_actor())) << "taking anything would be refused as too heavy";
}

TEST_F(GameStart, MenuRequestsAreServedOnTheNextUpdate) {
    auto g = game();
    g->start(false);
    World& world = *g->world;
    // Before the start-up scripts have run, the player may not act: a save is refused.
    world.menu_request = {3, 6, "Six"};
    testing::internal::CaptureStderr();
    g->tick();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("save refused: not allowed now\n"), std::string::npos) << log;
    EXPECT_EQ(world.menu_request.kind, 0);

    world.menu_request = {3, 6, "Six"};
    testing::internal::CaptureStderr();
    // The earlier tick let the start-up scripts run, so the same request now succeeds.
    g->tick();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("save: slot 6 \"Six\" ("), std::string::npos) << log;

    world.menu_request = {World::menu_request_quit, 0, {}};
    g->tick();
    EXPECT_TRUE(g->quit_requested);
}

}  // namespace
}  // namespace vr
