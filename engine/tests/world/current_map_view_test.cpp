#include "world/current_map_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/world_view.h"
#include "samples/shape_writer.h"
#include "world/current_map.h"
#include "world/object_table.h"

namespace vr {
namespace {

// Sprites far from their hot spots, to the left, right, above and below it, so that an item well off
// the surface can still show; a shape whose frames would never decode reaches nowhere.
enum ReachShape : std::uint16_t { tall = 1, wide = 2, hanging = 3, small = 4, reach_shapes = 5 };

kit::FrameDesc block(std::int32_t w, std::int32_t h, std::int32_t x_offset, std::int32_t y_offset,
                     std::uint8_t colour) {
    return kit::FrameDesc{w, h, x_offset, y_offset,
                          std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), colour)};
}

struct ReachData {
    ReachData() {
        kit::ShapeArchiveDesc desc;
        desc.set(tall, kit::ShapeDesc{0, 0, {block(6, 300, 3, 299, 10)}});
        desc.set(wide, kit::ShapeDesc{0, 0, {block(260, 4, -20, 2, 20), block(3, 3, 1, 1, 21)}});
        desc.set(hanging, kit::ShapeDesc{0, 0, {block(5, 120, 2, -40, 30)}});
        desc.set(small, kit::ShapeDesc{0, 0, {block(8, 8, 4, 7, 40)}});
        std::string error;
        EXPECT_TRUE(data.shapes.load(kit::shape_archive_bytes(desc), error)) << error;
        for (std::uint16_t s = 1; s < reach_shapes; ++s) {
            TypeFlagRecord r;
            r.bytes[2] = 0x10;  // 32 × 32 × 8
            r.bytes[3] = 0x11;
            data.type_flags.set_record(s, r);
        }
    }
    GameData data;
};

std::uint16_t put(CurrentMap& map, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                  std::uint16_t frame = 0) {
    auto item = std::make_unique<Item>();
    item->shape = shape;
    item->frame = frame;
    item->x = x;
    item->y = y;
    item->z = z;
    const std::uint16_t id = map.table.add(std::move(item));
    map.list_item(id, false);
    return id;
}

// Renders `map` over a fresh surface with listing on; returns the listing and the pixels.
std::string drawn(WorldView& view, const ViewMap& map, const ViewPoint& camera, bool whole_map,
                  const WorldView::Options& base = {}) {
    Surface8 surface(200, 150);
    WorldView::Options options = base;
    options.list_items = true;
    testing::internal::CaptureStdout();
    if (whole_map) {
        std::vector<PlacedItem> all;
        map.collect(all);
        view.render_items(all, surface, camera, WorldView::no_roof, options);
    } else {
        view.render(map, surface, camera, camera, options);
    }
    std::string out = testing::internal::GetCapturedStdout();
    out.append(surface.pixels().begin(), surface.pixels().end());
    return out;
}

TEST(CurrentMapView, RendersWhatTheWholeMapWouldFromTheChunksInView) {
    // Items over a stretch of the map around each camera and far away, on the ground and up to the
    // highest z a glob's item can have: the render, which collects only the chunks in view, draws and
    // lists what drawing every item of the map draws.
    ReachData reach;
    std::mt19937 random(5);
    for (const ViewPoint camera : {ViewPoint{4096, 4096, 0}, ViewPoint{600, 9000, 40},
                                   ViewPoint{30000, 200, 0}, ViewPoint{100, 100, 0}}) {
        CurrentMap map(reach.data);
        for (int n = 0; n < 1500; ++n) {
            const std::int32_t x =
                std::clamp<std::int32_t>(camera.x + static_cast<std::int32_t>(random() % 6000) - 3000, 0,
                                         CurrentMap::max_grid_coordinate);
            const std::int32_t y =
                std::clamp<std::int32_t>(camera.y + static_cast<std::int32_t>(random() % 6000) - 3000, 0,
                                         CurrentMap::max_grid_coordinate);
            const auto shape = static_cast<std::uint16_t>(1 + random() % (reach_shapes - 1));
            put(map, shape, x, y, static_cast<std::int32_t>(random() % 511),
                shape == wide ? random() % 2 : 0);
        }
        for (int n = 0; n < 300; ++n)
            put(map, small, static_cast<std::int32_t>(random() % 32768),
                static_cast<std::int32_t>(random() % 32768), 0);

        const CurrentMapView view_map(map);
        WorldView whole(world_view_data(reach.data));
        WorldView in_view(world_view_data(reach.data));
        const std::string expected = drawn(whole, view_map, camera, true);
        EXPECT_EQ(drawn(in_view, view_map, camera, false), expected) << camera.x << "," << camera.y;
        EXPECT_GT(whole.drawn(), 20u);

        // It left out most of the items scattered over the rest of the map, and kept the map's order.
        std::vector<PlacedItem> all, near;
        view_map.collect(all);
        view_map.collect_in(near, in_view.window({}));
        EXPECT_LT(near.size() + 200, all.size());
        std::size_t at = 0;
        for (const PlacedItem& p : near) {
            while (at < all.size() && all[at].objid != p.objid) ++at;
            ASSERT_LT(at, all.size()) << "out of order: " << p.objid;
        }
    }
}

TEST(CurrentMapView, CharactersComeFromAnywhereWhenHooksMayMoveThem) {
    ReachData reach;
    CurrentMap map(reach.data);
    const ViewPoint camera{4096, 4096, 0};
    put(map, small, 4096, 4096, 0);
    // A character far off: the position hook brings it into view.
    auto far = std::make_unique<Item>();
    far->shape = small;
    far->x = 30000;
    far->y = 30000;
    ASSERT_TRUE(map.table.assign_id(7, std::move(far)));
    map.list_item(7, false);

    const CurrentMapView view_map(map);
    WorldView view(world_view_data(reach.data));
    WorldView::Options options;
    options.position_hook = [](std::uint16_t, std::int32_t& x, std::int32_t& y, std::int32_t&) {
        x = 4096 + 32;
        y = 4096 + 32;
    };
    WorldView whole(world_view_data(reach.data));
    EXPECT_EQ(drawn(view, view_map, camera, false, options), drawn(whole, view_map, camera, true, options));
    EXPECT_EQ(view.drawn(), 2u);

    // Without a hook that may move it, it is not collected at all.
    std::vector<PlacedItem> near;
    view_map.collect_in(near, view.window({}));
    ASSERT_EQ(near.size(), 1u);
    near.clear();
    view_map.collect_in(near, view.window(options));
    EXPECT_EQ(near.size(), 2u);
}

}  // namespace
}  // namespace vr
