// Music rendering side by side: one song through the engine's sequencer and SoundFont synthesizer
// and through libfluidsynth (reverb and chorus off, and interpolating linearly between samples as the
// engine's synthesizer does), from one note list written as XMIDI for the
// engine and as a standard MIDI file for the peer. Prints the median processor time of each (both
// render in the calling thread), their ratio, and whether both start voices for the same notes
// within 10 ms. Without the peer (built without libfluidsynth, or its synthesizer not made) it says so
// and fails, unless `--engine-only 1` asks for the engine's side alone (for profiling it). Run a
// Release build for figures.
//   vr_bench_music [--runs N] [--seconds S] [--soundfont FILE.sf2] [--engine-only 1]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music_sequencer.h"
#include "kit/soundfont_writer.h"
#include "music_song.h"
#include "note_starts.h"
#include "thread_clock.h"
#ifdef VOREN_HAVE_FLUIDSYNTH
#include "fluid_peer.h"
#endif

namespace vr::bench {
namespace {

constexpr int kRate = 44100;
// The chunk an audio device asks for at a time; the logging pass goes block by block instead.
constexpr int kChunkFrames = 1024;
[[maybe_unused]] constexpr double kToleranceSeconds = 0.010;
constexpr const char* kGeneralMidiFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The loudness envelope's window: 50 ms.
constexpr std::int64_t kEnvelopeFrames = kRate / 20;
constexpr const char* kRealSong = "/usr/share/planetblupi/music/music000.mid";

struct EngineRender {
    double seconds = 0;
    std::vector<double> envelope;  // the mean square of each window, while logging
    double rms = 0;
    int most_voices = 0;
    double mean_voices = 0;
};

// Plays the song from its start through a fresh sequencer and synthesizer, as the mixer does.
EngineRender render_engine(const std::vector<std::uint8_t>& font, const std::vector<XmidiSequence>& song,
                           std::int64_t frames, int chunk, std::vector<NoteStart>* starts) {
    MusicSequencer music;
    music.install_synth(load_soundfont(font), kRate);
    Synth& synth = *music.synth();
    music.track_cache[1] = song;
    music.play_music(1);
    music.player_a.loop = false;
    std::vector<std::int32_t> out(2 * static_cast<std::size_t>(chunk));
    std::vector<std::uint32_t> started;
    EngineRender r;
    double sum = 0;
    std::int64_t voice_blocks = 0;
    const double begin = thread_seconds();
    for (std::int64_t done = 0; done < frames; done += chunk) {
        int n = static_cast<int>(std::min<std::int64_t>(chunk, frames - done));
        std::fill(out.begin(), out.end(), 0);
        std::uint32_t first_new = synth.play_counter;
        music.render_music(out.data(), n, 255);
        if (!starts) continue;
        // The note-ons of this block are the voices numbered from the counter before it.
        started.clear();
        for (const SynthVoice& v : synth.voices)
            if (v.preset_index >= 0 && v.play_number >= first_new &&
                std::find(started.begin(), started.end(), v.play_number) == started.end()) {
                started.push_back(v.play_number);
                starts->push_back({done, v.channel, v.key});
            }
        r.most_voices = std::max(r.most_voices, synth.active_voices());
        voice_blocks += synth.active_voices();
        r.envelope.resize(static_cast<std::size_t>((frames + kEnvelopeFrames - 1) / kEnvelopeFrames));
        for (int i = 0; i < 2 * n; ++i) {
            double x = (out[i] / 32768.0) * (out[i] / 32768.0);
            sum += x;
            r.envelope[static_cast<std::size_t>((done + i / 2) / kEnvelopeFrames)] += x;
        }
    }
    r.seconds = thread_seconds() - begin;
    r.rms = std::sqrt(sum / (2.0 * static_cast<double>(frames)));
    r.mean_voices = static_cast<double>(voice_blocks * chunk) / static_cast<double>(frames);
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double decibels(double rms) {
    return rms > 0 ? 20 * std::log10(rms) : -200;
}

// Pearson's correlation of two loudness envelopes (RMS a window), over the shorter.
[[maybe_unused]] double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    std::size_t n = std::min(a.size(), b.size());
    if (n < 2) return 0;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) ma += std::sqrt(a[i]), mb += std::sqrt(b[i]);
    ma /= static_cast<double>(n), mb /= static_cast<double>(n);
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = std::sqrt(a[i]) - ma, y = std::sqrt(b[i]) - mb;
        ab += x * y, aa += x * x, bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Times one song on both sides and compares their note starts and loudness; 1 when the starts differ.
int bench_song(const char* name, const std::vector<SongEvent>& song, const std::vector<std::uint8_t>& font,
               const std::string& font_path, int runs, [[maybe_unused]] bool engine_only) {
    std::string error;
    std::vector<XmidiSequence> sequences;
    if (!parse_xmidi(song_xmidi(song), sequences, &error)) {
        std::fprintf(stderr, "music bench: %s: %s\n", name, error.c_str());
        return 1;
    }
    auto midi = song_midi_file(song);
    std::uint32_t last_tick = 0;
    std::size_t note_ons = 0;
    for (const SongEvent& e : song) {
        last_tick = std::max(last_tick, e.tick + e.duration);
        note_ons += (e.status >> 4) == 0x9;
    }
    // The song and two seconds of its last notes' release.
    std::int64_t frames = (std::int64_t{last_tick} * kRate) / kSongTicksPerSecond + 2 * kRate;
    double song_seconds = static_cast<double>(frames) / kRate;
    std::printf("music bench: %s: %.0f s of song (%zu note-ons), %s, %d Hz, median of %d runs\n", name,
                song_seconds, note_ons, font_path.c_str(), kRate, runs);

    std::vector<NoteStart> engine_starts;
    EngineRender logged = render_engine(font, sequences, frames, Synth::kBlockFrames, &engine_starts);
#ifdef VOREN_HAVE_FLUIDSYNTH
    auto peer = engine_only ? nullptr : FluidPeer::create(font_path, kRate, &error);
    if (!peer && !engine_only) {
        std::fprintf(stderr, "music bench: fluidsynth: %s; nothing to compare against\n", error.c_str());
        return 1;
    }
#else
    if (!engine_only) {
        std::fprintf(stderr,
                     "music bench: built without libfluidsynth (libfluidsynth-dev; scripts/setup --bench installs "
                     "it), so there is nothing to compare against\n");
        return 1;
    }
#endif

    std::vector<double> engine_times, peer_times;
    for (int i = 0; i < runs; ++i) {
        engine_times.push_back(render_engine(font, sequences, frames, kChunkFrames, nullptr).seconds);
#ifdef VOREN_HAVE_FLUIDSYNTH
        if (peer) peer_times.push_back(peer->render(midi, frames, kChunkFrames, nullptr));
#endif
    }
    double engine = median(engine_times);
    std::printf(
        "engine:     %.3f s  (%.0fx real time, level %.1f dBFS, voices %.1f on average and %d at most)\n",
        engine, song_seconds / engine, decibels(logged.rms), logged.mean_voices, logged.most_voices);
#ifdef VOREN_HAVE_FLUIDSYNTH
    if (peer) {
        std::vector<NoteStart> peer_starts;
        double peer_rms = 0;
        std::vector<double> peer_envelope;
        peer->render(midi, frames, FluidPeer::kBlockFrames, &peer_starts, &peer_rms, &peer_envelope,
                     kEnvelopeFrames);
        double fluid = median(peer_times);
        std::printf(
            "fluidsynth: %.3f s  (%.0fx real time, level %.1f dBFS; reverb and chorus off, linear "
            "interpolation)\n",
            fluid, song_seconds / fluid, decibels(peer_rms));
        std::printf("ratio: the engine takes %.2fx fluidsynth's time (%.2fx %s)\n", engine / fluid,
                    engine <= fluid ? fluid / engine : engine / fluid, engine <= fluid ? "faster" : "slower");
        auto tolerance = static_cast<std::int64_t>(kToleranceSeconds * kRate);
        StartComparison c = compare_starts(engine_starts, peer_starts, tolerance);
        bool same = c.unmatched == 0;
        // Both logs hold the notes that start a voice: a note-on whose key no zone of its preset
        // covers sounds nothing on either side and is in neither.
        std::printf(
            "notes: of %zu note-ons the engine started %zu, fluidsynth %zu; %zu within %.0f ms, %zu not "
            "(largest gap %.1f ms)%s\n",
            note_ons, engine_starts.size(), peer_starts.size(), c.matched, kToleranceSeconds * 1000,
            c.unmatched, 1000.0 * static_cast<double>(c.largest_gap) / kRate, same ? "" : "  MISMATCH");
        std::printf("loudness: the envelopes (RMS every %.0f ms) correlate %.3f\n",
                    1000.0 * static_cast<double>(kEnvelopeFrames) / kRate,
                    correlation(logged.envelope, peer_envelope));
        return same ? 0 : 1;
    }
#endif
    return 0;
}

int run(int argc, char** argv) {
    int runs = 5, seconds = 90;
    [[maybe_unused]] bool engine_only = false;  // for profiling the engine's side
    std::string font_path;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(2, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--soundfont"))
            font_path = argv[i + 1];
        else if (!std::strcmp(argv[i], "--engine-only"))
            engine_only = std::atoi(argv[i + 1]) != 0;
    }
    if (font_path.empty() && std::filesystem::exists(kGeneralMidiFont)) font_path = kGeneralMidiFont;

    // Without a General MIDI font both sides play the test kit's looped tone on every channel; the
    // peer reads it from a scratch file.
    std::vector<std::uint8_t> font;
    std::filesystem::path scratch;
    if (font_path.empty()) {
        kit::SoundFontDesc desc;
        desc.instrument_zones = {{{54, 1}, {38, static_cast<std::uint16_t>(-2400)}}};
        font = kit::write_soundfont(desc);
        scratch = std::filesystem::temp_directory_path() / "voren_music_bench.sf2";
        std::ofstream(scratch, std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
        font_path = scratch.string();
    } else {
        font = read_file(font_path);
    }
    std::string error;
    if (!load_soundfont(font, &error)) {
        std::fprintf(stderr, "music bench: %s: %s\n", font_path.c_str(), error.c_str());
        return 1;
    }

    int failed = bench_song("synthetic band", make_song(seconds), font, font_path, runs, engine_only);
    // A real piece, where a package ships one: a game's General MIDI score.
    auto real = read_file(kRealSong);
    if (real.empty()) {
        std::printf("music bench: %s is absent (scripts/setup --bench installs it); its case is skipped\n",
                    kRealSong);
    } else if (auto events = read_midi_file(real, &error)) {
        failed |= bench_song(kRealSong, *events, font, font_path, runs, engine_only);
    } else {
        std::printf("music bench: %s: %s; its case is skipped\n", kRealSong, error.c_str());
    }
    if (!scratch.empty()) std::filesystem::remove(scratch);
    return failed;
}

}  // namespace
}  // namespace vr::bench

int main(int argc, char** argv) {
    return vr::bench::run(argc, argv);
}
