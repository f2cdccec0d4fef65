/*
 * Converts JSON numbers to fixed-width C++ numbers without overflow or undefined casts. The
 * json_saturated_ functions clamp to the target range, with the 32-bit one built on the 64-bit
 * one. The json_whole_ functions give an empty optional when the number does not fit. The json_is_
 * tests accept only stored integers in range and must pass before the matching json_as_ conversion
 * is used. Throughout, unsigned storage is handled apart from signed, because the library keeps
 * the two as separate types.
 */
#include "gamedata/json_number.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"

namespace vr {

namespace {

// 2^63 is exact as a double: the first value beyond the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

// An empty result means only that the number has no 64-bit signed value; a value of the wrong type
// throws instead. Booleans count as 1 and 0 here, whereas json_saturated_i64 refuses them.
template <typename Json>
std::optional<std::int64_t> whole_number(const Json& value, std::string_view where) {
    switch (value.type()) {
        case Json::value_t::number_integer:
            return value.template get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            const auto u = value.template get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        case Json::value_t::number_float: {
            // Truncation is toward zero: 2.7 gives 2 and -2.7 gives -2.
            const double d = std::trunc(value.template get<double>());
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused as well. The lower end is inclusive because -2^63 fits the type, the upper
            // exclusive because 2^63 does not.
            if (!(d >= -kTwoTo63 && d < kTwoTo63)) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        case Json::value_t::boolean:
            return value.template get<bool>() ? 1 : 0;
        default:
            throw_wrong_json_type(where, "a number", value);
    }
}

// Both bounds are inclusive and are tested after truncation: with 1 to 10, 10.9 is accepted as 10
// and 0.5 is refused as 0. Too large for 64 bits and outside the bounds look the same to the
// caller.
template <typename Json>
std::optional<std::int64_t> whole_in(const Json& value, std::int64_t lo, std::int64_t hi,
                                     std::string_view where) {
    const std::optional<std::int64_t> n = whole_number(value, where);
    if (!n || *n < lo || *n > hi) return std::nullopt;
    return n;
}

}  // namespace

std::int64_t json_saturated_i64(const nlohmann::json& value, std::string_view where) {
    // The library counts an unsigned number as an integer too: it is looked at first, so that one
    // past the signed range is held there rather than wrapped below zero.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number()) throw_wrong_json_type(where, "a number", value);
    const double d = std::trunc(value.get<double>());
    // NaN has to be caught before the range tests, as it would fail both and reach the cast, which
    // is undefined for it. Infinities are clamped by the tests below.
    if (std::isnan(d)) return 0;
    if (d >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
    if (d < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Clamping happens in two steps, so even 1e30 is safe to narrow: it becomes the largest 64-bit
// value first, then 2147483647.
std::int32_t json_saturated_i32(const nlohmann::json& value, std::string_view where) {
    const std::int64_t v = json_saturated_i64(value, where);
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

float json_saturated_float(const nlohmann::json& value, std::string_view where) {
    if (!value.is_number()) throw_wrong_json_type(where, "a number", value);
    const double d = value.get<double>();
    // The limit is held as a double so that the comparison happens before narrowing; 1e39 becomes
    // the largest float rather than infinity.
    constexpr double hi = std::numeric_limits<float>::max();
    if (std::isnan(d)) return 0;
    return static_cast<float>(d > hi ? hi : d < -hi ? -hi : d);
}

// The type test keeps json_saturated_i32 from throwing, so a value that is no number gives 0.
std::int32_t json_to_i32(const nlohmann::json& number) {
    return number.is_number() ? json_saturated_i32(number) : 0;
}

std::optional<std::int64_t> json_whole_number(const nlohmann::json& value, std::string_view where) {
    return whole_number(value, where);
}

std::optional<std::int64_t> json_whole_number(const nlohmann::ordered_json& value, std::string_view where) {
    return whole_number(value, where);
}

std::optional<std::int64_t> json_whole_in(const nlohmann::json& value, std::int64_t lo, std::int64_t hi,
                                          std::string_view where) {
    return whole_in(value, lo, hi, where);
}

std::optional<std::int64_t> json_whole_in(const nlohmann::ordered_json& value, std::int64_t lo,
                                          std::int64_t hi, std::string_view where) {
    return whole_in(value, lo, hi, where);
}

bool json_is_i32(const nlohmann::ordered_json& v) {
    // Unsigned goes first because is_number_integer is true for it too, and reading a huge
    // unsigned value as signed could wrap it into range.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!v.is_number_integer()) return false;
    const std::int64_t n = v.get<std::int64_t>();
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// The library's parser stores non-negative whole numbers as unsigned, so those pass; a number
// built in code from a signed int is stored as signed and is refused, even when positive.
bool json_is_u32(const nlohmann::ordered_json& v) {
    return v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
}

// Call only after json_is_i32 has accepted the value; nothing is checked here, and a larger number
// would be cut to its low 32 bits.
std::int32_t json_as_i32(const nlohmann::ordered_json& v) {
    return static_cast<std::int32_t>(
        v.is_number_unsigned() ? static_cast<std::int64_t>(v.get<std::uint64_t>()) : v.get<std::int64_t>());
}

// Relies on json_is_u32 in the same way.
std::uint32_t json_as_u32(const nlohmann::ordered_json& v) {
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
}

}  // namespace vr
