#include "gamedata/item_sorter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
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

// Screen cells of 32 × 32 pixels: a few of the game's sprites, or a part of a large one.
constexpr int cell_shift = 5;
// 64 × 64 cells cover 2048 × 2048 pixels before the grid wraps around, more than any view.
constexpr std::int32_t grid_side = 64;
constexpr std::size_t grid_cells = std::size_t{grid_side} * grid_side;

// The rank of z order: lower z first, flat before not flat.
std::int64_t z_rank(const SortRecord& r) {
    return 2 * std::int64_t{r.z} + (r.flat ? 0 : 1);
}

// A list key: the rank above, the index below. Ranks lie within ±2^32 (twice a 32-bit z, plus one)
// and indices below 2^31, so both fit.
constexpr int index_bits = 31;
constexpr std::uint64_t index_mask = (std::uint64_t{1} << index_bits) - 1;
constexpr std::int64_t rank_bias = std::int64_t{1} << 32;

std::uint64_t list_key(std::int64_t rank, std::int32_t index) {
    return (static_cast<std::uint64_t>(rank + rank_bias) << index_bits) | static_cast<std::uint64_t>(index);
}

std::int64_t rank_of(std::uint64_t key) {
    return static_cast<std::int64_t>(key >> index_bits) - rank_bias;
}

// Whether two records have every field equal that the caller sets, the screen values of `a` moved by
// the shift; the rest the sorter sets from these.
bool same_input(const SortRecord& a, const SortRecord& b, std::int32_t shift_x, std::int32_t shift_y) {
    const auto sx = [shift_x](std::int32_t from, std::int32_t to) { return std::int64_t{from} + shift_x == to; };
    const auto sy = [shift_y](std::int32_t from, std::int32_t to) { return std::int64_t{from} + shift_y == to; };
    return a.key == b.key && a.objid == b.objid && a.shape == b.shape && a.frame == b.frame &&
           a.flipped == b.flipped && a.fallen == b.fallen && a.x == b.x && a.y == b.y && a.z == b.z && a.xleft == b.xleft &&
           a.yfar == b.yfar && a.ztop == b.ztop && sx(a.sxleft, b.sxleft) && sx(a.sxright, b.sxright) &&
           sx(a.sxtop, b.sxtop) && sy(a.sytop, b.sytop) && sx(a.sxbot, b.sxbot) && sy(a.sybot, b.sybot) &&
           sx(a.sx0, b.sx0) && sy(a.sy0, b.sy0) && sx(a.sx1, b.sx1) && sy(a.sy1, b.sy1) && a.flat == b.flat &&
           a.big_square == b.big_square && a.occludes == b.occludes && a.solid == b.solid &&
           a.draw == b.draw && a.roof == b.roof && a.land == b.land && a.fixed == b.fixed &&
           a.noisy == b.noisy && a.translucent == b.translucent && a.animated == b.animated;
}

}  // namespace

bool ItemSorter::wide_outline(const SortRecord& r) {
    // Positions of extra sprites are not bounded by the map's grid.
    constexpr std::int32_t bound = 1 << 28;
    const auto wide = [](std::int32_t v) { return v <= -bound || v >= bound; };
    return wide(r.sxtop) || wide(r.sytop) || wide(r.sxbot) || wide(r.sybot);
}

void ItemSorter::meet_none(CellBlock& block, int lane) {
    block.sx0[lane] = block.sy0[lane] = std::numeric_limits<std::int32_t>::max();
    block.sx1[lane] = block.sy1[lane] = std::numeric_limits<std::int32_t>::min();
    block.key[lane] = 0;
}

void ItemSorter::clear(std::int32_t shift_x, std::int32_t shift_y) {
    // The last render's links can serve this one when the walk made them all; not when that render
    // was never looked at (its records are not linked).
    const bool usable = m_reusable && !m_pending && m_count > 0;
    m_records.swap(m_previous);
    m_marks.swap(m_previous_marks);
    m_hider.swap(m_previous_hider);
    m_previous_count = m_count;
    m_count = 0;
    m_painted = 0;
    m_reusable = true;
    m_shift_x = shift_x;
    m_shift_y = shift_y;
    m_next_previous = 0;
    m_taken_over = false;
    m_pending = usable;
    if (usable) index_previous();
    if (!m_pending) forget_links();
}

void ItemSorter::forget_links() {
    m_top_rank = 0;
    m_order.clear();
    m_order_made = true;
    for (const std::uint16_t cell : m_used_cells) {
        m_cells[cell].blocks.clear();
        m_cells[cell].count = 0;
    }
    m_used_cells.clear();
    m_wide_outlines = false;
    m_cells_stale = false;
}

void ItemSorter::relink(std::size_t count) {
    forget_links();
    m_taken_over = false;
    for (std::size_t i = 0; i < count; ++i) link(static_cast<std::int32_t>(i));
}

void ItemSorter::settle() {
    if (!m_pending) return;
    m_pending = false;
    m_taken_over = take_over_links();
    if (!m_taken_over) relink(m_count);
}

std::int32_t ItemSorter::insert(const SortRecord& record) {
    // Reuse the slot and its dependency list's memory.
    SortRecord& slot = next_slot();
    std::vector<std::int32_t> dependencies = std::move(slot.dependencies);
    slot = record;
    slot.dependencies = std::move(dependencies);
    return insert_next();
}

std::int32_t ItemSorter::insert_next() {
    const std::int32_t index = take_slot();
    if (m_pending) {
        // Linked when first looked at, from the last render's links where they can serve.
        m_match[static_cast<std::size_t>(index)] = match_previous(m_records[static_cast<std::size_t>(index)]);
        return index;
    }
    // The links were taken over this render, without the screen cells the walk looks in.
    if (m_cells_stale) relink(m_count - 1);
    link(index);
    return index;
}

