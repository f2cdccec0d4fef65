/*
 * Declares the one place where the world's code gets its concrete processes, through the
 * ProcessHooks interface and without naming their classes. Callers receive a unique_ptr and own
 * the process until they pass it on. Questions about a running process take it by its base type
 * and are answered from its real class.
 */
#pragma once
#include "world/process_hooks.h"

namespace vr {

// A forward declaration is enough, as the header only keeps a reference; the source file includes
// the full class.
class World;

// The world's processes: makes each process class of this library over the one World, and answers
// the world's questions about a camera or a flight.
class WorldProcessFactory : public ProcessHooks {
public:
    // Only binds the reference, so the factory can be built before the World is ready for use.
    explicit WorldProcessFactory(World& world) : world(world) {}

    std::unique_ptr<Process> actor_anim(std::uint16_t actor, std::int32_t animation, std::int32_t direction,
                                        std::int32_t steps) override;
    std::unique_ptr<Process> pathfind(std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                                      std::uint16_t target) override;
    std::unique_ptr<Process> loiter(std::uint16_t actor, std::int32_t count) override;
    std::unique_ptr<Process> combat(std::uint16_t actor) override;
    std::unique_ptr<Process> delay(std::int32_t count) override;
    std::unique_ptr<Process> notify(std::uint16_t item) override;
    std::unique_ptr<Process> fade(const PaletteTransform& from, const PaletteTransform& to,
                                  std::int32_t duration) override;
    std::unique_ptr<Process> invert(std::int32_t target) override;
    std::unique_ptr<Process> sprite(std::uint16_t shape, std::int32_t first, std::int32_t last,
                                    std::int32_t repeats, std::int32_t delay, std::int32_t x, std::int32_t y,
                                    std::int32_t z) override;
    std::unique_ptr<Process> teleport(std::int32_t map, std::int32_t egg) override;
    std::unique_ptr<Process> destroy_item(std::uint16_t id) override;
    std::unique_ptr<Process> gravity(std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                                     std::int32_t gravity) override;
    std::unique_ptr<Process> egg_hatcher() override;
    std::unique_ptr<Process> heal() override;
    std::unique_ptr<Process> scheduler() override;
    std::unique_ptr<Process> startup() override;
    std::unique_ptr<Process> avatar_mover() override;
    std::unique_ptr<Process> camera_follow(std::uint16_t id, WorldPoint at) override;
    std::unique_ptr<Process> camera_at(WorldPoint at) override;
    std::unique_ptr<Process> camera_scroll(WorldPoint from, WorldPoint to, std::int32_t steps) override;
    // Returns a process with placeholder values, to be loaded before it is run; null for an
    // unknown tag.
    std::unique_ptr<Process> saved_process(std::string_view tag) override;

    // Empty when the process is not a camera.
    std::optional<WorldPoint> camera_point(const Process& process) const override;
    std::uint16_t camera_followed(const Process& process) const override;
    // False means the process is no flight and was left untouched, so the caller can start a new
    // one.
    bool speed_up_flight(Process& process, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                         std::int32_t gravity) override;
    bool is_egg_hatcher(const Process& process) const override;
    bool make_gesture(Process& process) override;

    std::uint16_t rock_flesh_use(std::uint16_t item) override;
    void rock_flesh_tick() override;

    // Not owned. The processes made here keep references to it or its parts, so it must outlive
    // them as well as the factory.
    World& world;
};

}  // namespace vr
