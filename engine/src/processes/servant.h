#pragma once
#include <cstdint>

namespace vr {

class UCProcess;
class World;

// The aerial servant, which fights a hostile target in place of the game's refusal.
namespace servant {

// Starts a fighting servant against a hostile target when the calling script is the servant's
// weight check; true when it did (the weight is then not computed). Not summoned yet: always false.
bool summon(World& world, UCProcess& caller, std::uint16_t target);

}  // namespace servant
}  // namespace vr
