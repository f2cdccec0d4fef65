/*
 * Tests the invasion variant by setting game state, running world steps at chosen clock values,
 * and comparing the log, the global flag G[58:1] and the shake fields. A story check on clock
 * multiples of 15 turns carried items and global 569 into the flag, and the flag in turn lets an
 * earthquake start at one clock value in each 2700. The shake lives in quake_strength, which
 * scripts also write, and quake_countdown, which belongs to the variant. The later tests take the
 * variant away by switch, by settings, by loading a save and by a differing usecode file.
 * Settings, switches and the copy's identification are process-wide, so the fixture puts them
 * back.
 */
#include "story/invasion.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/settings.h"
#include "kit/world_fixture.h"
#include "story/variant_settings.h"
#include "world/item.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

constexpr std::uint16_t heart = 442, placed_mark = 793;  // frame 1 of each
constexpr std::uint16_t bag = 51;
constexpr std::uint32_t tenebrae = 39;
// 1350 is 90 * 15, so the step that starts the shake is a story check as well.
constexpr std::int64_t quake_hour = 1350;  // of every 2700 steps

using kit::count_of;

// An Avatar on Tenebrae's first map, with the switches, the settings and the copy's identification
// put back afterwards.
class Invasion : public testing::Test {
protected:
    Invasion() {
        // Empty settings give every test the defaults, with which the variant is on, whatever an
        // earlier test stored.
        Settings::instance().values.clear();
        t.add_actor(1, 1, 1000, 1000, 0);
        t.world->map.map_number = tenebrae;
    }
    ~Invasion() override {
        Settings::instance().values = m_settings;
        // Undoes the GameCopy::identify call of the changed-usecode test, which would otherwise
        // keep the variant off in the tests after it.
        GameCopy::reset();
    }

    World& world() { return *t.world; }

    // A new item in a holder's contents.
    std::uint16_t give(std::uint16_t holder, std::uint16_t shape, std::uint16_t frame) {
        const std::uint16_t id = world().create_item(shape, frame);
        // Containment is held from both ends, the item's parent and the holder's contents, so both
        // are written. Objects are looked up by id each time, and the holder must already exist.
        world().objects.find(id)->parent = holder;
        world().objects.find(holder)->contents.push_back(id);
        return id;
    }
    // A chain of `depth` bags from the Avatar down; the innermost.
    std::uint16_t bags(int depth) {
        std::uint16_t holder = 1;
        for (int i = 0; i < depth; ++i) holder = give(holder, bag, 0);
        return holder;
    }
    // Runs steps so that the last one sees the game clock at `clock`; the log of those steps.
    std::string steps_until(std::int64_t clock, int count = 1) {
        // Moves the clock by its offset instead of running thousands of steps. A step sees half
        // the kernel frame plus the offset, and the first one to run sees frame / 2 + 1. From
        // frame 0, a clock of 30 with count 14 gives an offset of 30 - 14 + 1 - 1 = 16, so the
        // steps see 17 to 30.
        world().clock_offset =
            static_cast<std::int32_t>(clock - count + 1 - (std::int64_t{world().kernel.frame} / 2 + 1));
        testing::internal::CaptureStderr();
        t.steps(count);
        return testing::internal::GetCapturedStderr();
    }
    bool flag() const { return t.world->usecode.get_globals(58, 1) != 0; }

    ScopedFixSwitches m_switches;
    // Member initialisers run before the constructor body, so this copies the settings before they
    // are cleared there.
    std::map<std::string, std::string> m_settings = Settings::instance().values;
    kit::TestWorld t;
};

