#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vr {

// Companion magic's answer on whether a companion may cast a spell now.
struct CompanionCastCheck {
    bool locked = false;
    bool out_of_reagents = false;
    std::int32_t uses = -1;  // doses left; -1 when the spell needs no reagents
    std::int32_t stock = 0;
    std::string reason;  // empty when the spell can be cast
};

// What the party and the game mode ask of companion magic: spell locks, reagent doses and the
// reagents' price. Character growth implements it; callers reach it through the levelling hooks,
// which hand it out only while it is in force. A companion is named by its member index; an index
// that names none gets the neutral answer of each question.
class CompanionMagicHooks {
public:
    virtual ~CompanionMagicHooks() = default;
    virtual CompanionCastCheck check_cast(std::int32_t member, std::string_view spell) const = 0;
    // False when the companion should keep its last doses rather than spend one on this target.
    virtual bool worth_casting(std::int32_t member, std::string_view spell, std::uint16_t target) const = 0;
    // Takes one dose after a cast.
    virtual void use_dose(std::int32_t member, std::string_view spell) = 0;
    // "ok", "low" or "out" for a companion of a reagent school; empty for any other.
    virtual std::string reagent_state(std::int32_t member) const = 0;
    // The companion's spells with their locks and doses, for the side panel.
    virtual std::string describe(std::int32_t member) const = 0;
    // The obsidian that refills every stock of the companion.
    virtual std::int32_t restock_cost(std::int32_t member) const = 0;
};

}  // namespace vr
