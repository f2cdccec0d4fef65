// The spellbook: what the Avatar carries for a spell, the check before a cast, and the cast itself.
// Learning and the pending records are in spell_learning.cpp, the save section in spell_save.cpp.
#include "combat/spells.h"

#include <algorithm>

#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/message_feed.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

constexpr std::uint32_t use_event = 1;
// Usecode global bits the casts look at: the theurgy god's silence, and the two marks of a sorcerer.
constexpr std::uint32_t zezezod_silent_bit = 56;
constexpr std::uint32_t sorcery_allowed_bit = 371;
constexpr std::uint32_t sorcery_learned_bit = 385;
// The one theurgy spell that check_cast lets through while the god is silent.
constexpr std::int32_t air_walk_index = 13;
// The one scroll that cast does not mark for destruction.
constexpr std::int32_t dispel_portals_index = 1;
// A focus in this frame is used only when no other charged focus holds the spell.
constexpr std::uint16_t last_resort_focus_frame = 20;
constexpr std::uint16_t charged_thaumaturgy_frame = 11;
// The frame given to the foci that the casts make themselves.
constexpr std::uint16_t sorcery_focus_frame = 12;
// The least mana the Avatar has when an unlimited cast starts; a higher value is kept.
constexpr std::int32_t unlimited_mana = 99;

Actor* avatar_of(WorldObjects& world) {
    return actor_of(world, avatar_id);
}

std::string need_mana(std::int32_t cost) {
    return "Need " + std::to_string(cost) + " mana";
}

// The low byte of the quality, so a focus holds at most 255 charges; focus_spell reads the high
// byte.
std::int32_t charges(const Item& focus) {
    return focus.quality & 0xFF;
}

std::int32_t focus_spell(const Item& focus) {
    return focus.quality >> 8;
}

std::uint16_t reagent_shape(const SpellRecord& spell) {
    return spell.school == spell_school::necromancy ? spell_shape::necromancy_reagent : spell_shape::sorcery_reagent;
}

// A reagent with quality 0 still counts as one unit. consume_reagents keeps to the same rule by
// destroying an item at quality 1 or 0.
std::int32_t reagent_units(const Item& item) {
    return std::max<std::int32_t>(1, item.quality);
}

bool global_bit(const WorldProcesses& world, std::uint32_t bit) {
    return world.usecode.get_globals(bit, 1) != 0;
}

}  // namespace

Spells::~Spells() = default;

// Time in world steps, one for every two kernel frames: frames 60 and 61 are both step 30. The
// start and age of the pending records are counted in these steps.
std::int32_t Spells::now() const {
    return static_cast<std::int32_t>(processes.kernel.frame / 2);
}

// Mana is stored unsigned but read as signed, so 0xFFFF counts as -1 and not as 65535. Without an
// Avatar the answer is 0.
std::int32_t Spells::avatar_mana() const {
    const Item* item = objects.objects.avatar_item();
    const Actor* avatar = item ? item->as_actor() : nullptr;
    return avatar ? static_cast<std::int16_t>(avatar->mana) : 0;
}

// While this holds, cast refuses to start, and pending casts and charm watches stay open up to
// their long limit.
bool Spells::waiting_for_window() const {
    return processes.kernel.find_process(0, process_type::notify) != nullptr;
}

// Pending records are dropped without finish_cast, so nothing they borrowed or changed is put
// back.
void Spells::reset() {
    book.clear();
    pending.clear();
}

// May be called again for a known spell: the insert then reports no new entry, and neither the log
// nor the message feed hears of it. Keys missing from the spell table are ignored, so the book
// holds only real spells.
void Spells::learn(std::int32_t key) {
    const SpellRecord* spell = spell_by_key(key);
    if (!spell || !book.insert(key).second) return;
    log_line("spellbook: %s entered in the book", spell->name.c_str());
    features.messages.push(feed_channel::messages, feed_kind::notice,
                           "You learn " + spell->name + ".", avatar_id);
}

