#pragma once
// The sample game folder written once per test program and loaded into GameData. Header only:
// include it only from test programs that link the game data library.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "kit/sample_world.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"

namespace vr::kit {

// Writes the files into `dir` (kept by the caller for the whole test program) and loads them.
inline bool load_kept_game_files(const TempDir& dir, const GameFiles& files, GameData& data) {
    std::string error;
    if (!write_game_files(dir.path(), files, error)) return false;
    GameFolder folder;
    testing::internal::CaptureStderr();  // loading logs what it fixes; keep test output clean
    const bool ok = folder.open(dir.path().string()) && data.load(folder);
    testing::internal::GetCapturedStderr();
    return ok;
}

// The sample game's data, loaded on first use and kept for the whole test program. A failed load is
// reported as a test failure and leaves the data as far as it got.
inline const GameData& loaded_sample_game() {
    static TempDir dir;
    static GameData data;
    static const bool loaded = load_kept_game_files(dir, game_files(sample_game()), data);
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// The same for the sample world (two maps with their items, usecode and eggs).
inline const GameData& loaded_sample_world() {
    static TempDir dir;
    static GameData data;
    static const bool loaded = load_kept_game_files(dir, game_files(sample_world()), data);
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

}  // namespace vr::kit
