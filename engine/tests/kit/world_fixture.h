#pragma once
// A World over small synthetic game data, for the tests of the world and of the subsystems that act
// on it. Header only: include it only from test programs that link the game library,
// which builds the world with its intrinsics and features.
#include <cstdint>
#include <memory>
#include <utility>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "kit/shape_flags.h"
#include "kit/walk_anim.h"
#include "samples/anim_writer.h"
#include "samples/sonarc_writer.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr::kit {

struct TestWorld {
    GameData data;
    std::unique_ptr<World> world;

    // The world hears the sample game's sound effects, so sounds take slots as in a game.
    TestWorld() {
        data.sound.parse(flex_bytes(sample_sounds()));
        world = build_world(data);
    }

    // Gives a shape its type-flag record: byte 0, byte 1 (family in the high nibble), the footprint
    // in 32-unit x, y and 8-unit z steps, byte 5 and the weight.
    void set_shape(std::uint16_t shape, std::uint8_t byte0, std::uint8_t byte1, std::uint8_t fx,
                   std::uint8_t fy, std::uint8_t fz, std::uint8_t byte5 = 0, std::uint8_t weight = 0) {
        kit::set_shape(data, shape, byte0, byte1, fx, fy, fz, byte5, weight);
    }

    // A new item on the map at the point.
    std::uint16_t place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        const std::uint16_t id = world->create_item(shape, 0);
        world->move_item(id, x, y, z, false);
        return id;
    }

    // A character under a chosen id, on the map at the point.
    Actor& add_actor(std::uint16_t id, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        auto actor = std::make_unique<Actor>();
        Actor& ref = *actor;
        actor->shape = shape;
        world->objects.assign_id(id, std::move(actor));
        world->move_item(id, x, y, z, false);
        return ref;
    }

    // Hands a new process to the world's kernel; the process (owned by the kernel), or null when
    // no pid was free.
    template <typename P, typename... Args>
    P* start(Args&&... args) {
        auto owned = std::make_unique<P>(std::forward<Args>(args)...);
        P* p = owned.get();
        std::unique_ptr<Process> process = std::move(owned);
        return world->kernel.add_process(process) ? p : nullptr;
    }

    // Gives the shape a walk and a stand (kit::give_walk); false when the animation data did not load.
    bool give_walk(std::uint16_t shape) { return kit::give_walk(data, shape); }

    // Runs world steps.
    void steps(int n) {
        for (int i = 0; i < n; ++i) world->tick();
    }
};

}  // namespace vr::kit