// The last step shared by both ways of casting. It takes over the record and ties it to the
// process of the item's script, whose end lets tick call finish_cast. The record must be complete
// by now, apart from the pid.
void Spells::started_cast(const SpellRecord& spell, std::unique_ptr<PendingSpell> record, std::uint16_t item) {
    record->pid = use_for_cast(item);
    last_cast_pid = record->pid;
    pending.push_back(std::move(record));
    features.messages.push(feed_channel::messages, feed_kind::notice, "You cast " + spell.name + ".", avatar_id);
}

// Returns a list of its own, so a caller may destroy items while walking it, as consume_reagents
// does.
std::vector<std::uint16_t> Spells::carried_items() const {
    std::vector<std::uint16_t> items;
    carried_items(items);
    return items;
}

// Collects everything the Avatar carries, however deeply packed, without recursion. The working
// lists are members reused between calls, so `items` must be neither m_holders nor m_seen.
void Spells::carried_items(std::vector<std::uint16_t>& items) const {
    items.clear();
    std::vector<std::uint16_t>& holders = m_holders;
    // A holder chain that loops can only come from damaged data; it must not loop here.
    std::vector<std::uint16_t>& seen = m_seen;
    holders.assign(1, avatar_id);
    seen.assign(1, avatar_id);
    while (!holders.empty()) {
        // The holder found last is opened first. With bags A and B directly on the Avatar, the
        // list holds A, B, the contents of B, then those of A, and find_spell_item takes its first
        // match in this order.
        const Item* holder = objects.objects.find(holders.back());
        holders.pop_back();
        if (!holder) continue;
        for (std::uint16_t id : holder->contents) {
            const Item* item = objects.objects.find(id);
            if (!item) continue;
            items.push_back(id);
            // Only the opening of a holder is guarded: an item met twice is listed twice, but its
            // contents are read once.
            if (!item->contents.empty() && std::find(seen.begin(), seen.end(), id) == seen.end()) {
                seen.push_back(id);
                holders.push_back(id);
            }
        }
    }
}

// Returns the first carried item that can cast the spell now, or 0. The meaning of frame and
// quality depends on the school, and check_cast counts by the same tests, so the two must be
// changed together.
std::uint16_t Spells::find_spell_item(const SpellRecord& spell, const std::vector<std::uint16_t>& items) const {
    std::uint16_t last_resort = 0;
    for (std::uint16_t id : items) {
        const Item* item = objects.objects.find(id);
        if (!item || item->shape != spell.item_shape) continue;
        switch (spell.school) {
            case spell_school::necromancy:
            case spell_school::theurgy:
                if (item->frame == spell.index) return id;
                break;
            case spell_school::sorcery:
                // These breaks leave only the switch, and the search goes on with the next item.
                if (focus_spell(*item) != spell.index || charges(*item) == 0) break;
                if (item->frame != last_resort_focus_frame) return id;
                if (!last_resort) last_resort = id;
                break;
            case spell_school::thaumaturgy:
                if (item->frame == charged_thaumaturgy_frame && item->quality == spell.index) return id;
                break;
            case spell_school::scrolls:
                if (item->quality == spell.index) return id;
                break;
            default:
                break;
        }
    }
    return last_resort;
}

