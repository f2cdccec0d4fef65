// Rendering speed of the SoundFont synthesizer: voices kept sounding, rendered in the mixer's
// 64-frame blocks. Reports voice-seconds rendered per second and the real-time factor.
#include <benchmark/benchmark.h>

#include "audio/synth.h"
#include "kit/soundfont_writer.h"

namespace {

void BM_SynthRender(benchmark::State& state) {
    vr::kit::SoundFontDesc desc;
    desc.instrument_zones = {{{54, 1}, {8, 9000}}};  // looped, with a low-pass filter
    auto synth = vr::load_soundfont(vr::kit::write_soundfont(desc));
    synth->set_up(44100);
    int voices = static_cast<int>(state.range(0));
    for (int i = 0; i < voices; ++i) synth->note_on(i % 16 == 9 ? 0 : i % 16, 36 + i % 48, 0.8f);
    std::int16_t out[2 * vr::Synth::kBlockFrames];
    for (auto _ : state) {
        synth->render(out, vr::Synth::kBlockFrames);
        benchmark::DoNotOptimize(out);
    }
    double seconds = static_cast<double>(state.iterations()) * vr::Synth::kBlockFrames / 44100.0;
    state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["voice_s_per_s"] = benchmark::Counter(seconds * voices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SynthRender)->Arg(1)->Arg(16)->Arg(96);

}  // namespace

BENCHMARK_MAIN();
