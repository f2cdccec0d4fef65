#pragma once

namespace vr {

// Copies the story variants' settings ("v212", "underworld_entrance", each on when absent or
// unreadable) from the settings store into the process-wide fix switches. Run whenever the
// world's settings are read: at start-up and after a saved game is loaded.
void load_variant_settings();

}  // namespace vr