// How many whole casts the carried reagents allow, set by the scarcest one. For a recipe of one
// unit of group 0 and two of group 3, with 5 and 7 units carried, that is the smaller of 5 and 3,
// so 3. A spell without a recipe gives 0, not an unlimited number.
std::int32_t Spells::reagent_casts(const SpellRecord& spell, const std::vector<std::uint16_t>& items) const {
    if (spell.reagents.empty()) return 0;
    const std::uint16_t shape = reagent_shape(spell);
    std::int64_t units[6] = {};
    for (std::uint16_t id : items) {
        const Item* item = objects.objects.find(id);
        if (!item || item->shape != shape) continue;
        const std::int32_t group = reagent_group(item->shape, item->frame);
        if (group >= 0) units[group] += reagent_units(*item);
    }
    // -1 means that no reagent has been weighed yet, so the first one sets the value instead of
    // being held down by a starting 0.
    std::int64_t casts = -1;
    for (const SpellReagent& r : spell.reagents) {
        // A recipe entry with a group outside 0 to 5 or without a positive count makes the whole
        // recipe impossible, and the division never sees a zero.
        const std::int64_t n = r.group >= 0 && r.group < 6 && r.count > 0 ? units[r.group] / r.count : 0;
        casts = casts < 0 ? n : std::min(casts, n);
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, casts));
}

// Takes one casting's worth of reagents and reports no shortage, so check_cast has to come first.
// Needing 3 units from stacks of 2 and 4, it destroys the first stack and leaves 3 in the second.
void Spells::consume_reagents(const SpellRecord& spell) {
    const std::uint16_t shape = reagent_shape(spell);
    for (const SpellReagent& r : spell.reagents) {
        std::int32_t left = r.count;
        // The list is gathered anew for each reagent, so stacks used up for the one before are no
        // longer in it.
        for (std::uint16_t id : carried_items()) {
            if (left <= 0) break;
            Item* item = objects.objects.find(id);
            if (!item || item->shape != shape || reagent_group(item->shape, item->frame) != r.group) continue;
            while (left > 0) {
                --left;
                if (item->quality <= 1) {
                    // The item is gone after this call, so the inner loop must end before it reads
                    // the quality again.
                    objects.destroy_item(id);
                    break;
                }
                --item->quality;
            }
        }
    }
}

// Works out whether and how often the spell can be cast, without spending anything. In the answer,
// casts of -1 means that items set no limit, and mana_casts of -1 means that mana sets none.
CastCheck Spells::check_cast(const SpellRecord& spell) {
    CastCheck q;
    const std::int32_t mana = avatar_mana();
    if (unlimited) {
        q.casts = -1;
        q.can_cast = true;
        q.reason = "Debug: unlimited";
        return q;
    }
    const std::vector<std::uint16_t> items = carried_items();
    for (std::uint16_t id : items) {
        const Item* item = objects.objects.find(id);
        if (!item || item->shape != spell.item_shape) continue;
        switch (spell.school) {
            case spell_school::necromancy:
                if (item->frame == spell.index) ++q.item_count;
                break;
            case spell_school::theurgy:
                // One focus is enough however often the spell is cast, so theurgy needs a flag and
                // not a count.
                if (item->frame == spell.index) q.focus = true;
                break;
            case spell_school::sorcery:
                // Several foci of the same spell add up: charges of 3 and 2 give 5 casts.
                if (focus_spell(*item) == spell.index) q.item_count += charges(*item);
                break;
            case spell_school::thaumaturgy:
                if (item->frame == charged_thaumaturgy_frame && item->quality == spell.index) ++q.item_count;
                break;
            case spell_school::scrolls:
                if (item->quality == spell.index) ++q.item_count;
                break;
            default:
                break;
        }
    }
    q.reagent_casts = reagent_casts(spell, items);
    // A spell that costs nothing is counted as costing 1, which keeps the divisions below from
    // dividing by zero.
    const std::int32_t cost = std::max(1, spell.high_cost);
    switch (spell.school) {
        case spell_school::necromancy:
            // A ready charm saves the reagents but not the mana, so mana limits all of these
            // casts.
            q.casts = q.reagent_casts + q.item_count;
            q.mana_casts = mana / cost;
            break;
        case spell_school::theurgy:
            q.mana_casts = mana / cost;
            if (!q.focus) {
                q.casts = 0;
                q.reason = "No focus";
            } else if (spell.index != air_walk_index && global_bit(processes, zezezod_silent_bit)) {
                q.casts = 0;
                q.reason = "Zezezod is silent";
            } else {
                q.casts = -1;
            }
            break;
        case spell_school::sorcery:
            q.casts = q.reagent_casts + q.item_count;
            // Charges in a focus need no mana; only making a new focus does. With 2 charges,
            // reagents for 3 casts, 25 mana and a cost of 10, casts is 5 and mana_casts is 2 plus
            // the smaller of 2 and 3, so 4.
            q.mana_casts = q.reagent_casts > 0 ? q.item_count + std::min(mana / cost, q.reagent_casts) : -1;
            break;
        case spell_school::thaumaturgy:
        case spell_school::scrolls:
            q.casts = q.item_count;
            q.mana_casts = -1;  // their items carry the power; no mana is asked
            break;
        default:
            q.mana_casts = -1;
            break;
    }
    std::int32_t castable = 0;
    // Joins both limits, reading -1 as no limit. A theurgy focus with mana for 3 casts gives 3;
    // with neither limit set, 1 stands for "can cast".
    if (q.casts == -1)
        castable = q.mana_casts < 0 ? 1 : q.mana_casts;
    else
        castable = q.mana_casts >= 0 && q.mana_casts < q.casts ? q.mana_casts : q.casts;
    q.can_cast = castable > 0;
    if (q.reason.empty() && castable <= 0) {
        // If casts is not 0 the items were there, so only mana can have been short. Otherwise
        // something is missing, and the school decides how that is worded.
        if (q.casts != 0)
            q.reason = need_mana(spell.high_cost);
        else if (spell.school == spell_school::necromancy || spell.school == spell_school::sorcery)
            q.reason = "No reagents";
        else
            q.reason = "None charged";
    }
    return q;
}

