// The items of the fast area that may step by themselves (eggs and animated items), kept per chunk
// and for the whole fast area as the world changes: whatever the change, the kept list is the one a
// fresh scan of the fast chunks gives, in the same order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gamedata/world_ids.h"
#include "kit/item_intrinsic_fixture.h"
#include "world/world.h"

namespace vr {
namespace {

constexpr std::uint16_t stone = 60;   // a plain thing
constexpr std::uint16_t egg = 61;     // an egg
constexpr std::uint16_t gate = 62;    // a teleport egg
constexpr std::uint16_t fire = 63;    // animates by its type flags
constexpr std::uint16_t chest = 64;   // a container
constexpr std::uint16_t walker = 65;  // a character's shape that animates
constexpr std::uint16_t npc = 20;

constexpr std::int32_t centre = 8192;

// Every item above the characters in the fast chunks, chunk by chunk in row order, whose shape is
// an egg of either kind or animates.
std::vector<std::uint16_t> fresh_scan(const World& w, const GameData& data) {
    std::vector<std::uint16_t> ids;
    for (std::int32_t cy = 0; cy < CurrentMap::chunks_per_side; ++cy)
        for (std::int32_t cx = 0; cx < CurrentMap::chunks_per_side; ++cx) {
            if (!w.map.fast.test(static_cast<std::size_t>(cy * CurrentMap::chunks_per_side + cx))) continue;
            for (std::uint16_t id : w.map.chunk(cx, cy)) {
                const Item* item = w.objects.find(id);
                if (!item || id <= ObjectTable::last_actor_id) continue;
                const TypeFlagRecord& f = data.type_flags.lookup(item->shape);
                if (f.family() == item_family::egg || f.family() == item_family::teleport_egg ||
                    f.anim_type() != 0)
                    ids.push_back(id);
            }
        }
    return ids;
}

TEST(FastAreaItems, KeptStepperListsFollowEveryChange) {
    test::IntrinsicWorld t;
    World& w = *t.world;
    t.set_shape(stone, 0x02, 0, 1, 1, 1);
    t.set_shape(egg, 0, item_family::egg << 4, 1, 1, 1);
    t.set_shape(gate, 0, item_family::teleport_egg << 4, 1, 1, 1);
    t.set_shape(fire, 0, 0, 1, 1, 1);
    t.set_shape(chest, 0x02, item_family::container << 4, 1, 1, 2);
    t.set_shape(walker, 0x02, 0, 2, 2, 5);
    for (const std::uint16_t animated : {fire, walker}) {
        TypeFlagRecord r = t.data.type_flags.lookup(animated);
        r.bytes[4] = 0x01;  // loops through its frames
        t.data.type_flags.set_record(animated, r);
    }
    const auto expect_fresh = [&](const char* after) {
        std::vector<std::uint16_t> kept;
        w.upkeep.fast_area_items(kept);
        EXPECT_EQ(kept, fresh_scan(w, t.data)) << "after " << after;
    };
    const WorldPoint here{centre, centre, 0}, far{centre + 3000, centre + 3000, 0};
    w.map.update_fast_area(here, here, 320, 200);
    std::mt19937 rng(9);
    const auto near = [&] { return centre - 1200 + static_cast<std::int32_t>(rng() % 2400); };
    std::vector<std::uint16_t> placed;
    static constexpr std::uint16_t kinds[] = {stone, egg, gate, fire, stone};
    for (int i = 0; i < 60; ++i) placed.push_back(t.place(kinds[i % 5], near(), near(), 0));
    t.add_actor(npc, walker, centre, centre, 0);  // a character never steps with the items
    expect_fresh("placing");
    for (int i = 0; i < 15; ++i) w.move_item(placed[static_cast<std::size_t>(i)], near(), near(), 0, false);
    w.move_item(placed[15], centre - 10, centre - 10, 0, false);
    expect_fresh("moves within and across chunks");
    const std::uint16_t box = t.place(chest, centre + 40, centre + 40, 0);
    ASSERT_TRUE(w.move_to_container(placed[16], box, false, false));
    w.destroy_item(placed[17]);
    w.destroy_item(placed[18]);
    t.place(fire, centre + 3, centre - 3, 0);
    expect_fresh("containing, destroying and creating");
    // A script changes shapes in place: a stone begins to burn, a fire and an egg go out.
    t.call_on(0x0E, placed[20], fire);
    t.call_on(0x0E, placed[23], stone);
    t.call_on(0x0E, placed[21], stone);
    expect_fresh("shape changes by script");
    w.move_item(placed[20], near(), near(), 0, false);
    w.move_item(placed[23], near(), near(), 0, false);
    expect_fresh("moving the changed items");
    // The fast area moves away and back: its chunks leave and enter.
    w.map.update_fast_area(here, far, 320, 200);
    expect_fresh("widening the fast area");
    w.map.update_fast_area(far, far, 320, 200);
    expect_fresh("leaving the first chunks");
    w.move_item(placed[24], centre + 1, centre + 1, 0, false);
    w.map.update_fast_area(here, here, 320, 200);
    expect_fresh("coming back");
    // A load sets the fast chunks directly; one chunk may also enter on its own.
    const std::int32_t home = centre / CurrentMap::chunk_size;
    w.map.fast.reset();
    w.map.fast.set(static_cast<std::size_t>(home * CurrentMap::chunks_per_side + home));
    expect_fresh("a fast area set as a load sets it");
    w.map.enter_chunk(home + 1, home);
    expect_fresh("a chunk entering on its own");
    t.place(egg, centre + CurrentMap::chunk_size + 5, centre + 5, 0);
    w.destroy_item(placed[25]);
    expect_fresh("changes in the smaller fast area");
    w.map.clear(0);
    expect_fresh("emptying the map");
}

}  // namespace
}  // namespace vr
