#pragma once
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "world/item.h"
#include "world/map_record.h"
#include "world/object_table.h"

namespace vr {

class GameData;
class MapHooks;

// A point in world units.
struct WorldPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    bool operator==(const WorldPoint&) const = default;
};

// The loaded map as a grid of 64 x 64 chunks of 512 x 512 world units, each a list of the object ids
// lying in it, and the fast area: the chunks around the view in which items are live.
//
// The World's map runs over the World's object table and calls the World back through its hooks; a
// stand-alone map (map tiles, the atlas, the editor's preview) owns its table and has no hooks, so
// several can live side by side.
class CurrentMap {
public:
    static constexpr std::int32_t chunk_size = 512;
    static constexpr std::int32_t chunks_per_side = 64;
    static constexpr std::int32_t chunk_count = chunks_per_side * chunks_per_side;
    // Items beyond this in x or y exist but are never listed in a chunk.
    static constexpr std::int32_t max_grid_coordinate = 32767;
    // The answer of roof_cutoff when nothing roofs the point.
    static constexpr std::int32_t no_roof = 65536;

    // The stand-alone form: owns a fresh object table of its own; no hooks.
    explicit CurrentMap(const GameData& game_data);
    // The World's form: over a shared table, with no hooks until the World sets them.
    CurrentMap(const GameData& game_data, ObjectTable& table);
    CurrentMap(const CurrentMap&) = delete;
    CurrentMap& operator=(const CurrentMap&) = delete;
    ~CurrentMap();

    // The object of an id, or null when there is none (any id is safe to ask).
    Item* get_item(std::uint32_t id) const;
    // The object of an id, or a read-only blank item (object id 0, grid cell -1) when there is none.
    const Item& item_or_empty(std::uint32_t id) const;
    // The character of an id up to 255 when it exists and is listed in the grid; else null.
    Item* actor_of(std::uint32_t id) const;

