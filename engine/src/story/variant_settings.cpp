#include "story/variant_settings.h"

#include "gamedata/fix_switches.h"
#include "gamedata/settings.h"

namespace vr {

void load_variant_settings() {
    const Settings& settings = Settings::instance();
    FixSwitches& switches = fix_switches();
    switches.v212 = settings.get_bool("v212", true);
    switches.underworld_entrance = settings.get_bool("underworld_entrance", true);
}

}  // namespace vr
