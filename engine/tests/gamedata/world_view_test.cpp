#include "gamedata/world_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/blend_table.h"
#include "view_fixture.h"

namespace vr {
namespace {

using test::ViewFixture;
namespace shape = test;

// A map that hands out a fixed list of items and one roof height.
struct ListMap : ViewMap {
    std::vector<PlacedItem> items;
    std::int32_t roof = WorldView::no_roof;
    mutable ViewPoint asked{};
    void collect(std::vector<PlacedItem>& out) const override {
        out.insert(out.end(), items.begin(), items.end());
    }
    std::int32_t roof_cutoff(const ViewPoint& p) const override {
        asked = p;
        return roof;
    }
};

PlacedItem placed(std::uint16_t objid, std::uint16_t shape, std::int32_t x, std::int32_t y,
                  std::int32_t z = 0, std::uint16_t flags = 0, std::uint16_t ext_flags = 0,
                  std::uint16_t frame = 0) {
    return PlacedItem{objid, shape, frame, flags, ext_flags, x, y, z};
}

// The camera point of the scenes below: its screen point is (0, 64); the 200 × 120 surface's centre is
// (100, 60), so a world point (x, y, z) lands on surface pixel (100 + x/4 - y/4, x/8 + y/8 - z - 4).
constexpr ViewPoint scene_camera{256, 256, 0};

// A room: four floor tiles with a crate and a pane of glass on them, the invisible Avatar and another
// invisible item, a wall with a small box wholly behind it, a flipped crate and a ring off the floor.
std::vector<PlacedItem> scene() {
    return {
        placed(10, shape::floor_tile, 192, 192),
        placed(11, shape::floor_tile, 256, 192),
        placed(12, shape::floor_tile, 192, 256),
        placed(13, shape::floor_tile, 256, 256),
        placed(20, shape::crate, 224, 224),
        placed(40, shape::glass, 256, 256),
        placed(1, shape::crate, 192, 192, 0, PlacedItem::flag_invisible),
        placed(22, shape::crate, 256, 192, 0, PlacedItem::flag_invisible),
        placed(30, shape::wall, 512, 224),
        placed(21, shape::ghost, 448, 176),
        placed(23, shape::crate, 160, 320, 0, PlacedItem::flag_flipped),
        placed(60, shape::ring, 128, 384),
    };
}

// Renders `items` over a surface of colour 5 with listing on; returns what was printed.
std::string render_listing(ViewFixture& f, Surface8& surface, const std::vector<PlacedItem>& items,
                           WorldView::Options options = {}) {
    surface.fill(5);
    options.list_items = true;
    testing::internal::CaptureStdout();
    f.view.render_items(items, surface, scene_camera, WorldView::no_roof, options);
    return testing::internal::GetCapturedStdout();
}

TEST(WorldView, SceneIsPaintedInOrderAndListed) {
    ViewFixture f;
    Surface8 surface(200, 120);
    // Floors first (lowest corner sum first), then the ring, which is flat too; the Avatar before the
    // crate in front of it; the glass after the crate it stands before; the rest in the order they came;
    // the box behind the wall and the invisible item 22 not at all.
    EXPECT_EQ(render_listing(f, surface, scene()),
              "paint    0 id    10 shape    1 frame   0 at   192,  192,  0 screen  100,  44\n"
              "paint    1 id    11 shape    1 frame   0 at   256,  192,  0 screen  116,  52\n"
              "paint    2 id    12 shape    1 frame   0 at   192,  256,  0 screen   84,  52\n"
              "paint    3 id    13 shape    1 frame   0 at   256,  256,  0 screen  100,  60\n"
              "paint    4 id    60 shape    6 frame   0 at   128,  384,  0 screen   36,  60\n"
              "paint    5 id     1 shape    2 frame   0 at   192,  192,  0 screen  100,  44\n"
              "paint    6 id    20 shape    2 frame   0 at   224,  224,  0 screen  100,  52\n"
              "paint    7 id    40 shape    4 frame   0 at   256,  256,  0 screen  100,  60 transl\n"
              "paint    8 id    30 shape    3 frame   0 at   512,  224,  0 screen  172,  88\n"
              "paint    9 id    23 shape    2 frame   0 at   160,  320,  0 screen   60,  56 flipped\n");
    EXPECT_EQ(f.view.drawn(), 10u);
    EXPECT_EQ(f.view.roof_z(), WorldView::no_roof);

    // The invisible Avatar is blended over the background; the glass shows the floor through table 2.
    const std::unique_ptr<BlendTable> blend = build_blend_table(f.palette);
    EXPECT_EQ(surface.at(100, 24), (*blend)[20 * 256 + 5]);
    EXPECT_EQ(surface.at(100, 58), 11);
    EXPECT_EQ(surface.at(100, 40), 20);  // the crate over the Avatar
}

TEST(WorldView, PicksTheTopmostOpaquePixel) {
    ViewFixture f;
    Surface8 surface(200, 120);
    f.view.render_items(scene(), surface, scene_camera, WorldView::no_roof, {});
    struct Case {
        const char* what;
        std::int32_t x, y;
        std::uint16_t objid;
    };
    const Case cases[] = {
        {"crate over the Avatar", 100, 40, 20},
        {"Avatar alone", 100, 24, 1},
        {"Avatar through the crate's transparent corner", 97, 30, 1},
        {"floor through glass that is not solid", 100, 58, 13},
        {"wall, not the box wholly behind it", 168, 70, 30},
        {"ring's border", 33, 56, 60},
        {"ring's transparent centre over nothing", 36, 56, 0},
        {"flipped crate: the mirrored corner is transparent", 63, 34, 0},
        {"flipped crate: the other corner is drawn", 57, 34, 23},
        {"outside every outline", 5, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(f.view.pick(c.x, c.y), c.objid) << c.what;
}

TEST(WorldView, CameraAndProjectionTruncateEachQuotient) {
    ViewFixture f;
    Surface8 surface(200, 120);
    // Camera (5, 3, 0): its screen point is ((5-3)/4, (5+3)/8) = (0, 1); an item standing there is at
    // (5/4 - 3/4, 5/8 + 3/8 - 1) = (1, -1), one pixel right of and above the centre.
    f.view.begin(surface, {5, 3, 0}, WorldView::no_roof, {});
    SortRecord r;
    ASSERT_NE(f.view.make_record(placed(70, shape::crate, 5, 3), 70, {}, r), nullptr);
    EXPECT_EQ(r.sxbot, 1);
    EXPECT_EQ(r.sybot, -1);
    // Negative positions truncate toward zero.
    EXPECT_EQ(screen_x_of(-5, 3), -1);
    EXPECT_EQ(screen_y_of(-9, -9, 0), -2);

    // A camera given as a screen point.
    WorldView::Options options;
    options.camera_is_screen = true;
    options.camera_screen_x = 10;
    options.camera_screen_y = -4;
    f.view.begin(surface, {999, 999, 999}, WorldView::no_roof, options);
    ASSERT_NE(f.view.make_record(placed(70, shape::crate, 64, 0), 70, options, r), nullptr);
    EXPECT_EQ(r.sxbot, 16 - 10);
    EXPECT_EQ(r.sybot, 8 + 4);
}

TEST(WorldView, ItemsLeftOut) {
    ViewFixture f;
    Surface8 surface(200, 120);
    const PlacedItem crate = placed(70, shape::crate, 256, 256);
    const auto look_as_hidden = [](std::uint16_t, WorldView::Appearance& a) {
        a.hidden = true;
        return true;
    };
    struct Case {
        const char* what;
        PlacedItem item;
        WorldView::Options options;
        bool drawn;
    };
    WorldView::Options show_editor;
    show_editor.show_editor_items = true;
    WorldView::Options show_invisible;
    show_invisible.show_invisible = true;
    WorldView::Options hide_70;
    hide_70.hidden_id = 70;
    WorldView::Options hide_by_hook;
    hide_by_hook.appearance_hook = look_as_hidden;
    const Case cases[] = {
        {"plain", crate, {}, true},
        {"editor item", placed(70, shape::marker, 256, 256), {}, false},
        {"editor item shown", placed(70, shape::marker, 256, 256), show_editor, true},
        {"hidden id", crate, hide_70, false},
        {"invisible", placed(70, shape::crate, 256, 256, 0, PlacedItem::flag_invisible), {}, false},
        {"invisible shown", placed(70, shape::crate, 256, 256, 0, PlacedItem::flag_invisible), show_invisible,
         true},
        {"hidden by the appearance hook", placed(7, shape::crate, 256, 256), hide_by_hook, false},
        {"the hook is only for characters", placed(300, shape::crate, 256, 256), hide_by_hook, true},
        {"no such shape", placed(70, 400, 256, 256), {}, false},
        {"empty shape entry", placed(70, 0, 256, 256), {}, false},
        {"no such frame", placed(70, shape::crate, 256, 256, 0, 0, 0, 3), {}, false},
        {"just off the left edge", placed(70, shape::crate, 256 - 216, 256 + 216), {}, false},
        {"just on the left edge", placed(70, shape::crate, 256 - 212, 256 + 212), {}, true},
        {"below the bottom edge", placed(70, shape::crate, 256 + 480, 256 + 480, 16), {}, false},
    };
    for (const Case& c : cases) {
        f.view.render_items(std::vector<PlacedItem>{c.item}, surface, scene_camera, WorldView::no_roof,
                            c.options);
        EXPECT_EQ(f.view.drawn(), c.drawn ? 1u : 0u) << c.what;
    }
}

TEST(WorldView, RoofCutOffComesFromTheMapOnlyWhenAsked) {
    ViewFixture f;
    Surface8 surface(200, 120);
    ListMap map;
    map.roof = 40;
    map.items = {placed(70, shape::crate, 256, 256, 40), placed(71, shape::lamp, 224, 224, 48),
                 placed(72, shape::crate, 256, 224, 32)};
    WorldView::Options options;
    f.view.render(map, surface, scene_camera, scene_camera, options);
    EXPECT_EQ(f.view.roof_z(), WorldView::no_roof);
    EXPECT_EQ(f.view.drawn(), 3u);

    options.hide_roofs = true;
    f.view.render(map, surface, scene_camera, {1, 2, 3}, options);
    EXPECT_EQ(f.view.roof_z(), 40);
    EXPECT_EQ(map.asked.x, 1);
    EXPECT_EQ(map.asked.z, 3);
    // The crate at the roof is cut off; the lamp above it has the draw flag; the crate below stays.
    EXPECT_EQ(f.view.drawn(), 2u);
    EXPECT_EQ(f.view.pick(100, 0), 71);
}

TEST(WorldView, HooksAndExtraSprites) {
    ViewFixture f;
    Surface8 surface(200, 120);
    static const RemapTable to_99 = [] {
        RemapTable t{};
        t.fill(99);
        return t;
    }();
    const std::vector<PlacedItem> extra = {placed(0, shape::lamp, 320, 320)};
    std::vector<std::pair<std::uint32_t, std::int32_t>> painted;  // key, anchor surface x
    WorldView::Options options;
    options.extra_sprites = &extra;
    options.position_hook = [](std::uint16_t objid, std::int32_t& x, std::int32_t&, std::int32_t&) {
        if (objid == 7) x += 64;
    };
    options.appearance_hook = [](std::uint16_t objid, WorldView::Appearance& a) {
        if (objid != 7) return false;
        a.shape = shape::ghost;
        a.frame = 1;
        a.see_through = true;
        return true;
    };
    options.remap_hook = [](std::uint16_t objid) { return objid == 8 ? &to_99 : nullptr; };
    options.post_paint = [&](Surface8&, const SortRecord& r, std::int32_t x, std::int32_t) {
        painted.push_back({r.key, x});
    };
    surface.fill(5);
    f.view.render_items(
        std::vector<PlacedItem>{placed(7, shape::crate, 192, 256), placed(8, shape::crate, 64, 64)}, surface,
        scene_camera, WorldView::no_roof, options);
    // Character 7 is drawn as the ghost's second frame, moved 64 in x (16 pixels right), blended;
    // its footprint stays the crate's.
    const SortRecord& moved = f.view.sorter().record(0);
    EXPECT_EQ(moved.shape, shape::ghost);
    EXPECT_EQ(moved.frame, 1);
    EXPECT_EQ(moved.x, 256);
    EXPECT_EQ(moved.ztop, 16);
    const std::unique_ptr<BlendTable> blend = build_blend_table(f.palette);
    EXPECT_EQ(surface.at(100, 52), (*blend)[81 * 256 + 5]);
    EXPECT_EQ(surface.at(100, 6), 99);  // character 8, remapped
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[2],
              (std::pair<std::uint32_t, std::int32_t>{SortRecord::extra_sprite_key | 0, 100 + 0}));
}

TEST(WorldView, AFallenCharacterIsDrawnAndPickedLyingOnItsPoint) {
    ViewFixture f;
    Surface8 surface(200, 160);
    WorldView::Options options;
    options.appearance_hook = [](std::uint16_t, WorldView::Appearance& a) {
        a.fallen = true;
        return true;
    };
    surface.fill(5);
    // The wall's frame (41 wide, 85 tall) stands for a tall figure.
    f.view.render_items(std::vector<PlacedItem>{placed(7, shape::wall, 256, 256)}, surface, scene_camera,
                        WorldView::no_roof, options);
    const SortRecord& r = f.view.sorter().record(0);
    EXPECT_TRUE(r.fallen);
    EXPECT_EQ(r.sx1 - r.sx0, 85);
    EXPECT_EQ(r.sy1 - r.sy0, 41);
    // It lies centred on its point with its lowest row on it.
    EXPECT_EQ(r.sy1, r.sybot);
    EXPECT_EQ(r.sx0, r.sxbot - 42);
    const std::int32_t ax = r.sxbot + 100, ay = r.sybot + 80;
    EXPECT_EQ(surface.at(ax + 30, ay - 5), 30);
    // A pick finds it where it lies within its box.
    EXPECT_EQ(surface.at(ax - 6, ay - 8), 30);
    EXPECT_EQ(f.view.pick(ax - 6, ay - 8), 7);
    // Where the upright figure's head would be, nothing is drawn or picked.
    EXPECT_EQ(surface.at(ax, ay - 70), 5);
    EXPECT_EQ(f.view.pick(ax, ay - 70), 0);
}

TEST(WorldView, EmptyViewDrawsAndPicksNothing) {
    ViewFixture f;
    Surface8 surface(200, 120);
    ListMap map;
    f.view.render(map, surface, scene_camera, scene_camera, {});
    EXPECT_EQ(f.view.drawn(), 0u);
    EXPECT_EQ(f.view.pick(100, 60), 0);
}

// A render over a cleared surface may take the last one's pixels: whatever changed between renders,
// each picture is the one a view drawing everything afresh makes.
TEST(WorldView, RendersOverAClearedSurfaceDrawWhatChanged) {
    ViewFixture f;
    WorldView fresh{WorldViewData{f.shapes, f.type_flags, f.palette, f.xform}};
    Surface8 surface(200, 120), expected(200, 120);
    std::vector<PlacedItem> items = scene();
    items.push_back(placed(8, shape::crate, 64, 64));
    RemapTable recolour{};
    for (std::size_t i = 0; i < recolour.size(); ++i) recolour[i] = static_cast<std::uint8_t>(i);
    WorldView::Options options;
    options.remap_hook = [&recolour](std::uint16_t objid) { return objid == 8 ? &recolour : nullptr; };
    std::int32_t clip_left = 0;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"the first render", [] {}},
        {"the same scene", [] {}},
        {"a crate moved", [&] { items[4].x += 32; }},
        {"a frame changed", [&] { items[9].frame = 1; }},
        {"a remap table changed in place", [&] { recolour[20] = 77; }},
        {"a shape replaced",
         [&] {
             std::string error;
             EXPECT_TRUE(
                 f.shapes.set_shape(shape::crate, kit::shape_bytes({0, 0, {test::box_frame(16, 90)}}), error))
                 << error;
         }},
        {"a narrower clip", [&] { clip_left = 50; }},
        {"the same scene again", [] {}},
    };
    for (const Step& step : steps) {
        step.change();
        for (Surface8* s : {&surface, &expected}) {
            s->fill(0);
            s->set_clip(clip_left, 0, 200, 120);
        }
        options.cleared_surface = true;
        f.view.render_items(items, surface, scene_camera, WorldView::no_roof, options);
        options.cleared_surface = false;
        fresh.render_items(items, expected, scene_camera, WorldView::no_roof, options);
        EXPECT_TRUE(std::equal(surface.pixels().begin(), surface.pixels().end(), expected.pixels().begin()))
            << step.what;
    }
}

// A camera that walks over a busy room, with items changing as it goes: a view that clears its own
// surface draws from the last picture, and every frame is the one a view drawing everything makes.
TEST(WorldView, AMovingCameraDrawsWhatAFreshViewDraws) {
    ViewFixture f;
    WorldView fresh{WorldViewData{f.shapes, f.type_flags, f.palette, f.xform}};
    std::vector<PlacedItem> items;
    std::uint16_t id = 100;
    for (std::int32_t y = 0; y <= 1024; y += 64) {
        for (std::int32_t x = 0; x <= 1024; x += 64) {
            items.push_back(placed(id++, shape::floor_tile, x, y));
            const std::int32_t k = (x / 64 * 7 + y / 64 * 3) % 11;
            if (k == 0) items.push_back(placed(id++, shape::crate, x - 16, y - 16, 0, k % 2 ? PlacedItem::flag_flipped : 0));
            if (k == 3) items.push_back(placed(id++, shape::glass, x - 8, y - 24, 0));
            if (k == 5) items.push_back(placed(id++, shape::crate, x, y, 16, PlacedItem::flag_flipped));
            if (k == 7 && x % 256 == 0) items.push_back(placed(id++, shape::wall, x, y - 32));
        }
    }
    items.push_back(placed(8, shape::ghost, 512, 512));
    RemapTable recolour{};
    for (std::size_t i = 0; i < recolour.size(); ++i) recolour[i] = static_cast<std::uint8_t>(i);
    WorldView::Options options;
    options.remap_hook = [&recolour](std::uint16_t objid) { return objid == 8 ? &recolour : nullptr; };
    ViewPoint camera{512, 512, 0};
    struct Step {
        const char* what;
        std::int32_t dx, dy;  // the camera's move in world units
        std::function<void()> change;
    };
    const auto nothing = [] {};
    const std::vector<Step> steps = {
        {"the first frame", 0, 0, nothing},
        {"a pixel right", 4, 0, nothing},
        {"a pixel left", -4, 0, nothing},
        {"down the screen", 8, 8, nothing},
        {"up and left", -36, 20, nothing},
        {"a crate moved as the camera moves", 12, 0, [&] { items[1].x += 20; }},
        {"the character's frame changed", 0, 0, [&] { items.back().frame = 1; }},
        {"an item came", -8, 0, [&] { items.push_back(placed(9, shape::crate, 520, 530, 8)); }},
        {"an item left", 4, -4, [&] { items.erase(items.begin() + 40); }},
        {"a remap table changed in place", 4, 0, [&] { recolour[80] = 3; recolour[81] = 4; }},
        {"a jump past the surface", 2000, 0, nothing},
        {"a jump back", -2000, 0, nothing},
        {"many items changed", 4, 4, [&] { for (std::size_t i = 0; i < items.size(); i += 3) items[i].x += 4; }},
        {"standing still", 0, 0, nothing},
    };
    Surface8 surface(160, 100), expected(160, 100);
    for (const Step& step : steps) {
        step.change();
        camera.x += step.dx;
        camera.y += step.dy;
        surface.fill(7);  // the view clears what it was left
        options.clear_first = true;
        f.view.render_items(items, surface, camera, WorldView::no_roof, options);
        expected.fill(0);
        options.clear_first = false;
        fresh.render_items(items, expected, camera, WorldView::no_roof, options);
        EXPECT_TRUE(std::equal(surface.pixels().begin(), surface.pixels().end(), expected.pixels().begin()))
            << step.what;
        EXPECT_EQ(f.view.drawn(), fresh.drawn()) << step.what;
    }
}

// Every field of a record, the sorter's too, for comparing two renders' records.
std::vector<std::int64_t> fields_of(const SortRecord& r) {
    std::vector<std::int64_t> v = {r.key,      r.objid,      r.shape,    r.frame,       r.flipped,  r.fallen,
                                   r.x,        r.y,          r.z,        r.xleft,       r.yfar,     r.ztop,
                                   r.sxleft,   r.sxright,    r.sxtop,    r.sytop,       r.sxbot,    r.sybot,
                                   r.sx0,      r.sy0,        r.sx1,      r.sy1,         r.flat,     r.big_square,
                                   r.thin_x,   r.thin_y,     r.occludes, r.solid,       r.draw,     r.roof,
                                   r.land,     r.fixed,      r.noisy,    r.translucent, r.animated, r.occluded,
                                   r.paint_state, r.paint_number};
    v.insert(v.end(), r.dependencies.begin(), r.dependencies.end());
    return v;
}

// A view renders frame after frame, making each record where the sorter keeps it: whatever the frames
// before left there, and whatever changed since (the camera, the items, a type flag edited in place),
// each render's records are those a fresh view makes.
TEST(WorldView, EachRenderMakesTheRecordsOfAFreshView) {
    ViewFixture f;
    Surface8 surface(200, 120);
    // The scene without the invisible Avatar: blending it would build each fresh view a blend table.
    const auto scene_items = [] {
        std::vector<PlacedItem> v = scene();
        std::erase_if(v, [](const PlacedItem& p) { return p.objid == 1; });
        return v;
    };
    std::vector<PlacedItem> items = scene_items();
    ViewPoint camera = scene_camera;
    WorldView::Options options;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"the first render", [] {}},
        {"the camera moved", [&] { camera.x += 4; }},
        {"the camera moved back", [&] { camera.x -= 4; }},
        {"items left", [&] { items.erase(items.begin(), items.begin() + 5); }},
        {"items came back and more", [&] {
             items = scene_items();
             items.push_back(placed(24, shape::crate, 320, 320, 16));
         }},
        {"an item hidden", [&] { options.hidden_id = 20; }},
        {"an item moved and another's frame changed", [&] {
             items[2].x += 32;
             items[7].frame = 1;
         }},
        {"a hook moves a character", [&] {
             options.position_hook = [](std::uint16_t id, std::int32_t& x, std::int32_t&, std::int32_t&) {
                 if (id == 21) x += 64;
             };
         }},
        {"the hook is gone", [&] { options.position_hook = nullptr; }},
        {"the same again, the camera moved", [&] { camera.y += 8; }},
        {"crates edited to be translucent and flat", [&] {
             TypeFlagRecord crate = f.type_flags.lookup(shape::crate);
             crate.bytes[1] |= 0x08;
             crate.bytes[3] &= 0x0F;
             ASSERT_TRUE(f.type_flags.set_record(shape::crate, crate));
         }},
    };
    for (const Step& step : steps) {
        step.change();
        f.view.render_items(items, surface, camera, WorldView::no_roof, options);
        WorldView fresh{WorldViewData{f.shapes, f.type_flags, f.palette, f.xform}};
        Surface8 fresh_surface(200, 120);
        fresh.render_items(items, fresh_surface, camera, WorldView::no_roof, options);
        ASSERT_EQ(f.view.sorter().size(), fresh.sorter().size()) << step.what;
        EXPECT_EQ(f.view.drawn(), fresh.drawn()) << step.what;
        for (std::size_t i = 0; i < fresh.sorter().size(); ++i) {
            const auto index = static_cast<std::int32_t>(i);
            EXPECT_EQ(fields_of(f.view.sorter().record(index)), fields_of(fresh.sorter().record(index)))
                << step.what << ", record " << i;
        }
    }
    // The edit was seen: the crates' records are translucent and flat now.
    bool crate_seen = false;
    for (std::size_t i = 0; i < f.view.sorter().size(); ++i) {
        const SortRecord& r = f.view.sorter().record(static_cast<std::int32_t>(i));
        if (r.shape != shape::crate) continue;
        crate_seen = true;
        EXPECT_TRUE(r.translucent && r.flat && !r.occludes);
    }
    EXPECT_TRUE(crate_seen);
}

}  // namespace
}  // namespace vr
