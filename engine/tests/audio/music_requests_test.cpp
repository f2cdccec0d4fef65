/*
 * Follows music requests from the SoundPlayer's own fields to an attached AudioMixer, through a
 * save and load, and through the world's stage hooks. The fixture gives a test a fresh world and
 * player. Its mixer stays unconnected until attach() runs, so tests that skip it see just the
 * player's bookkeeping, where no song advances and a queued track stays queued. The last test
 * needs no world and loads SoundFonts into a bare mixer.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "audio/audio_mixer.h"
#include "audio/sound_player.h"
#include "gamedata/flex.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/soundfont_writer.h"
#include "kit/world_fixture.h"
#include "kit/xmidi_writer.h"
#include "world/story_hooks.h"
#include "samples/flex_writer.h"

namespace vr {
namespace {

// A song that holds one note for a second and ends: every track of the archive below.
kit::Bytes one_note_song() {
    // The fifth value is the note's length in ticks, 120 to the second. The program change at tick
    // 120 keeps the song running until the note is over.
    return kit::xmidi_file({kit::xmidi_form(kit::xmidi_events({{0, 0x90, 60, 100, 120}, {120, 0xC0, 0}}))});
}

struct MusicFixture : ::testing::Test {
    kit::TestWorld t;
    World& world = *t.world;
    SoundPlayer& sound = *sound_player_of(world);
    AudioMixer mixer;
    Flex music;

    // Attaches a mixer with the kit's SoundFont and an archive whose tracks 1..127 all hold a song.
    void attach() {
        kit::FlexDesc flex;
        flex.set(0, {'a', ' ', 'A', '\n'});
        // Track numbers wrap at 128 and track 0 is silence, so 1 to 127 cover whatever a request
        // can ask to hear.
        for (std::size_t n = 1; n < 128; ++n) flex.set(n, one_note_song());
        ASSERT_TRUE(music.parse(kit::flex_bytes(flex)));
        ASSERT_TRUE(mixer.load_soundfont(kit::write_soundfont()));
        sound.attach_mixer(&mixer);
        mixer.set_music_flex(&music);
    }
    // Order: map music, override, current, queued. Comparing all four at once also catches a
    // request that changes a field it should leave alone.
    auto music_state() const {
        return std::tuple(sound.map_music, sound.override_on, sound.current_music, sound.queued_music);
    }
    std::vector<std::uint8_t> saved() const {
        SaveWriter out;
        sound.save(out);
        return out.bytes();
    }
};

TEST_F(MusicFixture, MapMusicYieldsToOverrideAndFollowsAQueuedTrack) {
    sound.set_map_music(200);
    EXPECT_EQ(music_state(), std::tuple(72, false, 72, 0)) << "200 modulo 128";
    sound.play_override_music(0);
    EXPECT_EQ(music_state(), std::tuple(72, false, 0, 0)) << "silence, and override stays off";

    sound.play_foe_death_music();
    EXPECT_EQ(music_state(), std::tuple(72, true, 109, 98));
    sound.set_map_music(5);
    EXPECT_EQ(music_state(), std::tuple(5, true, 109, 98)) << "only remembered under override";
    // Track 98 is still queued behind 109, so 109 is not cut: the remembered map track 5 takes the
    // queue's place and follows it.
    sound.end_override_music();
    EXPECT_EQ(music_state(), std::tuple(5, false, 109, 5)) << "queued in place of 98";
    sound.play_music_now(7);
    EXPECT_EQ(music_state(), std::tuple(5, false, 7, 0));
    // Unlike the foe death music, this override queues nothing behind itself, which is what makes
    // the next call start the map track immediately.
    sound.play_override_music(98);
    sound.end_override_music();
    EXPECT_EQ(music_state(), std::tuple(5, false, 5, 0)) << "nothing queued: played at once";

    sound.play_avatar_death_music();
    EXPECT_EQ(music_state(), std::tuple(5, true, 44, 0));
    EXPECT_EQ(std::tuple(sound.map_track, sound.override_track, sound.playing_track), std::tuple(5, 44, 44));
}

TEST_F(MusicFixture, TheMixerHearsTheRequests) {
    attach();
    sound.set_map_music(200);
    EXPECT_EQ(mixer.current_music(), 72);
    sound.play_foe_death_music();
    EXPECT_EQ(std::pair(mixer.current_music(), mixer.queued_music()), std::pair(109, 98));
    sound.set_map_music(3);
    sound.end_override_music();
    EXPECT_EQ(mixer.queued_music(), 3);

    // Suspends nest: two suspends and one resume leave a count of 1, and the music stays silent
    // until the count is back to 0.
    sound.suspend_music();
    sound.suspend_music();
    sound.resume_music();
    EXPECT_EQ(sound.suspend_count, 1);
    // Two samples, left and right, for each of 2205 frames.
    std::vector<std::int16_t> out(2 * 2205, 0);
    mixer.mix(out.data(), 2205);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; }))
        << "still suspended after one of two resumes";
    sound.resume_music();
    sound.resume_music();  // without a matching suspend: nothing
    EXPECT_EQ(sound.suspend_count, 0);
    // Pausing is separate from suspending: the count is already 0 here, yet the mix must still be
    // silent.
    mixer.set_music_paused(true);
    mixer.mix(out.data(), 2205);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; })) << "paused";
    mixer.set_music_paused(false);
    mixer.mix(out.data(), 2205);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](std::int16_t v) { return v != 0; }));
}

TEST_F(MusicFixture, ASaveWhileSuspendedRecordsTheTrackAndLoadsUnsuspended) {
    attach();
    sound.set_map_music(12);
    sound.play_override_music(98);
    // Queued on the mixer directly. The suspend that follows sets it aside, so the image holds 0
    // for the queue and not 30.
    mixer.queue_music(30);
    sound.suspend_music();
    ASSERT_TRUE(sound.play_sfx(5, 50, 0, 2, 200, 0x12345, 0));
    const std::vector<std::uint8_t> image = saved();
    // Tag, map music 12, override 1, the suspended track 98, queued 0 (a suspend keeps the queue
    // aside), one sound.
    ASSERT_EQ(image.size(), 4u + 4 + 1 + 4 + 4 + 4 + 23);
    // Skips the four tag bytes and compares the 17 that follow: 4 + 1 + 4 + 4 + 4, with the low
    // byte of each number first.
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 4, image.begin() + 21),
              (std::vector<std::uint8_t>{12, 0, 0, 0, 1, 98, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

    kit::TestWorld other;
    SoundPlayer& loaded = *sound_player_of(*other.world);
    // This mixer gets no music archive, yet it still reports track 98 as current after the load.
    AudioMixer other_mixer;
    loaded.attach_mixer(&other_mixer);
    // Suspended beforehand, so that a count of 0 afterwards shows that the load itself cleared it.
    loaded.suspend_music();
    SaveReader in(image);
    loaded.load(in);
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(loaded.suspend_count, 0);
    EXPECT_EQ(std::tuple(loaded.map_music, loaded.override_on, loaded.current_music), std::tuple(12, true, 98));
    EXPECT_EQ(other_mixer.current_music(), 98);
    EXPECT_TRUE(loaded.is_playing(5));
}

TEST_F(MusicFixture, TheQueuedTrackIsSavedAndQueuedAgain) {
    // No suspend here, so the queued 98 is written to the image, unlike in the test above.
    sound.play_foe_death_music();
    const std::vector<std::uint8_t> image = saved();
    kit::TestWorld other;
    SoundPlayer& loaded = *sound_player_of(*other.world);
    SaveReader in(image);
    loaded.load(in);
    EXPECT_EQ(std::tuple(loaded.override_on, loaded.current_music, loaded.queued_music), std::tuple(true, 109, 98));
}

TEST_F(MusicFixture, BadRecordsMarkTheReader) {
    sound.set_map_music(4);
    // With no sounds playing the image is 21 bytes long and ends in the sound count, so the case
    // that drops the last byte cuts into that count.
    std::vector<std::uint8_t> image = saved();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> wrong_tag = image;
    wrong_tag[3] = '2';
    const std::vector<Case> cases = {
        {"wrong tag", wrong_tag},
        {"cut short", std::vector<std::uint8_t>(image.begin(), image.end() - 1)},
    };
    for (const Case& c : cases) {
        SaveReader in(c.bytes);
        sound.load(in);
        EXPECT_TRUE(in.bad()) << c.what;
    }
    // A count of 100 is followed for 64 records only.
    SaveWriter out;
    // Written by hand, because the image must claim more sounds than it holds: a count of 100
    // followed by 65 records.
    out.put_tag("SND1");
    out.put_u32(0);  // map music
    out.put_u8(0);   // override
    for (std::uint32_t v : {0u, 0u, 100u}) out.put_u32(v);  // current, queued, count
    for (int i = 0; i < 65; ++i) {
        out.put_u32(5);
        out.put_u32(1);
        out.put_u16(0);
        for (int k = 0; k < 3; ++k) out.put_u32(0);  // loops, pitch, volume
        out.put_u8(0);
    }
    SaveReader in(out.bytes());
    sound.load(in);
    // The reader stays good although 35 of the claimed records are absent, because loading stops
    // before it would need them.
    EXPECT_FALSE(in.bad());
    // A record takes 4 + 4 + 2 + 12 + 1 = 23 bytes, so one of the 65 is left unread.
    EXPECT_EQ(in.remaining(), 23u);
}

// World stages that hush sound 5 and swap map music 72 for 130 (which plays as 2), counting what
// they are asked.
struct HushingStages : StageHooks {
    bool empty_egg_hatch(const Item&) override { return false; }
    void look_transform(PaletteTransform&) const override {}
    bool skip_lightning(std::uint16_t) const override { return false; }
    bool filter_sfx(std::int32_t sound) override {
        // Counted before answering, so hushed sounds are included.
        ++asked;
        return sound == 5;
    }
    std::int32_t swap_music(std::int32_t track) const override { return track == 72 ? 130 : track; }
    void tick() override {}
    void reset() override {}
    int asked = 0;
};

TEST_F(MusicFixture, TheWorldStagesHushEffectsAndSwapMapMusic) {
    auto stages = std::make_unique<HushingStages>();
    // Taken before the move: the world then owns the object, but its address does not change, so
    // the counter can still be read.
    HushingStages& seen = *stages;
    world.stages = std::move(stages);
    world.sfx = false;
    EXPECT_FALSE(sound.play_sfx(6, 50, 0, 0, 255, 0, 0));
    EXPECT_EQ(seen.asked, 1) << "asked before the switch refuses it";
    world.sfx = true;
    EXPECT_FALSE(sound.play_sfx(5, 50, 0, 0, 255, 0, 0));
    EXPECT_TRUE(sound.play_sfx(6, 50, 0, 0, 255, 0, 0));
    EXPECT_EQ(seen.asked, 3);
    // 200 wraps to 72, the stages swap that for 130, and 130 wraps to 2, so the number is reduced
    // both before and after the swap.
    sound.set_map_music(200);
    EXPECT_EQ(std::pair(sound.map_music, sound.current_music), std::pair(2, 2));
}

TEST(AudioMixerMusic, ASoundFontThatDoesNotLoadKeepsTheOldOne) {
    AudioMixer mixer;
    EXPECT_FALSE(mixer.has_soundfont());
    // A RIFF header whose size of 4 covers just the form type: recognisable as a SoundFont, but
    // without a single chunk.
    std::vector<std::uint8_t> header_only = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'};
    EXPECT_FALSE(mixer.load_soundfont(header_only));
    EXPECT_FALSE(mixer.has_soundfont());
    ASSERT_TRUE(mixer.load_soundfont(kit::write_soundfont()));
    EXPECT_FALSE(mixer.load_soundfont(header_only));
    EXPECT_TRUE(mixer.has_soundfont());
}

}  // namespace
}  // namespace vr
