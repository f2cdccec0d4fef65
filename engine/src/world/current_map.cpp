/*
 * Keeps the object ids of a loaded map in one list per chunk, together with shorter lists derived
 * from those, built on first request and then maintained. A listed item carries its chunk in
 * grid_cell, so listing and unlisting change that mark, the chunk's list, the change counters and
 * the current derived lists together; take_used_chunks alone leaves the marks to its caller. A
 * derived list is current while its epoch equals m_shape_epoch, so raising the epoch drops them
 * all at once. Loading makes table objects from records, then files them in chunks or in their
 * containers.
 */
#include "world/current_map.h"

#include <algorithm>
#include <utility>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/actor.h"
#include "world/collision.h"
#include "world/item_list.h"
#include "world/map_patches.h"
#include "world/npc_actor.h"
#include "world/object_table.h"

namespace vr {

// The table reference binds to *own_table, so own_table must stay declared before table in the
// class: members are initialised in declaration order.
CurrentMap::CurrentMap(const GameData& data)
    : game_data(data),
      own_table(std::make_unique<ObjectTable>()),
      table(*own_table),
      chunks(static_cast<std::size_t>(chunk_count)) {}

CurrentMap::CurrentMap(const GameData& data, ObjectTable& objects)
    : game_data(data), table(objects), chunks(static_cast<std::size_t>(chunk_count)) {}

CurrentMap::~CurrentMap() = default;

Item* CurrentMap::get_item(std::uint32_t id) const {
    return table.find(id);
}

const Item& CurrentMap::item_or_empty(std::uint32_t id) const {
    const Item* item = table.find(id);
    return item ? *item : m_blank;
}

// The id is tested before the lookup, so an ordinary item is never returned, and a character that
// exists but is in no chunk gives null.
Item* CurrentMap::actor_of(std::uint32_t id) const {
    if (id > ObjectTable::last_actor_id) return nullptr;
    Item* item = table.find(id);
    return item && item->grid_cell >= 0 ? item : nullptr;
}

void CurrentMap::clear(std::uint32_t map) {
    map_number = map;
    // The used bits steer this walk, so they are zeroed only after it. The items' own grid_cell
    // marks are not touched: an object listed before the clear would still count as listed and be
    // refused by list_item, which is why load_map resets the table first.
    for_each_used_chunk([this](std::int32_t cell) { chunks[static_cast<std::size_t>(cell)].clear(); });
    m_used_chunks.fill(0);
    fast.reset();
    note_shapes_changed();
}

void CurrentMap::list_item(std::uint16_t id, bool at_front) {
    Item* item = table.find(id);
    if (!item || item->grid_cell >= 0) return;
    if (!at_front) {
        list_at_end(id, *item);
        return;
    }
    const std::int32_t cell = cell_at(*item);
    if (cell < 0) return;
    item->grid_cell = cell;
    item->ext_flags |= item_ext_flag::listed;
    auto& list = chunks[static_cast<std::size_t>(cell)];
    // The room is noted before the insert, since a changed capacity is the sign that the kept
    // lists must be given the same room.
    const std::size_t room = list.capacity();
    list.insert(list.begin(), id);
    mark_used(cell);
    note_list_changed(cell, id, *item);
    for (KeptLists* kept : {&m_candidates, &m_steppers}) {
        if (list.capacity() != room && !kept->lists.empty())
            kept->lists[static_cast<std::size_t>(cell)].ids.reserve(list.capacity());
        // Inserting at the front here too keeps the derived list in the order of the chunk's list.
        // A list that is not current is skipped, because kept_list rebuilds it from the chunk when
        // it is next asked for.
        if (std::vector<std::uint16_t>* ids = current_list(*kept, cell); ids && (this->*kept->keeps)(*item)) {
            ids->insert(ids->begin(), id);
            if (kept == &m_steppers) ++m_stepper_changes;
        }
    }
}

void CurrentMap::append_to_kept_lists(std::uint16_t id, std::int32_t cell, const Item& item, bool grown) {
    const auto& list = chunks[static_cast<std::size_t>(cell)];
    for (KeptLists* kept : {&m_candidates, &m_steppers}) {
        if (kept->lists.empty()) continue;
        Candidates& c = kept->lists[static_cast<std::size_t>(cell)];
        // The kept lists are a part of the list, so the list's room always holds them: they ask the
        // heap only when the list itself does, never in a later frame.
        if (grown) c.ids.reserve(list.capacity());
        if (c.epoch == m_shape_epoch && (this->*kept->keeps)(item)) {
            c.ids.push_back(id);
            if (kept == &m_steppers) ++m_stepper_changes;
        }
    }
}

void CurrentMap::list_items(std::span<const std::uint16_t> ids) {
    // A few objects fit the caches whatever their order; the walk over the table would cost more.
    if (ids.size() * 16 < table.size()) {
        // With a table size of 32,000, up to 1,999 ids take this path and 2,000 or more take the
        // sorted one.
        for (std::uint16_t id : ids) list_item(id, false);
        return;
    }
    // First the chunk of every id that is to be listed, found in id order; then the lists filled in
    // the ids' order. An id named twice is listed at its first place, as list_item leaves it.
    constexpr std::int16_t wanted = -2, passed = -1;
    // One entry per id: -2 while it waits for the table walk, -1 when there is nothing to file,
    // otherwise its chunk. The highest chunk is 4095, so it fits in 16 bits.
    std::vector<std::int16_t> cell_of(table.size(), passed);
    for (std::uint16_t id : ids)
        if (id < cell_of.size()) cell_of[id] = wanted;
    for (std::size_t id = 1; id < cell_of.size(); ++id) {
        if (cell_of[id] != wanted) continue;
        cell_of[id] = passed;
        Item* item = table.find(static_cast<std::uint32_t>(id));
        // An object that is already listed stays where it is; its entry remains passed, so the
        // second walk skips it.
        if (!item || item->grid_cell >= 0) continue;
        const std::int32_t cell = cell_at(*item);
        if (cell < 0) continue;
        item->grid_cell = cell;
        item->ext_flags |= item_ext_flag::listed;
        cell_of[id] = static_cast<std::int16_t>(cell);
    }
    for (std::uint16_t id : ids) {
        if (id >= cell_of.size() || cell_of[id] < 0) continue;
        // The exchange marks the id as done while handing over its chunk. For the ids 7, 9, 7 the
        // first 7 and the 9 are appended, and the last 7 finds -1 and is skipped.
        append_to_cell(id, std::exchange(cell_of[id], passed), *table.find(id));
    }
}

void CurrentMap::unlist_item(std::uint16_t id) {
    Item* item = table.find(id);
    if (!item || item->grid_cell < 0) return;
    // A grid_cell past the grid has no list to search, so only the item's marks are reset below.
    if (item->grid_cell < chunk_count) {
        auto& list = chunks[static_cast<std::size_t>(item->grid_cell)];
        if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) list.erase(it);
        note_list_changed(item->grid_cell, id, *item);
        // Looked for whatever the item's shape is now: it may have been changed in place.
        for (KeptLists* kept : {&m_candidates, &m_steppers})
            if (std::vector<std::uint16_t>* ids = current_list(*kept, item->grid_cell))
                if (auto it = std::find(ids->begin(), ids->end(), id); it != ids->end()) {
                    ids->erase(it);
                    if (kept == &m_steppers) ++m_stepper_changes;
                }
    }
    item->grid_cell = -1;
    item->ext_flags &= static_cast<std::uint16_t>(~item_ext_flag::listed);
}

