#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/world_ids.h"
#include "samples/anim_writer.h"
#include "samples/flex_writer.h"
#include "samples/game_files_writer.h"
#include "samples/palette_writer.h"
#include "samples/shape_writer.h"
#include "samples/typeflag_writer.h"
#include "samples/usecode_writer.h"

namespace vr::kit {

// Numbers the sample game uses: world shapes, gump shapes, the start map and the room's corner.
namespace sample {
inline constexpr std::uint16_t avatar_shape = 1;  // the Avatar's body; object 1 is avatar_id
inline constexpr std::uint16_t villager = 2;
inline constexpr std::uint16_t floor_tile = 10;
inline constexpr std::uint16_t wall_x = 11;  // runs along x
inline constexpr std::uint16_t wall_y = 12;  // runs along y
inline constexpr std::uint16_t pillar = 13;
// The room's front walls (south and east), low so that the Avatar stays in sight behind them.
inline constexpr std::uint16_t low_wall_x = 14;
inline constexpr std::uint16_t low_wall_y = 15;
inline constexpr std::uint16_t low_pillar = 16;
// A strip of floor 32 × 128 that fills a doorway in a wall along y.
inline constexpr std::uint16_t doorstep = 17;
inline constexpr std::uint16_t crate = 20;
inline constexpr std::uint16_t potion = 21;
inline constexpr std::uint16_t coins = 22;  // a quantity: the quality is the count
inline constexpr std::uint16_t key = 23;
inline constexpr std::uint16_t apple = 24;
inline constexpr std::uint16_t chest = 30;  // a container
inline constexpr std::uint16_t pouch = 32;  // a small container
// The start script's egg (`add_start_kit`): a new game sends it the cache-in event, with or without
// the opening.
inline constexpr std::uint16_t music_egg = 562;
inline constexpr std::int32_t music_egg_x = 11551, music_egg_y = 2079;
// What the Avatar's backpack holds at the start: a stack of coins, an apple and a pouch with a potion.
inline constexpr std::uint16_t kit_coins = 10;
inline constexpr std::uint16_t egg = 40;
inline constexpr std::uint16_t teleport_egg = 41;
inline constexpr std::uint16_t glob_egg = 42;
inline constexpr std::uint16_t rock = 43;
// Closed doors: one standing in a wall that runs along y, one in a wall along x.
inline constexpr std::uint16_t door_y = 68;
inline constexpr std::uint16_t door_x = 69;
inline constexpr std::uint16_t backpack = 529;  // the Avatar's backpack, a container

inline constexpr std::uint16_t paperdoll_gump = 1;
inline constexpr std::uint16_t backpack_gump = 9;
inline constexpr std::uint16_t chest_gump = 10;
inline constexpr std::uint16_t pouch_gump = 11;
// The quantity slider: its panel, the OK button (up and pressed), minus, plus and the thumb.
inline constexpr std::uint16_t slider_gump = 41;
inline constexpr std::uint16_t slider_ok_gump = 42;
inline constexpr std::uint16_t slider_minus_gump = 43;
inline constexpr std::uint16_t slider_plus_gump = 44;
inline constexpr std::uint16_t slider_thumb_gump = 45;

inline constexpr std::uint8_t avatar_weight = 20;  // the Avatar's body, in the type flags' unit
// How tall a body stands, in the type flags' steps of 8: the figures' art reaches 26 pixels above the
// hot spot, so a bark or a label set above this height sits just over the head.
inline constexpr std::uint8_t body_height = 2;

inline constexpr std::uint32_t font_count = 12;
inline constexpr std::uint8_t start_map = 3;
// The room's floor spans x and y from these values for `room_tiles` tiles of 128 world units.
inline constexpr std::uint16_t room_x = 4096;
inline constexpr std::uint16_t room_y = 4096;
inline constexpr std::uint16_t room_tiles = 6;
// The second map, the yard (`add_yard`): grass from (yard_x, yard_y) for `yard_tiles` tiles each way,
// reached by the egg on the porch outside the room's east doorway; the Avatar arrives at its egg
// `yard_arrival`, and an egg at its north-west corner leads back to the room's doorway.
inline constexpr std::uint8_t yard_map = 5;
inline constexpr std::int32_t yard_x = 12288, yard_y = 12288;
inline constexpr std::int32_t yard_tiles = 4;
inline constexpr std::uint16_t yard_arrival = 2;
inline constexpr std::int32_t yard_arrival_x = yard_x + 192, yard_arrival_y = yard_y + 256;
}  // namespace sample

// Everything a game folder holds, as descriptions; `sample_game` fills one and tests or tools change
// parts of it before writing.
struct SampleGameDesc {
    PaletteDesc palette;
    XformPalDesc xformpal;
    ShapeArchiveDesc shapes;
    ShapeArchiveDesc gumps;
    ShapeArchiveDesc fonts;
    ShapeDesc mouse;
    TypeFlagsDesc type_flags;
    AnimDataDesc anim;
    std::vector<std::vector<GlobItemDesc>> globs;
    std::map<std::uint32_t, std::vector<MapItemDesc>> fixed;     // FIXED.DAT entries by map number
    std::map<std::uint32_t, std::vector<MapItemDesc>> nonfixed;  // NONFIXED.DAT entries by map number
    std::vector<NpcDesc> npcs;
    UsecodeFileDesc usecode;
    std::string usecode_path = "USECODE/EUSECODE.FLX";
    std::vector<GumpPageDesc> gump_pages;      // record k is the page of gump shape k + 1
    std::map<std::string, Bytes> extra_files;  // further files by relative path (sounds, music ...)
    bool start_save = true;                    // write SAVEGAME/U8SAVE.000 holding the three GAMEDAT files
    bool gamedat_files = true;                 // also write them as files in GAMEDAT/
    bool intro_movie = false;                  // write the tiny intro movie STATIC/EINTRO.SKF
};

// The sample game: a walled room on map 3 (its front walls low) with floor, fixed and movable items, a
// chest holding a potion, eggs, the Avatar and a villager, the art, fonts, cursors and animations to
// show them, and a usecode file in which the containers' classes (chest, backpack, pouch) open their
// windows when used, and the villager and the items have a name that a look shows.
SampleGameDesc sample_game();

// What the folders to try the engine on add to a sample (the tests' folders go without): the start
// script's egg, whose class fills the Avatar's backpack at a new game (`kit_coins` coins, an apple, a
// pouch holding a potion); the porch outside the room's east doorway with an egg that leads to egg
// `to_egg` of map `to_map`; and the yard, map 5, that the porch leads to in the plain sample.
void add_start_kit(SampleGameDesc& g);
void add_porch(SampleGameDesc& g, std::uint8_t to_map, std::uint16_t to_egg);
// A low wall around the floor that spans `tiles_x` × `tiles_y` tiles of 128 from (x0, y0), just
// outside it, with posts at the corners; `gaps` names the tiles left open by side ('n', 's', 'w', 'e'
// for the low y, high y, low x and high x sides) and index along the side.
void add_rail(std::vector<MapItemDesc>& fixed, std::int32_t x0, std::int32_t y0, std::int32_t tiles_x,
              std::int32_t tiles_y, const std::vector<std::pair<char, std::int32_t>>& gaps);
void add_yard(SampleGameDesc& g);

// The death of a character drawn by `character_shape`, for its animations' action 14: kneeling, then
// lying, whatever the direction it faced.
AnimActionDesc character_death();

// Makes the game's fonts anew with `spacing` empty columns after each glyph (1 in the sample game), so
// that the windows can be tried with narrower and wider fonts.
void set_font_spacing(SampleGameDesc& g, int spacing);

// The folder's files by relative path ("STATIC/U8PAL.PAL").
using GameFiles = std::map<std::string, Bytes>;
GameFiles game_files(const SampleGameDesc& desc);

// Writes the files below `dir`, creating folders, each through a temporary file and a rename. False with
// `error` set when a file cannot be written.
bool write_game_files(const std::filesystem::path& dir, const GameFiles& files, std::string& error);

}  // namespace vr::kit
