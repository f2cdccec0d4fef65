#include "story/variant_settings.h"

#include "gamedata/fix_switches.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "story/invasion.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

void load_variant_settings() {
    const Settings& settings = Settings::instance();
    FixSwitches& switches = fix_switches();
    switches.v212 = settings.get_bool("v212", true);
    switches.restore_invasion = settings.get_bool("restore_invasion", true);
    switches.underworld_entrance = settings.get_bool("underworld_entrance", true);
}

void load_variant_settings(WorldProcesses& processes, WorldScreen& screen) {
    load_variant_settings();
    // The save never holds an invasion earthquake, so its countdown cannot outlive a load; the shake
    // strength is the usecode's and stays.
    screen.quake_countdown = 0;
    if (fix_switches().restore_invasion || !invasion::flag_set(processes)) return;
    invasion::clear_flag(processes);
    log_line("invasion: option Off, G[58:1] cleared");
}

}  // namespace vr
