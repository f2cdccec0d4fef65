// The stitched world in a World: switching the world mode, walking across a seam, teleport eggs that
// become seam crossings, refused crossings, the arrival eggs and the "World:" option row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/game_copy.h"
#include "gamedata/settings.h"
#include "kit/upkeep_fixture.h"
#include "map_fixture.h"
#include "processes/wait_and_service_processes.h"
#include "samples/flex_writer.h"
#include "samples/temp_dir.h"
#include "stitched_fixture.h"
#include "world/option_registry.h"
#include "world/stitched_world.h"

namespace vr {
namespace {

namespace seam = test::seam;

// Builds two floors, map 3 to the west and map 4 to the east, joins them with a layout file and
// checks how the Avatar passes between them. `stitch_frame` drives the walking case: one frame
// records where the Avatar last stood inside, and a later one compares against it and may cross.
// Eggs leave a pending request that the next frame carries out, while `cross_seam` is also called
// directly for refusals and blocked landings. The remaining tests cover switching the mode,
// hatching eggs on arrival and the option row.
constexpr std::uint16_t avatar_shape = 1;
constexpr std::uint16_t wall_shape = 21;     // solid 256 x 256 x 80
constexpr std::uint16_t egg_shape = 40;      // family 4
constexpr std::uint16_t teleporter = 41;     // family 8
constexpr std::int32_t row_y = 1500;         // the Avatar's row, across the middle of both floors
constexpr std::uint8_t crossing_number = 9;  // the teleporters' egg number

// A world with both maps' fixed items and the Avatar standing on map 3. It begins with the
// original maps; a test calls `stitch` when it wants them joined, so behaviour before and after
// can be compared in one world.
struct Stitched : test::UpkeepWorld {
    kit::TempDir dir;
    Actor* avatar = nullptr;