std::int32_t ItemSorter::insert_as_before(std::int32_t j) {
    SortRecord& n = next_slot();
    const SortRecord& b = m_previous[static_cast<std::size_t>(j)];
    // The fields the caller sets (`same_input`), the screen values moved; the rest are the sorter's.
    n.key = b.key;
    n.objid = b.objid;
    n.shape = b.shape;
    n.frame = b.frame;
    n.flipped = b.flipped;
    n.fallen = b.fallen;
    n.x = b.x;
    n.y = b.y;
    n.z = b.z;
    n.xleft = b.xleft;
    n.yfar = b.yfar;
    n.ztop = b.ztop;
    n.sxleft = b.sxleft + m_shift_x;
    n.sxright = b.sxright + m_shift_x;
    n.sxtop = b.sxtop + m_shift_x;
    n.sytop = b.sytop + m_shift_y;
    n.sxbot = b.sxbot + m_shift_x;
    n.sybot = b.sybot + m_shift_y;
    n.sx0 = b.sx0 + m_shift_x;
    n.sy0 = b.sy0 + m_shift_y;
    n.sx1 = b.sx1 + m_shift_x;
    n.sy1 = b.sy1 + m_shift_y;
    n.flat = b.flat;
    n.big_square = b.big_square;
    n.occludes = b.occludes;
    n.solid = b.solid;
    n.draw = b.draw;
    n.roof = b.roof;
    n.land = b.land;
    n.fixed = b.fixed;
    n.noisy = b.noisy;
    n.translucent = b.translucent;
    n.animated = b.animated;
    const std::int32_t index = take_slot();
    m_match[static_cast<std::size_t>(index)] = j;
    m_next_previous = static_cast<std::size_t>(j) + 1;
    return index;
}

std::int32_t ItemSorter::take_slot() {
    const auto index = static_cast<std::int32_t>(m_count);
    // The fields the sorter sets start as a fresh record's, whatever the slot held.
    SortRecord& slot = m_records[m_count];
    slot.thin_x = slot.thin_y = slot.occluded = false;
    slot.paint_state = 0;
    slot.paint_number = -1;
    // The lists per record have room for every slot of this render's records and of the last
    // render's, with which they are swapped.
    if (m_match.size() < m_records.size()) {
        const std::size_t room = m_records.size();
        for (std::vector<std::int32_t>* list : {&m_hider, &m_previous_hider, &m_match}) list->resize(room);
        for (std::vector<std::uint8_t>* list : {&m_marks, &m_previous_marks}) list->resize(room);
    }
    ++m_count;
    return index;
}

std::optional<std::size_t> ItemSorter::key_slot(std::uint32_t key) {
    if (key < keys_per_kind) return key;
    const std::uint32_t extra = key & ~SortRecord::extra_sprite_key;
    if ((key & SortRecord::extra_sprite_key) != 0 && extra < keys_per_kind) return keys_per_kind + extra;
    return std::nullopt;
}

void ItemSorter::index_previous() {
    if (!m_keys) {
        m_keys.reset(static_cast<KeyEntry*>(std::calloc(2 * keys_per_kind, sizeof(KeyEntry))));
        if (!m_keys) throw std::bad_alloc();
    }
    if (++m_key_generation == 0) {
        std::fill_n(m_keys.get(), 2 * keys_per_kind, KeyEntry{0, 0});
        m_key_generation = 1;
    }
    m_keys_unique = true;
    for (std::size_t j = 0; j < m_previous_count; ++j) {
        const std::optional<std::size_t> slot = key_slot(m_previous[j].key);
        if (!slot) continue;
        // Two records under one key: found by their places in the order alone.
        KeyEntry& entry = m_keys[*slot];
        if (entry.stamp == m_key_generation) m_keys_unique = false;
        entry = {m_key_generation, static_cast<std::int32_t>(j)};
    }
}

std::int32_t ItemSorter::match_previous(const SortRecord& record) {
    const std::int32_t j = previous_index(record.key);
    if (j < 0 || !same_input(m_previous[static_cast<std::size_t>(j)], record, m_shift_x, m_shift_y)) return -1;
    m_next_previous = static_cast<std::size_t>(j) + 1;
    return j;
}

bool ItemSorter::hiding_pair(const SortRecord& a, const SortRecord& b) {
    return (a.occludes && a.covers(b)) || (b.occludes && b.covers(a));
}

namespace {

// The buckets of `ItemSorter::index_rectangles`: 32 × 32 cells of 64 pixels around the camera, more
// than any view; a corner beyond them counts in the nearest cell at the edge.
constexpr int bucket_shift = 6;
constexpr std::int64_t bucket_side = 32;
constexpr std::int64_t bucket_origin = -(bucket_side << bucket_shift) / 2;
// Rectangles wider or taller than this are looked at by every scan.
constexpr std::int64_t max_reach = 128;

std::int64_t bucket_of(std::int64_t v) {
    return std::clamp<std::int64_t>((v - bucket_origin) >> bucket_shift, 0, bucket_side - 1);
}

// Bucketing the rectangles of a render costs about as much as this many scans of them all: the first
// scans of a render look at every rectangle.
constexpr std::size_t plain_scans = 8;

// Rectangle lists side by side, padded to whole blocks of four with rectangles that meet none.
struct RectangleLists {
    const std::int32_t *x0, *y0, *x1, *y1;
};

// Appends to `met`, from `found` on, `record_of(k)` for each entry k from `from` to before `to` of
// `lists` whose rectangle meets `n`'s; answers the new count. Four rectangles at a time, tested at
// once where the machine can; most blocks meet none.
template <typename RecordOf>
std::size_t meet_in(const SortRecord& n, const RectangleLists& lists, std::size_t from, std::size_t to,
                    std::int32_t* met, std::size_t found, RecordOf record_of) {
    using Lanes = std::int32_t __attribute__((vector_size(16)));
    const auto lanes_at = [](const std::int32_t* values, std::size_t at) {
        Lanes v;
        std::memcpy(&v, values + at, sizeof v);
        return v;
    };
    const auto all = [](std::int32_t v) { return Lanes{v, v, v, v}; };
    const Lanes n_x0 = all(n.sx0), n_y0 = all(n.sy0), n_x1 = all(n.sx1), n_y1 = all(n.sy1);
    for (std::size_t block = from & ~std::size_t{3}; block < to; block += 4) {
        const Lanes meet = (n_x1 > lanes_at(lists.x0, block)) & (lanes_at(lists.x1, block) > n_x0) &
                           (n_y1 > lanes_at(lists.y0, block)) & (lanes_at(lists.y1, block) > n_y0);
        std::int32_t lanes[4];
        std::memcpy(lanes, &meet, sizeof lanes);
        if ((lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0) continue;
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const std::size_t k = block + lane;
            if (lanes[lane] != 0 && k >= from && k < to) met[found++] = record_of(k);
        }
    }
    return found;
}

}  // namespace