namespace {

// Calls `take` with each spell the book offers now, in table order, until it answers false; the
// carried items are gathered only when a scroll asks for them, into `items`.
template <typename Take>
void each_available_spell(const Spells& spells, std::vector<std::uint16_t>& items, Take&& take) {
    // Gathering the items walks everything carried, so it happens at most once per walk of the
    // table, and not at all if no scroll has to be checked.
    bool items_read = false;
    for (const SpellRecord& spell : spell_table()) {
        bool offered = spells.unlimited;
        if (!offered && spell.school != spell_school::scrolls) {
            // Apart from scrolls, a spell is offered for being in the book, even when it cannot be
            // cast right now; check_cast answers that. A scroll spell is offered only while its
            // scroll is carried.
            offered = spells.book.count(spell.key()) != 0;
        } else if (!offered) {
            if (!items_read) spells.carried_items(items);
            items_read = true;
            offered = spells.find_spell_item(spell, items) != 0;
        }
        if (offered && !take(spell)) return;
    }
}

}  // namespace

// The pointers lead into the spell table and are good only as long as its records stay in place.
std::vector<const SpellRecord*> Spells::available_spells() {
    std::vector<const SpellRecord*> spells;
    each_available_spell(*this, m_items, [&](const SpellRecord& spell) {
        spells.push_back(&spell);
        return true;
    });
    return spells;
}

bool Spells::any_available_spell() {
    bool any = false;
    each_available_spell(*this, m_items, [&](const SpellRecord&) {
        any = true;
        // Answering false stops the walk at the first spell offered, which makes this cheaper than
        // building the whole list.
        return false;
    });
    return any;
}

// The flag is up only during the call, so that on_item_event and on_item_created ignore what the
// script sets off right away. It must come down again, or later uses by hand would teach nothing.
std::uint16_t Spells::use_for_cast(std::uint16_t item) {
    casting_from_book = true;
    const std::uint16_t pid = objects.call_usecode_event(item, use_event);
    casting_from_book = false;
    return pid;
}

// On false the item has been destroyed, and the caller must not use its id again. The backpack is
// tried first only on request; the second choice is the Avatar's own contents.
bool Spells::give_to_avatar(std::uint16_t id, bool backpack_first) {
    if ((backpack_first && objects.put_in_backpack(id)) ||
        objects.move_to_container(id, avatar_id, true, false))
        return true;
    objects.destroy_item(id);
    return false;
}

