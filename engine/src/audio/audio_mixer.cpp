/*
 * Adds sound effects and music to a stereo buffer and bends the total into 16 bits. Control calls
 * change the channels or pass on to the music sequencer under m_lock, the same mutex mix holds for
 * a whole buffer, so a change takes effect between buffers. In mix, effects and music gather in
 * one 32-bit accumulator, which is then added to what the buffer held and limited once.
 */
#include "audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/synth.h"

namespace vr {

namespace {

// Sums up to this magnitude pass the limiter unchanged.
constexpr std::int64_t kLimiterKnee = 24576;
// The range above the knee that the limiter squeezes everything beyond it into.
constexpr double kLimiterSpan = 8192.0;

}  // namespace

// Above the knee the excess x, in units of the span, is mapped to x / (x + 1), which rises ever
// more slowly. A sum of 32768 has x = 1, so y = 4095 and the result is 28671.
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
    m_music.install_synth(nullptr, m_rate);
    for (std::int32_t c = kChannels - 1; c >= 0; --c) m_channels[static_cast<std::size_t>(c)].sample.reset();
}

std::int32_t AudioMixer::output_rate() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_rate;
}

void AudioMixer::set_output_rate(std::int32_t rate) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_rate = rate < 1 ? kDefaultRate : rate;
    m_music.set_output_rate(m_rate);
    // Positions stay, so playing samples carry on where they are. A 22050 Hz sample at 44100 Hz
    // gets a step of 2^31, half a value per frame. The rate is widened before the shift because
    // shifting a 32-bit value by 32 is undefined.
    for (MixerChannel& c : m_channels)
        if (c.sample)
            c.step = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.sample->rate)) << 32) /
                     static_cast<std::uint64_t>(m_rate);
}

bool AudioMixer::load_soundfont(std::span<const std::uint8_t> bytes) {
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    std::unique_ptr<Synth> synth = ::vr::load_soundfont(bytes);
    if (!synth) return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.install_synth(std::move(synth), m_rate);
    return true;
}

bool AudioMixer::has_soundfont() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_music.has_synth();
}

void AudioMixer::set_music_flex(const Flex* music) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.set_music_flex(music);
}

void AudioMixer::play_music(std::int32_t track) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.play_music(track);
}

void AudioMixer::queue_music(std::int32_t track) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.queue_music(track);
}

void AudioMixer::clear_music_queue() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.clear_music_queue();
}

void AudioMixer::fade_out_music() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.fade_out_music(m_rate);
}

void AudioMixer::suspend_music() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.suspend_music();
}

void AudioMixer::resume_music() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music.resume_music();
}

std::int32_t AudioMixer::current_music() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_music.current_music();
}

std::int32_t AudioMixer::queued_music() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_music.queued_music();
}

void AudioMixer::set_music_paused(bool paused) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_music_paused = paused;
}

// Must not take m_lock itself: mix already holds it, and std::mutex cannot be locked twice by one
// thread.
void AudioMixer::render_music(std::int32_t* acc, std::int32_t frames) {
    if (m_music_paused) return;
    m_music.render_music(acc, frames, m_music_volume);
}

void AudioMixer::mix(std::int16_t* samples, std::int32_t frames) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!samples || frames <= 0) return;
    const std::size_t values = static_cast<std::size_t>(frames) * 2;
    std::vector<std::int32_t> acc(values, 0);
    if (!m_sfx_paused) mix_channels(acc.data(), frames);
    render_music(acc.data(), frames);
    // Limiting only the final total lets opposite signals cancel first: 30000 and -10000 give
    // 20000, which passes unchanged.
    for (std::size_t i = 0; i < values; ++i)
        samples[i] = soft_limit(static_cast<std::int64_t>(samples[i]) + acc[i]);
}

}  // namespace vr
