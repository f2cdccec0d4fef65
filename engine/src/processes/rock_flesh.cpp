#include "processes/rock_flesh.h"

namespace vr::rock_flesh {

std::uint16_t on_use(World&, std::uint16_t) {
    return 0;
}

void tick(World&) {}

}  // namespace vr::rock_flesh
