/*
 * Builds process objects over one World and looks into existing ones for callers that only know
 * the Process base. The making methods return an owned process that is not yet in the kernel;
 * adding it is up to the caller. saved_process makes blank processes by tag for a load to fill.
 * The remaining methods first check the concrete class with process_as and give a neutral answer
 * when it does not match, so they can be asked about a process of another kind.
 */
#include "processes/world_process_hooks.h"

#include <algorithm>

#include "processes/avatar_mover.h"
#include "processes/camera_process.h"
#include "processes/game_processes.h"
#include "processes/gravity_process.h"
#include "processes/rock_flesh.h"
#include "processes/screen_processes.h"
#include "processes/servant.h"
#include "processes/sprite_process.h"
#include "processes/wait_and_service_processes.h"
#include "world/world.h"

namespace vr {

std::unique_ptr<Process> WorldProcessFactory::actor_anim(std::uint16_t actor, std::int32_t animation,
                                                         std::int32_t direction, std::int32_t steps) {
    // The same World is passed once for each narrower interface the process takes, so the repeated
    // arguments are not duplicates to be removed. Their number must follow the constructor, here
    // and in saved_process.
    return std::make_unique<ActorAnimProcess>(world, world, world, world, world, actor, animation, direction,
                                              steps);
}

std::unique_ptr<Process> WorldProcessFactory::pathfind(std::uint16_t actor, std::int32_t x, std::int32_t y,
                                                       std::int32_t z, std::uint16_t target) {
    // The trailing 0 is a constructor argument that this hook does not offer to its callers.
    return std::make_unique<PathfindProcess>(world, world, world, world, world, world, actor, x, y, z, target,
                                             0);
}

std::unique_ptr<Process> WorldProcessFactory::loiter(std::uint16_t actor, std::int32_t count) {
    return std::make_unique<LoiterProcess>(world, world, actor, count);
}

std::unique_ptr<Process> WorldProcessFactory::combat(std::uint16_t actor) {
    return std::make_unique<CombatProcess>(world, world, world, world, world, world, actor);
}

std::unique_ptr<Process> WorldProcessFactory::delay(std::int32_t count) {
    return std::make_unique<DelayProcess>(count);
}

std::unique_ptr<Process> WorldProcessFactory::notify(std::uint16_t item) {
    // The constructor takes no item, so it is set afterwards. The callback stays empty; whoever
    // wants one must set it on the process.
    auto notify = std::make_unique<NotifyProcess>();
    notify->item = item;
    return notify;
}

std::unique_ptr<Process> WorldProcessFactory::fade(const PaletteTransform& from, const PaletteTransform& to,
                                                   std::int32_t duration) {
    return std::make_unique<FadeProcess>(world, from, to, duration);
}

std::unique_ptr<Process> WorldProcessFactory::invert(std::int32_t target) {
    return std::make_unique<InvertProcess>(world, target);
}

std::unique_ptr<Process> WorldProcessFactory::sprite(std::uint16_t shape, std::int32_t first,
                                                     std::int32_t last, std::int32_t repeats,
                                                     std::int32_t delay, std::int32_t x, std::int32_t y,
                                                     std::int32_t z) {
    // Construction already creates the sprite's item in the world, and only on_terminate removes
    // it. A caller that cannot add this process to a kernel must destroy the item itself, as
    // start_sprite does.
    return std::make_unique<SpriteProcess>(world, shape, first, last, repeats, delay, x, y, z);
}

std::unique_ptr<Process> WorldProcessFactory::teleport(std::int32_t map, std::int32_t egg) {
    // Takes world.upkeep and not the World itself, because the process holds a WorldUpkeep
    // reference; the egg hatcher does the same.
    return std::make_unique<TeleportProcess>(world.upkeep, map, egg);
}

std::unique_ptr<Process> WorldProcessFactory::destroy_item(std::uint16_t id) {
    // Nothing is destroyed yet: the item stays until the process gets its run.
    return std::make_unique<DestroyItemProcess>(world, id);
}

std::unique_ptr<Process> WorldProcessFactory::gravity(std::uint16_t id, std::int32_t dx, std::int32_t dy,
                                                      std::int32_t dz, std::int32_t gravity) {
    return std::make_unique<GravityProcess>(world, id, dx, dy, dz, gravity);
}

std::unique_ptr<Process> WorldProcessFactory::egg_hatcher() {
    return std::make_unique<EggHatcherProcess>(world.upkeep);
}

std::unique_ptr<Process> WorldProcessFactory::heal() {
    return std::make_unique<HealProcess>(world);
}

std::unique_ptr<Process> WorldProcessFactory::scheduler() {
    return std::make_unique<SchedulerProcess>(world, world);
}

std::unique_ptr<Process> WorldProcessFactory::startup() {
    return std::make_unique<StartupProcess>(world, world, world, world.talk, world, world);
}

std::unique_ptr<Process> WorldProcessFactory::avatar_mover() {
    return std::make_unique<AvatarMoverProcess>(world);
}

std::unique_ptr<Process> WorldProcessFactory::camera_follow(std::uint16_t id, WorldPoint at) {
    auto camera = std::make_unique<CameraProcess>(world, world, world, id);
    // The constructor is given only the id to follow, so the starting point is stored separately
    // before the camera is handed out.
    camera->point = at;
    return camera;
}

std::unique_ptr<Process> WorldProcessFactory::camera_at(WorldPoint at) {
    return std::make_unique<CameraProcess>(world, world, world, at);
}

std::unique_ptr<Process> WorldProcessFactory::camera_scroll(WorldPoint from, WorldPoint to,
                                                            std::int32_t steps) {
    return std::make_unique<CameraProcess>(world, world, world, from, to, steps);
}

// The tags must equal what each class returns from save_tag, or its saved processes cannot be made
// again. The zeros and empty transforms are placeholders for load to overwrite: a delay is made
// with count 0 and then reads its real count. A new process class that is to be saved needs a line
// here.
std::unique_ptr<Process> WorldProcessFactory::saved_process(std::string_view tag) {
    World& w = world;
    if (tag == "heal") return std::make_unique<HealProcess>(w);
    if (tag == "anim") return std::make_unique<ActorAnimProcess>(w, w, w, w, w, 0, 0, 0, 0);
    if (tag == "startup") return std::make_unique<StartupProcess>(w, w, w, w.talk, w, w);
    if (tag == "fade") return std::make_unique<FadeProcess>(w, PaletteTransform{}, PaletteTransform{}, 0);
    if (tag == "destroy") return std::make_unique<DestroyItemProcess>(w, 0);
    if (tag == "delay") return std::make_unique<DelayProcess>(0);
    if (tag == "gravity") return std::make_unique<GravityProcess>(w, 0, 0, 0, 0, 0);
    if (tag == "egghatch") return std::make_unique<EggHatcherProcess>(w.upkeep);
    if (tag == "mover") return std::make_unique<AvatarMoverProcess>(w);
    if (tag == "teleport") return std::make_unique<TeleportProcess>(w.upkeep, 0, 0);
    // The typed zero picks the constructor that follows an id, as camera_follow does, and not the
    // one that takes a point.
    if (tag == "camera") return std::make_unique<CameraProcess>(w, w, w, std::uint16_t{0});
    if (tag == "pathfind") return std::make_unique<PathfindProcess>(w, w, w, w, w, w, 0, 0, 0, 0, 0, 0);
    if (tag == "loiter") return std::make_unique<LoiterProcess>(w, w, 0, 0);
    if (tag == "scheduler") return std::make_unique<SchedulerProcess>(w, w);
    // Repeats and delay are 1 here, the least the constructor allows; load replaces both.
    if (tag == "sprite") return std::make_unique<SpriteProcess>(w, 0, 0, 0, 1, 1, 0, 0, 0);
    if (tag == "notify") return std::make_unique<NotifyProcess>();
    if (tag == "clearfeign") return std::make_unique<ClearFeignProcess>(w, w, 0);
    if (tag == "invert") return std::make_unique<InvertProcess>(w, 0);
    if (tag == "combat") return std::make_unique<CombatProcess>(w, w, w, w, w, w, 0);
    if (tag == "servant") return std::make_unique<servant::ServantProcess>(w, w, w, 0);
    // An unknown tag gives null, so the caller must check before loading into the result.
    return nullptr;
}

std::optional<WorldPoint> WorldProcessFactory::camera_point(const Process& process) const {
    const auto* camera = process_as<CameraProcess>(&process);
    if (!camera) return std::nullopt;
    return camera->position();
}

std::uint16_t WorldProcessFactory::camera_followed(const Process& process) const {
    const auto* camera = process_as<CameraProcess>(&process);
    // 0 is the answer for a process that is no camera, and also for a camera whose followed is 0.
    return camera ? camera->followed : 0;
}

bool WorldProcessFactory::speed_up_flight(Process& process, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                                          std::int32_t gravity) {
    auto* flight = process_as<GravityProcess>(&process);
    if (!flight) return false;
    // The push is added to the current velocity and does not replace it: (3, 0, 8) pushed by (-1,
    // 0, 4) flies on at (2, 0, 12).
    flight->velocity_x += dx;
    flight->velocity_y += dy;
    flight->velocity_z += dz;
    // Gravity is not summed. The larger value wins, so a flight at 4 pushed with 2 stays at 4, and
    // repeated pushes cannot pile it up.
    flight->gravity = std::max(flight->gravity, gravity);
    return true;
}

bool WorldProcessFactory::make_gesture(Process& process) {
    auto* anim = process_as<ActorAnimProcess>(&process);
    if (!anim) return false;
    // Marks an animation that already exists, since actor_anim has no parameter for this.
    anim->gesture = 1;
    return true;
}

bool WorldProcessFactory::is_egg_hatcher(const Process& process) const {
    return process_as<EggHatcherProcess>(&process) != nullptr;
}

std::uint16_t WorldProcessFactory::rock_flesh_use(std::uint16_t item) {
    // Passes the World on as each interface the rule needs, plus its talk member, and returns the
    // rule's result unchanged.
    return rock_flesh::on_use(world, world, world, world.talk, item);
}

void WorldProcessFactory::rock_flesh_tick() {
    rock_flesh::tick(world, world);
}

}  // namespace vr
