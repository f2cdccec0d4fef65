// The screen, sound, music, process and spell intrinsics, and the banishing rule.
#include <gtest/gtest.h>

#include <memory>

#include "audio/sound_player.h"
#include "combat/grant_peace.h"
#include "gamedata/fix_switches.h"
#include "gamedata/screen_looks.h"
#include "gamedata/settings.h"
#include "growth/virtues.h"
#include "kit/intrinsic_calls.h"
#include "kit/upkeep_fixture.h"
#include "processes/screen_processes.h"
#include "processes/sprite_process.h"
#include "processes/wait_and_service_processes.h"
#include "samples/temp_dir.h"
#include "story/world_stages.h"
#include "world/banish.h"

namespace vr {
namespace {

using kit::call_intrinsic;

// The registration test below writes its numbers out again instead of using these, so the two
// lists have to be kept in step by hand. 0xF0, 0xF6, 0xF7 and 0xFB have no constant here, as only
// their registration is checked.
constexpr std::uint16_t proc_count = 0xCA, proc_kill = 0xCB, proc_kill_2 = 0xCD, num_to_string = 0xB9,
                        sprite_create_ex = 0xD5, sprite_create = 0xD6, screen_invert = 0xC8, sfx_play = 0xEC,
                        sfx_play_pri = 0xED, sfx_play_at = 0xEE, sfx_loop = 0xEF, sfx_loop_at = 0xF1,
                        sfx_is_playing = 0xF2, sfx_set_volume = 0xF3, sfx_stop = 0xF4, sfx_stop_at = 0xF5,
                        music_play = 0xBB, music_stop = 0xF8, music_stop_slow = 0xF9,
                        music_play_direct = 0xFA, cheats_enabled = 0xFC, mark_cheater = 0xFD,
                        is_game_running = 0xFE, ignite_chaos = 0xBD, fade_to_black = 0xDE,
                        fade_from_black = 0xDF, fade_to_transform = 0xE0, lightning_flash = 0xE1,
                        fade_to_white = 0xE2, fade_from_white = 0xE3, play_endgame = 0xE4,
                        cast_grant_peace = 0xB8;

// A waiting process of an item and type, for the process queries.
Process* idle(kit::TestWorld& w, std::uint16_t item, std::uint16_t type) {
    // The test that uses this never steps the world, so the process stays live until a call kills
    // it.
    auto* p = w.start<DelayProcess>(1000);
    p->item = item;
    p->type = type;
    return p;
}

TEST(ScreenSoundIntrinsics, EveryNumberOfTheFamilyIsRegisteredUnderItsName) {
    const std::pair<std::uint16_t, const char*> table[] = {
        {0xB8, "cast_grant_peace"},  {0xB9, "num_to_string"},     {0xBB, "music_play"},
        {0xBD, "ignite_chaos"},      {0xC8, "screen_invert"},     {0xCA, "proc_count"},
        {0xCB, "proc_kill"},         {0xCD, "proc_kill_2"},       {0xD5, "sprite_create_ex"},
        {0xD6, "sprite_create"},     {0xDE, "fade_to_black"},     {0xDF, "fade_from_black"},
        {0xE0, "fade_to_transform"}, {0xE1, "lightning_flash"},   {0xE2, "fade_to_white"},
        {0xE3, "fade_from_white"},   {0xE4, "play_endgame"},      {0xEC, "sfx_play"},
        {0xED, "sfx_play_pri"},      {0xEE, "sfx_play_at"},       {0xEF, "sfx_loop"},
        {0xF0, "sfx_loop_pri"},      {0xF1, "sfx_loop_at"},       {0xF2, "sfx_is_playing"},
        {0xF3, "sfx_set_volume"},    {0xF4, "sfx_stop"},          {0xF5, "sfx_stop_at"},
        {0xF6, "sound_init"},        {0xF7, "sound_deinit"},      {0xF8, "music_stop"},
        {0xF9, "music_stop_slow"},   {0xFA, "music_play_direct"}, {0xFB, "mirtos_balls"},
        {0xFC, "cheats_enabled"},    {0xFD, "mark_cheater"},      {0xFE, "is_game_running"}};
    kit::TestWorld w;
    // The number is checked twice, for a handler and for its name, because two swapped handlers
    // would still both be present.
    for (const auto& [number, name] : table) {
        EXPECT_TRUE(w.world->usecode.intrinsic(number)) << name;
        EXPECT_EQ(w.world->usecode.intrinsic_name(number), name);
    }
}

// Item 0 stands for any item and type 6 for any type, while type 0 is an ordinary type. The four
// processes are (0, 0), (7, 0), (7, 0x20) and (8, 0x20), and each expected count can be read off
// that list.
TEST(ProcessIntrinsics, CountAndKillTakeItemAndTypeWithTheirWildcards) {
    kit::TestWorld w;
    World& world = *w.world;
    idle(w, 0, 0);
    idle(w, 7, 0);
    idle(w, 7, 0x20);
    Process* other = idle(w, 8, 0x20);
    EXPECT_EQ(call_intrinsic(world, proc_count, {7}), 1) << "a missing type is 0, not any";
    EXPECT_EQ(call_intrinsic(world, proc_count, {7, 6}), 2);
    // Counting with item 0 takes in the process that has no item, unlike killing with item 0,
    // which is checked at the end.
    EXPECT_EQ(call_intrinsic(world, proc_count, {0, 6}), 4);
    EXPECT_EQ(call_intrinsic(world, proc_count, {0, 0x20}), 2);

    EXPECT_EQ(call_intrinsic(world, proc_kill, {7, 6}), 0) << "the count is dropped";
    EXPECT_EQ(call_intrinsic(world, proc_count, {7, 6}), 0);
    // The pointer is read after kills, so these checks stand before any step that could remove a
    // dead process.
    EXPECT_TRUE(other->live());
    EXPECT_EQ(call_intrinsic(world, proc_kill_2, {0, 6}), 0);
    EXPECT_FALSE(other->live());
    EXPECT_EQ(call_intrinsic(world, proc_count, {0, 6}), 1) << "a process without an item is spared";
}

TEST(TextIntrinsics, NumberToStringGivesPlainDecimalText) {
    kit::TestWorld w;
    // The 16-bit argument is read as signed: -7 travels as 0xFFF9, and 0x8000 is 32768 - 65536 =
    // -32768, while 32767 is the largest value that stays positive.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0, "0"}, {static_cast<std::uint16_t>(-7), "-7"}, {32767, "32767"}, {0x8000, "-32768"}, {120, "120"}};
    for (const auto& [value, text] : cases) {
        const std::uint16_t id = call_intrinsic(*w.world, num_to_string, {value});
        // Id 0 would mean that no string was made, so the test stops before looking one up.
        ASSERT_NE(id, 0);
        EXPECT_EQ(w.world->usecode.get_string(id), text);
    }
}

TEST(ScreenIntrinsics, SpritesTakeTheirCountsAndPointAndTheExtendedFormSkipsItsFourthWord) {
    kit::TestWorld w;
    World& world = *w.world;
    // The words are shape, first frame, last frame, delay, x, y and z. Only the low byte of z
    // counts, so 0x0110 becomes 0x10, and the repeats, which this form cannot give, come out as 1.
    const std::uint16_t plain = call_intrinsic(world, sprite_create, {50, 2, 6, 3, 100, 200, 0x0110});
    const auto* s = process_as<SpriteProcess>(world.kernel.get_process(plain));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->first, 2);
    EXPECT_EQ(s->last, 6);
    EXPECT_EQ(s->repeats, 1);
    EXPECT_EQ(s->delay, 3);
    EXPECT_EQ((WorldPoint{s->x, s->y, s->z}), (WorldPoint{100, 200, 0x10}));
    EXPECT_EQ(world.objects.find(s->sprite)->shape, 50);

