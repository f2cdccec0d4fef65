#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vr::bench {

// The sequencer's rate: at tempo 1 one tick is 1/120 s, and the MIDI file is written to match.
constexpr int kSongTicksPerSecond = 120;

// One event of the benchmark's song at an absolute tick. A note-on carries its length in ticks;
// its note-off is implied (XMIDI) or written out (standard MIDI file).
struct SongEvent {
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint32_t duration = 0;
};

// A General MIDI band piece of `seconds` length: piano, strings, bass, flute, brass, guitar and
// drums over a four-chord loop, with volume, pan, expression and pitch-bend changes. The same
// every call. No key is struck again on its channel while it still sounds, so both sequencers
// end every note where the list says.
std::vector<SongEvent> make_song(int seconds);

// The song as an XMIDI file (FORM XDIR and CAT XMID around one sequence).
std::vector<std::uint8_t> song_xmidi(const std::vector<SongEvent>& song);

// The song as a standard MIDI file, format 0, whose ticks last 1/120 s.
std::vector<std::uint8_t> song_midi_file(const std::vector<SongEvent>& song);

// A standard MIDI file (format 0 or 1, metrical time) read into song events at the song's tick rate,
// tempo changes followed; note-offs pair with the oldest sounding note-on of their channel and key.
// Empty, with `error` saying why, for a file that is not one or is damaged.
std::optional<std::vector<SongEvent>> read_midi_file(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace vr::bench
