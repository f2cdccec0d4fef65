#include "gamedata/item_sorter.h"

#include <optional>
#include <utility>

namespace vr {

namespace {

// Paint order along one axis of two boxes, each from `far` (smaller) to `near` (larger): the box wholly
// on the far side first; two thin boxes by their 32-unit cells.
std::optional<bool> by_extent(bool both_thin, std::int32_t a_near, std::int32_t a_far, std::int32_t b_near,
                              std::int32_t b_far) {
    if (both_thin) {
        if (a_near / 32 != b_near / 32) return a_near < b_near;
    } else {
        if (a_near <= b_far) return true;
        if (a_far >= b_near) return false;
    }
    return std::nullopt;
}

// Paint order along one axis of a thin box against a thick one, in 32-unit cells: the one wholly on the
// far side first, else the one whose middle cell is farther.
std::optional<bool> by_cells(std::int32_t a_near, std::int32_t a_far, std::int32_t b_near,
                             std::int32_t b_far) {
    if (a_near / 32 <= b_far / 32) return true;
    if (a_far / 32 >= b_near / 32) return false;
    const std::int32_t a_middle = (a_far / 32 + a_near / 32) / 2;
    const std::int32_t b_middle = (b_near / 32 + b_far / 32) / 2;
    if (a_middle != b_middle) return a_middle < b_middle;
    return std::nullopt;
}

}  // namespace

void ItemSorter::clear() {
    m_count = 0;
    m_order.clear();
    m_stack.clear();
    m_painted = 0;
}

std::int32_t ItemSorter::insert(const SortRecord& record) {
    const auto index = static_cast<std::int32_t>(m_count);
    if (m_count < m_records.size()) {
        // Reuse the slot and its dependency list's memory.
        SortRecord& slot = m_records[m_count];
        std::vector<std::int32_t> dependencies = std::move(slot.dependencies);
        slot = record;
        slot.dependencies = std::move(dependencies);
    } else {
        m_records.push_back(record);
    }
    ++m_count;

    SortRecord& n = at(index);
    n.dependencies.clear();
    n.thin_x = n.x == n.xleft;
    n.thin_y = n.y == n.yfar;
    n.occluded = false;
    n.paint_state = 0;
    n.paint_number = -1;

    const ListKey key{n.sx0, n.sy0, n.sx1, n.sy1, n.z, n.flat, false};
    if (m_keys.size() < m_count)
        m_keys.push_back(key);
    else
        m_keys[static_cast<std::size_t>(index)] = key;

    std::size_t position = m_order.size();
    bool position_found = false;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        const std::int32_t e_index = m_order[i];
        ListKey& k = m_keys[static_cast<std::size_t>(e_index)];
        if (!position_found && (key.z < k.z || (key.z == k.z && key.flat && !k.flat))) {
            position = i;
            position_found = true;
        }
        // The sprite rectangles first, from the compact keys: most pairs part here. Evaluated without
        // branches, since whether two rectangles meet is no pattern a predictor can learn.
        const bool meet =
            (key.sx1 > k.sx0) & (k.sx1 > key.sx0) & (key.sy1 > k.sy0) & (k.sy1 > key.sy0) & !k.occluded;
        if (!meet) continue;
        SortRecord& e = at(e_index);
        if (!n.overlaps(e)) continue;
        if (below(n, e)) {
            if (e.occludes && e.covers(n)) {
                n.occluded = true;
                break;
            }
            add_dependency(e_index, index);
        } else if (n.occludes && n.covers(e)) {
            e.occluded = true;
            k.occluded = true;
        } else {
            add_dependency(index, e_index);
        }
    }
    m_keys[static_cast<std::size_t>(index)].occluded = n.occluded;
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(position), index);
    return index;
}

void ItemSorter::add_dependency(std::int32_t index, std::int32_t dependency) {
    const SortRecord& d = at(dependency);
    std::vector<std::int32_t>& list = at(index).dependencies;
    auto it = list.begin();
    while (it != list.end() && !d.z_order_before(at(*it))) ++it;
    list.insert(it, dependency);
}

