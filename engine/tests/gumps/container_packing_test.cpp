#include "gumps/container_packing.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>

#include "gumps/overlap_layout.h"

namespace vr {
namespace {

// Frames made for the tests; a deque keeps their addresses while more are added.
struct Frames {
    std::deque<ShapeFrame> frames;
    PackItem solid(std::int32_t w, std::int32_t h) {
        return item(w, h, std::vector<std::uint8_t>(std::size_t(w * h), 1));
    }
    PackItem empty(std::int32_t w, std::int32_t h) {
        return item(w, h, std::vector<std::uint8_t>(std::size_t(w * h), ShapeFrame::transparent));
    }
    PackItem item(std::int32_t w, std::int32_t h, std::vector<std::uint8_t> pixels) {
        ShapeFrame& f = frames.emplace_back();
        f.width = w;
        f.height = h;
        f.pixels = std::move(pixels);
        PackItem p;
        p.frame = &f;
        p.width = w;
        p.height = h;
        return p;
    }
};

std::vector<std::size_t> identity(std::size_t n) {
    std::vector<std::size_t> v(n);
    std::iota(v.begin(), v.end(), std::size_t{0});
    return v;
}

TEST(ContainerPacking, TriesLayoutsFromTheTidiest) {
    Frames f;
    EXPECT_EQ(pack_container({}, 10, 10).layout, pack_layout::shelf);
    EXPECT_EQ(pack_container({}, 10, 10).gap, 2);

    PackResult one = pack_container({f.solid(5, 5)}, 20, 20);
    EXPECT_EQ(one.layout, pack_layout::shelf);
    EXPECT_EQ(one.gap, 2);
    EXPECT_EQ(one.x[0], 0);
    EXPECT_EQ(one.y[0], 0);

    // Three 10-wide items: with gap 2 they need 34 pixels, with gap 1 only 32.
    const std::vector<PackItem> three{f.solid(10, 5), f.solid(10, 5), f.solid(10, 5)};
    PackResult roomy = pack_container(three, 34, 5);
    EXPECT_EQ(roomy.layout, pack_layout::shelf);
    EXPECT_EQ(roomy.gap, 2);
    EXPECT_EQ(roomy.x, (std::vector<std::int32_t>{0, 12, 24}));
    PackResult tight = pack_container(three, 32, 5);
    EXPECT_EQ(tight.layout, pack_layout::shelf);
    EXPECT_EQ(tight.gap, 1);
    EXPECT_EQ(tight.x, (std::vector<std::int32_t>{0, 11, 22}));
    EXPECT_EQ(tight.order, (std::vector<std::size_t>{0, 1, 2}));

    // A tall item then two short ones: the shelf wastes the space under the first short one,
    // first-fit fills it.
    const std::vector<PackItem> mixed{f.solid(10, 10), f.solid(10, 4), f.solid(10, 4)};
    PackResult fit = pack_container(mixed, 21, 10);
    EXPECT_EQ(fit.layout, pack_layout::first_fit);
    EXPECT_EQ(fit.gap, 1);
    EXPECT_EQ(fit.x, (std::vector<std::int32_t>{0, 11, 11}));
    EXPECT_EQ(fit.y, (std::vector<std::int32_t>{0, 0, 5}));
}

TEST(ContainerPacking, FirstFitScansRowsOrColumns) {
    Frames f;
    const std::vector<PackItem> items{f.solid(4, 4), f.solid(4, 4), f.solid(4, 4)};
    std::vector<PackRect> rects;
    ASSERT_TRUE(pack_first_fit(items, identity(3), 9, 9, 1, false, rects));
    EXPECT_EQ(rects[1].x, 5);
    EXPECT_EQ(rects[1].y, 0);
    EXPECT_EQ(rects[2].x, 0);
    EXPECT_EQ(rects[2].y, 5);
    ASSERT_TRUE(pack_first_fit(items, identity(3), 9, 9, 1, true, rects));
    EXPECT_EQ(rects[1].x, 0);
    EXPECT_EQ(rects[1].y, 5);
    EXPECT_FALSE(pack_first_fit(items, identity(3), 8, 8, 1, false, rects));
    EXPECT_FALSE(pack_first_fit({f.solid(10, 1)}, identity(1), 9, 9, 0, false, rects));
}

TEST(ContainerPacking, DenseTakesTheTightestRectangleThenTheTopThenTheLeft) {
    Frames f;
    std::vector<PackRect> rects;
    // After a 4x4 item in a 10x4 area, the free space is the 6x4 strip on the right.
    ASSERT_TRUE(pack_dense({f.solid(4, 4), f.solid(6, 4)}, identity(2), 10, 4, 0, rects));
    EXPECT_EQ(rects[1].x, 4);
    // In a 8x8 area after a 4x4 item the pieces right of it and below it leave equal room for a
    // 4x4 item: the upper one wins.
    ASSERT_TRUE(pack_dense({f.solid(4, 4), f.solid(4, 4), f.solid(4, 4), f.solid(4, 4)}, identity(4), 8, 8, 0,
                           rects));
    EXPECT_EQ(rects[1].x, 4);
    EXPECT_EQ(rects[1].y, 0);
    EXPECT_EQ(rects[2].x, 0);
    EXPECT_EQ(rects[2].y, 4);
    EXPECT_EQ(rects[3].x, 4);
    EXPECT_EQ(rects[3].y, 4);
    EXPECT_FALSE(pack_dense({f.solid(4, 4), f.solid(4, 4)}, identity(2), 7, 4, 0, rects));
}

TEST(ContainerPacking, OverlapPlacesEverythingAndReportsCrowding) {
    Frames f;
    // Too wide for any rectangle layout: x is 0 and the part past the edge is not visible.
    PackResult wide = pack_container({f.solid(12, 4)}, 8, 8);
    EXPECT_EQ(wide.layout, pack_layout::overlap);
    EXPECT_EQ(wide.gap, 0);
    EXPECT_EQ(wide.x[0], 0);
    EXPECT_EQ(wide.covered, 1);
    EXPECT_DOUBLE_EQ(wide.min_visible, 8.0 / 12.0);
    EXPECT_TRUE(wide.all_clickable);

    // Two items that cannot sit side by side: the larger is drawn first, the smaller keeps all of
    // itself, the larger keeps most, but no 8x8 window of it stays free, so it is hard to click.
    const std::vector<PackItem> two{f.solid(6, 6), f.solid(8, 8)};
    PackResult r = pack_container(two, 10, 8);
    EXPECT_EQ(r.layout, pack_layout::overlap);
    EXPECT_EQ(r.order, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(r.covered, 1);
    EXPECT_GE(r.min_visible, 0.5);
    EXPECT_FALSE(r.all_clickable);
    ASSERT_EQ(r.x.size(), 2u);
    EXPECT_LE(r.x[0], 4);
    EXPECT_LE(r.x[1], 2);

    // Items without opaque pixels count as neither covered nor under half.
    PackResult ghosts = pack_overlap({f.empty(8, 8), f.empty(8, 8)}, 8, 8);
    EXPECT_EQ(ghosts.covered, 0);
    EXPECT_DOUBLE_EQ(ghosts.min_visible, 1.0);
    EXPECT_TRUE(ghosts.all_clickable);
}

TEST(ContainerPacking, OverlapImprovementMovesOnlyToStrictlyBetterSpots) {
    Frames f;
    const std::vector<PackItem> items{f.solid(6, 6), f.solid(6, 6), f.solid(6, 6)};
    OverlapLayout layout(items, 8, 8);
    PackResult first = layout.run();
    // A placed item offered its own spot again stays where it is.
    for (std::size_t a = 0; a < items.size(); ++a) {
        layout.rebuild(static_cast<std::int32_t>(a));
        EXPECT_FALSE(layout.place_item(a, true));
        EXPECT_EQ(layout.x[a], first.x[a]);
        EXPECT_EQ(layout.y[a], first.y[a]);
    }
    EXPECT_FALSE(first.all_clickable && first.min_visible < 0.5);
}

TEST(ContainerPacking, FlippedFramesMirrorTheirPixels) {
    Frames f;
    PackItem p = f.item(2, 1, {1, ShapeFrame::transparent});
    EXPECT_TRUE(p.opaque(0, 0));
    EXPECT_FALSE(p.opaque(1, 0));
    p.flipped = true;
    EXPECT_FALSE(p.opaque(0, 0));
    EXPECT_TRUE(p.opaque(1, 0));
    EXPECT_FALSE(p.opaque(2, 0));
}

}  // namespace
}  // namespace vr
