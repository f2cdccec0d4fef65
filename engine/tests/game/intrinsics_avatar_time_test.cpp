// The Avatar, camera, time and random-number intrinsics, called through the World's table.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "gamedata/fix_switches.h"
#include "kit/intrinsic_calls.h"
#include "kit/upkeep_fixture.h"
#include "processes/camera_process.h"
#include "processes/game_processes.h"
#include "processes/wait_and_service_processes.h"

namespace vr {
namespace {

using kit::call_intrinsic;

// Calls the Avatar, camera, time and random-number intrinsics by their table numbers and checks
// both the 16-bit result and what the call leaves behind in the World. Arguments are given as
// 16-bit words, while an explicit empty byte vector stands for a script that pushed no argument at
// all. Where the calling script matters, a caller with a chosen class and process id is passed
// along. Worlds are built fresh for a test or for one case of it, because calls such as stasis,
// camera and clock changes stay in the World and would colour the next check.
constexpr std::uint16_t get_stasis = 0xCF, set_stasis = 0xD0, feed = 0xE5, is_in_combat = 0xEB,
                        avatar_name = 0xBC, scroll_to = 0xB5, move_to = 0xBF, quake_start = 0xC6,
                        quake_stop = 0xC7, teleport = 0xCC, can_exist = 0xD4, tick = 0xD2, hours = 0xD8,
                        minutes = 0xD9, seconds = 0xDA, set_hours = 0xDB, rand_below = 0xB6,
                        rand_range = 0xB7;

// Six entries have no constant above: 0xBE, 0xE6 to 0xE8, 0xE9 and 0xEA. For 0xBE and the three
// training calls, this registration check is the one made in these tests.
TEST(AvatarIntrinsics, EveryNumberOfTheFamilyIsRegisteredUnderItsName) {
    const std::pair<std::uint16_t, const char*> table[] = {
        {0xB5, "camera_scroll_to"},    {0xB6, "rand_below"},         {0xB7, "rand_range"},
        {0xBC, "get_avatar_name"},     {0xBE, "camera_follow_item"}, {0xBF, "camera_move_to"},
        {0xC6, "quake_start"},         {0xC7, "quake_stop"},         {0xCC, "teleport_to_egg"},
        {0xCF, "avatar_get_stasis"},   {0xD0, "avatar_set_stasis"},  {0xD2, "timer_get_tick"},
        {0xD4, "can_exist_at"},        {0xD8, "time_get_hours"},     {0xD9, "time_get_minutes"},
        {0xDA, "time_get_seconds"},    {0xDB, "time_set_hours"},     {0xE5, "avatar_feed"},
        {0xE6, "avatar_train_str"},    {0xE7, "avatar_train_int"},   {0xE8, "avatar_train_dex"},
        {0xE9, "avatar_clear_combat"}, {0xEA, "avatar_set_combat"},  {0xEB, "avatar_is_in_combat"}};
    kit::TestWorld w;
    for (const auto& [number, name] : table) {
        EXPECT_TRUE(w.world->usecode.intrinsic(number)) << name;
        EXPECT_EQ(w.world->usecode.intrinsic_name(number), name);
    }
}

TEST(AvatarIntrinsics, StasisRecordsTheFirstCallerAndAMissingArgumentSwitchesItOff) {
    kit::TestWorld w;
    World& world = *w.world;
    auto first = kit::script_caller(world, 300, 41);
    auto second = kit::script_caller(world, 301, 42);

    call_intrinsic(world, set_stasis, {1}, first.get());
    // Stasis is already on, so this call must leave the recorded caller alone: process 41 of class
    // 300, not 42 of 301.
    call_intrinsic(world, set_stasis, {1}, second.get());
    EXPECT_EQ(call_intrinsic(world, get_stasis, {}), 1);
    EXPECT_EQ(world.talk.stasis_pid, 41);
    EXPECT_EQ(world.talk.stasis_class, 300);

    // With no argument bytes the value reads as 0, which means off.
    call_intrinsic(world, set_stasis, std::vector<std::uint8_t>{}, first.get());
    EXPECT_EQ(call_intrinsic(world, get_stasis, {}), 0);
    // The 7 is not 1 but still switches stasis on. Because it was off just before, the second
    // caller is recorded this time.
    call_intrinsic(world, set_stasis, {7}, second.get());
    EXPECT_EQ(world.talk.stasis_pid, 42);
    EXPECT_EQ(world.talk.stasis_class, 301);
}

// Class 1163 passes 0 here without having switched stasis on first, so the global bit depends on
// the calling class and the fix switch, not on an earlier stasis by the same script.
TEST(AvatarIntrinsics, StasisFromTheStoneScriptSetsGlobalBitZeroOnlyWithTheFixes) {
    for (bool fixes : {false, true}) {
        ScopedFixSwitches keep;
        fix_switches().bug_fixes = fixes;
        kit::TestWorld w;
        auto script = kit::script_caller(*w.world, 1163, 5);
        call_intrinsic(*w.world, set_stasis, {0}, script.get());
        EXPECT_EQ(w.world->usecode.get_globals(0, 1), fixes ? 1u : 0u) << fixes;
    }
}

// The whole captured text is compared, so one extra line from the first two calls would fail the
// test. The first call is silent because tracing is still off, and the third prints class 0x12 and
// ip 0x40 as four hex digits each.
TEST(AvatarIntrinsics, StasisTraceNamesTheCallerOnlyWhenTracing) {
    kit::TestWorld w;
    auto script = kit::script_caller(*w.world, 0x12, 5);
    script->ip = 0x40;
    testing::internal::CaptureStderr();
    call_intrinsic(*w.world, set_stasis, {1}, script.get());
    w.world->trace_events = true;
    call_intrinsic(*w.world, set_stasis, {1}, script.get());  // no change: no line
    call_intrinsic(*w.world, set_stasis, {0}, script.get());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "stasis off by class 0012 () at 0040\n");
}

// What is eaten is the smaller of store and amount, and the healing is the store's whole quarters
// before minus those after. For store 100 and amount 500, all 100 are eaten, 25 - 0 = 25 is added
// to 10, giving 35. The cap of 40 applies once something was eaten: store 8 and amount 4 heal 2 -
// 1 = 1, and 46 is cut to 40, while amount 0 leaves 45 as it is.
TEST(AvatarIntrinsics, FeedingMovesTheHealStoreAndHealsByQuartersUpToTwiceTheStrength) {
    struct Case {
        std::uint32_t store;
        std::uint16_t amount;
        std::uint16_t hp;
        std::uint32_t store_after;
        std::uint16_t hp_after;
    };
    // Strength 20: the cap is 40.
    const Case cases[] = {
        {100, 40, 10, 60, 20},  // 25 - 15
        {100, 500, 10, 0, 35},  // only the store is eaten
        {3, 9, 10, 0, 10},      // 3 div 4 - 0 div 4 = 0
        {100, 100, 30, 0, 40},  // capped
        {100, 0, 45, 100, 45},  // nothing eaten: no cap either
        {8, 4, 45, 4, 40},      // above the cap and fed: lowered to it
    };
    for (const Case& c : cases) {
        kit::TestWorld w;
        Actor& avatar = w.add_actor(1, 1, 1000, 1000, 0);
        avatar.strength = 20;
        avatar.hit_points = c.hp;
        // The store lives in the heal process and not in the actor, so the process has to be
        // running before the feed call.
        HealProcess* heal = w.start<HealProcess>(*w.world);
        heal->hunger = c.store;
        EXPECT_EQ(call_intrinsic(*w.world, feed, {c.amount}), 0);
        EXPECT_EQ(heal->hunger, c.store_after) << c.store << " " << c.amount;
        EXPECT_EQ(avatar.hit_points, c.hp_after) << c.store << " " << c.amount;
    }
}

// The heal process runs but no Avatar is added, so the store must keep its 50 instead of dropping
// to 40.
TEST(AvatarIntrinsics, FeedingWithoutHealProcessOrAvatarDoesNothing) {
    kit::TestWorld w;
    HealProcess* heal = w.start<HealProcess>(*w.world);
    heal->hunger = 50;
    EXPECT_EQ(call_intrinsic(*w.world, feed, {10}), 0);
    EXPECT_EQ(heal->hunger, 50u);
}

TEST(AvatarIntrinsics, CombatFlagAndName) {
    kit::TestWorld w;
    EXPECT_EQ(call_intrinsic(*w.world, is_in_combat, {}), 0) << "no Avatar";
    Actor& avatar = w.add_actor(1, 1, 1000, 1000, 0);
    avatar.actor_flags |= actor_flag::in_combat;
    EXPECT_EQ(call_intrinsic(*w.world, is_in_combat, {}), 1);

    w.world->avatar_name = "Zanna";
    // The name comes back as the id of a usecode string, not as text. The assertion on 0 comes
    // first so that the lookup is made with a real id.
    const std::uint16_t id = call_intrinsic(*w.world, avatar_name, {});
    ASSERT_NE(id, 0);
    EXPECT_EQ(w.world->usecode.get_string(id), "Zanna");
}

// Both mode calls return 0 whatever they did, so the change is read back through the combat query.
TEST(AvatarIntrinsics, CombatModeOnAndOff) {
    constexpr std::uint16_t clear_combat = 0xE9, set_combat = 0xEA;
    kit::TestWorld w;
    w.add_actor(1, 1, 1000, 1000, 0);
    EXPECT_EQ(call_intrinsic(*w.world, set_combat, {}), 0);
    EXPECT_EQ(call_intrinsic(*w.world, is_in_combat, {}), 1);
    EXPECT_EQ(call_intrinsic(*w.world, clear_combat, {}), 0);
    EXPECT_EQ(call_intrinsic(*w.world, is_in_combat, {}), 0);
}

TEST(AvatarIntrinsics, CameraCallsReplaceTheCameraAndScrollReturnsItsPid) {
    kit::TestWorld w;
    call_intrinsic(*w.world, move_to, {100, 200, 0x1234});  // z is the low byte
    // The camera is found through the World's camera pid, which each camera call moves on to the
    // new process.
    const auto* fixed = process_as<CameraProcess>(w.world->kernel.get_process(w.world->camera_pid));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->point, (WorldPoint{100, 200, 0x34}));

