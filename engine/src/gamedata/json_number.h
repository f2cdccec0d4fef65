#pragma once
// JSON numbers turned into the engine's integer and float types without an undefined conversion: each
// reader says what it does with a fraction, with a value beyond the type's range and with a value
// that is no number.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// A number cut toward zero and held to the type's range: 2.7 gives 2, 1e12 the largest i32, NaN 0.
// A value that is no number throws "<where>: expected a number, found ...".
std::int64_t json_saturated_i64(const nlohmann::json& value, std::string_view where = "a value");
std::int32_t json_saturated_i32(const nlohmann::json& value, std::string_view where = "a value");
// Held to the float range; NaN gives 0.
float json_saturated_float(const nlohmann::json& value, std::string_view where = "a value");

// The same as json_saturated_i32 for a number, but any value that is no number reads as 0 and nothing
// throws: for data whose every number field is taken as it comes.
std::int32_t json_to_i32(const nlohmann::json& number);

// A number (or true and false, as 1 and 0) as a whole number, a fraction cut toward zero. Empty when
// the value lies beyond 64 bits; a JsonFieldError naming `where` for any other kind of value.
std::optional<std::int64_t> json_whole_number(const nlohmann::json& value, std::string_view where);
std::optional<std::int64_t> json_whole_number(const nlohmann::ordered_json& value, std::string_view where);
// The same, and empty too when the whole number lies outside lo..hi: the caller names the fault.
std::optional<std::int64_t> json_whole_in(const nlohmann::json& value, std::int64_t lo, std::int64_t hi,
                                          std::string_view where);
std::optional<std::int64_t> json_whole_in(const nlohmann::ordered_json& value, std::int64_t lo,
                                          std::int64_t hi, std::string_view where);

// An integer written without fraction or exponent within the signed 32-bit range; a non-negative one
// within the unsigned 32-bit range.
bool json_is_i32(const nlohmann::ordered_json& value);
bool json_is_u32(const nlohmann::ordered_json& value);
// The value of a number that json_is_i32 (json_is_u32) accepts.
std::int32_t json_as_i32(const nlohmann::ordered_json& value);
std::uint32_t json_as_u32(const nlohmann::ordered_json& value);

}  // namespace vr
