#pragma once
// Reading the dresser's JSON files field by field: numbers are taken wide and checked against their
// field's range before they are narrowed, and a value of the wrong kind raises a JsonFieldError naming
// where it lies and the kind wanted ("seed: expected a number, found text"), which each reader turns
// into its "bad field" text. `where` is the key, or the key and the place in its list.
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "editor/dresser/compact_json.h"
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

// A number (or true and false, as 1 and 0) as a whole number, a fraction cut toward zero. Empty
// when the value lies beyond 64 bits; a JsonFieldError for any other kind of value.
std::optional<std::int64_t> whole_number(const OrderedJson& value, std::string_view where);

// The whole number of `value` when it lies in lo..hi; OutOfRange otherwise.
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

// Parses a text without comments into `doc`, objects in their order. On a parse error gives false with
// `topic` + ": bad JSON: " and the library's message.
bool parse_text(const std::string& text, const char* topic, OrderedJson& doc, std::string& error);

// The member `key` of an object, or null when it has none.
const OrderedJson* member(const OrderedJson& object, const char* key);

// Raise a JsonFieldError unless the value is of the kind named.
void require_object(const OrderedJson& value, std::string_view where);
void require_array(const OrderedJson& value, std::string_view where);
void require_object_or_null(const OrderedJson& value, std::string_view where);

// A value that must be text, a number, or true or false.
std::string text_of(const OrderedJson& value, std::string_view where);
double number_of(const OrderedJson& value, std::string_view where);
bool flag_of(const OrderedJson& value, std::string_view where);

// Optional members of an object; a member of the wrong kind raises a JsonFieldError naming the key.
std::int32_t int_or(const OrderedJson& object, const char* key, std::int32_t fallback);
double number_or(const OrderedJson& object, const char* key, double fallback);
std::string text_or(const OrderedJson& object, const char* key, const std::string& fallback = {});

// Runs `read`, putting `where` in front of the text of a wrongly shaped value met inside, so that the
// text leads from the file's top down to the value ("floors 2: tiles 1: frame: ...").
template <typename Read>
auto within(std::string_view where, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const JsonFieldError& e) {
        throw_json_error_within(where, e);
    }
}

// The name of the place `index` (from 0) in the list `key`: "origin 1" for the first.
inline std::string place(std::string_view key, std::size_t index) {
    return std::string(key) + " " + std::to_string(index + 1);
}

}  // namespace vr::dresser_json
