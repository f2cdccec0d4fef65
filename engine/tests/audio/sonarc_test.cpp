#include "audio/sonarc.h"

#include <gtest/gtest.h>

#include <random>

#include "samples/byte_writer.h"
#include "samples/sonarc_writer.h"

namespace vr {
namespace {

using kit::Bytes;

std::vector<std::uint8_t> decode(const Bytes& bytes, bool* ok = nullptr) {
    Sample s;
    s.samples = {1, 2, 3};
    const bool result = decode_sonarc(bytes.data(), bytes.size(), s);
    if (ok) *ok = result;
    return s.samples;
}

// Header of `count` values at `rate`, then 26 zero bytes, then the block bytes.
Bytes entry(std::uint32_t count, std::uint16_t rate, const Bytes& blocks) {
    kit::ByteWriter w;
    w.u32(count).u16(rate).fill(26).bytes(blocks);
    return w.take();
}

// Two blocks written by hand: six values with mode 10 and no predictor (the odd last byte is in
// the stream but not the check), and four values with the zero flag, an escape code and a
// predictor that starts from -128.
const Bytes kPlainBlock = {0x0D, 0x00, 0x06, 0x00, 0xFB, 0x6B, 0x0A, 0x00, 0x60, 0x58, 0x77, 0x9F, 0x0C};
const Bytes kPredictedBlock = {0x0D, 0x00, 0x04, 0x00, 0xCA, 0x7D, 0x11, 0x01, 0x00, 0xF0, 0x3F, 0x20, 0x35};
const std::vector<std::uint8_t> kPlainValues = {128, 131, 124, 133, 119, 228};
const std::vector<std::uint8_t> kPredictedValues = {128, 130, 133, 133};

TEST(Sonarc, HandWrittenBlocksDecodeToTheirValues) {
    Sample s;
    const Bytes a = entry(6, 0x2B67, kPlainBlock);
    ASSERT_TRUE(decode_sonarc(a.data(), a.size(), s));
    EXPECT_EQ(s.samples, kPlainValues);
    EXPECT_EQ(s.rate, 11111);
    const Bytes b = entry(4, 22050, kPredictedBlock);
    ASSERT_TRUE(decode_sonarc(b.data(), b.size(), s));
    EXPECT_EQ(s.samples, kPredictedValues);
    EXPECT_EQ(s.rate, 22050);
}

TEST(Sonarc, HeaderWordsAreKeptAndRefusalsLeaveAnEmptySample) {
    kit::ByteWriter w;
    w.u32(4).u16(22050).u16(0).u32(0x11223344).u32(0x55667788).fill(16).bytes(kPredictedBlock);
    Sample s;
    ASSERT_TRUE(decode_sonarc(w.data().data(), w.size(), s));
    EXPECT_EQ(s.header_word1, 0x11223344u);
    EXPECT_EQ(s.header_word2, 0x55667788u);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case refused[] = {
        {"under 32 bytes", Bytes(31, 0)},
        {"no data at all", Bytes{}},
        {"rate 0", entry(4, 0, kPredictedBlock)},
        {"count above 2^24", entry(16777217, 11025, kPredictedBlock)},
    };
    for (const Case& c : refused) {
        s.samples = {9};
        EXPECT_FALSE(decode_sonarc(c.bytes.data(), c.bytes.size(), s)) << c.name;
        EXPECT_TRUE(s.samples.empty()) << c.name;
    }
    EXPECT_FALSE(decode_sonarc(nullptr, 100, s));
}

TEST(Sonarc, CountsAndDamagedBlocksGiveTheRightLength) {
    Bytes spoiled = kPredictedBlock;
    spoiled[8] ^= 0x01;  // a coefficient: the check no longer comes out
    Bytes short_length = kPlainBlock;
    short_length[0] = 7;
    Bytes past_end = kPlainBlock;
    past_end[0] = 14;
    Bytes bad_mode = kit::sonarc_block_bytes({{130, 131}, 22, {}});
    Bytes big_order = kPlainBlock;
    big_order[7] = 3;  // 8 + 6 bytes of coefficients do not fit in 13
    big_order[4] ^= 0x00;
    big_order[5] ^= 0x03;  // keep the check right, so only the order is wrong

    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::uint8_t> want;
    };
    std::vector<std::uint8_t> filled = kPredictedValues;
    filled.resize(10, 128);
    std::vector<std::uint8_t> plain_4102 = kPlainValues;
    plain_4102.resize(4102, 128);
    const Case cases[] = {
        {"short tail filled", entry(10, 22050, kPredictedBlock), filled},
        {"shortfall of 4096 filled", entry(4102, 11111, kPlainBlock), plain_4102},
        {"shortfall of 4097 left short", entry(4103, 11111, kPlainBlock), kPlainValues},
        {"count 0", entry(0, 11111, kPlainBlock), {}},
        {"count cuts a block", entry(3, 11111, kPlainBlock), {128, 131, 124}},
        {"broken check is silence", entry(4, 22050, spoiled), {128, 128, 128, 128}},
        {"bad mode is silence", entry(2, 22050, bad_mode), {128, 128}},
        {"too many coefficients is silence", entry(6, 22050, big_order), std::vector<std::uint8_t>(6, 128)},
        {"silent block then a good one",
         entry(10, 22050,
               [&] {
                   Bytes b = spoiled;
                   b.insert(b.end(), kPlainBlock.begin(), kPlainBlock.end());
                   return b;
               }()),
         {128, 128, 128, 128, 128, 131, 124, 133, 119, 228}},
        {"length below 8 ends", entry(6, 11111, short_length), std::vector<std::uint8_t>(6, 128)},
        {"block past the end ends", entry(5000, 11111, past_end), {}},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(decode(c.bytes, &ok), c.want) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(Sonarc, StreamThatEndsEarlyReadsZeroBits) {
    // Mode 8 with no predictor: a zero residual gives silence, so a block with no stream bytes
    // still yields its count of 128s.
    kit::SonarcBlockDesc block;
    block.mode = 8;
    block.count_override = 5;
    EXPECT_EQ(decode(entry(5, 11025, kit::sonarc_block_bytes(block))), std::vector<std::uint8_t>(5, 128));
}

TEST(Sonarc, WrappedPeaksAreRepairedWithinABlockOnly) {
    kit::SonarcSoundDesc sound;
    sound.rate = 11025;
    sound.blocks.push_back({{200, 0, 0, 5}, 10, {}});
    sound.blocks.push_back({{0, 250}, 10, {}});
    sound.blocks.push_back({{0, 3}, 10, {}});  // the previous block's 250 does not reach over
    EXPECT_EQ(decode(kit::sonarc_bytes(sound)), (std::vector<std::uint8_t>{200, 255, 255, 5, 0, 250, 0, 3}));
}

TEST(Sonarc, LargeSoundsMayStartAfterTheirTable) {
    std::vector<std::uint8_t> values(32768);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(100 + i % 50);
    kit::SonarcSoundDesc sound = kit::sonarc_sound(values, 22050, 12, {-4096});
    sound.large_table = true;
    EXPECT_EQ(decode(kit::sonarc_bytes(sound)), values);
    // One value fewer and the word 32 is read as the start of a block: no blocks decode, and the
    // shortfall is too large to fill.
    sound.count_from_blocks = false;
    sound.count = 32767;
    EXPECT_TRUE(decode(kit::sonarc_bytes(sound)).empty());
}

TEST(Sonarc, EncodedSoundsOfEveryModeAndPredictorDecodeExactly) {
    std::mt19937 rng(7);
    const std::vector<std::vector<std::int16_t>> predictors = {
        {}, {-4096}, {-8192, 4096}, {-3000, 1000, -500}, {static_cast<std::int16_t>(-32768), 32767}};
    for (std::uint8_t mode = 8; mode <= 21; ++mode) {
        for (const auto& predictor : predictors) {
            std::vector<std::uint8_t> values(700);
            int level = 128;
            for (auto& v : values) {
                // Small steps, big jumps and silent stretches, so every code length occurs; never a 0
                // after a high value, which the decoder would take as a wrapped peak.
                const int pick = static_cast<int>(rng() % 10);
                level = pick < 3   ? level
                        : pick < 8 ? level + static_cast<int>(rng() % 9) - 4
                                   : static_cast<int>(rng() % 255) + 1;
                level = std::clamp(level, 1, 255);
                v = static_cast<std::uint8_t>(level);
            }
            EXPECT_EQ(decode(kit::sonarc_bytes(kit::sonarc_sound(values, 11025, mode, predictor, 256))),
                      values)
                << "mode " << int(mode) << " order " << predictor.size();
        }
    }
}

TEST(Sonarc, DamagedEntriesNeverCrashOrOverrun) {
    const Bytes good =
        kit::sonarc_bytes(kit::sonarc_sound(kit::sample_sound_values(7), 11025, 16, {-4096}, 300));
    const std::size_t count = kit::kSampleSoundLength;
    auto check = [&](const Bytes& bytes, const std::string& what) {
        bool ok = false;
        const std::vector<std::uint8_t> out = decode(bytes, &ok);
        if (ok) {
            EXPECT_LE(out.size(), count) << what;
        }
    };
    for (std::size_t n = 0; n <= good.size(); ++n)
        check(Bytes(good.begin(), good.begin() + n), "cut " + std::to_string(n));
    for (std::size_t at = 32; at < good.size(); ++at) {
        for (std::uint8_t v : {0x00, 0xFF, 0x80, 0x07}) {
            Bytes damaged = good;
            damaged[at] = v;
            check(damaged, "byte " + std::to_string(at));
        }
    }
}

}  // namespace
}  // namespace vr