    // The extended form has repeats ahead of the delay, with a skipped word before them. That word
    // is 0xFFFF here, so reading it as the repeats would show at once instead of giving a
    // plausible number.
    const std::uint16_t ex = call_intrinsic(world, sprite_create_ex, {51, 1, 4, 0xFFFF, 2, 5, 300, 400, 9});
    s = process_as<SpriteProcess>(world.kernel.get_process(ex));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->repeats, 2);
    EXPECT_EQ(s->delay, 5);
    EXPECT_EQ((WorldPoint{s->x, s->y, s->z}), (WorldPoint{300, 400, 9}));
}

TEST(ScreenIntrinsics, SpriteWithoutAFreePidLeavesNoSpriteItemBehind) {
    kit::TestWorld w;
    World& world = *w.world;
    // Takes every process id until alloc reports 0, so the call below cannot get one for its
    // process.
    while (world.kernel.pids.alloc() != 0) {
    }
    // Counted once the ids are gone and just before the call, so a sprite item made and then left
    // without a process would raise the count by one.
    const std::size_t before = world.objects.object_count();
    EXPECT_EQ(call_intrinsic(world, sprite_create, {50, 0, 3, 1, 100, 100, 0}), 0);
    EXPECT_EQ(world.objects.object_count(), before);
}

