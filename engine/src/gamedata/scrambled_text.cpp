/*
 * Undoes the position-keyed exclusive-or over the whole input, then cuts at zero bytes, so a
 * trailing zero yields a final empty line.
 */
#include "gamedata/scrambled_text.h"

namespace vr {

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
