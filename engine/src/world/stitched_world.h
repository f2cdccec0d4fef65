#pragma once
// The maps placed in one world space by the world layout. A world in the "original" mode has none.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/type_flags.h"
#include "layout/world_layout_file.h"
#include "world/current_map.h"
#include "world/map_record.h"
#include "world/neighbour_cache.h"

namespace vr {

class GameData;
class TypeFlags;

// Where one map lies in the stitched world.
struct MapEntry {
    bool placed = false;
    std::int32_t group = -1;
    std::int32_t x = 0;  // the group's offset: map coordinates plus this give world coordinates
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t layer = 0;
    std::vector<std::uint32_t> neighbours;  // maps joined by seams, in seam order
};

// The coverage of one map on a grid of 512 x 512 cells of 64 x 64 world units.
struct MapCells {
    static constexpr std::int32_t side = 512;
    static constexpr std::int32_t cell_size = 64;
    static constexpr std::uint8_t covered = 1;  // some item of the map covers the cell
    static constexpr std::uint8_t ground = 2;   // a land or roof shape covers it

    std::int32_t map = -1;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(side * side, 0);

    // The byte of the cell holding the map point; 0 outside 0..0x7FFF.
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x > 0x7FFF || y > 0x7FFF) return 0;
        return cells[static_cast<std::size_t>(y / cell_size) * side +
                     static_cast<std::size_t>(x / cell_size)];
    }
};

// A map's fixed items sorted by the chunk of 512 x 512 units they lie in (index (y / 512) * 64 + x / 512).
using ChunkItemLists = std::vector<std::vector<MapRecord>>;

// The model built from the world layout: the placement of every map number 0 to 255, the seams
// between them and, filled on first use, each map's coverage and chunk item lists.
class StitchedWorld {
public:
    static constexpr std::uint32_t max_map = 255;

    // The game data must outlive the model.
    explicit StitchedWorld(const GameData& game_data);

    // Reads the layout file and builds the model. False with the reader's error text, or "no groups"
    // when the layout places nothing.
    bool load(const std::string& path, std::string& error);
    // Copies the layout and places its maps (numbers above 255 are ignored); true when it has a group.
    bool build_groups(const WorldLayoutFile& layout);

    // Whether a seam joins the two different maps and both are placed.
    bool has_seam(std::uint32_t a, std::uint32_t b) const;
    bool placed(std::uint32_t map) const { return map <= max_map && m_entries[map].placed; }
    // The map's offset; (0, 0, 0) above 255.
    WorldPoint map_offset(std::uint32_t map) const;
    // Map coordinates to world coordinates and back; unchanged above 255.
    WorldPoint to_world(std::uint32_t map, WorldPoint p) const;
    WorldPoint to_map(std::uint32_t map, WorldPoint world) const;
    // The maps joined to this one by seams; empty above 255.
    const std::vector<std::uint32_t>& neighbours(std::uint32_t map) const;
    // The map's coverage, built on first use and kept while the model lives.
    const MapCells& map_cells(std::uint32_t map);
    // The map's fixed items by chunk, built on first use and kept while the model lives.
    const ChunkItemLists& chunk_items(std::uint32_t map);

    // Drops what was built of the map (coverage and chunk item lists), so that the next use builds it
    // again: after its map patches changed state.
    void forget_map(std::uint32_t map);

    // Builds a map's coverage from its fixed items (with the engine's map fixes and patch items).
    static MapCells place_map(const GameData& game_data, std::uint32_t map);

    const GameData& game_data() const { return m_game_data; }
    const WorldLayoutFile& layout() const { return m_layout; }
    const std::string& path() const { return m_path; }
    // The map's entry; a blank (unplaced) one above 255.
    const MapEntry& entry(std::uint32_t map) const { return map <= max_map ? m_entries[map] : m_blank; }
    // FNV-1a of the groups' maps, offsets and layers and of the seams' maps and x, y offsets; the save
    // image records it to notice a game saved over another layout.
    std::uint32_t fingerprint() const { return m_fingerprint; }

private:
    const GameData& m_game_data;
    WorldLayoutFile m_layout;
    std::string m_path;
    std::array<MapEntry, max_map + 1> m_entries;
    const MapEntry m_blank{};
    std::uint32_t m_fingerprint = 0;
    std::map<std::uint32_t, std::unique_ptr<MapCells>> m_cells;
    std::map<std::uint32_t, std::unique_ptr<ChunkItemLists>> m_chunks;
};

// The items a glob egg stands for, as map records in the egg's chunk (its x and y with the low 9 bits
// cleared plus 2 x part offset + 1); parts whose shape is an editor shape are left out.
std::vector<MapRecord> glob_records(const GameData& game_data, const MapRecord& egg);

// The footprint of a record's shape in world units, x and y exchanged when the record is flipped.
Footprint record_footprint(const TypeFlags& types, const MapRecord& r);

// Whether the program entry defaults the setting world_mode to "stitched"; it does not.
bool world_layout_stub();

}  // namespace vr
