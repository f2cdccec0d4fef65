#pragma once
// The give-item page's fixed catalogue of useful items.
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

// One catalogue entry; a quality of -1 leaves the item the quality the game gives it.
struct GiveItem {
    std::uint32_t shape = 0;
    std::uint32_t frame = 0;
    std::int32_t quantity = 1;
    std::string label;
    std::int32_t quality = -1;
};

// One heading of the catalogue and its entries.
struct GiveCategory {
    std::string name;
    std::vector<GiveItem> items;
};

// The catalogue: nine categories, made on the first call and the same object for the rest of the
// process.
const std::vector<GiveCategory>& give_catalogue();

}  // namespace vr
