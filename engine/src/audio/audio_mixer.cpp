#include "audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamedata/bytes.h"

namespace vr {

namespace {

// Sums up to this magnitude pass the limiter unchanged.
constexpr std::int64_t kLimiterKnee = 24576;
// The range above the knee that the limiter squeezes everything beyond it into.
constexpr double kLimiterSpan = 8192.0;

}  // namespace

std::int16_t soft_limit(std::int64_t sum) {
    const std::int64_t magnitude = sum < 0 ? -sum : sum;
    std::int64_t s = sum;
    if (magnitude > kLimiterKnee) {
        const double x = static_cast<double>(magnitude - kLimiterKnee) / kLimiterSpan;
        const auto y = static_cast<std::int64_t>(x * (kLimiterSpan - 1) / (x + 1));
        s = sum < 0 ? -(kLimiterKnee + y) : kLimiterKnee + y;
    }
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(s, -32768, 32767));
}

AudioMixer::~AudioMixer() {
    // Channels release their samples last to first, after the music is gone.
    for (std::int32_t c = kChannels - 1; c >= 0; --c) m_channels[static_cast<std::size_t>(c)].sample.reset();
}

std::int32_t AudioMixer::output_rate() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_rate;
}

void AudioMixer::set_output_rate(std::int32_t rate) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rate = rate < 1 ? kDefaultRate : rate;
    for (MixerChannel& c : m_channels)
        if (c.sample)
            c.step = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.sample->rate)) << 32) /
                     static_cast<std::uint64_t>(m_rate);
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

void AudioMixer::render_music(std::int32_t*, std::int32_t) {
    // No synthesizer yet: the music adds nothing.
}

void AudioMixer::mix(std::int16_t* samples, std::int32_t frames) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!samples || frames <= 0) return;
    const std::size_t values = static_cast<std::size_t>(frames) * 2;
    std::vector<std::int32_t> acc(values, 0);
    if (!m_sfx_paused) mix_channels(acc.data(), frames);
    render_music(acc.data(), frames);
    for (std::size_t i = 0; i < values; ++i)
        samples[i] = soft_limit(static_cast<std::int64_t>(samples[i]) + acc[i]);
}

}  // namespace vr