void ItemSorter::index_rectangles() {
    // The rectangles not too wide or tall are found through the bucket of their top left corner,
    // among the buckets within the reach of the widest and tallest of them.
    const std::size_t count = m_count;
    constexpr std::uint32_t far = std::numeric_limits<std::uint32_t>::max();
    constexpr auto cells = static_cast<std::size_t>(bucket_side * bucket_side);
    // A counting sort by cell, which keeps index order within each: the counts go two places on, so
    // that placing the rectangles leaves each cell's start in its own place.
    m_bucket_start.assign(cells + 2, 0);
    std::uint32_t* const start = m_bucket_start.data();
    std::uint32_t* const cell_of = m_rect_cell.data();
    const SortRecord* const records = m_records.data();
    std::int64_t reach_x = 0, reach_y = 0;
    m_far_reaching.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const SortRecord& r = records[i];
        const std::int64_t width = std::int64_t{r.sx1} - r.sx0, height = std::int64_t{r.sy1} - r.sy0;
        if (width > max_reach || height > max_reach) {
            m_far_reaching.push_back(static_cast<std::int32_t>(i));
            cell_of[i] = far;
            continue;
        }
        reach_x = std::max(reach_x, width);
        reach_y = std::max(reach_y, height);
        const auto cell = static_cast<std::uint32_t>(bucket_of(r.sy0) * bucket_side + bucket_of(r.sx0));
        cell_of[i] = cell;
        ++start[cell + 2];
    }
    m_reach_x = reach_x;
    m_reach_y = reach_y;
    for (std::size_t c = 2; c < cells + 2; ++c) start[c] += start[c - 1];
    std::int32_t* const x0 = m_bucket_x0.data();
    std::int32_t* const y0 = m_bucket_y0.data();
    std::int32_t* const x1 = m_bucket_x1.data();
    std::int32_t* const y1 = m_bucket_y1.data();
    std::int32_t* const record_of = m_bucket_record.data();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t cell = cell_of[i];
        if (cell == far) continue;
        const SortRecord& r = records[i];
        const std::uint32_t at = start[cell + 1]++;
        x0[at] = r.sx0;
        y0[at] = r.sy0;
        x1[at] = r.sx1;
        y1[at] = r.sy1;
        record_of[at] = static_cast<std::int32_t>(i);
    }
    const std::size_t bucketed = m_bucket_start[cells];
    for (std::size_t i = bucketed; i < ((bucketed + 3) & ~std::size_t{3}); ++i) {
        x0[i] = y0[i] = std::numeric_limits<std::int32_t>::max();
        x1[i] = y1[i] = std::numeric_limits<std::int32_t>::min();
    }
}

void ItemSorter::rectangles_meeting(const SortRecord& n) {
    if (!m_rectangles_bucketed && m_plain_scans < plain_scans) {
        if (m_plain_scans++ == 0) {
            const std::size_t count = m_count, padded = (count + 3) & ~std::size_t{3};
            for (std::size_t i = 0; i < count; ++i) {
                const SortRecord& r = m_records[i];
                m_rect_x0[i] = r.sx0;
                m_rect_y0[i] = r.sy0;
                m_rect_x1[i] = r.sx1;
                m_rect_y1[i] = r.sy1;
            }
            for (std::size_t i = count; i < padded; ++i) {
                m_rect_x0[i] = m_rect_y0[i] = std::numeric_limits<std::int32_t>::max();
                m_rect_x1[i] = m_rect_y1[i] = std::numeric_limits<std::int32_t>::min();
            }
        }
        const RectangleLists all{m_rect_x0.data(), m_rect_y0.data(), m_rect_x1.data(), m_rect_y1.data()};
        m_met_count = meet_in(n, all, 0, m_count, m_met.data(), 0,
                              [](std::size_t k) { return static_cast<std::int32_t>(k); });
        return;
    }
    if (!m_rectangles_bucketed) {
        index_rectangles();
        m_rectangles_bucketed = true;
    }
    const RectangleLists bucketed{m_bucket_x0.data(), m_bucket_y0.data(), m_bucket_x1.data(), m_bucket_y1.data()};
    const std::int32_t* const record_of = m_bucket_record.data();
    std::size_t found = 0;
    // A rectangle that meets n's has its top left corner left of n's right edge and above its
    // bottom, and within its reach of n's left and top edges.
    const std::int64_t x_from = std::int64_t{n.sx0} - m_reach_x + 1, x_to = std::int64_t{n.sx1} - 1;
    const std::int64_t y_from = std::int64_t{n.sy0} - m_reach_y + 1, y_to = std::int64_t{n.sy1} - 1;
    if (x_from <= x_to && y_from <= y_to) {
        const std::int64_t column_from = bucket_of(x_from), column_to = bucket_of(x_to);
        for (std::int64_t row = bucket_of(y_from); row <= bucket_of(y_to); ++row) {
            // The row's cells from the first column to the last lie side by side.
            const std::size_t from = m_bucket_start[static_cast<std::size_t>(row * bucket_side + column_from)];
            const std::size_t to = m_bucket_start[static_cast<std::size_t>(row * bucket_side + column_to + 1)];
            found = meet_in(n, bucketed, from, to, m_met.data(), found,
                            [record_of](std::size_t k) { return record_of[k]; });
        }
    }
    for (const std::int32_t k : m_far_reaching) {
        const SortRecord& e = m_records[static_cast<std::size_t>(k)];
        if (n.sx1 > e.sx0 && e.sx1 > n.sx0 && n.sy1 > e.sy0 && e.sy1 > n.sy0) m_met[found++] = k;
    }
    std::sort(m_met.begin(), m_met.begin() + static_cast<std::ptrdiff_t>(found));
    m_met_count = found;
}