void CurrentMap::take_chunk(std::int32_t cell, std::vector<std::uint16_t>& ids) {
    if (cell < 0 || cell >= chunk_count) return;
    std::vector<std::uint16_t>& list = chunks[static_cast<std::size_t>(cell)];
    // The marks go first, while the list still names the items. An item whose grid_cell is some
    // other chunk keeps its mark.
    for (std::uint16_t id : list)
        if (Item* item = table.find(id)) unlist_taken(*item, cell);
    ids.insert(ids.end(), list.begin(), list.end());
    // The list keeps its room for the next map's items.
    list.clear();
    // Counts one change for the whole chunk, whatever it held, even if that was only characters,
    // whose single moves are not counted.
    note_list_changed(cell);
    clear_kept_lists(cell);
}

void CurrentMap::take_used_chunks(std::vector<std::uint16_t>& ids, std::vector<std::int16_t>& cells) {
    // The sizes are summed first so that the appends below do not reallocate again and again; ids
    // already in the vector are kept and counted.
    std::size_t count = ids.size();
    for_each_used_chunk([&](std::int32_t cell) { count += chunks[static_cast<std::size_t>(cell)].size(); });
    ids.reserve(count);
    cells.reserve(count);
    for_each_used_chunk([&](std::int32_t cell) {
        std::vector<std::uint16_t>& list = chunks[static_cast<std::size_t>(cell)];
        ids.insert(ids.end(), list.begin(), list.end());
        cells.insert(cells.end(), list.size(), static_cast<std::int16_t>(cell));
        // Emptying the list does not disturb the walk, which reads the used bits. Those bits stay
        // set until clear, so a later walk may meet this chunk empty.
        list.clear();
        note_list_changed(cell);
        clear_kept_lists(cell);
    });
}