TEST_F(Invasion, TheHeartCountsInsideContainersDownToEightLevels) {
    struct Case {
        int depth;  // bags between the Avatar and the item
        bool found;
    };
    // Depth counts the bags around the item: directly carried is 0, inside the eighth bag is still
    // found, inside the ninth is not. Each case has its own world, so a Heart from an earlier case
    // cannot be found instead.
    for (const Case c : {Case{0, true}, Case{2, true}, Case{8, true}, Case{9, false}}) {
        kit::TestWorld fresh;
        fresh.add_actor(1, 1, 1000, 1000, 0);
        std::uint16_t holder = 1;
        for (int i = 0; i < c.depth; ++i) {
            const std::uint16_t id = fresh.world->create_item(bag, 0);
            fresh.world->objects.find(id)->parent = holder;
            fresh.world->objects.find(holder)->contents.push_back(id);
            holder = id;
        }
        const std::uint16_t id = fresh.world->create_item(heart, 1);
        // Only the contents list is filled for the Heart, which is enough because the search runs
        // from the Avatar down and not from the item up.
        fresh.world->objects.find(holder)->contents.push_back(id);
        EXPECT_EQ(invasion::avatar_has(*fresh.world, heart, 1), c.found) << c.depth;
        EXPECT_FALSE(invasion::avatar_has(*fresh.world, heart, 0)) << c.depth;  // the frame counts
    }
    // Without an object 1 the answer is plain false.
    kit::TestWorld no_avatar;
    EXPECT_FALSE(invasion::avatar_has(*no_avatar.world, heart, 1));
    no_avatar.world->objects.assign_id(1, std::make_unique<Item>());  // object 1 is no character
    no_avatar.world->objects.avatar_item()->contents.push_back(no_avatar.world->create_item(heart, 1));
    EXPECT_FALSE(invasion::avatar_has(*no_avatar.world, heart, 1));
}

TEST_F(Invasion, TheHeartSetsTheFlagAtTheNextStoryCheck) {
    const std::uint16_t backpack = give(1, bag, 0);
    give(give(backpack, bag, 0), heart, 1);
    std::string log = steps_until(16, 1);  // not a multiple of 15
    EXPECT_FALSE(flag());
    EXPECT_EQ(log, "");
    // Fourteen steps see clocks 17 to 30. Only 30 is a multiple of 15, so the exact log also shows
    // that the message comes from a single check.
    log = steps_until(30, 14);
    EXPECT_TRUE(flag());
    EXPECT_EQ(log, "invasion: the Heart of Earth is in the Avatar's inventory: G[58:1] set (map 39)\n");

    // Placing the Heart (item 793/1 carried) ends the invasion at the next check.
    give(1, placed_mark, 1);
    log = steps_until(45);
    EXPECT_FALSE(flag());
    EXPECT_EQ(log, "invasion: Lithos absorbed or the Heart placed: G[58:1] cleared\n");
    log = steps_until(60);  // both carried: nothing is set again
    EXPECT_FALSE(flag());
    EXPECT_EQ(log, "");
}

// Global 569 has the same effect as carrying the placed Heart: the check at 15 clears the flag,
// and the one at 30 does not set it again although the Heart is still carried.
TEST_F(Invasion, LithosAbsorbedEndsTheInvasionAndKeepsItEnded) {
    give(1, heart, 1);
    world().usecode.set_globals(58, 1, 1);
    world().usecode.set_globals(569, 1, 1);
    EXPECT_EQ(steps_until(15), "invasion: Lithos absorbed or the Heart placed: G[58:1] cleared\n");
    EXPECT_EQ(steps_until(30), "");
    EXPECT_FALSE(flag());
}

TEST_F(Invasion, TenebraeShakesAtItsHourForSeventyFiveSteps) {
    world().usecode.set_globals(58, 1, 1);
    // The flag was set by hand and no Heart is carried. The check at 1350 leaves such a flag
    // alone, so the earthquake line is the only one logged.
    EXPECT_EQ(steps_until(quake_hour - 1), "");
    EXPECT_EQ(world().quake_strength, 0);
    EXPECT_EQ(steps_until(quake_hour), "invasion: an earthquake in Tenebrae (map 39)\n");
    EXPECT_EQ(world().quake_strength, 2);
    EXPECT_EQ(world().quake_countdown, 75);

    // A save made now stores no shake; the running game keeps shaking.
    SaveWriter out;
    world().save_world_state(out);
    const std::vector<std::uint8_t> image = out.take();
    kit::TestWorld other;
    // A value that cannot come from the save, so the 0 read back shows that loading overwrote it
    // and that the running shake of 2 was not stored.
    other.world->quake_strength = 9;
    testing::internal::CaptureStderr();
    SaveReader in(image.data(), image.size());
    other.world->load_world_state(in, 6);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(other.world->quake_strength, 0);

    // The countdown starts at 75 and loses 1 per step: 74 steps leave 1 with the strength still 2,
    // and the next step sets both to 0.
    t.steps(74);
    EXPECT_EQ(world().quake_strength, 2);
    EXPECT_EQ(world().quake_countdown, 1);
    t.steps(1);
    EXPECT_EQ(world().quake_strength, 0);
    EXPECT_EQ(world().quake_countdown, 0);
    EXPECT_EQ(steps_until(quake_hour + 2700), "invasion: an earthquake in Tenebrae (map 39)\n");
}

