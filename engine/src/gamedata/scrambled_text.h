#pragma once
// The game's credits and quotes files, stored lightly scrambled: every byte after the first two is
// taken exclusive-or with a key byte that depends only on its position.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vr {

// The key's fixed values: the third byte's key, and two 8-bit counters that start at a value and
// grow by a step with every byte from the fourth on.
struct TextScramble {
    std::uint8_t third_key = 0;
    std::uint8_t first_start = 0;
    std::uint8_t first_step = 0;
    std::uint8_t second_start = 0;
    std::uint8_t second_step = 0;
};

// UNVERIFIED: these values have not been checked against a real copy of the game; until they are,
// the credits and quotes of a real copy may read wrongly. The sample game is written with them.
inline constexpr TextScramble unverified_text_scramble{0x9A, 0x37, 0x11, 0x05, 0x03};

// The key byte of position i (2 and up). Inline, so that the sample game's writer shares it.
inline std::uint8_t scramble_key(std::size_t i, const TextScramble& key) {
    if (i < 3) return key.third_key;
    const std::size_t n = i - 3;  // bytes the counters have grown by
    const std::size_t first = key.first_start + key.first_step * n;
    const std::size_t second = key.second_start + key.second_step * n;
    return static_cast<std::uint8_t>(first + i / 2 + second * ((i / 64) % 4));
}

// The bytes with the key applied (the same step scrambles and unscrambles).
inline std::vector<std::uint8_t> apply_text_scramble(std::span<const std::uint8_t> bytes, const TextScramble& key) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    for (std::size_t i = 2; i < out.size(); ++i) out[i] ^= scramble_key(i, key);
    return out;
}
// The unscrambled text split at its zero bytes: at least one line, empty for an empty file.
std::vector<std::string> read_scrambled_text(std::span<const std::uint8_t> bytes, const TextScramble& key);

}  // namespace vr
