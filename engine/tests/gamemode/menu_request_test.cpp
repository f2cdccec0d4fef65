/*
 * Checks how a started game carries out what its menu asks for, and how the wheel reaches an open
 * menu. A new game is requested either by a key in the menu or by writing menu_request directly,
 * and the next tick acts on it. Wheel events go through handle_event and take effect without a
 * tick.
 */
#include <gtest/gtest.h>

#include "audio/sound_player.h"
#include "gamedata/settings.h"
#include "gamemode/game_mode.h"
#include "gumps/key_codes.h"
#include "gumps/menu_gump.h"
#include "kit/loaded_sample.h"
#include "world/world.h"

namespace vr {
namespace {

TEST(MenuRequest, ANewGameFromTheMenuLeavesTheMusicPlayingInTrueColours) {
    // Settings is one instance shared by the whole process, so values left by an earlier test
    // would otherwise carry over into this game.
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    testing::internal::CaptureStderr();
    game.start(false);
    World& world = *game.world;
    // Puts a fade in place first, so that the last check shows the default coefficients being
    // restored.
    world.fade.current.build(1);
    MenuGump& menu = world.open_menu(MenuPage::menu);
    menu.start_menu = true;
    menu.key_down('n', 0);
    game.tick();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(world.gumps.size(), 0u);
    EXPECT_EQ(static_cast<SoundPlayer&>(*world.sound).suspend_count, 0);
    EXPECT_EQ(world.fade.current.coefficients, PaletteTransform{}.coefficients);
}

TEST(MenuRequest, OnlyTheMenusNewGamePlaysTheOpeningAndOnlyWhenTheRunWantsItLater) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    testing::internal::CaptureStderr();
    game.start(false);
    World& world = *game.world;
    struct Case {
        bool later;
        std::int32_t argument;  // -1: the menu's "New Game"; 1: the diary's "The Beginning..."
        bool plays;
    };
    for (const Case c : {Case{true, -1, true}, Case{false, -1, false}, Case{true, 1, false}}) {
        // Starts from the opposite of the expected value, so a tick that ignored the request would
        // fail in all three rows.
        world.intro_now = !c.plays;
        world.intro_later = c.later;
        world.menu_request = {1, c.argument, {}};
        game.tick();
        EXPECT_EQ(world.intro_now, c.plays) << c.later << " " << c.argument;
    }
    testing::internal::GetCapturedStderr();
}

TEST(MenuRequest, TheWheelReachesTheOptionsPage) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    testing::internal::CaptureStderr();
    game.start(false);
    MenuGump& menu = game.world->open_menu(MenuPage::options);
    const std::int32_t first = menu.highlighted_row;
    InputEvent wheel;
    wheel.type = kInputWheel;
    wheel.wheel = -1;
    game.handle_event(wheel);
    // The wheel can also zoom, which would show in the log; an open menu has to take the event
    // first.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("zooming"), std::string::npos);
    EXPECT_NE(menu.highlighted_row, first) << "over a switch the wheel moves the highlight";
}

}  // namespace
}  // namespace vr
