#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/sample.h"
#include "world/sound_hooks.h"
#include "world/world_roles.h"

namespace vr {

class AudioMixer;

// One playing sound of the player; slot i always plays on mixer channel i.
struct SoundSlot {
    std::int32_t sound = 0;     // SOUND.FLX entry; -1 for a sample handed in by play_sample
    std::int32_t priority = 0;  // a new sound may take the slot of a busy one of lower priority
    std::int32_t loops = 0;     // 0 or 1 once, n > 1 n times, negative until stopped
    std::int32_t volume = 0;    // 0..255
    std::int32_t channel = -1;  // the slot's own number while busy, -1 while free
    std::int32_t owner_tag = -1;
    std::uint16_t item = 0;         // the object making the sound, 0 for none
    std::uint32_t pitch = 0x10000;  // 16.16 fixed point, 0 counts as 1.0
    double remaining = 0;           // seconds left; -1 while it plays until stopped
    std::uint8_t group = 0;         // 0: slots 0..15, 1: slots 16..19
    bool keep = false;              // survives stop_all(true) and stop_sound
    std::int32_t left = 0;          // the volumes last given to the mixer
    std::int32_t right = 0;
    std::int32_t held_left = -1;  // once the item is gone, the volumes it had then
    std::int32_t held_right = -1;
    std::shared_ptr<const Sample> sample;

    bool busy() const { return channel >= 0; }
};

// The world's front end to the mixer: which sound plays on which channel and how loud, the decoded
// sound cache, and the music requests. Main thread only; the mixer's calls take its own lock. The
// game's set-up (game/game_world.h) gives the World one.
class SoundPlayer : public SoundHooks {
public:
    SoundPlayer* implementation() override { return this; }
    static constexpr std::size_t slot_count = 20;
    // Group 0 sounds use slots 0..15; group 1 (the loops) slots 16..19.
    static constexpr std::size_t group1_first = 16;
    static constexpr std::uint32_t pitch_seed = 0x2545F491;

    SoundPlayer(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                WorldScreen& screen, WorldSettings& settings)
        : objects(objects), processes(processes), features(features), screen(screen), settings(settings) {}
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    ~SoundPlayer() override = default;

    // Sound effects (sound_effects.cpp).
    // Keeps the mixer (not owned, may be null), hands it MUSIC.FLX when that has entries, and
    // applies the volumes.
    void attach_mixer(AudioMixer* mixer);
    AudioMixer* attached_mixer() const { return m_mixer; }
    // Gives the mixer the world's music and effect volumes (0 for a switched-off kind).
    void apply_volumes() override;
    // The decoded sound of that SOUND.FLX entry, decoded on first use and cached; empty for no
    // such entry or data that does not decode (which logs "sound %d: bad Sonarc data" each time).
    std::shared_ptr<const Sample> sample_for(std::int32_t sound);
    // A pitch from 61440 to 61440 + 8192 by a xorshift generator that runs on across games.
    std::uint32_t random_pitch() override;
    // Starts an effect in a slot of its group (volume clamped to 0..255); true when it took one.
    bool play_sfx(std::int32_t sound, std::int32_t priority, std::uint16_t item, std::int32_t loops,
                  std::int32_t volume, std::uint32_t pitch, std::uint8_t group) override;
    // Plays a sample handed in (a movie's), kept by stop_all(true); true when it took a slot. A
    // refused sample stays with the caller.
    bool play_sample(std::shared_ptr<const Sample> sample, std::int32_t priority, std::int32_t volume,
                     std::int32_t owner_tag);
    // Loops a sound on an item until stopped, in slots 16..19; true when it plays (or already did).
    bool start_loop(std::int32_t sound, std::int32_t priority, std::uint16_t item) override;
    bool is_playing(std::int32_t sound) const override;
    void set_sound_volume(std::int32_t sound, std::int32_t volume) override;
    // Stops the sound where it plays without an item and not kept.
    void stop_sound(std::int32_t sound) override;
    // Stops that sound of the item; a negative sound stops all of the item's sounds.
    void stop_item_sound(std::int32_t sound, std::uint16_t item) override;
    void stop_tagged(std::int32_t owner_tag);
    // Stops every slot, or with `keep` every slot not marked to keep playing.
    void stop_all(bool keep) override;
    void stop_item_loops(std::uint16_t item) override;
    std::vector<SoundRecord> playing_sounds() const override;
    // Counts the sounds down, follows their items and pauses them under blocking windows; called
    // last in the world step.
    void tick() override;
    // The left and right volume of a slot from its item's place relative to the view centre.
    std::pair<std::int32_t, std::int32_t> slot_volume(const SoundSlot& slot) const;

    // Music requests (sound_player.cpp). The map music of the current place is kept apart from
    // override music (combat, death, scripted cues); each call reaches the mixer when one is
    // attached, and the members change either way.
    // Map music: the track modulo 128 as the world stages swap it; played at once, or queued
    // behind a queued track, and only remembered while override music plays.
    void set_map_music(std::int32_t track) override;
    void stop_music() override;
    // Override music; 0 plays silence and leaves override off.
    void play_override_music(std::int32_t track) override;
    // The foe's death cue, then the combat music queued behind it.
    void play_foe_death_music() override;
    // Back to the map music, queued behind a queued track, else at once.
    void end_override_music() override;
    void play_avatar_death_music() override;
    // Plays the track at once with an empty queue (credits, movies); override stays as it is.
    void play_music_now(std::int32_t track) override;
    void fade_out_music() override;
    void suspend_music() override;
    void resume_music() override;

    // The "SND1" record: map music, override, current and queued track as the mixer reports them,
    // and the busy slots that play a numbered sound. The suspend count is never saved.
    void save(SaveWriter& out) const override;
    // Stops every sound and the music and lifts every suspension.
    void reset() override;
    void load(SaveReader& in) override;

    bool movie_mode = false;    // blocking windows do not pause effects while a movie plays
    bool movie_paused = false;  // the movie's skip prompt pauses effects
    WorldObjects& objects;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldScreen& screen;
    WorldSettings& settings;
    std::array<SoundSlot, slot_count> slots{};
    bool effects_paused = false;    // the pause last given to the mixer
    std::uint64_t sfx_started = 0;  // sounds that took a slot, for the tests and debug tools

    // What the mixer was last given.
    std::int32_t music_volume = 255;
    std::int32_t sfx_volume = 255;

    // The music requests' state.
    std::int32_t map_music = 0;      // the current place's track, 0..127
    bool override_on = false;        // override music plays
    std::int32_t current_music = 0;  // the track last asked of the mixer
    std::int32_t queued_music = 0;   // queued behind the current one, 0 for none
    std::int32_t suspend_count = 0;  // open suspensions (menus)

private:
    // Plays the map music, or queues it behind a queued track.
    void request_map_music();
    // Copies the music state to the hooks' readouts.
    void publish_music();

    bool start_slot(SoundSlot request);
    void stop_slot(std::size_t slot);

    AudioMixer* m_mixer = nullptr;
    std::vector<std::shared_ptr<const Sample>> m_cache;
    std::uint32_t m_pitch_state = pitch_seed;
};

// The World's sound player; null when the World has none or another kind of sound.
SoundPlayer* sound_player_of(WorldFeatures& world);
const SoundPlayer* sound_player_of(const WorldFeatures& world);

}  // namespace vr
