// Companions coming into the world: created at their homes after a new game, under the ids kept
// for them, with their gear; on the beach in debug mode or where this copy differs; strays sent
// home, and the dead brought home alive once the Avatar has left their map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gamedata/folder_copy_source.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_folder.h"
#include "party/companion_world.h"
#include "samples/temp_dir.h"
#include "world/equipment.h"

namespace vr {
namespace {

namespace two = kit::sample_world_numbers;

// Steps the world one tick at a time until the party reports its spawn, giving up after 60 ticks
// so that a party that never spawns fails the test instead of hanging it. The kernel's frame count
// is halved before it is compared with start_tick, so both sides are in ticks.
TEST(PartyHomes, ANewGameCreatesEachCompanionAtItsHomeOnTheThirtyFirstTick) {
    kit::CompanionWorld c;
    const std::uint32_t start = c.party.start_tick;
    std::string log;
    while (!c.party.spawned && c.w.kernel.frame / 2 < start + 60) log += c.steps(1);
    EXPECT_EQ(c.w.kernel.frame / 2, start + 31) << "created on the 31st tick after the reset";
    EXPECT_NE(log.find("party: Mira (actor 248, shape 2) at "), std::string::npos) << log;
    EXPECT_NE(log.find(" on map 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("party: Bram (actor 249, shape 2) at 8300,8500,0 on map 4\n"), std::string::npos) << log;

    const Actor& mira = c.actor(0);
    EXPECT_EQ(mira.mapnum, 3);
    EXPECT_GE(mira.grid_cell, 0) << "on the current map she stands in the world";
    // The home point is 4640,4300, but the search may settle on a free spot near it. The bound
    // allows 96 on both axes together, a summed distance of 192.
    EXPECT_LE(std::abs(mira.x - 4640) + std::abs(mira.y - 4300), 2 * 96);
    // The record keeps the spot where she was really placed, which can differ from the point in
    // her definition. The stray check measures from this record.
    EXPECT_EQ(c.party.records[0].home_x, mira.x);
    EXPECT_EQ(mira.ext_flags & item_ext_flag::party_member, item_ext_flag::party_member);
    EXPECT_EQ(mira.direction, 6);
    EXPECT_EQ(mira.hit_points, 25);
    EXPECT_EQ(mira.mana, 30);
    const Actor& bram = c.actor(1);
    EXPECT_EQ(bram.mapnum, two::cellar_map);
    EXPECT_LT(bram.grid_cell, 0) << "Bram enters the world when the cellar is loaded";
    EXPECT_EQ(bram.hit_points, 60) << "no hit points in his definition: twice his strength";

    // The backpack in slot 7 holds the key she could not wear and the apples.
    const std::uint16_t pack = equipped_item(c.w, mira.objid, 7);
    // A fatal check, because the lookup below is dereferenced without a test of its own.
    ASSERT_NE(pack, 0);
    const Item* backpack = c.w.objects.find(pack);
    EXPECT_EQ(backpack->shape, 529);
    ASSERT_EQ(backpack->contents.size(), 2u);
    EXPECT_EQ(c.w.objects.find(backpack->contents[0])->shape, kit::sample::key);
    EXPECT_EQ(c.w.objects.find(backpack->contents[1])->quality, 3);
    EXPECT_EQ(c.party.status_text(0), "map 3 " + std::to_string(mira.x) + "," + std::to_string(mira.y));
}

// The expected order is 248 upwards to 255, then 247 downwards to 200, then whatever the object
// table hands out. With 248 to 255 held, for example, the answer is 247. Each case gets a new
// world because the ids it takes stay taken.
TEST(PartyHomes, ActorIdsCountFromTheirOwnUpThenDownFrom255ThenTheTable) {
    struct Case {
        std::uint16_t taken_from, taken_to;  // ids held by other actors
        std::uint16_t expected;
    };
    // A taken_from of 0 means that no id is held beforehand. An expected id of 0 means that the
    // table chooses, so only a range can be checked.
    const Case cases[] = {{0, 0, 248}, {248, 248, 249}, {248, 255, 247}, {200, 255, 0}};
    for (const Case& k : cases) {
        kit::CompanionWorld c;
        // The guard on taken_from keeps the first case from assigning id 0, since the range 0 to 0
        // would otherwise run once.
        for (std::uint32_t id = k.taken_from; k.taken_from != 0 && id <= k.taken_to; ++id)
            c.w.objects.assign_id(static_cast<std::uint16_t>(id), std::make_unique<Actor>());
        ASSERT_TRUE(c.party.spawn_companion(0, 4500, 4500, 0, 3)) << k.expected;
        const std::uint16_t got = c.party.records[0].actor;
        if (k.expected != 0) {
            EXPECT_EQ(got, k.expected);
        } else {
            EXPECT_TRUE(got > 0 && got < 200) << got << ": the table's own allocator";
        }
        // The lookup must also work backwards, from whichever id was given to the companion's
        // index.
        EXPECT_EQ(c.party.member_index(got), 0);
    }
}

// Asks home_of for a spot without creating anybody. The second argument set to true gives the real
// home even in debug mode: x is 4640 there, against 4200 on the beach.
TEST(PartyHomes, DebugModeAndDifferingMapsSendCompanionsToTheBeach) {
    kit::CompanionWorld c;
    c.party.debug_mode = true;
    auto beach = c.party.home_of(0, false);
    ASSERT_TRUE(beach);
    EXPECT_EQ(beach->map, 3);
    EXPECT_EQ(beach->x, 4200);
    auto forced = c.party.home_of(0, true);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->x, 4640);
    c.party.debug_mode = false;

    // Tables made from the kit's own folder, with one map changed.
    kit::TempDir dir;
    std::string error;
    ASSERT_TRUE(kit::write_game_files(dir.path(), kit::game_files(kit::sample_world()), error)) << error;
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    const FolderCopySource source(folder);
    // The fingerprint of the kit's own files serves as the reference. Compared with it unchanged,
    // no map would differ, so a case differs only in the maps it alters itself.
    const CopyFingerprint own = measure_copy(source.source());
    struct Case {
        std::vector<std::uint32_t> changed_maps;
        std::int32_t index;
        bool has_spot;
        std::int32_t spot_map;
        // A null line means that the log of that case is not checked.
        const char* line;
    };
    // A usable home wins over a beach that differs; only without both there is no spot.
    const Case cases[] = {
        {{two::cellar_map}, 1, true, 3, "switched off: Bram's home (map 4 differs in this copy; on the beach instead)"},
        {{two::cellar_map}, 0, true, 3, nullptr},
        {{3}, 0, false, 0, "switched off: Mira (map 3 differ in this copy)"},
        {{3}, 1, true, two::cellar_map, nullptr},
        {{3, two::cellar_map}, 1, false, 0, "switched off: Bram (map 3 and map 4 differ in this copy)"},
    };
    for (const Case& k : cases) {
        CopyFingerprint tables = own;
        // Flipping the lowest bit always changes the checksum, so exactly the listed maps count as
        // different. The change is made on a copy, which leaves the reference intact for the next
        // case.
        for (const std::uint32_t map : k.changed_maps) tables.fixed_crc.at(map) ^= 1;
        testing::internal::CaptureStderr();
        // Identification is static state, not part of the world c, so home_of sees the new result
        // at once and the last case's result stays in force after the loop.
        GameCopy::identify(source.source(), tables);
        const auto spot = c.party.home_of(k.index, false);
        c.party.home_of(k.index, false);  // the switch-off is logged once
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(spot.has_value(), k.has_spot) << k.changed_maps.size() << " " << k.index;
        if (spot) {
            EXPECT_EQ(spot->map, k.spot_map);
        }
        if (k.line) {
            const std::string line = std::string(k.line) + "\n";
            const auto first = log.find(line);
            EXPECT_NE(first, std::string::npos) << log;
            // Searching again from one past the first hit finds a repeated line. If the first
            // search found nothing, first + 1 wraps to 0 and this check passes, but the one before
            // it has already failed.
            EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
        }
    }
    // Without a spot the companion is never created.
    testing::internal::CaptureStderr();
    // The last case left both map 3 and the cellar map different, so neither companion has a home
    // or a beach to go to.
    EXPECT_FALSE(c.party.spawn_companions());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.party.records[0].state, member_state::absent);
    // Drops the altered identification so that tests run later in this process do not inherit it.
    GameCopy::reset();
}

// The limit of 96 applies to each axis by itself. At 96,96 she stays although the sum is 192,
// while 97 on one axis alone sends her home.
TEST(PartyHomes, StraysBeyond96GoHomeAndThePairedMapCountsAsHome) {
    struct Case {
        std::int32_t dx, dy;
        bool goes_home;
    };
    const Case cases[] = {{96, 96, false}, {97, 0, true}, {0, -97, true}};
    for (const Case& k : cases) {
        kit::CompanionWorld c;
        c.spawn();
        const std::int32_t hx = c.party.records[0].home_x, hy = c.party.records[0].home_y;
        // Offsets are taken from the recorded home and not from the definition, because the spawn
        // may have shifted her a little.
        c.w.move_item(c.party.records[0].actor, hx + k.dx, hy + k.dy, 0, false);
        c.party.return_strays_home();
        const Actor& mira = c.actor(0);
        EXPECT_EQ(mira.x == hx + k.dx && mira.y == hy + k.dy, !k.goes_home) << k.dx << "," << k.dy;
    }
    kit::CompanionWorld c;
    c.spawn();
    // Only the map number differs here: he stands on his home coordinates, but on map 26 while his
    // home says 16. If the two did not count as one place, mapnum would change.
    c.party.definitions[1].home.map = 16;
    Actor& bram = c.actor(1);
    bram.mapnum = 26;
    bram.x = 8300;
    bram.y = 8500;
    c.party.return_strays_home();
    EXPECT_EQ(bram.mapnum, 26) << "map 26 is the same place as map 16";
}

TEST(PartyHomes, TheDeadComeHomeAliveOnlyOnceTheAvatarHasLeftTheirMap) {
    kit::CompanionWorld c;
    c.spawn();
    Actor& mira = c.actor(0);
    // Death is set up by hand in the three places that have to agree: the actor's flag, his hit
    // points and the state in the party's record. The return home must undo all three.
    mira.actor_flags |= actor_flag::dead;
    mira.hit_points = 0;
    c.party.records[0].state = member_state::dead;
    c.steps(10);
    EXPECT_EQ(c.party.records[0].state, member_state::dead) << "the Avatar is still on her map";
    // rfind with a start of 0 matches only at the beginning, so this is a prefix test that leaves
    // the coordinates open.
    EXPECT_EQ(c.party.status_text(0).rfind("dead, map 3 ", 0), 0u) << c.party.status_text(0);

    testing::internal::CaptureStderr();
    // Leaving for the cellar is what allows the return. The teleport's own output is captured and
    // dropped, so the log read below comes from the two steps after it.
    ASSERT_TRUE(c.w.upkeep.teleport_to_egg(two::cellar_map, two::cellar_egg));
    testing::internal::GetCapturedStderr();
    const std::string log = c.steps(2);
    EXPECT_NE(log.find("party: Mira has gone home, alive\n"), std::string::npos) << log;
    EXPECT_EQ(c.party.records[0].state, member_state::in_world);
    EXPECT_TRUE(c.party.records[0].flags.contains("came_home"));
    EXPECT_FALSE(mira.actor_flags & actor_flag::dead);
    EXPECT_EQ(mira.hit_points, 25);
    EXPECT_EQ(mira.mapnum, 3);
    EXPECT_EQ(mira.x, c.party.definitions[0].home.x) << "home on another map: the home point itself";
}

TEST(PartyHomes, ASpotSearchTriesTheCentreFirst) {
    kit::CompanionWorld c;
    c.spawn();
    // The 0 and 96 are the inner and outer radius. With an inner radius of 0 the centre itself is
    // a candidate, and getting exactly that point back shows that it is tried before the ring
    // around it.
    const auto spot = c.party.formation_spot(4480, 4700, 0, c.party.records[0].actor, 0, 96, false);
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->x, 4480);
    EXPECT_EQ(spot->y, 4700);
    EXPECT_EQ(spot->z, 0);
    EXPECT_FALSE(c.party.formation_spot(4480, 4700, 0, 0, 64, 32, false)) << "outer radius below the inner";
}

}  // namespace
}  // namespace vr
