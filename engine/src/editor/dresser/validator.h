#pragma once
// The checks of a finished dressing: overlapping solid pieces, raised pieces standing on nothing, floor
// cells without floor at their height, gaps in the wall lines, and whether a figure can walk from the
// entrances to every placed point of interest. The checks only count and describe; they cannot fail.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/dress_result.h"
#include "editor/dresser/dresser_area.h"
#include "editor/dresser/piece_grid.h"
#include "editor/dresser/tile_kit.h"

namespace vr::dresser {

// Type-flag masks the checks test the kit's shapes with.
namespace kit_mask {
inline constexpr std::uint16_t blocking = 0x42;
inline constexpr std::uint16_t any_surface = 0x40A;
inline constexpr std::uint16_t land_surface = 0x408;
inline constexpr std::uint16_t wall = 0x2;
}  // namespace kit_mask

// Whether the kit lists the shape with at least one type flag of the mask.
bool has_kit_flags(const TileKit& kit, std::uint16_t shape, std::uint16_t mask);

// What the checks look at: a finished result, its area and kit, and its items indexed by cell.
struct ValidationScene {
    // All three must outlive the scene.
    ValidationScene(const DressResult& result, const DresserArea& area, const TileKit& kit);
    ValidationScene(const ValidationScene&) = delete;
    ValidationScene& operator=(const ValidationScene&) = delete;

    const DressResult& result;
    const DresserArea& area;
    const TileKit& kit;
    PieceGrid grid;

    // What the checks ask of each item again and again, worked out once: its box and marks.
    enum Mark : std::uint8_t {
        roof = 1,          // its role is "roof"
        door = 2,          // its role is "door"
        any_surface = 4,   // the kit gives its shape a flag of kit_mask::any_surface
        land_surface = 8,  // ... of kit_mask::land_surface
        blocking = 16,     // ... of kit_mask::blocking
    };
    struct Piece {
        PieceBox box;
        std::uint8_t marks = 0;
    };
    std::vector<Piece> pieces;  // one an item, in the result's order

    // base_z + level_z x the cell's height.
    std::int32_t floor_height(std::int32_t column, std::int32_t row) const;
};

// What a surface may be made of.
enum class SurfaceKind : std::uint8_t { any, land };

// The highest top at or below zmax of the pieces (roofs aside) whose box meets x0..x1, y0..y1 and whose
// shape is a surface of that kind; -1000 when there is none.
std::int32_t surface_top(const ValidationScene& scene, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                         std::int32_t y1, std::int32_t zmax, SurfaceKind kind);

// Counts one finding of a kind; the first four of each kind keep their text in `problems`.
void add_problem(DressValidation& record, const std::string& prefix, const std::string& detail,
                 std::int32_t& counter);

// Every check over a finished result; a new record with its counts, lists and verdict.
DressValidation validate(const DressResult& result, const DresserArea& area, const TileKit& kit);

}  // namespace vr::dresser