void CurrentMap::clear_kept_lists(std::int32_t cell) {
    for (KeptLists* kept : {&m_candidates, &m_steppers})
        if (std::vector<std::uint16_t>* kept_ids = current_list(*kept, cell)) {
            // As unlisting does: the fast area's stepper list, taken from these, is then taken afresh.
            if (kept == &m_steppers && !kept_ids->empty()) ++m_stepper_changes;
            kept_ids->clear();
        }
}

// Returns the live list, not a copy: a caller that lists or unlists in this chunk while iterating
// over it can invalidate its iterators.
const std::vector<std::uint16_t>& CurrentMap::chunk(std::int32_t cx, std::int32_t cy) const {
    static const std::vector<std::uint16_t> none;
    if (cx < 0 || cy < 0 || cx >= chunks_per_side || cy >= chunks_per_side) return none;
    return chunks[static_cast<std::size_t>(cy * chunks_per_side + cx)];
}

// Characters are accepted before any flag lookup; for other items the first two type-flag bytes
// decide.
bool CurrentMap::scan_candidate(const Item& item) const {
    if (item.objid <= ObjectTable::last_actor_id) return true;
    const TypeFlagRecord& flags = game_data.type_flags.lookup(item.shape);
    return scan_flag_word(flags.bytes[0], flags.bytes[1]) & scan_flag_bits;
}

// Characters are turned away first, whatever their shape's flags say, so the two kinds of kept
// list treat them in opposite ways.
bool CurrentMap::self_stepper(const Item& item) const {
    if (item.objid <= ObjectTable::last_actor_id) return false;
    const TypeFlagRecord& flags = game_data.type_flags.lookup(item.shape);
    const std::uint8_t family = flags.family();
    return family == item_family::egg || family == item_family::teleport_egg || flags.anim_type() != 0;
}

// Gives null both before any list of that kind was requested and when the epoch has moved on. A
// new entry has epoch 0 while m_shape_epoch starts at 1, so an entry never filled does not pass
// for current.
std::vector<std::uint16_t>* CurrentMap::current_list(KeptLists& kept, std::int32_t cell) const {
    if (kept.lists.empty()) return nullptr;
    Candidates& c = kept.lists[static_cast<std::size_t>(cell)];
    return c.epoch == m_shape_epoch ? &c.ids : nullptr;
}