TEST(ScreenIntrinsics, ScreenInvertNeedsAnArgumentToInvert) {
    ScopedFixSwitches keep;
    // The expected targets hold with bug_fixes off. The switches are shared by the whole test
    // program, which is why the scoped keeper is declared before this change.
    fix_switches().bug_fixes = false;
    kit::TestWorld w;
    World& world = *w.world;
    // A missing argument and an argument of 0 both lead to target 0, yet an InvertProcess is still
    // started for them. kit::words gives each list a type, since std::pair could not deduce one
    // from bare braces.
    for (const auto& [bytes, target] : {std::pair{kit::words({}), 0}, std::pair{kit::words({0}), 0},
                                        std::pair{kit::words({1}), InvertProcess::inverted}}) {
        const std::uint16_t pid = call_intrinsic(world, screen_invert, bytes);
        const auto* invert = process_as<InvertProcess>(world.kernel.get_process(pid));
        ASSERT_NE(invert, nullptr);
        EXPECT_EQ(invert->target, target);
    }
}

// Finds the fade through the pid recorded in world.fade, so the tests see the fade the world
// regards as current and not merely the one a call returned.
const FadeProcess* running_fade(World& world) {
    return process_as<FadeProcess>(world.kernel.get_process(world.fade.fade_pid));
}

TEST(ScreenIntrinsics, PlainFadesRunThirtyStepsBetweenTheScreenAndBlackOrWhite) {
    kit::TestWorld w;
    World& world = *w.world;
    // Base and current get different looks, so a fade that starts from or ends at the wrong one is
    // noticed.
    world.fade.base.build(2);
    world.fade.current.build(4);
    struct Case {
        std::uint16_t number;
        PaletteTransform from;
        PaletteTransform to;
    };
    // Fading out starts from the current look, and fading in ends at the base look. The cases hold
    // copies of the transforms, so nothing a call does to world.fade can alter what is expected.
    const Case cases[] = {{fade_to_black, world.fade.current, screen_look::black()},
                          {fade_to_white, world.fade.current, screen_look::white()},
                          {fade_from_black, screen_look::black(), world.fade.base},
                          {fade_from_white, screen_look::white(), world.fade.base}};
    for (const Case& c : cases) {
        // No step runs between the cases, so each call after the first meets a fade still under
        // way and has to take its place. The current look is also still look 4 when fade_to_white
        // begins.
        const std::uint16_t pid = call_intrinsic(world, c.number, {});
        ASSERT_NE(pid, 0);
        const FadeProcess* f = running_fade(world);
        ASSERT_NE(f, nullptr);
        // The recorded pid must be that of the newest call, which shows that the earlier fade was
        // replaced.
        EXPECT_EQ(f->pid, pid);
        EXPECT_EQ(f->from.coefficients, c.from.coefficients) << c.number;
        EXPECT_EQ(f->to.coefficients, c.to.coefficients) << c.number;
        EXPECT_EQ(f->duration, 30);
        EXPECT_EQ(world.fade.fade_strength, 0x7FFF);
    }
}

