// Map tiles: drawing from the tile pyramid under deadlines, the stand-ins, the cache's budget and the
// drops, with a clock the tests move themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "atlas/map_tiles.h"
#include "atlas_fixture.h"
#include "layout_sample_data.h"

namespace vr {
namespace {

constexpr std::uint32_t kRoomMap = 3;    // the sample game's walled room
constexpr std::uint32_t kOtherMap = 40;  // the layout sample's root
constexpr std::uint32_t kEmptyMap = 99;
constexpr std::int32_t kW = 320, kH = 200;
// Opaque and non-zero, so a buffer of zeros counts as painted until draw fills it. A painted() of
// 0 after a draw therefore also shows that the background was written.
constexpr std::uint32_t kBack = 0xFF102030;
// The room's middle on the screen: world (4480, 4544).
constexpr std::int64_t kRoomX = (4480 - 4544) / 4, kRoomY = (4480 + 4544) / 8;

// Tests share one MapTiles and one pixel buffer between draws, so tiles cached by an earlier draw
// stay available to a later one in the same test.
class MapTilesTest : public testing::Test {
protected:
    // The clock reads now through this, so a deadline of now - 1 (999 against 1000) has already
    // passed and no test depends on real time.
    MapTilesTest() { tiles.clock = [this] { return now; }; }

    // Returns the number of tiles the frame wanted and did not get; 0 means that the frame is
    // complete.
    std::int32_t draw(std::uint32_t map, std::int32_t zoom, double deadline, std::uint32_t background = kBack) {
        const TilePlacement p{map, 0, 0};
        return tiles.draw({&p, 1}, zoom, kRoomX, kRoomY, pixels, deadline, kW, kH, background);
    }
    // Only meaningful with the background that was passed to the last draw, since a pixel counts
    // when it differs from it.
    std::int64_t painted(std::uint32_t background = kBack) const {
        return std::count_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != background; });
    }

    const GameData& data = test::layout_sample_data();
    MapTiles tiles{data};
    double now = 1000;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH, 0);
};

TEST_F(MapTilesTest, AMapWithoutItemsRequestsNothing) {
    // The deadline has already passed, so 0 missing tiles means that none was wanted, not that
    // they were rendered in time.
    EXPECT_EQ(draw(kEmptyMap, 2, now - 1), 0);
    EXPECT_EQ(painted(), 0);
    EXPECT_EQ(tiles.tile_count(), 0u);
    EXPECT_EQ(tiles.renders, 0);
    EXPECT_FALSE(tiles.map_bounds(kEmptyMap).has_content);
}

TEST_F(MapTilesTest, APastDeadlineDrawsOnlyWhatIsCachedOrCoarser) {
    const std::int32_t missing = draw(kRoomMap, 0, now - 1);
    EXPECT_GT(missing, 0);
    EXPECT_EQ(painted(), 0) << "nothing cached yet";
    EXPECT_EQ(tiles.renders, 0);

    // Zoom 1 makes no zoom-0 tile; with no time left zoom 0 draws the zoom-1 tiles magnified instead.
    EXPECT_EQ(draw(kRoomMap, 1, kNoDeadline), 0);
    const std::int64_t renders = tiles.renders;
    EXPECT_EQ(draw(kRoomMap, 0, now - 1), missing) << "the same tiles are still missing";
    EXPECT_EQ(tiles.renders, renders);
    EXPECT_GT(painted(), 0);
}

TEST_F(MapTilesTest, AnInfiniteDeadlineLeavesNoHole) {
    for (std::int32_t zoom : {0, 1, 3}) {
        EXPECT_EQ(draw(kRoomMap, zoom, kNoDeadline), 0) << zoom;
        EXPECT_GT(painted(), 0) << zoom;
        // A draw of cached tiles renders nothing more.
        const std::int64_t renders = tiles.renders;
        // With the deadline past nothing can be rendered, so 0 missing tiles shows that all of
        // them came from the cache.
        EXPECT_EQ(draw(kRoomMap, zoom, now - 1), 0) << zoom;
        EXPECT_EQ(tiles.renders, renders);
    }
    // Between the room's items the transparent background shows through.
    EXPECT_EQ(draw(kRoomMap, 0, kNoDeadline, 0), 0);
    EXPECT_GT(painted(0), 0);
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0u), 0);
}

