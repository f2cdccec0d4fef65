// The stitched world's model: placing the maps of the layout, their coverage and chunk lists.
#include "world/stitched_world.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/item_list.h"

namespace vr {

namespace {

// Glob parts are transient items belonging to a glob (the flags the current map gives them too).
constexpr std::uint16_t glob_part_flags = item_flag::transient | item_flag::glob_part;
// Records at or beyond this x or y are off the map grid.
constexpr std::int32_t grid_limit = 0x8000;

// The standard starting value and multiplier of the 32-bit FNV hash; changing either changes every
// layout's fingerprint.
constexpr std::uint32_t fnv_basis = 0x811C9DC5u;
constexpr std::uint32_t fnv_prime = 16777619u;

// Feeds the low 32 bits of the value in, lowest byte first, with the xor before the multiply as in
// FNV-1a. Taking bytes by shifting makes the result independent of the machine's byte order, and
// negative offsets enter as their two's complement bits.
void fnv_add(std::uint32_t& hash, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (v >> shift) & 0xFF;
        hash *= fnv_prime;
    }
}

// Rounds toward minus infinity where plain division rounds toward zero: with b = 8, -1 and -8 give
// -1, and -9 gives -2. The divisor must be positive.
std::int32_t floor_div(std::int32_t a, std::int32_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Marks the cells under an item whose anchor is (x, y).
void mark_cells(MapCells& cells, std::int32_t x, std::int32_t y, const Footprint& fp, bool ground) {
    // The anchor is the item's highest x and y, and the footprint reaches down from it, both ends
    // included: x = 100 with a size of 32 covers 69 to 100. A size of zero or less still covers
    // the anchor's own position.
    const std::int32_t low_x = fp.x > 0 ? x - fp.x + 1 : x;
    const std::int32_t low_y = fp.y > 0 ? y - fp.y + 1 : y;
    const std::int32_t last = MapCells::side - 1;
    // Near the low edge low_x and low_y can be negative. Clamping keeps the indexes inside the
    // array and counts whatever sticks out toward the border cells.
    const std::int32_t cx0 = std::clamp(floor_div(low_x, MapCells::cell_size), 0, last);
    const std::int32_t cy0 = std::clamp(floor_div(low_y, MapCells::cell_size), 0, last);
    const std::int32_t cx1 = std::clamp(floor_div(x, MapCells::cell_size), 0, last);
    const std::int32_t cy1 = std::clamp(floor_div(y, MapCells::cell_size), 0, last);
    const std::uint8_t bits = ground ? MapCells::covered | MapCells::ground : MapCells::covered;
    // Bits are only ever added, so the order of items does not matter and a cell stays ground once
    // any ground item touches it.
    for (std::int32_t cy = cy0; cy <= cy1; ++cy)
        for (std::int32_t cx = cx0; cx <= cx1; ++cx)
            cells.cells[static_cast<std::size_t>(cy) * MapCells::side + static_cast<std::size_t>(cx)] |= bits;
}

// A map's fixed items as the current map would load them, nested so that contents can be told apart.
std::vector<NestedRecord> fixed_items(const GameData& game_data, std::uint32_t map) {
    // The list is read anew on each call; map_cells and chunk_items avoid repeating the work by
    // keeping what they make from it.
    std::vector<MapRecord> records = read_item_list(game_data.fixed, map);
    check_fixed_dat(map, records);
    return nest_item_list(records, game_data.type_flags);
}

}  // namespace

bool world_layout_stub() {
    return false;
}

Footprint record_footprint(const TypeFlags& types, const MapRecord& r) {
    return types.lookup(r.shape).footprint((r.flags & item_flag::flipped) ? Flipped::yes : Flipped::no);
}

// Expands a glob egg into the items it stands for. Positions count from the low corner of the
// egg's chunk, not from the egg itself, so moving an egg within its chunk moves nothing in x or y.
// Only the height is relative to the egg.
std::vector<MapRecord> glob_records(const GameData& game_data, const MapRecord& egg) {
    std::vector<MapRecord> out;
    // The mask finds the chunk's corner only while chunk_size is a power of two.
    const std::int32_t base_x = egg.x & ~(CurrentMap::chunk_size - 1);
    const std::int32_t base_y = egg.y & ~(CurrentMap::chunk_size - 1);
    for (const GlobItem& g : game_data.glob(egg.quality)) {
        if (game_data.type_flags.lookup(g.shape).editor()) continue;
        MapRecord r;
        // Glob coordinates are in steps of two units: a g.x of 10 lands 21 units from the corner.
        r.x = static_cast<std::uint16_t>(base_x + 2 * g.x + 1);
        r.y = static_cast<std::uint16_t>(base_y + 2 * g.y + 1);
        // A record's height is one byte, so a sum past 255 is held there instead of wrapping to a
        // low height.
        r.z = static_cast<std::uint8_t>(std::min(egg.z + g.z, 255));
        r.shape = g.shape;
        r.frame = g.frame;
        r.flags = glob_part_flags;
        r.quality = egg.quality;
        r.npcnum = egg.npcnum;
        r.mapnum = egg.mapnum;
        out.push_back(r);
    }
    return out;
}

StitchedWorld::StitchedWorld(const GameData& game_data) : m_game_data(game_data) {}

// When the layout cannot be read, the method returns before it changes the path or the groups. A
// layout without groups is also refused, but by then the path and layout are already the new ones.
bool StitchedWorld::load(const std::string& path, std::string& error) {
    WorldLayoutFile layout;
    if (!load_world_layout(layout, path, error)) return false;
    m_path = path;
    if (!build_groups(layout)) return error = "no groups", false;
    return true;
}

// Derives the per-map entries and the fingerprint from a layout, replacing those of an earlier
// one. The kept cells and chunk lists may stay, as they use each map's own coordinates and do not
// depend on its offset. Returns false for a layout without groups.
bool StitchedWorld::build_groups(const WorldLayoutFile& layout) {
    m_layout = layout;
    // Clearing first matters because the seam loop appends: without it a second load would add to
    // the old neighbour lists and leave dropped maps placed.
    m_entries.fill(MapEntry{});
    for (std::size_t g = 0; g < layout.groups.size(); ++g) {
        const MapGroup& group = layout.groups[g];
        for (std::uint32_t map : group.maps) {
            // Map numbers past the table are skipped. A map named in two groups ends up with the
            // later group's placement.
            if (map > max_map) continue;
            MapEntry& e = m_entries[map];
            e.placed = true;
            e.group = static_cast<std::int32_t>(g);
            e.x = group.dx;
            e.y = group.dy;
            e.z = group.dz;
            e.layer = group.layer;
        }
    }
    for (const LayoutSeam& seam : layout.seams) {
        if (seam.a > max_map || seam.b > max_map) continue;
        // Each seam is entered at both ends, so either map finds the other. Repeated seams are not
        // filtered and give repeated neighbours.
        m_entries[seam.a].neighbours.push_back(seam.b);
        m_entries[seam.b].neighbours.push_back(seam.a);
    }
    // The hash follows the layout's own order, so reordering groups or seams changes the
    // fingerprint even if the placement stays the same. Map numbers skipped above still count
    // toward it.
    std::uint32_t hash = fnv_basis;
    for (const MapGroup& group : layout.groups) {
        for (std::uint32_t map : group.maps) fnv_add(hash, map);
        fnv_add(hash, group.dx);
        fnv_add(hash, group.dy);
        fnv_add(hash, group.dz);
        fnv_add(hash, group.layer);
    }
    for (const LayoutSeam& seam : layout.seams) {
        fnv_add(hash, seam.a);
        fnv_add(hash, seam.b);
        fnv_add(hash, seam.dx);
        fnv_add(hash, seam.dy);
    }
    m_fingerprint = hash;
    return !layout.groups.empty();
}

// Stricter than the neighbour lists: those take in a seam even when one of its maps belongs to no
// group, while here both must be placed.
bool StitchedWorld::has_seam(std::uint32_t a, std::uint32_t b) const {
    return a != b && placed(a) && placed(b) && m_layout.find_seam(a, b) != nullptr;
}

WorldPoint StitchedWorld::map_offset(std::uint32_t map) const {
    if (map > max_map) return {};
    const MapEntry& e = m_entries[map];
    return {e.x, e.y, e.z};
}

// Adds the map's offset; to_map subtracts the same one, so the two undo each other. With an offset
// of (100, -50, 0), the map point (10, 60, 5) becomes (110, 10, 5).
WorldPoint StitchedWorld::to_world(std::uint32_t map, WorldPoint p) const {
    const WorldPoint o = map_offset(map);
    return {p.x + o.x, p.y + o.y, p.z + o.z};
}

// The result is not limited to the map: a world point that lies over another map can come out
// negative or past the edge.
WorldPoint StitchedWorld::to_map(std::uint32_t map, WorldPoint world) const {
    const WorldPoint o = map_offset(map);
    return {world.x - o.x, world.y - o.y, world.z - o.z};
}

const std::vector<std::uint32_t>& StitchedWorld::neighbours(std::uint32_t map) const {
    return entry(map).neighbours;
}

// Builds a map's cells on first request and keeps them. The reference stays good until forget_map
// drops that map.
const MapCells& StitchedWorld::map_cells(std::uint32_t map) {
    std::unique_ptr<MapCells>& slot = m_cells[map];
    if (!slot) slot = std::make_unique<MapCells>(place_map(m_game_data, map));
    return *slot;
}

// Works out coverage from the fixed items alone, in the map's own coordinates and without the
// layout.
MapCells StitchedWorld::place_map(const GameData& game_data, std::uint32_t map) {
    MapCells cells;
    cells.map = static_cast<std::int32_t>(map);
    const TypeFlags& types = game_data.type_flags;
    for (const NestedRecord& nested : fixed_items(game_data, map)) {
        // Contents of containers hold their depth in x, not a place on the map.
        if (nested.container >= 0) continue;
        const MapRecord& r = nested.record;
        const TypeFlagRecord& flags = types.lookup(r.shape);
        // Tested before the editor flag, so an egg that carries that flag still brings in its
        // parts. The egg itself marks no cell.
        if (flags.family() == item_family::glob_egg) {
            for (const MapRecord& part : glob_records(game_data, r)) {
                const TypeFlagRecord& pf = types.lookup(part.shape);
                mark_cells(cells, part.x, part.y, pf.footprint(Flipped::no), pf.land() || pf.roof());
            }
            continue;
        }
        if (r.x >= grid_limit || r.y >= grid_limit || flags.editor()) continue;
        mark_cells(cells, r.x, r.y, record_footprint(types, r), flags.land() || flags.roof());
    }
    return cells;
}

// Drops both kept results together so that they cannot disagree; the next request rebuilds each
// from the game data. References handed out earlier for this map are invalid afterwards.
void StitchedWorld::forget_map(std::uint32_t map) {
    m_cells.erase(map);
    m_chunks.erase(map);
}

// Sorts a map's fixed items into one list per chunk, with globs already expanded, and keeps the
// lists until forget_map.
const ChunkItemLists& StitchedWorld::chunk_items(std::uint32_t map) {
    std::unique_ptr<ChunkItemLists>& slot = m_chunks[map];
    if (slot) return *slot;
    slot = std::make_unique<ChunkItemLists>(CurrentMap::chunk_count);
    ChunkItemLists& lists = *slot;
    const TypeFlags& types = m_game_data.type_flags;
    // Chunks are numbered row by row: column 3 of row 2 is 2 x chunks_per_side + 3.
    const auto chunk_of = [](const MapRecord& r) {
        return static_cast<std::size_t>(r.y / CurrentMap::chunk_size) * CurrentMap::chunks_per_side +
               r.x / CurrentMap::chunk_size;
    };
    for (const NestedRecord& nested : fixed_items(m_game_data, map)) {
        const MapRecord& r = nested.record;
        // The grid test has to come before any use of chunk_of, since a position off the grid
        // would index past the lists.
        if (nested.container >= 0 || r.x >= grid_limit || r.y >= grid_limit) continue;
        const TypeFlagRecord& flags = types.lookup(r.shape);
        if (flags.family() == item_family::glob_egg) {
            // The parts are filed under the egg's chunk, without looking at their own coordinates.
            std::vector<MapRecord>& list = lists[chunk_of(r)];
            for (const MapRecord& part : glob_records(m_game_data, r)) list.push_back(part);
            continue;
        }
        if (!flags.editor()) lists[chunk_of(r)].push_back(r);
    }
    return lists;
}

}  // namespace vr
