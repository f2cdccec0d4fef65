// The screen inversion: the original flash with the fixes off, sparks around the Avatar with them on.
#include <gtest/gtest.h>

#include <random>

#include "gamedata/fix_switches.h"
#include "kit/upkeep_fixture.h"
#include "processes/screen_processes.h"
#include "processes/sprite_process.h"

namespace vr {
namespace {

// Runs `screen_invert` in a small world under both settings of `bug_fixes`. With the switch off,
// the call starts a process that moves `inversion` to its target over later steps. With it on, the
// call zeroes `inversion` and starts 24 sprite processes, whose random placing is checked against
// a replay of the world's generator.
TEST(ScreenInvert, WithoutFixesAnInverterEasesTowardsTheByteTimes32768) {
    ScopedFixSwitches keep;
    fix_switches().bug_fixes = false;
    test::UpkeepWorld w;
    const std::uint16_t pid = w.world->upkeep.screen_invert(0x101);  // taken as a byte: 1
    const auto* invert = process_as<InvertProcess>(w.world->kernel.get_process(pid));
    ASSERT_NE(invert, nullptr);
    EXPECT_EQ(invert->target, InvertProcess::inverted);
    w.steps(40);
    EXPECT_EQ(w.world->inversion, InvertProcess::inverted);
}

TEST(ScreenInvert, WithFixesSparksAroundTheAvatarInPlaceOfTheFlash) {
    ScopedFixSwitches keep;
    fix_switches().bug_fixes = true;
    test::UpkeepWorld w;
    // Starts from a non-zero inversion, so the zero below shows that the call clears it even when
    // it returns 0 for want of an Avatar.
    w.world->inversion = 5000;
    EXPECT_EQ(w.world->upkeep.screen_invert(1), 0) << "no Avatar, no sparks";
    EXPECT_EQ(w.world->inversion, 0);

    w.add_actor(1, 1, 2000, 3000, 10);
    // The copy must be taken before the call, while both generators are in the same state.
    std::mt19937 mirror = w.world->rng;
    const std::uint16_t last = w.world->upkeep.screen_invert(1);
    int sparks = 0;
    const SpriteProcess* last_spark = nullptr;
    for (std::uint32_t pid = Kernel::first_pid; pid < 100; ++pid)
        if (const auto* s = process_as<SpriteProcess>(w.world->kernel.get_process(pid))) {
            ++sparks;
            EXPECT_GE(s->x, 2000 - 64);
            EXPECT_LE(s->x, 2000 + 64);
            EXPECT_GE(s->z, 50);
            EXPECT_LT(s->z, 110);
            EXPECT_EQ(s->last - s->first, 9);
            if (pid == last) last_spark = s;
        }
    EXPECT_EQ(sparks, 24);
    ASSERT_NE(last_spark, nullptr);
    // Six draws per spark, in order; the last spark's come last.
    std::int32_t draws[6] = {};
    // The last two draws are not compared, but leaving them out would shift each later spark's
    // numbers.
    const std::int32_t bounds[6] = {3, 129, 129, 60, 3, 2};
    for (int spark = 0; spark < 24; ++spark)
        for (int i = 0; i < 6; ++i) draws[i] = static_cast<std::int32_t>(mirror() % bounds[i]);
    EXPECT_EQ(last_spark->first, 10 * draws[0]);
    EXPECT_EQ(last_spark->x, 2000 + draws[1] - 64);
    EXPECT_EQ(last_spark->y, 3000 + draws[2] - 64);
    // A draw of 0 to 59 gives a z of 50 to 109.
    EXPECT_EQ(last_spark->z, 10 + draws[3] + 40);
    EXPECT_EQ(w.world->inversion, 0);
}

}  // namespace
}  // namespace vr
