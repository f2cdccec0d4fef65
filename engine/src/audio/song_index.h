#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vr {

// One song named by the music archive's index.
struct SongEntry {
    std::string name;  // lower-cased
    std::int32_t number = 0;
    std::int32_t value1 = 0;  // two further numbers of the line, unused by playback
    std::int32_t value2 = 0;
};

// The song index of the music archive: the songs and, per pair of songs, which transition
// fragment to play for each measure of the song being left.
struct SongIndex {
    std::vector<SongEntry> songs;
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::int32_t>> transitions;

    // The list entry for `measure` (1-based) of the pair, or 0 when there is none. A positive
    // result n names fragment n − 1 played after the song stops; a negative −n names fragment
    // n − 1 played over the song at double speed.
    std::int32_t find_transition(std::int32_t from, std::int32_t to, std::int32_t measure) const;
};

// Reads the index text (replacing what `index` held); true when at least one song line was read.
bool parse_song_index(std::span<const std::uint8_t> text, SongIndex& index);

}  // namespace vr
