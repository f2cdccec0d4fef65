/*
 * Builds a complete 16-bit PCM WAV file in one memory buffer and hands it to write_file_replacing
 * in a single call. The sizes are checked before the buffer is allocated, so a refused call
 * touches no file. Header fields go in at fixed offsets through two little-endian helpers, and the
 * samples follow.
 */
#include "audio/wav_writer.h"

#include <cstring>
#include <limits>
#include <vector>

#include "gamedata/file_write.h"

namespace vr {

namespace {

constexpr std::size_t kWavHeaderSize = 44;

// Low byte first, as RIFF wants whatever the host's byte order; bits above the lowest 16 are
// dropped.
void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

bool write_wav(const std::string& path, const std::int16_t* samples, std::size_t frames,
               std::int32_t channels, std::int32_t rate, std::string* error) {
    auto refuse = [&](const char* why) {
        if (error) *error = "cannot write " + path + ": " + why;
        return false;
    };
    // Zero frames pass even with null samples and give a file of just the header.
    if (channels < 1 || channels > 0xFFFF || rate < 1 || (frames > 0 && !samples))
        return refuse("no sound to write");
    const std::uint64_t values = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels);
    const std::uint64_t data_size = values * 2;
    const std::uint64_t byte_rate =
        static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(channels) * 2;
    // The RIFF size field counts 36 bytes of header besides the data.
    constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    // The block size field has 16 bits, so 32767 channels is the most that passes. Two stereo
    // frames make 8 data bytes, a RIFF size of 44 and a file of 52 bytes.
    if (data_size > kMax32 - 36 || byte_rate > kMax32 || channels * 2 > 0xFFFF)
        return refuse("too long for a WAV file");

    std::vector<std::uint8_t> bytes(kWavHeaderSize + data_size);
    std::uint8_t* h = bytes.data();
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, static_cast<std::uint32_t>(36 + data_size));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, static_cast<std::uint32_t>(channels));
    put32(h + 24, static_cast<std::uint32_t>(rate));
    put32(h + 28, static_cast<std::uint32_t>(byte_rate));
    put16(h + 32, static_cast<std::uint32_t>(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, static_cast<std::uint32_t>(data_size));
    for (std::uint64_t i = 0; i < values; ++i)
        put16(h + kWavHeaderSize + 2 * i, static_cast<std::uint16_t>(samples[i]));
    return write_file_replacing(path, bytes, error);
}

}  // namespace vr
