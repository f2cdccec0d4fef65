#pragma once
#include <cstdint>
#include <list>
#include <memory>

#include "gumps/gump.h"

namespace vr {

class World;

// The World's open windows, lowest layer first, each layer in the order of opening. Owns its gumps.
class GumpList {
public:
    explicit GumpList(World& world) : world(world) {}
    GumpList(const GumpList&) = delete;
    GumpList& operator=(const GumpList&) = delete;

    // Takes the gump and inserts it above the open gumps of lower or equal layer, with the next
    // serial number; a modal gump raises the kernel's pause count. Returns the gump.
    Gump& add(std::unique_ptr<Gump> gump);
    // Closes every gump marked to close on reset and purges.
    void close_transient();
    // The open window whose owner is the object, or null.
    ContainerGump* container_gump_for(std::uint16_t owner) const;
    // Removes the gumps asked to close: calls their close handling, lowers the pause count for a
    // modal one (never below 0), and ends its notify process with the gump's result.
    void purge();
    // Ticks every open gump, then purges.
    void tick();

    std::size_t size() const { return gumps.size(); }

    World& world;
    std::list<std::unique_ptr<Gump>> gumps;
    std::uint64_t next_serial = 1;
};

}  // namespace vr
