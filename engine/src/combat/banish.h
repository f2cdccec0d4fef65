#pragma once
#include <cstdint>

namespace vr {

class World;
class UCProcess;

// The banishing spell's rule, asked by the destroy intrinsic before it destroys an object: when
// the caller is the Avatar's banish script (class 1417 within its banish code) and the object is a
// living character other than the Avatar, the kill is credited to the Avatar and the first five
// banishings of a game earn Spirituality. A creature the Avatar summoned earns nothing. Does not
// destroy anything itself; a null caller does nothing.
void banish(World& world, std::uint16_t id, const UCProcess* caller);

}  // namespace vr
