#pragma once
// The sound player's part of the save image, kept by the world until the sound player writes it.
namespace vr {

class SaveReader;
class SaveWriter;
class SoundPlayer;

// Appends the "SND1" record: map music, override, current and queued track, and the busy slots
// that play a numbered sound (23 bytes each).
void save_sound_record(SaveWriter& out, const SoundPlayer& sound);
// Resets the player, then reads the record and starts its music and sounds again (at most 64). A
// wrong tag or a cut record shows as the reader's bad flag.
void load_sound_record(SaveReader& in, SoundPlayer& sound);
// Stops every sound and clears the music state.
void reset_sound(SoundPlayer& sound);

}  // namespace vr
