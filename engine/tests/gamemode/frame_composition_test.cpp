// The frame of the game: the world view with the windows, texts and pointer laid over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/screen_looks.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "samples/sample_game.h"
#include "started_game.h"
#include "story/world_stages.h"
#include "world/gump.h"
#include "world/neighbour_cache.h"
#include "world/world.h"

namespace vr {
namespace {

// A window that covers a rectangle in one colour.
class PatchGump : public Gump {
public:
    // The position, size and layer are fields of the Gump base, so they are assigned in the body;
    // an initialiser list can only name the class's own members and its bases.
    PatchGump(World& world, std::int32_t layer_, std::uint8_t colour, std::int32_t px, std::int32_t py,
              std::int32_t pw, std::int32_t ph)
        : Gump(world), colour(colour) {
        layer = layer_;
        x = px;
        y = py;
        w = pw;
        h = ph;
    }
    const char* kind() const override { return "patch"; }
    // The rectangle is filled with whatever colour was given, zero included, so a patch of colour
    // 0 still counts as drawn by the interface.
    void paint(Surface8& surface) override { surface.fill_rect(x, y, w, h, colour); }
    std::uint8_t colour;
};

// Each test gets its own started game and can look at it in two ways: game.render fills the 8-bit
// surface of 320 by 200, while frame() returns the composed 32-bit picture. Both work on the same
// game, so the geometry one leaves behind is what the next call starts from.
class FrameComposition : public testing::Test {
protected:
    FrameComposition() : game(kit::loaded_sample_game()), surface(320, 200) {
        test::start_quietly(game);
    }
    // The window list takes ownership of the patch, and the reference is good only while the
    // window stays in that list. The cast holds because add hands back the gump it was just given.
    // Without a rectangle the patch covers the whole game screen.
    PatchGump& patch(std::int32_t layer, std::uint8_t colour, std::int32_t x = 0, std::int32_t y = 0,
                     std::int32_t w = 320, std::int32_t h = 200) {
        return static_cast<PatchGump&>(
            game.world->gumps.add(std::make_unique<PatchGump>(*game.world, layer, colour, x, y, w, h)));
    }
    // As well as returning the pixels, this sets width and height, which therefore describe the
    // latest call only. The last argument is the same on each call, so frames differ only by
    // scale, alpha and the state of the game.
    std::vector<std::uint32_t> frame(std::int32_t scale, double alpha = 0.0) {
        std::vector<std::uint32_t> pixels;
        game.render_frame(pixels, width, height, scale, alpha, 1.0 / 30);
        return pixels;
    }
    // Reads the 8-bit surface, so it shows the last game.render(surface) and knows nothing of
    // pictures made by frame().
    std::uint8_t at(std::int32_t x, std::int32_t y) const { return surface.at(x, y); }

    GameMode game;
    Surface8 surface;
    std::int32_t width = 0, height = 0;
};

TEST_F(FrameComposition, ThePictureIsTheGameScreenTimesTheScale) {
    // Scales below 1 count as 1 and large ones stop at 4: 0 and -3 both give 320 by 200, and 7
    // gives 1280 by 800 instead of 2240 by 1400.
    const struct {
        std::int32_t scale, width, height;
    } cases[] = {{0, 320, 200}, {-3, 320, 200}, {2, 640, 400}, {7, 1280, 800}};
    for (const auto& c : cases) {
        const std::vector<std::uint32_t> pixels = frame(c.scale);
        EXPECT_EQ(width, c.width) << c.scale;
        EXPECT_EQ(height, c.height) << c.scale;
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(c.width * c.height)) << c.scale;
        // The top byte is the alpha, so each pixel has to be fully opaque.
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xff; }));
    }
    // The share of the step is held to 0..1.
    game.world->smooth_scroll = true;
    // The two arguments may be evaluated in either order. Both calls end with the same held value
    // in frame_alpha, so the check that follows does not depend on which ran last.
    EXPECT_EQ(frame(2, -0.5), frame(2, 0.0));
    EXPECT_EQ(game.camera.frame_alpha, 0.0);
    EXPECT_EQ(frame(2, 1.5), frame(2, 1.0));
    EXPECT_EQ(game.camera.frame_alpha, 1.0);
}

