// The World's camera services: one camera process at a time.
#include <memory>

#include "processes/camera_process.h"
#include "world/world.h"

namespace vr {

namespace {

void replace_camera(World& world, std::unique_ptr<Process> camera) {
    if (Process* old = world.kernel.get_process(world.camera_pid); old && !old->terminated) old->terminate();
    world.camera_pid = world.kernel.add_process(camera);
}

}  // namespace

void World::camera_follow(std::uint16_t id) {
    auto camera = std::make_unique<CameraProcess>(*this, id);
    // Following nothing keeps the view where it is.
    if (id == 0) camera->point = view_center();
    replace_camera(*this, std::move(camera));
}

void World::camera_move_to(std::int32_t x, std::int32_t y, std::int32_t z) {
    replace_camera(*this, std::make_unique<CameraProcess>(*this, WorldPoint{x, y, z}));
}

void World::camera_scroll_to(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t steps) {
    replace_camera(*this, std::make_unique<CameraProcess>(*this, view_center(), WorldPoint{x, y, z}, steps));
}

}  // namespace vr
