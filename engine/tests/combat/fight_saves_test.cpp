// Saves taken in the middle of fights and deaths: byte-identical round trips, processes going on
// where they were, and damaged records failing in the kernel's section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gumps/reader_gump.h"
#include "kit/fight_fixture.h"
#include "processes/combat_process.h"
#include "processes/death_processes.h"
#include "world/process_types.h"

namespace vr {
namespace {

using namespace kit::fight;

// Also used on worlds with damaged process fields: the writer stores such values as they are, and
// it is the loader that has to refuse them.
std::vector<std::uint8_t> save_of(World& w) {
    SaveWriter out;
    EXPECT_TRUE(w.save_game(out, "fight"));
    return out.take();
}

struct Loaded {
    // A newly built world on the same game data, so whatever matches the saved world after a load
    // came from the image.
    std::unique_ptr<World> world = build_world(kit::loaded_fight_game());
    bool ok = false;
    std::string log;
};

// Keeps the loader's messages in the result, so callers can check which section failed. It starts
// its own stderr capture and must not be called inside another one.
Loaded load(const std::vector<std::uint8_t>& image) {
    Loaded r;
    SaveReader in(image.data(), image.size());
    testing::internal::CaptureStderr();
    r.ok = r.world->load_game(in);
    r.log = testing::internal::GetCapturedStderr();
    return r;
}

// Finds the item's process by type number and casts it to P; the tests check for null before using
// it.
template <typename P>
P* process_of(World& w, std::uint16_t item, std::uint16_t type) {
    return process_as<P>(w.kernel.find_process(item, type));
}

struct FightSaves : testing::Test {
    kit::FightGame g;
    World& w = *g.world;
    // Saves, loads into a new world and saves that again; the loaded world.
    Loaded round_trip() {
        const std::vector<std::uint8_t> image = save_of(w);
        Loaded loaded = load(image);
        EXPECT_TRUE(loaded.ok) << loaded.log;
        const std::vector<std::uint8_t> again = save_of(*loaded.world);
        // The size has to be compared too. The check below passes when the second image is a mere
        // prefix of the first, because mismatch then stops at its end.
        EXPECT_EQ(again.size(), image.size());
        const auto diff = std::mismatch(again.begin(), again.end(), image.begin(), image.end());
        EXPECT_TRUE(diff.first == again.end()) << "first difference at " << (diff.first - again.begin());
        return loaded;
    }
};

TEST_F(FightSaves, AMonsterFightingGoesOnWhereItWas) {
    // Six steps are enough for the ghoul's script to put it in combat with the Avatar as its
    // target.
    g.steps(6);
    const auto* fight = process_of<CombatProcess>(w, ghoul_npc, process_type::combat);
    ASSERT_NE(fight, nullptr);
    EXPECT_EQ(g.actor(ghoul_npc).target, 1);
    Loaded loaded = round_trip();
    const auto* again = process_of<CombatProcess>(*loaded.world, ghoul_npc, process_type::combat);
    ASSERT_NE(again, nullptr);
    // State and delay together say where the fight stands; if either were lost, the loaded ghoul
    // would act at another time than the saved one.
    EXPECT_EQ(again->state, fight->state);
    EXPECT_EQ(again->delay, fight->delay);
    EXPECT_EQ(loaded.world->objects.find(ghoul_npc)->as_actor()->target, 1);
    testing::internal::CaptureStderr();
    // The loaded world runs on by itself, which shows that the restored process can still walk and
    // strike and does not merely hold equal fields.
    for (int i = 0; i < 300; ++i) loaded.world->tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("hit: 5 -> 1 dir "), std::string::npos)
        << "the loaded ghoul reaches the Avatar and strikes";
}

TEST_F(FightSaves, ABodyWaitingToRiseRisesAfterTheLoad) {
    g.steps(2);  // the ghoul's script, which puts it in combat, has run
    w.kill_actor(ghoul_npc, 1);
    g.steps(1);  // saves come between steps, when the processes the death ended are gone
    const auto* rising = process_of<ResurrectProcess>(w, ghoul_npc, ResurrectProcess::process_type);
    ASSERT_NE(rising, nullptr);
    Loaded loaded = round_trip();
    auto* again = process_of<ResurrectProcess>(*loaded.world, ghoul_npc, ResurrectProcess::process_type);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->countdown, rising->countdown);
    // Cuts the wait to two ticks in the loaded world, after the saved countdown has been compared.
    again->countdown = 2;
    for (int i = 0; i < 2; ++i) loaded.world->tick();
    EXPECT_FALSE(loaded.world->objects.find(ghoul_npc)->as_actor()->actor_flags & actor_flag::dead);
}