    // `west` and `east` are added to the two maps' floors.
    explicit Stitched(std::vector<kit::MapItemDesc> west = {}, std::vector<kit::MapItemDesc> east = {}) {
        GameCopy::reset();
        set_shape(avatar_shape, 0x02, 0, 2, 2, 5);  // solid: walls block it
        set_shape(seam::floor_shape, 0x0A, 0, 8, 8, 1);
        // Footprint units are 32 and height units 8, so 8, 8, 10 gives the 256 x 256 x 80 wall.
        set_shape(wall_shape, 0x02, 0, 8, 8, 10);
        // The family sits in the high four bits of this byte, hence the shift.
        set_shape(egg_shape, 0, 4 << 4, 0, 0, 0);
        set_shape(teleporter, 0, 8 << 4, 0, 0, 0);
        std::vector<kit::MapItemDesc> w = test::floor_tiles(1024, 4096);
        w.insert(w.end(), west.begin(), west.end());
        std::vector<kit::MapItemDesc> e = test::floor_tiles(0, 2048);
        e.insert(e.end(), east.begin(), east.end());
        kit::FlexDesc flex;
        flex.set(0, {});
        // A map's number is its entry in the archive, so these bytes become maps 3 and 4.
        flex.set(seam::west, kit::map_items_bytes(w));
        flex.set(seam::east, kit::map_items_bytes(e));
        // The fixed items must be parsed before `change_map` below can bring map 3's floor into
        // the world.
        EXPECT_TRUE(data.fixed.parse(kit::flex_bytes(flex)));
        world->change_map(seam::west);
        avatar = &add_actor(1, avatar_shape, 3000, row_y, seam::floor_top);
        avatar->mapnum = seam::west;
    }
    std::string layout_file(const char* text = test::side_by_side_json) {
        return dir.write_text("world_layout.json", text).string();
    }
    void stitch() { ASSERT_TRUE(world->stitch.load_world_layout(true, layout_file())); }
    void avatar_to(std::int32_t x, std::int32_t y, std::int32_t z) { world->move_item(1, x, y, z, false); }
    WorldPoint avatar_at() const { return {avatar->x, avatar->y, avatar->z}; }
    std::size_t teleports() const {
        std::size_t count = 0;
        // Only process ids up to 64 are looked at, which is enough for these short tests.
        for (std::uint32_t pid = Kernel::first_pid; pid <= 64; ++pid)
            if (process_as<TeleportProcess>(world->kernel.get_process(pid))) ++count;
        return count;
    }
};

// In these tests frame 0 marks a departure egg and frame 1 an arrival egg. `quality` carries the
// number that pairs the two, and `mapnum` the map a departure leads to.
kit::MapItemDesc teleport_egg(std::uint16_t x, std::uint16_t y, std::uint8_t frame, std::uint8_t to_map,
                              std::uint8_t ranges = 0x11) {
    kit::MapItemDesc d = test::record(teleporter, x, y, seam::floor_top);
    d.frame = frame;
    d.mapnum = to_map;
    d.quality = crossing_number;
    d.npcnum = ranges;
    return d;
}

TEST(StitchedMode, LoadingSwitchesTheModeAndFailuresLeaveTheOriginalMaps) {
    Stitched s;
    std::vector<std::string> toasts;
    s.world->toast_hook = [&](const std::string& text) { toasts.push_back(text); };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.world->stitch.load_world_layout(true, ""));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "world: no stitched layout (no world_layout.json); original maps"),
              std::string::npos);
    // The player asked for it: the screen says so as well as the log.
    EXPECT_EQ(toasts, std::vector<std::string>{"No stitched world (no world_layout.json): the original maps are shown."});
    EXPECT_EQ(s.world->stitch.stitched, nullptr);

    const std::string good = s.layout_file();
    // With an empty path argument the loader uses `layout_path`, so the same call that failed
    // above now succeeds.
    s.world->stitch.layout_path = good;
    // A request left from before the load; the check for -1 below shows that loading drops it.
    s.world->stitch.pending_seam_teleport = {4, 2};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s.world->stitch.load_world_layout(true, ""));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("world: stitched (" + good +
                                                          ": 2 groups, 1 seams, 1 teleport links)"),
              std::string::npos);
    ASSERT_NE(s.world->stitch.stitched, nullptr);
    EXPECT_NE(s.world->stitch.neighbour_cache, nullptr);
    EXPECT_EQ(s.world->stitch.pending_seam_teleport.map, -1);

    const std::string bad = s.dir.write_text("bad.json", R"({"groups": []})").string();
    // A bad layout does not leave the earlier one in force: the world falls back to the original
    // maps. `layout_path` still names the good file, so a failed load does not replace it.
    EXPECT_FALSE(s.world->stitch.load_world_layout(true, bad));
    EXPECT_EQ(s.world->stitch.stitched, nullptr);
    EXPECT_EQ(s.world->stitch.neighbour_cache, nullptr);
    EXPECT_EQ(s.world->stitch.layout_path, good);

    ASSERT_TRUE(s.world->stitch.load_world_layout(true, good));
    testing::internal::CaptureStderr();
    // Switching back to the original maps needs no layout, so the empty path is no failure here.
    EXPECT_TRUE(s.world->stitch.load_world_layout(false, ""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "world: original maps\n");
    EXPECT_EQ(s.world->stitch.stitched, nullptr);
    EXPECT_EQ(s.world->stitch.neighbour_cache, nullptr);
}

TEST(StitchedMode, AvatarWorldPositionAddsTheMapOffsetOnlyWhenStitched) {
    Stitched s;
    s.world->change_map(seam::east);
    s.avatar_to(100, row_y, seam::floor_top);
    EXPECT_EQ(s.world->stitch.avatar_world_position(), (WorldPoint{100, row_y, seam::floor_top}));
    s.stitch();
    // Only x changes, by map 4's offset in the stitched world; y and z stay as they are on the
    // map.
    EXPECT_EQ(s.world->stitch.avatar_world_position(), (WorldPoint{100 + seam::east_dx, row_y, seam::floor_top}));
}

