/*
 * Checks the path from the map to the screen in two halves. The first builds a world without a
 * game mode and compares the items collected for drawing with the map's chunk lists; the second
 * starts a whole game and looks at the rendered surface and the sorter's records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/game_world.h"
#include "gamedata/surface8.h"
#include "gamedata/world_view.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "world/current_map_view.h"
#include "world/world.h"

namespace vr {
namespace {

// The loaded sample is handed on by reference, so both tests use the same data.
const GameData& sample_data() {
    return kit::loaded_sample_game();
}

TEST(GameView, CollectsTheListedItemsInChunkOrder) {
    const auto world_owner = build_world(sample_data());
    World& world = *world_owner;
    world.new_game();
    std::vector<std::uint16_t> listed;
    // Joining the chunk lists end to end gives the expected ids in the expected order.
    for (const auto& chunk : world.map.chunks) listed.insert(listed.end(), chunk.begin(), chunk.end());
    ASSERT_FALSE(listed.empty());

    std::vector<PlacedItem> placed;
    CurrentMapView(world.map).collect(placed);
    std::vector<std::uint16_t> ids;
    for (const PlacedItem& p : placed) ids.push_back(p.objid);
    // Comparing whole lists catches a missing item, an extra one and a changed order alike.
    EXPECT_EQ(ids, listed);
    const Item& avatar = *world.map.get_item(1);
    const auto it =
        std::find_if(placed.begin(), placed.end(), [](const PlacedItem& p) { return p.objid == 1; });
    ASSERT_NE(it, placed.end());
    EXPECT_EQ(it->shape, avatar.shape);
    EXPECT_EQ(it->x, avatar.x);
    EXPECT_EQ(it->y, avatar.y);
    EXPECT_EQ(it->z, avatar.z);
}

TEST(GameView, NewGameDrawsTheRoomWithTheAvatar) {
    GameMode game(sample_data());
    EXPECT_EQ(game.start(false), 0);
    Surface8 surface(320, 200);
    game.render(surface);

    const auto pixels = surface.pixels();
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; }), 0);

    const ItemSorter& sorter = game.view().sorter();
    bool avatar_painted = false;
    for (std::size_t i = 0; i < sorter.size(); ++i) {
        const SortRecord& record = sorter.record(static_cast<std::int32_t>(i));
        // A record can be in the sorter without having been painted; a paint number of 0 or more
        // shows that it was.
        if (record.objid == 1 && record.paint_number >= 0) avatar_painted = true;
    }
    EXPECT_TRUE(avatar_painted);
    EXPECT_GT(game.view().drawn(), 1u);
}

}  // namespace
}  // namespace vr