bool ItemSorter::below(const SortRecord& a, const SortRecord& b) {
    // 1. z: a box wholly under the other.
    if (a.flat && b.flat) {
        if (a.z != b.z) return a.z < b.z;
    } else {
        if (a.ztop <= b.z) return true;
        if (a.z >= b.ztop) return false;
    }
    // 2. and 3. A box wholly on the far side in y, then in x.
    if (const auto answer = by_extent(a.thin_y && b.thin_y, a.y, a.yfar, b.y, b.yfar)) return *answer;
    if (const auto answer = by_extent(a.thin_x && b.thin_x, a.x, a.xleft, b.x, b.xleft)) return *answer;
    // 4. z again, forgiving an overlap of up to 8.
    {
        const bool p = a.ztop - 8 <= b.z;
        const bool q = a.z < b.ztop - 8;
        if (p && q) return true;
        if (!p && !q) return false;
    }
    // 5. and 6. A thin record against a thick one.
    if (a.thin_y != b.thin_y) {
        if (const auto answer = by_cells(a.y, a.yfar, b.y, b.yfar)) return *answer;
    }
    if (a.thin_x != b.thin_x) {
        if (const auto answer = by_cells(a.x, a.xleft, b.x, b.xleft)) return *answer;
    }
    // 7. Flat records: by z, then by kind.
    if (a.flat || b.flat) {
        if (a.z != b.z) return a.z < b.z;
        if (a.flat != b.flat) return a.flat;
        if (a.translucent != b.translucent) return b.translucent;
        if (a.animated != b.animated) return b.animated;
        if (a.draw != b.draw) return a.draw;
        if (a.solid != b.solid) return a.solid;
        if (a.occludes != b.occludes) return a.occludes;
        if (a.big_square != b.big_square) return a.big_square;
    }
    // 8. to 11.
    if (a.x == b.x && a.y == b.y && a.translucent != b.translucent) return b.translucent;
    if (a.land && b.land && a.roof != b.roof) return b.roof;
    if (a.roof != b.roof) return a.roof;
    if (a.z != b.z) return a.z < b.z;
    // 12. Thin records by their screen position.
    if (a.thin_x || a.thin_y || b.thin_x || b.thin_y) {
        if (a.sxleft != b.sxleft) return a.sxleft > b.sxleft;
        if (a.sybot != b.sybot) return a.sybot < b.sybot;
    }
    // 13. to 16. Nearer corners later; ties broken so that the answer never depends on insertion order.
    const std::int64_t a_near = std::int64_t{a.x} + a.y;
    const std::int64_t b_near = std::int64_t{b.x} + b.y;
    if (a_near != b_near) return a_near < b_near;
    const std::int64_t a_far = std::int64_t{a.xleft} + a.yfar;
    const std::int64_t b_far = std::int64_t{b.xleft} + b.yfar;
    if (a_far != b_far) return a_far < b_far;
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    if (a.shape != b.shape) return a.shape < b.shape;
    return a.frame < b.frame;
}

void ItemSorter::paint(const PaintFn& fn) {
    for (const std::int32_t index : m_order) {
        if (at(index).paint_state == 0) paint_record(index, fn);
    }
}

void ItemSorter::paint_record(std::int32_t index, const PaintFn& fn) {
    SortRecord& first = at(index);
    if (first.occluded || first.paint_state != 0) return;
    first.paint_state = 1;
    m_stack.clear();
    m_stack.push_back({index, 0});
    while (!m_stack.empty()) {
        PaintStep& step = m_stack.back();
        SortRecord& rec = at(step.index);
        bool descended = false;
        while (step.next_dependency < rec.dependencies.size()) {
            const std::int32_t d = rec.dependencies[step.next_dependency];
            SortRecord& dep = at(d);
            if (dep.paint_state == 1) break;  // a cycle closes here: look at no more dependencies
            ++step.next_dependency;
            if (dep.paint_state == 0 && !dep.occluded) {
                dep.paint_state = 1;
                m_stack.push_back({d, 0});  // `step` is not used past this point
                descended = true;
                break;
            }
        }
        if (descended) continue;
        if (fn) fn(m_stack.back().index, rec);
        rec.paint_state = 2;
        rec.paint_number = m_painted++;
        m_stack.pop_back();
    }
}

std::int32_t ItemSorter::pick(std::int32_t px, std::int32_t py, const PixelTest& pixel_test) {
    if (m_count > 0 && m_painted == 0) paint();
    std::int32_t best = -1;
    std::int32_t best_number = -1;
    for (std::size_t i = 0; i < m_count; ++i) {
        const SortRecord& r = m_records[i];
        if (r.objid == 0 || r.paint_number < 0) continue;
        if (r.translucent && !r.solid) continue;
        if (r.paint_number <= best_number || !r.contains(px, py)) continue;
        if (pixel_test && !pixel_test(r, px, py)) continue;
        best = static_cast<std::int32_t>(i);
        best_number = r.paint_number;
    }
    return best;
}

}  // namespace vr
