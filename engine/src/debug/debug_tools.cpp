#include "debug/debug_tools.h"

#include "world/world.h"

namespace vr {

bool DebugTools::command(std::string_view action) {
    if (action == "noclip") {
        world.noclip = !world.noclip;
        return true;
    }
    return false;
}

}  // namespace vr
