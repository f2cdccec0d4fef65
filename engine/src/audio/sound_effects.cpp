/*
 * Plays sound effects on a fixed set of slots, one per mixer channel. A request from play_sfx,
 * start_loop or play_sample becomes a filled SoundSlot, and start_slot finds it a free place or
 * takes one from a less important sound. From then on tick counts its time down, follows the item
 * that makes it and hands fresh volumes to the mixer. Slots are filled and timed even with no
 * mixer attached, so queries such as is_playing work without sound output.
 */
#include <algorithm>

#include "audio/audio_mixer.h"
#include "audio/sonarc.h"
#include "audio/sound_player.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "world/story_hooks.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_settings.h"

namespace vr {

namespace {

// The game time one tick takes off each timed sound; the countdown matches real time only while
// tick runs 30 times a second.
constexpr double kStepSeconds = 1.0 / 30.0;
// Pitch jitter: 15/16 of the natural speed plus up to 1/8.
constexpr std::uint32_t kPitchLow = 61440;
// One more than 8192, because it is used as a modulus: the remainder then runs from 0 to 8192
// inclusive.
constexpr std::uint32_t kPitchSpread = 8193;
// Screen pixels to the side at which a sound is fully in one ear, and (squared, × 256) the
// distance at which it falls silent: 350 pixels.
constexpr std::int32_t kPanWidth = 160;
constexpr std::int64_t kSilentDistance2x256 = 256LL * 350 * 350;
constexpr std::int64_t kSilentDistance2 = 350LL * 350;

std::size_t first_slot(std::uint8_t group) {
    return group == 0 ? 0 : SoundPlayer::group1_first;
}

}  // namespace

// Slots that are already busy are not started on the new mixer; only the music archive and the
// volumes are handed over.
void SoundPlayer::attach_mixer(AudioMixer* mixer) {
    m_mixer = mixer;
    if (!m_mixer) return;
    const Flex& music = objects.game_data.music;
    m_mixer->set_music_flex(music.count() > 0 ? &music : nullptr);
    apply_volumes();
}

// The volumes are stored before the mixer check, so the members are right even when nothing is
// attached.
void SoundPlayer::apply_volumes() {
    music_volume = settings.music ? settings.music_volume : 0;
    sfx_volume = settings.sfx ? settings.sfx_volume : 0;
    if (!m_mixer) return;
    m_mixer->set_music_volume(music_volume);
    m_mixer->set_sfx_volume(sfx_volume);
}

// Entry 0 counts as no sound, as do negative numbers and those past the end of the archive.
std::shared_ptr<const Sample> SoundPlayer::sample_for(std::int32_t sound) {
    const Flex& flex = objects.game_data.sound;
    if (sound <= 0 || static_cast<std::uint32_t>(sound) >= flex.count()) return nullptr;
    const std::span<const std::uint8_t> entry = flex.entry(static_cast<std::uint32_t>(sound));
    if (entry.empty()) return nullptr;
    // The cache grows to its full size before a reference into it is taken, since a later resize
    // would leave that reference dangling.
    if (m_cache.size() < flex.count()) m_cache.resize(flex.count());
    std::shared_ptr<const Sample>& cached = m_cache[static_cast<std::size_t>(sound)];
    if (cached) return cached;
    auto decoded = std::make_shared<Sample>();
    // A failed decode leaves the cache entry empty, so the next request for the sound tries again.
    if (!decode_sonarc(entry.data(), entry.size(), *decoded)) {
        log_line("sound %d: bad Sonarc data", sound);
        return nullptr;
    }
    cached = std::move(decoded);
    return cached;
}

// The state must never be 0, which xorshift would map to 0 for good; a non-zero seed keeps it so.
// A remainder of 4096 gives 61440 + 4096 = 65536, the natural speed.
std::uint32_t SoundPlayer::random_pitch() {
    std::uint32_t x = m_pitch_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_pitch_state = x;
    return kPitchLow + x % kPitchSpread;
}

bool SoundPlayer::play_sfx(std::int32_t sound, std::int32_t priority, std::uint16_t item, std::int32_t loops,
                           std::int32_t volume, std::uint32_t pitch, std::uint8_t group) {
    // The stages count every request, so they hear it before anything can turn it down.
    if (features.stages && features.stages->filter_sfx(sound)) return false;
    if (!settings.sfx) return false;
    std::shared_ptr<const Sample> sample = sample_for(sound);
    if (!sample) return false;
    SoundSlot request;
    request.sound = sound;
    request.priority = priority;
    request.loops = loops;
    request.item = item;
    request.pitch = pitch;
    request.group = group;
    request.volume = std::clamp(volume, 0, 255);
    request.sample = std::move(sample);
    return start_slot(std::move(request));
}

// Goes round the stage filter and the cache. The request keeps the default group 0, plays once at
// natural speed, and carries sound −1, which keeps it out of playing_sounds and so out of saved
// games.
bool SoundPlayer::play_sample(std::shared_ptr<const Sample> sample, std::int32_t priority,
                              std::int32_t volume, std::int32_t owner_tag) {
    if (!sample || sample->samples.empty() || !settings.sfx) return false;
    SoundSlot request;
    request.sound = -1;
    request.priority = priority;
    request.volume = volume;
    request.owner_tag = owner_tag;
    request.keep = true;
    request.sample = std::move(sample);
    return start_slot(std::move(request));
}

// Asking again for a loop that already runs on the same item changes nothing, not even its
// priority, so callers may repeat the request freely.
bool SoundPlayer::start_loop(std::int32_t sound, std::int32_t priority, std::uint16_t item) {
    for (const SoundSlot& s : slots)
        if (s.busy() && s.sound == sound && s.item == item && s.loops < 0) return true;
    return play_sfx(sound, priority, item, -1, 255, pitch_normal, 1);
}

bool SoundPlayer::start_slot(SoundSlot request) {
    // Other groups are not used by any caller; refusing them keeps the slot ranges exact.
    if (request.group > 1) return false;
    const std::size_t first = first_slot(request.group);
    const std::size_t end = request.group == 0 ? group1_first : slot_count;
    // The value `end` means that no slot has been chosen yet.
    std::size_t chosen = end;
    for (std::size_t i = first; i < end && chosen == end; ++i)
        if (!slots[i].busy()) chosen = i;
    // With no free slot, the busy one of lowest priority gives way, but only if it is strictly
    // below the request. With priorities 5, 3, 3 and a request of 4, the first 3 is replaced; a
    // request of 3 would be refused.
    if (chosen == end) {
        for (std::size_t i = first; i < end; ++i)
            if (slots[i].priority < request.priority &&
                (chosen == end || slots[i].priority < slots[chosen].priority))
                chosen = i;
    }
    if (chosen == end) return false;

    // Silences the sound being replaced; for a free slot this does nothing.
    stop_slot(chosen);
    request.channel = static_cast<std::int32_t>(chosen);
    if (request.loops < 0) {
        request.remaining = -1;
    } else {
        // Playing time in seconds: samples over rate, stretched by the pitch, times the number of
        // plays. 22050 samples at 11025 Hz last 2 s; at pitch 32768 (half speed) 4 s, and with
        // three loops 12 s. A rate of 0 gives no time at all, so the next tick that is not paused
        // frees the slot.
        double d = request.sample->rate > 0
                       ? static_cast<double>(request.sample->samples.size()) / request.sample->rate
                       : 0.0;
        d *= 65536.0;
        d /= request.pitch ? request.pitch : pitch_normal;
        request.remaining = std::max(request.loops, 1) * d;
    }
    SoundSlot& slot = slots[chosen];
    slot = std::move(request);
    ++sfx_started;
    if (m_mixer) {
        std::tie(slot.left, slot.right) = slot_volume(slot);
        m_mixer->play_sample(slot.channel, slot.sample, slot.loops, slot.pitch, slot.left, slot.right);
    }
    return true;
}

// Writing a default slot sets the channel back to −1, which is what busy() tests, and lets go of
// the sample.
void SoundPlayer::stop_slot(std::size_t slot) {
    if (slot >= slot_count || !slots[slot].busy()) return;
    if (m_mixer) m_mixer->stop_channel(static_cast<std::int32_t>(slot));
    slots[slot] = SoundSlot{};
}

// A sound without an item, or whose item has no position, plays centred at full nearness.
// Otherwise the item's offset from the view centre is turned into screen pixels, which give both
// the balance and the fall-off with distance.
std::pair<std::int32_t, std::int32_t> SoundPlayer::slot_volume(const SoundSlot& slot) const {
    std::int32_t pan = 0;
    std::int32_t near = 255;
    if (slot.item != 0 && objects.objects.find(slot.item)) {
        if (const std::optional<WorldPoint> at = objects.item_position(slot.item)) {
            const WorldPoint c = screen.view_center();
            const std::int32_t dx = at->x - c.x;
            const std::int32_t dy = at->y - c.y;
            // The world is drawn at a slant: x and y run diagonally on the screen and height lifts
            // a point. An item 640 units along x from the centre lies at sx = 160, sy = 80, so pan
            // is 127 and the sound is wholly on the right.
            const std::int32_t sx = (dx - dy) / 4;
            const std::int32_t sy = (dx + dy) / 8 + (c.z - at->z);
            pan = std::clamp(sx * 127 / kPanWidth, -127, 127);
            const std::int64_t d2 = static_cast<std::int64_t>(sx) * sx + static_cast<std::int64_t>(sy) * sy;
            // Falls with the square of the distance. For sx = 160, sy = 80, d2 is 32000 and the
            // result 189; at the centre 256 is cut to 255, and beyond 350 pixels the negative
            // value becomes 0.
            near = static_cast<std::int32_t>(
                std::clamp<std::int64_t>((kSilentDistance2x256 - 256 * d2) / kSilentDistance2, 0, 255));
        }
    }
    const std::int32_t c = near * slot.volume / 256;
    // Panning only lowers the far side; the near side keeps the full value.
    std::int32_t left = c * (pan > 0 ? 127 - pan : 127) / 127;
    std::int32_t right = c * (pan < 0 ? 127 + pan : 127) / 127;
    // Rescales from a top of 255 towards 256. Through the integer divisions, full volume at the
    // centre comes out as 254.
    return {left * 256 / 255, right * 256 / 255};
}

bool SoundPlayer::is_playing(std::int32_t sound) const {
    return std::any_of(slots.begin(), slots.end(),
                       [&](const SoundSlot& s) { return s.busy() && s.sound == sound; });
}

// Only the slot changes here; the mixer hears of it when tick next works out the volume. A sound
// whose item has gone keeps its held volumes and does not react.
void SoundPlayer::set_sound_volume(std::int32_t sound, std::int32_t volume) {
    for (SoundSlot& s : slots)
        if (s.busy() && s.sound == sound) s.volume = std::clamp(volume, 0, 255);
}

// Sounds tied to an item are left alone. A one-shot that outlived its item is reached, since tick
// has set its item to 0.
void SoundPlayer::stop_sound(std::int32_t sound) {
    for (std::size_t i = 0; i < slot_count; ++i)
        if (slots[i].busy() && slots[i].sound == sound && slots[i].item == 0 && !slots[i].keep) stop_slot(i);
}

// Item 0 matches the sounds that have no item, kept ones included.
void SoundPlayer::stop_item_sound(std::int32_t sound, std::uint16_t item) {
    for (std::size_t i = 0; i < slot_count; ++i)
        if (slots[i].busy() && slots[i].item == item && (sound < 0 || slots[i].sound == sound)) stop_slot(i);
}

// Sounds from play_sfx carry the default tag −1, so an owner needs a tag of its own to stop just
// its own sounds.
void SoundPlayer::stop_tagged(std::int32_t owner_tag) {
    for (std::size_t i = 0; i < slot_count; ++i)
        if (slots[i].busy() && slots[i].owner_tag == owner_tag) stop_slot(i);
}

void SoundPlayer::stop_all(bool keep) {
    for (std::size_t i = 0; i < slot_count; ++i)
        if (!keep || !slots[i].keep) stop_slot(i);
}

void SoundPlayer::stop_item_loops(std::uint16_t item) {
    for (std::size_t i = 0; i < slot_count; ++i)
        if (slots[i].busy() && slots[i].item == item && slots[i].loops < 0) stop_slot(i);
}

// The time already played is not recorded, so a sound started again from its record begins from
// the start with all its loops.
std::vector<SoundRecord> SoundPlayer::playing_sounds() const {
    std::vector<SoundRecord> out;
    for (const SoundSlot& s : slots)
        if (s.busy() && s.sound > 0)
            out.push_back({s.sound, s.priority, s.item, s.loops, s.pitch, s.volume, s.group});
    return out;
}

void SoundPlayer::tick() {
    // The movie's own pause always counts; a pause of the processes does not while a movie plays.
    const bool paused = movie_paused || (processes.kernel.pause_count != 0 && !movie_mode);
    if (paused != effects_paused) {
        effects_paused = paused;
        if (m_mixer) m_mixer->set_sfx_paused(paused);
    }
    // Leaving before the countdown freezes the remaining times along with the sound.
    if (paused) return;
    for (std::size_t i = 0; i < slot_count; ++i) {
        SoundSlot& s = slots[i];
        if (!s.busy()) continue;
        // Endless loops hold −1 here and skip the countdown.
        if (s.remaining >= 0) {
            s.remaining -= kStepSeconds;
            if (s.remaining <= 0) {
                stop_slot(i);
                continue;
            }
        }
        // The item is gone. A loop stops, as it has no end of its own; a one-shot plays out at its
        // last volumes, because without a position it would jump to the centre at full strength.
        if (s.item != 0 && !objects.objects.find(s.item)) {
            if (s.loops < 0) {
                stop_slot(i);
                continue;
            }
            s.item = 0;
            s.held_left = s.left;
            s.held_right = s.right;
        }
        // Comes after the countdown so that slots also run out when no mixer is attached.
        if (!m_mixer) continue;
        if (s.held_left >= 0) {
            s.left = s.held_left;
            s.right = s.held_right;
        } else {
            std::tie(s.left, s.right) = slot_volume(s);
        }
        m_mixer->set_channel_volume(static_cast<std::int32_t>(i), s.left, s.right);
    }
}

}  // namespace vr
