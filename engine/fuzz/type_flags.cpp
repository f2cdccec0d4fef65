// The type-flag table and its corrected copy.
#include "gamedata/type_flags.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::TypeFlags flags;
    flags.load(std::span<const std::uint8_t>(data, size));
    return 0;
}
