// The atlas placement grid: placing components, counting blocked chunks and finding a free spot.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "atlas/placement_grid.h"

namespace vr {
namespace {

MapFootprint chunks(std::initializer_list<std::pair<std::int32_t, std::int32_t>> cells, std::uint32_t items = 1) {
    MapFootprint fp;
    for (auto [cx, cy] : cells)
        for (std::uint32_t i = 0; i < items; ++i)
            fp.add(static_cast<std::uint32_t>(cx * 512), static_cast<std::uint32_t>(cy * 512), 0);
    return fp;
}

AtlasComponent component(MapFootprint fp, std::string note = "") {
    AtlasComponent c;
    c.footprint = std::move(fp);
    c.note = std::move(note);
    return c;
}

TEST(PlacementGrid, KeysAndChunkOffsets) {
    EXPECT_EQ(chunk_key(0, 0), 100000LL * 1000000 + 100000);
    EXPECT_EQ(chunk_key(-3, 7), 99997LL * 1000000 + 100007);
    struct Case {
        std::int32_t world, chunks;
    };
    for (const Case c : {Case{0, 0}, {255, 0}, {256, 1}, {-256, -1}, {-255, 0}, {768, 2}, {-1280, -3}, {-1279, -2}})
        EXPECT_EQ(chunk_offset(c.world), c.chunks) << c.world;
}

TEST(PlacementGrid, PlacingWritesTheComponentAndKeepsTheLargestCountPerChunk) {
    for (bool five_first : {true, false}) {
        std::vector<AtlasComponent> cs = {component(chunks({{10, 10}}, 5)),
                                          component(chunks({{9, 9}}, 2), "maps 1 and 2 share coordinates")};
        PlacementGrid grid(cs);
        // The second lies one chunk further, so both land on atlas chunk (10, 10).
        const std::size_t order[2][2] = {{0, 1}, {1, 0}};
        for (std::size_t i : order[five_first ? 0 : 1])
            grid.place_component(i, i == 0 ? 0 : 512, i == 0 ? 0 : 400, "placed", PlacementSource::data);
        EXPECT_EQ(grid.density(chunk_key(10, 10)), 5);
        EXPECT_EQ(grid.density(chunk_key(9, 9)), -1);
        EXPECT_TRUE(cs[1].placed);
        EXPECT_EQ(cs[1].dx, 512);
        EXPECT_EQ(cs[1].dy, 400);
        EXPECT_EQ(cs[1].source, PlacementSource::data);
        EXPECT_EQ(cs[0].note, "placed");
        EXPECT_EQ(cs[1].note, "placed; maps 1 and 2 share coordinates");
    }
}

TEST(PlacementGrid, CountsBlockedChunksWithinTheMargin) {
    std::vector<AtlasComponent> cs = {component(chunks({{20, 20}}))};
    PlacementGrid grid(cs);
    grid.place_component(0, 0, 0, "root", PlacementSource::data);
    const MapFootprint three = chunks({{10, 10}, {11, 10}, {12, 10}});
    EXPECT_EQ(grid.count_blocked_chunks(three, 10, 10, 0, 10), 1);  // (20, 20) itself
    EXPECT_EQ(grid.count_blocked_chunks(three, 8, 10, 0, 10), 1);
    EXPECT_EQ(grid.count_blocked_chunks(three, 8, 10, 2, 10), 3);
    EXPECT_EQ(grid.count_blocked_chunks(three, 8, 10, 2, 2), 2);  // stops at the limit
    EXPECT_EQ(grid.count_blocked_chunks(three, 8, 13, 2, 10), 0);
    EXPECT_EQ(grid.count_blocked_chunks(three, 10, 10, -1, 10), 0);
    EXPECT_EQ(grid.count_blocked_chunks(MapFootprint{}, 10, 10, 2, 10), 0);
}

TEST(PlacementGrid, FindsTheFirstFreeSpotRingByRing) {
    const MapFootprint one = chunks({{0, 0}});
    std::vector<AtlasComponent> none;
    PlacementGrid empty(none);
    std::int32_t cx = 17;
    std::int32_t cy = -4;
    empty.find_free_spot(one, cx, cy);
    EXPECT_EQ(cx, 17);
    EXPECT_EQ(cy, -4);

    std::vector<AtlasComponent> cs = {component(chunks({{32, 32}}))};
    PlacementGrid grid(cs);
    grid.place_component(0, 0, 0, "root", PlacementSource::data);
    struct Case {
        std::int32_t cx, cy, want_x, want_y;
    };
    const Case cases[] = {
        {29, 29, 29, 29},  // 3 chunks off occupied ground: free, not moved
        {35, 32, 35, 32},
        {30, 30, 29, 29},  // 2 chunks off: the first candidate of ring 1, (cx - 1, cy - 1)
        {33, 30, 32, 29},  // ring 1 from its top-left corner along the top edge: (32, 29) is 3 rows off
        {32, 32, 29, 29},  // on it: rings 1 and 2 lie within 2 chunks, ring 3's first candidate
    };
    for (const Case& c : cases) {
        cx = c.cx;
        cy = c.cy;
        grid.find_free_spot(one, cx, cy);
        EXPECT_EQ(cx, c.want_x) << c.cx << "," << c.cy;
        EXPECT_EQ(cy, c.want_y) << c.cx << "," << c.cy;
    }
}

// A spot is free when no chunk of the footprint has occupied ground within 2 chunks: on a crowded
// plane the spot found is the first of the rings for which the margin count finds no blocked chunk.
// Small footprints near the origin, and wide ones reaching both edges of a map's 64 chunks placed
// far to either side, so that the grid's words are cut at every shift and on both sides of zero.
TEST(PlacementGrid, TheFreeSpotIsTheFirstOneTheMarginCountClears) {
    struct Case {
        std::int32_t span, max_chunks, components, start_range;
    };
    for (const Case& k : {Case{10, 12, 40, 40}, Case{64, 150, 25, 400}}) {
        std::mt19937 rng(21);
        const auto footprint = [&] {
            MapFootprint fp;
            const std::int32_t x0 = static_cast<std::int32_t>(rng() % (65 - k.span)),
                               y0 = static_cast<std::int32_t>(rng() % (65 - k.span));
            for (int i = 0, n = 1 + static_cast<int>(rng() % k.max_chunks); i < n; ++i)
                fp.add(static_cast<std::uint32_t>((x0 + rng() % k.span) * 512),
                       static_cast<std::uint32_t>((y0 + rng() % k.span) * 512), 0);
            return fp;
        };
        std::vector<AtlasComponent> cs;
        for (int i = 0; i < k.components; ++i) cs.push_back(component(footprint()));
        PlacementGrid grid(cs);
        for (std::size_t i = 0; i < cs.size(); ++i) {
            const MapFootprint& fp = cs[i].footprint;
            std::int32_t cx = static_cast<std::int32_t>(rng() % k.start_range) - k.start_range / 2,
                         cy = static_cast<std::int32_t>(rng() % k.start_range) - k.start_range / 2;
            std::int32_t want_x = cx, want_y = cy;
            const auto clear = [&](std::int32_t x, std::int32_t y) {
                return grid.count_blocked_chunks(fp, x, y, 2, 1) == 0;
            };
            if (!clear(cx, cy)) {
                bool found = false;
                for (std::int32_t r = 1; r <= 399 && !found; ++r)
                    for (std::int32_t b = -r; b < r && !found; ++b) {
                        const std::int32_t candidates[4][2] = {
                            {cx + b, cy - r}, {cx + r, cy + b}, {cx - b, cy + r}, {cx - r, cy - b}};
                        for (const auto& c : candidates)
                            if (!found && clear(c[0], c[1])) {
                                want_x = c[0];
                                want_y = c[1];
                                found = true;
                            }
                    }
            }
            grid.find_free_spot(fp, cx, cy);
            EXPECT_EQ(cx, want_x) << "span " << k.span << ", component " << i;
            EXPECT_EQ(cy, want_y) << "span " << k.span << ", component " << i;
            grid.place_component(i, cx * 512, cy * 512, "placed", PlacementSource::manual);
        }
    }
}

}  // namespace
}  // namespace vr
