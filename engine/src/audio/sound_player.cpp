#include "audio/sound_player.h"

#include <algorithm>

#include "world/world.h"

namespace vr {

void SoundPlayer::end_override_music() {
    override_track = 0;
    playing_track = world.music ? map_track : 0;
}

void SoundPlayer::fade_out_music() {
    music_fading = true;
}

void SoundPlayer::play_music_now(std::int32_t track) {
    music_fading = false;
    playing_track = world.music ? track : 0;
}

void SoundPlayer::play_override_music(std::int32_t track) {
    override_track = track;
    playing_track = world.music ? track : 0;
}

void SoundPlayer::set_map_music(std::int32_t track) {
    map_track = track;
    if (override_track == 0) playing_track = world.music ? track : 0;
}

void SoundPlayer::stop_music() {
    playing_track = 0;
    music_fading = false;
}

SoundPlayer* sound_player_of(World& world) {
    return dynamic_cast<SoundPlayer*>(world.sound.get());
}

const SoundPlayer* sound_player_of(const World& world) {
    return dynamic_cast<const SoundPlayer*>(world.sound.get());
}

}  // namespace vr
