// The pathfinder's set of visited points must answer "is any within 8 units" exactly as a look at
// every point would, across cell edges and on both sides of zero.
#include "processes/near_points.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vr {
namespace {

TEST(NearPoints, AnswersAsALookAtEveryPoint) {
    struct P {
        std::int32_t x, y, z;
    };
    std::mt19937 rng(4);
    const auto coord = [&] { return static_cast<std::int32_t>(rng() % 200) - 100; };
    NearPoints set;
    std::vector<P> all;
    for (int round = 0; round < 2; ++round) {
        set.clear();
        all.clear();
        EXPECT_FALSE(set.near(0, 0, 0)) << "empty after clear";
        for (int i = 0; i < 3000; ++i) {
            const P q{coord(), coord(), coord() / 10};
            bool want = false;
            for (const P& p : all) {
                const std::int64_t dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
                want = want || dx * dx + dy * dy + dz * dz < 64;
            }
            ASSERT_EQ(set.near(q.x, q.y, q.z), want) << q.x << "," << q.y << "," << q.z << " after " << i;
            if (i % 3 == 0) {
                set.add(q.x, q.y, q.z);
                all.push_back(q);
            }
        }
    }
    // Exactly on the radius is not near; one unit inside is, over a cell edge (16) as well.
    set.clear();
    set.add(15, 16, 0);
    EXPECT_FALSE(set.near(15, 24, 0));
    EXPECT_TRUE(set.near(15, 23, 0));
    EXPECT_TRUE(set.near(8, 16, 0));
    EXPECT_FALSE(set.near(15, 16, 8));
}

}  // namespace
}  // namespace vr
