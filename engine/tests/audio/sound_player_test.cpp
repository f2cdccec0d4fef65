/*
 * Checks how the SoundPlayer hands out its slots to sound effects and what happens to them until
 * they end. Requests claim a slot by priority: 0 to 15 for ordinary effects, 16 to 19 for loops.
 * Each tick() then refreshes volumes from item positions, counts down the playing time and frees
 * finished slots, unless effects are paused. Tests that attach a mixer also check that the channel
 * with the slot's number follows along. They detach it at the end, because the player belongs to
 * the fixture and outlives the local mixer.
 */
#include "audio/sound_player.h"

#include <gtest/gtest.h>

#include "audio/audio_mixer.h"
#include "kit/world_fixture.h"
#include "samples/sonarc_writer.h"

namespace vr {
namespace {

constexpr std::uint16_t crate = 20;

struct PlayerFixture : ::testing::Test {
    kit::TestWorld t;
    World& world = *t.world;
    SoundPlayer& sound = *sound_player_of(world);

    // Replaces the world's SOUND.FLX before any sound was played (the cache is still empty).
    void use_sounds(const kit::FlexDesc& flex) { ASSERT_TRUE(t.data.sound.parse(kit::flex_bytes(flex))); }

    // Plays once at full volume and normal pitch, tied to no item. The result is dropped, so use
    // it where the request is bound to succeed.
    void play(std::int32_t priority, std::uint8_t group = 0, std::int32_t sound_number = 5) {
        sound.play_sfx(sound_number, priority, 0, 0, 255, SoundPlayer::pitch_normal, group);
    }
};

TEST_F(PlayerFixture, SlotsGoToTheLowestFreeThenTheLowestLowerPriority) {
    // Sixteen sounds of priority 96 fill the group. An equal priority takes nothing over, while 97
    // does, and among equals the lowest slot gives way.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(sound.play_sfx(5, 96, 0, 0, 255, 0, 0));
    EXPECT_FALSE(sound.play_sfx(5, 96, 0, 0, 255, 0, 0));
    EXPECT_TRUE(sound.play_sfx(6, 97, 0, 0, 255, 0, 0));
    EXPECT_EQ(std::pair(sound.slots[0].sound, sound.slots[0].priority), std::pair(6, 97));
    EXPECT_FALSE(sound.play_sfx(5, 96, 0, 0, 255, 0, 0));
    EXPECT_FALSE(sound.slots[16].busy()) << "group 0 never reaches the loop slots";

    sound.stop_all(false);
    // Slots 0 to 3 now hold priorities 50, 40, 40 and 60, the rest 90. A request of 45 beats just
    // the two 40s and takes the first of them, slot 1.
    for (int p : {50, 40, 40, 60}) play(p);
    for (int i = 4; i < 16; ++i) play(90);
    EXPECT_TRUE(sound.play_sfx(7, 45, 0, 0, 255, 0, 0));
    EXPECT_EQ(sound.slots[1].sound, 7);
    EXPECT_EQ(sound.slots[2].sound, 5);
    EXPECT_FALSE(sound.play_sfx(7, 1, 0, 0, 255, 0, 2)) << "no third group";
}

TEST_F(PlayerFixture, LoopsLiveInTheirOwnFourSlots) {
    EXPECT_TRUE(sound.start_loop(30, 50, 77));
    // The same sound for the same item is already looping: the call succeeds without taking a
    // second slot.
    EXPECT_TRUE(sound.start_loop(30, 50, 77));
    int busy = 0;
    for (const SoundSlot& s : sound.slots) busy += s.busy();
    EXPECT_EQ(busy, 1);
    EXPECT_TRUE(sound.slots[16].busy());
    // A remaining time of -1 marks a sound that does not run out.
    EXPECT_EQ(sound.slots[16].remaining, -1);
    // Three more items fill slots 17 to 19, so a fifth loop needs a higher priority than 50 to get
    // in.
    for (std::uint16_t item : {78, 79, 80}) EXPECT_TRUE(sound.start_loop(30, 50, item));
    EXPECT_FALSE(sound.start_loop(31, 50, 81));
    EXPECT_TRUE(sound.start_loop(31, 51, 81));
}

TEST_F(PlayerFixture, RefusedRequestsChangeNothing) {
    auto s = std::make_shared<Sample>();
    s->samples = {1, 2};
    struct Case {
        const char* name;
        std::int32_t sound;
    };
    for (const Case& c :
         {Case{"no sound 0", 0}, Case{"negative", -3}, Case{"past the archive", 200}, Case{"beyond", 5000}})
        EXPECT_FALSE(sound.play_sfx(c.sound, 99, 0, 0, 255, 0, 0)) << c.name;
    // Sound 5 is a valid number, so the switch alone causes these refusals, for plain samples as
    // well.
    world.sfx = false;
    EXPECT_FALSE(sound.play_sfx(5, 99, 0, 0, 255, 0, 0));
    EXPECT_FALSE(sound.play_sample(s, 99, 255, 4));
    EXPECT_EQ(s.use_count(), 1) << "a refused sample stays with the caller";
    for (const SoundSlot& slot : sound.slots) EXPECT_FALSE(slot.busy());
}

TEST_F(PlayerFixture, BadSoundDataLogsEveryTimeAndIsNotCached) {
    kit::FlexDesc flex = kit::sample_sounds();
    // Ten bytes are fewer than the 32 a Sonarc header takes, so decoding fails. The emptied entry
    // 4 is refused too, but without a log line.
    flex.entries[3] = kit::Bytes(10, 0x55);
    flex.entries[4].clear();
    use_sounds(flex);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sound.play_sfx(3, 1, 0, 0, 255, 0, 0));
    EXPECT_FALSE(sound.play_sfx(3, 1, 0, 0, 255, 0, 0));
    EXPECT_FALSE(sound.play_sfx(4, 1, 0, 0, 255, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sound 3: bad Sonarc data\nsound 3: bad Sonarc data\n");
    // Compares the pointers, not the contents: both calls must return the same sample object.
    EXPECT_EQ(sound.sample_for(5), sound.sample_for(5)) << "decoded once and shared";
    EXPECT_EQ(sound.sample_for(5)->samples, kit::sample_sound_values(5));
}

TEST_F(PlayerFixture, SoundsEndAfterTheirPlayingTime) {
    kit::FlexDesc flex;
    flex.entries.resize(2);
    flex.entries[1] =
        kit::sonarc_bytes(kit::sonarc_sound(std::vector<std::uint8_t>(11111, 130), 11111, 15, {}));
    use_sounds(flex);
    struct Case {
        std::int32_t loops;
        std::uint32_t pitch;
        int freed_on;
    };
    // 11111 values at a rate of 11111 last one second, or 30 ticks, and the slot is freed on the
    // tick after. Double pitch halves that to 15 ticks, three loops make it 90, and pitch 0 plays
    // at normal speed.
    for (const Case& c : {Case{0, 65536, 31}, Case{0, 131072, 16}, Case{3, 0, 91}}) {
        ASSERT_TRUE(sound.play_sfx(1, 10, 0, c.loops, 255, c.pitch, 0));
        int step = 0;
        // The limit of 200 turns a slot that is never freed into a failed comparison instead of a
        // test that hangs.
        while (sound.slots[0].busy() && step < 200) {
            sound.tick();
            ++step;
        }
        EXPECT_EQ(step, c.freed_on) << c.loops << " " << c.pitch;
    }
}

TEST_F(PlayerFixture, VolumeFollowsTheItemAcrossTheScreen) {
    const WorldPoint c = world.view_center();
    const std::uint16_t at_centre = t.place(crate, c.x, c.y, c.z);
    // Raising x and lowering y by the same amount moves the item sideways on the screen, so the
    // left side falls silent and the right drops to 201.
    const std::uint16_t right = t.place(crate, c.x + 320, c.y - 320, c.z);
    const std::uint16_t far = t.place(crate, c.x + 1400, c.y - 1400, c.z);
    struct Case {
        std::uint16_t item;
        std::int32_t volume;
        std::pair<std::int32_t, std::int32_t> want;
    };
    // Full volume arrives as 254 at the centre. Item 0 has no position, so both sides get the
    // slot's own volume, here 128 giving 127.
    for (const Case& k : {Case{at_centre, 255, {254, 254}}, Case{right, 255, {0, 201}},
                          Case{far, 255, {0, 0}}, Case{0, 128, {127, 127}}}) {
        SoundSlot slot;
        slot.item = k.item;
        slot.volume = k.volume;
        EXPECT_EQ(sound.slot_volume(slot), k.want) << k.item;
    }
}

TEST_F(PlayerFixture, TheMixerHearsStartsVolumesPausesAndStops) {
    AudioMixer mixer;
    sound.attach_mixer(&mixer);
    const WorldPoint c = world.view_center();
    const std::uint16_t item = t.place(crate, c.x + 320, c.y - 320, c.z);
    // Group 1 with -1 loops: an endless sound in the first loop slot, heard on mixer channel 16.
    ASSERT_TRUE(sound.play_sfx(8, 50, item, -1, 255, 0, 1));
    MixerChannel ch = mixer.channel(16);
    ASSERT_TRUE(ch.sample);
    EXPECT_EQ(ch.sample, sound.slots[16].sample);
    EXPECT_EQ(std::pair(ch.left, ch.right), std::pair(0, 201));

    // The item moves to the centre: the next step gives the new volumes.
    world.move_item(item, c.x, c.y, c.z, false);
    sound.tick();
    // The channel is held as a copy, so it has to be fetched again after each tick.
    ch = mixer.channel(16);
    EXPECT_EQ(std::pair(ch.left, ch.right), std::pair(254, 254));

    // A blocking window pauses effects once and freezes the countdown; a movie lifts that.
    ASSERT_TRUE(sound.play_sfx(9, 50, 0, 0, 255, 0, 0));
    const double remaining = sound.slots[0].remaining;
    // Stands in for the blocking window. Two ticks pass, and the countdown must not move in
    // either.
    world.kernel.pause_count = 1;
    sound.tick();
    sound.tick();
    EXPECT_TRUE(sound.effects_paused);
    EXPECT_EQ(sound.slots[0].remaining, remaining);
    std::vector<std::int16_t> out(8, 0);
    mixer.mix(out.data(), 4);
    EXPECT_EQ(out, std::vector<std::int16_t>(8, 0));
    // The pause count is still 1, so it is movie mode that lets effects run again; pausing the
    // movie then stops them once more.
    sound.movie_mode = true;
    sound.tick();
    EXPECT_FALSE(sound.effects_paused);
    EXPECT_LT(sound.slots[0].remaining, remaining);
    sound.movie_paused = true;
    sound.tick();
    EXPECT_TRUE(sound.effects_paused);
    sound.movie_paused = sound.movie_mode = false;
    world.kernel.pause_count = 0;

    sound.stop_item_loops(item);
    EXPECT_FALSE(mixer.channel(16).sample);
    sound.stop_sound(9);
    EXPECT_FALSE(mixer.channel(0).sample);
    sound.attach_mixer(nullptr);
}

TEST_F(PlayerFixture, VanishedItemsStopTheirLoopsAndHoldOneShots) {
    AudioMixer mixer;
    sound.attach_mixer(&mixer);
    const WorldPoint c = world.view_center();
    const std::uint16_t a = t.place(crate, c.x + 320, c.y - 320, c.z);
    const std::uint16_t b = t.place(crate, c.x + 320, c.y - 320, c.z);
    // Both items share a spot to the right of the centre, so the loop and the one-shot differ just
    // in how they end when their item is destroyed.
    ASSERT_TRUE(sound.start_loop(10, 50, a));
    ASSERT_TRUE(sound.play_sfx(11, 50, b, 0, 255, 0, 0));
    world.destroy_item(a);
    world.destroy_item(b);
    sound.tick();
    EXPECT_FALSE(sound.slots[16].busy());
    EXPECT_TRUE(sound.slots[0].busy());
    EXPECT_EQ(sound.slots[0].item, 0);
    EXPECT_EQ(std::pair(sound.slots[0].held_left, sound.slots[0].held_right), std::pair(0, 201));
    // The slot's item is now 0, which by itself would sound equally on both sides. The held pair
    // keeps the sound where it was last heard.
    sound.tick();
    EXPECT_EQ(std::pair(mixer.channel(0).left, mixer.channel(0).right), std::pair(0, 201));
    sound.attach_mixer(nullptr);
}

TEST_F(PlayerFixture, KeptAndTaggedSamplesSurviveTheGeneralStops) {
    auto movie_sound = std::make_shared<Sample>();
    movie_sound->samples.assign(100, 140);
    // Tag 7 is what protects this sample: the two general stops below pass over it, and
    // stop_tagged(7) ends it.
    ASSERT_TRUE(sound.play_sample(movie_sound, 10, 400, 7));
    EXPECT_EQ(sound.slots[0].volume, 400) << "not clamped";
    play(10);
    play(10, 0, 6);
    sound.stop_all(true);
    EXPECT_TRUE(sound.slots[0].busy());
    EXPECT_FALSE(sound.slots[1].busy());
    sound.stop_sound(-1);
    EXPECT_TRUE(sound.slots[0].busy());
    sound.stop_tagged(7);
    EXPECT_FALSE(sound.slots[0].busy());
    // Back to the test's own reference, so the freed slot has let go of the sample.
    EXPECT_EQ(movie_sound.use_count(), 1);
}

TEST_F(PlayerFixture, PitchJitterIsRepeatableAndInRange) {
    // A second player draws alongside the first: each keeps its own generator, and both start from
    // the same seed.
    kit::TestWorld other;
    std::uint32_t x = SoundPlayer::pitch_seed;
    for (int i = 0; i < 1000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const std::uint32_t p = sound.random_pitch();
        // The remainder runs from 0 to 8192, so the pitch lies between 61440 and 69632, which is
        // 65536 give or take 4096.
        ASSERT_EQ(p, 61440 + x % 8193);
        ASSERT_EQ(other.world->sound->random_pitch(), p);
    }
}

}  // namespace
}  // namespace vr