TEST_F(FrameComposition, BarksLieBetweenTheLowerAndTheUpperWindowsAndThePointerOverAll) {
    game.world->talk.item_bark(1, "Greetings");
    // The patch fills the screen with colour 50, so within the bark's box a pixel of another
    // colour must come from something drawn above layer 7.
    patch(7, 50);
    game.render(surface);
    ASSERT_EQ(game.overlays.bark_boxes.size(), 1u);
    // The box is copied, because the later render works on the overlays again while the test still
    // needs the place found here.
    const ScreenOverlays::BarkBox box = game.overlays.bark_boxes[0];
    // Counts the pixels inside the bark's box that differ from the given background; zero means
    // that the background covers the box entirely.
    auto bark_pixels = [&](std::uint8_t colour) {
        int n = 0;
        for (std::int32_t y = box.y; y < box.y + box.h; ++y)
            for (std::int32_t x = box.x; x < box.x + box.w; ++x) n += at(x, y) != colour;
        return n;
    };
    EXPECT_GT(bark_pixels(50), 0) << "the bark shows over a window of layer 7";
    patch(8, 60);
    // The pointer is put in the lower left before the second render. Over the bark's box its own
    // pixels would be counted as bark.
    game.pointer_x = 40;
    game.pointer_y = 150;
    game.render(surface);
    EXPECT_EQ(bark_pixels(60), 0) << "a window of layer 8 covers the bark";
    int pointer = 0;
    for (std::int32_t y = 150; y < 160; ++y)
        for (std::int32_t x = 35; x < 50; ++x) pointer += at(x, y) != 60;
    EXPECT_GT(pointer, 0) << "the pointer lies over every window";
}

TEST_F(FrameComposition, WhereTheInterfaceDrewItCoversTheWorldEvenInColourZero) {
    // The picture without the patch has to be taken first; it later proves that there was
    // something to cover.
    const std::vector<std::uint32_t> world_only = frame(2);
    patch(0, 0, 150, 90, 20, 20);
    const std::vector<std::uint32_t> covered = frame(2);
    // The corner lies outside the patch, so its colour comes from the world picture and serves as
    // the reference for colour 0.
    const std::uint32_t black = covered[0];  // the world is dark at the corner
    int changed = 0;
    // At scale 2 the patch at 150,90 of 20 by 20 covers columns 300 to 339 and rows 180 to 219 of
    // a picture 640 wide.
    for (std::int32_t y = 180; y < 220; ++y)
        for (std::int32_t x = 300; x < 340; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 640 + x);
            EXPECT_EQ(covered[i], black) << x << "," << y;
            // Without this count the test would also pass where the world itself was black, and
            // would then say nothing about covering.
            changed += world_only[i] != black;
        }
    EXPECT_GT(changed, 0) << "the world was drawn there";
}

TEST_F(FrameComposition, AnInvertedScreenTurnsTheWorldAndWindowsButNotThePointer) {
    // A modal window fixes the pointer's frame and keeps the world still.
    PatchGump& modal = patch(12, 50, 0, 0, 320, 10);
    modal.modal = true;
    modal.cursor = kCursorPointer;
    game.pointer_x = 100;
    game.pointer_y = 60;
    game.render(surface);
    // This copy keeps the upright picture, since the next render overwrites surface.
    const Surface8 upright = surface;
    // With this value row y of the upright picture appears at row 199 - y and columns stay where
    // they are: the window's row 0 moves to 199, and row 99 moves to 100.
    game.world->inversion = 16384;
    game.render(surface);
    for (std::int32_t x = 0; x < 320; x += 7) {
        EXPECT_EQ(upright.at(x, 0), 50);
        EXPECT_EQ(at(x, 199), 50);
        EXPECT_EQ(at(x, 100), upright.at(x, 99)) << x;
    }
    // The pointer's frame is compared pixel by pixel at its upright place. Its offsets are
    // subtracted from the pointer position, so pixel i,j lies at 100 - x_offset + i, 60 - y_offset
    // + j. Transparent pixels are skipped because the turned picture shows through them.
    const ShapeFrame& pointer = *kit::loaded_sample_game().mouse.shape(0)->frame(kCursorPointer);
    int opaque = 0;
    for (std::int32_t j = 0; j < pointer.height; ++j)
        for (std::int32_t i = 0; i < pointer.width; ++i) {
            const std::uint8_t p = pointer.pixels[static_cast<std::size_t>(j * pointer.width + i)];
            if (p == ShapeFrame::transparent) continue;
            ++opaque;
            EXPECT_EQ(at(100 - pointer.x_offset + i, 60 - pointer.y_offset + j), p);
        }
    // A frame with nothing but transparent pixels would pass the loop unchecked, so at least one
    // must have been compared.
    EXPECT_GT(opaque, 0);
    // The composed picture turns the same way.
    const std::vector<std::uint32_t> upside_down = frame(1);
    const Rgb c = kit::loaded_sample_game().palette8[50];
    // A composed pixel holds alpha, red, green and blue from the top byte down.
    const std::uint32_t colour = 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    for (std::int32_t x = 0; x < 320; x += 7) {
        // At scale 1 the composed picture has the game screen's size, so row 199 starts at index
        // 199 * 320. The window's colour must be there and must be gone from row 0.
        EXPECT_EQ(upside_down[static_cast<std::size_t>(199 * 320 + x)], colour) << x;
        EXPECT_NE(upside_down[static_cast<std::size_t>(x)], colour) << x;
    }
}