bool ItemSorter::mark_dirty(std::int32_t index) {
    if (m_dirty[static_cast<std::size_t>(index)]) return true;
    m_dirty[static_cast<std::size_t>(index)] = 1;
    m_relinked.push_back(index);
    // Past a share of the records, linking them all anew costs less.
    return m_relinked.size() * max_entering_share <= m_count;
}

bool ItemSorter::take_over_whole() {
    const std::size_t count = m_count;
    if (count != m_previous_count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (m_match[i] != static_cast<std::int32_t>(i)) return false;
    // The same records in the same order: the same links, marks, list keys and order.
    for (std::size_t i = 0; i < count; ++i) {
        SortRecord& n = m_records[i];
        SortRecord& before = m_previous[i];
        n.thin_x = n.x == n.xleft;
        n.thin_y = n.y == n.yfar;
        n.paint_state = 0;
        n.paint_number = -1;
        n.occluded = before.occluded;
        n.dependencies.swap(before.dependencies);
    }
    m_marks.swap(m_previous_marks);
    m_hider.swap(m_previous_hider);
    // The screen grid holds the records where they lay.
    if (m_shift_x != 0 || m_shift_y != 0) m_cells_stale = true;
    return true;
}

bool ItemSorter::take_over_links() {
    if (take_over_whole()) return true;
    const std::size_t count = m_count;
    m_new_index.assign(m_previous_count, -1);
    m_dirty.assign(count, 0);
    m_relinked.clear();
    // Whole blocks of four for `rectangles_meeting`.
    const std::size_t padded = (count + 3) & ~std::size_t{3};
    if (m_rect_x0.size() < padded) {
        for (std::vector<std::int32_t>* list : {&m_rect_x0, &m_rect_y0, &m_rect_x1, &m_rect_y1, &m_bucket_x0,
                                                &m_bucket_y0, &m_bucket_x1, &m_bucket_y1, &m_bucket_record, &m_met})
            list->resize(padded);
        m_rect_cell.resize(padded);
        m_far_reaching.reserve(padded);
        // The scans' findings, with room for as many as there are records.
        m_met_from.resize(padded);
        m_met_to.resize(padded);
        m_met_kept.reserve(padded);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t j = m_match[i];
        if (j >= 0)
            m_new_index[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(i);
        else if (!mark_dirty(static_cast<std::int32_t>(i)))
            return false;
    }
    // The records that enter and change each make a scan: when they are many, the rectangles are
    // bucketed for the first.
    m_rectangles_bucketed = false;
    m_plain_scans = m_relinked.size() >= plain_scans ? plain_scans : 0;
    // The records that stay are linked anew where hiding may come out otherwise: those that hid or
    // were hidden by a record that left, and, from there and from the records that enter, every
    // record that can hide or be hidden by one linked anew. Hiding passes only between such pairs,
    // so every other record is hidden, or not, as last render.
    for (std::size_t j = 0; j < m_previous_count; ++j) {
        if (m_new_index[j] >= 0 || (m_previous_marks[j] & mark_hiding) == 0) continue;
        // The record as it would lie on this render's screen, copied without its links.
        SortRecord& gone = m_gone;
        std::vector<std::int32_t> links = std::move(m_previous[j].dependencies);
        gone = m_previous[j];
        m_previous[j].dependencies = std::move(links);
        for (std::int32_t* x : {&gone.sxleft, &gone.sxright, &gone.sxtop, &gone.sxbot, &gone.sx0, &gone.sx1})
            *x = static_cast<std::int32_t>(std::int64_t{*x} + m_shift_x);
        for (std::int32_t* y : {&gone.sytop, &gone.sybot, &gone.sy0, &gone.sy1})
            *y = static_cast<std::int32_t>(std::int64_t{*y} + m_shift_y);
        rectangles_meeting(gone);
        for (std::size_t c = 0; c < m_met_count; ++c) {
            const std::int32_t k = m_met[c];
            const SortRecord& other = m_records[static_cast<std::size_t>(k)];
            if (m_match[static_cast<std::size_t>(k)] >= 0 && gone.overlaps(other) && hiding_pair(gone, other) &&
                !mark_dirty(k))
                return false;
        }
    }
    // Each record linked anew is looked for once: the records its rectangle meets, kept for the
    // walks below.
    m_met_kept.clear();
    for (std::size_t next = 0; next < m_relinked.size(); ++next) {
        const std::int32_t index = m_relinked[next];
        const SortRecord& x = m_records[static_cast<std::size_t>(index)];
        rectangles_meeting(x);
        m_met_from[static_cast<std::size_t>(index)] = static_cast<std::uint32_t>(m_met_kept.size());
        m_met_kept.insert(m_met_kept.end(), m_met.begin(), m_met.begin() + static_cast<std::ptrdiff_t>(m_met_count));
        m_met_to[static_cast<std::size_t>(index)] = static_cast<std::uint32_t>(m_met_kept.size());
        for (std::size_t c = 0; c < m_met_count; ++c) {
            const std::int32_t k = m_met[c];
            const SortRecord& other = m_records[static_cast<std::size_t>(k)];
            if (!m_dirty[static_cast<std::size_t>(k)] && x.overlaps(other) && hiding_pair(x, other) && !mark_dirty(k))
                return false;
        }
    }
    std::sort(m_relinked.begin(), m_relinked.end());

    // The others keep their state and their links, renumbered, without the records that left or are
    // linked anew: where each record of the last render is now, -1 for those.
    grow_columns(count);
    m_kept_index.resize(m_previous_count);
    std::int32_t* const kept_index = m_kept_index.data();
    const std::int32_t* const new_index = m_new_index.data();
    const std::uint8_t* const dirty = m_dirty.data();
    for (std::size_t j = 0; j < m_previous_count; ++j) {
        const std::int32_t now = new_index[j];
        kept_index[j] = now >= 0 && !dirty[static_cast<std::size_t>(now)] ? now : -1;
    }
    SortRecord* const records = m_records.data();
    SortRecord* const previous = m_previous.data();
    const std::int32_t* const match = m_match.data();
    std::uint8_t* const marks = m_marks.data();
    const std::uint8_t* const previous_marks = m_previous_marks.data();
    std::int32_t* const hiders = m_hider.data();
    const std::int32_t* const previous_hiders = m_previous_hider.data();
    std::int64_t* const z_ranks = m_z_rank.data();
    for (std::size_t i = 0; i < count; ++i) {
        SortRecord& n = records[i];
        n.thin_x = n.x == n.xleft;
        n.thin_y = n.y == n.yfar;
        n.paint_state = 0;
        n.paint_number = -1;
        z_ranks[i] = z_rank(n);
        const std::int32_t j = match[i];
        if (dirty[i]) {
            // A record that stays brings its list's storage along.
            if (j >= 0) n.dependencies.swap(previous[static_cast<std::size_t>(j)].dependencies);
            n.occluded = false;
            n.dependencies.clear();
            marks[i] = 0;
            hiders[i] = -1;
            continue;
        }
        SortRecord& before = previous[static_cast<std::size_t>(j)];
        n.occluded = before.occluded;
        marks[i] = previous_marks[static_cast<std::size_t>(j)];
        const std::int32_t hider = previous_hiders[static_cast<std::size_t>(j)];
        hiders[i] = hider < 0 ? -1 : new_index[static_cast<std::size_t>(hider)];
        if (hider >= 0 && hiders[i] < 0) return false;  // cannot happen: its hider left, so it is relinked
        n.dependencies.swap(before.dependencies);
        std::int32_t* const links = n.dependencies.data();
        const std::size_t size = n.dependencies.size();
        std::size_t kept = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const std::int32_t now = kept_index[static_cast<std::size_t>(links[k])];
            links[kept] = now;
            kept += now >= 0 ? 1 : 0;
        }
        n.dependencies.resize(kept);
    }
    const auto in_turn_key = [this](std::int32_t k) {
        return list_key(m_z_rank[static_cast<std::size_t>(k)], k);
    };

    // The walks of the records linked anew, in the order they were given, as `link` makes them: over
    // the records before each that were not hidden by then, in list order, up to the one that hides it.
    for (const std::int32_t index : m_relinked) {
        const auto i = static_cast<std::size_t>(index);
        SortRecord& n = m_records[i];
        m_candidate_count = 0;
        // The records before it that its rectangle meets, in index order.
        for (std::size_t c = m_met_from[i]; c < m_met_to[i]; ++c) {
            const std::int32_t k = m_met_kept[c];
            if (static_cast<std::size_t>(k) >= i) break;
            const SortRecord& e = m_records[static_cast<std::size_t>(k)];
            if ((e.occluded && m_hider[static_cast<std::size_t>(k)] < index) || !n.overlaps(e)) continue;
            m_candidates[m_candidate_count++] = in_turn_key(k);
        }
        std::size_t kept = 0;
        const std::uint64_t hidden_by = walk_order(n, kept);
        for (std::size_t c = 0; c < kept && m_candidates[c] < hidden_by; ++c) {
            const auto e_index = static_cast<std::int32_t>(m_candidates[c] & index_mask);
            SortRecord& e = at(e_index);
            if (m_n_first[c]) {
                add_in_order(e_index, index);
            } else if (n.occludes && n.covers(e)) {
                if (!m_dirty[static_cast<std::size_t>(e_index)]) return false;  // kept out by the marking
                mark_hidden(e_index, index);
            } else {
                add_in_order(index, e_index);
            }
        }
        if (hidden_by != std::numeric_limits<std::uint64_t>::max()) {
            const auto hider = static_cast<std::int32_t>(hidden_by & index_mask);
            if (!m_dirty[static_cast<std::size_t>(hider)]) return false;  // kept out by the marking
            mark_hidden(index, hider);
            if (rank_of(hidden_by) <= m_z_rank[i]) m_marks[i] |= mark_out_of_turn;
        }
    }
    // Their links with the records given after them that keep their state: each such record's walk
    // met it unless it was hidden by then, or the record that hid the later one came first.
    for (const std::int32_t index : m_relinked) {
        const auto i = static_cast<std::size_t>(index);
        const SortRecord& y = m_records[i];
        // The records after it that its rectangle meets.
        for (std::size_t c = m_met_from[i]; c < m_met_to[i]; ++c) {
            const std::int32_t k = m_met_kept[c];
            const auto kk = static_cast<std::size_t>(k);
            if (kk <= i) continue;
            const SortRecord& n = m_records[kk];
            if (m_dirty[kk] || !y.overlaps(n)) continue;
            if (y.occluded && m_hider[i] < k) continue;
            if (n.occluded && m_hider[kk] < k && in_turn_key(index) > in_turn_key(m_hider[kk])) continue;
            if (below(n, y))
                add_in_order(index, k);
            else
                add_in_order(k, index);
        }
    }

    // The list keys as the walk gives them: a record put at the end out of turn ranks as the highest
    // rank before it.
    std::int64_t top = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t rank = m_z_rank[i];
        if ((m_marks[i] & mark_out_of_turn) != 0) rank = std::max(rank, top);
        m_list_key[i] = list_key(rank, static_cast<std::int32_t>(i));
        top = i == 0 ? rank : std::max(top, rank);
    }
    m_top_rank = top;
    m_order_made = false;
    m_cells_stale = true;
    return true;
}

