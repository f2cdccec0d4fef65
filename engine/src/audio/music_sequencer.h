#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "audio/music_player.h"
#include "audio/song_index.h"
#include "audio/synth.h"
#include "audio/xmidi.h"

namespace vr {

class Flex;

// The music of the mixer: the archive's songs and transitions, the two sequencers, the queue,
// fades and suspension, and the synthesizer that sounds it. It has no lock of its own: the mixer
// calls every operation with its mutex held.
class MusicSequencer : private MidiSink {
public:
    enum State : int { kIdle = 0, kPlaying = 1, kTransition = 2, kOverlaid = 3 };
    // Sequencer ticks per second at tempo 1.
    static constexpr double kTicksPerSecond = 120.0;
    // Archive entries: the song index and the transition fragments.
    static constexpr std::uint32_t kIndexEntry = 0;
    static constexpr std::uint32_t kTransitionEntry = 258;
    static constexpr std::int32_t kLastTrack = 127;

    MusicSequencer();
    MusicSequencer(const MusicSequencer&) = delete;
    MusicSequencer& operator=(const MusicSequencer&) = delete;

    // Replaces the synthesizer (null: silent music) and resets it at `output_rate`.
    void install_synth(std::unique_ptr<Synth> synth, std::int32_t output_rate);
    Synth* synth() { return m_synth.get(); }
    bool has_synth() const { return m_synth != nullptr; }
    // Renders at `output_rate` from now on; a synthesizer in place goes on at that rate.
    void set_output_rate(std::int32_t output_rate);

    // Attaches MUSIC.FLX (not owned; may be null), reading its song index and transitions.
    void set_music_flex(const Flex* music);
    void play_music(std::int32_t track) { request_music(track); }
    void queue_music(std::int32_t track);
    void clear_music_queue();
    void fade_out_music(std::int32_t output_rate);
    void suspend_music();
    void resume_music();
    std::int32_t current_music() const { return suspended_track >= 0 ? suspended_track : requested_track; }
    std::int32_t queued_music() const { return queued_track; }

    // Adds `frames` frames of the music at `volume` (0..255) to the stereo accumulator.
    void render_music(std::int32_t* accumulator, std::int32_t frames, std::int32_t volume);

    // Starts track n at once (no transition); idle when it has no sequence.
    void start_track(std::int32_t track);
    void request_music(std::int32_t track);
    // The first sequence of a track, parsed on first use; null when it has none.
    const XmidiSequence* track_sequence(std::int32_t track);

    const Flex* archive = nullptr;
    SongIndex song_index;
    std::map<std::int32_t, std::vector<XmidiSequence>> track_cache;
    std::vector<XmidiSequence> transitions;
    std::map<std::int32_t, std::int32_t> branch_counters;
    MusicPlayer player_a;
    MusicPlayer player_b;
    int state = kIdle;
    std::int32_t current_track = 0;
    std::int32_t requested_track = 0;
    std::int32_t queued_track = 0;
    std::int32_t after_transition_track = 0;
    std::int32_t suspended_track = -1;
    std::int32_t suspended_queued_track = 0;
    std::int64_t fade_length = 0;
    std::int64_t fade_remaining = 0;

private:
    void midi_message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) override;
    void stop_all();
    std::unique_ptr<Synth> m_synth;
    std::int32_t m_output_rate = 44100;
    std::int16_t m_block[2 * Synth::kBlockFrames] = {};
};

}  // namespace vr
