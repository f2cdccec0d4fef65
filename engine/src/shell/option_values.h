#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vr {

// Readers of command-line values. Each takes the whole text or nothing: a value with anything left
// over ("30xyz", "1/3" for a power of two) is refused, so that a typo never quietly means another
// number.

// A base-10 integer: an optional sign and digits, blanks allowed around it, within `low` to `high`.
// None for anything else, also for a number beyond int32.
std::optional<std::int32_t> read_whole_int(std::string_view text, std::int32_t low, std::int32_t high);

// Exactly out.size() integers separated by ',' ("100,200,30"), each as `read_whole_int` reads it
// within int32. False on a fault, with `out` then of no use.
bool read_int_list(std::string_view text, std::span<std::int32_t> out);

// "WxH": two integers from 1 to `most` around one 'x'.
struct SizePair {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
std::optional<SizePair> read_size_pair(std::string_view text, std::int32_t most);

// A zoom ratio as a power-of-two shift: "1/8", "8" and "0.125" are all 3. None unless the ratio is a
// whole power of two from 1 to 2^max_shift.
std::optional<std::int32_t> read_zoom_shift(std::string_view text, std::int32_t max_shift);

// The distance between two names counting an insertion, a deletion, a changed character and two
// neighbours swapped each as 1 ("--gmae" is 1 from "--game").
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace vr
