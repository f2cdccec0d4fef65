#include "audio/audio_mixer.h"

#include <algorithm>
#include <cstring>

#include "gamedata/bytes.h"

namespace vr {

std::int32_t AudioMixer::output_rate() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_rate;
}

void AudioMixer::set_output_rate(std::int32_t rate) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rate = rate < 1 ? kDefaultRate : rate;
}

bool AudioMixer::load_soundfont(std::span<const std::uint8_t> bytes) {
    // RIFF header: "RIFF", the size of what follows (little-endian), then the form type "sfbk".
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "sfbk", 4) != 0)
        return false;
    if (!fits(8, le32(bytes.data() + 4), bytes.size())) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_soundfont = true;
    return true;
}

bool AudioMixer::has_soundfont() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_soundfont;
}

void AudioMixer::set_music_flex(const Flex* music) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music = music;
}

void AudioMixer::play_music(std::int32_t track) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_track = std::max(track, 0);
}

std::int32_t AudioMixer::music_track() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_track;
}

void AudioMixer::set_music_paused(bool paused) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music_paused = paused;
}

void AudioMixer::mix(std::int16_t* samples, std::int32_t frames) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (samples && frames > 0) std::fill_n(samples, static_cast<std::size_t>(frames) * 2, std::int16_t{0});
}

}  // namespace vr
