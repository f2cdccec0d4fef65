#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "gamedata/palette.h"
#include "gamedata/surface8.h"
#include "party/companion_def.h"

namespace vr {


// The remap that a companion's colour rules make of the palette: every usable index from 16 up
// whose hue, saturation and value match a rule (the first that matches) takes the usable colour
// nearest to the changed one. `tables` null: every index from 16 is usable; otherwise only those
// whose entry in the second transform table is 255. No rules give the identity.
RemapTable make_recolour(const PaletteColours& palette8, const XformTables* tables,
                       std::span<const RecolourSpec> rules);

// Hue in degrees (0 to 360), saturation and value (0 to 1) of a colour of 0 to 1 channels.
struct Hsv {
    float h = 0, s = 0, v = 0;
};
Hsv to_hsv(float r, float g, float b);
// The colour of a hue, saturation and value, each channel 0 to 1.
void from_hsv(const Hsv& hsv, float& r, float& g, float& b);

}  // namespace vr
