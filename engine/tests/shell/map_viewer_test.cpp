#include "shell/map_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gamedata/png_file.h"
#include "gamedata/surface8.h"
#include "kit/loaded_sample.h"
#include "world/object_table.h"

namespace vr {
namespace {

namespace sample = kit::sample;

InputEvent key_down(std::int32_t key, std::int32_t mods = 0, bool repeat = false) {
    InputEvent e;
    e.type = kInputKeyDown;
    e.key = key;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

InputEvent key_up(std::int32_t key) {
    InputEvent e = key_down(key);
    e.type = kInputKeyUp;
    return e;
}

InputEvent wheel(std::int32_t steps) {
    InputEvent e;
    e.type = kInputWheel;
    e.wheel = steps;
    return e;
}

// Counts the surface's pixels of a palette index inside a rectangle.
std::int64_t count_index(const Surface8& s, std::uint8_t index, std::int32_t x0, std::int32_t y0,
                         std::int32_t x1, std::int32_t y1) {
    std::int64_t n = 0;
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) n += s.at(x, y) == index;
    return n;
}

class MapViewerTest : public testing::Test {
protected:
    const GameData& data = kit::loaded_sample_game();
};

TEST_F(MapViewerTest, StartsOnTheAvatarAndListsTheMapsWithItems) {
    MapViewer viewer(data);
    EXPECT_EQ(avatar_start_map(data), sample::start_map);
    EXPECT_TRUE(std::is_sorted(viewer.maps().begin(), viewer.maps().end()));
    EXPECT_NE(std::find(viewer.maps().begin(), viewer.maps().end(), sample::start_map), viewer.maps().end());

    viewer.go_to_map(sample::start_map);
    const Item* avatar = viewer.current_map().actor_of(1);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(viewer.point(), (WorldPoint{avatar->x, avatar->y, avatar->z}));
    EXPECT_EQ(viewer.start_point(), viewer.point());
    EXPECT_TRUE(viewer.options.hide_roofs);
    // The fast area covers the view, so glob eggs near it have been expanded.
    EXPECT_TRUE(viewer.current_map().in_fast_area(avatar->x, avatar->y));
}

TEST_F(MapViewerTest, StartPointFallsBackToMarkerMedianAndGridMiddle) {
    CurrentMap map(data);
    map.clear(7);
    EXPECT_EQ(map_start_point(map), (WorldPoint{16384, 16384, 0}));

    const auto add = [&](std::uint16_t shape, std::uint16_t frame, std::int32_t x, std::int32_t y,
                         std::int32_t z) {
        auto item = std::make_unique<Item>();
        item->shape = shape;
        item->frame = frame;
        item->x = x;
        item->y = y;
        item->z = z;
        const std::uint16_t id = map.table.add(std::move(item));
        map.list_item(id, false);
        return id;
    };
    add(sample::crate, 0, 100, 900, 8);
    add(sample::crate, 0, 300, 100, 0);
    add(sample::crate, 0, 200, 500, 40);
    EXPECT_EQ(map_start_point(map), (WorldPoint{200, 500, 8}));  // each axis on its own

    add(508, 0, 1, 1, 1);  // the wrong frame is no marker
    add(508, 1, 5000, 6000, 16);
    EXPECT_EQ(map_start_point(map), (WorldPoint{5000, 6000, 16}));
}

TEST_F(MapViewerTest, KeysMoveHeightMapsAndToggles) {
    MapViewer viewer(data);
    viewer.go_to_map(sample::start_map, WorldPoint{4000, 4000, 250});
    viewer.handle_event(key_down(kKeyPageUp));
    EXPECT_EQ(viewer.point().z, 255);
    viewer.go_to_map(sample::start_map, WorldPoint{4000, 4000, 5});
    viewer.handle_event(key_down(kKeyPageDown));
    EXPECT_EQ(viewer.point().z, 0);

    // Arrows add up; Shift scrolls faster; Home returns to the start point.
    viewer.handle_event(key_down(kKeyUp));
    viewer.handle_event(key_down(kKeyRight));
    viewer.tick();
    EXPECT_EQ(viewer.point(), (WorldPoint{4000, 3968, 0}));
    viewer.handle_event(key_up(kKeyRight));
    viewer.handle_event(key_down(kKeyUp, kModShift));
    viewer.tick();
    EXPECT_EQ(viewer.point(), (WorldPoint{3936, 3904, 0}));
    viewer.handle_event(key_up(kKeyUp));
    viewer.tick();
    EXPECT_EQ(viewer.point(), (WorldPoint{3936, 3904, 0}));
    viewer.handle_event(key_down(kKeyHome));
    EXPECT_EQ(viewer.point(), (WorldPoint{4000, 4000, 5}));

    // Scrolling stops at the edge of the grid.
    viewer.go_to_map(sample::start_map, WorldPoint{10, 32760, 0});
    viewer.handle_event(key_down(kKeyLeft, kModShift));
    viewer.tick();
    EXPECT_EQ(viewer.point(), (WorldPoint{0, 32767, 0}));

    // R and E toggle once per press; an auto-repeated press changes nothing.
    viewer.handle_event(key_down('r'));
    EXPECT_FALSE(viewer.options.hide_roofs);
    viewer.handle_event(key_down('r', 0, true));
    EXPECT_FALSE(viewer.options.hide_roofs);
    viewer.handle_event(key_down('e'));
    EXPECT_TRUE(viewer.options.show_editor_items);
    viewer.handle_event(key_down('t'));
    EXPECT_TRUE(viewer.test_pattern);
}

TEST_F(MapViewerTest, MapKeysWrapAroundTheList) {
    MapViewer viewer(data);
    const std::vector<std::uint32_t>& maps = viewer.maps();
    ASSERT_FALSE(maps.empty());
    viewer.go_to_map(maps.back());
    viewer.handle_event(key_down('n'));
    EXPECT_EQ(viewer.map(), maps.front());
    viewer.handle_event(key_down('p'));
    EXPECT_EQ(viewer.map(), maps.back());
    viewer.handle_event(key_down(kKeyTab));
    EXPECT_EQ(viewer.map(), maps.front());
    viewer.handle_event(key_down('n', kModShift));
    EXPECT_EQ(viewer.map(), maps.back());

    // From a map not in the list, the step counts from the first entry.
    viewer.go_to_map(250);
    viewer.handle_event(key_down('p'));
    EXPECT_EQ(viewer.map(), maps.back());
}

TEST_F(MapViewerTest, ZoomingOutAndBackRestoresThePointExactly) {
    MapViewer viewer(data);
    const WorldPoint at{4101, 4203, 17};
    viewer.go_to_map(sample::start_map, at);
    for (int i = 0; i < 3; ++i) viewer.handle_event(wheel(-1));
    EXPECT_EQ(viewer.zoom(), 3);
    EXPECT_TRUE(viewer.zoomed_out_path());
    for (int i = 0; i < 3; ++i) viewer.handle_event(wheel(1));
    EXPECT_EQ(viewer.zoom(), 0);
    EXPECT_EQ(viewer.point(), at);

    // Zoom is held to 0..7; keys zoom about the middle, keeping the view's centre in place.
    viewer.set_zoom(9, 160, 100);
    EXPECT_EQ(viewer.zoom(), 7);
    viewer.handle_event(key_down('+'));
    EXPECT_EQ(viewer.zoom(), 6);
    const std::int64_t sx = viewer.centre_sx(), sy = viewer.centre_sy();
    EXPECT_EQ(sx, view_centre_sx(at.x, at.y));
    EXPECT_EQ(sy, view_centre_sy(at.x, at.y, at.z));

    // Scrolling while zoomed out moves the centre by 8 << zoom a step; back at zoom 0 the point
    // follows from the centre.
    viewer.set_zoom(1, 160, 100);
    viewer.handle_event(key_down(kKeyRight));
    viewer.tick();
    viewer.handle_event(key_up(kKeyRight));
    EXPECT_EQ(viewer.centre_sx(), sx + 16);
    viewer.set_zoom(0, 160, 100);
    EXPECT_EQ(viewer.zoom(), 0);
    const WorldPoint p = viewer.point();
    EXPECT_EQ(view_centre_sx(p.x, p.y), sx + 16);
    EXPECT_EQ(p.z, at.z);
}

TEST_F(MapViewerTest, WheelZoomKeepsThePointUnderThePointer) {
    MapViewer viewer(data);
    viewer.go_to_map(sample::start_map, WorldPoint{8000, 8000, 0});
    // Left of and above the middle, so the pointer's offsets are negative.
    viewer.pointer_x = 40;
    viewer.pointer_y = 30;
    const std::int64_t under_x = view_centre_sx(8000, 8000) + 40 - 160;
    const std::int64_t under_y = view_centre_sy(8000, 8000, 0) + 30 - 100;
    viewer.handle_event(wheel(-1));
    viewer.handle_event(wheel(-1));
    ASSERT_EQ(viewer.zoom(), 2);
    EXPECT_EQ(viewer.centre_sx() + (2 * 40 - 320) * 2, under_x);
    EXPECT_EQ(viewer.centre_sy() + (2 * 30 - 200) * 2, under_y);
}

TEST(MapViewerPointer, FrameFollowsDirectionAndDistance) {
    struct Case {
        std::int32_t x, y;
        std::uint32_t frame;
    };
    const Case cases[] = {
        {160, 60, 8},    // straight up, middle distance
        {160, 110, 0},   // near the middle, up
        {160, 120, 4},   // near the middle, down
        {250, 114, 10},  // right
        {70, 114, 14},   // left
        {250, 30, 9},    // up-right
        {70, 170, 13},   // down-left
        {300, 114, 18},  // far right
        {160, 5, 16},    // far up
        {-2000000000, 2000000000, 21},
    };
    for (const Case& c : cases) EXPECT_EQ(MapViewer::pointer_frame(c.x, c.y), c.frame) << c.x << "," << c.y;
}

TEST_F(MapViewerTest, RendersTheRoomStatusAndPointer) {
    MapViewer viewer(data);
    viewer.go_to_map(sample::start_map);
    Surface8 surface(320, 200);
    viewer.render(surface);
    EXPECT_GT(viewer.view().drawn(), 10u);
    // The room lies around the middle of the picture; the status line in the top rows.
    EXPECT_LT(count_index(surface, 0, 60, 40, 260, 160), 200 * 120 / 2);
    EXPECT_GT(200 * 20 - count_index(surface, 0, 0, 0, 200, 20), 20);

    // A press picks the item under the pointer.
    InputEvent press;
    press.type = kInputButtonDown;
    press.button = kButtonLeft;
    for (press.y = 60; press.y < 160 && viewer.picked() == 0; ++press.y)
        for (press.x = 100; press.x < 220 && viewer.picked() == 0; ++press.x) viewer.handle_event(press);
    EXPECT_NE(viewer.picked(), 0);
    EXPECT_EQ(viewer.pointer_x, press.x - 1);

    if (const char* out = std::getenv("VOREN_VIEWER_PNG")) {
        std::vector<std::uint32_t> argb;
        viewer.render(surface);
        surface.to_argb(data.palette8, PaletteTransform{}, argb);
        write_png(out, argb, 320, 200, 2);
    }
}

TEST_F(MapViewerTest, TestPatternShowsPointerFramesAndFontPanel) {
    MapViewer viewer(data);
    viewer.go_to_map(sample::start_map);
    viewer.test_pattern = true;
    viewer.pointer_x = 400;  // off the picture, out of the pattern's way
    Surface8 surface(320, 200);
    viewer.render(surface);
    // The panel's lower part is colour 22 where no text lies.
    EXPECT_GT(count_index(surface, 22, 4, 100, 316, 194), 312 * 94 / 2);
    EXPECT_EQ(count_index(surface, 22, 0, 100, 4, 194), 0);
    // Its top part holds the pointer frames on black.
    const std::int64_t black = count_index(surface, 0, 4, 22, 316, 54);
    EXPECT_GT(black, 0);
    EXPECT_LT(black, 312 * 32);
}

TEST_F(MapViewerTest, ZoomedOutPictureIsDrawnFromTilesAndMOpensTheAtlas) {
    MapViewer viewer(data);
    viewer.go_to_map(sample::start_map);
    viewer.set_zoom(2, 160, 100);
    viewer.tile_budget = -1;
    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0, h = 0;
    testing::internal::CaptureStderr();
    viewer.render_zoomed_out(pixels, w, h);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    ASSERT_EQ(pixels.size(), 640u * 400u);
    EXPECT_EQ(err, "");
    EXPECT_EQ(viewer.tiles_pending(), 0);
    // The status line is drawn at twice the size, and the room's items below it.
    auto drawn = [&](std::size_t from, std::size_t to) {
        return std::count_if(pixels.begin() + static_cast<std::ptrdiff_t>(from),
                             pixels.begin() + static_cast<std::ptrdiff_t>(to),
                             [](std::uint32_t p) { return p != 0xFF000000u; });
    };
    EXPECT_GT(drawn(0, 640 * 30), 0);
    EXPECT_GT(drawn(640 * 100, 640 * 300), 0);

    testing::internal::CaptureStderr();
    viewer.handle_event(key_down('m'));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("atlas: layout derived from the data, "), std::string::npos);
    EXPECT_TRUE(viewer.atlas_mode());
    viewer.handle_event(key_down('m'));
    EXPECT_FALSE(viewer.atlas_mode()) << "the atlas's M closes it again";

    // A click in the atlas opens the map under it at the normal view.
    viewer.handle_event(key_down('m'));
    ASSERT_TRUE(viewer.atlas_mode());
    InputEvent click;
    click.x = 160;
    click.y = 100;
    click.button = kButtonLeft;
    for (std::int32_t type : {kInputButtonDown, kInputButtonUp}) {
        click.type = type;
        viewer.handle_event(click);
    }
    EXPECT_FALSE(viewer.atlas_mode());
    EXPECT_EQ(viewer.zoom(), 0);
    EXPECT_EQ(viewer.map(), sample::start_map);
}

}  // namespace
}  // namespace vr
