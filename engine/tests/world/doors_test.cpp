// Doors: which shapes are doors, and actors pushed out of doors that closed on them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/log_capture.h"
#include "kit/upkeep_fixture.h"
#include "world/actor.h"

namespace vr {
namespace {

TEST(Doors, ADoorIsAShapeWhoseClassNameHoldsDoorAndAnswersAreCached) {
    test::UpkeepWorld w;
    w.set_classes({{100, test::answering_class("DOOR", {})},
                   {101, test::answering_class("TRAPDOOR2", {})},
                   {102, test::answering_class("DOORWAY", {})},
                   {103, test::answering_class("door", {})},
                   {104, test::answering_class("CHEST", {})}});
    EXPECT_FALSE(w.world->upkeep.is_door(3000));
    EXPECT_TRUE(w.world->upkeep.door_cache.empty()) << "a shape past the cache never touches it";

    EXPECT_TRUE(w.world->upkeep.is_door(100));
    EXPECT_TRUE(w.world->upkeep.is_door(101));
    EXPECT_TRUE(w.world->upkeep.is_door(102));
    EXPECT_FALSE(w.world->upkeep.is_door(103));
    EXPECT_FALSE(w.world->upkeep.is_door(104));
    EXPECT_FALSE(w.world->upkeep.is_door(105));  // no class
    ASSERT_EQ(w.world->upkeep.door_cache.size(), WorldUpkeep::door_cache_size);
    EXPECT_EQ(w.world->upkeep.door_cache[100], 1);
    EXPECT_EQ(w.world->upkeep.door_cache[104], 0);
    EXPECT_EQ(w.world->upkeep.door_cache[106], -1);
    EXPECT_FALSE(w.world->upkeep.is_door(2048));
}

constexpr std::uint16_t person = 1;        // 32 x 32 x 40, solid
constexpr std::uint16_t door_shape = 60;   // 32 x 128 x 32, solid, class "DOOR"
constexpr std::uint16_t floor_shape = 61;  // 128 x 128 x 8, land
constexpr std::uint16_t crate_shape = 62;  // as the door, but class "CRATE"

// A floor from 1792 to 2304 in x and y (top 8), a door across x 2000..2032 and y 2000..2128, and
// an actor standing half in it.
struct DoorWorld : test::UpkeepWorld {
    std::uint16_t door = 0;
    Actor* actor = nullptr;

