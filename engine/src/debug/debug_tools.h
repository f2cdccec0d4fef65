#pragma once

namespace vr {

// The debug tools of the game mode: the debug menu, overlays and story aids. This first form holds
// only what the shell asks of it: whether debug mode is on, and the request to open the editor.
class DebugTools {
public:
    // Forced on for this run (--debug), whatever the setting says.
    bool forced_on = false;
    // Set when the player asks for the world editor; the main loop reads and clears it.
    bool editor_requested = false;

    // Forced on, or the setting `debug_mode` (default off).
    bool enabled() const;
};

}  // namespace vr
