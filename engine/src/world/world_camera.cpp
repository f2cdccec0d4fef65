// The World's camera services: one camera process at a time.
#include <memory>

#include "world/world.h"

namespace vr {

namespace {

void replace_camera(WorldProcesses& world, std::unique_ptr<Process> camera) {
    if (Process* old = world.kernel.get_process(world.camera_pid); old && !old->terminated) old->terminate();
    world.camera_pid = world.kernel.add_process(camera);
}

}  // namespace

void World::camera_follow(std::uint16_t id) {
    // Following nothing keeps the view where it is.
    if (processes)
        replace_camera(*this, processes->camera_follow(id, id == 0 ? view_center() : WorldPoint{}));
}

void World::camera_move_to(std::int32_t x, std::int32_t y, std::int32_t z) {
    if (processes) replace_camera(*this, processes->camera_at(WorldPoint{x, y, z}));
}

void World::camera_scroll_to(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t steps) {
    if (processes) replace_camera(*this, processes->camera_scroll(view_center(), WorldPoint{x, y, z}, steps));
}

}  // namespace vr