TEST_F(MapTilesTest, TheRenderFlagDropsEverythingOnlyWhenItChanges) {
    draw(kRoomMap, 1, kNoDeadline);
    const std::size_t cached = tiles.tile_count();
    ASSERT_GT(cached, 0u);
    // The flag starts out false, so this call changes nothing and must keep the cache.
    tiles.set_render_flag(false);
    EXPECT_EQ(tiles.tile_count(), cached);
    tiles.set_render_flag(true);
    EXPECT_EQ(tiles.tile_count(), 0u);
    EXPECT_EQ(tiles.bytes(), 0);
    const std::int64_t renders = tiles.renders;
    draw(kRoomMap, 1, kNoDeadline);
    EXPECT_GT(tiles.renders, renders);
}

TEST_F(MapTilesTest, AChangedFootprintDropsExactlyThatMapsTiles) {
    const TilePlacement both[] = {{kRoomMap, 0, 0}, {kOtherMap, 0, 0}};
    tiles.draw(both, 2, kRoomX, kRoomY, pixels, kNoDeadline, kW, kH, kBack);
    // Probes a fixed 16 by 16 window of zoom-2 tiles around the origin; find_tile only looks up,
    // so counting creates no tile.
    auto cached = [&](std::uint32_t map) {
        std::int32_t n = 0;
        for (std::int32_t ty = -8; ty < 8; ++ty)
            for (std::int32_t tx = -8; tx < 8; ++tx) n += tiles.find_tile(map, 2, tx, ty) != nullptr;
        return n;
    };
    const std::int32_t room = cached(kRoomMap), other = cached(kOtherMap);
    ASSERT_GT(room, 0);
    ASSERT_GT(other, 0);

    tiles.set_footprint(kRoomMap, ChunkMask{});
    EXPECT_EQ(cached(kRoomMap), room) << "the mask already stored";
    ChunkMask hide_all;
    // Sets every bit of the mask, one for each of the 64 * 64 = 4096 chunks counted below.
    hide_all.fill(~std::uint64_t{0});
    tiles.set_footprint(kRoomMap, hide_all);
    EXPECT_EQ(cached(kRoomMap), 0);
    EXPECT_EQ(cached(kOtherMap), other);
    EXPECT_EQ(tiles.hidden_chunk_count(kRoomMap), 64 * 64);
    // With every chunk hidden the room has nothing left to show.
    EXPECT_EQ(draw(kRoomMap, 2, kNoDeadline), 0);
    EXPECT_EQ(painted(), 0);
}

TEST_F(MapTilesTest, ASmallBudgetKeepsTheTilesOfTheCurrentZoom) {
    EXPECT_EQ(draw(kRoomMap, 1, kNoDeadline), 0);
    EXPECT_EQ(draw(kRoomMap, 0, kNoDeadline), 0);
    // The reference frame: the same two draws in the same order, made by a cache that keeps its
    // default budget.
    const std::vector<std::uint32_t> full = pixels;

    MapTiles small(data);
    // With a budget of 0 any tile that holds pixels is over budget, so only the protection of the
    // current frame's tiles can keep the picture whole.
    small.budget = 0;
    const TilePlacement p{kRoomMap, 0, 0};
    EXPECT_EQ(small.draw({&p, 1}, 1, kRoomX, kRoomY, pixels, kNoDeadline, kW, kH, kBack), 0);
    EXPECT_EQ(small.draw({&p, 1}, 0, kRoomX, kRoomY, pixels, kNoDeadline, kW, kH, kBack), 0);
    EXPECT_EQ(pixels, full) << "no tile of the frame was given up";
    // Every tile left holding pixels is one of zoom 0: the zoom-1 tiles, older and new, are gone.
    for (std::int32_t ty = -8; ty < 16; ++ty)
        for (std::int32_t tx = -8; tx < 8; ++tx) {
            const MapTile* t = small.find_tile(kRoomMap, 1, tx, ty);
            EXPECT_TRUE(!t || t->empty) << tx << "," << ty;
        }
    // The tiles of the last frame outweigh the budget: the cache stays above 0 bytes rather than
    // drop them.
    EXPECT_GT(small.bytes(), 0);
}