TEST_F(FrameComposition, FadesColourTheWholePicture) {
    // The first pixel is the corner, which shows palette colour 0; the expected flash is therefore
    // worked out from palette entry 0.
    const std::uint32_t plain = frame(1)[0];
    game.world->fade.current = screen_look::flash();
    const std::uint32_t flashed = frame(1)[0];
    const Rgb c = screen_look::flash().apply(kit::loaded_sample_game().palette8[0]);
    EXPECT_NE(flashed, plain);
    EXPECT_EQ(flashed, 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
}

TEST_F(FrameComposition, TheColourFramePlacesTheWorldForThePointerAndTheTexts) {
    // At scale 4 this zoom step lowers the magnification from 4 to 3. The picture is 1280 wide,
    // which takes 427 view pixels at 3 each; the view is 429 wide, so it reaches past both edges.
    game.world->zoom_step = 1;
    frame(4);
    EXPECT_EQ(game.view_geometry.magnification, 3);
    EXPECT_EQ(game.world->view_width, 429);
    // The Avatar's point on the game screen comes through the zoomed view, and picking finds it.
    std::int32_t sx = 0, sy = 0;
    game.world->screen_position(1, sx, sy);
    const std::optional<WorldPoint> avatar = game.world->item_position(1);
    EXPECT_EQ((ScreenPoint{sx, sy}), world_to_screen(game.view_geometry, *avatar));
    bool picked = false;
    // The search starts at the Avatar's point and goes up the screen, through sy - 39 at most, and
    // stops at the first place where picking returns object 1.
    for (std::int32_t y = sy; y > sy - 40 && !picked; --y) picked = game.pick_item_at(sx, y) == 1;
    EXPECT_TRUE(picked);
    // The plain picture goes back to the game screen's own mapping.
    game.render(surface);
    EXPECT_FALSE(game.view_geometry.valid);
    EXPECT_EQ(game.world->view_width, 320);
    EXPECT_FALSE(game.world->screen_position_hook);
}

TEST_F(FrameComposition, ABarkInAContainerSpeaksFromItsCarrierOrFromItsOpenWindow) {
    World& w = *game.world;
    std::uint16_t chest = 0, inside = 0;
    // Takes the first chest that holds something. Both ids use 0 for "not found", and the loop
    // ends once inside is set.
    for (std::uint16_t id = 256; id < 4000 && !inside; ++id)
        if (const Item* item = w.objects.find(id); item && item->shape == kit::sample::chest && !item->contents.empty()) {
            chest = id;
            inside = item->contents.front();
        }
    ASSERT_NE(inside, 0);
    w.talk.item_bark(inside, "Hi");
    game.render(surface);
    ASSERT_EQ(game.overlays.bark_boxes.size(), 1u);
    // The box is copied because the render after the window opens places the bark anew.
    const ScreenOverlays::BarkBox closed = game.overlays.bark_boxes[0];
    std::int32_t cx = 0, cy = 0;
    w.screen_position(chest, cx, cy);
    // The height is that of the item inside, not of the chest. The bark stands above the chest's
    // screen point by that height at 8 pixels a unit plus 16 more: a footprint_z of 2 lifts it by
    // 16 + 16 = 32.
    const std::int32_t height = w.type_flags_of(inside).footprint_z() * 8;
    EXPECT_EQ((OverlayPoint{closed.x, closed.y}), place_above(cx, cy - height - 16, closed.w, closed.h));

    w.open_container_gump(chest, kit::sample::chest_gump);
    game.render(surface);
    ASSERT_EQ(game.overlays.bark_boxes.size(), 1u);
    std::int32_t ix = 0, iy = 0;
    // Once the window is open the anchor is the item's own place in it, with no lift added.
    ASSERT_TRUE(w.gumps.container_window_for(chest)->item_screen_pos(inside, ix, iy));
    const ScreenOverlays::BarkBox open = game.overlays.bark_boxes[0];
    EXPECT_EQ((OverlayPoint{open.x, open.y}), place_above(ix, iy, open.w, open.h));
    EXPECT_NE((OverlayPoint{open.x, open.y}), (OverlayPoint{closed.x, closed.y}));
}

TEST_F(FrameComposition, TheNeighbouringMapsItemsAreDrawnWithTheCurrentMap) {
    World& w = *game.world;
    game.render(surface);
    const Surface8 before = surface;
    const WorldPoint a = *w.item_position(1);
    Item ghost;
    ghost.shape = kit::sample::chest;
    ghost.x = a.x - 96;
    ghost.y = a.y - 96;
    ghost.z = a.z;
    // The cache keeps a plain pointer to ghost, a local of this test, while the world belongs to
    // the fixture and outlives it. The cache must be dropped before the test body ends, or the
    // pointer would dangle.
    w.stitch.neighbour_cache = std::make_unique<NeighbourCache>();
    w.stitch.neighbour_cache->visible.push_back(&ghost);
    game.render(surface);
    int changed = 0;
    for (std::size_t i = 0; i < surface.pixels().size(); ++i) changed += surface.pixels()[i] != before.pixels()[i];
    EXPECT_GT(changed, 50);
    w.stitch.neighbour_cache.reset();
}

// Every output pixel shows the interface pixel over it where the interface drew, else the view pixel
// under its centre: whatever the scale, zoom and sub-pixel offset, the composed frame is that picture.
TEST_F(FrameComposition, EachPixelShowsTheInterfaceOrTheViewPixelUnderItsCentre) {
    World& w = *game.world;
    // The plain palette's colours: no stage grades them or lights the world.
    if (WorldStages* stages = stages_of(w)) {
        stages->looks.clear();
        stages->lamps.maps.clear();
        stages->drift_strength = 0.0f;
    }
    w.smooth_scroll = true;
    patch(0, 50, 101, 37, 45, 21);
    const auto argb = [](const Rgb& c) {
        return 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    };
    const auto& palette = kit::loaded_sample_game().palette8;
    const struct {
        std::int32_t scale, zoom_step;
        double alpha;
    } cases[] = {{1, 0, 0.0},  {2, 0, 0.5}, {3, 0, 0.25}, {4, 0, 0.0},
                 {4, 0, 0.75}, {4, 1, 0.4}, {4, 2, 0.6},  {3, 1, 0.5}};
    for (const auto& c : cases) {
        // The game is kept from case to case, so each one sets the zoom anew and then ticks, which
        // lets the view move before it is drawn.
        w.zoom_step = c.zoom_step;
        // A walk gives the smoothed camera a way to go between steps.
        w.start_actor_anim(1, 0, 2, 0);
        game.tick();
        std::vector<std::uint32_t> pixels;
        // Drawing and composing are done as separate steps here, and compose runs only if
        // draw_frame returns true. The layers are read afterwards so that they are the ones behind
        // this picture.
        if (game.draw_frame(pixels, width, height, c.scale, c.alpha, 1.0 / 30)) game.composer.compose(pixels);
        const FrameComposer::Layers layers = game.composer.layers();
        ASSERT_NE(layers.view, nullptr);
        const ViewGeometry& v = game.view_geometry;
        ASSERT_EQ(v.far_levels, 0);
        const double m = v.magnification;
        std::int32_t wrong = 0;
        // Both loops stop at five wrong pixels, which keeps a broken case from reporting each of
        // up to 1280 * 800 pixels.
        for (std::int32_t r = 0; r < height && wrong < 5; ++r) {
            const std::int32_t vr =
                std::clamp(static_cast<std::int32_t>(
                               std::floor((r + 0.5 - 100.0 * c.scale) / m + v.height / 2 + v.subpixel_y)),
                           0, v.height - 1);
            for (std::int32_t x = 0; x < width && wrong < 5; ++x) {
                // The output column's centre is measured from the middle of the picture, divided
                // by the magnification and laid on the middle of the view. With scale 4,
                // magnification 3, a view 429 wide and no sub-pixel offset, column 0 gives (0.5 -
                // 640) / 3 + 214 = 0.83, so view column 0. The half width is a whole-number
                // division, 429 / 2 = 214.
                const std::int32_t vc =
                    std::clamp(static_cast<std::int32_t>(
                                   std::floor((x + 0.5 - 160.0 * c.scale) / m + v.width / 2 + v.subpixel_x)),
                               0, v.width - 1);
                // Whole-number division finds the game pixel: at scale 3, row 4 and column 7 give
                // 1 * 320 + 2 = 322.
                const std::size_t under = static_cast<std::size_t>(r / c.scale * 320 + x / c.scale);
                // The mask decides, not the colour, so an interface pixel of colour 0 still hides
                // the view.
                const std::uint8_t index = layers.interface_mask[under] ? layers.interface->pixels()[under]
                                                                        : layers.view->at(vc, vr);
                const std::uint32_t got = pixels[static_cast<std::size_t>(r * width + x)];
                if (got != argb(palette[index])) {
                    ++wrong;
                    ADD_FAILURE() << "scale " << c.scale << " zoom " << c.zoom_step << " alpha " << c.alpha
                                  << " at " << x << "," << r;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vr
