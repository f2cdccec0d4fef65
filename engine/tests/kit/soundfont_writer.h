#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vr::kit {

// A generator of a SoundFont zone: number and 16-bit amount (ranges: low byte low, high byte high).
using SfGen = std::pair<std::uint16_t, std::uint16_t>;

// A preset of the font written by write_soundfont: one preset zone over the one instrument.
struct SfPreset {
    std::string name = "Tone";
    std::uint16_t program = 0;
    std::uint16_t bank = 0;
    std::vector<SfGen> preset_gens;  // before the instrument generator
};

// What write_soundfont builds: a font with one instrument of zones over one looped waveform.
struct SoundFontDesc {
    std::vector<SfPreset> presets{SfPreset{}};
    // Each instrument zone's generators; the sample generator (53, sample 0) is appended to each.
    std::vector<std::vector<SfGen>> instrument_zones{{}};
    std::vector<std::int16_t> samples;  // empty: a 100-sample square wave of amplitude 16000
    std::uint32_t sample_rate = 22050;
    std::uint8_t root_key = 60;
    std::int8_t pitch_correction = 0;
    bool with_smpl = true;
    bool with_imod = true;
};

// Writes a SoundFont 2 file (RIFF sfbk with INFO, sdta and pdta lists) from the format's layout.
std::vector<std::uint8_t> write_soundfont(const SoundFontDesc& desc = {});

}  // namespace vr::kit
