/*
 * Keeps track of which music should play and passes each change to the mixer, if there is one. The
 * track of the current place is remembered apart from override music, so it can return when the
 * override ends. Requests that change the track finish with publish_music, which refreshes the
 * readouts others see. Saving takes the current and queued track from the mixer where possible,
 * and loading starts from a full reset before it asks for the music and the sounds again.
 */
#include "audio/sound_player.h"

#include <algorithm>

#include "audio/audio_mixer.h"
#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/feature_of.h"
#include "world/story_hooks.h"
#include "world/world_features.h"

namespace vr {

namespace {

// Music track numbers run from 0 to 127.
constexpr std::int32_t kTrackCount = 128;
constexpr std::int32_t kFoeDeathTrack = 109;
constexpr std::int32_t kCombatTrack = 98;
constexpr std::int32_t kAvatarDeathTrack = 44;
// A saved record's sounds beyond this many are not followed.
constexpr std::uint32_t kMaxSavedSounds = 64;

// Adding the count a second time handles negative numbers, whose remainder in C++ is negative or
// zero: −1 becomes 127, and 130 becomes 2.
std::int32_t track_of(std::int32_t track) {
    return ((track % kTrackCount) + kTrackCount) % kTrackCount;
}

}  // namespace

// Must run after any change to the map track, the current track or the override flag, or the
// readouts go stale.
void SoundPlayer::publish_music() {
    map_track = map_music;
    playing_track = current_music;
    override_track = override_on ? current_music : 0;
}

void SoundPlayer::request_map_music() {
    // The mixer is asked first because it may have moved on to its queued track, while the member
    // only holds the last request.
    const std::int32_t queued = m_mixer ? m_mixer->queued_music() : queued_music;
    if (queued != 0) {
        // The map track takes the place of the queued request and the current track plays on.
        queued_music = map_music;
        if (m_mixer) m_mixer->queue_music(map_music);
    } else {
        current_music = map_music;
        music_fading = false;
        if (m_mixer) m_mixer->play_music(map_music);
    }
}

void SoundPlayer::set_map_music(std::int32_t track) {
    std::int32_t t = track_of(track);
    // The swapped number is wrapped again, so map_music stays within 0..127 whatever the stages
    // return.
    if (features.stages) t = track_of(features.stages->swap_music(t));
    map_music = t;
    if (!override_on) request_map_music();
    publish_music();
}

// The map track, the override flag and the queued request are left as they are.
void SoundPlayer::stop_music() {
    // The music's turns at deaths and the end of a game show in the log of a headless run.
    log_line("music: stop");
    current_music = 0;
    music_fading = false;
    if (m_mixer) m_mixer->play_music(0);
    publish_music();
}

void SoundPlayer::play_override_music(std::int32_t track) {
    // Track 0 ends the override but does not bring the map music back; end_override_music does
    // that.
    override_on = track != 0;
    current_music = track;
    music_fading = false;
    if (m_mixer) m_mixer->play_music(track);
    publish_music();
}

void SoundPlayer::play_foe_death_music() {
    log_line("music: track %d, then %d", kFoeDeathTrack, kCombatTrack);
    override_on = true;
    current_music = kFoeDeathTrack;
    if (m_mixer) m_mixer->play_music(kFoeDeathTrack);
    // If the override ends while this track still waits, request_map_music finds a filled queue
    // and asks for the map track there instead, so the death cue is not cut off.
    queued_music = kCombatTrack;
    if (m_mixer) m_mixer->queue_music(kCombatTrack);
    publish_music();
}

void SoundPlayer::end_override_music() {
    override_on = false;
    request_map_music();
    publish_music();
}

void SoundPlayer::play_avatar_death_music() {
    log_line("music: track %d at once", kAvatarDeathTrack);
    // The queue is emptied first, or a waiting combat track could follow the death music.
    queued_music = 0;
    if (m_mixer) m_mixer->clear_music_queue();
    override_on = true;
    current_music = kAvatarDeathTrack;
    if (m_mixer) m_mixer->play_music(kAvatarDeathTrack);
    publish_music();
}

void SoundPlayer::play_music_now(std::int32_t track) {
    queued_music = 0;
    music_fading = false;
    if (m_mixer) m_mixer->clear_music_queue();
    current_music = track;
    if (m_mixer) m_mixer->play_music(track);
    publish_music();
}

// The current track reads 0 at once although the mixer is still fading; music_fading tells that
// apart from plain silence.
void SoundPlayer::fade_out_music() {
    current_music = 0;
    music_fading = true;
    if (m_mixer) m_mixer->fade_out_music();
    publish_music();
}

// Suspensions nest: with two menus open, only the first call reaches the mixer, and only the
// second resume_music brings the music back.
void SoundPlayer::suspend_music() {
    if (suspend_count++ == 0 && m_mixer) m_mixer->suspend_music();
}

void SoundPlayer::resume_music() {
    // A resume without a matching suspend is ignored, which keeps the count from going below 0.
    if (suspend_count <= 0) return;
    if (--suspend_count == 0 && m_mixer) m_mixer->resume_music();
}

void SoundPlayer::reset() {
    // Kept samples, such as a movie's, are stopped too.
    stop_all(false);
    map_music = 0;
    override_on = false;
    suspend_count = 0;
    current_music = 0;
    queued_music = 0;
    music_fading = false;
    if (m_mixer) {
        m_mixer->play_music(0);
        m_mixer->clear_music_queue();
        m_mixer->resume_music();
        // Resuming starts the suspended track again; the reset wants silence.
        m_mixer->play_music(0);
    }
    publish_music();
}

// The order and width of the fields must match load. Negative values such as an endless loop count
// pass through the unsigned form and come back when read as signed.
void SoundPlayer::save(SaveWriter& out) const {
    const std::vector<SoundRecord> playing = playing_sounds();
    out.put_tag("SND1");
    out.put_u32(static_cast<std::uint32_t>(map_music));
    out.put_flag(override_on);
    out.put_u32(static_cast<std::uint32_t>(m_mixer ? m_mixer->current_music() : current_music));
    out.put_u32(static_cast<std::uint32_t>(m_mixer ? m_mixer->queued_music() : queued_music));
    out.put_u32(static_cast<std::uint32_t>(playing.size()));
    for (const SoundRecord& r : playing) {
        out.put_u32(static_cast<std::uint32_t>(r.sound));
        out.put_u32(static_cast<std::uint32_t>(r.priority));
        out.put_u16(r.item);
        out.put_u32(static_cast<std::uint32_t>(r.loops));
        out.put_u32(r.pitch);
        out.put_u32(static_cast<std::uint32_t>(r.volume));
        out.put_u8(r.group);
    }
}

// The reset comes before the tag check, so a record that does not match leaves silence rather than
// the old game's sounds.
void SoundPlayer::load(SaveReader& in) {
    reset();
    if (!in.expect_tag("SND1")) return;
    // Set directly and not through set_map_music: the saved number has already been through the
    // stages' swap, which must not be applied twice.
    map_music = in.read_i32();
    override_on = in.read_flag();
    const std::int32_t current = in.read_i32();
    const std::int32_t queued = in.read_i32();
    const std::uint32_t count = in.read_u32();
    std::vector<SoundRecord> records;
    // The count comes from the file, so the loop is also bounded by a fixed limit and by the
    // reader's error state.
    for (std::uint32_t i = 0; i < count && i < kMaxSavedSounds && !in.bad(); ++i) {
        SoundRecord r;
        r.sound = in.read_i32();
        r.priority = in.read_i32();
        r.item = in.read_u16();
        r.loops = in.read_i32();
        r.pitch = in.read_u32();
        r.volume = in.read_i32();
        r.group = in.read_u8();
        // A record that was cut off while being read is dropped.
        if (!in.bad()) records.push_back(r);
    }
    current_music = current;
    if (m_mixer) m_mixer->play_music(current);
    queued_music = queued;
    if (queued != 0 && m_mixer) m_mixer->queue_music(queued);
    publish_music();
    // Each sound goes through the normal request path, so the stage filter, the effects setting
    // and the priorities apply again, and it may land in another slot than before.
    for (const SoundRecord& r : records) play_sfx(r.sound, r.priority, r.item, r.loops, r.volume, r.pitch, r.group);
}

SoundPlayer* sound_player_of(WorldFeatures& world) {
    return feature_of(world.sound);
}

const SoundPlayer* sound_player_of(const WorldFeatures& world) {
    return feature_of(world.sound);
}

}  // namespace vr
