#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/party_hooks.h"

namespace vr {

class World;

// The Avatar's party of companions. For now only the state and calls the world relies on: the
// feature stays switched off and every hook answers as a party of the Avatar alone would.
class Party : public PartyHooks {
public:
    explicit Party(World& world) : world(world) {}
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    // True when both are distinct actors on the party's side.
    bool are_allies(std::uint16_t a, std::uint16_t b) const override;
    // Ends an open companion talk.
    void end_talk() override;
    // A text refusing the item for the member, empty when allowed.
    std::string equip_refusal(std::uint16_t member, std::uint16_t item) const override;
    // True for the Avatar (1) and joined companions.
    bool in_party(std::uint16_t id) const override;
    // True for a companion not yet recruited, whom attacks pass by; none until companions arrive.
    bool is_unrecruited(std::uint16_t) const override { return false; }
    // Whether the party handled the member's event (the usecode event is then not sent).
    bool on_actor_event(std::uint16_t member, std::uint32_t event) override;
    // Called during a map change before the old map's items are saved.
    void on_map_change(std::uint32_t new_map) override;
    // The Avatar took an item; a companion may remark on it.
    void on_theft_seen(std::uint16_t item) override;
    // True when the mover and the character are two different party members.
    bool pass_through(std::uint16_t mover, std::uint16_t other) const override;
    void pre_tick() override;
    void tick() override;
    // Clears the live party state for a new game.
    void reset() override;

    // Appends the party's option rows to the registry, once per process.
    static void register_options();

    World& world;
};

}  // namespace vr
