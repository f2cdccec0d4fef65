#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace vr {

// Reads a base-10 integer prefix the way strtol does (leading blanks and a sign allowed, text after
// the digits ignored) but without its overflow: values beyond int32 are held at the nearest bound.
// Text without digits reads as 0. `end`, when given, receives the first character not read and
// `digits` whether any digit was read.
std::int32_t read_int(const char* text, const char** end = nullptr, bool* digits = nullptr);

// Reads exactly out.size() integers separated by ',' ("100,200,30"): each needs a digit and each
// but the last must be followed directly by ','; what follows the last is ignored. False on a fault,
// with `out` then of no use.
bool read_int_list(const char* text, std::span<std::int32_t> out);

// Reads "WxH" as sscanf's "%dx%d" would (blanks allowed before each number), each number held
// within int32. None when either number is missing or the 'x' is not right after the first.
struct SizePair {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
std::optional<SizePair> read_size_pair(const char* text);

}  // namespace vr
