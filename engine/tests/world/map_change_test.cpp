/*
 * Follows a whole game world through a new game and changes between its two maps. Leaving a map
 * stores its movable items in saved_items and removes them from the object table, and coming back
 * rebuilds them from there, while characters stay in the table and merely leave or join the grid.
 * Items are made anew on return, so the tests compare shapes and nesting rather than ids. Globs
 * expand only on a tick in the fast area, which is why some counts change after w.tick(). Stderr
 * is captured around the calls that log, either to check the text or to keep it out of the test
 * output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "kit/sample_world.h"
#include "samples/temp_dir.h"
#include "world/world.h"

namespace vr {
namespace {

namespace sample = kit::sample;
namespace two = kit::sample_world_numbers;

// The sample world's folder, loaded once.
const GameData& world_data() {
    // All three are function statics: the files are written and loaded on the first call, and
    // later tests share the same read-only data.
    static kit::TempDir dir;
    static GameData data;
    static bool loaded = [] {
        std::string error;
        if (!kit::write_game_files(dir.path(), kit::game_files(kit::sample_world()), error)) return false;
        GameFolder folder;
        testing::internal::CaptureStderr();
        const bool ok = folder.open(dir.path().string()) && data.load(folder);
        testing::internal::GetCapturedStderr();
        return ok;
    }();
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// Each test builds its own World over the shared data, so changes to maps, items and time do not
// carry over.
struct MapChange : ::testing::Test {
    std::unique_ptr<World> world = build_world(world_data());
    World& w = *world;

    // The listed items of a shape, in grid order.
    std::vector<std::uint16_t> listed(std::uint16_t shape) const {
        // Looks through the chunks, not the object table, so an item with grid_cell -1 is not
        // found. Each id in a chunk must be live, as the lookup is not checked.
        std::vector<std::uint16_t> ids;
        for (const auto& chunk : w.map.chunks)
            for (std::uint16_t id : chunk)
                if (w.objects.find(id)->shape == shape) ids.push_back(id);
        return ids;
    }
    std::size_t listed_count() const {
        std::size_t n = 0;
        for (const auto& chunk : w.map.chunks) n += chunk.size();
        return n;
    }
    // The shapes inside an item, depth first, with their depths.
    std::vector<std::pair<std::uint16_t, int>> nesting(std::uint16_t id, int depth = 1) const {
        // Each item is followed at once by its own contents, so order and depth together describe
        // the tree: a potion beside a backpack holding a key gives potion 1, backpack 1, key 2.
        // The recursion relies on contents having no cycles.
        std::vector<std::pair<std::uint16_t, int>> out;
        for (std::uint16_t c : w.objects.find(id)->contents) {
            out.emplace_back(w.objects.find(c)->shape, depth);
            const auto inner = nesting(c, depth + 1);
            out.insert(out.end(), inner.begin(), inner.end());
        }
        return out;
    }
};

TEST_F(MapChange, NewGameMakesTheCharactersAndPutsTheAvatarOnItsMap) {
    // Filled with maps beforehand, so that the check further down proves new_game throws old
    // visits away.
    w.visited_maps = {1, 2, 7};
    w.new_game();
    for (std::uint16_t id : {1, 2, 3}) {
        const Item* item = w.objects.find(id);
        ASSERT_NE(item, nullptr) << id;
        ASSERT_NE(item->as_actor(), nullptr) << id;
        EXPECT_EQ(item->ext_flags & item_ext_flag::npc, item_ext_flag::npc);
        EXPECT_TRUE(item->flags & item_flag::kept);
        EXPECT_EQ(item->origin, item_origin::npc_data);
    }
    const Actor& avatar = *w.objects.avatar_item()->as_actor();
    EXPECT_EQ(avatar.name, "Avatar");
    EXPECT_EQ(w.objects.find(2)->as_actor()->name, "VILLAGER");
    EXPECT_EQ(avatar.mapnum, sample::start_map);
    EXPECT_EQ(w.map.map_number, sample::start_map);
    EXPECT_GE(avatar.grid_cell, 0);
    EXPECT_GE(w.objects.find(2)->grid_cell, 0);
    EXPECT_EQ(w.objects.find(two::cellar_keeper)->grid_cell, -1);  // lives on the cellar map

    ASSERT_EQ(avatar.contents.size(), 1u);
    const Item& pack = *w.objects.find(avatar.contents[0]);
    EXPECT_EQ(pack.shape, sample::backpack);
    EXPECT_EQ(pack.parent, 1);
    EXPECT_EQ(pack.z, 7);
    // Both bits of 0x0204 have to be set; other flags may be set as well.
    EXPECT_EQ(pack.flags & 0x0204, 0x0204);

    EXPECT_EQ(w.visited_maps, (std::set<std::int32_t>{sample::start_map}));
    EXPECT_EQ(w.game_time(), 0);
    EXPECT_TRUE(w.talk.avatar_stasis);
    // Fatal on failure, because the next line dereferences the process.
    ASSERT_NE(w.kernel.get_process(w.avatar_mover_pid), nullptr);
    EXPECT_EQ(w.kernel.get_process(w.avatar_mover_pid)->type, 1);
    EXPECT_EQ(w.camera_position(), 1);
    EXPECT_TRUE(w.saved_items[sample::start_map].empty());  // loaded, so emptied
    EXPECT_FALSE(w.saved_items[two::cellar_map].empty());

    w.set_time_hours(5);
    // One hour is 27000 units of game time, so five hours make 135000.
    EXPECT_EQ(w.game_time(), 5 * 27000);
}

TEST_F(MapChange, AwayAndBackRestoresNestedMovableItemsButNotGlobsOrFixedItems) {
    w.new_game();
    // Without this tick the glob would still be unexpanded and the rock count would not be 3.
    w.tick();
    const std::size_t rocks = listed(sample::rock).size();
    ASSERT_EQ(rocks, 3u);  // the glob, expanded in the fast area
    const std::size_t floor_tiles = listed(sample::floor_tile).size();
    const std::vector<std::uint16_t> chests = listed(sample::chest);
    ASSERT_EQ(chests.size(), 1u);
    // Taken before leaving, while the chest's id is still valid, to compare with the rebuilt
    // chest.
    const auto inside = nesting(chests[0]);
    EXPECT_EQ(inside, (std::vector<std::pair<std::uint16_t, int>>{
                          {sample::potion, 1}, {sample::backpack, 1}, {sample::key, 2}}));
    const std::uint64_t objects_before = w.objects.object_count();

    // Asking for the current map succeeds without reloading it, which the unchanged object count
    // confirms.
    EXPECT_TRUE(w.change_map(sample::start_map));  // the current map: nothing happens
    EXPECT_EQ(w.objects.object_count(), objects_before);
    // The refusal must leave the start map loaded, as the log below still names 3 as the map being
    // left.
    EXPECT_FALSE(w.change_map(200));  // a map with no items at all

    testing::internal::CaptureStderr();
    ASSERT_TRUE(w.change_map(two::cellar_map));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("map change 3 -> 4"), std::string::npos) << log;
    // The old id is dead from here on; the chest has to be looked up again by shape after the
    // return.
    EXPECT_EQ(w.objects.find(chests[0]), nullptr);
    EXPECT_NE(w.objects.find(2), nullptr);  // characters stay in the table
    // The villager's home is the start map, so it keeps its object but has no place in the
    // cellar's grid, whereas the keeper now gets one.
    EXPECT_EQ(w.objects.find(2)->grid_cell, -1);
    EXPECT_GE(w.objects.find(two::cellar_keeper)->grid_cell, 0);
    EXPECT_EQ(listed(sample::crate).size(), 1u);
    // Rocks came out of the glob and floor tiles are fixed, so saving either would double them
    // when the map is loaded again. The fast_area flag describes the moment, not the item, and is
    // not stored.
    for (const NestedRecord& r : w.saved_items[sample::start_map]) {
        EXPECT_NE(r.record.shape, sample::rock);
        EXPECT_NE(r.record.shape, sample::floor_tile);
        EXPECT_FALSE(r.record.flags & item_flag::fast_area);
    }
    EXPECT_EQ(w.visited_maps, (std::set<std::int32_t>{sample::start_map, two::cellar_map}));

    ASSERT_TRUE(w.change_map(sample::start_map));
    // Emptied once its items are back in the world, so the list and the live items never both hold
    // them.
    EXPECT_TRUE(w.saved_items[sample::start_map].empty());
    EXPECT_EQ(listed(sample::rock).size(), 0u);  // a glob comes back only with the fast area
    // The tiles were not in the saved list, so the same count shows they were loaded again with
    // the map, once.
    EXPECT_EQ(listed(sample::floor_tile).size(), floor_tiles);
    EXPECT_EQ(listed(sample::crate).size(), 3u);
    const std::vector<std::uint16_t> chests_again = listed(sample::chest);
    ASSERT_EQ(chests_again.size(), 1u);
    EXPECT_EQ(nesting(chests_again[0]), inside);
    // Expands the glob again, giving as many rocks as the first time.
    w.tick();
    EXPECT_EQ(listed(sample::rock).size(), rocks);
}

TEST_F(MapChange, TeleportToAnEggAndBackWhenItIsMissing) {
    w.new_game();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(w.upkeep.teleport_to_egg(two::cellar_map, two::cellar_egg));
    testing::internal::GetCapturedStderr();
    const Item& avatar = *w.objects.avatar_item();
    EXPECT_EQ(w.map.map_number, two::cellar_map);
    EXPECT_EQ(avatar.mapnum, two::cellar_map);
    // The arrival point is 192 units along both axes from the cellar's base point.
    EXPECT_EQ(avatar.x, two::cellar_x + 192);
    EXPECT_EQ(avatar.y, two::cellar_y + 192);
    EXPECT_GE(avatar.grid_cell, 0);
    EXPECT_TRUE(w.arrived_by_teleport);
    EXPECT_TRUE(w.ether.empty());

    // A copy, because avatar is a reference and would show any later move on both sides of the
    // comparison.
    const WorldPoint before{avatar.x, avatar.y, avatar.z};
    testing::internal::CaptureStderr();
    // Egg 9 does not exist on map 3. Whatever the attempt does on the way, it has to end with the
    // cellar loaded and the Avatar's map number and position as they were.
    EXPECT_FALSE(w.upkeep.teleport_to_egg(sample::start_map, 9));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("teleport: no destination egg 9 on map 3"), std::string::npos) << log;
    EXPECT_EQ(w.map.map_number, two::cellar_map);
    EXPECT_EQ(avatar.mapnum, two::cellar_map);
    EXPECT_EQ((WorldPoint{avatar.x, avatar.y, avatar.z}), before);

    // Another character sent to another map leaves the grid until its map is loaded.
    testing::internal::CaptureStderr();
    // The keeper goes from the loaded cellar to a map that is not loaded, so it joins the grid at
    // its new place when change_map loads that map.
    w.teleport_npc(two::cellar_keeper, 4200, 4300, 0, sample::start_map);
    ASSERT_TRUE(w.change_map(sample::start_map));
    testing::internal::GetCapturedStderr();
    EXPECT_GE(w.objects.find(two::cellar_keeper)->grid_cell, 0);
    EXPECT_EQ(w.objects.find(two::cellar_keeper)->x, 4200);
}

TEST_F(MapChange, EtherealItemsDieWithTheMapButActorsOnlyLoseTheFlag) {
    w.new_game();
    const std::uint16_t loose = w.create_item(sample::apple, 0);
    w.push_ethereal(loose);
    // An actor goes onto the same stack as the loose apple, so one map change shows both outcomes.
    w.push_ethereal(2);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(w.change_map(two::cellar_map));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.objects.find(loose), nullptr);
    ASSERT_NE(w.objects.find(2), nullptr);
    // The stack is emptied, so a flag left set would mark the villager as ethereal with no entry
    // to bring it back.
    EXPECT_FALSE(w.objects.find(2)->flags & item_flag::ethereal);
    EXPECT_TRUE(w.ether.empty());
}

TEST_F(MapChange, TracedEventsForItemsEnteringTheFastArea) {
    w.new_game();
    // Set before the tick, since the events are sent and traced while the items enter the fast
    // area.
    w.trace_events = true;
    testing::internal::CaptureStderr();
    w.tick();
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<std::uint16_t> crates = listed(sample::crate);
    ASSERT_EQ(crates.size(), 3u);
    for (std::uint16_t id : crates) {
        // For these items the class number equals the shape number. The text stops before the
        // process id, which the test does not predict.
        const std::string line =
            "event 0F -> CRATE (class 20) item " + std::to_string(id) + " shape 20, pid ";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_NE(log.find("event 0F -> VILLAGER (class 1026) item 2 shape 2, pid "), std::string::npos) << log;
    // Classes without an entry for the event start nothing and write nothing.
    EXPECT_EQ(log.find("shape 21,"), std::string::npos);
    // Three crates and the villager make four; other items may add more.
    EXPECT_GE(w.events_spawned, 4u);
    // A character's class follows its id instead: 1024 + 2 = 1026, which is 0x402 and matches the
    // class in the villager's trace line.
    EXPECT_EQ(w.usecode_class(2), 0x402);
}

}  // namespace
}  // namespace vr
