#pragma once
#include <cstdint>

namespace vr {

class World;

// The amount the quantity slider proposes when a pile goes into a character's pack: the whole
// pile, except obsidian given to a companion while companion magic is in force, which proposes what
// its reagents lack beyond the obsidian it carries, when that is above 0 and below the pile.
std::int32_t obsidian_offer(World& world, std::uint16_t item, std::uint16_t target, std::int32_t count);

}  // namespace vr
