#pragma once
#include <cstdint>
#include <mutex>
#include <span>

namespace vr {

class Flex;

// All sound and music of a run, mixed on SDL's audio thread. Every operation takes the one lock.
// This first form mixes silence: it keeps the output rate, checks that a SoundFont is one, and
// remembers the music requests, so that start-up and the tools can drive it as they will later.
class AudioMixer {
public:
    static constexpr std::int32_t kDefaultRate = 44100;

    AudioMixer() = default;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The rate the mixer renders at, in Hz.
    std::int32_t output_rate() const;
    // Sets the output rate; a rate below 1 means 44100.
    void set_output_rate(std::int32_t rate);

    // Takes a SoundFont 2 file from memory, replacing the one held. False, with the old one kept,
    // when the bytes are not a SoundFont 2 file (no RIFF "sfbk" header of a size that fits).
    bool load_soundfont(std::span<const std::uint8_t> bytes);
    bool has_soundfont() const;

    // Attaches MUSIC.FLX (not owned; it must outlive the mixer's use of it).
    void set_music_flex(const Flex* music);
    // Requests music track `track`; 0 stops the music.
    void play_music(std::int32_t track);
    std::int32_t music_track() const;
    // While set, the music is not rendered.
    void set_music_paused(bool paused);

    // Fills `frames` stereo sample frames (2 × frames values) of `samples` with the mixed output.
    void mix(std::int16_t* samples, std::int32_t frames);

private:
    mutable std::mutex m_lock;
    std::int32_t m_rate = kDefaultRate;
    bool m_soundfont = false;
    const Flex* m_music = nullptr;
    std::int32_t m_track = 0;
    bool m_music_paused = false;
};

}  // namespace vr
