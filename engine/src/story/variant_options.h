#pragma once

namespace vr {

// Adds the story variants' rows to the options page, once per run, in this order: "v2.12 changes:",
// "Undead invasion:", "Underworld entrance:" (section "Game", always available). Each flips its
// switch and stores it in the settings; the invasion row turned off also ends the invasion, and the
// entrance row brings the current map in line with the patches at once. A row whose variant does
// not fit this copy of the game shows "N/A" and still flips.
// Start-up calls it after the bug-fix row is registered and before the item powers' row.
void register_variant_options();

}  // namespace vr
