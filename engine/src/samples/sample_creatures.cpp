/*
 * Builds on the fight game by adding a pond map with its floor shapes, a bait item and a serpent
 * body. sample_creatures() drives everything: the helpers return finished shapes and flags, which
 * it stores in the one description it returns. The serpent is a recoloured character with extra
 * frames from serpent_frame(), and its actions are taken from the ghoul's entry, so sample_fight()
 * has to run first.
 */
#include "samples/sample_creatures.h"

#include "samples/sample_art.h"

namespace vr::kit {

namespace {

using namespace creatures;

constexpr std::uint8_t transparent = 255;
constexpr std::int32_t serpent_width = 12;

ShapeDesc one_frame(FrameDesc frame) {
    ShapeDesc s;
    s.frames.push_back(std::move(frame));
    return s;
}

// The serpent's top `rows` rows standing out of a ring of ripples; the ripples alone for 0.
FrameDesc serpent_frame(std::int32_t rows, std::int32_t ripple_shift) {
    // The widest body row takes 10 of the 20 columns, so ripples show on both sides. The 2 extra
    // rows keep them below the body: with 6 rows the body fills rows 0 to 5 and the ripples rows 6
    // and 7.
    const std::int32_t width = serpent_width + 8;
    const std::int32_t height = rows + 2;
    FrameDesc f;
    f.width = width;
    f.height = height;
    f.x_offset = width / 2;
    f.y_offset = height - 1;
    f.pixels.assign(static_cast<std::size_t>(width * height), transparent);
    auto put = [&](std::int32_t x, std::int32_t y, std::uint8_t c) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            f.pixels[static_cast<std::size_t>(y * width + x)] = c;
    };
    for (std::int32_t r = 0; r < rows; ++r) {
        // A rounded head over a body that sways a pixel either way.
        const std::int32_t half = r < 2 ? 3 : r < 6 ? 5 : 4;
        const std::int32_t sway = (r / 6) % 2 == 0 ? 0 : 1;
        for (std::int32_t x = -half; x < half; ++x)
            put(width / 2 + x + sway, r, colour(Ramp::teal, x == -half || x == half - 1 ? 4 : 8 + (r % 3)));
        // Row 3 has no sway, so the eyes at columns 8 and 11 sit three pixels in from the body's
        // edges at 5 and 14. On a swaying row they would need the same shift.
        if (r == 3) {
            put(width / 2 - 2, r, colour(Ramp::gold, 14));
            put(width / 2 + 1, r, colour(Ramp::gold, 14));
        }
    }
    // One column in three stays empty; a shift of 1 moves the gaps from columns 0, 3, 6 to 2, 5,
    // 8, so the ripples differ between frames.
    for (std::int32_t x = 0; x < width; ++x)
        if ((x + ripple_shift) % 3 != 0) put(x, height - 1 - (x % 2), colour(Ramp::cyan, 13));
    return f;
}

ShapeDesc serpent_shape() {
    CharacterLook look;
    look.skin = look.hair = look.tunic = look.legs = look.boots = colour(Ramp::teal, 8);
    look.belt = colour(Ramp::teal, 4);
    look.eyes = colour(Ramp::gold, 14);
    ShapeDesc s = character_shape(look);
    for (std::int32_t rows : {6, 12, 18, 24}) s.frames.push_back(serpent_frame(rows, 0));
    for (std::int32_t rows : {24, 18, 12, 6}) s.frames.push_back(serpent_frame(rows, 1));
    s.frames.push_back(serpent_frame(0, 0));
    s.frames.push_back(serpent_frame(0, 1));
    return s;
}

TypeFlagDesc floor_flags() {
    TypeFlagDesc d;
    d.fixed = d.solid = d.land = true;
    // Matches the 128-unit tiles at 32 units a step, as bait's 32 units match its 1.
    d.footprint_x = d.footprint_y = 4;
    return d;
}

}  // namespace

SampleGameDesc sample_creatures() {
    SampleGameDesc g = sample_fight();
    g.shapes.set(water, one_frame(iso_box_frame(128, 128, 0,
                                                {Ramp::blue, Ramp::blue, Ramp::blue, BoxPattern::plain})));
    g.shapes.set(shallows, one_frame(iso_box_frame(128, 128, 0,
                                                   {Ramp::cyan, Ramp::cyan, Ramp::cyan, BoxPattern::plain})));
    g.shapes.set(lava, one_frame(iso_box_frame(
                           128, 128, 0, {Ramp::orange, Ramp::orange, Ramp::orange, BoxPattern::tiles})));
    g.shapes.set(
        bait, one_frame(iso_box_frame(32, 32, 8, {Ramp::pink, Ramp::pink, Ramp::pink, BoxPattern::plain})));
    g.shapes.set(serpent, serpent_shape());
    for (std::uint16_t shape : {water, shallows, lava}) g.type_flags.set(shape, floor_flags());
    TypeFlagDesc small;
    small.solid = true;
    small.footprint_x = small.footprint_y = small.footprint_z = 1;
    small.weight = 1;
    small.volume = 1;
    g.type_flags.set(bait, small);
    TypeFlagDesc body;
    body.solid = true;
    body.footprint_x = body.footprint_y = 2;
    body.footprint_z = sample::body_height;
    body.weight = 60;
    g.type_flags.set(serpent, body);
    g.anim.shapes[serpent] = g.anim.shapes[fight::ghoul];

    auto& floor = g.fixed[pond_map];
    for (std::int32_t j = 0; j < pond_tiles; ++j)
        for (std::int32_t i = 0; i < pond_tiles; ++i) {
            const bool pool = i >= 2 && i <= 4 && j >= 2 && j <= 4;
            const bool fire = i >= 6 && j >= 6;
            const std::uint16_t shape = pool   ? (j == 4 && i == 3 ? shallows : water)
                                        : fire ? lava
                                               : sample::floor_tile;
            // The anchor is the tile's corner with the largest x and y, hence the + 1: tile (0, 0)
            // covers 8192 to 8320 each way and is placed at 8320.
            floor.push_back(map_item_at(shape, pond_x + 128 * (i + 1), pond_y + 128 * (j + 1)));
        }
    add_rail(floor, pond_x, pond_y, pond_tiles, pond_tiles, {});
    return g;
}

}  // namespace vr::kit