TEST_F(FightSaves, ThePendingEpitaphOpensAfterTheLoad) {
    g.steps(1);
    w.kill_actor(1, 1);
    g.steps(1);  // saves come between steps, when the processes the death ended are gone
    auto* death = process_as<AvatarDeathProcess>(w.kernel.get_process(w.death_pid));
    ASSERT_NE(death, nullptr);
    for (int stage : {AvatarDeathProcess::dying, AvatarDeathProcess::pausing}) {
        // The stages are visited in order in one running world. Each round trip loads into a world
        // of its own, so playing that one to its epitaph leaves the original at its stage for the
        // next turn.
        SCOPED_TRACE(stage);
        while (death->stage < stage) g.steps(1);
        Loaded loaded = round_trip();
        World& lw = *loaded.world;
        EXPECT_TRUE(lw.avatar_dead);
        auto* again = process_as<AvatarDeathProcess>(lw.kernel.get_process(lw.death_pid));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->stage, stage);
        const auto reader_open = [&lw] {
            return std::any_of(lw.gumps.gumps.begin(), lw.gumps.gumps.end(),
                               [](const auto& gump) { return gump_as<ReaderGump>(gump.get()); });
        };
        // Bounded, so an epitaph that never opens fails the check below.
        for (int i = 0; i < 200 && !reader_open(); ++i) lw.tick();
        EXPECT_TRUE(reader_open());
    }
}

// A fight's and a death's record hold a state and a stage of three values each; others, and cut
// records, fail the kernel's section.
TEST_F(FightSaves, DamagedFightAndDeathRecordsFailTheKernelSection) {
    g.steps(6);
    w.kill_actor(1, 1);
    auto* fight = process_of<CombatProcess>(w, ghoul_npc, process_type::combat);
    auto* death = process_as<AvatarDeathProcess>(w.kernel.get_process(w.death_pid));
    ASSERT_NE(fight, nullptr);
    ASSERT_NE(death, nullptr);
    const std::string failed = "load: bad data in section kernel\n";
    // Valid states are 0 to 2, so 3 is the first value past the end.
    for (std::int32_t state : {3, 255}) {
        fight->state = state;
        const Loaded loaded = load(save_of(w));
        EXPECT_FALSE(loaded.ok);
        EXPECT_NE(loaded.log.find(failed), std::string::npos) << loaded.log;
    }
    // Put back to a valid value, so that the failures below come from the stage alone.
    fight->state = CombatProcess::fighting;
    // One value on each side of the valid range 0 to 2.
    for (std::int32_t stage : {-1, 3}) {
        death->stage = stage;
        const Loaded loaded = load(save_of(w));
        EXPECT_FALSE(loaded.ok);
        EXPECT_NE(loaded.log.find(failed), std::string::npos) << loaded.log;
    }
    // The image to be cut must be good in itself, or the cuts would prove nothing.
    death->stage = AvatarDeathProcess::pausing;

    const std::vector<std::uint8_t> image = save_of(w);
    // Gives the offset of a four-letter tag. A missing tag gives the image size, so a missing KERN
    // fails the assertion on the order of the two offsets.
    const auto at = [&image](const char* tag) {
        return static_cast<std::size_t>(std::search(image.begin(), image.end(), tag, tag + 4) -
                                        image.begin());
    };
    const std::size_t kernel_start = at("KERN");
    const std::size_t kernel_end = at("WRLD");
    ASSERT_LT(kernel_start, kernel_end);
    // Starts behind the tag, so the section is recognised and then found short. Steps of 5 bytes
    // let the cuts fall at varied places inside the records while keeping the number of loads
    // down.
    for (std::size_t cut = kernel_start + 4; cut < kernel_end; cut += 5) {
        const Loaded loaded =
            load(std::vector<std::uint8_t>(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(loaded.ok) << cut;
        EXPECT_NE(loaded.log.find(failed), std::string::npos) << cut << ": " << loaded.log;
    }
}

}  // namespace
}  // namespace vr
