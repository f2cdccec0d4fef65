#pragma once
#include <cstdint>

namespace vr {

// The pages of the menu book, as the menu opens on them and scripts name them. Held in a struct so
// that the page names stay out of the namespace while they still read as the numbers scripts use.
struct MenuPage {
    enum : std::int32_t { menu = 0, name_entry = 1, load_diary = 2, save_diary = 3, options = 4 };
};

}  // namespace vr
