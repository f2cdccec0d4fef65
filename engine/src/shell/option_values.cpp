/*
 * Turns command-line text into checked numbers and measures how far apart two names are. The list
 * and size readers cut their text at the separators and pass each piece to the whole-number
 * reader, so blanks, signs and range are judged in one place; the zoom reader parses decimals
 * itself. Nothing is kept between calls, and a refusal is only returned, not logged.
 */
#include "shell/option_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace vr {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::int32_t> read_whole_int(std::string_view text, std::int32_t low, std::int32_t high) {
    text = trimmed(text);
    // from_chars takes a minus but no plus, so the plus is dropped here; without the check after
    // it "+-5" would read as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

bool read_int_list(std::string_view text, std::span<std::int32_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The last slot takes all the text that remains, so a surplus comma is refused there:
        // "1,2,3" for two slots fails on "2,3".
        const std::size_t comma = i + 1 < out.size() ? text.find(',') : std::string_view::npos;
        if (i + 1 < out.size() && comma == std::string_view::npos) return false;
        const std::optional<std::int32_t> value =
            read_whole_int(text.substr(0, comma), std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
        if (!value) return false;
        out[i] = *value;
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return true;
}

std::optional<SizePair> read_size_pair(std::string_view text, std::int32_t most) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<std::int32_t> width = read_whole_int(text.substr(0, x), 1, most);
    const std::optional<std::int32_t> height = read_whole_int(text.substr(x + 1), 1, most);
    if (!width || !height) return std::nullopt;
    return SizePair{*width, *height};
}

std::optional<std::int32_t> read_zoom_shift(std::string_view text, std::int32_t max_shift) {
    text = trimmed(text);
    const bool inverted = text.starts_with("1/");
    if (inverted) text.remove_prefix(2);
    // A plain decimal reading: strtod needs a terminated string and no locale surprises matter here.
    const std::string digits(text);
    // Keeps out signs, exponents, hex and "inf", which strtod would accept; "1.2.3" passes here
    // and fails the end check below.
    if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size() || !(v > 0)) return std::nullopt;
    if (inverted && v < 1) return std::nullopt;
    // "0.125" becomes 8 and so meets "8" and "1/8" at shift 3; the tolerance below absorbs the
    // division's rounding.
    if (v < 1) v = 1 / v;
    for (std::int32_t shift = 0; shift <= max_shift; ++shift)
        if (std::abs(v - static_cast<double>(std::int64_t{1} << shift)) < 1e-9 * v) return shift;
    return std::nullopt;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Rows of the optimal-string-alignment table: two back for the swap, one back, and this one.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            // For "gmae" and "game" at i = j = 3, the swap costs before[1] + 1 = 1, where two
            // changes would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the three buffers: the row just filled becomes last, and the oldest is
        // overwritten next round.
        before.swap(last);
        last.swap(row);
    }
    return last[b.size()];
}

}  // namespace vr
