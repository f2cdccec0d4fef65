#pragma once
#include <cstdint>
#include <memory>

#include "processes/anim_tracker.h"
#include "usecode/process.h"
#include "world/process_types.h"
#include "world/recycled_blocks.h"
#include "world/world_roles.h"

namespace vr {

class Actor;

// Plays one action of a character on the world: each frame advances its tracker and copies the
// frame, flip and position onto the actor, with the frame's sounds, event and hit. Holds the actor's
// animation lock from its first run until it ends; the only writer of an actor's animation frame.
class ActorAnimProcess : public Process {
public:
    // `direction` 8 or more (-1) means the actor's current one; `steps` 0 plays the whole action.
    ActorAnimProcess(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldFeatures& features,
                     WorldSettings& settings, std::uint16_t actor, std::int32_t action,
                     std::int32_t direction, std::int32_t steps);
    void run() override;
    // Releases the lock, turns a finished two-halves action to its other half, and removes an actor
    // whose action says so.
    void on_terminate() override;
    const char* name() const override { return "actor anim"; }
    static constexpr char tag[] = "anim";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;
    static void* operator new(std::size_t size) { return RecycledBlocks<ActorAnimProcess>::take(size); }
    static void operator delete(void* p, std::size_t size) { RecycledBlocks<ActorAnimProcess>::give(p, size); }

    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldFeatures& features;
    WorldSettings& settings;
    std::int32_t action;
    std::int32_t direction;
    std::int32_t steps;
    std::unique_ptr<AnimTracker> tracker;
    std::uint8_t started = 0;
    std::uint8_t stepped = 0;
    std::uint8_t lock_held = 0;
    std::uint8_t fall_started = 0;
    std::int32_t frame_wait = 0;
    // Set by the starter after creation: the action homes in on this point.
    std::uint8_t aim = 0;
    std::int32_t aim_x = 0, aim_y = 0, aim_z = 0;
    // Set by the starter after creation: the action is a gesture and strikes nobody. It is kept in
    // the saved tracker as a blow already landed, so it needs no field of its own.
    std::uint8_t gesture = 0;
    // Set by the starter after creation: frames dropped from the front. Not saved.
    std::int32_t skip = 0;
    std::int32_t speed_remainder = 0;  // not saved

private:
    void first_run();
    bool advance();
    bool play_frame();
    void frame_effects(const ActionFrame& frame);
    void drop_if_unsupported();
    // The actor while it exists as an actor; null otherwise.
    Actor* actor() const;
};

}  // namespace vr
