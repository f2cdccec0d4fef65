// The screen, sound, music, process and spell intrinsics, and the banishing rule.
#include <gtest/gtest.h>

#include <memory>

#include "gamedata/fix_switches.h"
#include "growth/virtues.h"
#include "intrinsic_caller.h"
#include "processes/screen_processes.h"
#include "processes/sprite_process.h"
#include "processes/world_processes.h"
#include "upkeep_fixture.h"
#include "world/banish.h"

namespace vr {
namespace {

using test::call_intrinsic;

// These are indexes into the machine's intrinsic table. call_intrinsic uses them without a check,
// so a number whose slot is empty has nothing to call.
constexpr std::uint16_t proc_count = 0xCA, proc_kill = 0xCB, proc_kill_2 = 0xCD, num_to_string = 0xB9,
                        sprite_create_ex = 0xD5, sprite_create = 0xD6, screen_invert = 0xC8, sfx_play = 0xEC,
                        sfx_play_pri = 0xED, sfx_play_at = 0xEE, sfx_loop = 0xEF, sfx_loop_at = 0xF1,
                        sfx_is_playing = 0xF2, sfx_set_volume = 0xF3, sfx_stop = 0xF4, sfx_stop_at = 0xF5,
                        music_play = 0xBB, music_stop = 0xF8, music_stop_slow = 0xF9,
                        music_play_direct = 0xFA, cheats_enabled = 0xFC, mark_cheater = 0xFD,
                        is_game_running = 0xFE, ignite_chaos = 0xBD;

// A waiting process of an item and type, for the process queries.
Process* idle(kit::TestWorld& w, std::uint16_t item, std::uint16_t type) {
    // The long delay keeps the process waiting, and the tests using it do not tick the kernel, so
    // it goes away just when a kill reaches it. Item and type are overwritten after the start, as
    // the queries read them from the process.
    auto* p = w.start<DelayProcess>(1000);
    p->item = item;
    p->type = type;
    return p;
}

TEST(ProcessIntrinsics, CountAndKillTakeItemAndTypeWithTheirWildcards) {
    kit::TestWorld w;
    World& world = *w.world;
    // The four processes are (item 0, type 0), (7, 0), (7, 0x20) and (8, 0x20); the counts below
    // follow from this set.
    idle(w, 0, 0);
    idle(w, 7, 0);
    idle(w, 7, 0x20);
    Process* other = idle(w, 8, 0x20);
    EXPECT_EQ(call_intrinsic(world, proc_count, {7}), 1) << "a missing type is 0, not any";
    // Type 6 matches every type and item 0 every item, so {7, 6} finds two processes and {0, 6}
    // all four.
    EXPECT_EQ(call_intrinsic(world, proc_count, {7, 6}), 2);
    EXPECT_EQ(call_intrinsic(world, proc_count, {0, 6}), 4);
    EXPECT_EQ(call_intrinsic(world, proc_count, {0, 0x20}), 2);

    EXPECT_EQ(call_intrinsic(world, proc_kill, {7, 6}), 0) << "the count is dropped";
    EXPECT_EQ(call_intrinsic(world, proc_count, {7, 6}), 0);
    EXPECT_TRUE(other->live());
    // Killing with item 0 reaches every process that has an item. Counting with item 0 includes
    // those without one, which is why one remains in the last check.
    EXPECT_EQ(call_intrinsic(world, proc_kill_2, {0, 6}), 0);
    EXPECT_FALSE(other->live());
    EXPECT_EQ(call_intrinsic(world, proc_count, {0, 6}), 1) << "a process without an item is spared";
}

TEST(TextIntrinsics, NumberToStringGivesPlainDecimalText) {
    kit::TestWorld w;
    // The word is read as signed, so 0x8000 becomes -32768 and not 32768.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0, "0"}, {static_cast<std::uint16_t>(-7), "-7"}, {32767, "32767"}, {0x8000, "-32768"}, {120, "120"}};
    for (const auto& [value, text] : cases) {
        const std::uint16_t id = call_intrinsic(*w.world, num_to_string, {value});
        ASSERT_NE(id, 0);
        EXPECT_EQ(w.world->usecode.get_string(id), text);
    }
}

TEST(ScreenIntrinsics, SpritesTakeTheirCountsAndPointAndTheExtendedFormSkipsItsFourthWord) {
    kit::TestWorld w;
    World& world = *w.world;
    // The words are shape, first frame, last frame, delay, x, y and z. Repeats are not passed and
    // come out as 1, and z keeps its low byte: 0x0110 becomes 0x10.
    const std::uint16_t plain = call_intrinsic(world, sprite_create, {50, 2, 6, 3, 100, 200, 0x0110});
    const auto* s = dynamic_cast<const SpriteProcess*>(world.kernel.get_process(plain));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->first, 2);
    EXPECT_EQ(s->last, 6);
    EXPECT_EQ(s->repeats, 1);
    EXPECT_EQ(s->delay, 3);
    EXPECT_EQ(WorldPoint(s->x, s->y, s->z), (WorldPoint{100, 200, 0x10}));
    // The sprite is also an item in the object table, found through the id the process holds.
    EXPECT_EQ(world.objects.find(s->sprite)->shape, 50);

