/*
 * Builds the option rows for the story variants and registers them together. Each row is made by
 * variant_row from a member pointer into the fix switches, a settings key, a function for the
 * shown text and an optional follow-up. The text is worked out when asked for, so it follows the
 * switch, while a change flips the switch, stores it and then runs the follow-up, which can rely
 * on the new state.
 */
#include "story/variant_options.h"

#include <algorithm>
#include <string>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/store_setting.h"
#include "story/invasion.h"
#include "world/map_patches.h"
#include "world/option_registry.h"
#include "world/world_map.h"

namespace vr {

namespace {

std::string on_off(bool on) {
    return on ? "On" : "Off";
}

// A switch row of the "Game" section; `after` runs once the switch has been flipped and stored.
OptionRow variant_row(std::string label, bool FixSwitches::*field, const char* key,
                      std::function<std::string()> value, std::function<void(bool on)> after) {
    OptionRow row;
    row.label = std::move(label);
    row.section = "Game";
    row.kind = 0;
    row.value = std::move(value);
    // The key is kept as a bare pointer, so it must outlive the row; the callers below pass string
    // literals. The argument is ignored, since either direction of change flips a two-way switch.
    row.change = [field, key, after = std::move(after)](std::int32_t) {
        bool& on = fix_switches().*field;
        on = !on;
        store_switch(key, on);
        if (after) after(on);
    };
    return row;
}

OptionRow v212_row(const WorldRoles&) {
    return variant_row("v2.12 changes:", &FixSwitches::v212, "v212", [] { return on_off(fix_switches().v212); },
                       nullptr);
}

OptionRow invasion_row(const WorldRoles& roles) {
    return variant_row(
        "Undead invasion:", &FixSwitches::restore_invasion, "restore_invasion",
        [] { return GameCopy::usecode_unchanged() ? on_off(fix_switches().restore_invasion) : std::string("N/A"); },
        [&processes = roles.processes, &screen = roles.screen](bool on) {
            // Only turning off needs work here. The two roles are captured by reference and so
            // must outlive the row.
            if (!on) invasion::switch_off(processes, screen);
        });
}

OptionRow entrance_row(const WorldRoles& roles) {
    WorldMap& world = roles.map;
    return variant_row(
        "Underworld entrance:", &FixSwitches::underworld_entrance, "underworld_entrance",
        [] {
            const std::vector<MapPatch>& patches = map_patches();
            // Every patch is asked, so that each one that does not fit is reported.
            const auto fits = std::count_if(patches.begin(), patches.end(),
                                            [](const MapPatch& p) { return p.verify(); });
            // One patch that does not fit is enough to show N/A for the whole entrance.
            if (fits < static_cast<std::ptrdiff_t>(patches.size())) return std::string("N/A");
            return on_off(fix_switches().underworld_entrance);
        },
        [&world](bool) { world.apply_map_patches(); });
}

}  // namespace

void register_variant_options() {
    static bool registered = false;
    register_options_once(registered, {v212_row, invasion_row, entrance_row});
}

}  // namespace vr
