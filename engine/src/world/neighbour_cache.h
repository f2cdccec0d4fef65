#pragma once
// The streaming of the neighbouring maps' items near the view in the stitched world.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "world/current_map.h"
#include "world/item.h"
#include "world/map_record.h"

namespace vr {

class StitchedWorld;
struct MapCells;
class TypeFlags;

// Ghost items of the current map's neighbours near the view: copies of their items, built one chunk
// at a time when the chunk first comes near the view and kept while it stays in use. Ghosts live
// outside the object table (object id 0, grid cell -1) and take no part in the game.
class NeighbourCache {
public:
    // The saved item list of a map, or null when the world keeps none for it.
    using SavedLookup = std::function<const std::vector<NestedRecord>*(std::uint32_t map)>;

    // The ghost items of one chunk of a neighbour, and the update that last used them.
    struct Entry {
        std::vector<std::unique_ptr<Item>> items;
        std::uint32_t last_use = 0;
    };

    // An entry unused for more updates than this is dropped.
    static constexpr std::uint32_t max_idle_updates = 300;
    static constexpr std::uint32_t no_map = 0xFFFF;

    // One streaming step around the view centre for a view of w x h pixels over map m: builds the
    // neighbour chunks that newly come near the view, refills `visible`, drops idle entries and
    // updates the statistics. Entries of another map are dropped first.
    void update(StitchedWorld& stitched, std::uint32_t m, WorldPoint view, std::int32_t w, std::int32_t h,
                const SavedLookup& saved);
    // Drops every entry and forgets the map; the statistics stay.
    void reset();

    // Statistics for the benchmark line.
    std::int32_t builds = 0;
    std::int32_t live = 0;
    double total_build_ms = 0;
    double longest_build_ms = 0;
    double last_update_ms = 0;

    std::uint32_t map = no_map;
    std::uint32_t counter = 0;
    // By (neighbour map, chunk index).
    std::map<std::pair<std::uint32_t, std::uint32_t>, Entry> entries;
    // The ghosts of the chunks used by the last update; valid until the next update or reset.
    std::vector<const Item*> visible;

private:
    // Where a neighbour's items go in the current map, and what they may not cover there.
    struct Placement {
        std::uint32_t neighbour = 0;
        WorldPoint offset;
        const MapCells* cells = nullptr;
        const TypeFlags* types = nullptr;
    };
    // Appends a ghost of the record to the entry unless its footprint touches ground of the current map.
    static void add_ghost(Entry& entry, const Placement& at, const MapRecord& record, std::uint8_t origin);
};

}  // namespace vr
