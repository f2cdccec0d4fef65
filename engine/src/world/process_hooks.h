#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "gamedata/palette_transform.h"
#include "usecode/process.h"
#include "world/current_map.h"

namespace vr {

// What the world asks of the processes library: new processes of its classes, which the world adds
// to its kernel itself, and the few operations that need a process's own fields. The processes
// library implements it; the World owns the one object and may have none, and then starts nothing.
class ProcessHooks {
public:
    virtual ~ProcessHooks() = default;

    // New processes, each as its class's constructor makes it.
    virtual std::unique_ptr<Process> actor_anim(std::uint16_t actor, std::int32_t animation,
                                                std::int32_t direction, std::int32_t steps) = 0;
    virtual std::unique_ptr<Process> pathfind(std::uint16_t actor, std::int32_t x, std::int32_t y,
                                              std::int32_t z, std::uint16_t target) = 0;
    // A character's wandering for `count` rounds, without end when negative.
    virtual std::unique_ptr<Process> loiter(std::uint16_t actor, std::int32_t count) = 0;
    virtual std::unique_ptr<Process> combat(std::uint16_t actor) = 0;
    // Ends on its `count`-th run.
    virtual std::unique_ptr<Process> delay(std::int32_t count) = 0;
    // A handle of the item to wait on, ended by whoever holds it.
    virtual std::unique_ptr<Process> notify(std::uint16_t item) = 0;
    virtual std::unique_ptr<Process> fade(const PaletteTransform& from, const PaletteTransform& to,
                                          std::int32_t duration) = 0;
    // Eases the world's screen inversion to `target`.
    virtual std::unique_ptr<Process> invert(std::int32_t target) = 0;
    virtual std::unique_ptr<Process> sprite(std::uint16_t shape, std::int32_t first, std::int32_t last,
                                            std::int32_t repeats, std::int32_t delay, std::int32_t x,
                                            std::int32_t y, std::int32_t z) = 0;
    // Calls World::teleport_to_egg on its first run.
    virtual std::unique_ptr<Process> teleport(std::int32_t map, std::int32_t egg) = 0;
    virtual std::unique_ptr<Process> destroy_item(std::uint16_t id) = 0;
    // The flight of an item; the world keeps its pid in the item's gravity pid.
    virtual std::unique_ptr<Process> gravity(std::uint16_t id, std::int32_t dx, std::int32_t dy,
                                             std::int32_t dz, std::int32_t gravity) = 0;
    virtual std::unique_ptr<Process> egg_hatcher() = 0;
    // The processes of a new game.
    virtual std::unique_ptr<Process> heal() = 0;
    virtual std::unique_ptr<Process> scheduler() = 0;
    virtual std::unique_ptr<Process> startup() = 0;
    virtual std::unique_ptr<Process> avatar_mover() = 0;
    // Cameras: following an object (keeping `at` as its own point), resting at a point, and
    // scrolling from one point to another over `steps` runs.
    virtual std::unique_ptr<Process> camera_follow(std::uint16_t id, WorldPoint at) = 0;
    virtual std::unique_ptr<Process> camera_at(WorldPoint at) = 0;
    virtual std::unique_ptr<Process> camera_scroll(WorldPoint from, WorldPoint to, std::int32_t steps) = 0;
    // The fresh process of a save tag of the processes library; null for any other tag.
    virtual std::unique_ptr<Process> saved_process(std::string_view tag) = 0;

    // A camera's current point; none when the process is no camera.
    virtual std::optional<WorldPoint> camera_point(const Process& process) const = 0;
    // The object a camera follows; 0 when it follows none or the process is no camera.
    virtual std::uint16_t camera_followed(const Process& process) const = 0;
    // Adds the velocity to a flight in progress and raises its gravity to at least `gravity`; false
    // (nothing changed) when the process is no flight.
    virtual bool speed_up_flight(Process& process, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                                 std::int32_t gravity) = 0;
    virtual bool is_egg_hatcher(const Process& process) const = 0;
    // Makes a character's animation a gesture that lands no blow, whatever action plays; false
    // (nothing changed) when the process is no character animation.
    virtual bool make_gesture(Process& process) = 0;

    // The rock-flesh spell: the pid of the process a use started, 0 when the use is no cast; and the
    // countdown of the stoned actors in each world step.
    virtual std::uint16_t rock_flesh_use(std::uint16_t item) = 0;
    virtual void rock_flesh_tick() = 0;
};

}  // namespace vr