TEST(ScreenIntrinsics, TheFlashGivesWayToAFadeButAFadeReplacesTheFlash) {
    kit::TestWorld w;
    World& world = *w.world;
    ASSERT_NE(call_intrinsic(world, fade_to_black, {}), 0);
    // A flash asked for during a fade is refused with pid 0, and the running fade goes on.
    EXPECT_EQ(call_intrinsic(world, lightning_flash, {}), 0);

    w.steps(40);  // the fade ends
    // The 40 steps outlast the 30 of a plain fade, so nothing is running now and the flash is
    // accepted.
    const std::uint16_t flash = call_intrinsic(world, lightning_flash, {});
    ASSERT_NE(flash, 0);
    EXPECT_EQ(running_fade(world)->from.coefficients, screen_look::flash().coefficients);
    EXPECT_EQ(running_fade(world)->duration, 10);
    const std::uint16_t black = call_intrinsic(world, fade_to_black, {});
    ASSERT_NE(black, 0);
    // The flash has been ended but its process can still be looked up, because no step has run
    // since the fade replaced it.
    EXPECT_FALSE(world.kernel.get_process(flash)->live());
}

TEST(ScreenIntrinsics, LookFadeBuildsTheLookAndTakesTheStagesLookForIndexThree) {
    kit::TestWorld w;
    World& world = *w.world;
    ASSERT_NE(world.stages, nullptr);
    // A stage that clears the weather on this map, so that its look is not the plain tint.
    world.virtues->enabled = true;
    stages_of(world)->forced_stage = 1;
    stages_of(world)->weather.maps[world.map.map_number] = 1.0f;
    PaletteTransform stage_look;
    world.stages->look_transform(stage_look);
    PaletteTransform built;
    built.build(3);
    // If both looks were equal, the checks below would pass whichever one the intrinsic had used,
    // so the test stops here in that case.
    ASSERT_NE(built.coefficients, stage_look.coefficients) << "the fixture needs the two to differ";

    // The arguments are the look index and the fade strength. Index 3 takes its look from the
    // stages, and the fade lasts 45 steps where the plain ones last 30.
    ASSERT_NE(call_intrinsic(world, fade_to_transform, {3, 5}), 0);
    EXPECT_EQ(world.fade.look_index, 3);
    EXPECT_EQ(world.fade.base.coefficients, stage_look.coefficients);
    EXPECT_EQ(running_fade(world)->duration, 45);
    EXPECT_EQ(world.fade.fade_strength, 5);

    // With no stages, index 3 falls back to the look that build(3) gives, so the stages are
    // optional for this call.
    world.stages.reset();
    call_intrinsic(world, fade_to_transform, {3, 6});
    EXPECT_EQ(world.fade.base.coefficients, built.coefficients);
    built.build(5);
    call_intrinsic(world, fade_to_transform, {5, 7});
    EXPECT_EQ(world.fade.base.coefficients, built.coefficients);
    // The new look is stored as the base at once, while the fade moves the screen towards that
    // same look.
    EXPECT_EQ(running_fade(world)->to.coefficients, built.coefficients);
}

TEST(ScreenIntrinsics, EndgameMarksTheSettingsSavesThemAndClearsTheLooks) {
    kit::TempDir dir;
    Settings& settings = Settings::instance();
    // Settings is a single shared object, so it is copied here and put back on the last line. Use
    // EXPECT and not ASSERT in between: a failed ASSERT returns at once and would skip the
    // restore, leaving later tests with a path into the temporary folder.
    const Settings kept = settings;
    settings.path = (dir.path() / "voren.cfg").string();
    kit::TestWorld w;
    World& world = *w.world;
    // Both looks start away from the default, otherwise the check that they were cleared would
    // prove nothing.
    world.fade.base.build(2);
    world.fade.current.build(3);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call_intrinsic(world, play_endgame, {}), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(world.fade.base.coefficients, PaletteTransform{}.coefficients);
    EXPECT_EQ(world.fade.current.coefficients, PaletteTransform{}.coefficients);
    // The file is read back from disk, since checking the settings object alone would not show
    // that it was saved.
    const std::string file = kit::read_text(settings.path);
    EXPECT_NE(file.find("endgame_seen=1\n"), std::string::npos);
    EXPECT_NE(file.find("quotes_seen=1\n"), std::string::npos);
    settings = kept;
}

