#pragma once
#include <cstdint>
#include <map>

#include "gamedata/surface8.h"
#include "usecode/process.h"
#include "world/statue_hooks.h"
#include "world/world_roles.h"

namespace vr {

// The rock-flesh spell, one of the engine's fixes: the Avatar or a companion turned to stone for a
// while, unkillable and drawn in grey. Cast by using its reagent while the bug fixes are on.
namespace rock_flesh {

// One statue's countdown.
struct Statue {
    std::int32_t frames = 0;       // world steps left outside turn-based fights
    std::int32_t rounds = 0;       // turn-based rounds left
    std::int32_t last_round = -1;  // the fight round seen last; -1 none (not saved)
    bool was_immortal = false;     // the actor was immortal before the spell and stays so
    friend bool operator==(const Statue&, const Statue&) = default;
};

// The statues of one World, by actor object id.
class StatueSet : public StatueHooks {
public:
    StatueSet* implementation() override { return this; }
    void clear() override { statues.clear(); }
    // The section "RKFL": version 1, a count, then each statue's id, frames, rounds and flag.
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    std::map<std::uint16_t, Statue> statues;
};

// The world's statue set; null for a world without one (or with a stand-in).
StatueSet* statues_of(WorldFeatures& world);
const StatueSet* statues_of(const WorldFeatures& world);

// The pid of the casting process that the use started, or 0 when the use is not a cast (the game's
// own script then runs).
std::uint16_t on_use(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                     WorldTalk& talk, std::uint16_t item);
// Turns a living Avatar or party member to stone, or renews a statue's time; false for anyone else.
bool turn_to_stone(WorldObjects& objects, WorldFeatures& features, std::uint16_t actor);
// Counts the statues down, once per world step, and turns back those whose time is out.
void tick(WorldObjects& objects, WorldFeatures& features);
// The grey colours to draw a statue with; null when the actor is not stone.
const RemapTable* stone_remap(const WorldObjects& objects, const WorldFeatures& features,
                              std::uint16_t actor);

// The casting: the gestures, the target pick, the price and the stoning. Not saved; a load ends a
// cast in progress.
class RockFleshProcess : public Process {
public:
    RockFleshProcess(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                     WorldTalk& talk, std::uint16_t reagent, bool learn);
    void run() override;
    const char* name() const override { return "rock_flesh"; }

    WorldObjects& objects;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldTalk& talk;
    std::uint16_t reagent;
    std::uint16_t target = 0;
    bool learn;
    std::int32_t step = 0;

private:
    // Starts one of the Avatar's casting actions and waits for it.
    void gesture(std::int32_t action);
    // Plays a sound of the spell, tied to no item.
    void sound(std::int32_t number);
    void cast_on(std::uint16_t picked);
};

}  // namespace rock_flesh
}  // namespace vr