void ItemSorter::add_in_order(std::int32_t index, std::int32_t dependency) {
    // Dependencies are listed by z order, then in the order the records were given.
    const std::int64_t rank = m_z_rank[static_cast<std::size_t>(dependency)];
    std::vector<std::int32_t>& list = at(index).dependencies;
    auto it = list.end();
    while (it != list.begin()) {
        const std::int32_t e = *(it - 1);
        const std::int64_t e_rank = m_z_rank[static_cast<std::size_t>(e)];
        if (e_rank < rank || (e_rank == rank && e < dependency)) break;
        --it;
    }
    list.insert(it, dependency);
}

void ItemSorter::link(std::int32_t index) {
    m_order_made = false;
    if (m_cells.empty()) m_cells.resize(grid_cells);
    grow_columns(m_count);

    SortRecord& n = at(index);
    const auto i = static_cast<std::size_t>(index);
    m_marks[i] = 0;
    m_hider[i] = -1;
    n.dependencies.clear();
    n.thin_x = n.x == n.xleft;
    n.thin_y = n.y == n.yfar;
    n.occluded = false;
    n.paint_state = 0;
    n.paint_number = -1;

    // Only records whose sprites lie in N's cells can overlap it; a walk of the whole list would pass
    // over the others, and over the occluded ones.
    const CellSpan span = cells_of(n);
    find_candidates(n, span);

    // The walk in list order links N with each record it overlaps until one that hides N ends it. The
    // first record in list order that hides N is found first; the records before it are then linked
    // in list order. (Records listed out of turn were hidden, so never met here: list order among the
    // candidates is the order of their z and insertion.)
    const std::int64_t own_rank = z_rank(n);
    m_z_rank[i] = own_rank;
    std::size_t kept = 0;
    const std::uint64_t hidden_by = walk_order(n, kept);
    for (std::size_t c = 0; c < kept && m_candidates[c] < hidden_by; ++c) {
        const auto e_index = static_cast<std::int32_t>(m_candidates[c] & index_mask);
        SortRecord& e = at(e_index);
        if (m_n_first[c]) {
            link_after(e_index, index);
        } else if (n.occludes && n.covers(e)) {
            mark_hidden(e_index, index);
            drop_from_cells(e_index);
        } else {
            // In list order, so in z order: no search.
            n.dependencies.push_back(e_index);
        }
    }

    // N is listed before the first record that it goes before in z order: in turn, its rank is its
    // own. Found hidden before that record was reached, it goes at the end of the list instead.
    std::int64_t rank = own_rank;
    if (hidden_by != std::numeric_limits<std::uint64_t>::max()) {
        mark_hidden(index, static_cast<std::int32_t>(hidden_by & index_mask));
        if (rank_of(hidden_by) <= own_rank) {
            rank = std::max(own_rank, m_top_rank);
            m_marks[i] |= mark_out_of_turn;
        }
    }
    m_list_key[i] = list_key(rank, index);
    m_top_rank = index == 0 ? rank : std::max(m_top_rank, rank);
    // A hidden record is never looked at again.
    if (!n.occluded) add_to_cells(index, span);
}