    // This form adds a repeat count after the skipped word, which moves the delay to sixth place
    // and the point behind it. The 0xFFFF would stand out if it landed in a checked field.
    const std::uint16_t ex = call_intrinsic(world, sprite_create_ex, {51, 1, 4, 0xFFFF, 2, 5, 300, 400, 9});
    s = dynamic_cast<const SpriteProcess*>(world.kernel.get_process(ex));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->repeats, 2);
    EXPECT_EQ(s->delay, 5);
    EXPECT_EQ(WorldPoint(s->x, s->y, s->z), (WorldPoint{300, 400, 9}));
}

TEST(ScreenIntrinsics, SpriteWithoutAFreePidLeavesNoSpriteItemBehind) {
    kit::TestWorld w;
    World& world = *w.world;
    // Takes pids until none is left; alloc reports that with 0.
    while (world.kernel.pids.alloc() != 0) {
    }
    // Counted after the pids are used up, so an unchanged count shows that the failed call left no
    // item in the table.
    const std::size_t before = world.objects.object_count();
    EXPECT_EQ(call_intrinsic(world, sprite_create, {50, 0, 3, 1, 100, 100, 0}), 0);
    EXPECT_EQ(world.objects.object_count(), before);
}

TEST(ScreenIntrinsics, ScreenInvertNeedsAnArgumentToInvert) {
    ScopedFixSwitches keep;
    // Set before the world is built; the targets expected below are those with this switch off.
    fix_switches().bug_fixes = false;
    kit::TestWorld w;
    World& world = *w.world;
    // Three forms of the call: no bytes at all, a zero word and a one. The missing argument has to
    // act like the zero.
    for (const auto& [bytes, target] : {std::pair{test::words({}), 0}, std::pair{test::words({0}), 0},
                                        std::pair{test::words({1}), InvertProcess::inverted}}) {
        const std::uint16_t pid = call_intrinsic(world, screen_invert, bytes);
        const auto* invert = dynamic_cast<const InvertProcess*>(world.kernel.get_process(pid));
        ASSERT_NE(invert, nullptr);
        EXPECT_EQ(invert->target, target);
    }
}

