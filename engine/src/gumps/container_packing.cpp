/*
 * Packs item pictures into a rectangular area by trying a ladder of strategies, from tidy rows to
 * tight filling, and keeping the first that succeeds. pack_container drives it: each attempt
 * refills the same vector of rectangles from scratch and gives up at the first item it cannot
 * place, so nothing carries over from a failed one. Rectangles stay indexed like the input items
 * whatever order they were placed in. placed_result turns them into the answer, and pack_overlap
 * takes over when no attempt works.
 */
#include "gumps/container_packing.h"

#include <algorithm>
#include <numeric>

namespace vr {

bool PackItem::opaque(std::int32_t c, std::int32_t r) const {
    if (!frame || c < 0 || r < 0 || c >= width || r >= height) return false;
    if (c >= frame->width || r >= frame->height) return false;
    // The mirroring happens at lookup, so c stays a drawn column: in a flipped frame 10 pixels
    // wide, c = 0 reads stored column 9.
    const std::int32_t column = flipped ? frame->width - 1 - c : c;
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(frame->width) +
                           static_cast<std::size_t>(column);
    // A pixel buffer shorter than width times height reads as transparent past its end.
    return at < frame->pixels.size() && frame->pixels[at] != ShapeFrame::transparent;
}

const char* pack_layout_name(std::int32_t layout) {
    switch (layout) {
        case pack_layout::shelf:
            return "shelf";
        case pack_layout::first_fit:
            return "first-fit";
        case pack_layout::dense:
            return "dense";
        case pack_layout::overlap:
            return "overlap";
        default:
            return "?";
    }
}

bool pack_shelf(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h,
                std::int32_t gap, std::vector<PackRect>& rects) {
    rects.assign(items.size(), PackRect{});
    std::int32_t x = 0, y = 0, row_height = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PackItem& it = items[i];
        if (it.width > area_w || it.height > area_h) return false;
        // x already includes the gap after the previous item, so no gap is needed at the right
        // edge. With width 100, gap 2 and items 40, 40 and 30 wide, x runs 0, 42, 84; 84 + 30
        // passes 100, so the third starts a new row.
        if (x > 0 && x + it.width > area_w) {
            y += row_height + gap;
            x = 0;
            row_height = 0;
        }
        // Tested for each item, not just at a wrap, because a later item may be taller than the
        // row so far.
        if (y + it.height > area_h) return false;
        rects[i] = {x, y, it.width, it.height};
        x += it.width + gap;
        row_height = std::max(row_height, it.height);
    }
    return true;
}

