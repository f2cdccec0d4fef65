// Switching the companions on and off: the two rows of the options page "Party", the switches at
// start-up, and taking the companions out of the world and back.
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "party/party.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/option_registry.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Writes the settings out at each change, so a switch keeps its state without waiting for the
// program to end.
void save_setting(const std::string& key, bool on) {
    Settings& settings = Settings::instance();
    settings.set_bool(key, on);
    settings.save();
}

// An on/off row of the page "Party" over one of the party's switches: `flip` changes it, and the
// setting `key` then holds it.
OptionRow switch_row(WorldFeatures& world, const char* label, const char* key, bool Party::*on,
                     void (*flip)(Party&)) {
    // The row keeps a reference to the world and the bare key pointer, so both must outlive it.
    // The party is looked up at each call: without one the row reads Off and a change does
    // nothing.
    OptionRow row;
    row.label = label;
    row.section = "Party";
    row.kind = 0;
    row.value = [&world, on] {
        const Party* party = party_of(world);
        return std::string(party && party->*on ? "On" : "Off");
    };
    row.change = [&world, key, on, flip](std::int32_t) {
        Party* party = party_of(world);
        if (!party) return;
        // The setting is stored from the switch after the flip, so it records what the party
        // actually ended up with.
        flip(*party);
        save_setting(key, party->*on);
    };
    return row;
}

OptionRow companions_row(const WorldRoles& world) {
    return switch_row(world.features, "Companions:", "companions", &Party::enabled,
                      [](Party& party) { party.set_enabled(!party.enabled); });
}

OptionRow party_bar_row(const WorldRoles& world) {
    return switch_row(world.features, "Party Bar:", "party_bar", &Party::bar_enabled, [](Party& party) {
        party.bar_enabled = !party.bar_enabled;
        party.sync_party_bar();
    });
}

}  // namespace

void Party::register_options() {
    static bool registered = false;
    register_options_once(registered, {companions_row, party_bar_row});
}

// Loads the companions and, only if that worked, their banter. A failure is logged and start-up
// goes on. The switches are read in any case.
void Party::start_up(const std::string& path, std::int32_t companions_option) {
    std::string error;
    if (path.empty()) {
        // Nobody to recruit; the caller says where it looked.
    } else if (!load_companions(path, error)) {
        log_line("party: %s: %s", path.c_str(), error.c_str());
    } else if (!banter.load(data_folder, error)) {
        log_line("banter: %s", error.c_str());
    }
    const Settings& store = Settings::instance();
    // A negative option leaves the choice to the saved setting, which defaults to on. 1 forces the
    // companions on, and 0 or any other positive number forces them off.
    enabled = companions_option >= 0 ? companions_option == 1 : store.get_bool("companions", true);
    bar_enabled = store.get_bool("party_bar", true);
}

// Does nothing when the state is unchanged, so companions are not hidden or restored twice.
void Party::set_enabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    if (on)
        restore_companions();
    else
        hide_companions();
    sync_party_bar();
}

// Takes companions off the map without deleting them: each keeps its position and map number for
// restore_companions. The hidden mark is set even if the actor can't be found. An open talk ends
// first, while its speaker is still there.
void Party::hide_companions() {
    if (talk.member >= 0) world_talk.end_talk("the companions leave");
    for (PartyMember& m : records) {
        if (m.state == member_state::absent || m.hidden) continue;
        m.hidden = true;
        Item* item = objects.objects.find(m.actor);
        if (!item || !item->as_actor()) continue;
        processes.kernel.kill_processes(m.actor, Kernel::any_type);
        screen.close_item_gump(m.actor);
        world_talk.stop_bark(m.actor);
        if (item->grid_cell >= 0) objects.unlink_item(m.actor);
        item->flags |= item_flag::ethereal;
    }
    // Taken off the map with their processes and barks at once, deleted shortly after.
    for (const SummonedAlly& ally : summoned) objects.destroy_item_keep_contents(ally.actor, true);
    summoned.clear();
    sync_party_bar();
}

// Undoes hide_companions for those marked hidden. Joined followers are only marked away and are
// not put back at their old place, which the Avatar may have left long ago. Others return to their
// stored position if it is on the current map.
void Party::restore_companions() {
    for (std::size_t i = 0; i < records.size(); ++i) {
        PartyMember& m = records[i];
        if (!m.hidden) continue;
        m.hidden = false;
        Item* item = objects.objects.find(m.actor);
        if (!item || !item->as_actor()) continue;
        item->flags &= static_cast<std::uint16_t>(~item_flag::ethereal);
        if (find_joined(static_cast<std::int32_t>(i)) && m.state == member_state::following)
            m.away = true;
        else if (item->mapnum == world_map.map.map_number && item->grid_cell < 0)
            objects.move_item(m.actor, item->x, item->y, item->z, false);
    }
    recheck_homes = true;
}

void Party::set_debug_mode(bool on) {
    if (on == debug_mode) return;
    debug_mode = on;
    recheck_homes = true;
}

}  // namespace vr
