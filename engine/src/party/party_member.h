#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace vr {

// Member states.
namespace member_state {
inline constexpr std::uint8_t absent = 0;     // not created in this game yet
inline constexpr std::uint8_t in_world = 1;   // never recruited, parted, or come home
inline constexpr std::uint8_t following = 2;  // in the party, following the Avatar
inline constexpr std::uint8_t waiting = 3;    // in the party, staying where it stands
inline constexpr std::uint8_t old_home = 4;   // only in old saves; read as in_world
inline constexpr std::uint8_t dead = 5;
}  // namespace member_state

// The live record of one companion in the current game; index i belongs to definition i.
struct PartyMember {
    std::uint16_t actor = 0;  // 0 before it was created
    std::uint8_t state = member_state::absent;
    std::uint8_t state_before_death = member_state::in_world;
    bool joined_before = false;
    bool hidden = false;  // out of the world while the feature is off
    std::set<std::string> flags;
    std::set<std::string> asked;
    std::int32_t home_x = 0, home_y = 0, home_z = 0;
    std::uint8_t home_map = 3;
    std::uint16_t target = 0;
    std::int32_t bark_due = 0;
    std::int32_t act_due = 0;
    std::int32_t cast_due = 0;
    std::int32_t regen_due = 0;
    std::int32_t spare_timer = 0;  // kept for the save format; always 0
    std::int32_t stuck_count = 0;
    std::int32_t last_x = 0, last_y = 0;
    std::int32_t far_steps = 0;
    bool away = false;  // following but off the Avatar's map: to be brought next to it
    std::int32_t hazard_tick = 0;
    std::uint16_t strike_target = 0;
    std::uint32_t strike_due = 0;
};

// An ally a companion's spell summoned, until the tick it expires.
struct SummonedAlly {
    std::uint16_t actor = 0;
    std::uint32_t expires_at = 0;
    // Its death has been seen and its time cut short; not saved (a loaded game sees it afresh).
    bool fallen = false;
};

// A companion's spell on its way to the target.
struct SpellMissile {
    std::uint16_t missile = 0;  // the flying item; 0 when none flies
    std::uint16_t caster = 0;
    std::uint16_t target = 0;
    std::int32_t spell = 0;  // index into the spell table
    std::int32_t from_x = 0, from_y = 0, from_z = 0;
    std::int32_t elapsed = 0, duration = 0;
};

}  // namespace vr
