#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

class World;

// The Avatar's party of companions. For now only the state and calls the world relies on: the
// feature stays switched off and every hook answers as a party of the Avatar alone would.
class Party {
public:
    explicit Party(World& world) : world(world) {}
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    // True when both are distinct actors on the party's side.
    bool are_allies(std::uint16_t a, std::uint16_t b) const;
    // Ends an open companion talk.
    void end_talk();
    // A text refusing the item for the member, empty when allowed.
    std::string equip_refusal(std::uint16_t member, std::uint16_t item) const;
    // True for the Avatar (1) and joined companions.
    bool in_party(std::uint16_t id) const;
    // True for a companion not yet recruited, whom attacks pass by; none until companions arrive.
    bool is_unrecruited(std::uint16_t) const { return false; }
    // Whether the party handled the member's event (the usecode event is then not sent).
    bool on_actor_event(std::uint16_t member, std::uint32_t event);
    // Called during a map change before the old map's items are saved.
    void on_map_change(std::uint32_t new_map);
    // The Avatar took an item; a companion may remark on it.
    void on_theft_seen(std::uint16_t item);
    // True when the mover and the character are two different party members.
    bool pass_through(std::uint16_t mover, std::uint16_t other) const;
    void pre_tick();
    void tick();
    // Clears the live party state for a new game.
    void reset();

    // Appends the party's option rows to the registry, once per process.
    static void register_options();

    World& world;
    bool enabled = false;          // the companions feature is on
    std::int32_t talk_index = -1;  // the companion in a talk; -1 when none
    std::vector<std::uint16_t> members;
};

}  // namespace vr