const std::vector<std::uint16_t>& CurrentMap::kept_list(KeptLists& kept, std::int32_t cx,
                                                        std::int32_t cy) const {
    static const std::vector<std::uint16_t> none;
    if (cx < 0 || cy < 0 || cx >= chunks_per_side || cy >= chunks_per_side) return none;
    // All 4,096 entries are made at the first request; until then, listing an item costs nothing
    // for this kind.
    if (kept.lists.empty()) kept.lists.resize(static_cast<std::size_t>(chunk_count));
    const auto cell = static_cast<std::size_t>(cy * chunks_per_side + cx);
    Candidates& c = kept.lists[cell];
    if (c.epoch == m_shape_epoch) return c.ids;
    c.ids.clear();
    // Taking the chunk list's full capacity means later appends fit until the chunk's list itself
    // grows.
    c.ids.reserve(chunks[cell].capacity());
    for (std::uint16_t id : chunks[cell])
        if (const Item* item = table.find(id); item && (this->*kept.keeps)(*item)) c.ids.push_back(id);
    c.epoch = m_shape_epoch;
    // append_to_cell looks at this flag when the chunk's list has room to spare. Were it left
    // false, a newly listed item would be missing from the list just built.
    m_kept_current = true;
    return c.ids;
}

const std::vector<std::uint16_t>& CurrentMap::scan_candidates(std::int32_t cx, std::int32_t cy) const {
    return kept_list(m_candidates, cx, cy);
}

const std::vector<std::uint16_t>& CurrentMap::self_steppers(std::int32_t cx, std::int32_t cy) const {
    return kept_list(m_steppers, cx, cy);
}

const std::vector<std::uint16_t>& CurrentMap::fast_area_steppers() const {
    // The saved count starts at 0 and the live one at 1, so the first call always builds. Both the
    // count and the mask must match, because a chunk can enter or leave the fast area without any
    // list changing.
    if (m_fast_steppers_at == m_stepper_changes && m_fast_steppers_area == fast) return m_fast_steppers;
    m_fast_steppers.clear();
    // _Find_first and _Find_next are libstdc++ extensions that return the bitset's size when no
    // set bit is left, which ends the loop. Cell 200 is column 8 of row 3, as 3 * 64 + 8 = 200.
    for (std::size_t cell = fast._Find_first(); cell < fast.size(); cell = fast._Find_next(cell)) {
        const std::vector<std::uint16_t>& ids = kept_list(m_steppers, static_cast<std::int32_t>(cell) % chunks_per_side,
                                                          static_cast<std::int32_t>(cell) / chunks_per_side);
        m_fast_steppers.insert(m_fast_steppers.end(), ids.begin(), ids.end());
    }
    m_fast_steppers_area = fast;
    m_fast_steppers_at = m_stepper_changes;
    return m_fast_steppers;
}

std::uint8_t CurrentMap::family_of(const Item& item) const {
    return game_data.type_flags.lookup(item.shape).family();
}

std::uint16_t CurrentMap::add_fixed_item(const NestedRecord& nested, std::uint8_t origin) {
    const Item* item = make_item(nested, origin);
    return item ? item->objid : 0;
}

Item* CurrentMap::make_item(const NestedRecord& nested, std::uint8_t origin) {
    const MapRecord& r = nested.record;
    // Not value-initialised: every field has its initialiser, and the block need not be zeroed first.
    std::unique_ptr<Item> item(new Item);
    item->shape = r.shape;
    item->frame = r.frame;
    item->x = r.x;
    item->y = r.y;
    item->z = r.z;
    // The new item starts as not live, whatever the record's fast-area bit says.
    item->flags = static_cast<std::uint16_t>(r.flags & ~item_flag::fast_area);
    item->quality = r.quality;
    item->npcnum = r.npcnum;
    item->mapnum = r.mapnum;
    item->origin = origin;
    item->ext_flags = origin == item_origin::fixed_data ? item_ext_flag::fixed : 0;
    item->valid = 1;
    // The plain pointer is taken before ownership moves to the table. It is returned only when add
    // gave an id; after a failure the item may already be gone.
    Item* made = item.get();
    return table.add(std::move(item)) != 0 ? made : nullptr;
}

