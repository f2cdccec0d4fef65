/*
 * Controls the mixer's sound effect channels and adds their sound to a stereo accumulator. The
 * setters check the channel number, take m_lock and write into m_channels; mix_channels later
 * reads the same fields and drops a channel's sample when its play count runs out. A channel
 * sounds as long as it holds a sample, so starting, stopping and ending a sound come down to
 * setting or releasing that pointer. mix_channels takes no lock itself, so its caller must hold
 * m_lock.
 */
#include <algorithm>

#include "audio/audio_mixer.h"

namespace vr {

namespace {

constexpr std::uint32_t kUnitPitch = 0x10000;

bool valid_channel(std::int32_t channel) {
    return channel >= 0 && channel < AudioMixer::kChannels;
}

}  // namespace

void AudioMixer::play_sample(std::int32_t channel, std::shared_ptr<const Sample> sample, std::int32_t loops,
                             std::uint32_t pitch, std::int32_t left, std::int32_t right) {
    if (!valid_channel(channel) || !sample || sample->samples.empty()) return;
    std::lock_guard<std::mutex> hold(m_lock);
    MixerChannel& c = m_channels[static_cast<std::size_t>(channel)];
    // Source values per output frame: pitch is 16.16 fixed point, and 0 counts as normal speed. An
    // 11111 Hz sample at pitch 0x10000 into 44100 Hz output gives about 0.252, stored below as a
    // 32.32 step. The rate has to be read before the pointer is moved away.
    const double speed = static_cast<double>(pitch ? pitch : kUnitPitch) * sample->rate / 65536.0 / m_rate;
    c.sample = std::move(sample);
    c.position = 0;
    c.step = static_cast<std::uint64_t>(speed * 4294967296.0);
    c.loops = loops;
    c.left = left;
    c.right = right;
}

void AudioMixer::stop_channel(std::int32_t channel) {
    if (!valid_channel(channel)) return;
    // Declared outside the locked block so that, if this was the last reference, the sample is
    // freed after the mutex is released.
    std::shared_ptr<const Sample> released;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        released = std::move(m_channels[static_cast<std::size_t>(channel)].sample);
    }
}

void AudioMixer::set_channel_volume(std::int32_t channel, std::int32_t left, std::int32_t right) {
    if (!valid_channel(channel)) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_channels[static_cast<std::size_t>(channel)].left = left;
    m_channels[static_cast<std::size_t>(channel)].right = right;
}

void AudioMixer::set_sfx_paused(bool paused) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sfx_paused = paused;
}

void AudioMixer::set_sfx_volume(std::int32_t volume) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sfx_volume = std::clamp(volume, 0, 255);
}

void AudioMixer::set_music_volume(std::int32_t volume) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music_volume = std::clamp(volume, 0, 255);
}

MixerChannel AudioMixer::channel(std::int32_t channel) const {
    if (!valid_channel(channel)) return {};
    std::lock_guard<std::mutex> hold(m_lock);
    return m_channels[static_cast<std::size_t>(channel)];
}

void AudioMixer::mix_channels(std::int32_t* acc, std::int32_t frames) {
    for (MixerChannel& c : m_channels) {
        if (!c.sample) continue;
        const std::uint8_t* values = c.sample->samples.data();
        const std::uint64_t length = c.sample->samples.size();
        const std::int32_t vl = m_sfx_volume * c.left / 255;
        const std::int32_t vr = m_sfx_volume * c.right / 255;
        for (std::int32_t j = 0; j < frames; ++j) {
            std::uint64_t i = c.position >> 32;
            if (i >= length) {
                // Counts are compared unsigned, so a negative count (until stopped) never ends here.
                if (static_cast<std::uint32_t>(c.loops) <= 1) {
                    c.sample.reset();
                    break;
                }
                // A count of 2 drops to 1 here, so the sound plays twice; counts of 0 and 1 both
                // play it once.
                if (c.loops > 1) --c.loops;
                c.position -= length << 32;
                i = c.position >> 32;
                // Still past the end after taking off one length means the step is longer than the
                // whole sound, so the channel ends.
                if (i >= length) {
                    c.sample.reset();
                    break;
                }
            }
            const std::int32_t s0 = values[i] - 128;
            std::int32_t s1 = 0;
            if (i + 1 < length)
                s1 = values[i + 1] - 128;
            else if (static_cast<std::uint32_t>(c.loops) > 1)
                s1 = values[0] - 128;  // the sound wraps: a seamless loop stays seamless
            const std::int32_t f = static_cast<std::int32_t>((c.position >> 16) & 0xFFFF);
            // Linear interpolation, scaled by 256: s0 = 10, s1 = 20 and f = 0x8000 give 3840,
            // which is 15 * 256.
            const std::int32_t v = (s0 * 65536 + f * (s1 - s0)) >> 8;
            acc[2 * j] += (v * vl) >> 8;
            acc[2 * j + 1] += (v * vr) >> 8;
            c.position += c.step;
        }
    }
}

}  // namespace vr
