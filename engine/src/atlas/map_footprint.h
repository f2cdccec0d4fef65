#pragma once
// Which chunks of each map hold anything, read straight from the game data without loading a map.
#include <array>
#include <cstdint>
#include <vector>

#include "world/map_record.h"

namespace vr {

class GameData;

// One map's occupied chunks (64 x 64 chunks of 512 x 512 world units), the items per chunk, the box
// of chunks in use and a typical floor height. A value type.
struct MapFootprint {
    static constexpr std::int32_t chunks_per_side = 64;
    static constexpr std::int32_t chunk_size = 512;
    static constexpr std::uint16_t max_count = 65535;

    std::uint32_t map = 0;
    std::array<std::uint64_t, chunks_per_side> occupied{};  // bit cx of word cy
    std::vector<std::uint16_t> counts = std::vector<std::uint16_t>(chunks_per_side * chunks_per_side, 0);
    // The box of occupied chunks; (64, 64, -1, -1) when empty, so that loops over it run zero times.
    std::int32_t min_cx = chunks_per_side;
    std::int32_t min_cy = chunks_per_side;
    std::int32_t max_cx = -1;
    std::int32_t max_cy = -1;
    std::int32_t chunk_count = 0;
    // The z at position n / 2 of the n counted z values in ascending order (the upper middle one).
    std::int32_t median_z = 0;

    MapFootprint() = default;
    // An empty footprint of the map.
    explicit MapFootprint(std::uint32_t map_number) : map(map_number) {}
    // The footprint of the map's placed items (map_items) and of the start positions of the game's
    // characters on it, with median_z set.
    MapFootprint(const GameData& game_data, std::uint32_t map_number);

    // Counts one position. Positions at x or y 32768 or beyond are off the map grid and ignored, also
    // for the median. A chunk's count stops at 65535.
    void add(std::uint32_t x, std::uint32_t y, std::int32_t z);
    // Sets median_z from the z values added so far; leaves it alone when none was.
    void update_median();

    bool occupied_at(std::int32_t cx, std::int32_t cy) const {
        return cx >= 0 && cy >= 0 && cx < chunks_per_side && cy < chunks_per_side && (occupied[cy] >> cx & 1);
    }
    std::uint16_t count_at(std::int32_t cx, std::int32_t cy) const {
        return counts[static_cast<std::size_t>(cx + chunks_per_side * cy)];
    }

private:
    // How many counted items stand at each z; z lies in 0..255 for every item of the game's maps.
    std::array<std::uint32_t, 256> m_z_counts{};
};

// The placed items of one map: its FIXED.DAT entry with the map fixes applied, then the items of its
// NONFIXED.DAT entry, after the named spots, that lie on the map rather than inside a container.
// A missing or empty entry adds nothing; it does not fail.
std::vector<MapRecord> map_items(const GameData& game_data, std::uint32_t map);

// The maps with data, ascending: 1 up to FIXED.DAT's last entry whose entry holds at least one
// whole record. Map 0 is never listed.
std::vector<std::uint32_t> footprint_maps(const GameData& game_data);

// The footprints of footprint_maps, in that order, leaving out those without an occupied chunk.
std::vector<MapFootprint> all_map_footprints(const GameData& game_data);

}  // namespace vr
