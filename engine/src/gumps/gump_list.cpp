/*
 * Keeps the open windows sorted by layer and then by opening, and ties them to the kernel. A modal
 * window adds one to the pause count when it is added and gives it back when purged. Closing is a
 * flag first and a removal later: purge does the removing, and both tick and close_transient end
 * with it.
 */
#include "gumps/gump_list.h"

#include "usecode/kernel.h"
#include "world/world.h"

namespace vr {

Gump& GumpList::add(std::unique_ptr<Gump> gump) {
    gump->serial = next_serial++;
    if (gump->modal) ++world.kernel.pause_count;
    auto above = gumps.begin();
    while (above != gumps.end() && (*above)->layer <= gump->layer) ++above;
    return **gumps.insert(above, std::move(gump));
}

void GumpList::close_transient() {
    for (auto& gump : gumps)
        if (gump->close_on_reset) gump->closing = true;
    purge();
}

ContainerGump* GumpList::container_gump_for(std::uint16_t owner) const {
    for (const auto& gump : gumps)
        if (auto* container = dynamic_cast<ContainerGump*>(gump.get());
            container && container->owner == owner)
            return container;
    return nullptr;
}

void GumpList::purge() {
    // A close handler may open or close other gumps, so the list is walked again after each removal.
    for (bool removed = true; removed;) {
        removed = false;
        for (auto it = gumps.begin(); it != gumps.end(); ++it) {
            if (!(*it)->closing) continue;
            // The gump leaves the list before its handler runs, so a handler that adds or purges
            // cannot meet it again, and it stays alive here until its result has reached the
            // notify process.
            std::unique_ptr<Gump> gump = std::move(*it);
            gumps.erase(it);
            gump->on_close();
            if (gump->modal && world.kernel.pause_count > 0) --world.kernel.pause_count;
            if (Process* notify = world.kernel.get_process(gump->notify_pid); notify && !notify->terminated) {
                notify->result = gump->result;
                notify->terminate();
            }
            removed = true;
            break;
        }
    }
}

void GumpList::tick() {
    for (auto& gump : gumps) gump->tick();
    purge();
}

}  // namespace vr