TEST(SeamCrossing, WalkingOffTheFloorTowardsTheNeighbourCrossesIntoIt) {
    Stitched s;
    s.stitch();
    s.avatar_to(4000, row_y, seam::floor_top);
    // This frame is needed first: it records the spot on map 3's floor that the next frame
    // measures the walk from.
    s.world->stitch.stitch_frame();
    EXPECT_EQ(s.world->stitch.last_inside.map, static_cast<std::int32_t>(seam::west));
    EXPECT_GT(s.world->stitch.neighbour_cache->live, 0);

    // Its middle (x - 32) is past the floor's end at 4095, over map 4's floor.
    s.avatar_to(4200, row_y, seam::floor_top);
    s.world->stitch.stitch_frame();
    EXPECT_EQ(s.world->map.map_number, seam::east);
    EXPECT_EQ(s.avatar->mapnum, seam::east);
    // The Avatar keeps its place in the stitched world while its map coordinates change: `east_dx`
    // is 4096, so x 4200 on map 3 becomes 104 on map 4.
    EXPECT_EQ(s.avatar_at(), (WorldPoint{4200 - seam::east_dx, row_y, seam::floor_top}));
    EXPECT_TRUE(s.world->arrived_by_teleport);
    EXPECT_EQ(s.world->stitch.crossing.serial, 1u);
    EXPECT_EQ(s.world->stitch.crossing.count, 1u);
    EXPECT_EQ(s.world->stitch.crossing.from_map, 3);
    EXPECT_EQ(s.world->stitch.crossing.to_map, 4);
    // The shift is the amount added to the Avatar's x, so going east it is negative.
    EXPECT_EQ(s.world->stitch.crossing.dx, -seam::east_dx);
    EXPECT_GE(s.world->stitch.crossing.longest_ms, s.world->stitch.crossing.last_ms);
    // The cache was reset by the crossing and streams map 3 around the new position.
    EXPECT_EQ(s.world->stitch.neighbour_cache->map, seam::east);
    // The key's first part is the map an entry comes from. After the crossing the Avatar is on map
    // 4, so only map 3 may appear as a neighbour.
    for (const auto& [key, entry] : s.world->stitch.neighbour_cache->entries) EXPECT_EQ(key.first, seam::west);
}

TEST(SeamCrossing, LeavingTheFloorFarFromWhereItLastStoodDoesNotCross) {
    Stitched s;
    s.stitch();
    // The end point is the same as in the walking test, but the last spot inside is 400 units away
    // instead of 200, and that distance alone stops the crossing.
    s.avatar_to(3800, row_y, seam::floor_top);
    s.world->stitch.stitch_frame();
    s.avatar_to(4200, row_y, seam::floor_top);  // 400 away: a fall or a jump, not a walk
    s.world->stitch.stitch_frame();
    EXPECT_EQ(s.world->map.map_number, seam::west);
    // From here the walk is the 200 units that crossed before, so the refusal comes from the
    // stasis.
    s.world->talk.avatar_stasis = true;
    s.avatar_to(4000, row_y, seam::floor_top);
    s.world->stitch.stitch_frame();
    s.avatar_to(4200, row_y, seam::floor_top);
    s.world->stitch.stitch_frame();
    EXPECT_EQ(s.world->map.map_number, seam::west);
}

TEST(SeamCrossing, RefusedWithoutASeamOrOutsideTheNeighboursSpace) {
    Stitched s;
    EXPECT_FALSE(s.world->stitch.cross_seam(seam::east, -1));  // not stitched
    s.stitch();
    // The layout's one seam joins maps 3 and 4, so neither 5 nor 300 can be reached from here. The
    // -1 stands for a crossing made without an egg.
    EXPECT_FALSE(s.world->stitch.cross_seam(5, -1));
    EXPECT_FALSE(s.world->stitch.cross_seam(300, -1));
    // 3000 - 4096 = -1096, which is off map 4 although the seam itself exists.
    s.avatar_to(3000, row_y, seam::floor_top);  // map 4 x -1096
    EXPECT_FALSE(s.world->stitch.cross_seam(seam::east, -1));
    EXPECT_EQ(s.world->map.map_number, seam::west);
    EXPECT_EQ(s.world->stitch.crossing.count, 0u);
}

TEST(SeamCrossing, LandingSearchStepsAsideFromABlockedPoint) {
    // A wall on map 4 over 0..255 by 1280..1535 blocks the same point; 8 units further y is free.
    Stitched s({}, {test::record(wall_shape, 255, 1535, seam::floor_top)});
    s.stitch();
    s.avatar_to(seam::east_dx + 100, 1530, seam::floor_top);
    ASSERT_TRUE(s.world->stitch.cross_seam(seam::east, -1));
    const WorldPoint at = s.avatar_at();
    // The checks fix only that the landing is not the blocked point and lies within 128 units of
    // it on each axis. Which free spot the search picks is left open.
    EXPECT_NE(at, (WorldPoint{100, 1530, seam::floor_top}));
    EXPECT_LE(std::abs(at.x - 100), 128);
    EXPECT_LE(std::abs(at.y - 1530), 128);
}

