/*
 * Checks the zoomed-out view, where sprites are shrunk over a picture made of map tiles. The first
 * tests work on small hand-made frames: a sprite is placed, which yields a pick record, and that
 * one record serves both for drawing it and for finding it under a point. The later tests render
 * whole frames of a started game. Each render rebuilds the list of picks, so a test that changes
 * the drag or the screen must draw again before looking.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gamedata/shape.h"
#include "gamemode/far_view.h"
#include "gamemode/game_mode.h"
#include "gamemode/view_mapping.h"
#include "kit/loaded_sample.h"
#include "samples/temp_dir.h"
#include "world/item.h"
#include "world/world.h"

namespace vr {
namespace {

// A frame of `w` × `h` pixels from rows of characters: '.' transparent, any other the index 1.
ShapeFrame frame_of(const std::vector<std::string>& rows, std::int32_t x_offset = 0, std::int32_t y_offset = 0) {
    // The width comes from the first row, so there must be at least one row and all must be
    // equally long. Pixels are stored row by row from the top.
    ShapeFrame f;
    f.height = static_cast<std::int32_t>(rows.size());
    f.width = static_cast<std::int32_t>(rows[0].size());
    f.x_offset = x_offset;
    f.y_offset = y_offset;
    for (const std::string& r : rows)
        for (char c : r) f.pixels.push_back(c == '.' ? ShapeFrame::transparent : 1);
    return f;
}

// Looked up by pixel index when a sprite is drawn. The frames here use only index 1.
std::uint32_t colours[256] = {};

// Zero means untouched, so a drawn colour must not be zero to be counted. The sizes are declared
// before the pixels because the buffer's length is worked out from them.
struct Picture {
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    Picture(std::int32_t width, std::int32_t height) : w(width), h(height), pixels(static_cast<std::size_t>(w * h), 0) {}
    std::int32_t drawn() const {
        return static_cast<std::int32_t>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p; }));
    }
};

// Sizes are divided by t and rounded up, so the thin frame of 1 × 9 at t = 8 becomes 1 × 2. A
// point at the view's centre lands in the middle of the picture, here (32, 20).
TEST(FarSprites, PlacingAndShrinking) {
    colours[1] = 0xff112233u;
    // A 1-pixel-wide frame at t = 8 still draws one output pixel.
    const ShapeFrame thin = frame_of({"#", "#", "#", "#", "#", "#", "#", "#", "#"});
    FarPick p;
    ASSERT_TRUE(place_far_sprite(thin, false, 0, 0, 0, 0, 0, 8, 64, 40, 9, p));
    EXPECT_EQ(p.width, 1);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.left, 32);
    EXPECT_EQ(p.top, 20);
    Picture pic(64, 40);
    draw_far_sprite(p, pic.pixels, pic.w, pic.h, colours);
    EXPECT_EQ(pic.drawn(), 2);
    EXPECT_EQ(pic.pixels[20 * 64 + 32], 0xff112233u);

    // The anchor sits at the frame's offsets, shrunk with it: (x − y) / 4 and (x + y) / 8 − z.
    const ShapeFrame box = frame_of({"####", "####", "####", "####"}, 2, 3);
    // The point projects to (200, 100) before height; less the centre, the height and the offsets
    // that leaves 18 across and 1 down. Halved and added to the middle, this gives 41 and 20.5:
    // the position keeps its fraction and is not rounded.
    ASSERT_TRUE(place_far_sprite(box, false, 800, 0, 16, 180, 80, 2, 64, 40, 9, p));
    EXPECT_EQ(p.left, (200 - 180 - 2) / 2.0 + 32);
    EXPECT_EQ(p.top, (100 - 80 - 16 - 3) / 2.0 + 20);
    EXPECT_EQ(p.width, 2);
    // Wholly outside the picture: nothing to draw or pick.
    EXPECT_FALSE(place_far_sprite(box, false, 8000, 0, 0, 0, 0, 2, 64, 40, 9, p));
    EXPECT_FALSE(place_far_sprite(box, false, 0, 0, 400, 0, 0, 2, 64, 40, 9, p));
}

// Mirroring an 8-wide frame with no offset puts its left edge 7 source pixels left of the anchor,
// 3.5 after halving, so at 16.5. A point 3.6 in from there is source column 7, which mirrors to
// column 0 and is opaque; 0.2 in is column 0, which mirrors to 7 and is clear.
TEST(FarSprites, AMirroredSpritePicksOnItsVisiblePixelsFromTheRightEdge) {
    // Opaque only in its two left columns; mirrored, they show on the right.
    const ShapeFrame f = frame_of({"##......", "##......", "##......", "##......"});
    FarPick plain, mirrored;
    ASSERT_TRUE(place_far_sprite(f, false, 0, 0, 0, 0, 0, 2, 40, 40, 5, plain));
    ASSERT_TRUE(place_far_sprite(f, true, 0, 0, 0, 0, 0, 2, 40, 40, 6, mirrored));
    EXPECT_EQ(plain.left, 20);
    EXPECT_EQ(mirrored.left, 20 + (-8 + 1) / 2.0);
    const std::vector<FarPick> one{plain}, other{mirrored};
    EXPECT_EQ(far_pick_at(one, plain.left + 0.2, plain.top + 0.5), 5);
    EXPECT_EQ(far_pick_at(one, plain.left + 3.5, plain.top + 0.5), 0);
    EXPECT_EQ(far_pick_at(other, mirrored.left + 3.6, mirrored.top + 0.5), 6);
    EXPECT_EQ(far_pick_at(other, mirrored.left + 0.2, mirrored.top + 0.5), 0);

    Picture pic(40, 40);
    draw_far_sprite(mirrored, pic.pixels, pic.w, pic.h, colours);
    // The left edge 16.5 is floored to 16, so output column 19 must be coloured and column 16 left
    // blank.
    const auto x0 = static_cast<std::int32_t>(std::floor(mirrored.left)), y0 = static_cast<std::int32_t>(mirrored.top);
    EXPECT_EQ(pic.pixels[static_cast<std::size_t>(y0 * 40 + x0 + 3)], colours[1]);
    EXPECT_EQ(pic.pixels[static_cast<std::size_t>(y0 * 40 + x0)], 0u);
}

// The first number is the sorting key and the second the object id: key 10 comes first, then the
// two 64s as 12 and 30. Picks follow the drawing order, so where two overlap the later one, 30, is
// on top and found first. A point that hits nothing gives 0.
TEST(FarSprites, EqualKeysGoByObjectIdAndTheTopmostPicksFirst) {
    std::vector<FarSprite> sprites{{64, 30, 0, 0, 16}, {64, 12, 64, 0, 0}, {10, 40, 10, 0, 0}};
    std::sort(sprites.begin(), sprites.end());
    EXPECT_EQ(sprites[0].id, 40);
    EXPECT_EQ(sprites[1].id, 12);
    EXPECT_EQ(sprites[2].id, 30);

    const ShapeFrame f = frame_of({"####", "####"});
    std::vector<FarPick> picks(2);
    ASSERT_TRUE(place_far_sprite(f, false, 0, 0, 0, 0, 0, 1, 40, 40, 12, picks[0]));
    ASSERT_TRUE(place_far_sprite(f, false, 0, 0, 0, 0, 0, 1, 40, 40, 30, picks[1]));
    EXPECT_EQ(far_pick_at(picks, 21.5, 20.5), 30);
    EXPECT_EQ(far_pick_at(picks, 10.0, 10.0), 0);
}

// A started game over the sample game, zoomed one level past the whole magnifications.
class FarView : public testing::Test {
protected:
    // The output of the start is captured and dropped to keep the test log quiet. The tools are
    // forced on and the zoom set one past the whole levels, so that each draw takes the far path.
    FarView() : game(kit::loaded_sample_game()) {
        game.save_slots.folder = saves.path().string();
        game.world->skip_opening = true;
        testing::internal::CaptureStderr();
        game.start(false);
        game.tick();
        testing::internal::GetCapturedStderr();
        game.debug_tools.forced = true;
        game.far_view.budget_ms = -1;
        game.world->zoom_step = int_zoom_levels(kScale) + 1;
    }
    // Fills the shared pixels with a picture of 640 × 400. A failed ASSERT here leaves only this
    // helper; the calling test carries on.
    void draw() {
        std::int32_t w = 0, h = 0;
        game.render_frame(pixels, w, h, kScale, 0.0, 0.0);
        ASSERT_EQ(w, 320 * kScale);
        ASSERT_EQ(h, 200 * kScale);
    }
    // Answers for the latest draw, so it needs one before it.
    bool picked(std::uint16_t id) const {
        return std::any_of(game.far_view.picks.begin(), game.far_view.picks.end(),
                           [&](const FarPick& p) { return p.id == id; });
    }

    static constexpr std::int32_t kScale = 2;
    // Declared before the game so that the save folder outlives it.
    kit::TempDir saves;
    GameMode game;
    std::vector<std::uint32_t> pixels;
};

TEST_F(FarView, TilesUnderLiveSpritesAndPickingThroughThem) {
    draw();
    ASSERT_EQ(game.view_geometry.far_levels, 1);
    ASSERT_TRUE(picked(1));
    // The map's own items are in the tiles, never sprites; the tiles show them.
    for (const FarPick& p : game.far_view.picks) {
        const Item* item = game.world->objects.find(p.id);
        ASSERT_NE(item, nullptr);
        EXPECT_NE(item->origin, item_origin::fixed_data) << p.id;
        EXPECT_NE(item->origin, item_origin::glob) << p.id;
    }
    // Counts pixels that are not opaque black and lie outside every sprite's box. Positions are
    // fractional, so each box is widened by one pixel on all sides to keep sprite edges out of the
    // count.
    std::size_t lit = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double x = static_cast<double>(i % (320 * kScale)) + 0.5, y = static_cast<double>(i / (320 * kScale)) + 0.5;
        const bool under_sprite =
            std::any_of(game.far_view.picks.begin(), game.far_view.picks.end(), [&](const FarPick& p) {
                return p.left - 1 <= x && x < p.left + p.width + 1 && p.top - 1 <= y &&
                       y < p.top + p.height + 1;
            });
        if (!under_sprite && pixels[i] != 0xff000000u) ++lit;
    }
    EXPECT_GT(lit, 100u) << "the room's floor and walls come from the tiles";

    // A click on one of the Avatar's drawn pixels finds him.
    const auto avatar = std::find_if(game.far_view.picks.begin(), game.far_view.picks.end(),
                                     [](const FarPick& p) { return p.id == 1; });
    // His box also holds transparent pixels and others may stand in front of him, so the search
    // goes on until one pixel finds him. Picking takes coordinates of the 320 × 200 screen: output
    // pixel (300, 200) is asked for at its middle as (150.25, 100.25).
    bool found = false;
    for (double y = avatar->top; !found && y < avatar->top + avatar->height; y += 1.0)
        for (double x = avatar->left; !found && x < avatar->left + avatar->width; x += 1.0)
            found = game.pick_item_at((x + 0.5) / kScale, (y + 0.5) / kScale) == 1;
    EXPECT_TRUE(found);
}

TEST_F(FarView, TheDraggedItemIsNeitherDrawnNorPicked) {
    draw();
    // Ids up to 255 are passed over so that no actor is taken. The loop does not stop at the first
    // match, so the last one in drawing order is used.
    std::uint16_t carried = 0;
    for (const FarPick& p : game.far_view.picks)
        if (p.id > 255) carried = p.id;
    ASSERT_NE(carried, 0) << "the room holds movable items";
    game.drag.state = kDragItem;
    game.drag.item = carried;
    game.drag.source = nullptr;
    draw();
    EXPECT_FALSE(picked(carried));
    EXPECT_TRUE(picked(1));
    // Clearing the drag must bring the item back on the next draw, which shows that it was held
    // back and not removed from the world.
    game.drag = DragState{};
    draw();
    EXPECT_TRUE(picked(carried));
}

TEST_F(FarView, AnInvertedScreenShowsTheFarPictureUpsideDown) {
    draw();
    // A copy, since the next draw overwrites the pixels.
    const std::vector<std::uint32_t> upright = pixels;
    game.world->inversion = 0x8000;
    draw();
    // Only rows are swapped, row 0 with row 399 and so on; columns stay as they are, so this is a
    // flip and not a half turn.
    const std::int32_t w = 320 * kScale, h = 200 * kScale;
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            differing += pixels[static_cast<std::size_t>(y * w + x)] != upright[static_cast<std::size_t>((h - 1 - y) * w + x)];
    // Only the pointer, drawn after the flip, stands the other way.
    EXPECT_LT(differing, 2 * 16 * 16 * kScale * kScale);
    // Guards the comparison above: a picture the same both ways up would pass it without any flip.
    // The bound there allows two pointers of 16 × 16 at scale 2, 2048 pixels out of 256000.
    EXPECT_NE(pixels, upright);
}

}  // namespace
}  // namespace vr
