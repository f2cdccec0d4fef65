// A golden render of a short scripted piece: every path of the voice loop (filters fixed and
// moving, vibrato and tremolo, the loop modes, a sample running out at the very end of the data,
// exclusive groups, a full pool, pitch bend, pan, blocks cut short) must keep producing the same
// 16-bit output. The fingerprint pins the output exactly; when the synthesizer's sound is changed
// on purpose, the failure prints the new fingerprint to paste here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/synth.h"
#include "kit/soundfont_writer.h"

namespace vr {
namespace {

using kit::SfGen;

std::uint16_t range(int lo, int hi) {
    return static_cast<std::uint16_t>(lo | (hi << 8));
}
std::uint16_t amount(int v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
}

// One instrument whose key ranges each exercise one kind of voice; program 1 adds attenuation and
// vibrato on top through its preset zone.
kit::SoundFontDesc piece_font() {
    kit::SoundFontDesc desc;
    for (int i = 0; i < 256; ++i)
        desc.samples.push_back(static_cast<std::int16_t>(12000 * std::sin(i * 2 * 3.14159265 / 64) +
                                                         6000 * std::sin(i * 2 * 3.14159265 / 9)));
    desc.presets = {{"Plain", 0, 0, {}}, {"Shaded", 1, 0, {{48, 60}, {6, 30}, {24, amount(-500)}}}};
    desc.instrument_zones = {
        // Unlooped, to the last value of the sample data.
        {{43, range(0, 29)}, {1, 45}, {38, amount(-2400)}},
        // Unlooped, exclusive group 1 (cut by the next note of the group).
        {{43, range(30, 39)}, {57, 1}, {38, amount(-1200)}},
        // Looped; a modulation envelope sweeps the cutoff of a resonant filter.
        {{43, range(40, 59)},
         {54, 1},
         {8, 6000},
         {9, 120},
         {11, 2400},
         {26, amount(-3000)},
         {28, amount(-1200)},
         {29, 500},
         {34, amount(-4000)},
         {36, amount(-1500)},
         {37, 200},
         {38, amount(-1800)}},
        // Looped until release; vibrato, tremolo and mod-LFO pitch, panned left.
        {{43, range(60, 79)},
         {54, 3},
         {6, 50},
         {23, amount(-6000)},
         {5, 20},
         {13, 30},
         {22, amount(-200)},
         {17, amount(-300)},
         {38, amount(-2000)}},
        // Looped and far above the sample's pitch; hold and decay scaled by key, panned right.
        {{43, range(80, 127)},
         {54, 1},
         {51, 12},
         {56, 50},
         {17, 400},
         {35, amount(-3000)},
         {39, 40},
         {36, amount(-2000)},
         {40, 30},
         {37, 300},
         {38, amount(-2400)}},
    };
    return desc;
}

std::uint64_t fnv(const std::vector<std::int16_t>& values) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int16_t v : values)
        for (int b = 0; b < 2; ++b)
            h = (h ^ ((static_cast<std::uint16_t>(v) >> (8 * b)) & 0xFF)) * 1099511628211ull;
    return h;
}

TEST(SynthRender, AScriptedPieceKeepsItsGoldenOutput) {
    auto synth = load_soundfont(kit::write_soundfont(piece_font()));
    ASSERT_TRUE(synth);
    synth->set_up(44100);
    std::vector<std::int16_t> out;
    // Renders in odd sizes so that blocks are also cut short.
    auto render = [&](int frames) {
        std::size_t at = out.size();
        out.resize(at + 2 * static_cast<std::size_t>(frames));
        synth->render(out.data() + at, frames);
    };
    synth->program_change(1, 1);
    synth->control_change(1, 10, 20);
    synth->note_on(0, 45, 1.0f);
    synth->note_on(1, 64, 0.8f);
    render(1000);
    synth->note_on(0, 20, 0.6f);
    synth->note_on(0, 33, 1.0f);
    render(333);
    synth->note_on(0, 35, 0.9f);  // cuts key 33
    synth->note_on(0, 100, 0.7f);
    synth->pitch_bend(1, 12000);
    render(2048);
    synth->control_change(0, 7, 90);
    synth->note_off(0, 45);
    synth->note_off(1, 64);
    synth->note_on(1, 52, 1.0f);
    render(4001);
    synth->control_change(1, 64, 127);
    synth->note_off(1, 52);
    synth->note_on(1, 70, 0.5f);
    render(777);
    synth->control_change(1, 64, 0);
    for (int k = 0; k < Synth::kVoiceCount + 4; ++k) synth->note_on(2, 40 + k % 80, 0.3f + (k % 7) * 0.1f);
    render(1500);
    for (int k = 0; k < 40; ++k) synth->note_off(2, 40 + k % 80);
    synth->note_on(2, 90, 1.0f);  // steals the voice longest in release
    render(3000);
    synth->control_change(2, 120, 0);
    synth->note_off(0, 100);
    render(8000);

    int peak = 0;
    for (std::int16_t v : out) peak = std::max(peak, std::abs(int{v}));
    EXPECT_GT(peak, 3000);
    // Last changed when the interpolation, the filters and the mix went over to floats: the
    // 16-bit output moved by one unit in 430 of its 41,318 values (RMS 0.10 of a unit).
    EXPECT_EQ(fnv(out), 0x61084db8d75003ccull) << std::hex << "fingerprint 0x" << fnv(out);
}