    // Sets the map number, empties every chunk list and clears the fast mask; objects stay. Its work
    // is that of the chunks used since the last clear, not of the whole grid.
    void clear(std::uint32_t map);
    // Calls `fn(cell)`, cells in ascending order (cy * chunks_per_side + cx), for each chunk whose list
    // has held an id since the last clear: every chunk that is not empty, and perhaps some emptied
    // again. A map lists items in a few hundred of the 4,096 chunks, so what walks the grid this way
    // (the clear, the save) costs what the map holds.
    template <typename Fn>
    void for_each_used_chunk(Fn fn) const {
        for (std::size_t word = 0; word < m_used_chunks.size(); ++word)
            for (std::uint64_t bits = m_used_chunks[word]; bits != 0; bits &= bits - 1)
                fn(static_cast<std::int32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }

    // Puts an item into its chunk's list (front or end). Nothing when the id has no object, it is
    // already listed, its x is negative or x or y is above 32767. No hook runs.
    void list_item(std::uint16_t id, bool at_front);
    // Lists the ids in their order as list_item(id, false) does one after another, and to the same
    // result, but reads the objects in id order: the order a load makes them in, which keeps a map
    // of tens of thousands of objects from missing the processor's caches at every item.
    void list_items(std::span<const std::uint16_t> ids);
    // Takes a listed item out of its chunk's list (the first occurrence; the rest keep their order).
    void unlist_item(std::uint16_t id);
    // Unlists every item of chunk `cell` (y * chunks_per_side + x) at once and appends their ids to
    // `ids` in list order: what unlist_item does to each, without a search per item. Nothing for a
    // cell off the grid.
    void take_chunk(std::int32_t cell, std::vector<std::uint16_t>& ids);
    // take_chunk for every used chunk in ascending order, in two steps, for a walk over the taken
    // items that destroys most of them (a map change): every used chunk's list and its kept lists are
    // emptied and their ids appended to `ids` in list order, each with its chunk to `cells`, but the
    // items are left marked as they were. The walk marks each with `unlist_taken`, to the result
    // take_chunk has, before anything else may look at it.
    void take_used_chunks(std::vector<std::uint16_t>& ids, std::vector<std::int16_t>& cells);
    // Marks an item whose id take_used_chunks took from `cell` as take_chunk does.
    static void unlist_taken(Item& item, std::int32_t cell) {
        if (item.grid_cell != cell) return;
        item.grid_cell = -1;
        item.ext_flags &= static_cast<std::uint16_t>(~item_ext_flag::listed);
    }

    // The ids listed in chunk (cx, cy); an empty list outside the grid.
    const std::vector<std::uint16_t>& chunk(std::int32_t cx, std::int32_t cy) const;
    // The ids of chunk (cx, cy) that a fit-and-support scan may have to look at, in list order: every
    // character, and every other item whose shape has one of the bits those scans read
    // (`scan_flag_bits`). A chunk heaped with loose things keeps a short list. It is kept up to date
    // as items are listed and unlisted; an item's shape changed in place while it is listed is not
    // seen until `note_shapes_changed`. An empty list outside the grid.
    const std::vector<std::uint16_t>& scan_candidates(std::int32_t cx, std::int32_t cy) const;
    // The ids of chunk (cx, cy) that may step by themselves while their chunk is in the fast area,
    // in list order: every item but the characters whose shape is an egg of either family or has an
    // animation in its type flags. Kept up to date as the scan candidates are, by the same rule for
    // shapes changed in place. An empty list outside the grid.
    const std::vector<std::uint16_t>& self_steppers(std::int32_t cx, std::int32_t cy) const;
    // The self-steppers of the fast area's chunks, chunk by chunk in row order. Kept: taken afresh
    // only after a chunk entered or left the fast area or a chunk's self-steppers changed, so the
    // steps that walk it every frame do not walk the chunks.
    const std::vector<std::uint16_t>& fast_area_steppers() const;
    // How many times the list of chunk (cx, cy) has gained or lost an id other than a character's or
    // a sprite's (neither is ever a door, and a sprite is never in the way), or was emptied at once;
    // 0 outside the grid. Only grows, so a sum over some chunks that is as it was means none of
    // their lists changed so.
    std::uint32_t list_changes(std::int32_t cx, std::int32_t cy) const {
        if (cx < 0 || cy < 0 || cx >= chunks_per_side || cy >= chunks_per_side) return 0;
        return m_list_changes[static_cast<std::size_t>(cy * chunks_per_side + cx)];
    }
    // Counts the clears and the shapes changed in place (`note_shapes_changed`).
    std::uint64_t shape_epoch() const { return m_shape_epoch; }
    // Whoever changes the shape of a listed item in place calls this: every chunk's candidates and
    // self-steppers are taken afresh when next asked for.
    void note_shapes_changed() {
        ++m_shape_epoch;
        ++m_stepper_changes;
        m_kept_current = false;
    }

    // An item made from a map record with the given origin (fixed data gets the fixed engine flag),
    // stored in the table but not listed. 0 when the table is full.
    std::uint16_t add_fixed_item(const NestedRecord& record, std::uint8_t origin);
    // Makes the items of a nested list: items on the map are listed at the end of their chunks,
    // contents go into the item made from their container's record (x and z 0, y as recorded). A
    // content whose container was not made stays in the table, unlisted. Returns the ids on the map.
    std::vector<std::uint16_t> load_items(const std::vector<NestedRecord>& records, std::uint8_t origin);
    // Stand-alone form: resets the own table and fills the map from the game data: fixed items (with
    // the engine's fixes and the patches' items), movable items (with the patches' moves; kept as
    // `nonfixed_records`) and the characters whose map it is. No fast area is made.
    void load_map(std::uint32_t map);

    // Makes the items of a glob egg's glob in the egg's chunk (transient glob items, origin 3).
    void expand_glob(std::uint16_t id);
    // The fast-area passes of one chunk: enter sends the enter hook to every item not yet live (after
    // expanding glob eggs), and also visits items added to the chunk while it walks; leave sends the
    // leave hook and destroys transient items.
    void enter_pass(std::int32_t cx, std::int32_t cy);
    void leave_pass(std::int32_t cx, std::int32_t cy);
    // Makes one chunk live at once (its enter pass, then its fast bit); nothing when it already is or
    // lies off the grid.
    void enter_chunk(std::int32_t cx, std::int32_t cy);
    // Whether the chunk holding (x, y) is in the fast area; false off the grid.
    bool in_fast_area(std::int32_t x, std::int32_t y) const;
    // Moves the fast area from around `from` to around `to` (either order) for a view of the given size
    // in pixels: chunks that drop out get their leave pass, then new chunks their enter pass.
    void update_fast_area(WorldPoint from, WorldPoint to, std::int32_t view_width, std::int32_t view_height);

    // The lowest z of a roof at least 16 above the point (the Avatar never counts), or `no_roof`.
    std::int32_t roof_cutoff(std::int32_t px, std::int32_t py, std::int32_t pz) const;
    // The listed item of lowest object id with the shape (and the quality, unless it is negative)
    // within `range` of (x, y) in both x and y; null when none.
    Item* find_shape_near(std::uint16_t shape, std::int32_t quality, std::int32_t x, std::int32_t y,
                          std::int32_t range) const;

    const GameData& game_data;
    std::unique_ptr<ObjectTable> own_table;
    ObjectTable& table;
    MapHooks* hooks = nullptr;
    std::uint32_t map_number = 0;
    std::vector<std::vector<std::uint16_t>> chunks;
    std::bitset<chunk_count> fast;
    std::vector<NestedRecord> nonfixed_records;

    // The arguments of the last update_fast_area call, and how many calls there were.
    struct FastAreaRequest {
        WorldPoint from;
        WorldPoint to;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    FastAreaRequest last_fast_area_request;
    std::uint64_t fast_area_updates = 0;

private:
    // The chunk an item at its point is listed in, or -1 when it lies outside the grid.
    static std::int32_t cell_at(const Item& item) {
        if (item.x < 0 || item.y < 0 || item.x > max_grid_coordinate || item.y > max_grid_coordinate) return -1;
        return (item.y / chunk_size) * chunks_per_side + item.x / chunk_size;
    }
    // Files an id at the end of a chunk's list and of its kept lists that are current. Inline: a
    // map's load files tens of thousands, most often with no kept list current and room in the list.
    void append_to_cell(std::uint16_t id, std::int32_t cell, const Item& item) {
        auto& list = chunks[static_cast<std::size_t>(cell)];
        const bool grows = list.size() == list.capacity();
        list.push_back(id);
        note_list_changed(cell, id, item);
        mark_used(cell);
        if (grows || m_kept_current) append_to_kept_lists(id, cell, item, grows);
    }
    // The kept lists' part of append_to_cell, for a list that grew to its room or a kept list current.
    void append_to_kept_lists(std::uint16_t id, std::int32_t cell, const Item& item, bool grown);
    // Empties the chunk's kept lists that are current.
    void clear_kept_lists(std::int32_t cell);
    // What list_item(id, false) does for an unlisted item at hand.
    void list_at_end(std::uint16_t id, Item& item) {
        const std::int32_t cell = cell_at(item);
        if (cell < 0) return;
        item.grid_cell = cell;
        item.ext_flags |= item_ext_flag::listed;
        append_to_cell(id, cell, item);
    }
    // add_fixed_item's item, or null when the table is full.
    Item* make_item(const NestedRecord& record, std::uint8_t origin);

    // The shape family of an object's shape through the type-flag lookup.
    std::uint8_t family_of(const Item& item) const;
    // Walks the chunks of a window (rows, then columns within a row) and calls `fn` with each id.
    template <typename Fn>
    void for_each_in_window(std::int32_t cx0, std::int32_t cx1, std::int32_t cy0, std::int32_t cy1,
                            Fn fn) const;

    // Whether a listed item belongs in its chunk's scan candidates, and in its self-steppers.
    bool scan_candidate(const Item& item) const;
    bool self_stepper(const Item& item) const;
    // Candidates per chunk, taken on first request; a list is current while its epoch equals
    // m_shape_epoch.
    struct Candidates {
        std::vector<std::uint16_t> ids;
        std::uint64_t epoch = 0;
    };
    // One kind of the lists kept per chunk: which items it keeps, and the lists.
    struct KeptLists {
        bool (CurrentMap::*keeps)(const Item&) const;
        std::vector<Candidates> lists;
    };
    // The chunk's list of that kind, when it is up to date; else null.
    std::vector<std::uint16_t>* current_list(KeptLists& kept, std::int32_t cell) const;
    // The chunk's list of that kind, taken afresh when it is not up to date.
    const std::vector<std::uint16_t>& kept_list(KeptLists& kept, std::int32_t cx, std::int32_t cy) const;

    void note_list_changed(std::int32_t cell) { ++m_list_changes[static_cast<std::size_t>(cell)]; }
    void note_list_changed(std::int32_t cell, std::uint16_t id, const Item& item) {
        if (id > ObjectTable::last_actor_id && !(item.ext_flags & item_ext_flag::sprite)) note_list_changed(cell);
    }
    std::array<std::uint32_t, chunk_count> m_list_changes{};
    // One bit a chunk: set when its list gains an id, cleared by clear().
    std::array<std::uint64_t, chunk_count / 64> m_used_chunks{};
    void mark_used(std::int32_t cell) {
        m_used_chunks[static_cast<std::size_t>(cell) / 64] |= std::uint64_t{1} << (cell % 64);
    }
    const Item m_blank{};
    mutable KeptLists m_candidates{&CurrentMap::scan_candidate, {}};
    mutable KeptLists m_steppers{&CurrentMap::self_stepper, {}};
    std::uint64_t m_shape_epoch = 1;
    // Whether some kept list has been taken since the epoch last changed; while not, none is current.
    mutable bool m_kept_current = false;
    // Counts the changes of any chunk's current self-steppers.
    std::uint64_t m_stepper_changes = 1;
    // The fast area's self-steppers, the fast area they were taken for and the count of changes then.
    mutable std::vector<std::uint16_t> m_fast_steppers;
    mutable std::bitset<chunk_count> m_fast_steppers_area;
    mutable std::uint64_t m_fast_steppers_at = 0;
};

// The maps the map viewer offers: 1 up to the larger entry count of FIXED.DAT and NONFIXED.DAT, less
// one, whose FIXED.DAT entry is larger than 255 bytes.
std::vector<std::uint32_t> maps_with_items(const GameData& game_data);

// Applies the engine's fixes of the game's map data to a decoded FIXED.DAT entry (only on the copy the
// fixes were made for), then appends the items of the map's patches.
void check_fixed_dat(std::uint32_t map, std::vector<MapRecord>& records);

// The eight-way direction of a vector: 0 = -y, 2 = +x, 4 = +y, 6 = -x, odd numbers the diagonals.
// (0, 0) gives 1.
std::int32_t direction_of(std::int32_t dx, std::int32_t dy);

// The unit step (x, y) of a direction 0..7 (taken modulo 8).
WorldPoint direction_step(std::int32_t direction);

}  // namespace vr
