#include "gamedata/scrambled_text.h"

namespace vr {

std::uint8_t scramble_key(std::size_t i, const TextScramble& key) {
    if (i < 3) return key.third_key;
    const std::size_t n = i - 3;  // bytes the counters have grown by
    const std::size_t first = key.first_start + key.first_step * n;
    const std::size_t second = key.second_start + key.second_step * n;
    return static_cast<std::uint8_t>(first + i / 2 + second * ((i / 64) % 4));
}

std::vector<std::uint8_t> apply_text_scramble(std::span<const std::uint8_t> bytes, const TextScramble& key) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    for (std::size_t i = 2; i < out.size(); ++i) out[i] ^= scramble_key(i, key);
    return out;
}

std::vector<std::string> read_scrambled_text(std::span<const std::uint8_t> bytes, const TextScramble& key) {
    std::vector<std::string> lines(1);
    for (std::uint8_t b : apply_text_scramble(bytes, key)) {
        if (b == 0)
            lines.emplace_back();
        else
            lines.back().push_back(static_cast<char>(b));
    }
    return lines;
}

}  // namespace vr
