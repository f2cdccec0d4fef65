#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "samples/sample_creatures.h"
#include "samples/sample_fight.h"
#include "samples/sample_game.h"
#include "samples/sample_magic.h"
#include "samples/sample_tour.h"

namespace vr {
namespace {

// A screen rectangle relative to an item's hot spot, edges included.
struct Box {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The box an item's type flags give, projected the way the view draws the world: the hot spot is
// the footprint's nearest corner, x and y are 32 world units a step, z 8, and a world unit of x or y
// moves a quarter pixel across and an eighth down, of z a pixel up.
Box flag_box(const kit::TypeFlagDesc& t) {
    const std::int32_t fx = t.footprint_x * 32, fy = t.footprint_y * 32, fz = t.footprint_z * 8;
    return {-fx / 4, -(fx + fy) / 8 - fz, fy / 4, 0};
}

// The drawn pixels of every frame of a shape, around the hot spot.
Box art_box(const kit::ShapeDesc& shape) {
    Box b{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (const kit::FrameDesc& f : shape.frames)
        for (std::int32_t y = 0; y < f.height; ++y)
            for (std::int32_t x = 0; x < f.width; ++x) {
                if (f.pixels[static_cast<std::size_t>(y * f.width + x)] == kit::kTransparent) continue;
                b.left = std::min(b.left, x - f.x_offset);
                b.right = std::max(b.right, x - f.x_offset);
                b.top = std::min(b.top, y - f.y_offset);
                b.bottom = std::max(b.bottom, y - f.y_offset);
            }
    return b;
}

// Barks, labels and hit tests use the type flags' box, so each sample shape's box holds its picture,
// and reaches no further beyond it than the smallest footprint step's width on screen (a shape one
// step wide is 16 pixels across however small its picture).
TEST(SampleShapes, EveryShapesTypeFlagBoxHoldsItsPictureAndLittleMore) {
    constexpr std::int32_t kMargin = 12;
    for (const auto& [sample, desc] :
         {std::pair{"game", kit::sample_game()}, {"fight", kit::sample_fight()}, {"magic", kit::sample_magic()},
          {"creatures", kit::sample_creatures()}, {"tour", kit::sample_tour_game()}}) {
        int checked = 0;
        for (std::size_t n = 0; n < desc.shapes.shapes.size() && n < desc.type_flags.records.size(); ++n) {
            if (!desc.shapes.shapes[n] || desc.shapes.shapes[n]->frames.empty()) continue;
            SCOPED_TRACE(std::string(sample) + " shape " + std::to_string(n));
            const Box flags = flag_box(desc.type_flags.records[n]);
            const Box art = art_box(*desc.shapes.shapes[n]);
            EXPECT_LE(flags.left, art.left);
            EXPECT_LE(flags.top, art.top);
            EXPECT_GE(flags.right, art.right);
            EXPECT_GE(flags.bottom, art.bottom);
            EXPECT_LE(art.left - flags.left, kMargin);
            EXPECT_LE(art.top - flags.top, kMargin);
            EXPECT_LE(flags.right - art.right, kMargin);
            EXPECT_LE(flags.bottom - art.bottom, kMargin);
            ++checked;
        }
        EXPECT_GT(checked, 20) << sample;
    }
}

}  // namespace
}  // namespace vr
