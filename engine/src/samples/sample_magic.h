#pragma once
#include <cstdint>

#include "samples/sample_fight.h"

namespace vr::kit {

// Numbers of the magic game: what it adds to the fight game.
namespace magic {
inline constexpr std::uint16_t pouch = sample::pouch;
inline constexpr std::uint16_t necromancy_reagent = 395;
inline constexpr std::uint16_t theurgy_focus = 396;
inline constexpr std::uint16_t sorcery_focus = 397;
inline constexpr std::uint16_t sorcery_reagent = 398;
inline constexpr std::uint16_t thaumaturgy_item = 288;
inline constexpr std::uint16_t necromancy_charm = 746;
inline constexpr std::uint16_t scroll = 827;
inline constexpr std::uint16_t skull = 814;
// A charged sorcery focus: the spell's index in the high byte, its charges in the low byte.
inline constexpr std::uint16_t flash_focus_quality = 3 * 256 + 1;
inline constexpr std::uint16_t avatar_mana = 3;  // too little for most spells
// Where the floor items lie, all within the Avatar's reach of its start.
inline constexpr std::uint16_t pouch_x = sample::room_x + 256, pouch_y = sample::room_y + 384;
inline constexpr std::uint16_t focus_x = sample::room_x + 352, focus_y = sample::room_y + 512;
inline constexpr std::uint16_t skull_x = sample::room_x + 288, skull_y = sample::room_y + 448;
}  // namespace magic

// The fight game made ready for magic, without its ghoul in the room: art and type flags for the spell items,
// reagents and the skull; a pouch on the floor beside the Avatar holding sorcery and necromancy reagents (a
// second pouch inside it holds more), a charged thaumaturgy item and a scroll of each kind; a charged sorcery
// focus of "Flash" on the floor whose class uses up the focus when it is used; a Skull of Quakes of quality 1
// on the floor; classes for the thaumaturgy item and the scrolls whose use event runs an empty script;
// and an Avatar with little mana and a body light enough to carry the pouch.
SampleGameDesc sample_magic();

// Art and type flags for the magic game's spell items, reagents, charm and skull, for another sample
// that lays some of them out.
void add_spell_item_art(SampleGameDesc& g);

}  // namespace vr::kit
