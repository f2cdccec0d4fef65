#pragma once
#include <cstdint>

namespace vr {

class World;

// The rock-flesh spell, which turns actors to stone for a while. Not cast yet: no use is one.
namespace rock_flesh {

// The pid of the rock-flesh process the use started, or 0 when the use is not a cast.
std::uint16_t on_use(World& world, std::uint16_t item);
// Counts down the stoned actors.
void tick(World& world);

}  // namespace rock_flesh
}  // namespace vr
