#pragma once
// The sample game with the layout sample's maps, written and loaded once per test program.
#include <cstdint>
#include <map>
#include <utility>

#include "gamedata/game_data.h"
#include "kit/loaded_sample.h"
#include "samples/layout_sample.h"

namespace vr::test {

inline const GameData& layout_sample_data(std::uint32_t seam_items = 40) {
    static std::map<std::uint32_t, std::pair<kit::TempDir, GameData>> loaded;
    auto [it, fresh] = loaded.try_emplace(seam_items);
    if (fresh) {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game, {seam_items});
        EXPECT_TRUE(kit::load_kept_game_files(it->second.first, kit::game_files(game), it->second.second));
    }
    return it->second.second;
}

}  // namespace vr::test
