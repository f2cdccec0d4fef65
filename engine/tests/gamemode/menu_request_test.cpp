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
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    testing::internal::CaptureStderr();
    game.start(false);
    World& world = *game.world;
    world.display_transform.build(1);
    MenuGump& menu = world.open_menu(MenuPage::menu);
    menu.start_menu = true;
    menu.key_down('n', 0);
    game.tick();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(world.gumps.size(), 0u);
    EXPECT_EQ(static_cast<SoundPlayer&>(*world.sound).suspend_count, 0);
    EXPECT_EQ(world.display_transform.coefficients, PaletteTransform{}.coefficients);
}

}  // namespace
}  // namespace vr
