#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/world_ids.h"
#include "usecode/id_allocator.h"
#include "world/actor.h"
#include "world/item.h"

namespace vr {

class SaveReader;
class SaveWriter;

// Owns every object of one world, item or character, in one slot per 16-bit object id, and numbers
// them: characters and monsters from 1 to 255, items from 512 to 32766. Ids 256 to 511, 666 and 32767
// are never handed out.
class ObjectTable {
public:
    // Ids 0 to 32767 have a slot. Slot 0 is never filled.
    static constexpr std::uint32_t slot_count = 32768;
    static constexpr std::uint16_t first_actor_id = 1;
    static constexpr std::uint16_t last_actor_id = 255;
    static constexpr std::uint16_t first_item_id = 512;
    static constexpr std::uint16_t last_item_id = 32766;
    // Reserved by the game's scripts; never handed out, never freed back into circulation.
    static constexpr std::uint16_t reserved_id = 666;

    ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // Destroys every object and restores both id ranges.
    void reset();
    // Empties the table and restores both id ranges as reset does, but keeps the objects aside rather
    // than destroying them: a load that reads an object under the id of one kept aside makes it again
    // in that one's memory (`reuse`), so a large world's memory is not handed back and asked for again
    // object by object. The next reset, or `drop_kept`, destroys what is left.
    void reset_keeping_objects();
    // The object kept aside under `id`, made anew as a fresh plain item, or with `actor` a fresh
    // character, when it is one of that very class; null otherwise.
    std::unique_ptr<Item> reuse(std::uint16_t id, bool actor);
    // Destroys every object still kept aside.
    void drop_kept() { m_kept.clear(); }
    // Stores an item under the next item id and returns the id. When no id is left: 0, and the item
    // stays with the caller: the pointer is moved from only when the item is stored.
    std::uint16_t add(std::unique_ptr<Item>&& item) {
        // Freed ids come back in the order they were freed, scattered over the slots: a map's load
        // asks for the slot of the id a few places on.
        prefetch(m_item_ids.upcoming(8));
        const std::uint16_t id = m_item_ids.alloc();
        if (id != 0) store(id, std::move(item));
        return id;
    }
    // The same over the character ids.
    std::uint16_t add_actor(std::unique_ptr<Actor>&& actor);
    // Stores an object under a chosen id (NPCs at their numbers, objects read from a save). False, and
    // the pointer not moved from, when the id is 0, not below the slot count, or its slot is taken.
    bool assign_id(std::uint16_t id, std::unique_ptr<Item>&& item) {
        if (id == 0 || id >= slot_count || find(id)) return false;
        allocator_for(id).mark_used(id);
        store(id, std::move(item));
        return true;
    }
    // Takes the object out of its slot and frees its id (666 stays reserved); null when there is none.
    std::unique_ptr<Item> release(std::uint16_t id) {
        if (id == 0 || id >= m_slots.size() || !m_slots[id]) return nullptr;
        std::unique_ptr<Item> item = std::move(m_slots[id]);
        if (id != reserved_id) allocator_for(id).free(id);
        --m_count;
        return item;
    }
    // Releases and destroys.
    void remove(std::uint16_t id) { release(id); }
    // Takes the object out of its slot for a while, its id still taken (a save image written
    // meanwhile leaves it out); null when there is none. `put_back` returns it to the same slot.
    std::unique_ptr<Item> set_aside(std::uint16_t id);
    void put_back(std::uint16_t id, std::unique_ptr<Item> item);

    // The object under an id, or null; any id is safe to ask.
    Item* find(std::uint32_t id) const { return id < m_slots.size() ? m_slots[id].get() : nullptr; }
    // The Avatar's object (id avatar_id), or null when the world has none yet.
    Item* avatar_item() const { return find(avatar_id); }
    // The Avatar as a character, or null when there is none or its object is no character.
    Actor* avatar() const {
        Item* item = avatar_item();
        return item ? item->as_actor() : nullptr;
    }
    // Asks the memory for the slot of an id that a walk over many ids comes to soon; no effect else.
    void prefetch(std::uint32_t id) const {
        if (id < m_slots.size()) __builtin_prefetch(&m_slots[id]);
    }
    std::uint64_t object_count() const { return m_count; }
    // One past the highest id that has held an object since the last reset: every object's id is
    // below it, so a walk over the objects stops there.
    std::size_t size() const { return m_slots.size(); }

    IdAllocator& item_ids() { return m_item_ids; }
    IdAllocator& actor_ids() { return m_actor_ids; }
    const IdAllocator& item_ids() const { return m_item_ids; }
    const IdAllocator& actor_ids() const { return m_actor_ids; }

    // The id part of a saved game: the item allocator, then the character allocator.
    void save_ids(SaveWriter& out) const;
    // Reads what save_ids wrote, once the objects of the save are back in their slots, replacing the
    // states that placing them left. Every id without an object that its allocator marks used (666
    // excepted) is then freed, so that the queues offer it again. Damage shows as the reader's bad flag.
    void load_ids(SaveReader& in);
    // Consumes what save_ids wrote, checked as load_ids checks it, and changes no table: a load
    // passes the ids first and reads them again once its objects stand in their slots.
    static void skip_ids(SaveReader& in);

private:
    IdAllocator& allocator_for(std::uint32_t id) { return id <= last_actor_id ? m_actor_ids : m_item_ids; }
    // Puts an object with an id already taken into its slot.
    void store(std::uint16_t id, std::unique_ptr<Item> item) {
        item->objid = id;
        // A load places its objects in rising order, each a slot or two past the last: the slots come
        // one at a time within the room set aside, where the library's general resize would clear
        // each through a call of its own.
        while (m_slots.size() <= id) m_slots.emplace_back();
        if (!m_slots[id]) ++m_count;
        m_slots[id] = std::move(item);
    }

    // Restores both id ranges to a table without objects.
    void reset_ids();

    // Up to size(); the capacity is slot_count from the start, so filling slots never reallocates.
    std::vector<std::unique_ptr<Item>> m_slots;
    // The objects of the last reset_keeping_objects not yet reused, in their slots; the same capacity.
    std::vector<std::unique_ptr<Item>> m_kept;
    IdAllocator m_item_ids;
    IdAllocator m_actor_ids;
    std::uint64_t m_count = 0;
};

}  // namespace vr
