// Eggs hatching as the Avatar comes near: the range box, plain eggs, departure and destination
// teleport eggs, and the sample world's trapdoor down to the cellar.
#include <gtest/gtest.h>

#include <string>

#include "game/game_world.h"
#include "gamedata/game_folder.h"
#include "kit/sample_world.h"
#include "kit/upkeep_fixture.h"
#include "processes/wait_and_service_processes.h"
#include "samples/temp_dir.h"
#include "world/actor.h"
#include "world/process_types.h"

namespace vr {
namespace {

constexpr std::uint16_t avatar_shape = 1;
constexpr std::uint16_t egg_shape = 40;   // family 4
constexpr std::uint16_t teleporter = 41;  // family 8
constexpr std::uint16_t egg_id = 700;
// Each test's main egg stands at this one spot, so distances in the tests are offsets from it.
constexpr std::int32_t ex = 1000, ey = 1000, ez = 100;

struct Eggs : test::UpkeepWorld {
    Actor* avatar = nullptr;

    Eggs() {
        set_shape(avatar_shape, 0, 0, 2, 1, 5);  // footprint 64 x 32
        // The family sits in the high four bits of this byte, hence the shift: 4 << 4 is family 4.
        set_shape(egg_shape, 0, 4 << 4, 0, 0, 0);
        set_shape(teleporter, 0, 8 << 4, 0, 0, 0);
        avatar = &add_actor(1, avatar_shape, 0, 0, 0);
    }
    // The ranges byte packs two counts of 32-unit steps, x in the high nibble and y in the low
    // one: 0x21 reaches 64 in x and 32 in y. The frame matters for the teleporter shape, where 0
    // makes a departure egg and 1 a destination egg. make_live is called for the egg's own point;
    // the far egg of the plain egg test goes without it and stays unhatched.
    Item& egg(std::uint16_t id, std::uint16_t shape, std::uint8_t ranges, std::uint16_t frame = 0) {
        Item& e = place_as(id, shape, ex, ey, ez, frame);
        e.npcnum = ranges;
        make_live(ex, ey);
        return e;
    }
    void avatar_to(std::int32_t x, std::int32_t y, std::int32_t z) { world->move_item(1, x, y, z, false); }
    // The teleports waiting in the kernel.
    std::vector<const TeleportProcess*> teleports() const {
        std::vector<const TeleportProcess*> out;
        // Looks at pids up to 64 and skips a process of another type, so a teleport under a higher
        // pid would not be counted.
        for (std::uint32_t pid = Kernel::first_pid; pid <= 64; ++pid)
            if (const auto* t = process_as<TeleportProcess>(world->kernel.get_process(pid)))
                out.push_back(t);
        return out;
    }
};

TEST(Eggs, RangeBoxReachesTheRangesPlusTheAvatarsFootprintAnd48UpOrDown) {
    // Ranges 2 (x) and 1 (y) steps of 32; the Avatar's footprint adds 64 in x and 32 in y.
    struct Case {
        std::int32_t x, y, z;
        bool hatches;
    };
    // The Avatar's footprint runs from his point toward lower x and y. With ranges of 64 and 32
    // the box spans x 936 to 1064: at x 936 he is just in, and at x 1127 his low edge is 1063,
    // still inside, while 1128 puts it at 1064, which merely touches. In z the limits differ by
    // side: 47 below hatches and 48 does not, but 48 above does.
    const Case cases[] = {
        {ex - 64, ey, ez, true},       {ex - 65, ey, ez, false},      {ex + 64 + 63, ey, ez, true},
        {ex + 64 + 64, ey, ez, false}, {ex, ey - 32, ez, true},       {ex, ey - 33, ez, false},
        {ex, ey + 32 + 31, ez, true},  {ex, ey + 32 + 32, ez, false}, {ex, ey, ez - 47, true},
        {ex, ey, ez - 48, false},      {ex, ey, ez + 48, true},       {ex, ey, ez + 49, false},
    };
    for (const Case& c : cases) {
        // A world per case keeps the hatched mark of one position from leaking into the next.
        Eggs w;
        Item& e = w.egg(egg_id, egg_shape, 0x21);
        w.avatar_to(c.x, c.y, c.z);
        w.world->upkeep.hatch_egg();
        EXPECT_EQ(e.hatched != 0, c.hatches) << c.x << "," << c.y << "," << c.z;
    }
}

TEST(Eggs, PlainEggHatchesOnceWithItsEventAndOnlyInTheFastArea) {
    Eggs w;
    constexpr std::uint16_t quality = 5;
    // A plain egg's event goes to class 1151 plus its quality, here 1156, so the class must be
    // registered under that number.
    w.set_classes({{1151 + quality, test::answering_class("TRAP", {0x07})}});
    Item& e = w.egg(egg_id, egg_shape, 0x11);
    e.quality = quality;
    // This egg is like the first but lies outside the area made live.
    Item& far = w.place_as(701, egg_shape, 20000, 20000, 0);
    far.npcnum = 0x11;
    w.avatar_to(ex, ey, ez);
    // The counter is cumulative, so the checks compare against its value just before hatching.
    const std::uint64_t before = w.world->events_spawned;
    w.world->upkeep.hatch_egg();
    EXPECT_TRUE(e.hatched);
    EXPECT_EQ(w.world->events_spawned, before + 1);
    // Standing still in a hatched egg hatches nothing more.
    w.world->upkeep.hatch_egg();
    EXPECT_EQ(w.world->events_spawned, before + 1);

    // The Avatar stands exactly on the far egg, so range cannot be what keeps it unhatched.
    w.avatar_to(20000, 20000, 0);
    w.world->upkeep.hatch_egg();
    EXPECT_FALSE(far.hatched);
}

TEST(Eggs, NoAvatarOnTheMapHatchesNothing) {
    Eggs w;
    Item& e = w.egg(egg_id, egg_shape, 0xFF);
    w.world->unlink_item(1);
    w.world->upkeep.hatch_egg();
    EXPECT_FALSE(e.hatched);
}

TEST(Eggs, DepartureEggStartsATeleportToItsMapAndEgg) {
    Eggs w;
    Item& e = w.egg(egg_id, teleporter, 0x11);
    e.mapnum = 7;
    e.quality = 0x1203;  // only the low byte names the egg
    w.avatar_to(ex, ey, ez);
    // Hatching merely queues the teleport. The kernel is not run here, so the process stays
    // waiting and can be inspected.
    w.world->upkeep.hatch_egg();
    EXPECT_TRUE(e.hatched);
    const auto started = w.teleports();
    // An assertion, because the lines below index the first entry.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]->map, 7);
    EXPECT_EQ(started[0]->egg, 3);
    EXPECT_EQ(started[0]->type, process_type::teleport);
    // Hatched: no second teleport while the Avatar stays.
    w.world->upkeep.hatch_egg();
    EXPECT_EQ(w.teleports().size(), 1u);
}

TEST(Eggs, DestinationEggHatchesSilentlyAndEndsTheArrival) {
    Eggs w;
    // Frame 1 turns the same shape into a destination egg.
    Item& e = w.egg(egg_id, teleporter, 0x11, 1);
    w.world->arrived_by_teleport = true;
    w.avatar_to(ex, ey, ez);
    w.world->upkeep.hatch_egg();
    EXPECT_TRUE(e.hatched);
    EXPECT_TRUE(w.teleports().empty());
    // Only a departure egg keeps the arrival mark.
    EXPECT_FALSE(w.world->arrived_by_teleport);
}

TEST(Eggs, ArrivalInADepartureEggWaitsUntilTheAvatarHasLeftIt) {
    Eggs w;
    Item& e = w.egg(egg_id, teleporter, 0x11);
    e.mapnum = 2;
    // Set by hand to stand for a teleport that has just ended on this spot. Without the mark the
    // egg would send the Avatar off again at once.
    w.world->arrived_by_teleport = true;
    w.avatar_to(ex, ey, ez);
    w.world->upkeep.hatch_egg();
    EXPECT_FALSE(e.hatched);
    EXPECT_TRUE(w.world->arrived_by_teleport);
    EXPECT_TRUE(w.teleports().empty());

    // At x 1500 his low edge is 1436, well past the box's end at 1032. This pass finds no
    // departure egg around him and drops the mark, which is what lets the return below hatch the
    // egg.
    w.avatar_to(ex + 500, ey, ez);
    w.world->upkeep.hatch_egg();
    EXPECT_FALSE(w.world->arrived_by_teleport);
    w.avatar_to(ex, ey, ez);
    w.world->upkeep.hatch_egg();
    EXPECT_TRUE(e.hatched);
    EXPECT_EQ(w.teleports().size(), 1u);
}

// The whole road in the sample world: the egg hatcher finds the room's trapdoor egg, the teleport
// takes the Avatar to the cellar's destination egg, and nothing sends it back.
TEST(Eggs, SampleWorldTrapdoorTakesTheAvatarToTheCellar) {
    namespace two = kit::sample_world_numbers;
    kit::TempDir dir;
    GameData data;
    std::string error;
    ASSERT_TRUE(kit::write_game_files(dir.path(), kit::game_files(kit::sample_world()), error)) << error;
    GameFolder folder;
    testing::internal::CaptureStderr();
    // The folder has to open first; the && skips the load if it does not.
    ASSERT_TRUE(folder.open(dir.path().string()) && data.load(folder)) << data.error;
    auto world = build_world(data);
    world->new_game();
    world->tick();
    ASSERT_EQ(world->map.map_number, kit::sample::start_map);
    world->move_item(1, kit::sample::room_x + 640, kit::sample::room_y + 640, 0, true);
    // The wait is capped at six ticks, so a teleport that does not come fails the map check
    // instead of looping forever.
    for (int i = 0; i < 6 && world->map.map_number == kit::sample::start_map; ++i) world->tick();
    world->tick();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(world->map.map_number, two::cellar_map);
    const Item* avatar = world->objects.avatar_item();
    EXPECT_EQ(avatar->x, two::cellar_x + 192);
    EXPECT_EQ(avatar->y, two::cellar_y + 192);
    // Ten further ticks give a teleport back the time to show itself, should the arrival spot
    // start one.
    for (int i = 0; i < 10; ++i) world->tick();
    EXPECT_EQ(world->map.map_number, two::cellar_map);
}

}  // namespace
}  // namespace vr