namespace {

// The comparisons are strict, so rectangles exactly gap apart do not collide: with a at x 0, width
// 10 and gap 1, b collides at x 10 but not at x 11.
bool collides(const PackRect& a, const PackRect& b, std::int32_t gap) {
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

bool overlaps(const PackRect& a, const PackRect& b) {
    return collides(a, b, 0);
}

// Shared edges count as inside, so two equal rectangles each lie inside the other; pack_dense
// needs equal() to tell that case apart.
bool inside(const PackRect& inner, const PackRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool equal(const PackRect& a, const PackRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The first spot along one line of the scan (y fixed for rows, x fixed for columns), jumping past
// each rectangle in the way; false when the jumps run past the line's end.
bool first_spot_on_line(PackRect& r, const std::vector<PackRect>& placed, std::int32_t gap, bool by_columns,
                        std::int32_t line_end) {
    std::int32_t& moving = by_columns ? r.y : r.x;
    moving = 0;
    // After a jump the scan restarts from the first placed rectangle, since the new position may
    // hit one already passed. Each jump moves strictly forward, so the loop ends, and the
    // positions it skips all collide with p.
    for (;;) {
        bool hit = false;
        for (const PackRect& p : placed) {
            if (!collides(r, p, gap)) continue;
            moving = by_columns ? p.y + p.height + gap : p.x + p.width + gap;
            hit = true;
            break;
        }
        if (!hit) return true;
        if (moving > line_end) return false;
    }
}

}  // namespace

bool pack_first_fit(const std::vector<PackItem>& items, const std::vector<std::size_t>& order,
                    std::int32_t area_w, std::int32_t area_h, std::int32_t gap, bool by_columns,
                    std::vector<PackRect>& rects) {
    rects.assign(items.size(), PackRect{});
    std::vector<PackRect> placed;
    placed.reserve(order.size());
    for (std::size_t index : order) {
        const PackItem& it = items[index];
        // Also keeps outer_end and line_end from going negative, which first_spot_on_line relies
        // on when it accepts position 0.
        if (it.width > area_w || it.height > area_h) return false;
        PackRect r{0, 0, it.width, it.height};
        const std::int32_t outer_end = by_columns ? area_w - it.width : area_h - it.height;
        const std::int32_t line_end = by_columns ? area_h - it.height : area_w - it.width;
        bool found = false;
        for (std::int32_t outer = 0; outer <= outer_end && !found; ++outer) {
            (by_columns ? r.x : r.y) = outer;
            found = first_spot_on_line(r, placed, gap, by_columns, line_end);
        }
        if (!found) return false;
        rects[index] = r;
        placed.push_back(r);
    }
    return true;
}

bool pack_dense(const std::vector<PackItem>& items, const std::vector<std::size_t>& order,
                std::int32_t area_w, std::int32_t area_h, std::int32_t gap, std::vector<PackRect>& rects) {
    constexpr std::int32_t worst = 1 << 30;
    rects.assign(items.size(), PackRect{});
    // Each item is booked with a gap on its right and bottom, so the area grows by one gap to let
    // items touch its far edges: with width 100 and gap 1, an item 100 wide needs 101 and fits.
    std::vector<PackRect> free{{0, 0, area_w + gap, area_h + gap}};
    for (std::size_t index : order) {
        if (free.empty()) return false;
        const std::int32_t need_w = items[index].width + gap;
        const std::int32_t need_h = items[index].height + gap;
        std::int32_t best_short = worst, best_long = worst, best_y = worst, best_x = worst;
        const PackRect* best = nullptr;
        for (const PackRect& f : free) {
            if (f.width < need_w || f.height < need_h) continue;
            // The smallest shorter leftover wins. For a need of 20 x 10, a free 22 x 50 leaves 2
            // and 40 and beats a 30 x 15 that leaves 10 and 5. Ties go to the smaller longer
            // leftover, then the topmost, then the leftmost.
            const std::int32_t left_w = f.width - need_w, left_h = f.height - need_h;
            const std::int32_t s = std::min(left_w, left_h), l = std::max(left_w, left_h);
            if (s < best_short ||
                (s == best_short &&
                 (l < best_long || (l == best_long && (f.y < best_y || (f.y == best_y && f.x < best_x)))))) {
                best = &f;
                best_short = s;
                best_long = l;
                best_y = f.y;
                best_x = f.x;
            }
        }
        if (!best) return false;
        // A copy, because best points into free, which is rebuilt below.
        const PackRect used{best->x, best->y, need_w, need_h};
        rects[index] = {used.x, used.y, items[index].width, items[index].height};

        std::vector<PackRect> next;
        std::vector<PackRect> pieces;
        for (const PackRect& f : free) {
            if (!overlaps(f, used)) {
                next.push_back(f);
                continue;
            }
            // Each cut rectangle yields up to four pieces of full height or width, which may
            // overlap each other. Booking 20 x 10 at the corner of a 100 x 60 leaves 80 x 60 on
            // the right and 100 x 50 below.
            if (used.x > f.x) pieces.push_back({f.x, f.y, used.x - f.x, f.height});
            if (used.x + used.width < f.x + f.width)
                pieces.push_back({used.x + used.width, f.y, f.x + f.width - used.x - used.width, f.height});
            if (used.y > f.y) pieces.push_back({f.x, f.y, f.width, used.y - f.y});
            if (used.y + used.height < f.y + f.height)
                pieces.push_back({f.x, used.y + used.height, f.width, f.y + f.height - used.y - used.height});
        }
        next.insert(next.end(), pieces.begin(), pieces.end());

        free.clear();
        // Drops rectangles lying inside another, which loses no spot, since what fits the inner
        // one fits the outer one too.
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool dropped = false;
            for (std::size_t j = 0; j < next.size() && !dropped; ++j) {
                if (i == j || !inside(next[i], next[j])) continue;
                // Of two equal rectangles the first stays.
                dropped = !equal(next[i], next[j]) || j < i;
            }
            if (!dropped) free.push_back(next[i]);
        }
    }
    return true;
}

namespace {

PackResult placed_result(std::int32_t layout, std::int32_t gap, const std::vector<PackRect>& rects) {
    PackResult result;
    result.layout = layout;
    result.gap = gap;
    result.order.resize(rects.size());
    // These rectangles never overlap, so drawing order does not matter and input order is kept;
    // the visibility fields keep their defaults.
    std::iota(result.order.begin(), result.order.end(), std::size_t{0});
    for (const PackRect& r : rects) {
        result.x.push_back(r.x);
        result.y.push_back(r.y);
    }
    return result;
}

}  // namespace

PackResult pack_container(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h) {
    if (items.empty()) return placed_result(pack_layout::shelf, 2, {});
    std::vector<PackRect> rects;
    for (std::int32_t gap : {2, 1})
        if (pack_shelf(items, area_w, area_h, gap, rects))
            return placed_result(pack_layout::shelf, gap, rects);

    std::vector<std::size_t> input(items.size());
    std::iota(input.begin(), input.end(), std::size_t{0});
    // A wider gap is preferred over a scan direction: both directions are tried at gap 1 before
    // either at gap 0.
    for (std::int32_t gap : {1, 0})
        for (bool by_columns : {false, true})
            if (pack_first_fit(items, input, area_w, area_h, gap, by_columns, rects))
                return placed_result(pack_layout::first_fit, gap, rects);
    for (std::int32_t gap : {1, 0})
        if (pack_dense(items, input, area_w, area_h, gap, rects))
            return placed_result(pack_layout::dense, gap, rects);

    for (std::int32_t gap : {1, 0}) {
        for (int round = 0; round < 4; ++round) {
            // Sort keys, largest first: area, height then width, width then height, longer then
            // shorter side. A 30 x 20 item gives 600, 20030, 30020 and 30020. The factor 1000
            // ranks the first side above the second while the second stays below 1000.
            auto key = [&](std::size_t i) -> std::int64_t {
                const std::int64_t w = items[i].width, h = items[i].height;
                switch (round) {
                    case 0:
                        return w * h;
                    case 1:
                        return h * 1000 + w;
                    case 2:
                        return w * 1000 + h;
                    default:
                        return std::max(w, h) * 1000 + std::min(w, h);
                }
            };
            std::vector<std::size_t> order = input;
            // Stable, so items with equal keys keep their input order and the same input gives the
            // same layout.
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
            // Both packers place in the new order but write rects by item index, so the result
            // needs no mapping back. Success of either is reported as dense.
            if (pack_dense(items, order, area_w, area_h, gap, rects) ||
                pack_first_fit(items, order, area_w, area_h, gap, false, rects))
                return placed_result(pack_layout::dense, gap, rects);
        }
    }
    return pack_overlap(items, area_w, area_h);
}

}  // namespace vr
