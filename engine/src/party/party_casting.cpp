#include "party/party.h"

namespace vr {

// Companions learn to cast in a later step of the party; until then every cast is refused, and
// nothing is spent or started.
bool Party::can_cast(std::int32_t, std::int32_t, std::uint16_t, std::string& reason) const {
    reason = "cannot cast";
    return false;
}

bool Party::cast_spell(std::int32_t, std::int32_t, std::uint16_t) {
    return false;
}

}  // namespace vr
