#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/surface8.h"

namespace vr {

class SaveReader;
class SaveWriter;
struct ShapeFrame;

// What the world asks of the Avatar's party. The party library implements it; the World owns the one
// object and may have none. The state here is what the conversation and movement services read.
class Party;
class PartyHooks {
public:
    // The engine's own Party behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual Party* implementation() { return nullptr; }
    virtual ~PartyHooks() = default;

    // True when both are distinct actors on the party's side.
    virtual bool are_allies(std::uint16_t a, std::uint16_t b) const = 0;
    // Ends an open companion talk (its menu and processes).
    virtual void end_talk() = 0;
    // A text refusing the item for the member, empty when allowed.
    virtual std::string equip_refusal(std::uint16_t member, std::uint16_t item) const = 0;
    // True for the Avatar (1) and joined companions.
    virtual bool in_party(std::uint16_t id) const = 0;
    // True for a companion not yet recruited, whom attacks pass by.
    virtual bool is_unrecruited(std::uint16_t id) const = 0;
    // The actor of the companion with that index; 0 when there is none or it was never created.
    virtual std::uint16_t member_actor(std::int32_t index) const = 0;
    // A companion may be a nearer foe for the attacker than its current target; 0 when none is.
    virtual std::uint16_t nearer_target(std::uint16_t attacker, std::uint16_t current) = 0;
    // The victim took a hit of that damage; true when it is in the party. Asked only while the
    // feature is on.
    virtual bool on_actor_hit(std::uint16_t victim, std::uint16_t attacker, std::int32_t damage) = 0;
    // Whether the party handled the member's event (the usecode event is then not sent).
    virtual bool on_actor_event(std::uint16_t member, std::uint32_t event) = 0;
    // Called during a map change before the old map's items are saved.
    virtual void on_map_change(std::uint32_t new_map) = 0;
    // The Avatar took an item; a companion may remark on it.
    virtual void on_theft_seen(std::uint16_t item) = 0;
    // True when the mover and the character are two different party members.
    virtual bool pass_through(std::uint16_t mover, std::uint16_t other) const = 0;
    // The party's steps before the kernel passes and after the item powers in each world step.
    virtual void pre_tick() = 0;
    virtual void tick() = 0;
    // Clears the live party state for a new game.
    virtual void reset() = 0;
    // The party's sections of the save image, written for every save and read at the same place;
    // false when the sections are damaged.
    virtual void save(SaveWriter& out) const = 0;
    virtual bool load(SaveReader& in) = 0;
    // The colours a companion's paperdoll window is drawn in while the feature is on; null for
    // anyone else.
    virtual const RemapTable* paperdoll_remap(std::uint16_t) { return nullptr; }
    // The picture a companion's paperdoll window draws in place of its background frame while the
    // feature is on; null for anyone else and for a companion without one.
    virtual const ShapeFrame* paperdoll_picture_for(std::uint16_t) { return nullptr; }
    // Whether that picture is a companion's wide sheet with a framed portrait, whose window shows
    // the slots as a column of cells, while the feature is on.
    virtual bool has_paperdoll_for(std::uint16_t) { return false; }
    // The name the party's equipment list gives a worn item of that shape and frame; empty for
    // an item it does not list.
    virtual std::string equipment_name(std::uint32_t, std::uint32_t) const { return {}; }
    // Whether the companion can use anything worn in that slot (1 to 7); true for everyone else.
    virtual bool has_gear_for_slot(std::uint16_t, std::int32_t) const { return true; }
    // The Avatar's or a companion's name; empty for anyone else.
    virtual std::string display_name(std::uint16_t) const { return {}; }
    // The banter section of the save image ("BNTR"): whether there is anything to write, the writer,
    // and its reader (false when the section is damaged).
    virtual bool banter_has_state() const { return false; }
    virtual void save_banter(SaveWriter&) const {}
    virtual bool load_banter(SaveReader&) { return false; }

    // The actors of the joined companions who follow or wait in the world, in joining order, and
    // of the summoned allies, in the party's order.
    virtual std::vector<std::uint16_t> active_members() const { return members; }
    virtual std::vector<std::uint16_t> summoned_allies() const { return {}; }
    // The ids of the companion spells of that name, in table order.
    virtual std::vector<std::string> spell_ids_named(std::string_view) const { return {}; }

    bool enabled = false;          // the companions feature is on
    std::int32_t talk_index = -1;  // the index of the companion in a talk; -1 when none
    // The actors of the companions in the party besides the Avatar, in the order they joined. The
    // party keeps it in step with its own records, and its membership tests count everyone listed.
    std::vector<std::uint16_t> members;
};

// Whether there is a party, it is on and it holds both as allies.
inline bool in_same_party(const PartyHooks* party, std::uint16_t a, std::uint16_t b) {
    return party && party->enabled && party->are_allies(a, b);
}

}  // namespace vr