TEST(SoundIntrinsics, EffectsReachThePlayerWithTheirPriorityItemAndDefaults) {
    kit::TestWorld w;
    World& world = *w.world;
    SoundPlayer& sound = world.sound;
    call_intrinsic(world, sfx_play, {10});
    call_intrinsic(world, sfx_play_pri, {11, 0x1250});  // priority is the low byte
    // Here the priority is taken as a whole word: 300 stays 300, where the call above would keep
    // just the low byte.
    call_intrinsic(world, sfx_play_at, {12, 300, 77});
    const SoundPlayer::Slot& a = sound.slots[0];
    // The defaults of a plain effect: priority 96, no item, no repeats, volume 128 and normal
    // pitch. The slots fill in call order, so slot 0 is the first sound.
    EXPECT_EQ(std::tuple(a.sound, a.priority, a.item, a.loops, a.volume, a.pitch),
              std::tuple(10, 96, 0, 0, 128, SoundPlayer::pitch_normal));
    EXPECT_EQ(sound.slots[1].priority, 0x50);
    EXPECT_EQ(std::tuple(sound.slots[2].priority, sound.slots[2].item), std::tuple(300, 77));

    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {11}), 1);
    // The volume also keeps its low byte alone: 0x0140 gives 0x40.
    call_intrinsic(world, sfx_set_volume, {11, 0x0140});
    EXPECT_EQ(sound.slots[1].volume, 0x40);
    call_intrinsic(world, sfx_stop, {11});
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {11}), 0);
    call_intrinsic(world, sfx_stop, {12});
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {12}), 1) << "stop spares sounds on items";

    call_intrinsic(world, sfx_loop, {20});
    call_intrinsic(world, sfx_loop, {20});
    call_intrinsic(world, sfx_loop_at, {21, 90, 77});
    int loops = 0;
    // A negative loop count marks a sound that repeats without end. Sound 20 counts once despite
    // its two calls, and 21 on item 77 makes two.
    for (const auto& s : sound.slots) loops += s.active && s.loops < 0;
    EXPECT_EQ(loops, 2) << "a loop already playing is not started twice";

    // 0xFFFF stands for any sound, so the item alone selects: 12 and 21 stop, while 20, which has
    // no item, plays on.
    call_intrinsic(world, sfx_stop_at, {0xFFFF, 77});  // every sound of item 77
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {12}), 0);
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {21}), 0);
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {20}), 1);
}

TEST(SoundIntrinsics, MusicCalls) {
    kit::TestWorld w;
    World& world = *w.world;
    // The low byte names the track, so 0x0203 sets track 3 for the map.
    call_intrinsic(world, music_play, {0x0203});
    EXPECT_EQ(world.sound.map_track, 3);
    // 0x85 plays track 5: the 0x80 bit is not part of the track number.
    call_intrinsic(world, music_play_direct, {0x85});
    EXPECT_EQ(world.sound.playing_track, 5);
    // The slow stop starts a fade, while the plain stop after it leaves no track, shown as 0.
    call_intrinsic(world, music_stop_slow, {});
    EXPECT_TRUE(world.sound.music_fading);
    call_intrinsic(world, music_stop, {});
    EXPECT_EQ(world.sound.playing_track, 0);
}

TEST(OtherIntrinsics, CheatFlagsAreSeparateAndTheGameRuns) {
    kit::TestWorld w;
    EXPECT_EQ(call_intrinsic(*w.world, mark_cheater, {}), 0);
    EXPECT_TRUE(w.world->cheater_marked);
    // Marking a cheater must not switch the cheats on, so this still answers 0 after the mark is
    // set.
    EXPECT_EQ(call_intrinsic(*w.world, cheats_enabled, {}), 0);
    EXPECT_EQ(call_intrinsic(*w.world, is_game_running, {}), 1);
}

TEST(SpellIntrinsics, IgniteChaosUsesEveryBrazierInRange) {
    constexpr std::uint16_t brazier = 592, lamp = 593;
    test::UpkeepWorld w;
    // Classes are registered under the shape numbers. The lamp answers the use event too, so it is
    // left alone for its shape and not for want of a handler.
    w.set_classes({{brazier, test::answering_class("BRAZIER", {World::event_use})},
                   {lamp, test::answering_class("LAMP", {World::event_use})}});
    w.place(brazier, 1000, 1000, 0);
    w.place(brazier, 1150, 900, 0);
    w.place(lamp, 1000, 1010, 0);
    w.place(brazier, 1300, 1000, 0);  // out of range
    const std::uint64_t before = w.world->events_spawned;
    // From (1000, 1000) the braziers are offset by (0, 0), (150, -100) and (300, 0). The first two
    // are used; the lamp, just 10 away, adds no event.
    EXPECT_EQ(call_intrinsic(*w.world, ignite_chaos, {1000, 1000}), 0);
    EXPECT_EQ(w.world->events_spawned - before, 2u);
}

