#pragma once
// What the windows show of features that live in libraries above them (character growth, combat):
// the game's set-up fills these readers in from the feature objects; an empty reader shows the
// value a fresh character has.
#include <cstdint>
#include <functional>

namespace vr {

class WorldScreen;

struct GrowthView {
    std::function<std::int32_t(std::uint16_t actor)> level_of;  // empty: level 1
    std::function<std::int32_t(std::uint16_t actor)> xp_of;     // empty: 0
    std::function<std::int32_t(std::int32_t virtue)> virtue_value;
    std::function<std::int32_t()> virtue_maximum;                // empty: 50
    std::function<std::int32_t(std::uint16_t actor)> total_armour;
    std::function<std::int32_t(std::uint16_t item)> armour_value;

    std::int32_t level(std::uint16_t actor) const { return level_of ? level_of(actor) : 1; }
    std::int32_t xp(std::uint16_t actor) const { return xp_of ? xp_of(actor) : 0; }
    std::int32_t virtue(std::int32_t v) const { return virtue_value ? virtue_value(v) : 0; }
    std::int32_t maximum() const { return virtue_maximum ? virtue_maximum() : 50; }
    std::int32_t armour(std::uint16_t actor) const { return total_armour ? total_armour(actor) : 0; }
    std::int32_t item_armour(std::uint16_t item) const { return armour_value ? armour_value(item) : 0; }
};

// The readers of the world's windows; an empty set for a world whose windows are not this library's.
GrowthView& growth_view(WorldScreen& world);

}  // namespace vr