// Refusals come first, then check_cast, then each school finds or makes the item to use, and
// started_cast runs it. On false `message` holds the reason, and the record dies with this
// function, so nothing is left pending.
bool Spells::cast(const SpellRecord& spell, std::string& message) {
    Actor* avatar = avatar_of(objects);
    if (!avatar || (avatar->actor_flags & actor_flag::dead) || world_save.avatar_dead ||
        waiting_for_window()) {
        message = "You cannot cast now";
        return false;
    }
    if (spell.school == spell_school::tempest) {
        message = "Not yet";
        return false;
    }
    if (unlimited) return cast_unlimited(spell, message);
    const CastCheck q = check_cast(spell);
    if (!q.can_cast) {
        message = q.reason.empty() ? "You cannot cast that" : q.reason;
        return false;
    }
    auto record = std::make_unique<PendingSpell>();
    record->kind = PendingSpell::cast;
    record->start = now();
    record->key = spell.key();
    const std::uint16_t found = find_spell_item(spell, carried_items());
    std::uint16_t use = found;
    switch (spell.school) {
        case spell_school::necromancy:
            // Checked for a ready charm as well, and only compared: no mana is taken here, unlike
            // for a newly made sorcery focus below.
            if (avatar_mana() < spell.high_cost) {
                message = need_mana(spell.high_cost);
                return false;
            }
            if (!use) {
                consume_reagents(spell);
                use = objects.create_item(spell_shape::necromancy_charm,
                                          static_cast<std::uint16_t>(spell.index));
                if (!use || !give_to_avatar(use, true)) {
                    message = "No room";
                    return false;
                }
            }
            break;
        case spell_school::theurgy:
            if (!use) {
                message = "No focus";
                return false;
            }
            break;
        case spell_school::sorcery:
            if (use) {
                const Item* focus = objects.objects.find(use);
                if (focus->parent != avatar_id) {
                    // The old parent is read before the move, which changes it; finish_cast needs
                    // it to return the focus. If the move fails, nothing is recorded and the focus
                    // is used where it lies.
                    const std::uint16_t old = focus->parent;
                    if (objects.move_to_container(use, avatar_id, false, false)) {
                        record->moved_focus = use;
                        record->focus_container = old;
                    }
                }
                break;
            }
            if (avatar_mana() < spell.high_cost) {
                message = need_mana(spell.high_cost);
                return false;
            }
            consume_reagents(spell);
            {
                const std::int32_t low = std::min(spell.low_cost, spell.high_cost);
                // A cost from low to high, both included: 4 and 9 give 4 plus a roll over six
                // values, so 4 to 9. A low cost above the high one is cut down to it, and the cost
                // is then fixed.
                const std::int32_t spent = low + processes.random(spell.high_cost - low + 1);
                avatar->mana = static_cast<std::uint16_t>(std::max(0, avatar_mana() - spent));
            }
            use = objects.create_item(spell_shape::sorcery_focus, sorcery_focus_frame);
            // Packs the spell and a single charge into the quality: spell 3 gives 3 * 256 + 1 =
            // 769, which focus_spell and charges read back as 3 and 1.
            if (Item* focus = use ? objects.objects.find(use) : nullptr)
                focus->quality = static_cast<std::uint16_t>(spell.index * 256 + 1);
            if (!use || !give_to_avatar(use, false)) {
                message = "No room";
                return false;
            }
            // A focus made for this cast goes away when the cast ends, unlike one the Avatar
            // already had.
            record->destroy_after = use;
            break;
        case spell_school::thaumaturgy:
            if (!use) {
                message = "None charged";
                return false;
            }
            break;
        case spell_school::scrolls:
            if (!use) {
                message = "No scroll";
                return false;
            }
            // The scroll is destroyed by finish_cast and not here, because its script still needs
            // it while the cast runs.
            if (spell.index != dispel_portals_index) record->destroy_after = use;
            break;
        default:
            message = "Not yet";
            return false;
    }
    started_cast(spell, std::move(record), use);
    return true;
}

