#include "debug/debug_tools.h"

#include "gamedata/settings.h"
#include "world/world.h"

namespace vr {

bool DebugTools::command(std::string_view action) {
    if (action == "noclip") {
        world.noclip = !world.noclip;
        return true;
    }
    return false;
}

bool DebugTools::enabled() const {
    return forced_on || Settings::instance().get_bool("debug_mode", false);
}

}  // namespace vr
