#pragma once
// A small world of shapes for world view tests: shapes written with the kit's shape writer, type flags
// set per shape, a grey palette and transform tables that make translucent pixels recognisable.
#include "gamedata/world_view.h"
#include "samples/shape_writer.h"
#include "samples/typeflag_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vr::test {

enum ViewShape : std::uint16_t {
    floor_tile = 1,  // flat 64 × 64, opaque diamond box of colour 10
    crate = 2,       // solid 32 × 32 × 16, colour 20, its frame's top-left 8 × 8 corner transparent
    wall = 3,        // occluding solid 128 × 32 × 64, colour 30
    glass = 4,       // translucent, not solid, 32 × 32 × 8, colour 40
    marker = 5,      // editor item, 32 × 32 × 8
    ring = 6,        // flat 32 × 32, 8 × 8 frame: border of colour 60, transparent 4 × 4 centre
    lamp = 7,        // has the draw flag, 32 × 32 × 8, colour 70
    ghost = 8,       // two frames (colour 80 and 81), 32 × 32 × 8, never in the type flags' way
    shape_count = 9,
};

inline kit::FrameDesc solid_frame(std::int32_t w, std::int32_t h, std::int32_t xoff, std::int32_t yoff,
                                  std::uint8_t colour) {
    return kit::FrameDesc{w, h, xoff, yoff,
                          std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), colour)};
}

// A frame for a 32 × 32 box of height z (in world units): its outline's bounding box.
inline kit::FrameDesc box_frame(std::int32_t z, std::uint8_t colour) {
    return solid_frame(16, 9 + z, 8, 8 + z, colour);
}

struct ViewFixture {
    ShapeArchive shapes;
    TypeFlags type_flags;
    PaletteColours palette{};
    XformTables xform{};
    WorldView view{WorldViewData{shapes, type_flags, palette, xform}};

    ViewFixture() {
        kit::ShapeArchiveDesc desc;
        desc.set(floor_tile, {0, 0, {solid_frame(32, 17, 16, 16, 10)}});
        kit::FrameDesc crate_frame = box_frame(16, 20);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                crate_frame.pixels[static_cast<std::size_t>(row * 16 + col)] = 255;
        desc.set(crate, {0, 0, {crate_frame}});
        desc.set(wall, {0, 0, {solid_frame(41, 85, 32, 84, 30)}});
        desc.set(glass, {0, 0, {box_frame(8, 40)}});
        desc.set(marker, {0, 0, {box_frame(8, 50)}});
        kit::FrameDesc ring_frame = solid_frame(8, 8, 4, 7, 60);
        for (int row = 2; row < 6; ++row)
            for (int col = 2; col < 6; ++col)
                ring_frame.pixels[static_cast<std::size_t>(row * 8 + col)] = 255;
        desc.set(ring, {0, 0, {ring_frame}});
        desc.set(lamp, {0, 0, {box_frame(8, 70)}});
        desc.set(ghost, {0, 0, {box_frame(8, 80), box_frame(8, 81)}});
        std::string error;
        EXPECT_TRUE(shapes.load(kit::shape_archive_bytes(desc), error)) << error;

        kit::TypeFlagsDesc flags;
        flags.set(floor_tile, {.solid = true, .land = true, .footprint_x = 2, .footprint_y = 2});
        flags.set(crate, {.solid = true, .footprint_x = 1, .footprint_y = 1, .footprint_z = 2});
        flags.set(wall,
                  {.solid = true, .occludes = true, .footprint_x = 4, .footprint_y = 1, .footprint_z = 8});
        flags.set(glass, {.translucent = true, .footprint_x = 1, .footprint_y = 1, .footprint_z = 1});
        flags.set(marker, {.footprint_x = 1, .footprint_y = 1, .footprint_z = 1, .editor = true});
        flags.set(ring, {.footprint_x = 1, .footprint_y = 1});
        flags.set(lamp, {.draw = true, .footprint_x = 1, .footprint_y = 1, .footprint_z = 1});
        flags.set(ghost, {.footprint_x = 1, .footprint_y = 1, .footprint_z = 1});
        EXPECT_TRUE(type_flags.load(kit::typeflag_bytes(flags)));

        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            palette[static_cast<std::size_t>(i)] = {v, v, v};
            // Every colour is translucent through table 2, which shows the pixel below plus one.
            xform.tables[1][static_cast<std::size_t>(i)] = 1;
            xform.tables[2][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
        }
    }
};

}  // namespace vr::test