// The Avatar casting banish (class 1417, within its banish code) at daemons.
struct BanishWorld : kit::TestWorld {
    // The defaults describe a cast that counts, so a test changes just the field it is about.
    std::uint16_t code_class = 1417;
    std::uint32_t ip = 3000;
    std::uint16_t caster = 1;
    BanishWorld() {
        add_actor(1, 1, 1000, 1000, 0);
        world->virtues->enabled = true;
    }
    void cast(std::uint16_t target) { banish(*world, target, code_class, ip, caster); }
    std::int32_t spirituality() const { return world->virtues->values[Virtues::spirituality]; }
};

TEST(Banish, FirstFiveBanishingsEarnSpiritualityAndTheAvatarsOwnEarnNothing) {
    BanishWorld w;
    testing::internal::CaptureStderr();
    // Six banishings at 2 points each would make 12, but the sixth earns nothing and the total
    // stays at 10.
    for (std::uint16_t id = 10; id < 16; ++id) {
        w.add_actor(id, 77, 1100, 1100, 0);
        w.cast(id);
    }
    Actor& own = w.add_actor(20, 78, 1100, 1100, 0);
    // This flag marks a daemon as the Avatar's own, which gives the log line its different ending.
    own.ext_flags |= 0x100;
    w.cast(20);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.spirituality(), 10);
    EXPECT_TRUE(w.world->virtues->has_mark(Virtues::spirituality, "banish/5"));
    // Actor 15 is the sixth one: it is logged although it earned nothing.
    EXPECT_NE(log.find("banish: actor 15 (shape 77)\n"), std::string::npos);
    EXPECT_NE(log.find("banish: actor 20 (shape 78), the Avatar's own\n"), std::string::npos);
}

TEST(Banish, OnlyTheAvatarsBanishCodeOnALivingCharacterCounts) {
    struct Case {
        std::uint16_t code_class;
        std::uint16_t ip;
        std::uint16_t item;
        bool dead;
        std::uint16_t target;
    };
    // Each case differs from a valid cast in one respect: the class, an ip just outside either end
    // of the code, another caster, a dead target, the Avatar as the target, or an id with no
    // object.
    const Case refused[] = {
        {1416, 3000, 1, false, 10}, {1417, 2775, 1, false, 10}, {1417, 4654, 1, false, 10},
        {1417, 3000, 2, false, 10}, {1417, 3000, 1, true, 10},  {1417, 3000, 1, false, 1},
        {1417, 3000, 1, false, 99},  // no such object
    };
    for (const Case& c : refused) {
        BanishWorld w;
        Actor& daemon = w.add_actor(10, 77, 1100, 1100, 0);
        if (c.dead) daemon.actor_flags |= actor_flag::dead;
        w.code_class = c.code_class;
        w.ip = c.ip;
        w.caster = c.item;
        testing::internal::CaptureStderr();
        w.cast(c.target);
        // A refused cast leaves no trace at all, neither a log line nor points.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.code_class << " " << c.ip;
        EXPECT_EQ(w.spirituality(), 0);
    }
    BanishWorld w;
    w.add_actor(10, 77, 1100, 1100, 0);
    // The last ip that counts, one below the refused 4654. It shows that the refusals above come
    // from the changed field and not from the setup.
    w.ip = 4653;
    testing::internal::CaptureStderr();
    w.cast(10);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.spirituality(), 2);
}

}  // namespace
}  // namespace vr