TEST(SoundIntrinsics, EffectsReachThePlayerWithTheirPriorityItemAndDefaults) {
    kit::TestWorld w;
    World& world = *w.world;
    SoundPlayer& sound = *sound_player_of(world);
    // The world is new, so the three sounds land in slots 0, 1 and 2 in the order of the calls,
    // and the checks below rely on that order.
    call_intrinsic(world, sfx_play, {10});
    call_intrinsic(world, sfx_play_pri, {11, 0x1250});  // priority is the low byte
    call_intrinsic(world, sfx_play_at, {12, 300, 77});
    const SoundSlot& a = sound.slots[0];
    // A plain sfx_play names only the sound, so everything else is a default: priority 96, no
    // item, no loops and volume 128.
    EXPECT_EQ(std::tuple(a.sound, a.priority, a.item, a.loops, a.volume, a.pitch),
              std::tuple(10, 96, 0, 0, 128, SoundPlayer::pitch_normal));
    EXPECT_EQ(sound.slots[1].priority, 0x50);
    // Unlike sfx_play_pri, this call keeps the whole priority word: 300 stays 300, where its low
    // byte would be 44.
    EXPECT_EQ(std::tuple(sound.slots[2].priority, sound.slots[2].item), std::tuple(300, 77));

    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {11}), 1);
    // Volume is cut to its low byte as well, so 0x0140 sets 0x40.
    call_intrinsic(world, sfx_set_volume, {11, 0x0140});
    EXPECT_EQ(sound.slots[1].volume, 0x40);
    call_intrinsic(world, sfx_stop, {11});
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {11}), 0);
    call_intrinsic(world, sfx_stop, {12});
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {12}), 1) << "stop spares sounds on items";

    // Sound 20 is asked for twice but takes one slot, and sound 21 on item 77 takes another. A
    // negative loop count marks an endless sound, so the count below comes to 2.
    call_intrinsic(world, sfx_loop, {20});
    call_intrinsic(world, sfx_loop, {20});
    call_intrinsic(world, sfx_loop_at, {21, 90, 77});
    int loops = 0;
    for (const auto& s : sound.slots) loops += s.busy() && s.loops < 0;
    EXPECT_EQ(loops, 2) << "a loop already playing is not started twice";

    // 0xFFFF matches any sound, but the item still has to match: 12 and 21 stop on item 77, while
    // loop 20, which belongs to no item, plays on.
    call_intrinsic(world, sfx_stop_at, {0xFFFF, 77});  // every sound of item 77
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {12}), 0);
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {21}), 0);
    EXPECT_EQ(call_intrinsic(world, sfx_is_playing, {20}), 1);
}

TEST(SoundIntrinsics, MusicCalls) {
    kit::TestWorld w;
    World& world = *w.world;
    // The track is the low byte, so 0x0203 asks for track 3, and it is recorded as the map's
    // track.
    call_intrinsic(world, music_play, {0x0203});
    EXPECT_EQ(world.sound->map_track, 3);
    // 0x85 differs from 5 only in its top bit, which does not become part of the track number.
    call_intrinsic(world, music_play_direct, {0x85});
    EXPECT_EQ(world.sound->playing_track, 5);
    // The slow stop only begins a fade, whereas music_stop below leaves no track playing straight
    // away.
    call_intrinsic(world, music_stop_slow, {});
    EXPECT_TRUE(world.sound->music_fading);
    call_intrinsic(world, music_stop, {});
    EXPECT_EQ(world.sound->playing_track, 0);
}

TEST(OtherIntrinsics, CheatFlagsAreSeparateAndTheGameRuns) {
    kit::TestWorld w;
    EXPECT_EQ(call_intrinsic(*w.world, mark_cheater, {}), 0);
    EXPECT_TRUE(w.world->cheater_marked);
    // Marking the cheater sets its own flag and does not turn the cheats on.
    EXPECT_EQ(call_intrinsic(*w.world, cheats_enabled, {}), 0);
    EXPECT_EQ(call_intrinsic(*w.world, is_game_running, {}), 1);
}

