#pragma once
// Row builders that several debug pages share.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "debug/debug_menu.h"
#include "story/crit_path.h"

namespace vr {

// A section heading: never selected by the arrows.
DebugRow heading_row(const std::string& label);

// A row over an int that shows it in decimal: Left and Right step it by one and a typed number sets
// it, both clamped to min .. max; Enter does nothing. The int must outlive the row. A `max` below
// `min` is taken as `min`, so that the row never clamps with crossed bounds.
DebugRow number_row(const std::string& label, std::int32_t& value, std::int32_t min, std::int32_t max);

// A row without a value: only Enter runs its action.
inline DebugRow action_row(const std::string& label, std::function<void()> action) {
    DebugRow row;
    row.label = label;
    row.act = [action = std::move(action)](std::int32_t) { action(); };
    return row;
}

// A chapter row's label: the number right-aligned in two places, a blank and the title, cut to 95
// characters.
std::string chapter_label(std::size_t number, const std::string& title);

// A step row's label: "> " for the first open step, "x " for a done one, else two blanks; the act
// and a blank when it has one; the title. Longer than 44 characters: the first 42 and "..".
std::string step_label(bool current, bool done, const CritStep& step);

}  // namespace vr
