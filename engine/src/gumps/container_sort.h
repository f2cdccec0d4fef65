#pragma once
// The Sort command of a container window: merges piles, orders the items and lays them out so that
// each can still be clicked.
#include <cstdint>
#include <string>

namespace vr {

class ContainerGump;
class WorldObjects;
class WorldScreen;

// What one sort request did; the callers only log it.
struct SortResult {
    bool done = false;
    std::string reason;  // "not sortable", "stasis", "no container", "out of reach"; empty when done
    std::int32_t items = 0;
    std::int32_t merged = 0;
    std::int32_t layout = 0;
    std::int32_t covered = 0;
    bool all_clickable = true;
};

// Over the roles the window holds.
SortResult sort_container(ContainerGump& window);
// The ordering and layout alone, without checks and without merging.
void sort_container_items(WorldObjects& world, ContainerGump& window, SortResult& result);
// Lays the contents out again once the scripts started by a sort have run.
void relayout_container(WorldObjects& world, ContainerGump& window);
// The window the S key sorts: the container window under the point, else the topmost open one.
ContainerGump* container_gump_at(WorldScreen& world, std::int32_t x, std::int32_t y);

}  // namespace vr
