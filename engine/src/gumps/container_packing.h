#pragma once
// Where each item of a sorted container goes inside its window's item area.
#include <cstdint>
#include <vector>

#include "gamedata/shape.h"

namespace vr {

// One item as the packer sees it: its current frame and how it is drawn.
struct PackItem {
    const ShapeFrame* frame = nullptr;  // owned by the shape archive; null reads as fully transparent
    bool flipped = false;               // drawn mirrored left to right
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;  // from the item's position to the frame's top-left pixel; kept for the caller
    std::int32_t top = 0;

    // Whether pixel (column c, row r) of the drawn picture is opaque; false outside the frame.
    bool opaque(std::int32_t c, std::int32_t r) const;
};

// The layouts, tidiest first; their names appear in the sort's log line.
namespace pack_layout {
inline constexpr std::int32_t shelf = 0;
inline constexpr std::int32_t first_fit = 1;
inline constexpr std::int32_t dense = 2;
inline constexpr std::int32_t overlap = 3;
}  // namespace pack_layout

// The name of a layout number: "shelf", "first-fit", "dense", "overlap", or "?" for any other.
const char* pack_layout_name(std::int32_t layout);

// A rectangle of the item area.
struct PackRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The packer's answer.
struct PackResult {
    std::int32_t layout = pack_layout::shelf;
    std::int32_t gap = 0;            // spacing kept between rectangles (0 for the overlap layout)
    std::vector<std::int32_t> x;     // left edge of each item's frame, indexed like the input
    std::vector<std::int32_t> y;     // top edge
    std::vector<std::size_t> order;  // the order to list (and so draw) the items in
    std::int32_t covered = 0;        // items with an opaque pixel covered or outside the area
    double min_visible = 1.0;        // smallest visible share of an item's opaque pixels
    bool all_clickable = true;       // false when the overlap layout left an item hard to click
};

// Lays out the items (in the sorted order) in a W x H area: shelf rows with gap 2 then 1, first-fit
// with gap 1 then 0 by rows and columns, dense rectangles with gap 1 then 0, the same two over
// re-ordered items, and last the overlap layout, which always places everything.
PackResult pack_container(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h);

// Rows left to right, `gap` pixels apart, over the items in input order. False when some item does
// not fit; `rects` is then unspecified.
bool pack_shelf(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h,
                std::int32_t gap, std::vector<PackRect>& rects);

// Each item in `order` at the first free spot scanning by rows (or by columns), kept `gap` pixels
// from the placed ones. `rects` is indexed like `items`. False when some item finds no spot.
bool pack_first_fit(const std::vector<PackItem>& items, const std::vector<std::size_t>& order,
                    std::int32_t area_w, std::int32_t area_h, std::int32_t gap, bool by_columns,
                    std::vector<PackRect>& rects);

// Maximal-rectangles packing with the best-short-side-fit rule over the items in `order`. `rects` is
// indexed like `items`. False when some item finds no free rectangle.
bool pack_dense(const std::vector<PackItem>& items, const std::vector<std::size_t>& order,
                std::int32_t area_w, std::int32_t area_h, std::int32_t gap, std::vector<PackRect>& rects);

// The overlap layout: items may cover each other, placed so that as much of each stays visible and
// clickable as can be. Fills every field of the result.
PackResult pack_overlap(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h);

}  // namespace vr