TEST(SpellIntrinsics, IgniteChaosUsesEveryBrazierInRange) {
    constexpr std::uint16_t brazier = 592, lamp = 593;
    test::UpkeepWorld w;
    // The lamp also answers the use event, so its absence from the count comes from what it is and
    // not from a lack of a handler.
    w.set_classes({{brazier, test::answering_class("BRAZIER", {World::event_use})},
                   {lamp, test::answering_class("LAMP", {World::event_use})}});
    // Two braziers are close enough, the second one 150 away in x and 100 in y. The lamp is nearer
    // than that one and is still passed over, and the last brazier is 300 away.
    w.place(brazier, 1000, 1000, 0);
    w.place(brazier, 1150, 900, 0);
    w.place(lamp, 1000, 1010, 0);
    w.place(brazier, 1300, 1000, 0);  // out of range
    // Only the difference is compared, so events spawned while the world was being set up do not
    // matter.
    const std::uint64_t before = w.world->events_spawned;
    EXPECT_EQ(call_intrinsic(*w.world, ignite_chaos, {1000, 1000}), 0);
    EXPECT_EQ(w.world->events_spawned - before, 2u);
}

// The Avatar and one other character, for the grant-peace spell.
struct PeaceWorld : kit::TestWorld {
    // The pid of the cast spell. It is looked up anew on every use, because the process may have
    // been removed between steps.
    std::uint16_t spell = 0;
    PeaceWorld() {
        add_actor(1, 1, 1000, 1000, 0);
        add_actor(10, 77, 1100, 1000, 0).hit_points = 30;
    }
    // Gives null once the spell has ended and been removed, which the tests use as their sign that
    // it is over.
    GrantPeaceProcess* process() {
        return dynamic_cast<GrantPeaceProcess*>(world->kernel.get_process(spell));
    }
    // Casts and runs steps until the spell waits for the player's pick; that pick's process.
    Process* cast_until_pick() {
        testing::internal::CaptureStderr();
        spell = call_intrinsic(*world, cast_grant_peace, {});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "grant peace: cast\n");
        // The pick is reached at step 3. The limit of 20 steps keeps a spell that never gets there
        // from hanging the test; the callers then fail on their own checks.
        for (int i = 0; i < 20 && (!process() || process()->step < 3); ++i) steps(1);
        // The spell waits on this process, so a test answers for the player by setting its result
        // and then terminating it.
        return world->kernel.get_process(world->notify_pid);
    }
};

TEST(GrantPeace, TheSpellHoldsThePlayerThroughItsAnimationsAndThePick) {
    PeaceWorld w;
    Process* pick = w.cast_until_pick();
    GrantPeaceProcess* p = w.process();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 0x21D);
    EXPECT_EQ(p->item, 1);
    EXPECT_TRUE(p->blocks_player);
    EXPECT_EQ(p->save_tag(), nullptr);
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(p->waiting);
    // The result is the picked object's id, with 0 for none. It has to be set before terminate,
    // which ends the wait and lets the spell go on.
    pick->result = 0;  // nothing picked
    pick->terminate();
    w.steps(10);
    EXPECT_EQ(w.process(), nullptr) << "the spell has ended and been removed";
    EXPECT_EQ(w.world->fade.fade_pid, 0) << "no hit, no flash";
}

TEST(GrantPeace, ALivingTargetIsStruckOneTimeInTenAndNeverWhenImmortal) {
    // Two seeds whose first draw modulo 10 is 0 and is not.
    std::uint32_t hit_seed = 0, miss_seed = 0;
    // Seeds start at 1 so that 0 can mean "not found yet". The search runs until both kinds have
    // turned up, and std::mt19937 is fully specified by the standard, so it finds the same seeds
    // on every platform.
    for (std::uint32_t seed = 1; !hit_seed || !miss_seed; ++seed)
        (std::mt19937(seed)() % 10 == 0 ? hit_seed : miss_seed) = seed;
    struct Case {
        std::uint32_t seed;
        std::uint32_t flags;
        bool flash;
    };
    // The immortal case uses the seed that would hit, so only the flag can be what prevents the
    // flash.
    const Case cases[] = {
        {hit_seed, 0, true}, {miss_seed, 0, false}, {hit_seed, actor_flag::immortal, false}};
    for (const Case& c : cases) {
        PeaceWorld w;
        w.world->objects.find(10)->as_actor()->actor_flags = c.flags;
        Process* pick = w.cast_until_pick();
        ASSERT_NE(pick, nullptr);
        // Seeded only once the pick is waiting, so numbers drawn during the casting cannot use up
        // the first draw, the one that decides the hit.
        w.world->rng.seed(c.seed);
        pick->result = 10;
        pick->terminate();
        // A single step is enough for the strike, and the flash is looked for while it is still
        // running.
        w.steps(1);
        EXPECT_EQ(w.world->fade.fade_pid != 0, c.flash) << c.seed << " " << c.flags;
        // A hit plays exactly one of the sounds 91, 94 and 96, so the test accepts whichever was
        // chosen.
        int flash_sounds = 0;
        for (const auto& slot : sound_player_of(*w.world)->slots)
            flash_sounds += slot.busy() && (slot.sound == 91 || slot.sound == 94 || slot.sound == 96);
        EXPECT_EQ(flash_sounds, c.flash ? 1 : 0);
        w.steps(10);
        EXPECT_EQ(w.process(), nullptr);
    }
}