TEST_F(Invasion, NoEarthquakeStartsWhereOrWhenItMustNot) {
    struct Case {
        const char* what;
        bool flag;
        std::uint32_t map;
        std::int64_t clock;
        bool stasis;
        std::int32_t usecode_quake;
        bool shakes;
    };
    // Maps 39 to 41 can shake and their neighbours 38 and 42 cannot. The second case uses 1350 +
    // 2700 = 4050 to show that the hour repeats.
    const Case cases[] = {
        {"the invasion's hour", true, 39, quake_hour, false, 0, true},
        {"the last map of Tenebrae", true, 41, quake_hour + 2700, false, 0, true},
        {"no invasion", false, 39, quake_hour, false, 0, false},
        {"another map", true, 42, quake_hour, false, 0, false},
        {"a map below Tenebrae", true, 38, quake_hour, false, 0, false},
        {"another hour", true, 39, quake_hour + 1, false, 0, false},
        {"the Avatar in stasis", true, 39, quake_hour, true, 0, false},
        {"a script's earthquake", true, 40, quake_hour, false, 1, false},
    };
    for (const Case& c : cases) {
        kit::TestWorld fresh;
        fresh.add_actor(1, 1, 1000, 1000, 0);
        fresh.world->map.map_number = c.map;
        fresh.world->usecode.set_globals(58, 1, c.flag ? 1 : 0);
        fresh.world->talk.avatar_stasis = c.stasis;
        fresh.world->quake_strength = c.usecode_quake;
        // A fresh world's first step sees the offset plus 1, so one step is enough to land on the
        // wanted clock.
        fresh.world->clock_offset = static_cast<std::int32_t>(c.clock - 1);
        testing::internal::CaptureStderr();
        fresh.steps(1);
        const std::string log = testing::internal::GetCapturedStderr();
        // Looks at the countdown and not the strength, because in the script's case the strength
        // is already 1 without the variant having started anything.
        EXPECT_EQ(fresh.world->quake_countdown > 0, c.shakes) << c.what;
        EXPECT_EQ(log.find("earthquake") != std::string::npos, c.shakes) << c.what << log;
    }
}

TEST_F(Invasion, AnEarthquakeTheUsecodeChangesEndsAtTheNextStep) {
    world().usecode.set_globals(58, 1, 1);
    steps_until(quake_hour);
    // The variant's own shake has strength 2. Any other value found while the countdown runs means
    // something else has taken over, so only the countdown is dropped.
    world().quake_strength = 5;  // a script's quake_start
    t.steps(1);
    EXPECT_EQ(world().quake_countdown, 0);
    EXPECT_EQ(world().quake_strength, 5);  // the script's shake stays

    steps_until(quake_hour + 2700);  // blocked by the script's shake
    EXPECT_EQ(world().quake_countdown, 0);
    world().quake_strength = 0;
    // With the strength back at 0, the next hour, 1350 + 5400 = 6750, can start a shake again.
    steps_until(quake_hour + 2 * 2700);
    EXPECT_EQ(world().quake_countdown, 75);
    world().quake_strength = 0;  // a change of map stops the shake
    t.steps(1);
    EXPECT_EQ(world().quake_countdown, 0);
}

