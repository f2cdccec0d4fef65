#pragma once
#include <cstdint>

#include "samples/sample_game.h"

namespace vr::kit {

// Numbers of the fight game: what it adds to the sample game.
namespace fight {
inline constexpr std::uint16_t ghoul = 119;   // a kind of the built-in table that rises again
inline constexpr std::uint16_t wolf = 120;    // a kind of the built-in table that leaves meat
inline constexpr std::uint16_t mace = 540;    // a weapon (equip slot 6)
inline constexpr std::uint16_t helm = 64;     // armour (equip slot 1)
inline constexpr std::uint8_t ghoul_npc = 5;  // the ghoul of the start room
// It stands across the room from the Avatar, so that he has a few seconds to take up combat mode.
inline constexpr std::uint16_t ghoul_x = sample::room_x + 96;
inline constexpr std::uint16_t ghoul_y = sample::room_y + 224;
inline constexpr std::uint8_t ghoul_hit_points = 6;
inline constexpr std::uint8_t avatar_alignment = 0x02;  // a foe of both kinds

// Actions every fighter of the game has.
inline constexpr std::uint32_t walk = 0, run = 1, stand = 2, stand_up = 4, ready_weapon = 5, put_away = 6,
                               attack = 7, advance = 8, retreat = 9, recoil = 13, die = 14, lunge = 47,
                               combat_stance = 15, knocked_down = 44, kick = 58, block = 59, block_hit = 60;
// The hit frame of an attack: the third of its four frames reaches 64 units ahead.
inline constexpr std::uint32_t attack_frames = 4;
inline constexpr std::uint32_t hit_frame = 2;
}  // namespace fight

// The sample game made ready for a fight: the Avatar and two monster kinds of the built-in table
// with standing, walking, walking in combat, attack (its hit frame marked), block, recoil, knock-down, dying
// and standing-up actions; a weapon and an armour shape with their equip slots; a ghoul in the start room
// whose class puts it in combat when it comes into the fast area (as monsters' classes do); and the Avatar's
// alignment one the kinds fight. The wolf also lunges (action 47) now and then.
SampleGameDesc sample_fight();
// What the fight game adds to a sample game short of the ghoul itself: the monster kinds' art, every
// fighter's actions and type flags, the weapon and the armour, the Avatar's alignment, and the class
// that puts a monster of the ghoul's kind in combat when it comes near.
void add_fighters(SampleGameDesc& g);

}  // namespace vr::kit
