// The steps of a game with a party while the Avatar walks: once the first walks have grown their
// storage, his moves, their contact checks and the party bar ask the heap for nothing.
#include <gtest/gtest.h>

#include <string>

#include "alloc_count.h"
#include "party/companion_world.h"
#include "world/actor.h"

namespace vr {
namespace {

// The world's two companions and a third, Cora, who spawns beside them.
std::string three_companions() {
    std::string json = kit::world_companions;
    const std::string last = R"({"id": "bram")";
    const std::size_t at = json.find(last);
    json.insert(at, R"({"id": "cora", "name": "Cora", "art": {"shape": 2}, "stats": {"str": 12, "hp": 20},
     "spawn": {"x": 4250, "y": 4750, "z": 0, "dir": 4}},
    )");
    return json;
}

TEST(PartyFollowFrames, AWalkingAvatarWithThreeCompanionsAsksTheHeapForNothing) {
    kit::CompanionWorld c(three_companions());
    c.spawn();
    // They wait where they stand: a follower's new walk plan still makes its search's lists.
    for (std::int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(c.party.join(i)) << i;
        c.party.wait(i);
    }
    std::int32_t moves = 0;
    const auto walk_there_and_back = [&] {
        for (std::int32_t dir : {2, 2, 2, 6, 6, 6}) {
            c.w.start_actor_anim(1, 0, dir, 0);
            for (int i = 0; i < 30; ++i) {
                const std::int32_t x = c.avatar().x;
                c.w.tick();
                moves += c.avatar().x != x;
            }
        }
    };
    testing::internal::CaptureStderr();
    walk_there_and_back();
    walk_there_and_back();
    moves = 0;
    const std::size_t before = heap_allocations();
    walk_there_and_back();
    const std::size_t made = heap_allocations() - before;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(made, 0u) << log;
    EXPECT_EQ(c.party.joined.size(), 3u);
    EXPECT_GT(moves, 20) << "he walked";
}

}  // namespace
}  // namespace vr
