// A rock-flesh statue in the game's view: the same picture, its pixels in grey.
#include <gtest/gtest.h>


#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "processes/rock_flesh.h"
#include "world/world.h"

namespace vr {
namespace {

TEST(StatueView, AStoneAvatarIsDrawnThroughTheGreyColours) {
    GameMode game(kit::loaded_sample_game());
    testing::internal::CaptureStderr();
    game.start(false);
    Surface8 flesh(320, 200);
    game.render(flesh);
    ASSERT_TRUE(rock_flesh::turn_to_stone(*game.world, *game.world, 1));
    testing::internal::GetCapturedStderr();
    Surface8 stone(320, 200);
    game.render(stone);

    const RemapTable& grey = *rock_flesh::stone_remap(*game.world, *game.world, 1);
    const auto before = flesh.pixels();
    const auto after = stone.pixels();
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        ++changed;
        EXPECT_EQ(after[i], grey[before[i]]) << i;
    }
    EXPECT_GT(changed, 0) << "the Avatar's pixels turned grey";
    // The remap keeps off the first sixteen colours and the transparent one.
    for (int i = 0; i < 255; ++i) EXPECT_GE(grey[static_cast<std::size_t>(i)], 16);
    EXPECT_EQ(grey[255], 255);
}

}  // namespace
}  // namespace vr
