// Companion magic's say on the companions' casts. While it is in force a spell may be locked or out
// of reagents, and a companion low on doses keeps them for a foe worth them; otherwise every cast
// passes and nothing is spent.
#include "party/party.h"
#include "world/companion_magic_hooks.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"

namespace vr {

namespace {

CompanionMagicHooks* magic_of(const WorldFeatures& world) {
    return world.leveling ? world.leveling->companion_magic() : nullptr;
}

}  // namespace

bool Party::magic_allows(std::int32_t member, std::string_view spell, std::uint16_t target,
                         std::string& reason) const {
    const CompanionMagicHooks* magic = magic_of(features);
    if (!magic) return true;
    const CompanionCastCheck check = magic->check_cast(member, spell);
    if (check.locked || check.out_of_reagents) {
        reason = check.reason;
        return false;
    }
    if (target != 0 && !magic->worth_casting(member, spell, target)) {
        reason = "saving the last uses";
        return false;
    }
    return true;
}

bool Party::magic_spend(std::int32_t member, std::string_view spell) {
    CompanionMagicHooks* magic = magic_of(features);
    if (!magic) return true;
    const CompanionCastCheck check = magic->check_cast(member, spell);
    if (check.locked || check.out_of_reagents) return false;
    magic->use_dose(member, spell);
    return true;
}

std::string Party::reagent_state(std::int32_t member) const {
    const CompanionMagicHooks* magic = magic_of(features);
    return magic ? magic->reagent_state(member) : std::string();
}

}  // namespace vr
