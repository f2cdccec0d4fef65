#pragma once
// A new game of the sample game past its first step, its Avatar free to act, its start-up log
// swallowed.
#include <gtest/gtest.h>

#include "gamemode/game_mode.h"
#include "world/world.h"

namespace vr::test {

inline void start_quietly(GameMode& game) {
    testing::internal::CaptureStderr();
    game.world->skip_opening = true;
    game.start(false);
    game.tick();
    game.world->talk.avatar_stasis = false;
    testing::internal::GetCapturedStderr();
}

}  // namespace vr::test
