#include "large_game.h"

#include <random>
#include <string>
#include <utility>

namespace vr::bench {

namespace {

using namespace kit::sample;

// Keeps the added items out of the start room and its walls.
bool in_start_room(std::int32_t x, std::int32_t y) {
    constexpr std::int32_t margin = 256, side = room_tiles * 128 + 32;
    return x > room_x - margin && x < room_x + side + margin && y > room_y - margin &&
           y < room_y + side + margin;
}

// A point of the map's playing area, not in the start room.
std::pair<std::int32_t, std::int32_t> anywhere(std::mt19937& rng) {
    for (;;) {
        const auto x = static_cast<std::int32_t>(1024 + rng() % 30000),
                   y = static_cast<std::int32_t>(1024 + rng() % 30000);
        if (!in_start_room(x, y)) return {x, y};
    }
}

}  // namespace

kit::SampleGameDesc large_game(std::size_t scale) {
    kit::SampleGameDesc g = kit::sample_game();
    std::mt19937 rng(66);

    // The fixed items of every map: floors, walls and pillars on a grid across the map.
    std::size_t fixed_now = 0;
    for (const auto& [map, records] : g.fixed) fixed_now += records.size();
    static constexpr std::uint16_t fixed_shapes[] = {floor_tile, floor_tile, wall_x, wall_y, pillar};
    for (std::uint32_t map = 0; map < large::maps; ++map) {
        auto& fixed = g.fixed[map];
        const std::size_t want = (large::fixed_records - fixed_now) / large::maps + fixed.size();
        for (std::size_t i = 0; fixed.size() < want; ++i) {
            const auto x = static_cast<std::int32_t>(1024 + (i % 120) * 256),
                       y = static_cast<std::int32_t>(1024 + (i / 120) * 256);
            if (in_start_room(x, y)) continue;
            fixed.push_back(kit::map_item_at(fixed_shapes[i % 5], x, y));
        }
    }

    // The start map's movable objects, strewn over it.
    static constexpr std::uint16_t loose_shapes[] = {crate, apple, rock, coins, key, potion};
    auto& movable = g.nonfixed[start_map];
    for (std::size_t i = 0; movable.size() < large::start_map_objects * scale; ++i) {
        const auto [x, y] = anywhere(rng);
        movable.push_back(kit::map_item_at(loose_shapes[i % 6], x, y));
    }

    // The characters: villagers standing about the start map.
    const kit::NpcDesc villager_desc = g.npcs.back();
    for (auto number = static_cast<std::uint8_t>(g.npcs.size() + 1); g.npcs.size() < large::characters;
         ++number) {
        kit::NpcDesc n = villager_desc;
        n.number = number;
        const auto [x, y] = anywhere(rng);
        n.x = static_cast<std::uint16_t>(x);
        n.y = static_cast<std::uint16_t>(y);
        g.npcs.push_back(n);
    }

    // Classes whose code nothing calls, up to the size of a whole game's usecode.
    constexpr std::uint8_t ret = 0x50;
    constexpr std::uint32_t first_class = 600, classes = 300;
    for (std::uint32_t c = 0; c < classes; ++c) {
        kit::UsecodeClassDesc cls;
        cls.name = "FILL" + std::to_string(c);
        cls.code.assign(large::usecode_bytes / classes, ret);
        g.usecode.classes[first_class + c] = std::move(cls);
    }
    return g;
}

}  // namespace vr::bench
