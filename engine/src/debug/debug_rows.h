#pragma once
// Small builders shared by the debug pages.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "debug/debug_menu.h"
#include "story/crit_path.h"

namespace vr {

// A section heading: never selected, no value, no action.
inline DebugRow heading_row(const std::string& label) {
    DebugRow row;
    row.label = label;
    row.separator = true;
    return row;
}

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
