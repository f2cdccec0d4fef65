#pragma once
// The dresser's reading of number and optional fields: numbers are taken wide and checked against
// their field's range before they are narrowed, and a member may be missing from a value that is no
// object. A value of the wrong kind raises a JsonFieldError naming where it lies and the kind wanted
// ("seed: expected a number, found text"), which each reader turns into its "bad field" text. `where`
// is the key, or the key and the place in its list (json_place).
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"

namespace vr::dresser_json {

// Raised for a number outside the range of the field it is read into.
class OutOfRange : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::int64_t int32_low = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32_high = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t uint32_high = std::numeric_limits<std::uint32_t>::max();

// The whole number (json_whole_number) of `value` when it lies in lo..hi; OutOfRange otherwise.
std::int64_t whole_in(const OrderedJson& value, std::int64_t lo, std::int64_t hi, std::string_view where);

inline std::int32_t to_int32(const OrderedJson& value, std::string_view where) {
    return static_cast<std::int32_t>(whole_in(value, int32_low, int32_high, where));
}

// A field narrower than the number (or unsigned): any 32-bit value, signed or not, is taken and keeps
// its low bits, as the game's records do.
template <typename T>
T low_bits(const OrderedJson& value, std::string_view where) {
    return static_cast<T>(whole_in(value, int32_low, uint32_high, where));
}

// Optional members of an object (json_find); a member of the wrong kind raises a JsonFieldError naming
// the key.
std::int32_t int_or(const OrderedJson& object, const char* key, std::int32_t fallback);
double number_or(const OrderedJson& object, const char* key, double fallback);
std::string text_or(const OrderedJson& object, const char* key, const std::string& fallback = {});

}  // namespace vr::dresser_json
