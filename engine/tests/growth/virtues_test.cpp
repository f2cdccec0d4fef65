#include "growth/virtues.h"

#include <gtest/gtest.h>

#include "growth/leveling.h"
#include "kit/world_fixture.h"

namespace vr {
namespace {

TEST(Virtues, PointsOncePerKeyWithinTheMaximum) {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    EXPECT_EQ(v.add_points(2, 5, "a"), 0);  // off: nothing
    v.enabled = true;
    EXPECT_EQ(v.add_points(2, 5, "a"), 5);
    EXPECT_EQ(v.add_points(2, 5, "a"), 0);
    EXPECT_TRUE(v.has_mark(2, "a"));
    EXPECT_TRUE(v.marks.contains("Valor/a"));
    EXPECT_EQ(v.add_points(2, 0, "b"), 0);
    EXPECT_FALSE(v.has_mark(2, "b"));  // a zero award leaves the key free
    EXPECT_EQ(v.add_points(2, 100, ""), 45);
    EXPECT_EQ(v.add_points(2, 1, "c"), 0);  // at the maximum: the key is used up anyway
    EXPECT_TRUE(v.has_mark(2, "c"));
    EXPECT_EQ(v.add_points(2, -60, ""), -50);
    EXPECT_EQ(v.add_points(8, 5, ""), 0);
    ASSERT_EQ(v.pending_gains.size(), 1u);
    EXPECT_EQ(v.pending_gains[0].points, 50);
    EXPECT_EQ(v.total(), 0);
}

TEST(Virtues, AwardShowsItsMessageWhenPointsWereAdded) {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    v.enabled = true;
    EXPECT_EQ(v.award(Virtues::spirituality, 3, "k", ""), 3);
    EXPECT_EQ(v.award(Virtues::spirituality, 3, "k", "again"), 0);
    EXPECT_EQ(v.award(0, 2, "", "Well done."), 2);
    ASSERT_EQ(t.world->messages.channels[0].size(), 2u);
    EXPECT_EQ(t.world->messages.channels[0][0].text, "Your Spirituality grows.");
    EXPECT_EQ(t.world->messages.channels[0][1].text, "Well done.");
    EXPECT_EQ(v.total(), 5);
    v.reset();
    EXPECT_EQ(v.total(), 0);
    EXPECT_TRUE(v.marks.empty());
}

TEST(Growth, StatScaled) {
    EXPECT_EQ(stat_scaled(10, 5), 10);
    EXPECT_EQ(stat_scaled(10, 10), 10);
    EXPECT_EQ(stat_scaled(10, 11), 11);
    EXPECT_EQ(stat_scaled(7, 25), 12);  // (7 * 35 + 10) / 20
}

}  // namespace
}  // namespace vr
