// Throwing items, in its least form: a gravity process is started or an existing one sped up.
#include <algorithm>
#include <memory>

#include "processes/gravity_process.h"
#include "world/world.h"

namespace vr {

std::uint16_t World::hurl_item(std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                               std::int32_t gravity) {
    Item* item = objects.find(id);
    if (!item) return 0;
    if (auto* running = dynamic_cast<GravityProcess*>(kernel.get_process(item->gravity_pid));
        running && running->live()) {
        running->velocity_x += dx;
        running->velocity_y += dy;
        running->velocity_z += dz;
        running->gravity = std::max(running->gravity, gravity);
        return running->pid;
    }
    std::unique_ptr<Process> process = std::make_unique<GravityProcess>(*this, id, dx, dy, dz, gravity);
    item->gravity_pid = kernel.add_process(process);
    return item->gravity_pid;
}

}  // namespace vr