TEST(SeamCrossing, NoRoomAnywhereSendsTheAvatarBackOnFootAndToTheArrivalEggByEgg) {
    // Map 4's floor is walled over wholly near the point.
    std::vector<kit::MapItemDesc> walls;
    // Sixteen walls cover x 0 to 1023 and y 1024 to 2047 without a gap. An item's position is its
    // far corner, hence the + 255. From 300,1500 a search of 128 units each way stays inside the
    // walls.
    for (std::int32_t y = 1024; y < 2048; y += 256)
        for (std::int32_t x = 0; x < 1024; x += 256)
            walls.push_back(test::record(wall_shape, static_cast<std::uint16_t>(x + 255),
                                         static_cast<std::uint16_t>(y + 255), seam::floor_top));
    // It lies beyond the walls, which end at x 1023, so the Avatar has room to stand there.
    walls.push_back(teleport_egg(1500, 1300, 1, seam::west));  // the arrival egg of number 9
    {
        Stitched s({}, walls);
        s.stitch();
        s.avatar_to(seam::east_dx + 300, row_y, seam::floor_top);
        testing::internal::CaptureStderr();
        // Without an egg number there is no second place to land, so the crossing is undone.
        EXPECT_FALSE(s.world->stitch.cross_seam(seam::east, -1));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(
            log.find("world: seam crossing 3 -> 4: the same point 300,1500,8 is blocked (blocker shape 21"),
            std::string::npos)
            << log;
        EXPECT_NE(log.find("world: seam crossing 3 -> 4: no room at 300,1500,8; back"), std::string::npos);
        EXPECT_EQ(s.world->map.map_number, seam::west);
        EXPECT_EQ(s.avatar->mapnum, seam::west);
        // The whole move is taken back: map number, the Avatar's own map and its position on map 3
        // are as they were, and the crossing is not counted.
        EXPECT_EQ(s.avatar_at(), (WorldPoint{seam::east_dx + 300, row_y, seam::floor_top}));
        EXPECT_EQ(s.world->stitch.crossing.count, 0u);
    }
    Stitched s({}, walls);
    s.stitch();
    s.avatar_to(seam::east_dx + 300, row_y, seam::floor_top);
    // The same blocked point, but now with an egg number: the crossing succeeds by landing on the
    // arrival egg of that number.
    ASSERT_TRUE(s.world->stitch.cross_seam(seam::east, crossing_number));
    EXPECT_EQ(s.avatar_at(), (WorldPoint{1500, 1300, seam::floor_top}));
}

TEST(SeamCrossing, ADepartureEggAcrossASeamBecomesACrossingAndFallsBackToATeleport) {
    // The departure egg on map 3 near the seam, its arrival egg on map 4.
    Stitched s({teleport_egg(4100, row_y, 0, seam::east)}, {teleport_egg(100, row_y, 1, seam::west)});
    s.stitch();
    s.avatar_to(4100, row_y, seam::floor_top);
    s.make_live(4100, row_y);
    // Hatching only files the request. The map changes in the next `stitch_frame`, and no teleport
    // process is started.
    s.world->upkeep.hatch_egg();
    EXPECT_EQ(s.world->stitch.pending_seam_teleport.map, static_cast<std::int32_t>(seam::east));
    EXPECT_EQ(s.world->stitch.pending_seam_teleport.egg, crossing_number);
    EXPECT_EQ(s.teleports(), 0u);
    s.world->stitch.stitch_frame();
    EXPECT_EQ(s.world->map.map_number, seam::east);
    // The Avatar lands at the matching point, 4100 - 4096 = 4, and not on the arrival egg at x
    // 100. The egg's place is used only when the matching one has no room.
    EXPECT_EQ(s.avatar_at(), (WorldPoint{4, row_y, seam::floor_top}));
    EXPECT_EQ(s.world->stitch.pending_seam_teleport.map, -1);
    EXPECT_EQ(s.teleports(), 0u);

    // A crossing the seam cannot make becomes the ordinary teleport.
    Stitched t;
    t.stitch();
    // No seam leads to map 5, so the frame starts one `TeleportProcess` instead. The request is
    // cleared in this case too, or the next frame would act on it again.
    t.world->stitch.pending_seam_teleport = {5, 2};
    t.world->stitch.stitch_frame();
    EXPECT_EQ(t.teleports(), 1u);
    EXPECT_EQ(t.world->stitch.pending_seam_teleport.map, -1);
}

