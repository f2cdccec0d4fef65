// Doors: which shapes are doors, and actors pushed out of doors that closed on them.
#include <gtest/gtest.h>

#include "upkeep_fixture.h"

namespace vr {
namespace {

TEST(Doors, ADoorIsAShapeWhoseClassNameHoldsDoorAndAnswersAreCached) {
    test::UpkeepWorld w;
    w.set_classes({{100, test::answering_class("DOOR", {})},
                   {101, test::answering_class("TRAPDOOR2", {})},
                   {102, test::answering_class("DOORWAY", {})},
                   {103, test::answering_class("door", {})},
                   {104, test::answering_class("CHEST", {})}});
    EXPECT_FALSE(w.world->is_door(3000));
    EXPECT_TRUE(w.world->door_cache.empty()) << "a shape past the cache never touches it";

    EXPECT_TRUE(w.world->is_door(100));
    EXPECT_TRUE(w.world->is_door(101));
    EXPECT_TRUE(w.world->is_door(102));
    EXPECT_FALSE(w.world->is_door(103));
    EXPECT_FALSE(w.world->is_door(104));
    EXPECT_FALSE(w.world->is_door(105));  // no class
    ASSERT_EQ(w.world->door_cache.size(), World::door_cache_size);
    EXPECT_EQ(w.world->door_cache[100], 1);
    EXPECT_EQ(w.world->door_cache[104], 0);
    EXPECT_EQ(w.world->door_cache[106], -1);
    EXPECT_FALSE(w.world->is_door(2048));
}

}  // namespace
}  // namespace vr