TEST_F(Invasion, SwitchingOffStopsTheShakeAndClearsTheFlag) {
    world().usecode.set_globals(58, 1, 1);
    steps_until(quake_hour);
    ASSERT_EQ(world().quake_countdown, 75);
    testing::internal::CaptureStderr();
    // The switch goes off before the call, so the steps further down run with the variant
    // disabled.
    fix_switches().restore_invasion = false;
    invasion::switch_off(world(), world());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invasion: option switched Off, G[58:1] cleared\n");
    EXPECT_EQ(world().quake_strength, 0);
    EXPECT_EQ(world().quake_countdown, 0);
    EXPECT_FALSE(flag());

    // Off, the variant does nothing at all.
    give(1, heart, 1);
    // The 16 steps see clocks 6720 to 6735. Both ends are multiples of 15, so two story checks
    // pass with the Heart carried and neither sets the flag.
    EXPECT_EQ(steps_until(2 * 2700 + quake_hour - 15, 16), "");
    EXPECT_FALSE(flag());
    testing::internal::CaptureStderr();
    invasion::switch_off(world(), world());  // nothing to clear: nothing said
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Invasion, ReadingTheSettingsEndsTheShakeAndWithTheVariantOffClearsTheFlag) {
    world().usecode.set_globals(58, 1, 1);
    steps_until(quake_hour);
    testing::internal::CaptureStderr();
    load_variant_settings(world(), world());  // on: the flag stays, the countdown goes
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(world().quake_countdown, 0);
    // Unlike switch_off, reading the settings leaves the strength as it was and drops only the
    // countdown.
    EXPECT_EQ(world().quake_strength, 2);
    EXPECT_TRUE(flag());

    Settings::instance().values["restore_invasion"] = "0";
    testing::internal::CaptureStderr();
    load_variant_settings(world(), world());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invasion: option Off, G[58:1] cleared\n");
    EXPECT_FALSE(fix_switches().restore_invasion);
    EXPECT_FALSE(flag());
}

TEST_F(Invasion, LoadingASaveWithTheFlagWhileTheVariantIsOffClearsIt) {
    world().usecode.set_globals(58, 1, 1);
    SaveWriter out;
    ASSERT_TRUE(world().save_game(out, "invaded"));
    const std::vector<std::uint8_t> image = out.take();
    // The setting changes after the save is made, so the stored flag is still 1 and loading has to
    // clear it. The text "off" works like the "0" of the test above.
    Settings::instance().values["restore_invasion"] = "off";
    kit::TestWorld other;
    testing::internal::CaptureStderr();
    SaveReader in(image.data(), image.size());
    ASSERT_TRUE(other.world->load_game(in));
    const std::string log = testing::internal::GetCapturedStderr();
    // Loading may log other lines too, so this counts the one message: it must come exactly once.
    EXPECT_EQ(count_of(log, "invasion: option Off, G[58:1] cleared\n"), 1u) << log;
    EXPECT_EQ(other.world->usecode.get_globals(58, 1), 0u);
}

TEST_F(Invasion, OnAChangedUsecodeFileTheVariantSwitchesItselfOffOnce) {
    CopyFingerprint known;
    // The expected fingerprint does not match the empty source given to identify, so the usecode
    // counts as changed.
    known.files = {{"USECODE/EUSECODE.FLX", "0000"}};  // this copy's file reads differently
    testing::internal::CaptureStderr();
    GameCopy::identify(CopySource{}, known);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(GameCopy::usecode_unchanged());

    give(1, heart, 1);
    world().usecode.set_globals(569, 1, 0);
    // The 40 steps see clocks 1311 to 1350, which takes in the checks at 1320, 1335 and 1350 and
    // the earthquake's hour. The exact comparison shows that the message is logged once and not at
    // each check.
    const std::string log = steps_until(quake_hour, 40);
    EXPECT_EQ(log, "switched off: the Undead invasion (this copy's usecode differs)\n");
    EXPECT_FALSE(flag());
    EXPECT_EQ(world().quake_countdown, 0);
}

}  // namespace
}  // namespace vr
