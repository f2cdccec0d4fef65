/*
 * Spreads pictures over an area where they may overlap, first greedily and then by a few
 * improvement passes. The constructor derives preferred spots, the drawing order and lists of
 * opaque pixels; run() then places items largest first. Placing an item scores each possible
 * position against the pixel grid, then puts the leading ones through the click tests. The scoring
 * reads visible counts and ranks shared through the object, so the grid has to be rebuilt without
 * the item before it is placed. A last rebuild with every item gives the figures of the result.
 */
#include "gumps/overlap_layout.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace vr {

namespace {

// How many of the best-scored spots get the costlier clickable tests.
constexpr std::size_t clickable_candidates = 32;
// Upper limit; run() stops sooner once a whole pass moves nothing.
constexpr int improvement_passes = 3;

}  // namespace

// Comparing y and x last leaves no two different spots equal, so the unstable partial_sort in
// place_item still gives one defined order.
bool spot_better(const SpotScore& a, const SpotScore& b) {
    if (a.bad != b.bad) return a.bad < b.bad;
    if (a.ratio != b.ratio) return a.ratio > b.ratio;
    if (a.cost != b.cost) return a.cost < b.cost;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
}

// The items are held by reference and must outlive this object. The parameters hide the members of
// the same name, so the body writes this-> to get the sizes clamped to zero or more.
OverlapLayout::OverlapLayout(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h)
    : items(items), area_w(std::max(area_w, 0)), area_h(std::max(area_h, 0)) {
    const std::size_t n = items.size();
    grid.width = this->area_w;
    grid.height = this->area_h;
    grid.cells.assign(static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height), -1);
    grid.visible.assign(n, 0);
    grid.opaque.resize(n);
    x.assign(n, 0);
    y.assign(n, 0);
    px.assign(n, 0);
    py.assign(n, 0);
    placed.assign(n, false);
    m_lost.assign(n, 0);

    // Preferred spots: a shelf with gap 1 and no height limit, squeezed into the area's height.
    std::int32_t sx = 0, sy = 0, row_height = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The sx > 0 test lets an item wider than the area take the start of a row instead of
        // first leaving an empty one. With width 50 and three items 20 wide, the spots are 0 and
        // 21, and the third wraps because 42 + 20 exceeds 50.
        if (sx > 0 && sx + items[i].width > this->area_w) {
            sy += row_height + 1;
            sx = 0;
            row_height = 0;
        }
        px[i] = sx;
        py[i] = sy;
        sx += items[i].width + 1;
        row_height = std::max(row_height, items[i].height);
    }
    std::int32_t shelf_height = sy + row_height;
    if (shelf_height < 2) shelf_height = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t max_x = std::max(this->area_w - items[i].width, 0);
        const std::int32_t max_y = std::max(this->area_h - items[i].height, 0);
        px[i] = std::clamp(px[i], 0, max_x);
        // Scales the rows so that the shelf's bottom lands on the area's bottom. With a shelf 100
        // high, an area of 60 and an item of 20, span is 80 and max_y 40, so y 80 becomes 40 and y
        // 40 becomes 20.
        if (shelf_height > this->area_h) {
            const std::int32_t span = shelf_height - items[i].height;
            const std::int64_t squeezed = std::int64_t{py[i]} * max_y / (span < 2 ? 1 : span);
            py[i] = static_cast<std::int32_t>(squeezed);
        }
        py[i] = std::clamp(py[i], 0, max_y);
    }

    draw_order.resize(n);
    std::iota(draw_order.begin(), draw_order.end(), std::size_t{0});
    auto area = [&](std::size_t i) { return std::int64_t{items[i].width} * items[i].height; };
    // Sorts by bounding rectangle, not by opaque pixels. Equal areas keep their input order, and
    // small items end up drawn over large ones.
    std::stable_sort(draw_order.begin(), draw_order.end(),
                     [&](std::size_t a, std::size_t b) { return area(a) > area(b); });
    rank.assign(n, 0);
    // rank is the inverse of draw_order; comparing two ranks tells which item covers the other.
    for (std::size_t r = 0; r < n; ++r) rank[draw_order[r]] = r;

    for (std::size_t i = 0; i < n; ++i)
        for (std::int32_t row = 0; row < items[i].height; ++row)
            for (std::int32_t column = 0; column < items[i].width; ++column)
                if (items[i].opaque(column, row)) grid.opaque[i].push_back({column, row});
}

