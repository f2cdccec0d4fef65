#pragma once
// For the few calls into classes that are still built over the whole world (the animation tracker,
// the path finder and the level-up prompt's window): every role a feature holds is a part of the one
// World, so the whole is reached from any of them. A file that calls it includes world/world.h; each
// call marks one that is to pass roles once the class it builds takes them.

namespace vr {

class World;

template <typename Role>
World& whole_world(Role& part) {
    return static_cast<World&>(part);
}

template <typename Role>
const World& whole_world(const Role& part) {
    return static_cast<const World&>(part);
}

}  // namespace vr
