#include "gamedata/item_sorter.h"

#include <algorithm>
#include <bit>
#include <cstring>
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
    m_sorted = 0;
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

    // The walk over the listed records in list order, in three steps that give the same edges as
    // looking at each record in turn: the sprite rectangles of all records are tested in one pass over
    // compact columns (most pairs part here, and the pass vectorizes), the few that meet are taken in
    // list order, and N's place in the list is found by bisection where the list is sorted by z.
    const std::size_t listed = m_order.size();
    grow_columns(m_count);
    m_sx0[index] = n.sx0;
    m_sy0[index] = n.sy0;
    m_sx1[index] = n.sx1;
    m_sy1[index] = n.sy1;
    // Everything the pass reads is held in locals: its byte stores could otherwise alias them.
    const std::int32_t sx0 = n.sx0, sy0 = n.sy0, sx1 = n.sx1, sy1 = n.sy1;
    const std::int32_t* const col_sx0 = m_sx0.data();
    const std::int32_t* const col_sy0 = m_sy0.data();
    const std::int32_t* const col_sx1 = m_sx1.data();
    const std::int32_t* const col_sy1 = m_sy1.data();
    const std::uint8_t* const occluded = m_occluded.data();
    std::uint8_t* const meet = m_meet.data();
    for (std::size_t j = 0; j < listed; ++j) {
        meet[j] = static_cast<std::uint8_t>((sx1 > col_sx0[j]) & (col_sx1[j] > sx0) & (sy1 > col_sy0[j]) &
                                            (col_sy1[j] > sy0) & (occluded[j] == 0));
    }
    for (std::size_t j = listed; j % 8 != 0; ++j) meet[j] = 0;
    m_candidates.clear();
    for (std::size_t j = 0; j < listed; j += 8) {
        std::uint64_t word;  // the flags are padded with zeros to a multiple of 8
        std::memcpy(&word, meet + j, sizeof word);
        for (; word != 0; word &= word - 1) {
            m_candidates.push_back(static_cast<std::int32_t>(j) + std::countr_zero(word) / 8);
        }
    }
    std::sort(m_candidates.begin(), m_candidates.end(), [this](std::int32_t a, std::int32_t b) {
        return m_position[static_cast<std::size_t>(a)] < m_position[static_cast<std::size_t>(b)];
    });

    // N goes before the first listed record it is listed before; when N is found occluded, only the
    // records looked at up to then count, and N goes at the end when none of them was one.
    std::size_t position = first_listed_after(n);
    for (const std::int32_t e_index : m_candidates) {
        SortRecord& e = at(e_index);
        if (!n.overlaps(e)) continue;
        if (below(n, e)) {
            if (e.occludes && e.covers(n)) {
                n.occluded = true;
                if (position > static_cast<std::size_t>(m_position[static_cast<std::size_t>(e_index)]))
                    position = listed;
                break;
            }
            add_dependency(e_index, index);
        } else if (n.occludes && n.covers(e)) {
            e.occluded = true;
            m_occluded[static_cast<std::size_t>(e_index)] = 1;
        } else {
            add_dependency(index, e_index);
        }
    }
    m_occluded[static_cast<std::size_t>(index)] = n.occluded ? 1 : 0;
    // N keeps the list's sorted part sorted when it goes inside it, or at its end in turn.
    if (position < m_sorted ||
        (position == m_sorted && (position < listed || listed == 0 || !n.z_order_before(at(m_order.back())))))
        ++m_sorted;
    const auto at_or_after = static_cast<std::int32_t>(position);
    for (std::size_t j = 0; j < listed; ++j) m_position[j] += m_position[j] >= at_or_after ? 1 : 0;
    m_position[static_cast<std::size_t>(index)] = at_or_after;
    m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(position), index);
    return index;
}

std::size_t ItemSorter::first_listed_after(const SortRecord& n) const {
    const auto sorted_end = m_order.begin() + static_cast<std::ptrdiff_t>(m_sorted);
    const auto in_sorted = std::partition_point(m_order.begin(), sorted_end, [&](std::int32_t e) {
        return !n.z_order_before(m_records[static_cast<std::size_t>(e)]);
    });
    if (in_sorted != sorted_end) return static_cast<std::size_t>(in_sorted - m_order.begin());
    for (std::size_t i = m_sorted; i < m_order.size(); ++i)
        if (n.z_order_before(m_records[static_cast<std::size_t>(m_order[i])])) return i;
    return m_order.size();
}

void ItemSorter::grow_columns(std::size_t count) {
    if (m_sx0.size() >= count) return;
    m_sx0.resize(count);
    m_sy0.resize(count);
    m_sx1.resize(count);
    m_sy1.resize(count);
    m_occluded.resize(count);
    m_position.resize(count);
    // Room for the flags of every listed record, rounded up to whole words of 8.
    m_meet.resize((count + 7) / 8 * 8);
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
