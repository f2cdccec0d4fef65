#pragma once
// The game's teleport connections between maps, and the offset vote that finds where two maps
// continue one another. Pure functions of the game data: nothing is cached or written.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "world/map_record.h"

namespace vr {

class GameData;

// One teleport connection: a teleporter egg and the destination egg with its number on another map.
struct EggLink {
    std::uint32_t from_map = 0;
    std::uint32_t to_map = 0;  // the teleporter's map-number byte
    std::uint32_t egg = 0;     // the egg number: the low byte of the quality
    std::uint32_t from_x = 0;
    std::uint32_t from_y = 0;
    std::uint32_t from_z = 0;
    std::uint32_t to_x = 0;  // the destination egg's position on to_map
    std::uint32_t to_y = 0;
    std::uint32_t to_z = 0;

    bool operator==(const EggLink&) const = default;
};

// Every teleport connection between two different maps, ordered by teleporter (map, then item order
// of map_items). Eggs of the teleport-egg family (8) with frame 1 are destinations, any other frame a
// teleporter; each teleporter links to the first destination collected on its destination map with its
// number. A teleporter to its own map or without a destination adds nothing.
std::vector<EggLink> collect_map_eggs(const GameData& game_data);

// All teleport connections between one pair of maps (a < b): the summed shifts of a's positions minus
// b's, their count, and one note per connection joined by "; ".
struct TeleportPair {
    double sum_dx = 0;
    double sum_dy = 0;
    std::int32_t count = 0;
    std::string text;
};

// The pairs of maps keyed by (smaller map, larger map), in that order.
using TeleportPairs = std::map<std::pair<std::uint32_t, std::uint32_t>, TeleportPair>;

// Sums every link that `keep` accepts into the pair of its two maps, with `note` giving each link's text.
// Both derivations of a layout place maps from these sums, each with notes of its own wording.
TeleportPairs collect_teleport_pairs(std::span<const EggLink> links,
                                     const std::function<bool(const EggLink&)>& keep,
                                     const std::function<std::string(const EggLink&)>& note);

// The shift (dx, dy) that carries items of B onto identical items of A (same shape, frame and z),
// searched within 768 world units of the expected shift on each axis. Returns the votes of the best
// shift (the most pairs; on a tie the smallest dx, then the smallest dy) and writes it to `dx`, `dy`;
// returns 0 and writes nothing when no pair votes. Takes time in proportion to the voting pairs,
// never |A| x |B|.
std::int32_t vote_item_offset(std::span<const MapRecord> a, std::span<const MapRecord> b, std::int32_t expected_dx,
                              std::int32_t expected_dy, std::int32_t& dx, std::int32_t& dy);

// vote_item_offset over the FIXED.DAT items of maps a and b, decoded alone (no fixes, no movable items).
std::int32_t vote_map_offset(const GameData& game_data, std::uint32_t map_a, std::uint32_t map_b,
                             std::int32_t expected_dx, std::int32_t expected_dy, std::int32_t& dx, std::int32_t& dy);

}  // namespace vr
