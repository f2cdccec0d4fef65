#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "audio/music_sequencer.h"
#include "audio/sample.h"

namespace vr {

class Flex;

// One of the mixer's sound-effect channels; free while it holds no sample.
struct MixerChannel {
    std::shared_ptr<const Sample> sample;
    std::uint64_t position = 0;  // 32.32 fixed point index into the sample values
    std::uint64_t step = 0;      // 32.32 fixed point advance per output frame
    std::int32_t loops = 0;      // 0 or 1 once, n > 1 n times, negative until stopped
    std::int32_t left = 0;       // 0..255 as given, not clamped
    std::int32_t right = 0;
};

// All sound and music of a run, mixed into 16-bit stereo on SDL's audio thread. Every operation
// takes the one lock, so the main thread never sees a channel half-written by the audio thread.
class AudioMixer {
public:
    static constexpr std::int32_t kDefaultRate = 44100;
    static constexpr std::int32_t kChannels = 20;

    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The rate the mixer renders at, in Hz.
    std::int32_t output_rate() const;
    // Sets the output rate (below 1 means 44100) and recomputes the step of every playing channel.
    void set_output_rate(std::int32_t rate);

    // Sound effects (mixer_channels.cpp).
    // Plays `sample` on the channel from its start, replacing what the channel played. Ignored for
    // a channel outside 0..19 or a missing or empty sample. `pitch` is 16.16 fixed point, 0 is 1.0.
    void play_sample(std::int32_t channel, std::shared_ptr<const Sample> sample, std::int32_t loops,
                     std::uint32_t pitch, std::int32_t left, std::int32_t right);
    // Frees the channel (ignored outside 0..19).
    void stop_channel(std::int32_t channel);
    // Changes a channel's volumes in place (ignored outside 0..19).
    void set_channel_volume(std::int32_t channel, std::int32_t left, std::int32_t right);
    // While set, the channels neither sound nor advance.
    void set_sfx_paused(bool paused);
    // Both clamped to 0..255.
    void set_sfx_volume(std::int32_t volume);
    void set_music_volume(std::int32_t volume);
    // A copy of the channel's state, for the tests and the debug tools; a free channel outside 0..19.
    MixerChannel channel(std::int32_t channel) const;

    // Builds a synthesizer from a SoundFont 2 file in memory and puts it in place of the one held.
    // The file is read without the lock, so the audio thread plays on meanwhile. False, with the
    // old synthesizer kept, when the bytes are not a loadable SoundFont.
    bool load_soundfont(std::span<const std::uint8_t> bytes);
    bool has_soundfont() const;

    // Music (the sequencer's operations under the lock).
    // Attaches MUSIC.FLX (not owned; it must outlive the mixer's use of it) before any music plays.
    void set_music_flex(const Flex* music);
    // Requests music track `track`, through a transition when the song index names one; 0 stops.
    void play_music(std::int32_t track);
    // Plays `track` when the current song reaches its end (0: the song loops again).
    void queue_music(std::int32_t track);
    void clear_music_queue();
    // Fades the music out over 1.5 seconds, then stops it.
    void fade_out_music();
    // Stops the music, remembering its track and queue; a second suspend does nothing.
    void suspend_music();
    // Starts the remembered track again from its beginning or next branch.
    void resume_music();
    // The track asked for (the remembered one while suspended), and the queued one.
    std::int32_t current_music() const;
    std::int32_t queued_music() const;
    // While set, the music neither sounds nor advances.
    void set_music_paused(bool paused);

    // Adds `frames` stereo frames (2 × frames values) of sound effects and music to `samples`,
    // through a soft limiter above ±24576. The buffer is added to, so callers hand in zeroes.
    void mix(std::int16_t* samples, std::int32_t frames);

private:
    // Adds the channels to the accumulator; called with the lock held.
    void mix_channels(std::int32_t* acc, std::int32_t frames);
    // Adds the music to the accumulator; called with the lock held.
    void render_music(std::int32_t* acc, std::int32_t frames);

    mutable std::mutex m_lock;
    std::int32_t m_rate = kDefaultRate;
    std::array<MixerChannel, kChannels> m_channels{};
    bool m_sfx_paused = false;
    std::int32_t m_music_volume = 255;
    std::int32_t m_sfx_volume = 255;

    bool m_music_paused = false;
    MusicSequencer m_music;
};

// The limiter applied to every mixed value: unchanged up to ±24576, bent softly beyond so that no
// sum comes out past ±32766.
std::int16_t soft_limit(std::int64_t sum);

}  // namespace vr
