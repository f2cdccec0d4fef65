/*
 * Writes small WAV files into a temporary folder, reads the bytes back and compares them with the
 * 44-byte header and the 16-bit little-endian samples expected. The two helpers assemble integers
 * byte by byte, so the checks do not depend on the host's byte order. The failure cases make sure
 * that a refused or failed write keeps the old file's bytes, or leaves no temporary beside the
 * target.
 */
#include "audio/wav_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/temporaries.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened to unsigned first, since a value of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(WavWriter, HeaderAndSamplesFollowTheLayout) {
    kit::TempDir dir;
    const std::string path = (dir.path() / "mono.wav").string();
    // The values tell the two bytes apart: -32768 is stored as 00 80, 127 * 256 as 00 7F and 1 as
    // 01 00.
    const std::int16_t samples[] = {0, -32768, 127 * 256, 1};
    ASSERT_TRUE(write_wav(path, samples, 4, 1, 11025));
    const std::vector<std::uint8_t> b = kit::read_file(path);
    ASSERT_EQ(b.size(), 44u + 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own tag and size field: 52 bytes in the file, less 8.
    EXPECT_EQ(u32_at(b, 4), 36u + 8u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32_at(b, 16), 16u);
    EXPECT_EQ(u16_at(b, 20), 1u);
    EXPECT_EQ(u16_at(b, 22), 1u);
    EXPECT_EQ(u32_at(b, 24), 11025u);
    // Bytes per second: 11025 frames of one 2-byte sample.
    EXPECT_EQ(u32_at(b, 28), 22050u);
    EXPECT_EQ(u16_at(b, 32), 2u);
    EXPECT_EQ(u16_at(b, 34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32_at(b, 40), 8u);
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 44, b.end())),
              (std::vector<std::uint8_t>{0, 0, 0, 0x80, 0, 0x7F, 1, 0}));
    EXPECT_FALSE(kit::has_temporary_of(path));
}

TEST(WavWriter, SizesOfEmptyAndOneSecondStereoFiles) {
    kit::TempDir dir;
    const std::string empty = (dir.path() / "empty.wav").string();
    // A null pointer is accepted when there are no frames to read.
    ASSERT_TRUE(write_wav(empty, nullptr, 0, 2, 22050));
    std::vector<std::uint8_t> b = kit::read_file(empty);
    EXPECT_EQ(b.size(), 44u);
    EXPECT_EQ(u32_at(b, 4), 36u);
    EXPECT_EQ(u32_at(b, 40), 0u);

    const std::vector<std::int16_t> second(22050 * 2, 5);
    const std::string stereo = (dir.path() / "stereo.wav").string();
    ASSERT_TRUE(write_wav(stereo, second.data(), 22050, 2, 22050));
    b = kit::read_file(stereo);
    EXPECT_EQ(u32_at(b, 40), 22050u * 4);
    EXPECT_EQ(u32_at(b, 4), 22050u * 4 + 36);
    EXPECT_EQ(u32_at(b, 28), 22050u * 4);
    EXPECT_EQ(u16_at(b, 32), 4u);
}

TEST(WavWriter, FailuresLeaveTheOldFileAndNoTemporary) {
    kit::TempDir dir;
    const std::int16_t s[] = {1, 2};
    EXPECT_FALSE(write_wav((dir.path() / "missing" / "x.wav").string(), s, 1, 2, 22050));
    const auto kept = dir.write("kept.wav", {1, 2, 3});
    EXPECT_FALSE(write_wav(kept.string(), s, 1, 0, 22050)) << "no channels";
    EXPECT_FALSE(write_wav(kept.string(), nullptr, 1, 2, 22050)) << "frames without samples";
    EXPECT_FALSE(write_wav(kept.string(), s, 1, 2, 0)) << "no rate";
    EXPECT_EQ(kit::read_file(kept), (std::vector<std::uint8_t>{1, 2, 3}));
    // A folder in the way of the rename.
    std::filesystem::create_directory(dir.path() / "taken.wav");
    // With something inside, the folder cannot be removed as an empty one to make room.
    std::filesystem::create_directory(dir.path() / "taken.wav" / "inside");
    EXPECT_FALSE(write_wav((dir.path() / "taken.wav").string(), s, 1, 2, 22050));
    EXPECT_FALSE(kit::has_temporary_of(dir.path() / "taken.wav"));
}

}  // namespace
}  // namespace vr
