#pragma once
#include <memory>

namespace vr {

// The feature in one of the world's hooks slots as its class, or null when the slot is empty or holds
// a stand-in: each hooks interface names the engine's own implementation through `implementation()`,
// which that class alone answers with itself.
template <class Hooks>
auto* feature_of(const std::unique_ptr<Hooks>& slot) {
    return slot ? slot->implementation() : nullptr;
}

}  // namespace vr
