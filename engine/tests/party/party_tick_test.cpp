// The party's step and the map change: nothing before the 31st tick or while the kernel is paused
// or the feature is off; following companions travel with the Avatar and waiting ones stay; the
// paired maps; map barks; and a companion's backpack window placed beside its paperdoll.
#include <gtest/gtest.h>

#include "gumps/container_gump.h"
#include "party/companion_world.h"
#include "usecode/kernel.h"
#include "world/equipment.h"

namespace vr {
namespace {

namespace two = kit::sample_world_numbers;

// Steps a sample world and checks what the party does with time, with a change of map and with the
// windows of a companion's inventory. The tests set the party's fields directly, let the world run
// for a counted number of steps or call the one method concerned, and then look at the companions'
// maps, records and windows. Both the kernel's pause count and the enabled switch hold the party
// back, and 60 steps are well past the tick on which companions would otherwise appear.
TEST(PartyTick, NothingIsCreatedWhileTheKernelIsPausedOrTheFeatureIsOff) {
    kit::CompanionWorld c;
    c.w.kernel.pause_count = 1;
    c.steps(60);
    EXPECT_FALSE(c.party.spawned) << "a modal window keeps the kernel paused";
    c.w.kernel.pause_count = 0;
    c.party.enabled = false;
    c.steps(60);
    EXPECT_FALSE(c.party.spawned);
    c.party.enabled = true;
    c.spawn();
}

TEST(PartyTick, AFollowerTravelsWithTheAvatarAndAWaitingCompanionStays) {
    kit::CompanionWorld c;
    c.spawn();
    testing::internal::CaptureStderr();
    c.party.spawn_all_here();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(c.actor(1).mapnum, 3) << "gathered around the Avatar";
    ASSERT_TRUE(c.party.join(0));
    ASSERT_TRUE(c.party.join(1));
    c.party.wait(1);
    c.w.talk.bark_thinning_chance = 1;  // every unforced bark speaks
    // With no waiting time left on Mira's record and the thinning chance at 1, the bark on arrival
    // cannot be lost to either.
    c.party.records[0].bark_due = 0;

    testing::internal::CaptureStderr();
    // Mira's map number changes within this call, but she is marked away until the following steps
    // find her a place beside the Avatar. That is why her position is only checked after them.
    ASSERT_TRUE(c.w.upkeep.teleport_to_egg(two::cellar_map, two::cellar_egg));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.actor(0).mapnum, two::cellar_map);
    EXPECT_TRUE(c.party.records[0].away);
    EXPECT_EQ(c.actor(1).mapnum, 3) << "Bram waits in the room";
    c.steps(3);
    const Actor& mira = c.actor(0);
    EXPECT_FALSE(c.party.records[0].away);
    EXPECT_GE(mira.grid_cell, 0) << "placed next to the Avatar";
    EXPECT_FALSE(mira.flags & item_flag::ethereal);
    EXPECT_LE(std::abs(mira.x - c.avatar().x) + std::abs(mira.y - c.avatar().y), 2 * 320);
    ASSERT_FALSE(c.w.talk.barks.empty());
    EXPECT_EQ(c.w.talk.barks.front().objid, mira.objid) << "the area bark of the cellar";
    EXPECT_EQ(c.party.last_map, two::cellar_map);
    // Finding the text from position 0 only tests for a prefix; the coordinates after the map
    // number are left open.
    EXPECT_EQ(c.party.status_text(1).rfind("waits, map 3 ", 0), 0u) << c.party.status_text(1);
}

TEST(PartyTick, AMapChangeMovesFreeCompanionsOfThePairAndEndsSummonsAndTalk) {
    kit::CompanionWorld c;
    c.spawn();
    Actor& bram = c.actor(1);
    // Maps 26 and 16 form a pair, so the change to 16 takes Bram along, who has not joined, and
    // makes 16 his home map as well.
    bram.mapnum = 26;
    const std::uint16_t ally = c.w.create_item(2, 0);
    c.party.summoned.push_back({ally, 9999});
    c.party.missiles.push_back({});
    c.party.on_map_change(16);
    EXPECT_EQ(bram.mapnum, 16);
    EXPECT_EQ(c.party.records[1].home_map, 16);
    EXPECT_TRUE(c.party.summoned.empty());
    EXPECT_TRUE(c.party.missiles.empty());
    EXPECT_EQ(c.actor(0).mapnum, 3) << "Mira is on no map of the pair";

    c.party.enabled = false;
    bram.mapnum = 26;
    c.party.on_map_change(16);
    EXPECT_EQ(bram.mapnum, 26) << "with the feature off nothing moves";
}

TEST(PartyTick, TheBackpackWindowIsPlacedBesideThePaperdoll) {
    struct Case {
        std::int32_t doll_x, doll_w, pack_x, pack_w;
        std::int32_t doll_after, pack_after_x, pack_after_y;
    };
    // Beside it to the right when it fits; the two together wider than the screen go to opposite
    // corners.
    const Case cases[] = {{200, 90, 250, 100, 128, 220, -1}, {50, 200, 60, 150, 0, 170, -2}};
    for (const Case& k : cases) {
        kit::CompanionWorld c;
        c.spawn();
        const std::uint16_t doll = c.party.records[0].actor;
        const std::uint16_t pack = equipped_item(c.w, doll, 7);
        c.w.open_container_gump(doll, 1);
        c.w.open_container_gump(pack, 2);
        ContainerGump* d = c.w.gumps.container_gump_for(doll);
        ContainerGump* p = c.w.gumps.container_gump_for(pack);
        ASSERT_TRUE(d && p);
        d->w = k.doll_w;
        p->w = k.pack_w;
        // The offset is changed by what is missing to the wanted x, and place_near_item then works
        // the window's position out again.
        d->offset_x += k.doll_x - d->x;
        d->place_near_item();
        p->offset_x += k.pack_x - p->x;
        p->place_near_item();
        c.party.layout_backpack = pack;
        c.party.layout_paperdoll = doll;
        c.party.arrange_inventory();
        EXPECT_EQ(c.party.layout_backpack, 0);
        if (k.pack_after_y == -2) {
            EXPECT_EQ(d->x, 0);
            EXPECT_EQ(d->y, 0);
            EXPECT_EQ(p->x, 320 - p->w);
            EXPECT_EQ(p->y, 200 - p->h);
        } else {
            EXPECT_EQ(d->x, k.doll_after) << k.doll_x;
            EXPECT_EQ(p->x, k.pack_after_x) << k.doll_x;
            // The pack follows the paperdoll's height as far as the screen allows. The inner max
            // keeps the upper bound from falling below 0, which std::clamp does not permit.
            EXPECT_EQ(p->y, std::clamp(d->y, 0, std::max(200 - p->h, 0)));
        }
    }
}

TEST(PartyTick, AnArrangementWhoseWindowsNeverOpenIsDroppedOnThe61stTick) {
    kit::CompanionWorld c;
    c.spawn();
    // No window is opened for 900 or for the paperdoll, so the request stays pending through 60
    // steps and is given up on the next.
    c.party.layout_backpack = 900;
    c.party.layout_paperdoll = c.party.records[0].actor;
    c.steps(60);
    EXPECT_EQ(c.party.layout_backpack, 900);
    c.steps(1);
    EXPECT_EQ(c.party.layout_backpack, 0);
}

}  // namespace
}  // namespace vr
