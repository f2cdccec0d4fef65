// Learning spells by watching the Avatar use spell items, and the pending records' step: a watch
// that ends learns its spell, a cast that ends puts back what it borrowed.
#include <algorithm>
#include <vector>

#include "combat/spells.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

// A thaumaturgy item in this frame is ready to use: its spell is learned at once, without a watch.
constexpr std::uint16_t charged_thaumaturgy_frame = 11;
constexpr std::uint16_t spent_charm_kit_frame = 3;
constexpr std::uint16_t last_charm_frame = 8;
// How far from the ritual bowl the foci it may charge lie.
constexpr std::int32_t bowl_reach = 400;
// The bowl's script must have run this long before its end counts.
constexpr std::int32_t bowl_min_steps = 30;
// The charm kit's script has made its charm after this long.
constexpr std::int32_t kit_min_steps = 61;

// A pid of 0 stands for no process and counts as not alive.
bool process_alive(const WorldProcesses& world, std::uint16_t pid) {
    const Process* p = pid ? world.kernel.get_process(pid) : nullptr;
    return p && p->live();
}

}  // namespace

// Opens a watch on a spell item that was just used; tick later decides through watch_done whether
// the use worked. The record is filled first and joins pending only at the end, so each early
// return simply drops it.
void Spells::on_item_event(std::uint16_t id, std::uint16_t pid) {
    // The book's own casts run the same item scripts, and they must not be taken for the Avatar
    // using an item by hand.
    if (casting_from_book) return;
    const Item* item = objects.objects.find(id);
    if (!item || !objects.objects.avatar_item()) return;
    auto record = std::make_unique<PendingSpell>();
    record->pid = pid;
    record->start = now();
    record->mana_seen = avatar_mana();
    // The id is kept, not the pointer, because the item may be gone by the time watch_done looks
    // it up again.
    record->item = id;
    record->quality = item->quality;
    record->frame = item->frame;
    switch (item->shape) {
        case spell_shape::theurgy_focus:
            record->kind = PendingSpell::watch_mana;
            // Spell keys are the school times 1000 plus the index within the school, so the frame
            // of a theurgy focus names its spell.
            record->key = spell_school::theurgy * 1000 + item->frame;
            if (!spell_by_key(record->key)) return;
            break;
        case spell_shape::necromancy_charm:
            if (item->frame > last_charm_frame) return;
            record->kind = PendingSpell::watch_mana;
            record->key = item->frame;
            break;
        case spell_shape::sorcery_focus:
            // The high byte of a focus's quality is the spell and the low byte its charges: 0x0503
            // is spell 5 with 3 charges. A focus without charges is not watched, since no charge
            // could be spent.
            record->key = spell_school::sorcery * 1000 + (item->quality >> 8);
            if (!spell_by_key(record->key) || (item->quality & 0xFF) == 0) return;
            record->kind = PendingSpell::watch_charges;
            break;
        case spell_shape::thaumaturgy_item:
            record->key = spell_school::thaumaturgy * 1000 + item->quality;
            if (!spell_by_key(record->key)) return;
            if (item->frame == charged_thaumaturgy_frame) {
                learn(record->key);
                return;
            }
            record->kind = PendingSpell::watch_thaumaturgy;
            break;
        case spell_shape::ritual_bowl: {
            record->kind = PendingSpell::watch_bowl;
            const std::optional<WorldPoint> at = objects.item_position(id);
            if (!at) return;
            std::vector<std::uint16_t> near;
            // The foci around the bowl are noted with their present quality, so that watch_done
            // can tell which of them the ritual changed.
            objects.area_search(at->x, at->y, bowl_reach, false, near);
            for (std::uint16_t found : near)
                if (const Item* focus = objects.objects.find(found);
                    focus && focus->shape == spell_shape::sorcery_focus)
                    record->watched_foci.emplace_back(found, focus->quality);
            break;
        }
        case spell_shape::necromancy_kit:
            if (item->frame == spent_charm_kit_frame) return;
            record->kind = PendingSpell::watch_charm_making;
            break;
        default:
            return;
    }
    pending.push_back(std::move(record));
}

// The other half of watch_charm_making: a charm that appears while such a watch is open teaches
// its spell here. The watch itself stays open, so one use of the kit can teach more than one
// charm.
void Spells::on_item_created(std::uint16_t id) {
    if (casting_from_book || !id) return;
    const Item* item = objects.objects.find(id);
    if (!item || item->shape != spell_shape::necromancy_charm || item->frame > last_charm_frame) return;
    for (const auto& record : pending)
        if (record->kind == PendingSpell::watch_charm_making && !record->done) {
            learn(item->frame);
            return;
        }
}

