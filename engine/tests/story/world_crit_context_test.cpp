/*
 * Checks the answers a WorldCritContext gives about a World: what the avatar carries and wears,
 * where characters are, which maps were visited, and whether placed items are gone. The tests
 * change the world through its calls or by writing object fields directly, then ask the context or
 * evaluate a parsed CritCond on it. The context reads the world when asked, so it may be made
 * before the changes. The exception is item_memory, which keeps answers about other maps for as
 * long as the context lives.
 */
#include "story/world_crit_context.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "kit/loaded_sample.h"
#include "kit/world_fixture.h"
#include "story/crit_cond.h"
#include "world/actor.h"
#include "world/item.h"
#include "world/world.h"

namespace vr {
namespace {

namespace s = kit::sample;

constexpr std::uint16_t reagent = 50;    // family 9
constexpr std::uint16_t bag = 51;        // a container
constexpr std::uint8_t other_map = 7;    // a map with only fixed items
constexpr std::uint16_t fixed_x = 1000;  // where the apple of that map lies
constexpr std::uint16_t fixed_y = 2000;

// The sample game with a reagent shape, a bag shape and an apple in the fixed items of map 7.
const GameData& answers_game() {
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = [] {
        kit::SampleGameDesc desc = kit::sample_game();
        kit::TypeFlagDesc reagent_flags;
        // The family is all that is set for this shape, and it makes quality count as quantity:
        // one reagent of quality 12 counts as 12.
        reagent_flags.family = 9;
        desc.type_flags.set(reagent, reagent_flags);
        kit::TypeFlagDesc bag_flags;
        bag_flags.family = 6;
        desc.type_flags.set(bag, bag_flags);
        desc.fixed[other_map] = {kit::map_item_at(s::apple, fixed_x, fixed_y)};
        return kit::load_kept_game_files(dir, kit::game_files(desc), data);
    }();
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// A started game on the shared data. Object 1 is the avatar and object 2 the villager in the tests
// below.
struct AnswersWorld {
    std::unique_ptr<World> world = build_world(answers_game());
    AnswersWorld() {
        testing::internal::CaptureStderr();
        world->new_game();
        testing::internal::GetCapturedStderr();
    }
    // A new item put into a holder's contents.
    std::uint16_t give(std::uint16_t holder, std::uint16_t shape, std::uint16_t frame, std::uint16_t quality) {
        // Links the item by hand on both sides, its parent and the holder's contents. The holder
        // must exist, and the contained flag is not set.
        const std::uint16_t id = world->create_item(shape, frame);
        Item* item = world->objects.find(id);
        item->quality = quality;
        item->parent = holder;
        world->objects.find(holder)->contents.push_back(id);
        return id;
    }
};

TEST(WorldCritContext, CountsWhatTheAvatarCarriesToAnyDepth) {
    AnswersWorld t;
    WorldCritContext ctx(*t.world, *t.world, *t.world);
    const std::uint16_t pack = t.give(1, bag, 0, 0);
    const std::uint16_t inner = t.give(pack, bag, 0, 0);
    t.give(inner, reagent, 0, 12);
    t.give(1, s::coins, 0, 0);  // a quantity shape of quality 0 counts 1
    t.give(pack, s::key, 3, 0);
    t.give(inner, s::key, 1, 0);
    struct Case {
        std::uint16_t shape;
        std::int32_t frame, quality, count;
    };
    // A frame or quality of -1 matches any. The keys have frame 3 in the pack and frame 1 in the
    // inner bag, so any frame gives 2, frame 3 gives 1 and frame 2 gives 0. Quality 11 does not
    // match the reagent of quality 12, so nothing is counted.
    const Case cases[] = {
        {reagent, -1, -1, 12}, {s::coins, -1, -1, 1}, {s::key, -1, -1, 2}, {s::key, 3, -1, 1},
        {s::key, 2, -1, 0},    {reagent, -1, 12, 12}, {reagent, -1, 11, 0}, {s::apple, -1, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctx.item_count(c.shape, c.frame, c.quality), c.count) << c.shape << " " << c.frame;
    // The condition asks for at least qty: 12 carried meets 12 but not 13.
    EXPECT_TRUE(CritCond::parse(R"({"has_item": 50, "qty": 12})").eval(ctx));
    EXPECT_FALSE(CritCond::parse(R"({"has_item": 50, "qty": 13})").eval(ctx));

    // A damaged contents cycle: each object is counted once and the walk ends.
    t.world->objects.find(inner)->contents.push_back(pack);
    EXPECT_EQ(ctx.item_count(s::key, -1, -1), 2);
}

TEST(WorldCritContext, NoAvatarNoAnswers) {
    kit::TestWorld t;  // an empty object table
    WorldCritContext ctx(*t.world, *t.world, *t.world);
    // Starting values that no answer would give, to show that a failed call leaves the map number
    // untouched.
    std::int32_t map = -5, x = -5, y = -5, z = -5;
    EXPECT_EQ(ctx.item_count(s::key, -1, -1), 0);
    EXPECT_FALSE(ctx.avatar_position(map, x, y, z));
    EXPECT_EQ(map, -5);
    EXPECT_FALSE(CritCond::parse(R"({"has_item": 23})").eval(ctx));
    EXPECT_FALSE(ctx.spell_known(1));
}

TEST(WorldCritContext, ACarriedCharacterIsWhereHisOutermostHolderIs) {
    AnswersWorld t;
    WorldCritContext ctx(*t.world, *t.world, *t.world);
    World& w = *t.world;
    const std::uint16_t sack = w.create_item(bag, 0);
    w.move_item(sack, s::room_x + 128, s::room_y + 64, 0, true);
    // A character in a container, as game data may hold one; his own map number is stale.
    Actor* villager = w.objects.find(2)->as_actor();
    // Takes him off the map before he is put in the sack, so that he is not listed in two places.
    w.unlink_item(2);
    villager->mapnum = other_map;
    villager->parent = sack;
    villager->flags |= item_flag::contained;
    w.objects.find(sack)->contents.push_back(2);
    std::int32_t map = 0, x = 0, y = 0, z = 0;
    ASSERT_TRUE(ctx.item_position(2, map, x, y, z));
    // The sack's map and point are the answer; his own map number, 7, must not be used.
    EXPECT_EQ(map, s::start_map);
    EXPECT_EQ(x, s::room_x + 128);
    EXPECT_EQ(y, s::room_y + 64);
}

TEST(WorldCritContext, CharactersAndMaps) {
    AnswersWorld t;
    WorldCritContext ctx(*t.world, *t.world, *t.world);
    Actor* villager = t.world->objects.find(2)->as_actor();
    ASSERT_NE(villager, nullptr);
    villager->actor_flags |= actor_flag::dead;
    EXPECT_TRUE(ctx.npc_dead(2));
    // 0x10002 cut to 16 bits is 2, the villager.
    EXPECT_TRUE(ctx.npc_dead(0x10002));  // only the low 16 bits name the object
    EXPECT_FALSE(ctx.npc_dead(1));
    const std::uint16_t crate = t.world->map.find_shape_near(s::crate, -1, s::room_x + 96, s::room_y + 96, 0)->objid;
    EXPECT_FALSE(ctx.npc_dead(crate));  // no actor

    std::int32_t map = 0, x = 0, y = 0, z = 0;
    ASSERT_TRUE(ctx.item_position(2, map, x, y, z));
    EXPECT_EQ(map, s::start_map);
    EXPECT_EQ(x, s::room_x + 256);
    // Once he is off the current map's list, his own map number decides where he is.
    t.world->unlink_item(2);
    villager->mapnum = other_map;  // a character kept on another map
    ASSERT_TRUE(ctx.item_position(2, map, x, y, z));
    EXPECT_EQ(map, other_map);
    // The crate stands on the current map but is no character, so it gets no position.
    EXPECT_FALSE(ctx.item_position(crate, map, x, y, z));
    ASSERT_TRUE(ctx.avatar_position(map, x, y, z));
    EXPECT_EQ(map, s::start_map);

    EXPECT_EQ(ctx.current_map(), s::start_map);
    EXPECT_FALSE(ctx.visited_map(other_map));
    EXPECT_TRUE(CritCond::parse(R"({"visited_map": 3})").eval(ctx));
    // Without the list the context itself says no, while the condition also accepts the current
    // map. mark_visited then enters that map in the list.
    t.world->visited_maps.clear();
    EXPECT_FALSE(ctx.visited_map(s::start_map));
    EXPECT_TRUE(CritCond::parse(R"({"visited_map": 3})").eval(ctx));  // the current map counts
    ctx.mark_visited();
    EXPECT_TRUE(ctx.visited_map(s::start_map));

    t.world->usecode.set_globals(40, 8, 0xAB);
    EXPECT_EQ(ctx.global_value(40, 8), 0xAB);
    EXPECT_TRUE(CritCond::parse(R"({"global": [40, 8], "eq": 171})").eval(ctx));
}

TEST(WorldCritContext, PlacedItemsHereAndOnOtherMaps) {
    AnswersWorld t;
    const std::int32_t apple_x = s::room_x + 600, apple_y = s::room_y + 300;
    const std::uint16_t apple = t.world->map.find_shape_near(s::apple, -1, apple_x, apple_y, 0)->objid;
    WorldCritContext ctx(*t.world, *t.world, *t.world);
    // 0 means the item is still there and 1 means it is gone.
    EXPECT_EQ(ctx.item_gone(s::apple, s::start_map, apple_x, apple_y, 0), 0);
    // On the current map an item may be up to 32 units off on each axis; the 33 below is too far.
    t.world->move_item(apple, apple_x + 32, apple_y - 32, 0, false);  // nudged: still there
    EXPECT_EQ(ctx.item_gone(s::apple, s::start_map, apple_x, apple_y, 0), 0);
    t.world->move_item(apple, apple_x + 33, apple_y, 0, false);
    EXPECT_EQ(ctx.item_gone(s::apple, s::start_map, apple_x, apple_y, 0), 1);
    // Put back in place first, so that only the picking up can make it gone.
    t.world->move_item(apple, apple_x, apple_y, 0, false);
    ASSERT_TRUE(t.world->move_to_container(apple, 1, false, true));  // picked up: gone
    EXPECT_TRUE(CritCond::parse(R"({"item_gone": {"shape": 24, "map": 3, "x": 4696, "y": 4396}})").eval(ctx));

    // Another map: the fixed items answer, and a long-lived context remembers what it saw.
    EXPECT_EQ(ctx.item_gone(s::apple, other_map, fixed_x, fixed_y, 0), 0);
    // On another map the place must match exactly: one unit off counts as gone.
    EXPECT_EQ(ctx.item_gone(s::apple, other_map, fixed_x + 1, fixed_y, 0), 1);
    EXPECT_EQ(ctx.item_gone(s::apple, 200, fixed_x, fixed_y, 0), 1);  // no entry: gone
    // The key is shape, map, x, y and z. The remembered 1 wins although the apple still lies
    // there, and a fresh context, which has no memory, finds it.
    ctx.item_memory["24/7/1000/2000/0"] = 1;
    EXPECT_EQ(ctx.item_gone(s::apple, other_map, fixed_x, fixed_y, 0), 1);
    WorldCritContext fresh(*t.world, *t.world, *t.world);
    EXPECT_EQ(fresh.item_gone(s::apple, other_map, fixed_x, fixed_y, 0), 0);

    // The saved list of a map answers before its fixed items.
    t.world->saved_items.resize(World::map_count);
    NestedRecord saved;
    saved.record = map_item(fixed_x + 5, fixed_y, 0, s::apple, 0);
    t.world->saved_items[other_map].push_back(saved);
    // The fixed apple lies at x 1000, so an apple found at 1005 can only come from the saved list.
    EXPECT_EQ(fresh.item_gone(s::apple, other_map, fixed_x + 5, fixed_y, 0), 0);
    EXPECT_FALSE(fresh.item_memory.contains("24/7/1005/2000/0"));  // not remembered
}

TEST(WorldCritContext, WornItems) {
    AnswersWorld t;
    WorldCritContext ctx(*t.world, *t.world, *t.world);
    // Nothing is set up beyond new_game(): the avatar of the sample game starts with the backpack
    // on.
    EXPECT_TRUE(ctx.has_equipped(s::backpack));
    EXPECT_FALSE(ctx.has_equipped(s::key));
}

}  // namespace
}  // namespace vr