TEST(GrantPeace, WithoutAFreePidTheSpellEndsInsteadOfHoldingThePlayer) {
    PeaceWorld w;
    testing::internal::CaptureStderr();
    // The cast comes first because the spell needs a pid of its own. With the rest then used up,
    // it can start no further process to wait for, and it must end all the same.
    w.spell = call_intrinsic(*w.world, cast_grant_peace, {});
    while (w.world->kernel.pids.alloc() != 0) {
    }
    w.steps(10);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.process(), nullptr);
}

// The Avatar casting banish (class 1417, within its banish code) at daemons.
struct BanishWorld : kit::TestWorld {
    // These defaults make up a cast that counts, so each test changes only the value it is about.
    std::uint16_t code_class = 1417;
    std::uint32_t ip = 3000;
    std::uint16_t caster = 1;
    BanishWorld() {
        add_actor(1, 1, 1000, 1000, 0);
        world->virtues->enabled = true;
    }
    void cast(std::uint16_t target) { banish(*world, *world, target, code_class, ip, caster); }
    std::int32_t spirituality() const { return virtues_of(*world)->values[Virtues::spirituality]; }
};

TEST(Banish, FirstFiveBanishingsEarnSpiritualityAndTheAvatarsOwnEarnNothing) {
    BanishWorld w;
    testing::internal::CaptureStderr();
    // Six daemons are banished, 10 to 15. The first five earn 2 each, which gives the 10 expected
    // below, and the sixth earns nothing.
    for (std::uint16_t id = 10; id < 16; ++id) {
        w.add_actor(id, 77, 1100, 1100, 0);
        w.cast(id);
    }
    Actor& own = w.add_actor(20, 78, 1100, 1100, 0);
    // This flag marks a character as the Avatar's own, whose banishing is logged with a remark but
    // earns nothing.
    own.ext_flags |= 0x100;
    w.cast(20);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.spirituality(), 10);
    EXPECT_TRUE(w.world->virtues->has_mark(Virtues::spirituality, "banish/5"));
    // Actor 15 is the sixth, so the log goes on after the earning has stopped.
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
    // Each row spoils one condition of a good cast: the class, the code position below or above
    // the range, the caster, a dead target, the Avatar as target, and an id with no object.
    const Case refused[] = {
        {1416, 3000, 1, false, 10}, {1417, 2775, 1, false, 10}, {1417, 4654, 1, false, 10},
        {1417, 3000, 2, false, 10}, {1417, 3000, 1, true, 10},  {1417, 3000, 1, false, 1},
        {1417, 3000, 1, false, 99},  // no such object
    };
    for (const Case& c : refused) {
        // A new world for each case keeps one cast from adding to the spirituality or the marks
        // seen by the next.
        BanishWorld w;
        Actor& daemon = w.add_actor(10, 77, 1100, 1100, 0);
        if (c.dead) daemon.actor_flags |= actor_flag::dead;
        w.code_class = c.code_class;
        w.ip = c.ip;
        w.caster = c.item;
        testing::internal::CaptureStderr();
        w.cast(c.target);
        // A refused cast must leave no log line either, not just earn nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.code_class << " " << c.ip;
        EXPECT_EQ(w.spirituality(), 0);
    }
    BanishWorld w;
    w.add_actor(10, 77, 1100, 1100, 0);
    // The last position that counts, right before the refused 4654, so the two together fix the
    // upper end of the range.
    w.ip = 4653;
    testing::internal::CaptureStderr();
    w.cast(10);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.spirituality(), 2);
}

}  // namespace
}  // namespace vr