    const std::uint16_t pid = call_intrinsic(*w.world, scroll_to, {300, 400, 8});
    EXPECT_EQ(pid, w.world->camera_pid);
    const auto* scroll = process_as<CameraProcess>(w.world->kernel.get_process(pid));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->target, (WorldPoint{300, 400, 8}));
    EXPECT_EQ(scroll->steps_total, 25);
    // The replaced process is read through the old pointer, so the test relies on its object still
    // existing after the scroll call. Either flag will do: the process may have ended already or
    // only been asked to.
    EXPECT_TRUE(fixed->terminated || fixed->terminate_requested);
}

TEST(AvatarIntrinsics, QuakeAndTeleportToEgg) {
    kit::TestWorld w;
    call_intrinsic(*w.world, quake_start, {3});
    EXPECT_EQ(w.world->quake_strength, 3);
    call_intrinsic(*w.world, quake_stop, {});
    EXPECT_EQ(w.world->quake_strength, 0);

    // The map comes before the egg; 5 and 9 differ so that swapped arguments would show.
    const std::uint16_t pid = call_intrinsic(*w.world, teleport, {5, 9});
    const auto* t = process_as<TeleportProcess>(w.world->kernel.get_process(pid));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, 1);
    EXPECT_EQ(t->item, 0);
    EXPECT_EQ(t->map, 5);
    EXPECT_EQ(t->egg, 9);
}

