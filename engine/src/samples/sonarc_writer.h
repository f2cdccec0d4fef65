#pragma once
#include <cstdint>
#include <vector>

#include "samples/flex_writer.h"

namespace vr::kit {

// One block of a Sonarc sound, given by the values it is to decode to.
struct SonarcBlockDesc {
    std::vector<std::uint8_t> values;        // unsigned 8-bit values, 128 silence
    std::uint8_t mode = 10;                  // 8..14 width mode-8; 15..21 the same with the zero flag
    std::vector<std::int16_t> coefficients;  // predictor, in 1/4096
    bool spoil_check = false;                // write a check word that does not come out right
    std::uint16_t count_override = 0;        // nonzero: the block's count field says this instead
};

// A whole SOUND.FLX entry: the 32-byte header and the blocks back to back.
struct SonarcSoundDesc {
    std::uint32_t count = 0;        // the header's sample count; see sonarc_bytes
    bool count_from_blocks = true;  // when set, count is the sum of the blocks' values
    std::uint16_t rate = 11111;
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;
    bool large_table = false;  // 256 bytes after the header, announced by the word 32
    std::vector<SonarcBlockDesc> blocks;
};

// The bytes of one block: predicted from its own earlier values (-128 before its start), each
// residual coded by the shortest code of the block's mode, and the check word chosen so that the
// XOR of the block's 16-bit words is 0xACED.
Bytes sonarc_block_bytes(const SonarcBlockDesc& block);
// The entry's bytes.
Bytes sonarc_bytes(const SonarcSoundDesc& sound);
// A sound cut into blocks of at most `block_size` values, each with the same mode and predictor.
SonarcSoundDesc sonarc_sound(const std::vector<std::uint8_t>& values, std::uint16_t rate, std::uint8_t mode,
                             std::vector<std::int16_t> coefficients, std::size_t block_size = 1024);

// The sample game's SOUND.FLX: entries 1 to kSampleSoundCount - 1 each a quarter second (2756 values
// at 11025 Hz) of a square wave whose period grows with the entry number, fading to silence.
inline constexpr std::uint32_t kSampleSoundCount = 200;
inline constexpr std::uint16_t kSampleSoundRate = 11025;
inline constexpr std::size_t kSampleSoundLength = 2756;
std::vector<std::uint8_t> sample_sound_values(std::uint32_t entry);
FlexDesc sample_sounds();

}  // namespace vr::kit
