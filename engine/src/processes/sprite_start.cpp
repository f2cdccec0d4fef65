#include "processes/sprite_start.h"

#include <memory>

#include "processes/sprite_process.h"
#include "world/world.h"

namespace vr {

std::uint16_t start_sprite(World& world, std::uint16_t shape, std::int32_t first, std::int32_t last,
                           std::int32_t repeats, std::int32_t delay, std::int32_t x, std::int32_t y,
                           std::int32_t z) {
    auto sprite = std::make_unique<SpriteProcess>(world, shape, first, last, repeats, delay, x, y, z);
    const std::uint16_t item = sprite->sprite;
    std::unique_ptr<Process> process = std::move(sprite);
    const std::uint16_t pid = world.kernel.add_process(process);
    if (pid == 0 && item != 0) world.destroy_item(item);
    return pid;
}

}  // namespace vr
