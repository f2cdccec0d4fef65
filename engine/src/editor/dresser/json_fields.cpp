/*
 * Reads numbers and optional members so that a missing key gives the fallback, while a present but
 * unfit value raises an exception instead of being replaced.
 */
#include "editor/dresser/json_fields.h"

#include <nlohmann/json.hpp>

#include "gamedata/json_number.h"

namespace vr::dresser_json {

std::int64_t whole_in(const OrderedJson& value, std::int64_t lo, std::int64_t hi, std::string_view where) {
    const std::optional<std::int64_t> n = json_whole_in(value, lo, hi, where);
    // The text quotes the number but not its field; `where` goes only to json_whole_in.
    if (!n) throw OutOfRange("number " + value.dump() + " out of range");
    return *n;
}

std::int32_t int_or(const OrderedJson& object, const char* key, std::int32_t fallback) {
    // The fallback is returned as it is, without a range check.
    const OrderedJson* v = json_find(object, key);
    return v ? to_int32(*v, key) : fallback;
}

double number_or(const OrderedJson& object, const char* key, double fallback) {
    const OrderedJson* v = json_find(object, key);
    return v ? json_number_of(*v, key) : fallback;
}

std::string text_or(const OrderedJson& object, const char* key, const std::string& fallback) {
    const OrderedJson* v = json_find(object, key);
    return v ? json_text_of(*v, key) : fallback;
}

}  // namespace vr::dresser_json
