#pragma once
#include <cstdint>

#include "world/world_roles.h"

namespace vr {

// The restored undead invasion of Tenebrae. It drives the game's invasion flag G[58:1]: set while the
// Avatar carries the Heart of Earth, cleared once the story has moved past it; while the flag is set,
// Tenebrae (maps 39 to 41) shakes for 75 steps once in every 2700. Everything waits on the
// "Undead invasion:" switch and on an unchanged usecode file.
namespace invasion {

// Whether the Avatar carries an item of the shape and frame, in its own contents or in containers
// down to eight levels below them.
bool avatar_has(const WorldObjects& world, std::uint16_t shape, std::uint16_t frame);

// The flag G[58:1].
bool flag_set(const WorldProcesses& world);
void clear_flag(WorldProcesses& world);

// One world step: the story check on every fifteenth step, then the earthquake's start or count.
void tick(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldTalk& talk,
          WorldScreen& screen);

// The "Undead invasion:" row turned the switch off: an invasion earthquake stops and the flag is
// cleared, logged as "invasion: option switched Off, G[58:1] cleared".
void switch_off(WorldProcesses& processes, WorldScreen& screen);

}  // namespace invasion
}  // namespace vr
