#pragma once
#include <string_view>

namespace vr {

class World;

// The debug tools of the game mode: actions on the world, and what the shell asks of them (whether
// debug mode is on, the request to open the editor). For now only the actions the world itself
// reacts to.
class DebugTools {
public:
    explicit DebugTools(World& world) : world(world) {}

    // Runs a named debug action; false for an action it does not know. "noclip" switches the
    // world's no-clip flag, with which nothing blocks the Avatar.
    bool command(std::string_view action);

    // Forced on, or the setting `debug_mode` (default off).
    bool enabled() const;

    World& world;
    // Forced on for this run (--debug), whatever the setting says.
    bool forced_on = false;
    // Set when the player asks for the world editor; the main loop reads and clears it.
    bool editor_requested = false;
};

}  // namespace vr
