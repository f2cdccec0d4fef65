#pragma once
// Row builders that several debug pages share.
#include <cstdint>
#include <string>

#include "debug/debug_menu.h"

namespace vr {

// A section heading: never selected by the arrows.
DebugRow heading_row(const std::string& label);

// A row over an int that shows it in decimal: Left and Right step it by one and a typed number sets
// it, both clamped to min .. max; Enter does nothing. The int must outlive the row. A `max` below
// `min` is taken as `min`, so that the row never clamps with crossed bounds.
DebugRow number_row(const std::string& label, std::int32_t& value, std::int32_t min, std::int32_t max);

}  // namespace vr
