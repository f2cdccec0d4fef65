#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "samples/sample_magic.h"
#include "samples/sample_tour.h"

namespace vr::kit {

namespace tour_magic {
// The charm of rock flesh: the necromancy charm's frame that the cast is caught at.
inline constexpr std::uint8_t rock_flesh_frame = 2;
inline constexpr std::int32_t charm_x = sample::room_x + 352, charm_y = magic::skull_y;
// The global whose setting the virtue deed pays for.
inline constexpr std::int32_t deed_global = 800;
// A `--play` script for the game at 320 × 200 that ends with every optional part of the save filled,
// saved to slot 2 at frame `play_frames` - 10: Mira joins; the deed's global is set; a warp next to the
// pond's eel brings it up for a fight, which the party's automatic turns win; 2 at the level-up
// prompt; Bram joins by the pond and he and Mira talk; a warp back to the room; the charm is used and
// its target cursor picks Bram, who turns to stone; the skull is used; the save.
inline constexpr const char* play_script =
    "40:move:256,100;41:ldown;42:lup;44:ldown;45:lup;112:key:1;113:keyup:1;192:key:4;193:keyup:4;"
    "200:global:800,1,1;220:warp:8620,8780,0,4;460:key:a;461:keyup:a;710:key:2;711:keyup:2;"
    "740:move:72,103;741:ldown;742:lup;744:ldown;745:lup;820:key:1;821:keyup:1;900:key:1;901:keyup:1;"
    "1100:warp:4480,4544,0,3;1180:move:152,111;1181:ldown;1182:lup;1184:ldown;1185:lup;"
    "1225:move:127,96;1226:ldown;1227:lup;1290:move:138,103;1291:ldown;1292:lup;1294:ldown;1295:lup;"
    "1330:save:2,Every part";
inline constexpr std::int32_t play_frames = 1340;
}  // namespace tour_magic

// The tour with a little magic, a game whose play can fill every optional part of a save: the magic
// game's Skull of Quakes and a charm of rock flesh on the start room's floor beside the Avatar.
SampleGameDesc sample_tour_magic_game();

// The tour's data folder (`write_tour_data`) and a virtues.json whose one deed pays Valor when the
// global `tour_magic::deed_global` is set. False with `error` when a file cannot be written.
bool write_tour_magic_data(const std::string& folder, std::string& error);

}  // namespace vr::kit
