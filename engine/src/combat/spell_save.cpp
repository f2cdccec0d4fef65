// The spellbook's save section "SPBK", and the view of the unfinished casts that a save image gets:
// the pending records are not saved, so the image holds what they will restore.
#include <algorithm>

#include "combat/spells.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/actor.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

constexpr std::uint8_t spbk_version = 1;

// Takes `id` out of its holder's contents; its place, or -1 when it was not there.
std::ptrdiff_t unlist(Item& holder, std::uint16_t id) {
    const auto at = std::find(holder.contents.begin(), holder.contents.end(), id);
    if (at == holder.contents.end()) return -1;
    const std::ptrdiff_t place = at - holder.contents.begin();
    holder.contents.erase(at);
    return place;
}

void relist(WorldObjects& world, std::uint16_t holder_id, std::uint16_t id, std::ptrdiff_t place) {
    Item* holder = world.objects.find(holder_id);
    if (!holder || place < 0) return;
    const auto size = static_cast<std::ptrdiff_t>(holder->contents.size());
    holder->contents.insert(holder->contents.begin() + std::min(place, size), id);
}

}  // namespace

void Spells::save(SaveWriter& out) const {
    if (book.empty()) return;
    out.put_tag("SPBK");
    out.put_u8(spbk_version);
    out.put_u32(static_cast<std::uint32_t>(book.size()));
    for (std::int32_t key : book) out.put_u32(static_cast<std::uint32_t>(key));
}

bool Spells::load(SaveReader& in) {
    if (!in.expect_tag("SPBK") || in.read_u8() != spbk_version) return false;
    const std::uint32_t count = in.read_u32();
    if (in.bad() || count > max_saved_keys || !in.check_count(count, 4)) return false;
    for (std::uint32_t n = 0; n < count; ++n) {
        const auto key = static_cast<std::int32_t>(in.read_u32());
        if (spell_by_key(key)) book.insert(key);
    }
    return !in.bad();
}

void Spells::begin_save() {
    end_save();
    Item* avatar_item = objects.objects.avatar_item();
    Actor* avatar = avatar_item ? avatar_item->as_actor() : nullptr;
    // The latest cast first, so that where casts overlap the earliest one's values end up in the image.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const PendingSpell& r = **it;
        if (r.kind != PendingSpell::cast || r.done) continue;
        for (const auto& [bit, value] : r.global_bits) {
            const auto offset = static_cast<std::uint32_t>(bit);
            const auto live = static_cast<std::uint16_t>(processes.usecode.get_globals(offset, 1));
            processes.usecode.set_globals(offset, 1, value);
            m_save_undo.push_back([this, offset, live] { processes.usecode.set_globals(offset, 1, live); });
        }
        if (r.unlimited && avatar) {
            const std::uint16_t mana = avatar->mana;
            const std::uint16_t intelligence = avatar->intelligence;
            const std::int32_t practice = world_save.practice[1];
            avatar->mana = static_cast<std::uint16_t>(r.mana);
            avatar->intelligence = static_cast<std::uint16_t>(r.intelligence);
            world_save.practice[1] = r.int_practice;
            m_save_undo.push_back([this, mana, intelligence, practice] {
                if (Item* a = objects.objects.avatar_item(); Actor* actor = a ? a->as_actor() : nullptr) {
                    actor->mana = mana;
                    actor->intelligence = intelligence;
                }
                world_save.practice[1] = practice;
            });
        }
        // A borrowed focus goes back into its container for the image.
        Item* focus = r.moved_focus ? objects.objects.find(r.moved_focus) : nullptr;
        Item* home = r.focus_container ? objects.objects.find(r.focus_container) : nullptr;
        if (focus && home && avatar_item && focus->parent == avatar_id) {
            const std::uint16_t id = r.moved_focus;
            const std::uint16_t home_id = r.focus_container;
            const std::ptrdiff_t place = unlist(*avatar_item, id);
            if (place >= 0) {
                home->contents.insert(home->contents.begin(), id);
                focus->parent = home_id;
                m_save_undo.push_back([this, id, home_id, place] {
                    if (Item* h = objects.objects.find(home_id)) unlist(*h, id);
                    if (Item* f = objects.objects.find(id)) f->parent = avatar_id;
                    relist(objects, avatar_id, id, place);
                });
            }
        }
        // An item the cast destroys when it ends is left out of the image. One on the map or holding
        // items stays: leaving it out would take more with it than the cast will.
        Item* doomed = r.destroy_after ? objects.objects.find(r.destroy_after) : nullptr;
        Item* holder = doomed ? objects.objects.find(doomed->parent) : nullptr;
        if (doomed && holder && doomed->contents.empty()) {
            const std::uint16_t id = r.destroy_after;
            const std::uint16_t holder_id = doomed->parent;
            const std::ptrdiff_t place = unlist(*holder, id);
            m_set_aside.push_back(objects.objects.set_aside(id));
            const std::size_t slot = m_set_aside.size() - 1;
            m_save_undo.push_back([this, id, holder_id, place, slot] {
                objects.objects.put_back(id, std::move(m_set_aside[slot]));
                relist(objects, holder_id, id, place);
            });
        }
    }
}

void Spells::end_save() {
    while (!m_save_undo.empty()) {
        m_save_undo.back()();
        m_save_undo.pop_back();
    }
    m_set_aside.clear();
}

}  // namespace vr
