#pragma once
// Processes a new game starts and the processes that move characters. Those still waiting for
// path-finding and the mover keep their identities (type, name, save tag, fields) and end or idle as
// noted.
#include <cstdint>
#include <vector>

#include "processes/actor_anim_process.h"
#include "usecode/process.h"
#include "world/current_map.h"
#include "world/process_types.h"

namespace vr {

class World;

// Regenerates the Avatar's mana and hit points and counts hunger; ends when the Avatar is gone or dead.
class HealProcess : public Process {
public:
    static constexpr std::uint32_t max_hunger = 200;
    static constexpr std::int32_t mana_step = 900;
    static constexpr std::int32_t heal_step = 1800;

    explicit HealProcess(World& world) : world(world) { type = process_type::heal; }
    void run() override;
    const char* name() const override { return "heal"; }
    const char* save_tag() const override { return "heal"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    std::uint32_t hunger = 0;  // lowered by feeding
    World& world;
    std::int32_t counter = 0;
};

// Once per game hour sends the schedule event (0x08, with the game time / 1800) to every live
// character in turn, the next only after the previous one's script has ended.
class SchedulerProcess : public Process {
public:
    explicit SchedulerProcess(World& world) : world(world) { type = process_type::scheduler; }
    void run() override;
    const char* name() const override { return "scheduler"; }
    const char* save_tag() const override { return "scheduler"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    std::uint32_t last_hour = 0;
    World& world;
    std::int32_t next = 0;  // next character to visit; 0 = idle
};

// The start of a new game: plays the intro when wanted, then hatches the first egg (whose script
// runs the opening scene) and the music egg, or with the opening skipped frees the Avatar at once.
// Marks the World's start-up state 1 when done, 99 without a first egg. Holds the player while it lives.
class StartupProcess : public Process {
public:
    explicit StartupProcess(World& world) : world(world) { blocks_player = true; }
    void run() override;
    const char* name() const override { return "startup"; }
    const char* save_tag() const override { return "startup"; }

    World& world;
    std::uint8_t intro_started = 0;
};

// Lets a character wander: walk to a nearby point, pause or play an idle action, repeat; `count`
// rounds, or without end when negative.
class LoiterProcess : public Process {
public:
    LoiterProcess(World& world, std::uint16_t actor, std::int32_t count);
    void run() override;
    const char* name() const override { return "loiter"; }
    const char* save_tag() const override { return "loiter"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    World& world;
    std::int32_t rounds;
    std::int32_t phase = 0;
};

// Plans a path for a character and walks it; ends at once until path-finding arrives.
class PathfindProcess : public Process {
public:
    PathfindProcess(World& world, std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                    std::uint16_t target, std::uint32_t flags);
    void run() override { terminate(); }
    const char* name() const override { return "pathfind"; }
    const char* save_tag() const override { return "pathfind"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    // One planned move: an animation played `steps` times in a direction.
    struct Step {
        std::uint32_t action = 0;
        std::uint32_t direction = 0;
        std::uint32_t steps = 0;
    };

    World& world;
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::uint16_t target;
    std::uint32_t flags;  // saved as the option flag: only whether it is set
    // The plan, kept whole through a save so that the walk goes on where it was.
    bool planned = false;
    std::vector<Step> path;
    std::uint32_t next_step = 0;
    WorldPoint target_seen_at{};
    std::uint32_t replans = 0;
};

// An NPC's fight in combat mode; idles until the combat rules arrive.
class CombatProcess : public Process {
public:
    CombatProcess(World& world, std::uint16_t actor) : world(world) {
        item = actor;
        type = process_type::combat;
    }
    void run() override {}
    const char* name() const override { return "combat"; }

    World& world;
};

}  // namespace vr
