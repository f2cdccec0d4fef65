/*
 * Builds a small playable game in memory as descriptions and turns them into the bytes of a game
 * folder. `sample_game` fills one `SampleGameDesc` through helpers that each write their own part
 * (art, type flags, animations, maps, characters, usecode), and those parts fit together only
 * through shared shape, map and egg numbers. `add_start_kit`, `add_porch`, `add_yard` and
 * `set_font_spacing` change the same description in place, so they have to run before
 * `game_files`, which encodes it into a map from relative path to bytes. `write_game_files` then
 * puts that map on disk.
 */
#include "samples/sample_game.h"
#include "samples/sample_music.h"
#include "samples/sample_talk.h"
#include "samples/sample_windows.h"

#include <algorithm>
#include <system_error>
#include <tuple>

#include "gamedata/file_write.h"
#include "samples/sample_art.h"
#include "samples/sonarc_writer.h"
#include "samples/usecode_script.h"

namespace vr::kit {

namespace {

using namespace sample;

// The front walls' height in world units: two steps of the type flags' 8, more than a walk steps up
// (8), low enough that the Avatar's head and shoulders show over them.
constexpr std::int32_t low_wall_height = 16;

// The porch outside the room's east doorway, where the egg to the yard lies.
constexpr std::int32_t porch_x = room_x + room_tiles * 128 + 32 + 96, porch_y = room_y + 3 * 128;

// A departure egg: stepped on (within 32 units), it sends the Avatar to egg `number` of map `map`.
MapItemDesc teleport_to(std::int32_t x, std::int32_t y, std::uint8_t map, std::uint16_t number) {
    MapItemDesc m = map_item_at(teleport_egg, x, y);
    // The reach, one nibble for each axis in steps of 32 units: 0x11 is 32 units, the 0x22 of the
    // plain egg in `add_map` is 64.
    m.npcnum = 0x11;
    m.quality = number;
    m.mapnum = map;
    return m;
}

// A small sprite standing on the middle of a 32 × 32 footprint, 4 pixels above the reference corner.
FrameDesc item_frame(const std::vector<std::string>& rows, const std::map<char, std::uint8_t>& legend) {
    // The first row gives the width, and `at` throws for art without any rows.
    const auto w = static_cast<std::int32_t>(rows.at(0).size());
    const auto h = static_cast<std::int32_t>(rows.size());
    // The hot spot is the middle column, 4 rows below the last row of art. The potion is 6 × 6, so
    // its hot spot is (3, 9).
    return art_frame(rows, legend, w / 2, h - 1 + 4);
}

ShapeDesc one_frame(FrameDesc frame) {
    ShapeDesc s;
    s.frames.push_back(std::move(frame));
    return s;
}

// Box sizes here are world units, while `add_type_flags` gives the same shapes footprints in steps
// of 32 across and 8 up. The two have to change together, or an item is drawn in one size and
// collides in another: `wall_x` is 128 × 32 × 64 here and 4 × 1 × 8 there.
void add_shapes(SampleGameDesc& g) {
    g.shapes.set(avatar_shape, character_shape({}));
    CharacterLook villager_look;
    villager_look.hair = colour(Ramp::grey, 6);
    villager_look.tunic = colour(Ramp::green, 8);
    villager_look.legs = colour(Ramp::leather, 8);
    g.shapes.set(villager, character_shape(villager_look));

    g.shapes.set(floor_tile, one_frame(iso_box_frame(
                                 128, 128, 0, {Ramp::grass, Ramp::grass, Ramp::grass, BoxPattern::tiles})));
    const BoxStyle wall{Ramp::stone, Ramp::stone, Ramp::stone, BoxPattern::bricks};
    g.shapes.set(wall_x, one_frame(iso_box_frame(128, 32, 64, wall)));
    g.shapes.set(wall_y, one_frame(iso_box_frame(32, 128, 64, wall)));
    g.shapes.set(pillar, one_frame(iso_box_frame(32, 32, 64,
                                                 {Ramp::grey, Ramp::grey, Ramp::grey, BoxPattern::bricks})));
    g.shapes.set(doorstep, one_frame(iso_box_frame(
                               32, 128, 0, {Ramp::grass, Ramp::grass, Ramp::grass, BoxPattern::tiles})));
    g.shapes.set(low_wall_x, one_frame(iso_box_frame(128, 32, low_wall_height, wall)));
    g.shapes.set(low_wall_y, one_frame(iso_box_frame(32, 128, low_wall_height, wall)));
    g.shapes.set(low_pillar, one_frame(iso_box_frame(32, 32, low_wall_height,
                                                     {Ramp::grey, Ramp::grey, Ramp::grey, BoxPattern::bricks})));
    g.shapes.set(crate, one_frame(iso_box_frame(32, 32, 16,
                                                {Ramp::wood, Ramp::wood, Ramp::wood, BoxPattern::planks})));
    const BoxStyle door{Ramp::wood, Ramp::leather, Ramp::wood, BoxPattern::planks};
    g.shapes.set(door_y, one_frame(iso_box_frame(32, 128, 56, door)));
    g.shapes.set(door_x, one_frame(iso_box_frame(128, 32, 56, door)));
    g.shapes.set(chest, one_frame(iso_box_frame(
                            64, 32, 24, {Ramp::leather, Ramp::wood, Ramp::wood, BoxPattern::planks})));

    // One colour table serves all the item art below. The '.' of the art has no entry: it marks
    // the empty pixels around a sprite.
    const std::map<char, std::uint8_t> legend = {
        {'k', colour(Ramp::system, 2)},  {'w', colour(Ramp::system, 15)}, {'r', colour(Ramp::red, 11)},
        {'R', colour(Ramp::red, 6)},     {'g', colour(Ramp::gold, 13)},   {'G', colour(Ramp::gold, 8)},
        {'b', colour(Ramp::blue, 12)},   {'l', colour(Ramp::green, 10)},  {'s', colour(Ramp::stone, 9)},
        {'S', colour(Ramp::stone, 5)},   {'p', colour(Ramp::purple, 11)}, {'t', colour(Ramp::teal, 12)},
        {'e', colour(Ramp::system, 15)}, {'E', colour(Ramp::grey, 10)},   {'L', colour(Ramp::leather, 9)},
        {'D', colour(Ramp::leather, 4)}};
    g.shapes.set(potion,
                 one_frame(item_frame({"..kk..", "..ww..", ".kbbk.", "kbwbbk", "kbbbbk", ".kkkk."}, legend)));
    g.shapes.set(coins, one_frame(item_frame({"..gGg...", ".gggGg..", "gGgggGgg", ".GgggGg."}, legend)));
    g.shapes.set(key, one_frame(item_frame({".GG.....", "G..Ggggg", ".GG..g.g"}, legend)));
    g.shapes.set(apple, one_frame(item_frame({"...l.", ".rRr.", "rrrrR", "rrrrR", ".rrR."}, legend)));
    g.shapes.set(rock, one_frame(item_frame({"..sss..", ".sssSS.", "ssssSSS", ".SSSSS."}, legend)));
    g.shapes.set(backpack, one_frame(item_frame({".DLLD.", "DLLLLD", "DLDDLD", "DLLLLD", ".DDDD."}, legend)));
    g.shapes.set(pouch, one_frame(item_frame({".kk.", "GggG", "GgGG", ".GG."}, legend)));
    // Eggs are shown only where editor items are shown: an egg in the colour of its kind.
    const std::vector<std::string> egg_art = {".ee.", "eEEe", "eEEe", ".ee."};
    // Only the fill letter 'E' is recoloured, in a copy of the table, so the outline stays the
    // same for each egg. 'p' gives the purple teleport egg, 't' the teal glob egg, and 'E' itself
    // keeps the grey.
    auto egg_in = [&](char c) {
        std::map<char, std::uint8_t> l = legend;
        l['E'] = legend.at(c);
        return one_frame(item_frame(egg_art, l));
    };
    g.shapes.set(egg, egg_in('E'));
    g.shapes.set(teleport_egg, egg_in('p'));
    g.shapes.set(glob_egg, egg_in('t'));

    g.gumps.set(paperdoll_gump, one_frame(panel_frame(100, 120, Ramp::stone)));
    g.gumps.set(backpack_gump, one_frame(panel_frame(90, 70, Ramp::leather)));
    g.gumps.set(chest_gump, one_frame(panel_frame(120, 80, Ramp::wood)));
    g.gumps.set(pouch_gump, one_frame(panel_frame(70, 50, Ramp::leather)));
    add_slider_art(g);
    // Record k belongs to gump k + 1, so eleven records reach just up to the pouch (11), the
    // highest container gump here. A container window with a higher number needs a larger list
    // before its page is assigned.
    g.gump_pages.resize(pouch_gump);
    // Left, top, right and bottom of the area for items, an even margin inside the panel drawn
    // above: the backpack's is 90 × 70, and a margin of 12 ends at 90 - 12 = 78 and 70 - 12 = 58.
    g.gump_pages[backpack_gump - 1] = {12, 12, 78, 58};
    g.gump_pages[chest_gump - 1] = {12, 12, 108, 68};
    g.gump_pages[pouch_gump - 1] = {10, 10, 60, 40};

    set_font_spacing(g, 1);
    g.mouse = cursor_shape();
}

// Most flag sets below are made by changing the one before: each `set` takes the flags as they
// stand at that line, and fields not named again carry over to the next shape. Moving a block or a
// line can therefore change shapes further down.
void add_type_flags(SampleGameDesc& g) {
    auto& t = g.type_flags;
    TypeFlagDesc character;
    character.solid = true;
    character.footprint_x = 2;
    character.footprint_y = 2;
    character.footprint_z = body_height;
    character.weight = 60;
    t.set(villager, character);
    // Light enough that the Avatar's body, backpack and kit leave room for what he finds within what
    // strength 11 carries: a new game with levelling on starts the Avatar there.
    character.weight = avatar_weight;
    t.set(avatar_shape, character);

    TypeFlagDesc floor;
    floor.fixed = floor.solid = floor.land = true;
    floor.footprint_x = floor.footprint_y = 4;
    t.set(floor_tile, floor);
    // One step by four is 32 × 128 units, the thickness of a wall by the width of one floor tile.
    floor.footprint_x = 1;
    t.set(doorstep, floor);

    TypeFlagDesc wall;
    wall.fixed = wall.solid = wall.occludes = true;
    wall.footprint_z = 8;
    wall.footprint_x = 4;
    wall.footprint_y = 1;
    t.set(wall_x, wall);
    wall.footprint_x = 1;
    wall.footprint_y = 4;
    t.set(wall_y, wall);
    wall.footprint_y = 1;
    t.set(pillar, wall);
    // At this point `wall` has the pillar's 1 × 1 footprint, which is why the low pillar comes
    // first and the low walls widen it afterwards. The height becomes 16 / 8 = 2 steps; the
    // division drops a remainder, so `low_wall_height` should stay a multiple of 8.
    TypeFlagDesc low = wall;
    low.footprint_z = low_wall_height / 8;
    t.set(low_pillar, low);
    low.footprint_x = 4;
    t.set(low_wall_x, low);
    low.footprint_x = 1;
    low.footprint_y = 4;
    t.set(low_wall_y, low);
    // Starts from the same 1 × 1 footprint and keeps the walls' fixed, solid and occluding flags.
    // Seven steps are the 56 units of the door's art.
    TypeFlagDesc door = wall;
    door.footprint_z = 7;
    door.footprint_y = 4;
    t.set(door_y, door);
    door.footprint_x = 4;
    door.footprint_y = 1;
    t.set(door_x, door);

    // The smallest footprint, 32 × 32 × 8 units, and not marked solid: the crate, the rock and the
    // chest set that themselves.
    auto small = [](std::uint8_t family, std::uint8_t weight, std::uint8_t volume) {
        TypeFlagDesc d;
        d.family = family;
        d.footprint_x = d.footprint_y = d.footprint_z = 1;
        d.weight = weight;
        d.volume = volume;
        return d;
    };
    TypeFlagDesc crate_flags = small(0, 20, 40);
    crate_flags.solid = true;
    crate_flags.footprint_z = 2;
    t.set(crate, crate_flags);
    t.set(potion, small(0, 1, 1));
    // Family 2 makes the item a quantity, so its quality is read as a count, as with the 25 coins
    // in `add_map`.
    t.set(coins, small(2, 1, 1));
    t.set(key, small(0, 1, 1));
    t.set(apple, small(0, 1, 1));
    TypeFlagDesc rock_flags = small(0, 5, 4);
    rock_flags.solid = true;
    t.set(rock, rock_flags);

    // Family 6 is that of the containers. The chest's 2 × 1 × 3 steps match its art of 64 × 32 ×
    // 24.
    TypeFlagDesc container = small(6, 30, 120);
    container.solid = true;
    container.footprint_x = 2;
    container.footprint_z = 3;
    t.set(chest, container);
    t.set(backpack, small(6, 2, 120));
    t.set(pouch, small(6, 1, 20));

    TypeFlagDesc egg_flags = small(4, 0, 0);
    egg_flags.editor = true;
    t.set(egg, egg_flags);
    // The family tells the eggs apart: 4 for the plain one, 8 for the teleporter and 3 for the one
    // that stands for a glob. Their other flags are the same.
    egg_flags.family = 8;
    t.set(teleport_egg, egg_flags);
    egg_flags.family = 3;
    t.set(glob_egg, egg_flags);
}

// The frame flag for a figure supported by the ground, set on each frame that `character_death`
// and `add_anim` make.
constexpr std::uint8_t on_ground = 0x02;

}  // namespace

// Gives eight directions of three frames, 24 in all, direction by direction like the actions of
// `add_anim`. The frame numbers carry no direction offset, so each direction shows the same
// pictures, and the kneeling frame stands twice to hold that pose longer than one step.
AnimActionDesc character_death() {
    AnimActionDesc a;
    for (std::uint32_t dir = 0; dir < 8; ++dir)
        for (std::uint32_t f : {kCharacterKneelFrame, kCharacterKneelFrame, kCharacterLyingFrame}) {
            AnimFrameDesc frame;
            frame.frame = static_cast<std::uint16_t>(f);
            frame.frame_flags = on_ground;
            a.frames.push_back(frame);
        }
    return a;
}

namespace {

void add_anim(SampleGameDesc& g) {
    // Makes `count` frames for each of the eight directions. `first` counts within a direction's
    // block of `kCharacterFramesPerDir` pictures, so action(1, 4, 8) shows pictures 1 to 4 of each
    // block, 32 frames in all, and moves 8 on each of them. More than one frame is taken to mean
    // walking: that turns on looping and the footsteps.
    auto action = [](std::uint32_t first, std::uint32_t count, std::int8_t distance) {
        AnimActionDesc a;
        a.flags = count > 1 ? 0x04 : 0;  // walking loops
        for (std::uint32_t dir = 0; dir < 8; ++dir)
            for (std::uint32_t f = 0; f < count; ++f) {
                AnimFrameDesc frame;
                frame.frame = static_cast<std::uint16_t>(dir * kCharacterFramesPerDir + first + f);
                frame.distance = distance;
                // With four frames the steps fall on frames 0 and 2, one for each foot.
                frame.flag_a = count > 1 && f % 2 == 0;  // a footstep
                frame.frame_flags = on_ground;
                a.frames.push_back(frame);
            }
        return a;
    };
    AnimShapeDesc actions;
    actions.actions[0] = action(1, 4, 8);   // walk
    // Running shows the walk's pictures and differs only in covering 12 a frame in place of 8.
    actions.actions[1] = action(1, 4, 12);  // run
    actions.actions[2] = action(0, 1, 0);   // stand
    actions.actions[14] = character_death();
    // Both figures come from `character_shape` and so share one layout of pictures, which lets
    // them share one table of actions.
    g.anim.shapes[avatar_shape] = actions;
    g.anim.shapes[villager] = actions;
}

// Items are placed by their corner of highest x and y, which explains the (i + 1) below: the first
// floor tile is put at 4096 + 128 = 4224 and covers 4096 to 4224.
void add_map(SampleGameDesc& g) {
    constexpr std::int32_t x0 = room_x;
    constexpr std::int32_t y0 = room_y;
    constexpr std::int32_t tile = 128;
    constexpr std::int32_t span = room_tiles * tile;
    auto& fixed = g.fixed[start_map];
    for (std::int32_t j = 0; j < room_tiles; ++j)
        for (std::int32_t i = 0; i < room_tiles; ++i)
            fixed.push_back(map_item_at(floor_tile, x0 + tile * (i + 1), y0 + tile * (j + 1)));
    // Walls stand just outside the floor, pillars at the corners; the east wall has a doorway. The
    // back walls (north and west) are tall, the front ones low, as interiors are built to be seen into.
    for (std::int32_t i = 0; i < room_tiles; ++i) {
        // A wall is 32 thick. The north and west walls end exactly at the floor's edge, while the
        // south and east ones need the extra 32 to begin where the floor stops: 4096 + 768 + 32 =
        // 4896.
        fixed.push_back(map_item_at(wall_x, x0 + tile * (i + 1), y0));
        fixed.push_back(map_item_at(low_wall_x, x0 + tile * (i + 1), y0 + span + 32));
        fixed.push_back(map_item_at(wall_y, x0, y0 + tile * (i + 1)));
        // Tiles 2 and 3 stay open, a doorway from 256 to 512 units along the wall. `add_porch`
        // lays its floor over the same stretch, so the two have to agree.
        if (i != 2 && i != 3) fixed.push_back(map_item_at(low_wall_y, x0 + span + 32, y0 + tile * (i + 1)));
    }
    // The tall pillar stands where the two tall walls meet; each of the other corners touches a
    // low wall and gets a low one.
    fixed.push_back(map_item_at(pillar, x0, y0));
    for (auto [px, py] : {std::pair{x0 + span + 32, y0}, {x0, y0 + span + 32}, {x0 + span + 32, y0 + span + 32}})
        fixed.push_back(map_item_at(low_pillar, px, py));

    MapItemDesc plain_egg = map_item_at(egg, x0 + 384, y0 + 256);
    plain_egg.npcnum = 0x22;  // hatches within 64 units in x and y
    plain_egg.quality = 1;
    fixed.push_back(plain_egg);
    // The way back from the yard ends here, in the middle of the doorway: `add_yard` sends to egg
    // 1 of `start_map`. The number and map must match that call.
    MapItemDesc door_egg = map_item_at(teleport_egg, x0 + span + 32, y0 + 3 * tile);
    door_egg.npcnum = 0x11;
    door_egg.quality = 1;  // the egg number it sends to
    door_egg.mapnum = start_map;
    door_egg.frame = 1;  // a destination, not a trigger
    fixed.push_back(door_egg);

    // The quality is an index into `g.globs`, which `game_files` writes in order, so the group
    // pushed just below has to stay the first.
    MapItemDesc rocks = map_item_at(glob_egg, x0 + 160, y0 + 480);
    rocks.quality = 0;  // glob 0
    fixed.push_back(rocks);
    // Glob items lie in 2-unit steps within the glob egg's chunk.
    g.globs.push_back({{8, 232, 0, rock, 0}, {24, 240, 0, rock, 0}, {16, 224, 0, rock, 0}});

    auto& movable = g.nonfixed[start_map];
    movable.push_back(map_item_at(crate, x0 + 96, y0 + 96));
    movable.push_back(map_item_at(crate, x0 + 128, y0 + 96));
    // The third crate stands on the first: z 16 is the height of a crate, two steps of 8.
    movable.push_back(map_item_at(crate, x0 + 96, y0 + 96, 16));
    // Beside the Avatar's start, inside its reach, so a double click opens it without a walk.
    MapItemDesc chest_item = map_item_at(chest, x0 + 480, y0 + 448);
    movable.push_back(chest_item);
    // The list is flat and only the depth marks an item as contained, so the potion has to follow
    // its chest directly, with no other item between them.
    MapItemDesc inside = map_item_at(potion, 1, 0);  // x is the nesting depth of a contained item
    movable.push_back(inside);
    MapItemDesc gold = map_item_at(coins, x0 + 512, y0 + 512);
    gold.quality = 25;
    movable.push_back(gold);
    movable.push_back(map_item_at(key, x0 + 200, y0 + 600));
    movable.push_back(map_item_at(apple, x0 + 600, y0 + 300));
    movable.push_back(map_item_at(potion, x0 + 620, y0 + 320));
    // A helmet on the floor within the Avatar's reach, to wear by dropping it on the paperdoll.
    movable.push_back(map_item_at(helmet, x0 + 400, y0 + 520));
}

// A character standing on the start map, facing `direction`, with all three attributes at `attribute`.
NpcDesc standing(std::uint8_t number, std::uint16_t shape, std::int32_t x, std::int32_t y,
                 std::uint8_t direction, std::uint8_t attribute, std::uint8_t hit_points) {
    // Must be the index at which `add_anim` stores the standing action.
    constexpr std::uint16_t stand_action = 2;
    NpcDesc n;
    n.number = number;
    // Positions are stored in 16 bits, so a coordinate has to lie within 0 to 65535.
    n.x = static_cast<std::uint16_t>(x);
    n.y = static_cast<std::uint16_t>(y);
    n.shape = shape;
    n.direction = direction;
    // The first picture of the direction's block, the same one the standing action shows, so the
    // figure does not change when its animation starts.
    n.frame = static_cast<std::uint16_t>(direction * kCharacterFramesPerDir);
    n.map_num = start_map;
    n.strength = n.dexterity = n.intelligence = attribute;
    n.hit_points = hit_points;
    n.last_anim = stand_action;
    return n;
}

void add_npcs(SampleGameDesc& g) {
    // Number 1 is the Avatar's object number and must stay his. After the position come direction
    // 4, 20 for each attribute and 40 hit points.
    NpcDesc hero = standing(1, avatar_shape, room_x + 384, room_y + 448, 4, 20, 40);
    hero.mana = 20;
    g.npcs.push_back(hero);
    NpcDesc other = standing(2, villager, room_x + 256, room_y + 256, 2, 12, 20);
    other.alignment = 0x01;
    g.npcs.push_back(other);
}

// The containers' classes answer the use event by opening their windows: item_open_gump(this, gump).
void add_usecode(SampleGameDesc& g) {
    // Each class is filed under the number of its container's shape, which is how a used item
    // finds its code.
    constexpr std::uint32_t use_event = 1;
    constexpr std::uint16_t item_open_gump = 0x4C;
    for (const auto& [shape, gump, name] : {std::tuple{chest, chest_gump, "CHEST"}, {backpack, backpack_gump, "BACKPACK"},
                                             {pouch, pouch_gump, "POUCH"}}) {
        UsecodeScript s;
        // Arguments are pushed last to first, so the gump goes before the item. The 6 is their
        // size in bytes: a word of 2 and a pointer of 4.
        s.push_word(gump).push_this().call(item_open_gump, 6).ret();
        s.add_to(g.usecode, shape, name, use_event);
    }
}

// The map number becomes the entry's index in the archive, so the start map is entry 3 whatever
// other maps are present.
Bytes maps_bytes(const std::map<std::uint32_t, std::vector<MapItemDesc>>& maps) {
    FlexDesc flex;
    for (const auto& [number, items] : maps) flex.set(number, map_items_bytes(items));
    return flex_bytes(flex);
}

}  // namespace

void add_rail(std::vector<MapItemDesc>& fixed, std::int32_t x0, std::int32_t y0, std::int32_t tiles_x,
              std::int32_t tiles_y, const std::vector<std::pair<char, std::int32_t>>& gaps) {
    constexpr std::int32_t tile = 128;
    // The far sides lie one wall thickness beyond the floor, as in `add_map`. For the yard that is
    // 12288 + 4 * 128 + 32 = 12832.
    const std::int32_t x1 = x0 + tiles_x * tile + 32, y1 = y0 + tiles_y * tile + 32;
    // A gap counts only if its side letter and index both match; one that names a tile beyond the
    // side's end has no effect.
    auto open = [&](char side, std::int32_t i) {
        return std::find(gaps.begin(), gaps.end(), std::pair{side, i}) != gaps.end();
    };
    for (std::int32_t i = 0; i < tiles_x; ++i) {
        if (!open('n', i)) fixed.push_back(map_item_at(low_wall_x, x0 + tile * (i + 1), y0));
        if (!open('s', i)) fixed.push_back(map_item_at(low_wall_x, x0 + tile * (i + 1), y1));
    }
    for (std::int32_t j = 0; j < tiles_y; ++j) {
        if (!open('w', j)) fixed.push_back(map_item_at(low_wall_y, x0, y0 + tile * (j + 1)));
        if (!open('e', j)) fixed.push_back(map_item_at(low_wall_y, x1, y0 + tile * (j + 1)));
    }
    // A post at each corner whose two sides are closed there.
    const auto last_x = tiles_x - 1, last_y = tiles_y - 1;
    // Each row holds a corner and the end tile of the two sides that meet there; a gap in either
    // one leaves the post out. The porch opens 'w' 0 and 1 on a floor of 1 × 2 tiles, so it gets
    // posts only at its two eastern corners.
    for (auto [px, py, a, b] : {std::tuple{x0, y0, std::pair{'n', 0}, std::pair{'w', 0}},
                                {x1, y0, std::pair{'n', last_x}, std::pair{'e', 0}},
                                {x0, y1, std::pair{'s', 0}, std::pair{'w', last_y}},
                                {x1, y1, std::pair{'s', last_x}, std::pair{'e', last_y}}})
        if (!open(a.first, a.second) && !open(b.first, b.second))
            fixed.push_back(map_item_at(low_pillar, px, py));
}

void add_porch(SampleGameDesc& g, std::uint8_t to_map, std::uint16_t to_egg) {
    constexpr std::int32_t tile = 128;
    auto& fixed = g.fixed[start_map];
    // Here `wall_x` is a coordinate, the outer face of the room's east wall at 4896, and hides the
    // shape number of the same name.
    const std::int32_t wall_x = room_x + room_tiles * tile + 32;
    // Places 3 and 4 are the tiles with index 2 and 3 that `add_map` left out of the east wall,
    // since an item is placed by its far corner.
    for (std::int32_t j : {3, 4}) {
        fixed.push_back(map_item_at(floor_tile, wall_x + tile, room_y + tile * j));
        // The doorway's floor, so that every step through it stands on ground.
        fixed.push_back(map_item_at(doorstep, wall_x, room_y + tile * j));
    }
    // A rail around the porch's three open sides: the room's wall and its doorway are the fourth.
    add_rail(fixed, wall_x, room_y + 2 * tile, 1, 2, {{'w', 0}, {'w', 1}});
    // This egg lies at x 4992 and the doorway's arrival egg at 4896. The 96 units between them
    // exceed its reach of 32, so coming back does not send the Avatar straight off again.
    fixed.push_back(teleport_to(porch_x, porch_y, to_map, to_egg));
}

// Adds the porch as well, so a caller needs no `add_porch` of its own. Each call appends its
// items, and a second one would lay them all twice.
void add_yard(SampleGameDesc& g) {
    constexpr std::int32_t tile = 128;
    add_porch(g, yard_map, yard_arrival);
    auto& fixed = g.fixed[yard_map];
    for (std::int32_t j = 0; j < yard_tiles; ++j)
        for (std::int32_t i = 0; i < yard_tiles; ++i)
            fixed.push_back(map_item_at(floor_tile, yard_x + tile * (i + 1), yard_y + tile * (j + 1)));
    // Without gaps the wall is closed all round, which leaves the egg in the corner as the way
    // out.
    add_rail(fixed, yard_x, yard_y, yard_tiles, yard_tiles, {});
    MapItemDesc arrival = map_item_at(teleport_egg, yard_arrival_x, yard_arrival_y);
    arrival.npcnum = 0x11;
    // For a destination the quality is the egg's own number, the one given to `add_porch` above.
    arrival.quality = yard_arrival;
    arrival.mapnum = yard_map;
    arrival.frame = 1;
    fixed.push_back(arrival);
    // Leads to egg 1, the doorway's. It lies 128 units from the arrival egg on both axes, well
    // outside its reach of 32, so arriving does not set it off.
    fixed.push_back(teleport_to(yard_x + 64, yard_y + 128, start_map, 1));
    g.nonfixed[yard_map].push_back(map_item_at(crate, yard_x + 384, yard_y + 200));
}

// Writes a small script by hand, run when the egg gets the cache-in event. It looks up the
// backpack, then creates the items in it one after another, keeping their object numbers in local
// words.
void add_start_kit(SampleGameDesc& g) {
    constexpr std::uint32_t cache_in_event = 4;
    constexpr std::uint16_t npc_get_equip = 0xB2, item_create_in_container = 0x34, item_set_quantity = 0x1D;
    constexpr std::uint16_t backpack_slot = 6;
    // Offsets of the three local words, 2 bytes each, which is why 6 bytes are reserved below.
    // Another local needs a larger reserve.
    constexpr std::int8_t pack = -2, bag = -4, made = -6;
    g.fixed[start_map].push_back(map_item_at(music_egg, music_egg_x, music_egg_y));
    UsecodeScript s;
    s.reserve_locals(6);
    s.push_word(backpack_slot).push_word(avatar_id).as_pointer().call(npc_get_equip, 6).store_result(pack);
    // Arguments go last to first again: container, a zero word, shape, and a pointer to the local
    // that receives the new item's number. That makes 2 + 2 + 2 + 4 = 10 bytes.
    auto create = [&s](std::uint16_t shape, std::int8_t into, std::int8_t result) {
        s.push_local(into).push_word(0).push_word(shape).push_local_pointer(result).call(item_create_in_container, 10);
    };
    create(coins, pack, made);
    // Has to come before the next `create` into `made`, which overwrites the coins' number.
    s.push_word(kit_coins).push_local(made).as_pointer().call(item_set_quantity, 6);
    create(apple, pack, made);
    // The pouch's number goes to a local of its own, because the potion created next is put inside
    // it.
    create(pouch, pack, bag);
    create(potion, bag, made);
    s.ret();
    g.usecode.classes[music_egg] = s.take_class("MUSICEGG", cache_in_event);
}

void set_font_spacing(SampleGameDesc& g, int spacing) {
    // Holds one colour per font. If `font_count` grows without new entries here, the added fonts
    // silently get the ramp whose value is 0; too many entries do not compile.
    const Ramp font_ramps[font_count] = {Ramp::system, Ramp::gold,   Ramp::grey,   Ramp::red,
                                         Ramp::gold,   Ramp::cyan,   Ramp::system, Ramp::green,
                                         Ramp::orange, Ramp::purple, Ramp::blue,   Ramp::pink};
    // Font 1 is written on the light parchment of toasts and hover boxes as well as on dark panels: a
    // middle gold reads on both, where the brightest would leave only its shadow on the parchment.
    constexpr std::uint32_t kParchmentFont = 1;
    for (std::uint32_t f = 0; f < font_count; ++f)
        g.fonts.set(f, font_shape(colour(font_ramps[f], f == kParchmentFont ? 8 : 15), colour(Ramp::system, 1),
                                  spacing));
}

// The order of the calls is free for those defined in this file, as each fills its own fields and
// refers to the others' content by number.
SampleGameDesc sample_game() {
    SampleGameDesc g;
    g.palette = sample_palette();
    g.xformpal = sample_xformpal();
    add_shapes(g);
    add_type_flags(g);
    add_anim(g);
    add_map(g);
    add_npcs(g);
    add_usecode(g);
    add_look_names(g);
    g.extra_files["SOUND/SOUND.FLX"] = flex_bytes(sample_sounds());
    add_sample_music(g);
    add_window_art(g);
    return g;
}

GameFiles game_files(const SampleGameDesc& g) {
    GameFiles files;
    files["STATIC/U8PAL.PAL"] = palette_bytes(g.palette);
    files["STATIC/XFORMPAL.DAT"] = xformpal_bytes(g.xformpal);
    files["STATIC/U8SHAPES.FLX"] = shape_archive_bytes(g.shapes);
    files["STATIC/U8GUMPS.FLX"] = shape_archive_bytes(g.gumps);
    files["STATIC/U8FONTS.FLX"] = shape_archive_bytes(g.fonts);
    files["STATIC/U8MOUSE.SHP"] = shape_bytes(g.mouse);
    files["STATIC/TYPEFLAG.DAT"] = typeflag_bytes(g.type_flags);
    files["STATIC/ANIM.DAT"] = anim_bytes(g.anim);
    FlexDesc globs;
    for (const auto& glob : g.globs) globs.entries.push_back(glob_bytes(glob));
    files["STATIC/GLOB.FLX"] = flex_bytes(globs);
    files["STATIC/FIXED.DAT"] = maps_bytes(g.fixed);
    // A description without page records gets no page file at all, not an empty one.
    if (!g.gump_pages.empty()) files["STATIC/GUMPAGE.DAT"] = gump_pages_bytes(g.gump_pages);
    files[g.usecode_path] = usecode_bytes(g.usecode);

    // Encoded once, so the starting save and the loose files in GAMEDAT hold identical bytes when
    // both are asked for.
    const std::vector<std::pair<std::string, Bytes>> gamedat = {
        {"NONFIXED.DAT", maps_bytes(g.nonfixed)},
        {"ITEMCACH.DAT", item_cache_bytes(g.npcs)},
        {"NPCDATA.DAT", npc_data_bytes(g.npcs)},
    };
    // The two switches are independent: a caller may have the save, the loose files, both or
    // neither.
    if (g.start_save) files["SAVEGAME/U8SAVE.000"] = start_save_bytes(gamedat);
    if (g.gamedat_files)
        for (const auto& [name, bytes] : gamedat) files["GAMEDAT/" + name] = bytes;
    if (g.intro_movie) files["STATIC/EINTRO.SKF"] = flex_bytes(sample_movie());
    // Copied last on purpose or not, an extra file takes the place of a generated one with the
    // same path.
    for (const auto& [path, bytes] : g.extra_files) files[path] = bytes;
    return files;
}

// Stops at the first failure and leaves the files written before it in place; `error` is set only
// then. The paths have to be relative, since joining an absolute one to `dir` would drop `dir`.
bool write_game_files(const std::filesystem::path& dir, const GameFiles& files, std::string& error) {
    for (const auto& [relative, bytes] : files) {
        const std::filesystem::path target = dir / relative;
        std::error_code ec;
        // With an error code the call reports failure without throwing, and a folder that already
        // exists is no error.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            error = target.parent_path().string() + ": " + ec.message();
            return false;
        }
        if (!write_file_replacing(target.string(), bytes, &error)) return false;
    }
    return true;
}

}  // namespace vr::kit
