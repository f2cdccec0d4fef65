// The fight game played by itself: the ghoul walks to the Avatar along a path, strikes until the
// Avatar dies, the same way every time.
#include <gtest/gtest.h>

#include <string>

#include "kit/fight_fixture.h"

namespace vr {
namespace {

using namespace kit::fight;

std::string fight_log(int steps, WorldPoint* ghoul_at = nullptr) {
    kit::FightGame g;
    // The sample's ghoul is slow and frail, for a player to beat; quick and strong, it wins.
    Actor& ghoul_actor = g.actor(ghoul_npc);
    ghoul_actor.dexterity = 20;
    ghoul_actor.strength = 15;
    testing::internal::CaptureStderr();
    g.steps(steps);
    const std::string log = testing::internal::GetCapturedStderr();
    if (ghoul_at) {
        *ghoul_at = WorldPoint{ghoul_actor.x, ghoul_actor.y, ghoul_actor.z};
    }
    return log;
}

TEST(FightRun, TheGhoulComesForTheAvatarTheSameWayEveryTime) {
    WorldPoint at;
    const std::string log = fight_log(300, &at);
    EXPECT_NE(log.find("hit: 5 -> 1 dir "), std::string::npos) << log;
    EXPECT_NE(log.find("actor 1 (Avatar, shape 1) dies\nmusic: track 44 at once\n"), std::string::npos) << log;
    EXPECT_LT(log.find("hit: 5 -> 1 dir "), log.find("actor 1 (Avatar"));
    EXPECT_TRUE(at.x != ghoul_x || at.y != ghoul_y) << "it walked";
    EXPECT_EQ(fight_log(300), log);
}

}  // namespace
}  // namespace vr