// The door is ignored when four things hold together: responsive controls, movement assist, a
// caller of the door's own class and the Avatar's shape. Each case after the first breaks exactly
// one of them and expects 0.
TEST(AvatarIntrinsics, CanExistAtIgnoresTheAskingDoorOnlyWithResponsiveAssistedControls) {
    constexpr std::uint16_t avatar_shape = 1, door_shape = 60, crate_shape = 62;
    struct Case {
        bool responsive;
        bool assist;
        std::uint16_t code_class;
        std::uint16_t shape;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {true, true, door_shape, avatar_shape, 1},
        {false, true, door_shape, avatar_shape, 0},
        {true, false, door_shape, avatar_shape, 0},
        {true, true, crate_shape, avatar_shape, 0},
        {true, true, door_shape, 2, 0},
    };
    for (const Case& c : cases) {
        test::UpkeepWorld w;
        w.set_classes({{door_shape, test::answering_class("DOOR", {})},
                       {crate_shape, test::answering_class("CRATE", {})}});
        w.set_shape(avatar_shape, 0x02, 0, 1, 1, 5);
        // Shape 2 gets the same record as the Avatar's shape, so the last case differs in the
        // shape number alone.
        w.set_shape(2, 0x02, 0, 1, 1, 5);
        w.set_shape(door_shape, 0x02, 0, 1, 4, 4);
        const std::uint16_t door = w.place(door_shape, 2032, 2128, 8);
        w.world->controls_responsive = c.responsive;
        w.world->movement_assist = c.assist;
        auto script = kit::script_caller(*w.world, c.code_class, 9, door);
        EXPECT_EQ(call_intrinsic(*w.world, can_exist, {c.shape, 2020, 2060, 8}, script.get()), c.expected)
            << c.responsive << c.assist << " class " << c.code_class << " shape " << c.shape;
        // Away from the door the answer is 1 in each case, which shows that the zeros above come
        // from the door and not from the caller or the settings.
        EXPECT_EQ(call_intrinsic(*w.world, can_exist, {c.shape, 2500, 2500, 8}, script.get()), 1);
    }
}

