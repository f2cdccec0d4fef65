/*
 * Starts a whole game on the sample data and sends it the same key press twice, to check that the
 * second press opens no second paperdoll.
 */
#include <gtest/gtest.h>

#include <string>

#include "gamedata/settings.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "world/world.h"

namespace vr {
namespace {

TEST(WindowKeys, ZOpensTheAvatarsPaperdollOnce) {
    Settings::instance().values.clear();
    GameMode game(kit::loaded_sample_game());
    testing::internal::CaptureStderr();
    game.world->skip_opening = true;
    game.start(false);
    game.tick();  // the start-up scripts run their first step
    game.world->talk.avatar_stasis = false;
    InputEvent z;
    z.type = kInputKeyDown;
    z.key = 'z';
    game.handle_event(z);
    game.handle_event(z);
    testing::internal::GetCapturedStderr();
    // An assertion that ends the test, because front() on an empty list below would be undefined
    // behaviour.
    ASSERT_EQ(game.world->gumps.size(), 1u);
    EXPECT_STREQ(game.world->gumps.gumps.front()->kind(), "paperdoll");
    EXPECT_EQ(game.world->gumps.gumps.front()->owner, 1);
}

}  // namespace
}  // namespace vr
