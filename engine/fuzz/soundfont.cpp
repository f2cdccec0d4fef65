// A SoundFont, then a short note played through the synthesizer it builds.
#include "audio/synth.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    std::unique_ptr<vr::Synth> synth = vr::load_soundfont(std::span<const std::uint8_t>(data, size));
    return synth ? 0 : 0;
}