TEST(SeamCrossing, ArrivalHatchesTheEggsAroundTheArrivalEggThatTheAvatarIsNotIn) {
    // Three ordinary eggs tell the cases apart: one 40 units from the nearer arrival egg, one far
    // from both arrival eggs, and one right where the Avatar stands.
    kit::MapItemDesc near_arrival = test::record(egg_shape, 1540, 1300, seam::floor_top);
    near_arrival.npcnum = 0x11;
    kit::MapItemDesc far_egg = test::record(egg_shape, 1900, 1900, seam::floor_top);
    far_egg.npcnum = 0x11;
    kit::MapItemDesc around_avatar = test::record(egg_shape, 1000, 1500, seam::floor_top);
    around_avatar.npcnum = 0x22;
    Stitched s({}, {teleport_egg(1500, 1300, 1, seam::west), teleport_egg(300, 1300, 1, seam::west, 0x11),
                    near_arrival, far_egg, around_avatar});
    s.stitch();
    s.world->change_map(seam::east);
    s.avatar_to(1000, 1500, seam::floor_top);
    // Eggs are told apart by x alone, so each ordinary egg in this test needs an x of its own.
    auto find_egg = [&](std::int32_t x) -> Item* {
        for (std::size_t id = 512; id < s.world->objects.size(); ++id) {
            Item* item = s.world->objects.find(static_cast<std::uint32_t>(id));
            if (item && item->shape == egg_shape && item->x == x) return item;
        }
        return nullptr;
    };
    // Distance is the sum of both axes. From 1000,1500 the egg at 1500,1300 is 500 + 200 = 700
    // away, and the one at 300,1300 is 700 + 200 = 900.
    s.world->stitch.hatch_arrival_egg({crossing_number}, -1);
    // The nearer arrival egg (1500 is 700 away, 300 is 900) picks the eggs around it.
    EXPECT_TRUE(find_egg(1540)->hatched);
    EXPECT_FALSE(find_egg(1900)->hatched);
    // The Avatar is already standing in this egg's range, so the arrival leaves it unhatched.
    EXPECT_FALSE(find_egg(1000)->hatched);
    s.world->stitch.hatch_arrival_egg({}, 3);  // no arrival egg of that number
    EXPECT_FALSE(find_egg(1900)->hatched);
}

TEST(StitchedMode, WorldOptionRowSwitchesTheModeAndWritesTheSetting) {
    // Registering twice must still give one row, which the count below checks.
    WorldStitch::register_world_options();
    WorldStitch::register_world_options();
    Stitched s;
    std::vector<OptionRow> rows = build_option_rows(*s.world);
    std::size_t count = 0;
    OptionRow* world_row = nullptr;
    for (OptionRow& row : rows)
        if (row.label == "World:") ++count, world_row = &row;
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(world_row->section, "Game");
    EXPECT_EQ(world_row->kind, 1);
    EXPECT_EQ(world_row->value(), "Original maps");
    world_row->change(1);  // no layout file: stays original
    EXPECT_EQ(world_row->value(), "Original maps");
    // The setting records the mode that resulted, not the one asked for, so a failed switch is not
    // tried again from the settings as "stitched".
    EXPECT_EQ(Settings::instance().get_string("world_mode", ""), "original");
    s.world->stitch.layout_path = s.layout_file();
    // The row has two values, so a step in either direction switches to the other one.
    world_row->change(-1);
    EXPECT_EQ(world_row->value(), "Stitched");
    EXPECT_EQ(Settings::instance().get_string("world_mode", ""), "stitched");
    world_row->change(1);
    EXPECT_EQ(world_row->value(), "Original maps");
}

}  // namespace
}  // namespace vr
