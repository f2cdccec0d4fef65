#pragma once
#include <cstdint>

#include "samples/flex_writer.h"

namespace vr::kit {

struct SampleGameDesc;

// The sample game's one song, "theme": its track number is the byte value of its letter in the
// song index, 'A'.
inline constexpr std::uint8_t kSampleSongTrack = 'A';

// The song as an XMIDI file: a short looping tune of a few seconds on the first General MIDI piano.
Bytes sample_song();
// MUSIC.FLX: the song index text as entry 0 and the song as track kSampleSongTrack.
FlexDesc sample_music();
// Puts MUSIC.FLX into the game and has the room's plain egg ask for the song when it hatches,
// reaching far enough to hatch where the Avatar starts.
void add_sample_music(SampleGameDesc& game);

}  // namespace vr::kit
