// The steps of a game with a party while the Avatar walks: once the first walks have grown their
// storage, his moves, their contact checks and the party bar ask the heap for nothing.
#include <gtest/gtest.h>

#include <string>

#include "alloc_count.h"
#include "party/companion_world.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/process_types.h"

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

// Counts the heap blocks of a third walk there and back, once two have grown the storage.
struct WalkCount {
    std::size_t blocks = 0;
    std::int32_t moves = 0;
    std::size_t plans = 0;  // walks the followers started during the counted walk
    std::string log;
};

WalkCount third_walk(kit::CompanionWorld& c) {
    WalkCount count;
    bool counting = false;
    const auto walk_there_and_back = [&] {
        for (std::int32_t dir : {2, 2, 2, 4, 4, 4, 6, 6, 6, 0, 0, 0}) {
            c.w.start_actor_anim(1, 0, dir, 0);
            for (int i = 0; i < 30; ++i) {
                const std::int32_t x = c.avatar().x;
                c.w.tick();
                if (!counting) continue;
                count.moves += c.avatar().x != x;
                for (std::uint32_t index : c.party.joined)
                    count.plans += c.w.kernel.count_exact(c.party.member_actor(static_cast<std::int32_t>(index)),
                                                          process_type::pathfind);
            }
        }
    };
    testing::internal::CaptureStderr();
    walk_there_and_back();
    walk_there_and_back();
    counting = true;
    const std::size_t before = heap_allocations();
    walk_there_and_back();
    count.blocks = heap_allocations() - before;
    count.log = testing::internal::GetCapturedStderr();
    return count;
}

TEST(PartyFollowFrames, AWalkingAvatarWithThreeCompanionsAsksTheHeapForNothing) {
    // Waiting where they stand, and following him: then they plan their walks after him again and
    // again, and each plan reuses the storage of the ones before it.
    for (const bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "following" : "waiting");
        kit::CompanionWorld c(three_companions());
        c.spawn();
        for (std::int32_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(c.party.join(i)) << i;
            if (!follow) c.party.wait(i);
        }
        const WalkCount count = third_walk(c);
        EXPECT_EQ(count.blocks, 0u) << count.log;
        EXPECT_EQ(c.party.joined.size(), 3u);
        EXPECT_GT(count.moves, 20) << "he walked";
        if (follow) {
            EXPECT_GT(count.plans, 0u) << "they walked after him";
        }
    }
}

}  // namespace
}  // namespace vr