std::vector<std::uint16_t> CurrentMap::load_items(const std::vector<NestedRecord>& records,
                                                  std::uint8_t origin) {
    std::vector<std::uint16_t> on_map;
    on_map.reserve(records.size());
    // Maps a record's index to the id made from it, with 0 for a record that made none, so that
    // contents can find their container.
    std::vector<std::uint16_t> made(records.size(), 0);
    // A large load (a start map's tens of thousands of items) first makes room in each chunk's list
    // for the items it files there, rather than growing the lists item by item.
    constexpr std::size_t many_records = 4096;
    if (records.size() >= many_records) {
        std::vector<std::uint32_t> listed(static_cast<std::size_t>(chunk_count), 0);
        for (const NestedRecord& nested : records) {
            const MapRecord& r = nested.record;
            // Counts by the same formula as cell_at: x 1000 and y 600 give column 1, row 1 and so
            // chunk 65. A record that later makes no item merely leaves spare room.
            if (nested.container < 0 && r.x <= max_grid_coordinate && r.y <= max_grid_coordinate)
                ++listed[static_cast<std::size_t>((r.y / chunk_size) * chunks_per_side + r.x / chunk_size)];
        }
        for (std::size_t cell = 0; cell < listed.size(); ++cell) {
            if (listed[cell] == 0) continue;
            auto& list = chunks[cell];
            const std::size_t room = list.capacity();
            list.reserve(list.size() + listed[cell]);
            // The kept lists keep the room of their list, as append_to_cell keeps it.
            if (list.capacity() != room)
                for (KeptLists* kept : {&m_candidates, &m_steppers})
                    if (!kept->lists.empty()) kept->lists[cell].ids.reserve(list.capacity());
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        Item* item = make_item(records[i], origin);
        if (!item) continue;
        const std::uint16_t id = item->objid;
        made[i] = id;
        // The container is an index into records, not an object id. Record 5 with container 3 goes
        // into the item of made[3]; a container of 5 or more yields holder 0, and the item is left
        // out of every list.
        const std::int32_t container = records[i].container;
        if (container < 0) {
            on_map.push_back(id);
            list_at_end(id, *item);
            continue;
        }
        // Nested lists only point backwards; anything else is treated as a missing container.
        const std::uint16_t holder =
            static_cast<std::size_t>(container) < i ? made[static_cast<std::size_t>(container)] : 0;
        Item* holder_item = holder ? table.find(holder) : nullptr;
        if (!holder_item) continue;
        // Parent and contents are the two directions of one link and must be set together:
        // root_holder climbs by the first, for_each_content descends by the second.
        item->parent = holder;
        item->x = 0;
        item->z = 0;
        holder_item->contents.push_back(id);
    }
    return on_map;
}

void CurrentMap::load_map(std::uint32_t map) {
    table.reset();
    clear(map);
    nonfixed_records.clear();

    std::vector<MapRecord> fixed = read_item_list(game_data.fixed, map);
    // The fixes take flat records and may append some, so they run before nesting, which gives
    // records their container indices. The movable records below follow the same order.
    check_fixed_dat(map, fixed);
    load_items(nest_item_list(fixed, game_data.type_flags), item_origin::fixed_data);

    std::vector<MapRecord> movable = read_item_list(game_data.nonfixed, map);
    named_spots_apply(map, movable);
    nonfixed_records = nest_item_list(movable, game_data.type_flags);
    // Movable items are filed after the fixed ones and characters last, so each chunk's list
    // starts out in that order.
    load_items(nonfixed_records, item_origin::saved_list);

    for (const NpcRecord& npc : game_data.npcs) {
        if (npc.map_num != map) continue;
        if (!npc_number_usable(npc)) continue;
        std::unique_ptr<Actor> actor = actor_from_npc(npc);
        actor->direction = npc.direction;  // the stand-alone map keeps the byte as it is
        actor->last_anim = 2;
        // A character's id is its NPC number, not one the table picks, and it is listed only if
        // the table accepted it under that id.
        const auto id = static_cast<std::uint16_t>(npc.number);
        std::unique_ptr<Item> owned = std::move(actor);
        if (table.assign_id(id, std::move(owned))) list_item(id, false);
    }
}

Item* CurrentMap::find_shape_near(std::uint16_t shape, std::int32_t quality, std::int32_t x, std::int32_t y,
                                  std::int32_t range) const {
    // Only the chunks that the square of the range touches list such an item: their lists are
    // walked, not every object of the map.
    const auto chunk_of = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, max_grid_coordinate) / chunk_size);
    };
    // The sums are made in 64 bits so that a large range cannot overflow. For x 1000 and range 600
    // the bounds 400 and 1600 give columns 0 to 3. Bounds off the grid are clamped to the edge
    // chunks, which does no harm because the distance test below is exact.
    const std::int32_t cx0 = chunk_of(std::int64_t{x} - range), cx1 = chunk_of(std::int64_t{x} + range);
    const std::int32_t cy0 = chunk_of(std::int64_t{y} - range), cy1 = chunk_of(std::int64_t{y} + range);
    std::uint32_t lowest = 0;
    for (std::int32_t cy = cy0; cy <= cy1; ++cy)
        for (std::int32_t cx = cx0; cx <= cx1; ++cx)
            for (std::uint16_t id : chunks[static_cast<std::size_t>(cy * chunks_per_side + cx)]) {
                // Chunk lists are not sorted by id, so every chunk in the window is searched; an
                // id above the best so far is dropped before its object is read.
                if (lowest != 0 && id >= lowest) continue;
                const Item* item = table.find(id);
                if (!item || item->grid_cell < 0 || item->shape != shape) continue;
                if (quality >= 0 && item->quality != quality) continue;
                const std::int64_t dx = static_cast<std::int64_t>(item->x) - x;
                const std::int64_t dy = static_cast<std::int64_t>(item->y) - y;
                if (std::max(dx, -dx) <= range && std::max(dy, -dy) <= range) lowest = id;
            }
    return lowest != 0 ? table.find(lowest) : nullptr;
}