// Does no range check; callers test the coordinates against the grid first.
std::int32_t OverlapLayout::cell(std::int32_t gx, std::int32_t gy) const {
    return grid.cells[static_cast<std::size_t>(gy) * static_cast<std::size_t>(grid.width) +
                      static_cast<std::size_t>(gx)];
}

// Paints in drawing order, so the last writer of a cell is its topmost item. Pixels outside the
// area are not counted in visible, yet they remain in total(), so hanging over the edge lowers an
// item's share just as being covered does.
void OverlapLayout::rebuild(std::int32_t skip) {
    std::fill(grid.cells.begin(), grid.cells.end(), -1);
    std::fill(grid.visible.begin(), grid.visible.end(), 0);
    for (std::size_t i : draw_order) {
        if (!placed[i] || static_cast<std::int32_t>(i) == skip) continue;
        for (const PixelOffset& p : grid.opaque[i]) {
            const std::int32_t gx = x[i] + p.column, gy = y[i] + p.row;
            if (gx < 0 || gy < 0 || gx >= grid.width || gy >= grid.height) continue;
            std::int32_t& owner =
                grid.cells[static_cast<std::size_t>(gy) * static_cast<std::size_t>(grid.width) +
                           static_cast<std::size_t>(gx)];
            // The pixel changes hands: the item beneath loses it before the new owner gains it.
            if (owner >= 0) --grid.visible[static_cast<std::size_t>(owner)];
            owner = static_cast<std::int32_t>(i);
            ++grid.visible[i];
        }
    }
}

// Works out the effect of placing a without changing the grid. A pixel of a shows over an empty
// cell or a lower-ranked owner, and is hidden by a higher-ranked one.
SpotScore OverlapLayout::score_spot(std::size_t a, std::int32_t sx, std::int32_t sy) {
    std::int64_t visible = 0, overlap = 0;
    for (const PixelOffset& p : grid.opaque[a]) {
        const std::int32_t gx = sx + p.column, gy = sy + p.row;
        if (gx < 0 || gy < 0 || gx >= grid.width || gy >= grid.height) continue;
        const std::int32_t owner = cell(gx, gy);
        if (owner < 0) {
            ++visible;
        } else if (rank[static_cast<std::size_t>(owner)] < rank[a]) {
            ++visible;
            ++overlap;
            // The first pixel lost enters the owner in m_touched, so later work visits just the
            // items that a would cover.
            if (m_lost[static_cast<std::size_t>(owner)]++ == 0)
                m_touched.push_back(static_cast<std::size_t>(owner));
        }
    }
    SpotScore s;
    s.x = sx;
    s.y = sy;
    s.bad = m_base_under;
    s.ratio = m_base_ratio;
    for (std::size_t owner : m_touched) {
        const std::int64_t before = grid.visible[owner], after = before - m_lost[owner];
        const std::int64_t t = static_cast<std::int64_t>(total(owner));
        // Counts only an item that crosses the half mark here: with 100 pixels, 60 visible and 15
        // lost, 45 remain and bad grows. One already below half is in m_base_under and would
        // otherwise count twice.
        if (before * 2 >= t && after * 2 < t) ++s.bad;
        s.ratio = std::min(s.ratio, double(after) / double(t));
        // m_lost must be all zero again before the next spot is scored.
        m_lost[owner] = 0;
    }
    m_touched.clear();
    const std::int64_t own_total = static_cast<std::int64_t>(total(a));
    if (visible * 2 < own_total) ++s.bad;
    if (own_total > 0) s.ratio = std::min(s.ratio, double(visible) / double(own_total));
    // A covered pixel weighs as much as four pixels of distance: 10 covered, 3 across and 2 down
    // cost 45.
    s.cost = 4 * overlap + std::abs(sx - px[a]) + std::abs(sy - py[a]);
    return s;
}

