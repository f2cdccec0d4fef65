#pragma once
#include <cstdint>
#include <vector>

namespace vr {

class SaveReader;
class SaveWriter;

// A playing numbered sound as a saved game records it and starts it again.
struct SoundRecord {
    std::int32_t sound = 0;
    std::int32_t priority = 0;
    std::uint16_t item = 0;
    std::int32_t loops = 0;
    std::uint32_t pitch = 0;
    std::int32_t volume = 0;
    std::uint8_t group = 0;
};

// What the world and the usecode's sound calls ask of the sound player. The audio library implements
// it; the World owns the one object and may have none, and is then silent. The music state here is
// what the saved game records.
class SoundPlayer;
class SoundHooks {
public:
    // The engine's own SoundPlayer behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual SoundPlayer* implementation() { return nullptr; }
    // Pitches are 16.16 fixed point; 0 counts as this.
    static constexpr std::uint32_t pitch_normal = 0x10000;

    virtual ~SoundHooks() = default;

    // Sound effects. Starts an effect (volume clamped to 0..255) unless effects are off; true when
    // it took a slot. Group 0 are the short sounds, group 1 the loops.
    virtual bool play_sfx(std::int32_t sound, std::int32_t priority, std::uint16_t item, std::int32_t loops,
                          std::int32_t volume, std::uint32_t pitch, std::uint8_t group) = 0;
    // A pitch near the natural one (61440 up to 61440 + 8192), from the player's own generator that
    // runs on across games; its low bit also picks between a sound's variants.
    virtual std::uint32_t random_pitch() = 0;
    // Loops a sound on an item until stopped; true when it plays (or already did).
    virtual bool start_loop(std::int32_t sound, std::int32_t priority, std::uint16_t item) = 0;
    virtual bool is_playing(std::int32_t sound) const = 0;
    virtual void set_sound_volume(std::int32_t sound, std::int32_t volume) = 0;
    // Stops the sound where it plays without an item and not kept.
    virtual void stop_sound(std::int32_t sound) = 0;
    // Stops that sound of the item; a negative sound stops all of the item's sounds.
    virtual void stop_item_sound(std::int32_t sound, std::uint16_t item) = 0;
    // Stops every sound, or with `keep` every sound not marked to keep playing.
    virtual void stop_all(bool keep) = 0;
    // Stops the item's looping sounds (it left the fast area).
    virtual void stop_item_loops(std::uint16_t item) = 0;
    // The busy sounds with a number (not samples handed in), in slot order.
    virtual std::vector<SoundRecord> playing_sounds() const = 0;
    // Applies the World's music and effect switches and volumes; after the settings are read or saved.
    virtual void apply_volumes() = 0;
    // Per-step upkeep of the sounds; called last in the world step.
    virtual void tick() = 0;

    // Music requests.
    virtual void end_override_music() = 0;
    virtual void fade_out_music() = 0;
    virtual void play_music_now(std::int32_t track) = 0;
    virtual void play_override_music(std::int32_t track) = 0;
    virtual void set_map_music(std::int32_t track) = 0;
    virtual void stop_music() = 0;
    virtual void play_foe_death_music() = 0;
    virtual void play_avatar_death_music() = 0;
    // Counted: only the first suspend and the last resume reach the music.
    virtual void suspend_music() = 0;
    virtual void resume_music() = 0;

    // The saved sound state: the "SND1" record inside the world state record.
    virtual void save(SaveWriter& out) const = 0;
    // Resets, reads the record and starts its music and sounds again; a wrong tag or a cut record
    // shows as the reader's bad flag.
    virtual void reset() = 0;
    virtual void load(SaveReader& in) = 0;

    // What the music requests last settled, for readers that hold only the hooks.
    std::int32_t map_track = 0;
    std::int32_t override_track = 0;  // the override track while one plays, else 0
    std::int32_t playing_track = 0;   // the track last asked for, 0 when silent
    bool music_fading = false;
};

}  // namespace vr
