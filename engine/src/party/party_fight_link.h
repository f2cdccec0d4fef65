/*
 * Lets the fight code ask about the party through the FightPartyHooks interface without knowing
 * the Party class. The link has no state of its own besides a reference to the Party, so its
 * answers follow the party as it is at the moment of the call.
 */
#pragma once
#include "world/combat_hooks.h"

namespace vr {

// A forward declaration is enough here, as the header only names a reference; the source file
// includes the full class.
class Party;

// The party's answers to turn-based fights: its members, their names and hit points, their spells
// and their casting.
class PartyFightLink : public FightPartyHooks {
public:
    explicit PartyFightLink(Party& party) : party(party) {}

    std::int32_t member_index(std::uint16_t actor) const override;
    std::int32_t max_hp(std::uint16_t actor) const override;
    std::string display_name(std::uint16_t actor) const override;
    std::vector<std::uint16_t> joined_actors() const override;
    std::vector<std::uint16_t> summoned_actors() const override;
    bool is_healer(std::uint16_t actor) const override;
    bool is_caster(std::uint16_t actor) const override;
    std::vector<FightSpell> spells_of(std::uint16_t actor) const override;
    bool can_cast(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) override;
    bool cast_spell(std::int32_t member, std::int32_t spell, std::uint16_t target) override;
    void set_target(std::uint16_t actor, std::uint16_t target) override;
    void forget_foes() override;
    bool missiles_in_flight() const override;
    void arrived(std::uint16_t actor) override;

    // Not owned: the Party must outlive this link.
    Party& party;
};

}  // namespace vr
