#include "processes/servant.h"

namespace vr::servant {

bool summon(World&, UCProcess&, std::uint16_t) {
    return false;
}

}  // namespace vr::servant