bool OverlapLayout::is_clickable(std::size_t i, std::int32_t candidate, std::int32_t cx, std::int32_t cy) {
    const bool self = candidate == static_cast<std::int32_t>(i);
    const std::int32_t ix = self ? cx : x[i], iy = self ? cy : y[i];
    const std::int32_t w = items[i].width, h = items[i].height;
    if (w <= 0 || h <= 0) return true;
    // The candidate can hide part of i only when it is drawn above it.
    const bool other_candidate =
        candidate >= 0 && !self && rank[static_cast<std::size_t>(candidate)] > rank[i];
    const PackItem* c = other_candidate ? &items[static_cast<std::size_t>(candidate)] : nullptr;

    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    m_blocked_sums.assign(stride * (static_cast<std::size_t>(h) + 1), 0);
    m_visible_sums.assign(m_blocked_sums.size(), 0);
    for (std::int32_t r = 0; r < h; ++r) {
        for (std::int32_t col = 0; col < w; ++col) {
            const std::int32_t gx = ix + col, gy = iy + r;
            bool blocked = gx < 0 || gy < 0 || gx >= grid.width || gy >= grid.height;
            if (!blocked) {
                const std::int32_t owner = cell(gx, gy);
                // The cell knows just the topmost item, which is enough: if any placed item above
                // i has a pixel here, the topmost one also ranks above i.
                blocked = owner >= 0 && owner != static_cast<std::int32_t>(i) &&
                          rank[static_cast<std::size_t>(owner)] > rank[i];
            }
            if (!blocked && c) blocked = c->opaque(gx - cx, gy - cy);
            const std::int32_t is_blocked = blocked ? 1 : 0;
            const std::int32_t is_visible = !blocked && items[i].opaque(col, r) ? 1 : 0;
            const std::size_t at =
                (static_cast<std::size_t>(r) + 1) * stride + static_cast<std::size_t>(col) + 1;
            // The extra zero row and column let the first row and column use the same formula
            // without a border case.
            m_blocked_sums[at] = is_blocked + m_blocked_sums[at - 1] + m_blocked_sums[at - stride] -
                                 m_blocked_sums[at - stride - 1];
            m_visible_sums[at] = is_visible + m_visible_sums[at - 1] + m_visible_sums[at - stride] -
                                 m_visible_sums[at - stride - 1];
        }
    }
    const std::int32_t ww = std::min(w, 8), wh = std::min(h, 8);
    auto sum = [&](const std::vector<std::int32_t>& t, std::int32_t x0, std::int32_t y0) {
        const std::size_t x1 = static_cast<std::size_t>(x0 + ww), y1 = static_cast<std::size_t>(y0 + wh);
        const std::size_t xs = static_cast<std::size_t>(x0), ys = static_cast<std::size_t>(y0);
        return t[y1 * stride + x1] - t[ys * stride + x1] - t[y1 * stride + xs] + t[ys * stride + xs];
    };
    for (std::int32_t wy = 0; wy + wh <= h; ++wy)
        for (std::int32_t wx = 0; wx + ww <= w; ++wx)
            if (sum(m_blocked_sums, wx, wy) == 0 && 3 * sum(m_visible_sums, wx, wy) >= ww * wh) return true;
    return false;
}

void OverlapLayout::add_click_penalty(std::size_t a, SpotScore& spot) {
    const PackRect at{spot.x, spot.y, items[a].width, items[a].height};
    for (std::size_t b = 0; b < items.size(); ++b) {
        if (b == a || !placed[b]) continue;
        // Items whose rectangles do not meet a's are skipped, since a cannot change whether they
        // are clickable.
        const bool overlapping = at.x < x[b] + items[b].width && x[b] < at.x + at.width &&
                                 at.y < y[b] + items[b].height && y[b] < at.y + at.height;
        if (overlapping && !is_clickable(b, static_cast<std::int32_t>(a), spot.x, spot.y)) ++spot.bad;
    }
    if (!is_clickable(a, static_cast<std::int32_t>(a), spot.x, spot.y)) ++spot.bad;
}