std::uint64_t ItemSorter::walk_order(const SortRecord& n, std::size_t& kept) {
    std::uint64_t hidden_by = std::numeric_limits<std::uint64_t>::max();
    kept = 0;
    for (std::size_t c = 0; c < m_candidate_count; ++c) {
        const std::uint64_t key = m_candidates[c];
        const SortRecord& e = at(static_cast<std::int32_t>(key & index_mask));
        const bool n_first = below(n, e);
        if (n_first && e.occludes && e.covers(n)) {
            hidden_by = std::min(hidden_by, key);
            continue;
        }
        // Kept in list order, with whether N goes first alongside.
        std::size_t to = kept++;
        for (; to > 0 && m_candidates[to - 1] > key; --to) {
            m_candidates[to] = m_candidates[to - 1];
            m_n_first[to] = m_n_first[to - 1];
        }
        m_candidates[to] = key;
        m_n_first[to] = n_first ? 1 : 0;
    }
    return hidden_by;
}

ItemSorter::CellSpan ItemSorter::cells_of(const SortRecord& r) {
    // The pixels of the rectangle; an empty or inverted one still meets rectangles that hold its
    // edges, so it takes the cells of the pixels between its edges.
    const std::int32_t left = std::min(r.sx0, r.sx1);
    const std::int32_t right = r.sx1 > r.sx0 ? r.sx1 - 1 : std::max(r.sx0, r.sx1);
    const std::int32_t top = std::min(r.sy0, r.sy1);
    const std::int32_t bottom = r.sy1 > r.sy0 ? r.sy1 - 1 : std::max(r.sy0, r.sy1);
    return {left >> cell_shift, top >> cell_shift, right >> cell_shift, bottom >> cell_shift};
}

