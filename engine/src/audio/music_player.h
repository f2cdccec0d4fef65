#pragma once
#include <cstdint>
#include <vector>

#include "audio/xmidi.h"

namespace vr {

// Receives the MIDI channel messages a sequencer sends.
class MidiSink {
public:
    virtual ~MidiSink() = default;
    virtual void midi_message(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) = 0;
};

// One XMIDI sequencer: plays a sequence at 120 ticks a second times its tempo, keeping the
// note-offs that the file's note lengths imply and the file's loop controllers.
class MusicPlayer {
public:
    // Most loops open at once; a deeper loop start overwrites the innermost.
    static constexpr std::size_t kMaxLoops = 4;
    // Events one advance may handle, bounding the work of a malformed or endlessly looping sequence.
    static constexpr int kMaxEventsPerAdvance = 100000;

    struct PendingNote {
        double off_time = 0;
        std::uint8_t channel = 0;
        std::uint8_t key = 0;
    };
    struct OpenLoop {
        std::uint64_t event_index = 0;
        std::int32_t count = 0;
    };

    double tempo = 1.0;
    bool loop = true;
    const XmidiSequence* sequence = nullptr;  // not owned; null when idle
    std::uint64_t event_index = 0;
    double now = 0;
    double next_time = 0;
    std::vector<PendingNote> pending;
    std::vector<OpenLoop> loops;
    std::int32_t marker = 0;  // the last controller 119: the measure the song is in
    bool ended = false;

    // Starts `seq` at `start_index` (clamped to the last event); a sequence without events leaves
    // the player idle. With a start index of 0 the first event's delay is waited for first.
    void start(const XmidiSequence* seq, std::uint64_t start_index = 0);
    // Plays `ticks` (times the tempo) of the sequence into `sink`. A sequence that handles more than
    // twice its events (plus eight) without time passing cycles in no time: its notes stop and it
    // ends, so a damaged song costs a few times its events and not the cap.
    void advance(double ticks, MidiSink& sink);
    // Sends the note-off of every sounding note; the sequence stays.
    void stop(MidiSink& sink);
    // Stops and forgets the sequence.
    void clear(MidiSink& sink);
    // Sends the programs, pitch bends and controllers of the events before the current one, so a
    // song started at a branch point sounds as it would have there.
    void replay_controllers(MidiSink& sink) const;

private:
    void note_off(const PendingNote& note, MidiSink& sink);
};

}  // namespace vr
