// Usecode events: the class of an object, the one road from the engine to the scripts, and what
// the current map's fast-area hooks do.
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "world/usecode_class.h"
#include "world/world.h"

namespace vr {

namespace {
// Index into a shape's animation actions; the frame an actor gets on entering the fast area comes
// from this action.
constexpr std::uint32_t stand_action = 2;
}  // namespace

bool World::object_exists(std::uint16_t id) const {
    return objects.find(id) != nullptr;
}

// Gives -1 for an id without an object, so callers must test for a negative class before using it
// as an index.
std::int32_t WorldObjects::usecode_class(std::uint16_t id) const {
    const Item* item = objects.find(id);
    return item ? usecode_class_of(*item, game_data.type_flags) : -1;
}

// A look is bracketed by the message feed: it is told of the object before delivery and given the
// resulting pid afterwards, even when that pid is 0. Other events go straight through.
std::uint16_t World::call_usecode_event(std::uint16_t id, std::uint32_t event,
                                        std::span<const std::uint8_t> args) {
    if (!objects.find(id)) return 0;
    if (event != event_look) return deliver_usecode_event(id, event, args);
    MessageFeed::note_looked_at(*this, *this, id);
    const std::uint16_t pid = deliver_usecode_event(id, event, args);
    MessageFeed::end_look(*this, pid);
    return pid;
}

// Offers the event to the feature objects first and runs the class's code last. A hook that claims
// the event ends the delivery, so the order of these tests decides who wins. The result is 0
// unless a process was started.
std::uint16_t World::deliver_usecode_event(std::uint16_t id, std::uint32_t event,
                                           std::span<const std::uint8_t> args) {
    if (event == event_use) {
        if (item_powers && item_powers->on_use(id)) return 0;
        if (const std::uint16_t pid = processes ? processes->rock_flesh_use(id) : 0) return pid;
    }
    if ((event == event_look || event == event_use) && leveling &&
        leveling->on_growth_item_event(id, event))
        return 0;
    if (event == event_look && id <= ObjectTable::last_actor_id && creatures && creatures->look(id)) return 0;
    // The bait id arrives low byte first: bytes 34 12 make 0x1234. The event still goes on to the
    // script afterwards.
    if (event == event_got_hit && args.size() >= 2 && creatures)
        creatures->on_bait(id, static_cast<std::uint16_t>(args[0] | (args[1] << 8)));
    // Looked up after the hooks, which work by id and may have changed the object table.
    const Item* item = objects.find(id);
    if (!item) return 0;
    // A party member's events go to the party, and its class's code is not run.
    if (id <= ObjectTable::last_actor_id && (item->ext_flags & item_ext_flag::party_member) && party) {
        party->on_actor_event(id, event);
        return 0;
    }

    const std::int32_t code_class = usecode_class_of(*item, game_data.type_flags);
    if (code_class < 0) return 0;
    // Offset 0 means the class has no code for this event, so nothing is counted or started.
    if (game_data.usecode.event_offset(static_cast<std::uint32_t>(code_class), event) == 0) return 0;
    ++events_spawned;
    // Copied now because the script may destroy the item before the trace line is written.
    const std::uint16_t shape = item->shape;
    const std::uint16_t pid = usecode.call_event(static_cast<std::uint16_t>(code_class), event, id, args);
    if (event == event_use && spells && pid != 0) spells->on_item_event(id, pid);
    if (trace_events)
        log_line("event %02X -> %s (class %d) item %u shape %u, pid %u, frame %u", event,
                 game_data.usecode.class_name(static_cast<std::uint32_t>(code_class)).c_str(), code_class,
                 id, shape, pid, kernel.frame / 2);
    return pid;
}

// Packs the value low byte first, the order in which the bait hook reads it back.
std::uint16_t World::call_event_u16(std::uint16_t id, std::uint32_t event, std::uint16_t value) {
    const std::uint8_t args[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return call_usecode_event(id, event, args);
}

std::uint16_t World::call_event_u16x2(std::uint16_t id, std::uint32_t event, std::uint16_t first,
                                      std::uint16_t second) {
    const std::uint8_t args[4] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
                                  static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(second >> 8)};
    return call_usecode_event(id, event, args);
}

// A dead actor enters without an event or a change of pose. Other actors except the Avatar drop
// out of combat and take the first standing frame for their direction before the script sees them.
// The callers set the fast_area flag after this returns.
void World::on_enter_fast_area(Item& item) {
    if (Actor* actor = item.as_actor()) {
        if (actor->actor_flags & actor_flag::dead) return;
        if (actor->objid != avatar_id) {
            actor->actor_flags &= ~(actor_flag::in_combat | actor_flag::dead);
            if (const ActionRecord* stand = game_data.anim.action(actor->shape, stand_action))
                if (const ActionFrame* first = stand->frame_at(actor->direction & 7u, 0))
                    actor->frame = first->frame;
        }
    }
    call_usecode_event(item.objid, event_enter_fast_area);
}

// Transient items leave without an event unless their shape is noisy, but barks and sound loops
// stop either way. The id is copied first because the event may destroy the item.
void World::on_leave_fast_area(Item& item) {
    const std::uint16_t id = item.objid;
    const bool silent =
        (item.flags & item_flag::transient) && !game_data.type_flags.lookup(item.shape).noisy();
    if (!silent) call_usecode_event(id, event_leave_fast_area);
    talk.stop_bark(id);
    if (sound) sound->stop_item_loops(id);
    Item* still = objects.find(id);
    if (!still || still->gravity_pid == 0) return;
    if (Process* gravity = kernel.get_process(still->gravity_pid)) gravity->terminate();
    // Looked up again, since ending the gravity process may have removed the item.
    if ((still = objects.find(id))) still->gravity_pid = 0;
}

}  // namespace vr