void ItemSorter::find_candidates(const SortRecord& n, const CellSpan& span) {
    // Four lanes of 32 bits, which the compiler tests at once where the machine can.
    using Lanes = std::int32_t __attribute__((vector_size(16)));
    const auto lanes_of = [](const std::int32_t(&values)[4]) {
        Lanes v;
        std::memcpy(&v, values, sizeof v);
        return v;
    };
    struct LaneOutline {
        std::int32_t sxleft, sxright, sxtop, sytop, sxbot, sybot;
    };
    const auto all = [](std::int32_t v) { return Lanes{v, v, v, v}; };
    const std::int32_t sx0 = n.sx0, sy0 = n.sy0, sx1 = n.sx1, sy1 = n.sy1;
    const Lanes n_sx0 = all(sx0), n_sy0 = all(sy0), n_sx1 = all(sx1), n_sy1 = all(sy1);
    const Lanes n_sxleft = all(n.sxleft), n_sxright = all(n.sxright), n_sxtop = all(n.sxtop);
    const Lanes n_sytop = all(n.sytop), n_sxbot = all(n.sxbot), n_sybot = all(n.sybot);
    const Lanes zero = all(0);
    // Whether the outline test can be made in 32 bits, lanes at once.
    const bool narrow = !m_wide_outlines && !wide_outline(n);
    std::uint64_t* const out = m_candidates.data();
    std::size_t found = 0;
    // A span wider than the grid visits every column once.
    const std::int64_t columns = std::min<std::int64_t>(std::int64_t{span.x1} - span.x0 + 1, grid_side);
    const std::int64_t rows = std::min<std::int64_t>(std::int64_t{span.y1} - span.y0 + 1, grid_side);
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int32_t cy = static_cast<std::int32_t>((span.y0 + row) & (grid_side - 1));
        for (std::int64_t column = 0; column < columns; ++column) {
            const std::int32_t cx = static_cast<std::int32_t>((span.x0 + column) & (grid_side - 1));
            const Lanes cell_x = {cx, cx, cx, cx}, cell_y = {cy, cy, cy, cy};
            for (const CellBlock& b : m_cells[static_cast<std::size_t>(cy * grid_side + cx)].blocks) {
                const Lanes e_sx0 = lanes_of(b.sx0), e_sy0 = lanes_of(b.sy0);
                Lanes taken =
                    (n_sx1 > e_sx0) & (lanes_of(b.sx1) > n_sx0) & (n_sy1 > e_sy0) & (lanes_of(b.sy1) > n_sy0);
                // Two rectangles that meet share the cells of their common part: a record is taken in
                // the one cell that holds the common part's top left pixel, so it is taken once.
                const Lanes corner_x = e_sx0 > n_sx0 ? e_sx0 : n_sx0;
                const Lanes corner_y = e_sy0 > n_sy0 ? e_sy0 : n_sy0;
                taken &= (((corner_x >> cell_shift) & (grid_side - 1)) == cell_x) &
                         (((corner_y >> cell_shift) & (grid_side - 1)) == cell_y);
                // Lanes are all ones or all zeros; most blocks have none taken.
                std::uint64_t halves[2];
                std::memcpy(halves, &taken, sizeof halves);
                if ((halves[0] | halves[1]) == 0) continue;
                if (!narrow) {
                    // The taken lanes one by one, each kept or not without a branch.
                    unsigned lanes = static_cast<unsigned>((halves[0] & 1) | ((halves[0] >> 63) << 1) |
                                                           ((halves[1] & 1) << 2) | ((halves[1] >> 63) << 3));
                    for (; lanes != 0; lanes &= lanes - 1) {
                        const int lane = std::countr_zero(lanes);
                        const LaneOutline e{b.sxleft[lane], b.sxright[lane], b.sxtop[lane],
                                            b.sytop[lane],  b.sxbot[lane],   b.sybot[lane]};
                        out[found] = b.key[lane];
                        found += outlines_meet(n, e) ? 1 : 0;
                    }
                    continue;
                }
                // `outlines_meet` for the four lanes at once: with every position within ±2^28, its
                // sums fit in 32 bits.
                const Lanes d1 = n_sxtop - lanes_of(b.sxbot);
                const Lanes e1 = n_sytop - lanes_of(b.sybot);
                const Lanes d2 = n_sxbot - lanes_of(b.sxtop);
                const Lanes half_e2 = n_sybot - lanes_of(b.sytop);
                const Lanes e2 = half_e2 + half_e2;
                taken &= (n_sxright > lanes_of(b.sxleft)) & (n_sxleft < lanes_of(b.sxright)) &
                         (d1 + e1 + e1 < zero) & (e1 + e1 - d1 < zero) & (d2 < e2) & (d2 + e2 > zero);
                std::memcpy(halves, &taken, sizeof halves);
                out[found] = b.key[0];
                found += halves[0] & 1;
                out[found] = b.key[1];
                found += halves[0] >> 63;
                out[found] = b.key[2];
                found += halves[1] & 1;
                out[found] = b.key[3];
                found += halves[1] >> 63;
            }
        }
    }
    m_candidate_count = found;
}

void ItemSorter::add_to_cells(std::int32_t index, const CellSpan& span) {
    static const CellBlock empty_block = [] {
        CellBlock block{};
        for (int lane = 0; lane < 4; ++lane) meet_none(block, lane);
        return block;
    }();
    const SortRecord& r = at(index);
    m_wide_outlines = m_wide_outlines || wide_outline(r);
    const std::int64_t columns = std::min<std::int64_t>(std::int64_t{span.x1} - span.x0 + 1, grid_side);
    const std::int64_t rows = std::min<std::int64_t>(std::int64_t{span.y1} - span.y0 + 1, grid_side);
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int64_t cy = (span.y0 + row) & (grid_side - 1);
        for (std::int64_t column = 0; column < columns; ++column) {
            const std::int64_t cx = (span.x0 + column) & (grid_side - 1);
            const auto cell_index = static_cast<std::uint16_t>(cy * grid_side + cx);
            Cell& cell = m_cells[cell_index];
            if (cell.count == 0) m_used_cells.push_back(cell_index);
            const std::uint32_t lane = cell.count % 4;
            if (lane == 0) cell.blocks.push_back(empty_block);
            CellBlock& block = cell.blocks.back();
            block.sx0[lane] = r.sx0;
            block.sy0[lane] = r.sy0;
            block.sx1[lane] = r.sx1;
            block.sy1[lane] = r.sy1;
            block.sxleft[lane] = r.sxleft;
            block.sxright[lane] = r.sxright;
            block.sxtop[lane] = r.sxtop;
            block.sytop[lane] = r.sytop;
            block.sxbot[lane] = r.sxbot;
            block.sybot[lane] = r.sybot;
            block.key[lane] = m_list_key[static_cast<std::size_t>(index)];
            ++cell.count;
        }
    }
}

