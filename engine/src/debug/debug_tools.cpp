#include "debug/debug_tools.h"

#include "gamedata/settings.h"

namespace vr {

bool DebugTools::enabled() const {
    return forced_on || Settings::instance().get_bool("debug_mode", false);
}

}  // namespace vr
