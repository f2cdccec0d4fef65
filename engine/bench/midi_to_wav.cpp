// A whole-process render of a standard MIDI file to a WAV through the engine's sequencer and
// SoundFont synthesizer, for timing against another synthesizer's own command-line render of the
// same file (engine/bench/music_wav_race.sh), and the loudness comparison of two such WAVs:
//   vr_midi_to_wav FONT.sf2 SONG.mid OUT.wav     the song and two seconds of release, 44.1 kHz
//   vr_midi_to_wav --compare A.wav B.wav         the correlation of their loudness envelopes
// The song is read as the music benchmark reads it and played as the mixer plays music: at full
// volume, mixed in 1024-frame chunks and limited to 16 bits, and written out chunk by chunk.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/music_sequencer.h"
#include "music_song.h"

namespace vr::bench {
namespace {

constexpr int kRate = 44100;
constexpr int kChunkFrames = 1024;
// The loudness envelope's window: 50 ms.
constexpr std::size_t kEnvelopeFrames = kRate / 20;
// A canonical WAV header: RIFF, fmt and data chunks.
constexpr std::size_t kWavHeader = 44;

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int render(const std::string& font_path, const std::string& song_path, const std::string& out_path) {
    std::string error;
    const std::vector<std::uint8_t> font = read_file(font_path);
    std::unique_ptr<Synth> synth = load_soundfont(font, &error);
    if (!synth) return std::fprintf(stderr, "midi to wav: %s: %s\n", font_path.c_str(), error.c_str()), 1;
    const auto events = read_midi_file(read_file(song_path), &error);
    if (!events) return std::fprintf(stderr, "midi to wav: %s: %s\n", song_path.c_str(), error.c_str()), 1;
    std::vector<XmidiSequence> sequences;
    if (!parse_xmidi(song_xmidi(*events), sequences, &error))
        return std::fprintf(stderr, "midi to wav: %s: %s\n", song_path.c_str(), error.c_str()), 1;
    std::uint32_t last_tick = 0;
    for (const SongEvent& e : *events) last_tick = std::max(last_tick, e.tick + e.duration);
    const std::int64_t frames = std::int64_t{last_tick} * kRate / kSongTicksPerSecond + 2 * kRate;

    MusicSequencer music;
    music.install_synth(std::move(synth), kRate);
    music.track_cache[1] = std::move(sequences);
    music.play_music(1);
    music.player_a.loop = false;
    // Written as it is made, as a command-line synthesizer writes: into a temporary file renamed
    // over the target once whole.
    const std::string tmp_path = out_path + ".tmp";
    std::FILE* out = std::fopen(tmp_path.c_str(), "wb");
    if (!out) return std::fprintf(stderr, "midi to wav: cannot write %s\n", tmp_path.c_str()), 1;
    const auto data_bytes = static_cast<std::uint32_t>(frames * 4);
    std::uint8_t header[kWavHeader] = {'R', 'I', 'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V', 'E', 'f', 'm',
                                       't', ' ', 16,  0,   0, 0, 1,  0, 2,   0,   0,   0,   0,   0,
                                       0,   0,   0,   0,   4, 0, 16, 0, 'd', 'a', 't', 'a'};
    const auto put32 = [&header](std::size_t at, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(4, 36 + data_bytes);
    put32(24, kRate);
    put32(28, kRate * 4);
    put32(40, data_bytes);
    bool written = std::fwrite(header, 1, kWavHeader, out) == kWavHeader;
    std::vector<std::int32_t> chunk(2 * kChunkFrames);
    std::vector<std::uint8_t> bytes(4 * kChunkFrames);
    for (std::int64_t done = 0; written && done < frames; done += kChunkFrames) {
        const int n = static_cast<int>(std::min<std::int64_t>(kChunkFrames, frames - done));
        std::fill(chunk.begin(), chunk.end(), 0);
        music.render_music(chunk.data(), n, 255);
        for (int i = 0; i < 2 * n; ++i) {
            const auto v = static_cast<std::uint16_t>(soft_limit(chunk[static_cast<std::size_t>(i)]));
            bytes[2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
            bytes[2 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        written = std::fwrite(bytes.data(), 1, 4 * static_cast<std::size_t>(n), out) ==
                  4 * static_cast<std::size_t>(n);
    }
    written = std::fclose(out) == 0 && written;
    if (!written || std::rename(tmp_path.c_str(), out_path.c_str()) != 0) {
        std::remove(tmp_path.c_str());
        return std::fprintf(stderr, "midi to wav: cannot write %s\n", out_path.c_str()), 1;
    }
    return 0;
}

// The RMS of every window of a 16-bit stereo WAV with a canonical header; empty when it is not one.
std::vector<double> envelope(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    if (bytes.size() < kWavHeader || std::memcmp(bytes.data(), "RIFF", 4) != 0) return {};
    const std::size_t frames = (bytes.size() - kWavHeader) / 4;
    std::vector<double> out((frames + kEnvelopeFrames - 1) / kEnvelopeFrames);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < 2; ++c) {
            const std::size_t at = kWavHeader + 4 * f + 2 * c;
            const double x = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8) / 32768.0;
            out[f / kEnvelopeFrames] += x * x;
        }
    for (double& w : out) w = std::sqrt(w / (2.0 * kEnvelopeFrames));
    return out;
}

int compare(const std::string& a_path, const std::string& b_path) {
    const std::vector<double> a = envelope(a_path), b = envelope(b_path);
    if (a.empty() || b.empty()) return std::fprintf(stderr, "midi to wav: a file is not a 16-bit WAV\n"), 1;
    const std::size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
    ma /= static_cast<double>(n), mb /= static_cast<double>(n);
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i)
        ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
    std::printf("loudness: the envelopes (RMS every 50 ms, %zu windows) correlate %.3f\n", n,
                aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0);
    return 0;
}

}  // namespace
}  // namespace vr::bench

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0) return vr::bench::compare(argv[2], argv[3]);
    if (argc == 4) return vr::bench::render(argv[1], argv[2], argv[3]);
    std::fprintf(stderr, "usage: vr_midi_to_wav FONT.sf2 SONG.mid OUT.wav | --compare A.wav B.wav\n");
    return 2;
}
