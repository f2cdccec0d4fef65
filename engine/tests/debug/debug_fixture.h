#pragma once
// A started game of the sample game with its debug tools, empty settings and a temporary save folder.
#include <gtest/gtest.h>

#include <string>

#include "debug/debug_tools.h"
#include "gamedata/settings.h"
#include "gamemode/game_mode.h"
#include "gamemode/started_game.h"
#include "kit/loaded_sample.h"
#include "samples/temp_dir.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr::test {

class DebugGame : public testing::Test {
protected:
    // Other game data (the sample world, a cut-down game) may stand in for the sample game.
    explicit DebugGame(const GameData& data = kit::loaded_sample_game()) : game(data) {
        Settings::instance().values.clear();
        Settings::instance().path.clear();
        game.save_slots.folder = saves.path().string();
        start_quietly(game);
    }
    ~DebugGame() override {
        Settings::instance().values.clear();
        Settings::instance().path.clear();
    }

    Actor& avatar() { return *game.world->objects.avatar_item()->as_actor(); }
    // Runs the command with the log captured; returns the log.
    std::string run(std::string_view name) {
        testing::internal::CaptureStderr();
        tools.command(name);
        return testing::internal::GetCapturedStderr();
    }
    InputEvent key(std::int32_t code, std::int32_t mods = 0) {
        InputEvent e;
        e.type = kInputKeyDown;
        e.key = code;
        e.mods = mods;
        return e;
    }

    kit::TempDir saves;
    GameMode game;
    DebugTools& tools = game.debug_tools;
    World& world = *game.world;
};

}  // namespace vr::test
