// The palette file, and the transform tables file when the input is taken as one.
#include "gamedata/palette.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::Palette palette;
    palette.parse(std::span<const std::uint8_t>(data, size));
    vr::XformTables tables;
    tables.parse(vr::fuzz::bytes(data, size));
    return 0;
}
