// The creatures' "CRTR" save section, their reset for a new game, and the "New creatures:" row.
#include "combat/creatures.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/store_setting.h"
#include "world/option_registry.h"

namespace vr {

namespace {

// The smallest entry a section can hold: a text's length, and a state with an empty kind id.
constexpr std::uint64_t min_place_bytes = 4;
// Actor id, text length, place, mode, eleven numbers and two flags make 57 bytes. The calmed flag
// is left out because version 1 entries do not have it.
constexpr std::uint64_t min_state_bytes = 2 + 4 + 4 + 1 + 4 * 11 + 2;

// Builds the menu row that switches the feature. The row keeps a pointer to the creatures, so they
// must outlive it; without them it shows "Off" and ignores changes. Switching off only sets the
// flag, and the next tick removes the creatures.
OptionRow creatures_row(const WorldRoles& world) {
    Creatures* creatures = creatures_of(world.features);
    OptionRow row;
    row.label = "New creatures:";
    row.section = "Game";
    row.kind = 0;
    row.value = [creatures] { return std::string(creatures && creatures->enabled ? "On" : "Off"); };
    row.change = [creatures](std::int32_t) {
        if (!creatures) return;
        creatures->enabled = !creatures->enabled;
        store_switch("new_creatures", creatures->enabled);
    };
    return row;
}

}  // namespace

// The order of fields here must match load_state exactly, since entries carry no field names or
// lengths. A new field needs a new version number.
void Creatures::save(SaveWriter& out) const {
    out.put_tag("CRTR");
    out.put_u8(save_version);
    out.put_u32(static_cast<std::uint32_t>(spawned.size()));
    for (const std::string& place : spawned) out.put_string(place);
    out.put_u32(static_cast<std::uint32_t>(states.size()));
    for (const auto& [id, s] : states) {
        out.put_u16(id);
        const CreatureKind* kind = kind_at(s.kind);
        // The kind is stored by its id text, not its index, so a save still fits after the kinds
        // are reordered.
        out.put_string(kind ? kind->id : std::string());
        out.put_i32(s.place);
        out.put_u8(static_cast<std::uint8_t>(s.mode));
        for (std::int32_t v : {s.phase_timer, s.attack_cooldown, s.weakened_ticks, s.weakened_rounds,
                               s.bait_ticks, s.bait_x, s.bait_y, s.idle_count})
            out.put_i32(v);
        out.put_flag(s.withdrawn);
        out.put_flag(s.trapped);
        out.put_i32(s.home_x);
        out.put_i32(s.home_y);
        out.put_i32(s.dead_ticks);
        out.put_flag(s.calmed);
    }
}

// Replaces all state with what the section holds. The old state is cleared first, so a failed load
// does not bring it back.
bool Creatures::load_state(SaveReader& in) {
    reset();
    if (!in.expect_tag("CRTR")) {
        in.set_bad();
        return false;
    }
    const std::uint8_t version = in.read_u8();
    if (in.bad() || (version != 1 && version != 2)) return false;
    // A count beyond the cap cannot be skipped (the entries carry no lengths), so it fails the
    // section rather than leaving the rest of the image misread.
    const std::uint32_t place_count = in.read_u32();
    if (place_count > max_saved_places || !in.check_count(place_count, min_place_bytes)) {
        in.set_bad();
        return false;
    }
    for (std::uint32_t i = 0; i < place_count && !in.bad(); ++i) spawned.insert(in.read_string());
    const std::uint32_t state_count = in.read_u32();
    if (state_count > max_saved_states || !in.check_count(state_count, min_state_bytes)) {
        in.set_bad();
        return false;
    }
    for (std::uint32_t i = 0; i < state_count && !in.bad(); ++i) {
        CreatureState s;
        s.actor = in.read_u16();
        const std::string kind_id = in.read_string();
        s.place = in.read_i32();
        // Keeps the mode within 0 to 3 whatever the byte holds: 7 becomes 3.
        s.mode = static_cast<CreatureMode>(in.read_u8() & 3);
        for (std::int32_t* v : {&s.phase_timer, &s.attack_cooldown, &s.weakened_ticks, &s.weakened_rounds,
                                &s.bait_ticks, &s.bait_x, &s.bait_y, &s.idle_count})
            *v = in.read_i32();
        s.withdrawn = in.read_flag();
        s.trapped = in.read_flag();
        s.home_x = in.read_i32();
        s.home_y = in.read_i32();
        s.dead_ticks = in.read_i32();
        // The version is tested first so that no byte is read for an old entry; an extra read
        // would shift everything after it.
        s.calmed = version >= 2 && in.read_flag();
        s.kind = kind_index(kind_id);
        // The entry is read to its end before an unknown kind is dropped, which keeps the next
        // entry aligned. If an actor id appears twice, the later entry wins.
        if (s.kind >= 0 && !in.bad()) states[s.actor] = s;
    }
    return !in.bad();
}

void Creatures::reset() {
    states.clear();
    spawned.clear();
    // A value meant to differ from the avatar's map, so the next tick checks the places at once
    // instead of waiting for the next full second.
    last_map = 0xFFFF;
}

void Creatures::register_options() {
    static bool registered = false;
    register_options_once(registered, {creatures_row});
}

}  // namespace vr