std::vector<std::uint32_t> maps_with_items(const GameData& game_data) {
    // Entries this small hold no more than a handful of records: no map worth offering.
    constexpr std::size_t min_entry_size = 256;
    std::vector<std::uint32_t> maps;
    const std::uint32_t end = std::max(game_data.fixed.count(), game_data.nonfixed.count());
    // Entry 0 is skipped, and only the fixed entry's size decides, so a map that has nothing but
    // movable records is not offered.
    for (std::uint32_t m = 1; m < end; ++m)
        if (game_data.fixed.entry(m).size() >= min_entry_size) maps.push_back(m);
    return maps;
}

}  // namespace vr

namespace vr {

std::int32_t direction_of(std::int32_t dx, std::int32_t dy) {
    // A vertical vector is settled here because the ratio below divides by dx.
    if (dx == 0) return dy > 0 ? 4 : (dy < 0 ? 0 : 1);
    // Slopes of about tan 22.5 and tan 67.5 degrees, in 1024ths.
    constexpr std::int64_t shallow = 424;
    constexpr std::int64_t steep = 2472;
    // The ratio is |dy / dx| in 1024ths, multiplied in 64 bits to avoid overflow. For (100, 30) it
    // is 307, under 424, so the answer is 2; for (-100, 50) it is 512, between the limits, so 5;
    // for (10, -30) it is 3072, so 0.
    std::int64_t r = static_cast<std::int64_t>(dy) * 1024 / dx;
    if (r < 0) r = -r;
    if (r <= shallow) return dx > 0 ? 2 : 6;
    if (r <= steep) {
        if (dx > 0) return dy > 0 ? 3 : 1;
        return dy > 0 ? 5 : 7;
    }
    return dy > 0 ? 4 : 0;
}

// The order of the table must match the numbers direction_of returns; opposite directions lie four
// apart. Masking with 7 wraps other values, so 8 acts as 0 and -1 as 7.
WorldPoint direction_step(std::int32_t direction) {
    static constexpr std::int32_t steps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    const auto& s = steps[direction & 7];
    return {s[0], s[1], 0};
}

}  // namespace vr
