/*
 * Checks the mixer by playing tiny samples whose output can be worked out by hand, frame by frame.
 * Unsigned 8-bit values are centred on 128, scaled by channel and effects volume, summed over the
 * channels, bent by a soft limiter and added to the caller's buffer. Because mix adds, buffers are
 * zeroed before each measured call. Position is kept per channel between calls, so the order of
 * mix calls within a test matters. Reference counts show whether the mixer still holds a sample,
 * and the last test runs mix on a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/audio_mixer.h"

namespace vr {
namespace {

// The values are unsigned with silence at 128, so 228 stands for +100 and 28 for -100.
std::shared_ptr<const Sample> sample(std::vector<std::uint8_t> values, std::int32_t rate) {
    auto s = std::make_shared<Sample>();
    s->samples = std::move(values);
    s->rate = rate;
    return s;
}

// Mixes `frames` frames into a zeroed buffer; the left values only.
std::vector<std::int16_t> mix_left(AudioMixer& mixer, std::int32_t frames) {
    // Two values per frame, left and then right.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0);
    mixer.mix(out.data(), frames);
    std::vector<std::int16_t> left;
    for (std::int32_t j = 0; j < frames; ++j) left.push_back(out[2 * static_cast<std::size_t>(j)]);
    return left;
}

// What a channel at full volume adds for a signed sample value s: v × 255 >> 8 with v = 256 × s.
std::int32_t raw(std::int32_t s) {
    // For example raw(100) is 25500, already past the limiter's knee at 24576, while raw(1) is 255
    // and passes unchanged.
    return (s * 256 * 255) >> 8;
}
// The same after the limiter, as it reaches the output alone.
std::int16_t full(std::int32_t s) {
    return soft_limit(raw(s));
}

TEST(AudioMixer, LimiterPassesTheKneeAndBendsBeyondIt) {
    struct Case {
        std::int64_t in;
        std::int16_t out;
    };
    // Up to 24576 the value passes as it is. One more still rounds down to 24576, and an excess of
    // 8192 is bent to 4095, which gives 28671.
    const Case cases[] = {{0, 0},           {24576, 24576}, {24577, 24576},  {-24577, -24576},
                          {-24576, -24576}, {32768, 28671}, {-32768, -28671}};
    for (const Case& c : cases) EXPECT_EQ(soft_limit(c.in), c.out) << c.in;
    for (std::int64_t big : {65536LL, 1000000LL, 1LL << 40}) {
        EXPECT_LE(soft_limit(big), 32766);
        EXPECT_EQ(soft_limit(-big), -soft_limit(big));
    }
}

TEST(AudioMixer, OneValueSoundsForOneFrameAndFreesItsChannel) {
    AudioMixer mixer;
    mixer.play_sample(3, sample({228}, 44100), 1, 0, 255, 255);
    EXPECT_TRUE(mixer.channel(3).sample);
    EXPECT_EQ(mix_left(mixer, 3), (std::vector<std::int16_t>{full(100), 0, 0}));
    EXPECT_FALSE(mixer.channel(3).sample);
}

TEST(AudioMixer, LastValueLeadsToTheFirstOnlyWhenLooping) {
    // Two values at half the output rate: frame 3 lies halfway between the last value and the next.
    for (std::int32_t loops : {-1, 1}) {
        AudioMixer mixer;
        // At half speed the frames read 64, 48, 32, then the midpoint between 32 and what follows:
        // 48 when the sound loops back to 64, 16 when it ends in silence.
        mixer.play_sample(0, sample({128 + 64, 128 + 32}, 22050), loops, 0, 255, 255);
        const std::vector<std::int16_t> out = mix_left(mixer, 5);
        EXPECT_EQ(out[1], full(48));
        EXPECT_EQ(out[3], loops < 0 ? full(48) : full(16)) << loops;
        EXPECT_EQ(out[4], loops < 0 ? full(64) : 0) << loops;
    }
}

TEST(AudioMixer, LoopCountsPlayTheSoundThatManyTimes) {
    // A count of 0 plays once, like 1. With -1 the sound never ends, so the 40 frames hold 10
    // passes of its 4 values.
    for (auto [loops, plays] : {std::pair{0, 1}, {1, 1}, {3, 3}, {-1, 10}}) {
        AudioMixer mixer;
        mixer.play_sample(5, sample({200, 200, 200, 200}, 44100), loops, 0, 255, 255);
        int sounding = 0;
        for (std::int16_t v : mix_left(mixer, 40)) sounding += v != 0;
        EXPECT_EQ(sounding, 4 * plays) << loops;
        EXPECT_EQ(static_cast<bool>(mixer.channel(5).sample), loops < 0) << loops;
    }
}

TEST(AudioMixer, StepFollowsPitchAndRates) {
    AudioMixer mixer;
    mixer.play_sample(0, sample({1}, 11111), 1, 0, 1, 1);
    // The step is a 32.32 fixed-point number of sample values per output frame. Pitch 0 means
    // unchanged speed, the same as 65536 below.
    EXPECT_EQ(mixer.channel(0).step, (11111ULL << 32) / 44100);
    mixer.play_sample(1, sample({1}, 44100), 1, 32768, 1, 1);
    EXPECT_EQ(mixer.channel(1).step, 1ULL << 31);  // half speed
    mixer.play_sample(2, sample({1}, 44100), 1, 65536, 1, 1);
    EXPECT_EQ(mixer.channel(2).step, 1ULL << 32);
    // The new rate also applies to channels already playing, whose steps are worked out again.
    mixer.set_output_rate(22050);
    EXPECT_EQ(mixer.channel(0).step, (11111ULL << 32) / 22050);
    EXPECT_EQ(mixer.channel(2).step, 2ULL << 32);
    // A rate that is not positive falls back to 44100.
    mixer.set_output_rate(-3);
    EXPECT_EQ(mixer.output_rate(), 44100);
}

TEST(AudioMixer, FullScaleChannelsAreLimitedNotWrapped) {
    AudioMixer mixer;
    mixer.play_sample(0, sample({255}, 44100), -1, 0, 255, 255);
    mixer.play_sample(1, sample({255}, 44100), -1, 0, 255, 255);
    mixer.play_sample(2, sample({0}, 44100), -1, 0, 255, 0);
    std::vector<std::int16_t> out(4, 0);
    mixer.mix(out.data(), 2);
    // The limiter works on the sum, not on each channel: 2 * 32385 - 32640 = 32130 on the left.
    // The third channel is silent on the right, where 64770 would not fit in 16 bits.
    EXPECT_EQ(out[0], soft_limit(2 * raw(127) + raw(-128)));
    EXPECT_GT(out[1], 24576);
    EXPECT_LE(out[1], 32766);
}

TEST(AudioMixer, RequestsOutsideTheChannelsOrWithoutValuesAreIgnored) {
    AudioMixer mixer;
    auto s = sample({200}, 44100);
    // Channels run from 0 to 19, so 20 is the first number past the end.
    mixer.play_sample(20, s, -1, 0, 255, 255);
    mixer.play_sample(-1, s, -1, 0, 255, 255);
    mixer.play_sample(4, sample({}, 44100), -1, 0, 255, 255);
    mixer.play_sample(4, nullptr, -1, 0, 255, 255);
    mixer.stop_channel(99);
    mixer.set_channel_volume(-7, 1, 1);
    // Only the test's own reference is left, so no rejected request kept the sample.
    EXPECT_EQ(s.use_count(), 1);
    EXPECT_EQ(mix_left(mixer, 2), (std::vector<std::int16_t>{0, 0}));
}

TEST(AudioMixer, OutputIsAddedToAndZeroFramesChangeNothing) {
    AudioMixer mixer;
    mixer.play_sample(0, sample({129}, 44100), -1, 0, 255, 255);
    std::vector<std::int16_t> out = {1000, -1000, 7, 7};
    mixer.mix(out.data(), 0);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1000, -1000, 7, 7}));
    mixer.mix(out.data(), 1);
    EXPECT_EQ(out[0], 1000 + full(1));
    EXPECT_EQ(out[1], -1000 + full(1));
    EXPECT_EQ(out[2], 7);
}

TEST(AudioMixer, VolumesScaleAndPauseFreezesTheChannels) {
    AudioMixer mixer;
    mixer.play_sample(0, sample({228, 28}, 44100), -1, 0, 255, 128);
    std::vector<std::int16_t> out(2, 0);
    mixer.mix(out.data(), 1);
    EXPECT_EQ(out[0], full(100));
    // 12800 lies below the knee, so no limiter is needed in the expected value.
    EXPECT_EQ(out[1], (100 * 256 * 128) >> 8);

    mixer.set_sfx_paused(true);
    // A paused mixer adds nothing and does not advance, so the second value, -100, is still next
    // afterwards.
    EXPECT_EQ(mix_left(mixer, 3), (std::vector<std::int16_t>{0, 0, 0}));
    mixer.set_sfx_paused(false);
    EXPECT_EQ(mix_left(mixer, 1)[0], full(-100)) << "resumes where it stood";

    // Clamped to 0. Unlike a pause, a muted mix still advances: it uses up the value 100, so -100
    // comes next.
    mixer.set_sfx_volume(-5);
    EXPECT_EQ(mix_left(mixer, 1)[0], 0);
    // Clamped to 255, which gives the full level again.
    mixer.set_sfx_volume(300);
    mixer.set_channel_volume(0, 255, 255);
    EXPECT_EQ(mix_left(mixer, 1)[0], full(-100));
    mixer.stop_channel(0);
    EXPECT_FALSE(mixer.channel(0).sample);
}

TEST(AudioMixer, MainThreadCallsWhileTheAudioThreadMixes) {
    AudioMixer mixer;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<std::int16_t> buffer(2048);
        while (!done) {
            std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
            mixer.mix(buffer.data(), 1024);
        }
    });
    auto s = sample(std::vector<std::uint8_t>(300, 180), 22050);
    // The loop count cycles through -1, 0 and 1, so endless sounds and ones that finish on the
    // audio thread are both replaced and stopped.
    for (int i = 0; i < 2000; ++i) {
        mixer.play_sample(i % 20, s, i % 3 - 1, 0, 200, 100);
        if (i % 7 == 0) mixer.stop_channel(i % 20);
        mixer.set_channel_volume(i % 20, 10, 20);
    }
    done = true;
    audio.join();
    // The thread is joined first, so the count below is exact, and stopping every channel releases
    // the sounds that would loop forever.
    for (int c = 0; c < 20; ++c) mixer.stop_channel(c);
    EXPECT_EQ(s.use_count(), 1);
}

}  // namespace
}  // namespace vr