    explicit DoorWorld(std::uint16_t actor_id = 1, std::uint16_t blocker_shape = door_shape,
                       bool with_floor = true) {
        set_classes({{door_shape, test::answering_class("DOOR", {})},
                     {crate_shape, test::answering_class("CRATE", {})}});
        set_shape(person, 0x02, 0, 1, 1, 5);
        set_shape(door_shape, 0x02, 0, 1, 4, 4);
        set_shape(crate_shape, 0x02, 0, 1, 4, 4);
        set_shape(floor_shape, 0x08, 0, 4, 4, 1);
        for (std::int32_t j = 1; j <= 4 && with_floor; ++j)
            for (std::int32_t i = 1; i <= 4; ++i) place(floor_shape, 1792 + 128 * i, 1792 + 128 * j, 0);
        door = place(blocker_shape, 2032, 2128, 8);
        actor = &add_actor(actor_id, person, 2020, 2060, 8);
        make_live(2020, 2060);
    }
    WorldPoint at() const { return {actor->x, actor->y, actor->z}; }
};

TEST(Doors, AClosedDoorPushesAStandingActorToTheFirstFreeSupportedPoint) {
    DoorWorld w;
    w.world->controls_responsive = true;
    w.world->movement_assist = true;
    testing::internal::CaptureStderr();
    w.steps(1);
    const std::string log = testing::internal::GetCapturedStderr();
    // Nothing closer is clear of the door; of the points 24 away, (-2, +2) comes first in order.
    EXPECT_EQ(w.at(), (WorldPoint{1996, 2084, 8}));
    EXPECT_NE(
        log.find("door " + std::to_string(w.door) + " closed on actor 1: moved from 2020,2060 to 1996,2084"),
        std::string::npos)
        << log;
}

TEST(Doors, ActorsStayWhereTheRulesLeaveThem) {
    struct Case {
        const char* what;
        std::function<void(DoorWorld&)> arrange;
    };
    const Case cases[] = {
        {"door held open (quality 0x100)",
         [](DoorWorld& w) { w.world->objects.find(w.door)->quality = 0x100; }},
        {"actor dead", [](DoorWorld& w) { w.actor->actor_flags |= actor_flag::dead; }},
        {"actor outside the fast area", [](DoorWorld& w) { w.actor->flags &= ~item_flag::fast_area; }},
    };
    for (const Case& c : cases) {
        DoorWorld w;
        c.arrange(w);
        w.world->upkeep.close_doors_on_actors();
        EXPECT_EQ(w.at(), (WorldPoint{2020, 2060, 8})) << c.what;
    }
    DoorWorld crate(1, crate_shape);
    crate.world->upkeep.close_doors_on_actors();
    EXPECT_EQ(crate.at(), (WorldPoint{2020, 2060, 8})) << "a blocker that is not a door";

    // Without a floor no point around is supported: the actor stays, and the next step tries again.
    DoorWorld bare(1, door_shape, false);
    bare.world->upkeep.close_doors_on_actors();
    EXPECT_EQ(bare.at(), (WorldPoint{2020, 2060, 8})) << "no way out";

    // The world step clears doors only while the assisted movement is on.
    DoorWorld unassisted;
    unassisted.world->controls_responsive = true;
    unassisted.world->movement_assist = false;
    unassisted.steps(1);
    EXPECT_EQ(unassisted.at(), (WorldPoint{2020, 2060, 8})) << "assisted movement off";
}

// A step passes over a character its last check found free until something it looked at changes:
// a door that closes on a character standing still is still found at the next step.
TEST(Doors, ADoorClosingOnACharacterThatStoodStillPushesItAtTheNextStep) {
    struct Case {
        const char* what;
        std::function<void(DoorWorld&)> before;  // the door's place while the character is found free
        std::function<void(DoorWorld&)> closes;  // the door coming onto the character
    };
    const Case cases[] = {
        {"the door slides over it within its chunk",
         [](DoorWorld& w) { w.world->move_item(w.door, 2032, 2400, 8, false); },
         [](DoorWorld& w) { w.world->objects.find(w.door)->y = 2128; }},
        {"the door's held-open mark is taken off", [](DoorWorld& w) { w.world->objects.find(w.door)->quality = 0x100; },
         [](DoorWorld& w) { w.world->objects.find(w.door)->quality = 0; }},
        {"the door comes from another chunk", [](DoorWorld& w) { w.world->move_item(w.door, 4032, 2128, 8, false); },
         [](DoorWorld& w) { w.world->move_item(w.door, 2032, 2128, 8, false); }},
    };
    for (const Case& c : cases) {
        DoorWorld w;
        w.world->controls_responsive = true;
        w.world->movement_assist = true;
        c.before(w);
        w.steps(3);
        ASSERT_EQ(w.at(), (WorldPoint{2020, 2060, 8})) << c.what;
        c.closes(w);
        kit::LogCapture log;
        w.steps(1);
        EXPECT_EQ(w.at(), (WorldPoint{1996, 2084, 8})) << c.what;
        EXPECT_EQ(log.count(" closed on actor 1: moved from 2020,2060 to 1996,2084"), 1) << c.what;
    }
}

TEST(Doors, CharactersOtherThanTheAvatarArePushedToo) {
    DoorWorld w(7);
    testing::internal::CaptureStderr();
    w.world->upkeep.close_doors_on_actors();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.at(), (WorldPoint{1996, 2084, 8}));
}

}  // namespace
}  // namespace vr