// A filter whose cutoff an envelope sweeps gets its coefficients anew each block; a later note that
// sweeps through the same cutoffs, and one at another Q or output rate, must sound exactly as if
// each were the first.
TEST(SynthRender, ARepeatedFilterSweepSoundsAsTheFirst) {
    kit::SoundFontDesc desc;
    // One sweep of the cutoff by the modulation envelope, at two resonances.
    const std::vector<SfGen> sweep = {
        {54, 1},   {8, 5000},           {11, 3000},         {26, amount(-2400)}, {28, amount(-1200)},
        {29, 300}, {30, amount(-2400)}, {38, amount(-2400)}};
    desc.instrument_zones = {sweep, sweep};
    desc.instrument_zones[0].insert(desc.instrument_zones[0].begin(), {{43, range(0, 63)}, {9, 0}});
    desc.instrument_zones[1].insert(desc.instrument_zones[1].begin(), {{43, range(64, 127)}, {9, 150}});
    const auto font = kit::write_soundfont(desc);
    auto play = [](Synth& synth, int key) {
        std::vector<std::int16_t> out(2 * 64 * 300);
        synth.note_on(0, key, 1.0f);
        synth.render(out.data(), 64 * 100);
        synth.note_off(0, key);
        synth.render(out.data() + 2 * 64 * 100, 64 * 200);
        EXPECT_EQ(synth.active_voices(), 0);
        return out;
    };
    auto fresh = [&](float rate) {
        auto synth = load_soundfont(font);
        synth->set_up(rate);
        return synth;
    };
    const auto low_q = play(*fresh(44100), 60);
    const auto low_q_at_22050 = play(*fresh(22050), 60);
    auto synth = fresh(44100);
    play(*synth, 70);  // the same cutoffs at another Q
    EXPECT_EQ(play(*synth, 60), low_q);
    EXPECT_EQ(play(*synth, 60), low_q);
    synth->output_rate = 22050;
    EXPECT_EQ(play(*synth, 60), low_q_at_22050);
}

// A damaged font's pitch can make the playback rate 0, infinite or not a number; the voice then
// holds one value, ends at once or goes silent, and nothing is read outside the sample data.
TEST(SynthRender, DamagedPitchesStayInsideTheSampleData) {
    struct Case {
        const char* what;
        std::vector<SfGen> zone;
        std::uint32_t sample_rate;
    };
    const Case cases[] = {
        {"key centre far above the keyboard", {{54, 1}, {58, 30000}}, 22050},
        {"the same without key tracking", {{54, 1}, {58, 30000}, {56, 0}}, 22050},
        {"key centre far below the keyboard", {{54, 1}, {58, amount(-30000)}}, 22050},
        {"key centre just below the keyboard", {{58, amount(-1000)}}, 22050},
        {"sample rate 0", {{54, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::SoundFontDesc desc;
        desc.instrument_zones = {c.zone};
        desc.sample_rate = c.sample_rate;
        auto synth = load_soundfont(kit::write_soundfont(desc));
        ASSERT_TRUE(synth);
        synth->set_up(44100);
        synth->note_on(0, 60, 1.0f);
        synth->note_on(0, 61, 1.0f);
        std::vector<std::int16_t> out(2 * 300);
        synth->render(out.data(), 300);
        synth->note_off(0, 60);
        synth->render(out.data(), 300);
    }
}

// A note played far above its sample's pitch, one value into the data, steps a whole binade of
// positions every frame: its steps must not be counted as exact integers there (they would not
// fit), and it plays through and ends like any other unlooped note.
TEST(SynthRender, AHighNoteFromTheDataStartPlaysThroughAndEnds) {
    kit::SoundFontDesc desc;
    for (int i = 0; i < 2000; ++i) desc.samples.push_back(static_cast<std::int16_t>(i % 200 * 100 - 10000));
    desc.sample_rate = 44100;
    desc.instrument_zones = {{{0, 1}, {8, 13600}}};  // from value 1, no filter
    auto synth = load_soundfont(kit::write_soundfont(desc));
    ASSERT_TRUE(synth);
    synth->set_up(44100);
    synth->note_on(0, 127, 1.0f);  // 67 semitones up: about 48 values a frame
    std::vector<std::int16_t> out(2 * 128);
    synth->render(out.data(), 128);
    EXPECT_NE(*std::max_element(out.begin(), out.begin() + 2 * 32), 0);
    EXPECT_EQ(synth->active_voices(), 0);  // 2,000 values last about 42 frames
}

}  // namespace
}  // namespace vr
