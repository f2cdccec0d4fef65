/*
 * Builds small SoundFonts in memory, loads them and checks what comes out: merged regions, preset
 * order, refusal of damaged bytes, then the voice pool and the channel controllers. Fonts that
 * should load go through load(), which returns a synth set up for 44100 Hz. The tests then send
 * note and controller calls and read the synth's own voices, channels and play counter. Time
 * passes only when frames are rendered, so peak() is also the clock that moves releases along,
 * even where its result is dropped.
 */
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kit/soundfont_writer.h"

namespace vr {
namespace {

using kit::SfGen;

// A default desc writes the kit's standard font. A failed load is reported with the loader's
// reason but does not stop the test, and null comes back, so callers assert the pointer before
// using it.
std::unique_ptr<Synth> load(const kit::SoundFontDesc& desc = {}) {
    std::string error;
    auto synth = load_soundfont(kit::write_soundfont(desc), &error);
    EXPECT_TRUE(synth) << error;
    if (synth) synth->set_up(44100);
    return synth;
}

// A SoundFont range packs the low key in the low byte and the high key in the high byte: range(36,
// 59) is 36 + 59 * 256 = 15140.
std::uint16_t range(int lo, int hi) {
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

TEST(SoundFont, MergesPresetAndInstrumentZones) {
    kit::SoundFontDesc desc;
    // Preset values add to the instrument's, while key ranges intersect. Here the pan becomes 500
    // - 200 = 300 tenths of a percent, or 0.3, and keys 36-59 against 48-72 leave 48-59.
    desc.presets[0].preset_gens = {{43, range(36, 59)}, {17, 500}, {48, 100}};
    desc.instrument_zones = {{{43, range(48, 72)},
                              {17, static_cast<std::uint16_t>(-200)},
                              {36, static_cast<std::uint16_t>(-12000)}},
                             {{43, range(60, 72)}}};
    auto synth = load(desc);
    ASSERT_TRUE(synth);
    ASSERT_EQ(synth->presets.size(), 1u);
    const auto& regions = synth->presets[0].regions;
    // The second instrument zone, keys 60-72, shares no key with the preset's 36-59 and so makes
    // no region.
    ASSERT_EQ(regions.size(), 1u);
    const SynthRegion& r = regions[0];
    EXPECT_EQ(r.low_key, 48);
    EXPECT_EQ(r.high_key, 59);
    EXPECT_FLOAT_EQ(r.pan, 0.3f);
    EXPECT_FLOAT_EQ(r.attenuation, 1.0f);
    // -12000 timecents would be 2^-10 s, about 1 ms, but this value has to come out as exactly 0.
    EXPECT_EQ(r.volume_env.decay, 0.0f);
    EXPECT_EQ(r.key_centre, 60);
    EXPECT_EQ(r.end, 101u);  // header end + 1, inside the sample data
    EXPECT_EQ(r.sample_rate, 22050u);
}

TEST(SoundFont, PresetsSortByBankThenProgramKeepingFileOrder) {
    kit::SoundFontDesc desc;
    // Two presets share bank 0, program 5, so only their names can show whether the sort kept them
    // in file order.
    desc.presets = {{"Drums", 0, 128, {}}, {"Second", 5, 0, {}}, {"First", 5, 0, {}}, {"Piano", 0, 0, {}}};
    desc.presets[2].name = "Third";
    auto synth = load(desc);
    ASSERT_TRUE(synth);
    std::vector<std::string> names;
    for (const auto& p : synth->presets) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Piano", "Second", "Third", "Drums"}));
    // Channel 9 falls back to the drum kit for a program the drum bank lacks.
    synth->program_change(9, 40);
    EXPECT_EQ(synth->channels[9].preset_index, 3);
    synth->program_change(0, 5);
    // Of the two presets that match program 5, the one sorted first is taken.
    EXPECT_EQ(synth->channels[0].preset_index, 1);
}

TEST(SoundFont, DamagedFilesFailWithAReason) {
    auto good = kit::write_soundfont();
    kit::SoundFontDesc no_smpl, no_imod;
    no_smpl.with_smpl = false;
    no_imod.with_imod = false;
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<std::uint8_t> wrong_form = good;
    // Byte 8 begins the form type, after the 4-byte tag and the 4-byte size.
    wrong_form[8] = 'x';
    std::vector<std::uint8_t> bad_record = good;
    // Grow the RIFF size past the file's end.
    bad_record[4] = 0xFF, bad_record[5] = 0xFF, bad_record[6] = 0xFF, bad_record[7] = 0x7F;
    // In order: nothing at all, a tag without a size, half a file, a wrong form type, an oversized
    // RIFF, and fonts lacking the smpl or the imod chunk. Each must return null and also fill in
    // the reason.
    std::vector<std::vector<std::uint8_t>> cases = {{},
                                                    {'R', 'I', 'F', 'F'},
                                                    cut,
                                                    wrong_form,
                                                    bad_record,
                                                    kit::write_soundfont(no_smpl),
                                                    kit::write_soundfont(no_imod)};
    for (const auto& bytes : cases) {
        std::string error;
        EXPECT_FALSE(load_soundfont(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
    // Every truncation of a good file is refused or read safely, never read past its end.
    for (std::size_t n = 0; n < good.size(); n += 7) {
        std::vector<std::uint8_t> part(good.begin(), good.begin() + static_cast<long>(n));
        // The result is ignored because a cut file may be refused or accepted; the call only has
        // to return. It also runs the loader without an error string.
        load_soundfont(part);
    }
}

TEST(SoundFont, SampleNumbersAndZoneRangesOutsideTheFileAreSkipped) {
    kit::SoundFontDesc desc;
    // A bad sample offset far outside the data stays inside it.
    desc.instrument_zones = {{{0, 30000}, {4, 1000}}};
    auto synth = load(desc);
    ASSERT_TRUE(synth);
    const SynthRegion& r = synth->presets[0].regions.at(0);
    // An offset equal to the size is allowed: it leaves nothing to play, and the render below must
    // cope with that.
    EXPECT_LE(r.offset, synth->samples.size());
    synth->note_on(0, 60, 1.0f);
    std::int16_t out[256];
    synth->render(out, 128);
}

float peak(Synth& s, int frames) {
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(frames));
    s.render(out.data(), frames);
    int p = 0;
    // Widening to int first matters for -32768, whose absolute value does not fit in 16 bits.
    for (auto v : out) p = std::max(p, std::abs(int{v}));
    return static_cast<float>(p);
}

TEST(Synth, NotesSoundAndReleaseOldestFirst) {
    kit::SoundFontDesc desc;
    desc.instrument_zones = {{{54, 1}, {38, 0}}};  // looped, 1 s release
    auto synth = load(desc);
    ASSERT_TRUE(synth);
    synth->note_on(0, 60, 1.0f);
    // The same key twice takes two voices, with play numbers 0 and 1; one note-off must then
    // release only the older.
    synth->note_on(0, 60, 1.0f);
    EXPECT_GT(peak(*synth, 256), 1000);
    EXPECT_EQ(synth->active_voices(), 2);
    synth->note_off(0, 60);
    int releasing = 0;
    // A negative preset_index marks a free voice, which these checks pass over.
    for (const auto& v : synth->voices)
        if (v.preset_index >= 0 && v.volume_env.segment == VoiceEnvelope::kRelease) {
            ++releasing;
            EXPECT_EQ(v.play_number, 0u);
        }
    EXPECT_EQ(releasing, 1);
    // Sustain holds note-offs until the pedal lifts.
    synth->control_change(0, 64, 127);
    // This note-off reaches the voice still sounding, since the first is already in release; with
    // the pedal down it is only marked as held.
    synth->note_off(0, 60);
    EXPECT_TRUE(std::any_of(synth->voices.begin(), synth->voices.end(),
                            [](const SynthVoice& v) { return v.held_by_sustain; }));
    synth->control_change(0, 64, 0);
    for (const auto& v : synth->voices)
        if (v.preset_index >= 0) {
            EXPECT_EQ(v.volume_env.segment, VoiceEnvelope::kRelease);
        }
    // Two seconds is twice the release time, so both voices must have ended and returned to the
    // pool.
    peak(*synth, 44100 * 2);
    EXPECT_EQ(synth->active_voices(), 0);
}

// A note whose key lies outside every zone of its channel's preset sounds nothing and takes no
// voice, as in other SoundFont players: a General MIDI score's highest notes often do.
TEST(Synth, AKeyNoZoneCoversStartsNoVoice) {
    kit::SoundFontDesc desc;
    desc.instrument_zones = {{{43, range(20, 108)}, {54, 1}}};
    auto synth = load(desc);
    ASSERT_TRUE(synth);
    // Both ends of the range 20-108 belong to the zone; the keys just outside it do not.
    const struct {
        int key;
        int voices;
    } cases[] = {{19, 0}, {20, 1}, {108, 1}, {109, 0}, {127, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        synth->note_on(0, c.key, 1.0f);
        EXPECT_EQ(synth->active_voices(), c.voices);
        EXPECT_EQ(peak(*synth, 256) > 0, c.voices > 0);
        // Controller 120 silences the channel, and the tenth of a second rendered next lets the
        // voice finish, so that each case starts from an empty pool.
        synth->control_change(0, 120, 0);
        peak(*synth, 4410);
        ASSERT_EQ(synth->active_voices(), 0);
    }
}

TEST(Synth, FullPoolStealsTheLongestReleasingVoiceOnly) {
    kit::SoundFontDesc desc;
    desc.instrument_zones = {{{54, 1}, {38, 0}}};
    auto synth = load(desc);
    ASSERT_TRUE(synth);
    // With 96 voices and keys counted up from 0, key i sounds in voice i with play number i.
    for (int i = 0; i < Synth::kVoiceCount; ++i) synth->note_on(0, i % 128, 1.0f);
    synth->note_on(0, 100, 1.0f);  // nothing free, nothing releasing: silent
    // The dropped note still uses up a number: 0-95 filled the pool and 96 went to the silent
    // note.
    EXPECT_EQ(synth->play_counter, 97u);
    for (const auto& v : synth->voices) EXPECT_NE(v.play_number, 96u);
    synth->note_off(0, 3);
    peak(*synth, 64);
    // Key 5 is released 64 frames after key 3, so voice 3 has been in release longer and gives
    // way.
    synth->note_off(0, 5);
    synth->note_on(0, 101, 1.0f);
    EXPECT_EQ(synth->voices[3].play_number, 97u);
}

TEST(Synth, FullPoolStealsByTimeInReleaseThenByPoolOrder) {
    // Keys below 64 release over 1 s, the others over 0.5 s.
    kit::SoundFontDesc desc;
    desc.instrument_zones = {{{43, range(0, 63)}, {54, 1}, {38, 0}},
                             {{43, range(64, 127)}, {54, 1}, {38, static_cast<std::uint16_t>(-1200)}}};
    struct Case {
        const char* what;
        int first_off, second_off;
        int frames_between;
        int stolen;  // pool index; each key i sounds in voice i
    };
    // In the first case voice 10 has released for 128 + 64 = 192 of its 44100 frames and voice 70
    // for 64 of 22050; time spent decides, not time left. In the second, key 30 is released first
    // but the lower index, 20, wins.
    const Case cases[] = {
        // Voice 10 has been releasing longer, though voice 70 will finish sooner.
        {"longest in release", 10, 70, 128, 10},
        {"equal time: first in the pool", 30, 20, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto synth = load(desc);
        ASSERT_TRUE(synth);
        for (int i = 0; i < Synth::kVoiceCount; ++i) synth->note_on(0, i, 1.0f);
        synth->note_off(0, c.first_off);
        // With no frames between the two note-offs, both voices enter release at the same moment,
        // which makes the tie.
        if (c.frames_between) peak(*synth, c.frames_between);
        synth->note_off(0, c.second_off);
        peak(*synth, 64);
        synth->note_on(0, 120, 1.0f);
        EXPECT_EQ(synth->voices[static_cast<std::size_t>(c.stolen)].key, 120);
        EXPECT_EQ(synth->voices[static_cast<std::size_t>(c.stolen)].play_number, 96u);
    }
}

TEST(Synth, ControllersSetGainRangeAndVelocity) {
    auto synth = load();
    ASSERT_TRUE(synth);
    // The velocity adds 20 * log10(64 / 127), about -5.95 dB, to the -9 dB expected here.
    synth->note_on(0, 60, 64 / 127.0f);
    EXPECT_NEAR(synth->voices[0].note_gain, -9.0f - 5.95f, 0.01f);
    // Controllers 101 and 100 at 0 select the pitch bend range and must come before the data
    // entry: 12 semitones and 50 cents make 12.5.
    synth->control_change(0, 101, 0);
    synth->control_change(0, 100, 0);
    synth->control_change(0, 6, 12);
    synth->control_change(0, 38, 50);
    EXPECT_FLOAT_EQ(synth->channels[0].pitch_range, 12.5f);
    // Zero volume has no finite value in decibels, so the gain stops at -100.
    synth->control_change(0, 7, 0);
    EXPECT_FLOAT_EQ(synth->channels[0].gain, -100.0f);
    synth->all_notes_off();
    EXPECT_FLOAT_EQ(synth->channels[0].gain, 0.0f);
}

}  // namespace
}  // namespace vr