TEST_F(MapTilesTest, AZoomThreeTileIsBuiltFromSixteenBlockRenders) {
    test::AtlasData d;
    std::vector<kit::MapItemDesc> rocks;
    // One rock in each chunk of the map, 9 units in from its corner, so that no block under the
    // tested tile is empty.
    for (std::int32_t cy = 0; cy < 64; ++cy)
        for (std::int32_t cx = 0; cx < 64; ++cx) rocks.push_back(test::item(test::shape::rock, cx * 512 + 9, cy * 512 + 9));
    d.set_maps({{1, rocks}});
    MapTiles grid(d.data);
    // Zoom-3 tile (0, 1) spans 4 by 4 blocks of 512, here x 0 to 3 and y 4 to 7. The count of 16
    // below only holds if each of them has content, so that is asserted first.
    for (std::int32_t ty = 4; ty < 8; ++ty)
        for (std::int32_t tx = 0; tx < 4; ++tx)
            ASSERT_TRUE(grid.has_content_in(1, tx * 512, ty * 512, 512, 512)) << tx << "," << ty;
    EXPECT_TRUE(grid.ensure_tile(1, 3, 0, 1, kNoDeadline));
    EXPECT_EQ(grid.renders, 16);
    ASSERT_NE(grid.find_tile(1, 3, 0, 1), nullptr);

    // A tile over nothing still succeeds and is stored with its empty flag set, which lets later
    // lookups answer without a render.
    EXPECT_TRUE(grid.ensure_tile(1, 3, -20, -20, kNoDeadline));
    EXPECT_EQ(grid.renders, 16) << "nothing under empty coverage is rendered";
    EXPECT_TRUE(grid.find_tile(1, 3, -20, -20)->empty);
}

TEST_F(MapTilesTest, TileKeysSeparateMapsZoomsAndNegativeCoordinates) {
    EXPECT_NE(MapTiles::tile_key(1, 0, -1, 0), MapTiles::tile_key(1, 0, 0, 0));
    EXPECT_NE(MapTiles::tile_key(1, 0, 0, -1), MapTiles::tile_key(1, 0, -1, 0));
    EXPECT_NE(MapTiles::tile_key(1, 1, 0, 0), MapTiles::tile_key(1, 0, 0, 0));
    EXPECT_NE(MapTiles::tile_key(2, 0, 0, 0), MapTiles::tile_key(1, 0, 0, 0));
    // Both coordinates are offset by 1 << 23, one of them shifted up by 24 bits, which gives bits
    // 23 and 47 for tile (0, 0). Coordinate -1 thus becomes 0x7FFFFF and stays within its own 24
    // bits.
    EXPECT_EQ(MapTiles::tile_key(0, 0, 0, 0), (std::uint64_t{1} << 47) | (std::uint64_t{1} << 23));
}

// A view far from the map, as a wide export of a far group gives, orders its requests without
// overflowing the squared distance.
TEST_F(MapTilesTest, FarTilesAreOrderedWithoutOverflow) {
    constexpr std::int32_t wide = 1 << 23;
    // One row is enough, but it must be very wide for the view to reach the map at all; the tile
    // count below confirms that tiles were requested.
    std::vector<std::uint32_t> strip(wide, 0);
    const TilePlacement far{kRoomMap, INT32_MAX - 20000, 0};
    EXPECT_EQ(tiles.draw({&far, 1}, 10, INT32_MIN, kRoomY, strip, kNoDeadline, wide, 1, kBack), 0);
    EXPECT_GT(tiles.tile_count(), 0u);
}

}  // namespace
}  // namespace vr
