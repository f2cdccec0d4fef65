#pragma once
// The tour's game folder, written once per fuzzing run into a temporary folder and loaded, and a world
// built over it: what the targets that read into a world read into.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "samples/sample_game.h"
#include "samples/sample_tour.h"
#include "world/world.h"

namespace vr::fuzz {

inline const GameData& tour_game_data() {
    static GameData data;
    static const bool loaded = [] {
        char folder[] = "/tmp/voren-fuzz-XXXXXX";
        if (!::mkdtemp(folder)) return false;
        std::string error;
        GameFolder game;
        const bool ok = kit::write_game_files(folder, kit::game_files(kit::sample_tour_game()), error) &&
                        game.open(folder) && data.load(game);
        if (!ok)
            std::fprintf(stderr, "fuzz: the tour's game does not load: %s %s\n", error.c_str(),
                         data.error.c_str());
        return ok;
    }();
    if (!loaded) std::abort();
    return data;
}

// One world for the whole run; each input starts from what the last one left, as a game does that
// loads one save after another.
inline World& tour_world() {
    static std::unique_ptr<World> world = build_world(tour_game_data());
    return *world;
}

}  // namespace vr::fuzz
