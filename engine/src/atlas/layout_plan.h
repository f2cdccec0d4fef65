#pragma once
// The plan of the stitched world: where each of the game's known maps lies in one world space, on
// which layer and at what height, with the fixed texts of the stitched layout. It follows the game's
// cloth map of the island, the exact offsets of the teleporters and the offset votes; the derivation
// takes each map's place from here rather than searching for one.
#include <cstdint>
#include <span>

namespace vr::layout_plan {

// Maps kept together in one group, offered before any single map: one place in two states, or two
// halves of one place.
struct FixedGroup {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// One known map's place. The row places the plan group that holds its map.
struct Row {
    std::uint32_t map = 0;
    std::int32_t x = 0;  // the group's dx and dy
    std::int32_t y = 0;
    std::int32_t layer = 0;
    std::int32_t trim = 0;                // added to 256 x layer for the group's dz
    const char* derived = nullptr;        // how the place was found; null for none
    const char* unplaced_note = nullptr;  // set for maps that nothing links to
};

// Two maps joined for walking because the game shows them as one place, whatever the vote says.
struct DeclaredSeam {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    const char* derived = nullptr;
};

// A group showing one of two maps by a usecode global.
struct Variant {
    std::uint32_t when_zero = 0;
    std::uint32_t when_nonzero = 0;
    const char* derived = nullptr;
};

struct LayerText {
    std::int32_t layer = 0;
    const char* text = nullptr;
};

std::span<const FixedGroup> fixed_groups();
std::span<const Row> rows();
std::span<const DeclaredSeam> declared_seams();
std::span<const Variant> variants();
std::span<const LayerText> layer_texts();
// The place name shown after a group's lowest map, or null when the map has none.
const char* place_name(std::uint32_t map);
// The comment of the derived layout file.
const char* comment();

}  // namespace vr::layout_plan