// Returns true when the record is finished and may be dropped. Apart from cast records, each kind
// looks for the trace a successful use leaves, and an age limit ends watches whose trace does not
// come.
bool Spells::watch_done(PendingSpell& r, bool alive, std::int32_t age) {
    const Item* item = objects.objects.find(r.item);
    switch (r.kind) {
        case PendingSpell::watch_mana:
            if (avatar_mana() < r.mana_seen) {
                learn(r.key);
                return true;
            }
            return age >= watch_steps;
        case PendingSpell::watch_charges:
            // A spent charge changes the quality, and a focus that is gone counts as used up, so
            // both teach the spell.
            if (!item || item->quality != r.quality) {
                learn(r.key);
                return true;
            }
            return age >= watch_steps;
        case PendingSpell::watch_thaumaturgy:
            if (item && item->frame == charged_thaumaturgy_frame) {
                learn(r.key);
                return true;
            }
            return !item || age >= watch_steps;
        case PendingSpell::watch_charm_making:
            // Nothing is learned here, as on_item_created does that. The watch only has to outlast
            // the script, and an open window holds it until the long limit.
            return (age >= kit_min_steps && !alive && !waiting_for_window()) || age >= long_watch_steps;
        case PendingSpell::watch_bowl:
            for (auto& [id, quality] : r.watched_foci) {
                const Item* focus = objects.objects.find(id);
                if (!focus || focus->quality == quality) continue;
                // The new quality is remembered so that one change is judged once. A focus going
                // from 0x0500 to 0x0501 has gained a charge and teaches sorcery spell 5; one left
                // without charges teaches nothing.
                quality = focus->quality;
                if ((quality & 0xFF) != 0) learn(spell_school::sorcery * 1000 + (quality >> 8));
            }
            return (!alive && age > bowl_min_steps) || age >= long_watch_steps;
        case PendingSpell::cast:
            if ((!alive && age >= cast_steps && !waiting_for_window()) || age >= long_watch_steps) {
                finish_cast(r);
                return true;
            }
            return false;
        default:
            return true;
    }
}

// Undoes what the cast borrowed or changed, in any state the world may be in by now: each item is
// looked up again and skipped when it is gone.
void Spells::finish_cast(const PendingSpell& r) {
    if (r.moved_focus) {
        const Item* focus = objects.objects.find(r.moved_focus);
        // A focus that has since left the Avatar's own contents was moved by something else and
        // stays where it is. Otherwise it returns to its old container, or to the backpack when
        // that container is gone or refuses it.
        if (focus && focus->parent == avatar_id) {
            const bool back = r.focus_container && objects.objects.find(r.focus_container) &&
                              objects.move_to_container(r.moved_focus, r.focus_container, false, false);
            if (!back) objects.put_in_backpack(r.moved_focus);
        }
    }
    if (r.destroy_after && objects.objects.find(r.destroy_after))
        objects.destroy_item_keep_contents(r.destroy_after, false);
    for (const auto& [bit, value] : r.global_bits)
        processes.usecode.set_globals(static_cast<std::uint32_t>(bit), 1, value);
    // Overlapping unlimited casts share the values to put back; the last of them to end does it.
    const bool other_unlimited = std::any_of(pending.begin(), pending.end(), [&](const auto& other) {
        // The record r is left out because its done flag is set only after this function returns.
        // When two unlimited casts end in the same step, the first still sees the second as
        // running and leaves the values alone; the second finds no other and puts them back.
        return other.get() != &r && other->kind == PendingSpell::cast && other->unlimited && !other->done;
    });
    if (r.unlimited && !other_unlimited) {
        if (Item* item = objects.objects.avatar_item(); Actor* avatar = item ? item->as_actor() : nullptr) {
            avatar->mana = static_cast<std::uint16_t>(r.mana);
            avatar->intelligence = static_cast<std::uint16_t>(r.intelligence);
        }
        world_save.practice[1] = r.int_practice;
    }
}

void Spells::tick() {
    if (pending.empty()) return;
    const std::int32_t time = now();
    // A record may add records (a learned spell never does, but a finishing cast's item events
    // could); walk by index so that additions are kept for the next step.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        // The records are held by pointer, so this reference stays valid even when pending grows
        // and moves its storage.
        PendingSpell& r = *pending[i];
        if (r.done) continue;
        r.done = watch_done(r, process_alive(processes, r.pid), time - r.start);
    }
    // Finished records are removed only after the walk, so the indexes above do not shift and
    // finish_cast can look through the whole list.
    std::erase_if(pending, [](const std::unique_ptr<PendingSpell>& r) { return r->done; });
}

}  // namespace vr
