#include "processes/gravity_process.h"

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "processes/process_types.h"
#include "world/world.h"

namespace vr {

GravityProcess::GravityProcess(World& w, std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                               std::int32_t g)
    : world(w), velocity_x(dx), velocity_y(dy), velocity_z(dz), gravity(g) {
    item = id;
    type = process_type::gravity;
}

void GravityProcess::run() {
    terminate();
}

void GravityProcess::on_terminate() {
    Item* object = world.objects.find(item);
    if (!object) return;
    if (object->gravity_pid == pid) object->gravity_pid = 0;
    if (Actor* actor = object->as_actor()) actor->actor_flags &= ~actor_flag::animating;
}

void GravityProcess::save(SaveWriter& out) const {
    for (std::int32_t v : {velocity_x, velocity_y, velocity_z, gravity})
        out.put_u32(static_cast<std::uint32_t>(v));
}

void GravityProcess::load(SaveReader& in) {
    for (std::int32_t* v : {&velocity_x, &velocity_y, &velocity_z, &gravity})
        *v = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace vr
