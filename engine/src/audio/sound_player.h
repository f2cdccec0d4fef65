#pragma once
#include <array>
#include <cstdint>
#include <random>

namespace vr {

class World;

// The world's sound effects and music requests. For now without a mixer: it keeps the slots and
// music state that the world and scripts query, and a played effect holds its slot for a fixed
// number of steps in place of its real length.
class SoundPlayer {
public:
    static constexpr std::size_t slot_count = 20;
    // Steps a one-shot effect holds its slot until samples give real lengths.
    static constexpr std::int32_t placeholder_length = 30;
    static constexpr std::int32_t pitch_normal = 0x10000;

    struct Slot {
        bool active = false;
        std::int32_t sound = -1;
        std::int32_t priority = 0;
        std::uint16_t item = 0;
        std::int32_t loops = 0;  // -1 forever
        std::int32_t volume = 0;
        std::int32_t pitch = pitch_normal;
        std::uint32_t flags = 0;
        bool keep = false;  // survives stop_all with the keep flag
        std::int32_t remaining = 0;
    };

    explicit SoundPlayer(World& world) : world(world) {}
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Takes the world's music and effect switches and volumes.
    void apply_volumes();
    void end_override_music();
    void fade_out_music();
    bool is_playing(std::int32_t sound) const;
    void play_music_now(std::int32_t track);
    void play_override_music(std::int32_t track);
    // Starts an effect unless effects are off or no slot can be had (a busy slot of lower or
    // equal priority is taken over); volume is clamped to 0..255. Returns whether it started.
    bool play_sfx(std::int32_t sound, std::int32_t priority, std::uint16_t item, std::int32_t loops,
                  std::int32_t volume, std::int32_t pitch, std::uint32_t flags);
    void set_map_music(std::int32_t track);
    void set_sound_volume(std::int32_t sound, std::int32_t volume);
    // Loops a sound on an item forever unless that loop already plays on it.
    void start_loop(std::int32_t sound, std::int32_t priority, std::uint16_t item);
    // Stops every slot, or with `keep` every slot not marked to keep playing.
    void stop_all(bool keep);
    void stop_item_loops(std::uint16_t item);
    // Stops that sound of the item; a negative sound stops all of the item's sounds.
    void stop_item_sound(std::int32_t sound, std::uint16_t item);
    void stop_music();
    // Stops the sound where it plays without an item.
    void stop_sound(std::int32_t sound);
    // Ages the slots; called last in the world step.
    void tick();
    // A value of the player's own random source, for pitch variations and sound choices.
    std::uint32_t random_pitch() { return m_random(); }

    World& world;
    std::array<Slot, slot_count> slots{};
    std::int32_t map_track = 0;
    std::int32_t override_track = 0;  // 0 when none
    std::int32_t playing_track = 0;   // 0 when silent
    bool music_fading = false;
    // What the mixer was last given.
    std::int32_t music_volume = 255;
    std::int32_t sfx_volume = 255;
    std::uint64_t sfx_started = 0;

private:
    std::minstd_rand m_random{1};
};

}  // namespace vr
