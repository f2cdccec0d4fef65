/*
 * Builds menu rows for the debug pages: a bare heading, and a number row whose callbacks share one
 * clamp and work directly on the caller's int, so the text shows the live value.
 */
#include "debug/debug_rows.h"

#include <algorithm>

namespace vr {

DebugRow heading_row(const std::string& label) {
    DebugRow row;
    row.label = label;
    row.separator = true;
    return row;
}

DebugRow number_row(const std::string& label, std::int32_t& value, std::int32_t min, std::int32_t max) {
    max = std::max(min, max);
    // In 64 bits, so that a step past INT_MAX or a typed INT_MIN cannot overflow.
    auto clamped = [min, max](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, min, max));
    };
    DebugRow row;
    row.label = label;
    row.text = [&value] { return std::to_string(value); };
    row.act = [&value, clamped](std::int32_t delta) {
        // With a max of 10, a step from 10 gives 11 and is cut back to 10. A delta of 0 is
        // skipped, so Enter leaves even an out-of-range value alone.
        if (delta != 0) value = clamped(static_cast<std::int64_t>(value) + delta);
    };
    row.set = [&value, clamped](std::int32_t typed) { value = clamped(typed); };
    return row;
}

}  // namespace vr
