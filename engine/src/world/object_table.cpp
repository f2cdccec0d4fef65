#include "world/object_table.h"

#include <memory>
#include <new>
#include <typeinfo>

namespace vr {

ObjectTable::ObjectTable() {
    // Room for every id, claimed but left untouched: the slots grow within it as ids are taken, so
    // a table costs what its objects use and a long game never reallocates it.
    m_slots.reserve(slot_count);
    m_kept.reserve(slot_count);
    reset();
    // Ids are freed in any order, each a run of its own until its neighbours follow: room for the
    // most runs each range can split into keeps a long game from growing a queue in a frame.
    m_item_ids.reserve_runs((last_item_id - first_item_id) / 2 + 1);
    m_actor_ids.reserve_runs((last_actor_id - first_actor_id) / 2 + 1);
}

void ObjectTable::reset() {
    drop_kept();
    m_slots.clear();
    reset_ids();
}

void ObjectTable::reset_keeping_objects() {
    drop_kept();
    // The slots change places with the empty kept ones, capacity and all: nothing is moved one by one.
    std::swap(m_slots, m_kept);
    reset_ids();
}

std::unique_ptr<Item> ObjectTable::reuse(std::uint16_t id, bool actor) {
    if (id >= m_kept.size() || !m_kept[id]) return nullptr;
    Item& old = *m_kept[id];
    if (typeid(old) != (actor ? typeid(Actor) : typeid(Item))) return nullptr;
    // Destroyed and made again in the same memory, of the same class: the object is a fresh one.
    Item* const memory = m_kept[id].release();
    if (actor) {
        static_cast<Actor*>(memory)->Actor::~Actor();
        return std::unique_ptr<Item>(::new (static_cast<void*>(memory)) Actor());
    }
    memory->Item::~Item();
    return std::unique_ptr<Item>(::new (static_cast<void*>(memory)) Item());
}

void ObjectTable::reset_ids() {
    m_item_ids.reset(first_item_id, last_item_id);
    m_actor_ids.reset(first_actor_id, last_actor_id);
    m_item_ids.mark_used(reserved_id);
    m_count = 0;
}

std::uint16_t ObjectTable::add_actor(std::unique_ptr<Actor>&& actor) {
    std::uint16_t id = m_actor_ids.alloc();
    if (id == 0) return 0;
    store(id, std::move(actor));
    return id;
}

std::unique_ptr<Item> ObjectTable::set_aside(std::uint16_t id) {
    if (id == 0 || id >= m_slots.size() || !m_slots[id]) return nullptr;
    --m_count;
    return std::move(m_slots[id]);
}

void ObjectTable::put_back(std::uint16_t id, std::unique_ptr<Item> item) {
    if (id == 0 || id >= slot_count || find(id) || !item) return;
    store(id, std::move(item));
}

void ObjectTable::save_ids(SaveWriter& out) const {
    m_item_ids.save(out);
    m_actor_ids.save(out);
}

void ObjectTable::load_ids(SaveReader& in) {
    m_item_ids.load(in);
    m_actor_ids.load(in);
    m_actor_ids.free_unclaimed(1, slot_count, [&](std::uint32_t id) { return !find(id); });
    m_item_ids.free_unclaimed(1, slot_count, [&](std::uint32_t id) { return id != reserved_id && !find(id); });
}

void ObjectTable::skip_ids(SaveReader& in) {
    IdAllocator passed;
    passed.load(in);
    passed.load(in);
}

}  // namespace vr
