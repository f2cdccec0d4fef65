#pragma once
#include <cstdint>

namespace vr {

class WorldFeatures;
class WorldObjects;

// The spell of sending a daemon home: a script of the banishing spell (class 1417, code offsets 2776
// to 4653) run for the Avatar that destroys a living character logs the banishing, counts it as the
// Avatar's kill and earns Spirituality for the first five in a game. A creature the Avatar summoned
// is only logged. Does nothing for any other caller or object; never destroys anything itself.
void banish(WorldObjects& objects, WorldFeatures& features, std::uint16_t id, std::uint16_t code_class,
            std::uint32_t ip, std::uint16_t caller_item);

}  // namespace vr
