// Companions moving without the player: formation slots behind the Avatar, the ground walk test,
// free spots, all-or-nothing regrouping, catching up from far away and standing in place.
#include <gtest/gtest.h>

#include <cstdlib>

#include "party/companion_world.h"
#include "party/party_fixture.h"
#include "usecode/kernel.h"

namespace vr {
namespace {

TEST(PartyMovement, SlotsLieBehindTheAvatarAndToItsSides) {
    kit::CompanionWorld c;
    c.spawn();
    Actor& avatar = c.avatar();
    struct Case {
        std::uint8_t dir;
        std::int32_t slot;
        std::int32_t dx, dy;
    };
    // Facing south (+y) the back is north and the left is east; diagonals are scaled by 181/256.
    const Case cases[] = {{4, 0, 56, -72}, {4, 1, -56, -72}, {4, 5, 0, -200}, {0, 3, 0, 136},
                          {2, 2, -136, -96}, {3, 5, -141, -141}, {3, 0, -11, -90}};
    for (const Case& k : cases) {
        avatar.direction = k.dir;
        const SpotPoint p = c.party.formation_point(k.slot);
        EXPECT_EQ(p.x - avatar.x, k.dx) << int{k.dir} << " slot " << k.slot;
        EXPECT_EQ(p.y - avatar.y, k.dy) << int{k.dir} << " slot " << k.slot;
        EXPECT_EQ(p.z, avatar.z);
    }
    EXPECT_EQ(c.party.slot_of(0), 0) << "nobody joined: after the last";
    c.party.join(1);
    EXPECT_EQ(c.party.slot_of(0), 1);
    EXPECT_EQ(c.party.slot_of(1), 0);
}

// A floor of 128-unit tiles 40 up (its top at 48) with one tile of another shape or height, or a
// gap, in the middle of the row the walk crosses.
struct Ground {
    kit::PartyWorld p;
    static constexpr std::uint16_t floor = 10;
    static constexpr std::uint8_t solid_land = 0x0A;
    Ground(std::uint16_t odd_shape, std::uint8_t odd_byte0, std::int32_t odd_z) {
        p.t.set_shape(floor, solid_land, 0, 4, 4, 1);  // 128 by 128, 8 high
        if (odd_shape != 0) p.t.set_shape(odd_shape, odd_byte0, 0, 4, 4, 1);
        for (std::int32_t i = 1; i <= 6; ++i) {
            const bool odd = i == 3;
            if (odd && odd_shape == 0) continue;
            p.t.place(odd ? odd_shape : floor, 128 * i, 128, odd ? odd_z : 40);
        }
    }
    bool walk() const { return p.party.walkable_line(64, 64, 48, 700, 64, 48, 0); }
};

TEST(PartyMovement, TheGroundWalkRefusesGapsDropsUnsafeSurfacesAndDeadlyShapes) {
    struct Case {
        const char* what;
        std::uint16_t shape;
        std::uint8_t byte0;
        std::int32_t z;
        bool walkable;
    };
    const Case cases[] = {
        {"plain floor", 11, 0x0A, 40, true},
        {"a step up of 16", 11, 0x0A, 56, true},
        {"a gap", 0, 0, 0, false},
        {"a drop of 40", 11, 0x0A, 0, false},
        {"water", 11, 0x4A, 40, false},
        {"a damaging surface", 11, 0x06, 40, false},
        {"shape 409", 409, 0x0A, 40, false},
        {"shape 483", 483, 0x0A, 40, false},
    };
    for (const Case& k : cases) {
        Ground g(k.shape, k.byte0, k.z);
        EXPECT_EQ(g.walk(), k.walkable) << k.what;
    }
}

TEST(PartyMovement, FarCompanionsArePlacedAtOnceOffScreenAndAfter120StepsOnScreen) {
    kit::CompanionWorld c;
    c.spawn();
    c.party.join(0);
    c.w.view_width = 1280;  // a large view, so that 1300 units away can still be on screen
    c.w.view_height = 800;
    // Off the stuck check's steps, which could place her too.
    while ((c.w.kernel.frame & 0x3E) == 0) c.steps(1);
    Actor& mira = c.actor(0);
    const Actor& avatar = c.avatar();
    struct Case {
        std::int32_t dx, dy;
        std::int32_t steps_before;
    };
    // Straight down the screen's middle (on screen), and far across it (not).
    const Case cases[] = {{920, 920, 120}, {2000, -2000, 0}};
    for (const Case& k : cases) {
        c.party.records[0].far_steps = 0;
        c.w.move_item(mira.objid, avatar.x + k.dx, avatar.y + k.dy, 0, false);
        EXPECT_EQ(c.party.on_screen(mira.x, mira.y, mira.z, 16), k.steps_before > 0) << k.dx << "," << k.dy;
        for (std::int32_t i = 0; i < k.steps_before; ++i) {
            c.party.follow_step(0);
            ASSERT_GT(std::abs(mira.x - avatar.x), 800) << "placed after " << i << " steps";
        }
        c.party.follow_step(0);
        EXPECT_LT(std::abs(mira.x - avatar.x) + std::abs(mira.y - avatar.y), 700) << k.dx << "," << k.dy;
        EXPECT_EQ(c.party.records[0].far_steps, 0);
    }
}

TEST(PartyMovement, ARegroupPutsTheLaggardInItsSlotAndNeedsTheAvatarOnSafeGround) {
    kit::CompanionWorld c;
    c.spawn();
    testing::internal::CaptureStderr();
    c.party.spawn_all_here();
    testing::internal::GetCapturedStderr();
    c.party.join(0);
    c.party.join(1);
    EXPECT_TRUE(c.party.regroup(0));
    const SpotPoint slot = c.party.formation_point(0);
    EXPECT_LT(std::abs(c.actor(0).x - slot.x) + std::abs(c.actor(0).y - slot.y), 2 * 128);

    // Bram lags, stuck; with the Avatar where nothing holds it up nobody is moved.
    Actor& bram = c.actor(1);
    const std::int32_t bram_x = bram.x, mira_x = c.actor(0).x;
    c.party.records[1].stuck_count = 64;
    c.w.move_item(1, 100, 100, 0, false);
    EXPECT_FALSE(c.party.regroup(0));
    EXPECT_EQ(bram.x, bram_x);
    EXPECT_EQ(c.actor(0).x, mira_x);
}

TEST(PartyMovement, OutOfViewIsPreferredOnlyWhereThereIsSuchASpot) {
    kit::CompanionWorld c;
    c.spawn();
    const Actor& avatar = c.avatar();
    const std::uint16_t mira = c.party.records[0].actor;
    // Every spot this near the Avatar is in view: the first one found is taken all the same.
    const auto any = c.party.find_spot(mira, avatar.x, avatar.y + 100, 0, 0, 64, false, {});
    const auto hidden = c.party.find_spot(mira, avatar.x, avatar.y + 100, 0, 0, 64, true, {});
    ASSERT_TRUE(any && hidden);
    EXPECT_EQ(hidden->x, any->x);
    EXPECT_EQ(hidden->y, any->y);
    // A spot on the Avatar's own place is taken.
    const auto own = c.party.find_spot(mira, avatar.x, avatar.y, 0, 0, 0, false, {});
    EXPECT_FALSE(own);
}

TEST(PartyMovement, InPlaceACompanionTurnsToTheAvatarEvery90Steps) {
    kit::CompanionWorld c;
    c.spawn();
    c.party.join(0);
    Actor& mira = c.actor(0);
    Actor& avatar = c.avatar();
    avatar.last_anim = 2;  // standing
    c.w.move_item(mira.objid, avatar.x + 100, avatar.y, 0, false);
    mira.direction = 0;
    c.party.records[0].act_due = 0;
    c.party.follow_step(0);
    EXPECT_EQ(c.party.records[0].act_due, static_cast<std::int32_t>(c.w.kernel.frame / 2) + 90);
    EXPECT_NE(c.w.kernel.count_exact(mira.objid, 0xF0) + (mira.direction == 6 ? 1 : 0), 0u)
        << "within 120 of a still Avatar she is in place and turns west to it";

    // Closer than 65 she does not turn.
    c.w.kernel.kill_processes(mira.objid, Kernel::any_type);
    c.w.move_item(mira.objid, avatar.x + 60, avatar.y, 0, false);
    mira.direction = 0;
    c.party.records[0].act_due = 0;
    c.party.follow_step(0);
    EXPECT_EQ(mira.direction, 0);
    EXPECT_EQ(c.w.kernel.count_exact(mira.objid, 0xF0), 0u);
}

}  // namespace
}  // namespace vr
