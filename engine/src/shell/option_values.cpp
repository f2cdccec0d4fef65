#include "shell/option_values.h"

#include <cctype>
#include <limits>

namespace vr {

std::int32_t read_int(const char* text, const char** end, bool* digits) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Past 2^31 the value is held anyway, so accumulating stops growing there.
    constexpr std::int64_t kHold = std::int64_t{1} << 31;
    std::int64_t value = 0;
    const char* first_digit = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (value < kHold) value = value * 10 + (*p - '0');
        ++p;
    }
    const bool any = p != first_digit;
    if (digits) *digits = any;
    if (end) *end = any ? p : text;
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

bool read_int_list(const char* text, std::span<std::int32_t> out) {
    const char* p = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        bool digits = false;
        out[i] = read_int(p, &p, &digits);
        if (!digits) return false;
        if (i + 1 < out.size()) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return true;
}

std::optional<SizePair> read_size_pair(const char* text) {
    SizePair size;
    const char* p = text;
    bool digits = false;
    size.width = read_int(p, &p, &digits);
    if (!digits || *p != 'x') return std::nullopt;
    size.height = read_int(p + 1, nullptr, &digits);
    if (!digits) return std::nullopt;
    return size;
}

}  // namespace vr
