#include "audio/sound_player.h"

#include <algorithm>

#include "world/world.h"

namespace vr {

void SoundPlayer::apply_volumes() {
    music_volume = world.music ? world.music_volume : 0;
    sfx_volume = world.sfx ? world.sfx_volume : 0;
    if (!world.music) playing_track = 0;
}

void SoundPlayer::end_override_music() {
    override_track = 0;
    playing_track = world.music ? map_track : 0;
}

void SoundPlayer::fade_out_music() {
    music_fading = true;
}

bool SoundPlayer::is_playing(std::int32_t sound) const {
    return std::any_of(slots.begin(), slots.end(),
                       [&](const Slot& s) { return s.active && s.sound == sound; });
}

void SoundPlayer::play_music_now(std::int32_t track) {
    music_fading = false;
    playing_track = world.music ? track : 0;
}

void SoundPlayer::play_override_music(std::int32_t track) {
    override_track = track;
    playing_track = world.music ? track : 0;
}

bool SoundPlayer::play_sfx(std::int32_t sound, std::int32_t priority, std::uint16_t item, std::int32_t loops,
                           std::int32_t volume, std::int32_t pitch, std::uint32_t flags) {
    if (!world.sfx) return false;
    Slot* slot = nullptr;
    for (auto& s : slots)
        if (!s.active) {
            slot = &s;
            break;
        }
    if (!slot) {
        auto lowest = std::min_element(slots.begin(), slots.end(),
                                       [](const Slot& a, const Slot& b) { return a.priority < b.priority; });
        if (lowest->priority > priority) return false;
        slot = &*lowest;
    }
    *slot = Slot{true,  sound, priority,          item, loops, std::clamp(volume, 0, 255), pitch,
                 flags, false, placeholder_length};
    ++sfx_started;
    return true;
}

void SoundPlayer::set_map_music(std::int32_t track) {
    map_track = track;
    if (override_track == 0) playing_track = world.music ? track : 0;
}

void SoundPlayer::set_sound_volume(std::int32_t sound, std::int32_t volume) {
    for (auto& s : slots)
        if (s.active && s.sound == sound) s.volume = std::clamp(volume, 0, 255);
}

void SoundPlayer::start_loop(std::int32_t sound, std::int32_t priority, std::uint16_t item) {
    for (const auto& s : slots)
        if (s.active && s.sound == sound && s.item == item && s.loops < 0) return;
    play_sfx(sound, priority, item, -1, 255, pitch_normal, 0);
}

void SoundPlayer::stop_all(bool keep) {
    for (auto& s : slots)
        if (!keep || !s.keep) s.active = false;
}

void SoundPlayer::stop_item_loops(std::uint16_t item) {
    for (auto& s : slots)
        if (s.active && s.item == item && s.loops < 0) s.active = false;
}

void SoundPlayer::stop_item_sound(std::int32_t sound, std::uint16_t item) {
    for (auto& s : slots)
        if (s.active && s.item == item && (sound < 0 || s.sound == sound)) s.active = false;
}

void SoundPlayer::stop_music() {
    playing_track = 0;
    music_fading = false;
}

void SoundPlayer::stop_sound(std::int32_t sound) {
    for (auto& s : slots)
        if (s.active && s.item == 0 && s.sound == sound) s.active = false;
}

void SoundPlayer::tick() {
    for (auto& s : slots) {
        if (!s.active || s.loops < 0) continue;
        if (--s.remaining > 0) continue;
        if (s.loops > 0) {
            --s.loops;
            s.remaining = placeholder_length;
        } else {
            s.active = false;
        }
    }
}

}  // namespace vr