// Taken once per placement, so score_spot need not visit untouched items. Items without opaque
// pixels are left out, which also avoids a division by zero.
void OverlapLayout::take_base_figures(std::size_t a) {
    m_base_under = 0;
    m_base_ratio = 1.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == a || !placed[i] || total(i) == 0) continue;
        if (std::size_t(grid.visible[i]) * 2 < total(i)) ++m_base_under;
        m_base_ratio = std::min(m_base_ratio, double(grid.visible[i]) / double(total(i)));
    }
}

bool OverlapLayout::place_item(std::size_t a, bool replace) {
    take_base_figures(a);
    // An item larger than the area gets the single position 0 on that axis, so spots has at least
    // one entry.
    const std::int32_t max_x = std::max(area_w - items[a].width, 0);
    const std::int32_t max_y = std::max(area_h - items[a].height, 0);
    std::vector<SpotScore> spots;
    spots.reserve(static_cast<std::size_t>(max_x + 1) * static_cast<std::size_t>(max_y + 1));
    for (std::int32_t sy = 0; sy <= max_y; ++sy)
        for (std::int32_t sx = 0; sx <= max_x; ++sx) spots.push_back(score_spot(a, sx, sy));
    const std::size_t considered = std::min(spots.size(), clickable_candidates);
    std::partial_sort(spots.begin(), spots.begin() + static_cast<std::ptrdiff_t>(considered), spots.end(),
                      spot_better);

    SpotScore best = spots[0];
    add_click_penalty(a, best);
    for (std::size_t k = 1; k < considered; ++k) {
        SpotScore s = spots[k];
        // The click penalty can only raise bad, and the list is sorted. Once a spot's unpenalised
        // bad and ratio cannot beat the best, no later one's can either; a lower cost alone does
        // not prolong the search.
        if (!(s.bad < best.bad || (s.bad == best.bad && s.ratio > best.ratio))) break;
        add_click_penalty(a, s);
        if (spot_better(s, best)) best = s;
    }
    if (replace) {
        // The present spot is judged on the same grid, without a, so both scores compare fairly.
        // An equal score leaves the item where it is.
        SpotScore current = score_spot(a, x[a], y[a]);
        add_click_penalty(a, current);
        if (!spot_better(best, current)) return false;
    }
    x[a] = best.x;
    y[a] = best.y;
    return replace;
}

PackResult OverlapLayout::run() {
    for (std::size_t a : draw_order) {
        rebuild(-1);
        place_item(a, false);
        placed[a] = true;
    }
    for (int pass = 0; pass < improvement_passes; ++pass) {
        bool moved = false;
        for (std::size_t a : draw_order) {
            rebuild(static_cast<std::int32_t>(a));
            // place_item stands first so that an earlier move does not short-circuit it away.
            moved = place_item(a, true) || moved;
        }
        if (!moved) break;
    }
    // The passes leave the grid without the item handled last; the counts below need all of them.
    rebuild(-1);

    PackResult result;
    result.layout = pack_layout::overlap;
    result.gap = 0;
    result.x = x;
    result.y = y;
    result.order = draw_order;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (total(i) == 0) continue;
        const bool covered = std::size_t(grid.visible[i]) < total(i);
        const double share = double(grid.visible[i]) / double(total(i));
        if (covered) ++result.covered;
        result.min_visible = std::min(result.min_visible, share);
        // Uncovered items skip the window test. With candidate -1 the two zeros are not used.
        if (share < 0.5 || (covered && !is_clickable(i, -1, 0, 0))) result.all_clickable = false;
    }
    return result;
}

PackResult pack_overlap(const std::vector<PackItem>& items, std::int32_t area_w, std::int32_t area_h) {
    return OverlapLayout(items, area_w, area_h).run();
}

}  // namespace vr