void ItemSorter::mark_hidden(std::int32_t hidden, std::int32_t hider) {
    at(hidden).occluded = true;
    m_hider[static_cast<std::size_t>(hidden)] = hider;
    m_marks[static_cast<std::size_t>(hidden)] |= mark_hiding;
    m_marks[static_cast<std::size_t>(hider)] |= mark_hiding;
}

void ItemSorter::drop_from_cells(std::int32_t index) {
    const CellSpan span = cells_of(at(index));
    const std::int64_t columns = std::min<std::int64_t>(std::int64_t{span.x1} - span.x0 + 1, grid_side);
    const std::int64_t rows = std::min<std::int64_t>(std::int64_t{span.y1} - span.y0 + 1, grid_side);
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::int64_t cy = (span.y0 + row) & (grid_side - 1);
        for (std::int64_t column = 0; column < columns; ++column) {
            const std::int64_t cx = (span.x0 + column) & (grid_side - 1);
            for (CellBlock& block : m_cells[static_cast<std::size_t>(cy * grid_side + cx)].blocks)
                for (int lane = 0; lane < 4; ++lane)
                    if ((block.key[lane] & index_mask) == static_cast<std::uint64_t>(index))
                        meet_none(block, lane);
        }
    }
}

std::span<const std::int32_t> ItemSorter::order() const {
    settled();
    if (m_order_made) return m_order;
    m_order_made = true;
    // A stable sort of the indices by rank, a counting sort, which keeps insertion order among equal
    // ranks and allocates nothing once the lists have grown: over the ranks themselves when they
    // spread over few, else byte by byte from the lowest of the ranks' spread.
    const std::size_t count = m_count;
    m_order.resize(count);
    if (count < 2) {
        for (std::size_t i = 0; i < count; ++i) m_order[i] = static_cast<std::int32_t>(i);
        return m_order;
    }
    const auto [low, high] =
        std::minmax_element(m_list_key.begin(), m_list_key.begin() + static_cast<std::ptrdiff_t>(count));
    const std::uint64_t base = *low >> index_bits;
    const std::uint64_t spread = (*high >> index_bits) - base;
    const std::uint64_t* const keys = m_list_key.data();
    constexpr std::uint64_t few_ranks = 4096;
    if (spread < few_ranks) {
        m_order_counts.assign(static_cast<std::size_t>(spread) + 2, 0u);
        std::uint32_t* const counts = m_order_counts.data();
        for (std::size_t i = 0; i < count; ++i) ++counts[(keys[i] >> index_bits) - base + 1];
        for (std::size_t d = 1; d < m_order_counts.size(); ++d) counts[d] += counts[d - 1];
        std::int32_t* const order = m_order.data();
        for (std::size_t i = 0; i < count; ++i)
            order[counts[(keys[i] >> index_bits) - base]++] = static_cast<std::int32_t>(i);
        return m_order;
    }
    for (std::size_t i = 0; i < count; ++i) m_order[i] = static_cast<std::int32_t>(i);
    m_order_scratch.resize(count);
    m_order_counts.resize(257);
    for (unsigned shift = 0; shift < 64 && (spread >> shift) != 0; shift += 8) {
        std::fill(m_order_counts.begin(), m_order_counts.begin() + 257, 0u);
        const auto digit = [&](std::int32_t index) {
            const std::uint64_t offset = (keys[static_cast<std::size_t>(index)] >> index_bits) - base;
            return static_cast<std::size_t>((offset >> shift) & 0xFF);
        };
        for (const std::int32_t index : m_order) ++m_order_counts[digit(index) + 1];
        for (std::size_t d = 1; d < 257; ++d) m_order_counts[d] += m_order_counts[d - 1];
        for (const std::int32_t index : m_order) m_order_scratch[m_order_counts[digit(index)]++] = index;
        m_order.swap(m_order_scratch);
    }
    return m_order;
}

void ItemSorter::grow_columns(std::size_t count) {
    if (m_list_key.size() >= count) return;
    m_list_key.resize(count);
    m_z_rank.resize(count);
    // One candidate per listed record at most, and one more that a scan may write past the last.
    m_candidates.resize(count + 1);
    m_n_first.resize(count + 1);
}

void ItemSorter::add_dependency(std::int32_t index, std::int32_t dependency) {
    settle();
    // A link the walk does not make: the next render cannot take this one's links as they are.
    m_reusable = false;
    link_after(index, dependency);
}

void ItemSorter::link_after(std::int32_t index, std::int32_t dependency) {
    // The list is kept in z order, and a dependency mostly comes last in it: the search for the first
    // entry that lists after the new one goes from the end.
    const std::int64_t rank = m_z_rank[static_cast<std::size_t>(dependency)];
    std::vector<std::int32_t>& list = at(index).dependencies;
    auto it = list.end();
    while (it != list.begin() && rank < m_z_rank[static_cast<std::size_t>(*(it - 1))]) --it;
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

void ItemSorter::ready_paint_stack() {
    if (m_stack.size() < m_count) m_stack.resize(m_count);
}

std::int32_t ItemSorter::pick(std::int32_t px, std::int32_t py, const PixelTest& pixel_test) {
    settle();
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
