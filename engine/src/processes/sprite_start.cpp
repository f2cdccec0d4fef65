/*
 * Builds a sprite process and hands it to the kernel, taking back the item's creation if no pid is
 * given.
 */
#include "processes/sprite_start.h"

#include <memory>

#include "processes/sprite_process.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

std::uint16_t start_sprite(WorldObjects& objects, WorldProcesses& processes, std::uint16_t shape,
                           std::int32_t first, std::int32_t last, std::int32_t repeats, std::int32_t delay,
                           std::int32_t x, std::int32_t y, std::int32_t z) {
    auto sprite = std::make_unique<SpriteProcess>(objects, shape, first, last, repeats, delay, x, y, z);
    // Read before the move below leaves this pointer null; the id is still needed for the cleanup.
    const std::uint16_t item = sprite->sprite;
    std::unique_ptr<Process> process = std::move(sprite);
    const std::uint16_t pid = processes.kernel.add_process(process);
    if (pid == 0 && item != 0) objects.destroy_item(item);
    return pid;
}

}  // namespace vr
