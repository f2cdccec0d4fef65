/*
 * Checks what the debug tools draw over the game picture: lines, clipped lines, smoothed routes,
 * height labels and collision boxes. The first tests call the static drawing helpers on small
 * surfaces or bare coordinates, with no game needed. The later ones use a sample game and a 320 by
 * 200 surface, and replace the world's projection with a hook where box culling needs exact screen
 * positions. Colour 0 counts as undrawn throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "debug_fixture.h"
#include "gamedata/surface8.h"
#include "samples/sample_game.h"
#include "world/collision.h"

namespace vr {
namespace {

using Point = std::pair<std::int32_t, std::int32_t>;

// The pixels of the surface that are not 0, with their colours.
std::vector<std::pair<Point, std::uint8_t>> lit(const Surface8& s) {
    std::vector<std::pair<Point, std::uint8_t>> out;
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x)
            if (const std::uint8_t c = s.pixels()[static_cast<std::size_t>(y * s.width() + x)]) out.push_back({{x, y}, c});
    return out;
}

TEST(DebugLine, PlotsTheRasterDashesAndStopsAt4000Points) {
    Surface8 s(8, 4);
    // The last arguments are the two colours, the dash phase and the thick switch; a phase of -1
    // draws a solid line.
    DebugTools::draw_line(s, 0, 0, 5, 2, 7, 7, -1, false);
    std::vector<Point> points;
    for (const auto& [p, c] : lit(s)) points.push_back(p);
    std::sort(points.begin(), points.end());
    EXPECT_EQ(points, (std::vector<Point>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));

    struct Case {
        std::uint8_t b;
        std::vector<std::uint8_t> row;
    };
    // Starting at phase 0 the pattern is five pixels on and three off. The gap takes the second
    // colour, and when that is 0 the gap is left undrawn, so the background 3 shows through.
    for (const Case& c : {Case{9, {7, 7, 7, 7, 7, 9, 9, 9, 7, 7}}, Case{0, {7, 7, 7, 7, 7, 3, 3, 3, 7, 7}}}) {
        Surface8 dash(10, 1);
        dash.fill(3);
        DebugTools::draw_line(dash, 0, 0, 9, 0, 7, c.b, 0, false);
        EXPECT_EQ(std::vector<std::uint8_t>(dash.pixels().begin(), dash.pixels().end()), c.row) << int{c.b};
    }

    Surface8 thick(4, 4);
    DebugTools::draw_line(thick, 0, 0, 3, 0, 5, 5, -1, true);
    // Four columns on two rows make the eight pixels.
    EXPECT_EQ(lit(thick).size(), 8u) << "a flat thick line doubles downward";

    Surface8 wide(4100, 1);
    // The line is 4100 pixels long, so the last 100 stay dark once the point limit is reached.
    DebugTools::draw_line(wide, 0, 0, 4099, 0, 1, 1, -1, false);
    EXPECT_EQ(lit(wide).size(), 4000u);
}

TEST(DebugLine, ClippingKeepsTheDirectionAndDropsWhatLiesOutside) {
    struct Case {
        double x0, y0, x1, y1;
        bool kept;
        double cx0, cy0, cx1, cy1;
    };
    // The view runs from x 6 to 313 here. A line entering from the right has its start moved to
    // 313 and keeps its direction, which matters for callers that rely on which end comes first.
    // Both dropped lines lie wholly outside, one left of x 6 and one below the view.
    for (const Case& c : {Case{0, 100, 400, 100, true, 6, 100, 313, 100}, Case{160, 80, 600, 80, true, 160, 80, 313, 80},
                          Case{600, 80, 160, 80, true, 313, 80, 160, 80}, Case{0, 0, 5, 300, false, 0, 0, 0, 0},
                          Case{100, 170, 200, 190, false, 0, 0, 0, 0}}) {
        double x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(DebugTools::clip_line(x0, y0, x1, y1), c.kept) << c.x0 << "," << c.y0;
        // The end points of a dropped line are not checked, so nothing should rely on them.
        if (!c.kept) continue;
        EXPECT_DOUBLE_EQ(x0, c.cx0);
        EXPECT_DOUBLE_EQ(y0, c.cy0);
        EXPECT_DOUBLE_EQ(x1, c.cx1);
        EXPECT_DOUBLE_EQ(y1, c.cy1);
    }
}

TEST(DebugRoute, ShortRoutesAreNotSmoothedAndLongCornersAreCut) {
    using P = DebugTools::ScreenF;
    const std::vector<P> two = {{0, 0}, {100, 0}};
    const std::vector<P> smoothed = smooth_route(two);
    ASSERT_EQ(smoothed.size(), 2u);
    EXPECT_DOUBLE_EQ(smoothed[1].x, 100);
    // The first and last points stay put; only the bend at (100, 0) is replaced by several points.
    const std::vector<P> corner = smooth_route({{0, 0}, {100, 0}, {100, 100}});
    EXPECT_GT(corner.size(), 3u);
    EXPECT_DOUBLE_EQ(corner.front().x, 0);
    EXPECT_DOUBLE_EQ(corner.back().y, 100);
    for (const P& p : corner) EXPECT_FALSE(p.x == 100 && p.y == 0) << "the corner itself is cut away";
}

TEST(DebugHeightLabel, SixteenUnitsMakeALabel) {
    // The sign picks the word and the number is shown without it: -40 becomes "Below 40", while
    // -15 is still too small for a label.
    for (const auto& [dz, text] : {std::pair{10, ""}, std::pair{-15, ""}, std::pair{16, "Above 16"},
                                   std::pair{-40, "Below 40"}})
        EXPECT_EQ(DebugTools::height_label_text(dz), text) << dz;
}

class Overlays : public test::DebugGame {
protected:
    Overlays() {
        tools.forced = true;
        surface.resize(320, 200);
    }
    // Puts a crate down at the Avatar's position plus (dx, dy).
    std::uint16_t crate(std::int32_t dx, std::int32_t dy) {
        const std::uint16_t id = world.create_item(kit::sample::crate, 0);
        world.move_item(id, avatar().x + dx, avatar().y + dy, avatar().z, false);
        return id;
    }
    Surface8 surface;
};

TEST_F(Overlays, NothingIsDrawnWithTheToolsOff) {
    tools.show_boxes = tools.show_routes = tools.show_crit = true;
    tools.guide.has_point = true;
    tools.guide.x = avatar().x + 2000;
    tools.guide.y = avatar().y;
    // The switches and the guide point stay set for both draws, so the tools' own on/off state is
    // the only difference between an empty and a drawn surface.
    tools.forced = false;
    tools.draw_overlays(surface);
    EXPECT_TRUE(lit(surface).empty());
    tools.forced = true;
    tools.draw_overlays(surface);
    EXPECT_FALSE(lit(surface).empty());
}

TEST_F(Overlays, BoxesAreCulledByTheirCornerAndCappedAt1501) {
    // Every point projects 401 to the right: every box is culled.
    world.screen_position_hook = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t& sx, std::int32_t& sy) {
        sx = 401;
        sy = 100;
    };
    EXPECT_EQ(tools.draw_boxes(surface), 0);
    EXPECT_TRUE(lit(surface).empty());
    // Only one crate's reference corner lies at x 401; its other corners would be in view.
    const std::uint16_t culled = crate(40, 40);
    // The hook recognises this corner by exact comparison, so the box is read after the crate has
    // been put in place.
    const ItemBox ref = world.collision.item_box(culled);
    auto hook_with_ref_at = [&](std::int32_t ref_x) {
        return [ref, ref_x](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx, std::int32_t& sy) {
            // Every other point lands at the same visible spot, so moving the one corner from 200
            // to 401 can change the count by this crate alone.
            sx = x == ref.x && y == ref.y && z == ref.z ? ref_x : 200;
            sy = 100;
        };
    };
    world.screen_position_hook = hook_with_ref_at(200);
    const std::int32_t all = tools.draw_boxes(surface);
    world.screen_position_hook = hook_with_ref_at(401);
    EXPECT_EQ(tools.draw_boxes(surface), all - 1);
    // Removes the crate, clears the surface and drops the hook, so that the count and colours that
    // follow come from the plain room.
    world.destroy_item(culled);
    surface.fill(0);
    world.screen_position_hook = nullptr;
    const std::int32_t in_room = tools.draw_boxes(surface);
    EXPECT_GT(in_room, 0) << "the sample room's walls and the Avatar";
    const std::set<std::uint8_t> colours = [&] {
        std::set<std::uint8_t> c;
        for (const auto& [p, colour] : lit(surface)) c.insert(colour);
        return c;
    }();
    // The surface holds palette indices, so the wanted colours are first turned into the nearest
    // entry of the game's palette.
    EXPECT_TRUE(colours.count(nearest_palette_entry(world.game_data.palette8, 255, 40, 40))) << "solid items in red";
    EXPECT_TRUE(colours.count(nearest_palette_entry(world.game_data.palette8, 0, 230, 255))) << "the Avatar in cyan";

    // Lays a grid of 40 by 50 crates, from -120 to 114 in x and -120 to 76 in y around the Avatar.
    // That is well over the limit, so the returned count must stop at 1501.
    for (std::int32_t i = 0; i < 2000; ++i) crate(-120 + (i % 40) * 6, -120 + (i / 40) * 4);
    EXPECT_EQ(tools.draw_boxes(surface), 1501);
}

}  // namespace
}  // namespace vr
