#pragma once
// Processes a new game starts and the processes that move characters (the path-following one lives
// in processes/pathfind_process.h, the fight in processes/combat_process.h).
#include <cstdint>

#include "processes/actor_anim_process.h"
#include "processes/combat_process.h"
#include "processes/pathfind_process.h"
#include "usecode/process.h"
#include "world/process_types.h"
#include "world/world_roles.h"

namespace vr {

// Regenerates the Avatar's mana and hit points and counts hunger; ends when the Avatar is gone or dead.
class HealProcess : public Process {
public:
    static constexpr std::uint32_t max_hunger = 200;
    static constexpr std::int32_t mana_step = 900;
    static constexpr std::int32_t heal_step = 1800;

    explicit HealProcess(WorldObjects& world) : world(world) { type = process_type::heal; }
    void run() override;
    const char* name() const override { return "heal"; }
    static constexpr char tag[] = "heal";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    std::uint32_t hunger = 0;  // lowered by feeding
    WorldObjects& world;
    std::int32_t counter = 0;
};

// Once per game hour sends the schedule event (0x08, with the game time / 1800) to every live
// character in turn, the next only after the previous one's script has ended.
class SchedulerProcess : public Process {
public:
    SchedulerProcess(WorldObjects& objects, WorldProcesses& processes)
        : objects(objects), processes(processes) {
        type = process_type::scheduler;
    }
    void run() override;
    const char* name() const override { return "scheduler"; }
    const char* save_tag() const override { return "scheduler"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    std::uint32_t last_hour = 0;
    WorldObjects& objects;
    WorldProcesses& processes;
    std::int32_t next = 0;  // next character to visit; 0 = idle
};

// The start of a new game: plays the intro when wanted, then hatches the first egg (whose script
// runs the opening scene) and the music egg, or with the opening skipped frees the Avatar at once.
// A game without a first egg starts as a skipped opening does and says so in a toast. Marks the
// World's start-up state 1 when done, 99 without a first egg. Holds the player while it lives.
class StartupProcess : public Process {
public:
    static constexpr const char* no_opening_toast = "This game has no opening scene; you start at once.";

    StartupProcess(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldTalk& talk,
                   WorldScreen& screen, WorldSettings& settings)
        : objects(objects), map(map), processes(processes), talk(talk), screen(screen), settings(settings) {
        blocks_player = true;
    }
    void run() override;
    const char* name() const override { return "startup"; }
    const char* save_tag() const override { return "startup"; }

    WorldObjects& objects;
    WorldMap& map;
    WorldProcesses& processes;
    WorldTalk& talk;
    WorldScreen& screen;
    WorldSettings& settings;
    std::uint8_t intro_started = 0;

private:
    // The music egg's cache-in and a free, standing Avatar.
    void start_without_opening();
};

// Lets a character wander: walk to a nearby point, pause or play an idle action, repeat; `count`
// rounds, or without end when negative.
class LoiterProcess : public Process {
public:
    LoiterProcess(WorldObjects& objects, WorldProcesses& processes, std::uint16_t actor, std::int32_t count);
    void run() override;
    const char* name() const override { return "loiter"; }
    const char* save_tag() const override { return "loiter"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldObjects& objects;
    WorldProcesses& processes;
    std::int32_t rounds;
    std::int32_t phase = 0;
};

}  // namespace vr
