// --export-sound: one sound effect, or a stretch of one music track, written as a WAV file.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/sonarc.h"
#include "audio/wav_writer.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"
#include "shell/data_paths.h"
#include "shell/one_shot_tools.h"

namespace vr {

namespace {

constexpr std::int32_t kMusicRate = 22050;
constexpr double kDefaultMusicSeconds = 30.0;

// "TOPIC: Could not save FILE: REASON"; the tool's exit code.
int report_failed_write(const char* topic, const std::string& file, const std::string& error) {
    log_line("%s: %s", topic, could_not_save(file, error).c_str());
    return 1;
}

int export_effect(const GameData& game_data, const std::string& spec) {
    // strtol stops at the colon, so "12:out.wav" gives sound 12 and the file "out.wav".
    const long number = std::strtol(spec.c_str(), nullptr, 10);
    const std::size_t colon = spec.find(':');
    Sample sample;
    // A number outside the archive is never looked up: `entry` stays empty, and the test below
    // refuses it with the same message as a missing colon or data that does not decode.
    const bool known = number >= 0 && static_cast<unsigned long>(number) < game_data.sound.count();
    std::span<const std::uint8_t> entry;
    if (known) entry = game_data.sound.entry(static_cast<std::uint32_t>(number));
    if (colon == std::string::npos || entry.empty() || !decode_sonarc(entry.data(), entry.size(), sample)) {
        log_line("no sound %ld", number);
        return 1;
    }
    const std::string file = spec.substr(colon + 1);
    std::vector<std::int16_t> values(sample.samples.size());
    // Unsigned 8-bit samples centred on 128 become signed 16-bit ones: 128 gives 0, 0 gives -32768
    // and 255 gives 32512.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int16_t>((sample.samples[i] - 128) * 256);
    if (std::string error; !write_wav(file, values.data(), values.size(), 1, sample.rate, &error))
        return report_failed_write("sound", file, error);
    log_line("wrote sound %ld (%zu samples, %d Hz) to %s", number, values.size(), sample.rate,
             file.c_str());
    return 0;
}

int export_music(const GameData& game_data, const std::string& spec, const std::string& soundfont) {
    // "mT:SECS:FILE" or "mT:FILE".
    const std::int32_t track = static_cast<std::int32_t>(std::strtol(spec.c_str() + 1, nullptr, 10));
    // One colon leaves the default length; two put the seconds between them. "m3:out.wav" writes
    // 30 seconds of track 3, "m3:12.5:out.wav" writes 12.5. A file name with a colon of its own
    // therefore needs the seconds in front.
    const std::size_t first = spec.find(':');
    const std::size_t second = first == std::string::npos ? first : spec.find(':', first + 1);
    double seconds = kDefaultMusicSeconds;
    std::string file = first == std::string::npos ? spec : spec.substr(first + 1);
    if (second != std::string::npos) {
        const std::string text = spec.substr(first + 1, second - first - 1);
        char* end = nullptr;
        seconds = std::strtod(text.c_str(), &end);
        // The whole text must be a number, so "10s" is refused because strtod stops at the "s".
        // isfinite is needed for NaN, which passes both comparisons.
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
            seconds > kMostExportSeconds) {
            log_line("--export-sound %s: the seconds must be a number above 0 and at most %.0f",
                     spec.c_str(), kMostExportSeconds);
            return 1;
        }
        file = spec.substr(second + 1);
    }
    // A mixer of its own, so the export needs neither a sound device nor the running game. Without
    // a usable SoundFont there is nothing to render with, and the export fails before a file is
    // written.
    AudioMixer mixer;
    mixer.set_output_rate(kMusicRate);
    std::vector<std::uint8_t> bytes;
    if (soundfont.empty() || !read_file_bytes(soundfont, bytes) || !mixer.load_soundfont(bytes)) {
        log_line("no SoundFont");
        return 1;
    }
    mixer.set_music_flex(&game_data.music);
    mixer.play_music(track);
    // The length is fixed before mixing, and one call renders it all into memory: 30 seconds are
    // 661500 frames, or 1323000 interleaved stereo values. The bound on the seconds keeps the
    // frame count within the 32-bit argument of `mix`.
    const auto frames = static_cast<std::size_t>(seconds * kMusicRate);
    std::vector<std::int16_t> values(2 * frames, 0);
    mixer.mix(values.data(), static_cast<std::int32_t>(frames));
    if (std::string error; !write_wav(file, values.data(), frames, 2, kMusicRate, &error))
        return report_failed_write("music", file, error);
    log_line("wrote music track %d (%.0f s) to %s", track, seconds, file.c_str());
    return 0;
}

}  // namespace

int run_export_sound(const GameData& game_data, const std::string& spec, const std::string& soundfont) {
    // Only the first letter decides: "m" selects a music track, and anything else is read as an
    // effect number.
    if (!spec.empty() && spec[0] == 'm') return export_music(game_data, spec, soundfont);
    return export_effect(game_data, spec);
}

}  // namespace vr
