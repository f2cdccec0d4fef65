#include "kit/sample_world.h"

namespace vr::kit {

namespace {

using namespace sample;
using namespace sample_world_numbers;

// A class whose listed events each start at the first code byte, which returns at once.
UsecodeClassDesc answering(const std::string& name, std::initializer_list<std::uint32_t> events) {
    constexpr std::uint8_t ret = 0x50;
    UsecodeClassDesc c;
    c.name = name;
    for (std::uint32_t e : events) c.events[e] = kUsecodeEventTableSize;
    c.code = {ret};
    return c;
}

}  // namespace

SampleGameDesc sample_world() {
    SampleGameDesc g = sample_game();

    auto& cellar = g.fixed[cellar_map];
    for (std::int32_t j = 0; j < 3; ++j)
        for (std::int32_t i = 0; i < 3; ++i)
            cellar.push_back(map_item_at(floor_tile, cellar_x + 128 * (i + 1), cellar_y + 128 * (j + 1)));
    MapItemDesc arrival = map_item_at(teleport_egg, cellar_x + 192, cellar_y + 192);
    arrival.frame = 1;  // a destination
    arrival.quality = cellar_egg;
    cellar.push_back(arrival);

    MapItemDesc trapdoor = map_item_at(teleport_egg, room_x + 640, room_y + 640);
    trapdoor.quality = cellar_egg;  // frame 0: it sends to egg 2 of map 4
    trapdoor.mapnum = cellar_map;
    trapdoor.npcnum = 0x11;
    g.fixed[start_map].push_back(trapdoor);
    auto& cellar_items = g.nonfixed[cellar_map];
    cellar_items.push_back(map_item_at(crate, cellar_x + 300, cellar_y + 300));

    // The room's chest holds a potion (already there), then a backpack with a key: x is the depth.
    auto& movable = g.nonfixed[start_map];
    for (std::size_t i = 0; i < movable.size(); ++i) {
        if (movable[i].shape != chest) continue;
        const auto at = movable.begin() + static_cast<std::ptrdiff_t>(i) + 2;
        movable.insert(at, {map_item_at(backpack, 1, 0), map_item_at(key, 2, 0)});
        break;
    }

    NpcDesc keeper;
    keeper.number = cellar_keeper;
    keeper.shape = villager;
    keeper.x = cellar_x + 256;
    keeper.y = cellar_y + 320;
    keeper.map_num = cellar_map;
    keeper.strength = keeper.dexterity = keeper.intelligence = 10;
    keeper.hit_points = 15;
    keeper.last_anim = 2;
    g.npcs.push_back(keeper);

    g.usecode.classes[crate] = answering("CRATE", {0x04, 0x0F, 0x10});
    g.usecode.classes[1024 + villager] = answering("VILLAGER", {0x08, 0x0F});
    g.usecode.classes[1024 + cellar_keeper] = answering("KEEPER", {0x08, 0x0F});
    return g;
}

SampleGameDesc sample_world_two_way() {
    SampleGameDesc g = sample_world();
    MapItemDesc ladder = map_item_at(teleport_egg, cellar_x + 360, cellar_y + 40);
    ladder.quality = 1;  // the door egg of the room
    ladder.mapnum = start_map;
    ladder.npcnum = 0x11;
    g.fixed[cellar_map].push_back(ladder);
    return g;
}

}  // namespace vr::kit
