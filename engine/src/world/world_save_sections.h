#pragma once
// The sound player's part of the save image, at its place in the world state record. Each takes
// the World's sound, which writes and reads its own record; a silent World (null) writes the
// record of a player with nothing playing and reads past one.
namespace vr {

class SaveReader;
class SaveWriter;
class SoundHooks;

// Appends the "SND1" record: map music, override, current and queued track, and the busy slots
// that play a numbered sound (23 bytes each).
void save_sound_record(SaveWriter& out, const SoundHooks* sound);
// Resets the player, then reads the record and starts its music and sounds again (at most 64). A
// wrong tag or a cut record shows as the reader's bad flag.
void load_sound_record(SaveReader& in, SoundHooks* sound);
// Stops every sound and clears the music state.
void reset_sound(SoundHooks* sound);

}  // namespace vr
