#pragma once
#include <string_view>

namespace vr {

class World;

// The debug tools' actions on the world. For now only the actions the world itself reacts to.
class DebugTools {
public:
    explicit DebugTools(World& world) : world(world) {}

    // Runs a named debug action; false for an action it does not know. "noclip" switches the
    // world's no-clip flag, with which nothing blocks the Avatar.
    bool command(std::string_view action);

    World& world;
};

}  // namespace vr
