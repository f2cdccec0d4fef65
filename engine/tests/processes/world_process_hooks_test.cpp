/*
 * Checks the factory that lets the world handle processes without knowing their classes. It makes
 * a process from its save tag, and answers questions about one that is passed in as the base
 * class. For a process of the wrong class the answer is empty, zero or false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kit/world_fixture.h"
#include "processes/wait_and_service_processes.h"
#include "processes/world_process_hooks.h"

namespace vr {
namespace {

TEST(WorldProcessFactory, SavedTagsMakeTheirOwnClass) {
    kit::TestWorld t;
    WorldProcessFactory factory(*t.world);
    for (const char* tag :
         {"heal", "anim", "startup", "fade", "destroy", "delay", "gravity", "egghatch", "mover", "teleport",
          "camera", "pathfind", "loiter", "scheduler", "sprite", "notify", "clearfeign", "invert"}) {
        SCOPED_TRACE(tag);
        // The caller owns the made process, so it is freed at the end of this turn.
        const std::unique_ptr<Process> p = factory.saved_process(tag);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->save_tag(), nullptr);
        EXPECT_EQ(std::string(p->save_tag()), tag);
    }
    // A fight has no save tag and is never written, but its tag is still known.
    EXPECT_STREQ(factory.saved_process("combat")->name(), "combat");
    for (const char* tag : {"usecode", "death", "resurrect", ""})
        EXPECT_EQ(factory.saved_process(tag), nullptr);
}

TEST(WorldProcessFactory, CameraAndFlightQuestionsOnlyForTheirClasses) {
    kit::TestWorld t;
    t.add_actor(1, 1, 1000, 2000, 16);
    WorldProcessFactory factory(*t.world);
    DelayProcess other(1);
    EXPECT_EQ(factory.camera_point(other), std::nullopt);
    EXPECT_EQ(factory.camera_followed(other), 0);
    EXPECT_FALSE(factory.speed_up_flight(other, 1, 1, 1, 9));
    EXPECT_FALSE(factory.is_egg_hatcher(other));
    EXPECT_TRUE(factory.is_egg_hatcher(*factory.egg_hatcher()));

    const std::unique_ptr<Process> camera = factory.camera_follow(1, WorldPoint{5, 6, 7});
    EXPECT_EQ(factory.camera_followed(*camera), 1);
    // Actor 1 stands at height 16 and is seen 20 higher, at 36. The given point counts only when
    // the followed id is 0, as below.
    EXPECT_EQ(factory.camera_point(*camera), (WorldPoint{1000, 2000, 36}));
    EXPECT_EQ(factory.camera_point(*factory.camera_follow(0, WorldPoint{5, 6, 7})), (WorldPoint{5, 6, 7}));
}

}  // namespace
}  // namespace vr