// Casts without reagents, mana or a carried item: it makes a ready item for the spell, lifts the
// Avatar's mana, and opens the global bits that stand in the way. The record keeps the old values,
// which finish_cast puts back and begin_save writes into a save image.
bool Spells::cast_unlimited(const SpellRecord& spell, std::string& message) {
    Actor* avatar = avatar_of(objects);
    if (spell.school == spell_school::tempest || spell.school < 0 || spell.school >= spell_school::count) {
        message = "Not yet";
        return false;
    }
    if (!avatar) {
        message = "You cannot cast now";
        return false;
    }
    auto record = std::make_unique<PendingSpell>();
    record->kind = PendingSpell::cast;
    record->start = now();
    record->key = spell.key();
    record->unlimited = true;
    record->mana = avatar->mana;
    record->intelligence = avatar->intelligence;
    record->int_practice = world_save.practice[1];
    // Over a running unlimited cast the values now are its raised ones: keep the ones it will put back.
    for (const auto& running : pending)
        if (running->kind == PendingSpell::cast && running->unlimited && !running->done) {
            record->mana = running->mana;
            record->intelligence = running->intelligence;
            record->int_practice = running->int_practice;
            // The first one found will do, since overlapping casts took their values from one
            // another and all hold the same.
            break;
        }
    std::uint16_t frame = 0;
    std::uint16_t quality = 0;
    // Frame and quality are set as find_spell_item expects them of a usable item: the frame names
    // the spell for charms and theurgy foci, the quality for the other schools.
    switch (spell.school) {
        case spell_school::necromancy:
        case spell_school::theurgy:
            frame = static_cast<std::uint16_t>(spell.index);
            break;
        case spell_school::sorcery:
            frame = sorcery_focus_frame;
            quality = static_cast<std::uint16_t>(spell.index * 256 + 1);
            break;
        case spell_school::thaumaturgy:
            frame = charged_thaumaturgy_frame;
            quality = static_cast<std::uint16_t>(spell.index);
            break;
        default:
            quality = static_cast<std::uint16_t>(spell.index);
            break;
    }
    const std::uint16_t id = objects.create_item(spell.item_shape, frame);
    Item* item = id ? objects.objects.find(id) : nullptr;
    if (!item) {
        message = "No room";
        return false;
    }
    item->quality = quality;
    if (!give_to_avatar(id, false)) {
        message = "No room";
        return false;
    }
    // Raised only once the item is in place, so the failures above leave nothing to undo. Mana of
    // 30 becomes 99, while 120 stays 120.
    avatar->mana = static_cast<std::uint16_t>(std::max(avatar_mana(), unlimited_mana));
    if (spell.school == spell_school::theurgy && global_bit(processes, zezezod_silent_bit)) {
        processes.usecode.set_globals(zezezod_silent_bit, 1, 0);
        // The old value is recorded only when the bit was really changed. A second cast that finds
        // it already cleared records nothing, and so cannot put back a wrong value.
        record->global_bits.emplace_back(zezezod_silent_bit, 1);
    }
    // Either mark is enough for sorcery, so the bit is lent only when both are missing.
    if (spell.school == spell_school::sorcery && !global_bit(processes, sorcery_allowed_bit) &&
        !global_bit(processes, sorcery_learned_bit)) {
        processes.usecode.set_globals(sorcery_allowed_bit, 1, 1);
        record->global_bits.emplace_back(sorcery_allowed_bit, 0);
    }
    record->destroy_after = id;
    started_cast(spell, std::move(record), id);
    return true;
}

Spells* spells_of(WorldFeatures& world) {
    return feature_of(world.spells);
}

}  // namespace vr
