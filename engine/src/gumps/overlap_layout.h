#pragma once
// The overlap layout of the container packer: items may cover each other; each is put where the
// fewest items drop below half visible, the least visible item keeps the most, and it stays near
// its place in a squeezed shelf.
#include <cstdint>
#include <vector>

#include "gumps/container_packing.h"

namespace vr {

// One opaque pixel of an item's picture.
struct PixelOffset {
    std::int32_t column = 0;
    std::int32_t row = 0;
};

// Which item shows at each pixel of the area, and how much of each item is visible.
struct OccupancyGrid {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::int32_t> cells;               // item drawn last at the pixel; -1 none
    std::vector<std::int32_t> visible;             // per item, opaque pixels visible in the grid
    std::vector<std::vector<PixelOffset>> opaque;  // per item, its opaque pixels, listed once
};

// The judgement of one spot for an item; smaller `bad`, larger `ratio`, smaller `cost`, then y and x
// make a better spot.
struct SpotScore {
    std::int32_t bad = 0;   // items left with under half of their pixels visible, and unclickable ones
    double ratio = 1.0;     // smallest visible share of any item
    std::int64_t cost = 0;  // overlap and distance from the preferred spot
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// True when spot a is better than spot b.
bool spot_better(const SpotScore& a, const SpotScore& b);

// The state of one overlap packing.
class OverlapLayout {
public:
    OverlapLayout(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h);

    // Places every item and fills the result.
    PackResult run();

    // Refills the grid from the placed items in drawing order, leaving out item `skip` (-1 none).
    void rebuild(std::int32_t skip);
    // Puts item a on its best spot; with `replace` only when that is strictly better than where it
    // is, reporting whether it moved.
    bool place_item(std::size_t a, bool replace);
    // The figures of the placed items other than a that every spot's score starts from.
    void take_base_figures(std::size_t a);
    // The first stage of judging a spot for item a (the grid must not hold a; the base figures must
    // be a's).
    SpotScore score_spot(std::size_t a, std::int32_t x, std::int32_t y);
    // The second stage: one more `bad` for each item that a at the spot would leave unclickable,
    // and one for a itself being unclickable there.
    void add_click_penalty(std::size_t a, SpotScore& spot);
    // Whether item i keeps an 8 x 8 (or smaller) window free of anything above it with a third of
    // the window its own opaque pixels; `candidate` (-1 none) is imagined at (cx, cy).
    bool is_clickable(std::size_t i, std::int32_t candidate, std::int32_t cx, std::int32_t cy);

    const std::vector<PackItem>& items;
    std::int32_t area_w;
    std::int32_t area_h;
    OccupancyGrid grid;
    std::vector<std::size_t> draw_order;  // largest area first
    std::vector<std::size_t> rank;        // position in the drawing order; higher is on top
    std::vector<std::int32_t> x, y;       // current spots
    std::vector<std::int32_t> px, py;     // preferred spots
    std::vector<bool> placed;

private:
    // The number of item i's opaque pixels.
    std::size_t total(std::size_t i) const { return grid.opaque[i].size(); }
    std::int32_t cell(std::int32_t gx, std::int32_t gy) const;

    std::int32_t m_base_under = 0;     // placed items other than the one being placed under half visible
    double m_base_ratio = 1.0;         // their smallest visible share
    std::vector<std::int32_t> m_lost;  // per item, pixels the spot being scored would cover
    std::vector<std::size_t> m_touched;
    std::vector<std::int32_t> m_blocked_sums;  // summed-area tables reused between clickable tests
    std::vector<std::int32_t> m_visible_sums;
};

}  // namespace vr