TEST(TimeIntrinsics, ClockCountsWholeUnitsSinceZeroAndTheTickWraps) {
    kit::TestWorld w;
    World& world = *w.world;
    // The clock advances once per two frames: 54000 frames are 27000 clock units. At 30 units a
    // second and 1800 a minute that gives 900 seconds and 15 minutes, both counted from zero and
    // not within the hour.
    world.kernel.frame = 2 * 27000;  // one game hour
    EXPECT_EQ(call_intrinsic(world, hours, {}), 1);
    EXPECT_EQ(call_intrinsic(world, minutes, {}), 15);
    EXPECT_EQ(call_intrinsic(world, seconds, {}), 900);

    // The tick is the raw frame count cut to 16 bits, without the halving the clock uses.
    world.kernel.frame = 65536 + 7;
    EXPECT_EQ(call_intrinsic(world, tick, {}), 7);

    // Frame 65543 is clock 32771, which is 5771 units or three whole minutes into its hour.
    // Setting the hour drops that part, so the minutes read 20 * 15 = 300 and not 303.
    call_intrinsic(world, set_hours, {20});
    EXPECT_EQ(call_intrinsic(world, hours, {}), 20);
    EXPECT_EQ(call_intrinsic(world, minutes, {}), 300);

    // A clock set behind the frame counter wraps in 32 bits.
    world.kernel.frame = 0;
    world.clock_offset = -1;
    // The clock reads 0xFFFFFFFF, a thirtieth of it is 0x08888888, and the script gets the low 16
    // bits, 0x8888.
    EXPECT_EQ(call_intrinsic(world, seconds, {}), static_cast<std::uint16_t>(0xFFFFFFFFu / 30));
}

TEST(RandomIntrinsics, RangesAndDegenerateCases) {
    kit::TestWorld w;
    World& world = *w.world;
    // A bound of 0 must give 0 without a remainder by zero being taken.
    EXPECT_EQ(call_intrinsic(world, rand_below, {0}), 0);
    EXPECT_EQ(call_intrinsic(world, rand_below, {1}), 0);
    EXPECT_EQ(call_intrinsic(world, rand_range, std::vector<std::uint8_t>{}), 0);
    EXPECT_EQ(call_intrinsic(world, rand_range, {5, 5}), 5);
    // A high end below the low end gives the low end.
    EXPECT_EQ(call_intrinsic(world, rand_range, {7, 3}), 7);
    EXPECT_EQ(call_intrinsic(world, rand_range, {7}), 7) << "a missing high is 0";

    // The generator is copied after the fixed cases, so it does not matter whether those drew
    // numbers. From here copy and World must draw in step.
    std::mt19937 mirror = world.rng;
    for (int i = 0; i < 50; ++i) {
        const auto v = static_cast<std::int16_t>(call_intrinsic(world, rand_range, {0xFFFE, 2}));
        // 0xFFFE is read as -2, so the range holds 2 - (-2) + 1 = 5 values. A draw of 13 would
        // give 13 % 5 = 3, hence 1.
        EXPECT_EQ(v, -2 + static_cast<std::int32_t>(mirror() % 5));
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
    }
    // This matches only if the 50 calls before took exactly one draw each.
    EXPECT_EQ(call_intrinsic(world, rand_below, {10}), mirror() % 10);
}

}  // namespace
}  // namespace vr
