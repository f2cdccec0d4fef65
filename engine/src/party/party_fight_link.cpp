/*
 * Answers the fight code's questions about the party by reading the Party it holds, and passes
 * many calls straight on. Where a record or definition is needed, the actor number is turned into
 * an index through Party::member_index and that index is checked against the table's size. An
 * actor outside the party therefore gets an empty or false answer, or the write is dropped.
 * Records and definitions share the same index, so one lookup serves both.
 */
#include "party/party_fight_link.h"

#include "party/party.h"

namespace vr {

namespace {

// Null when member_index gives a negative number or one past the definitions, so callers test the
// pointer before reading through it.
const CompanionDef* definition(const Party& party, std::uint16_t actor) {
    const std::int32_t i = party.member_index(actor);
    return i >= 0 && static_cast<std::size_t>(i) < party.definitions.size()
               ? &party.definitions[static_cast<std::size_t>(i)]
               : nullptr;
}

}  // namespace

std::int32_t PartyFightLink::member_index(std::uint16_t actor) const {
    return party.member_index(actor);
}

std::int32_t PartyFightLink::max_hp(std::uint16_t actor) const {
    return party.max_hp(actor);
}

std::string PartyFightLink::display_name(std::uint16_t actor) const {
    return party.display_name(actor);
}

std::vector<std::uint16_t> PartyFightLink::joined_actors() const {
    std::vector<std::uint16_t> out;
    // joined holds indices into records, not actor numbers, so each is checked against the records
    // before it is used.
    for (std::uint32_t index : party.joined) {
        if (index >= party.records.size()) continue;
        const PartyMember& m = party.records[index];
        // A dead member has a state of its own and fails this test, so it is left out even if its
        // index is still in joined.
        if (m.actor != 0 && (m.state == member_state::following || m.state == member_state::waiting))
            out.push_back(m.actor);
    }
    return out;
}

std::vector<std::uint16_t> PartyFightLink::summoned_actors() const {
    return party.summoned_allies();
}

bool PartyFightLink::is_healer(std::uint16_t actor) const {
    const CompanionDef* def = definition(party, actor);
    return def && def->healer;
}

bool PartyFightLink::is_caster(std::uint16_t actor) const {
    const CompanionDef* def = definition(party, actor);
    return def && def->caster;
}

std::vector<FightSpell> PartyFightLink::spells_of(std::uint16_t actor) const {
    std::vector<FightSpell> out;
    const CompanionDef* def = definition(party, actor);
    if (!def) return out;
    // The definition lists its spells by id; each is resolved to its place in party.spells. Ids
    // the table does not hold are skipped and the definition's order is kept.
    for (const std::string& id : def->spells) {
        const std::int32_t index = party.spell_index(id);
        if (index < 0 || static_cast<std::size_t>(index) >= party.spells.size()) continue;
        const CompanionSpell& s = party.spells[static_cast<std::size_t>(index)];
        out.push_back(FightSpell{index, s.name, s.kind, s.mana, s.reach, s.damage_min, s.damage_max, s.combat, s.id});
    }
    return out;
}

bool PartyFightLink::can_cast(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) {
    return party.can_cast(member, spell, target, reason);
}

bool PartyFightLink::cast_spell(std::int32_t member, std::int32_t spell, std::uint16_t target) {
    return party.cast_spell(member, spell, target);
}

void PartyFightLink::set_target(std::uint16_t actor, std::uint16_t target) {
    const std::int32_t i = party.member_index(actor);
    if (i >= 0 && static_cast<std::size_t>(i) < party.records.size())
        party.records[static_cast<std::size_t>(i)].target = target;
}

void PartyFightLink::forget_foes() {
    // The foe shared by the party and the joined members' own targets are cleared together.
    // Companions outside joined keep theirs.
    party.party_foe = 0;
    for (std::uint32_t index : party.joined)
        if (index < party.records.size()) party.records[index].target = 0;
}

bool PartyFightLink::missiles_in_flight() const {
    return !party.missiles.empty();
}

void PartyFightLink::arrived(std::uint16_t actor) {
    const std::int32_t i = party.member_index(actor);
    if (i < 0 || static_cast<std::size_t>(i) >= party.records.size()) return;
    PartyMember& m = party.records[static_cast<std::size_t>(i)];
    // A member that has arrived is neither stuck nor far off, and no longer needs fetching from
    // another map, so these marks must not outlast the journey.
    m.stuck_count = 0;
    m.far_steps = 0;
    m.away = false;
}

}  // namespace vr
