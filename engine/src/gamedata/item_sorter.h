#pragma once
#include "gamedata/sort_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vr {

// The records of one world view render, linked pairwise by paint-order edges, and their paint order.
// Storage (records with their dependency lists, the screen grid, the order list, the paint stack) is
// kept from render to render, so a steady view allocates nothing per frame.
class ItemSorter {
public:
    // Whether the record's sprite has an opaque pixel at the screen point (relative to the camera).
    using PixelTest = std::function<bool(const SortRecord&, std::int32_t px, std::int32_t py)>;

    // Forgets every record; keeps the memory. Keeps the links of the records too, for the next run of
    // inserts to take over: `shift_x` and `shift_y` say how far the camera's move has moved every
    // record on the screen since (a record found again with the same world box and its screen values
    // moved by the shift is the same record). The records that stay keep their links; only those
    // that enter, leave or change are linked, unless one of them hides or is hidden by another (then
    // all are linked anew). Either way the links, order and hidden records are those a fresh sorter
    // makes of the same inserts.
    void clear(std::int32_t shift_x = 0, std::int32_t shift_y = 0);

    // Appends `record` (its thin flags, paint state and number set here, its dependencies and occluded
    // flag cleared), links it with every listed record it overlaps, and lists it. Returns its index.
    // Looks only at the records whose sprites lie in the same cells of the screen as its own, so it
    // costs time in proportion to how crowded its part of the screen is. Right after a `clear` whose
    // render can be taken over, the linking waits until the records are first looked at.
    std::int32_t insert(const SortRecord& record);
    // The links each slot has room for when it is made.
    static constexpr std::size_t dependency_room = 16;
    // `insert` without the copy: the caller fills the fields of `next_slot()` that a record handed to
    // `insert` holds, then calls `insert_next`. The slot stays until the next insert or clear.
    SortRecord& next_slot() {
        if (m_count == m_records.size()) {
            // A new slot comes with room for the links of a crowded spot, so that a slot meeting
            // more records than before (a character walking past) does not ask the heap then.
            m_records.emplace_back();
            m_records.back().dependencies.reserve(dependency_room);
        }
        return m_records[m_count];
    }
    std::int32_t insert_next();
    // Right after a `clear` whose render can be taken over: the index last render of the record that
    // a record under `key` would be found again as, -1 for none. `insert_as_before` then inserts a
    // copy of that record moved by the camera's shift, found again without comparing: the caller
    // knows that it was made from what this one would be.
    std::int32_t previous_index(std::uint32_t key) const;
    const SortRecord& previous_record(std::int32_t j) const { return m_previous[static_cast<std::size_t>(j)]; }
    std::int32_t insert_as_before(std::int32_t j);

    // Whether `a` is painted before `b`, for two overlapping records. Not a strict order: three records
    // can answer in a cycle.
    static bool below(const SortRecord& a, const SortRecord& b);

    // Adds record `dependency` to the dependencies of record `index`, before the first one that it lists
    // before (`SortRecord::z_order_before`).
    void add_dependency(std::int32_t index, std::int32_t dependency);

    // Paints every listed record that is not yet painted, in list order, each after its dependencies.
    // `fn(index, record)` is called per painted record, before it gets its paint number. Occluded
    // records are left out. Cycles are cut where they close: a record already on the way is not
    // waited for, and the record that reached it looks at no more of its dependencies.
    template <typename PaintFn>
    void paint(PaintFn&& fn);
    void paint() {
        paint([](std::int32_t, const SortRecord&) {});
    }
    // Paints record `index` after its unpainted dependencies, as `paint` does. Does not recurse: the
    // depth of the dependency chains is bounded only by the number of records.
    template <typename PaintFn>
    void paint_record(std::int32_t index, PaintFn&& fn);

    // The index of the painted record with the highest paint number that has an object id, is solid or
    // not translucent, and whose outline contains (px, py) and whose `pixel_test` passes; -1 when none.
    // Numbers the records first (paint without a function) when none has been painted.
    std::int32_t pick(std::int32_t px, std::int32_t py, const PixelTest& pixel_test);

    std::size_t size() const { return m_count; }
    const SortRecord& record(std::int32_t index) const {
        settled();
        return m_records[static_cast<std::size_t>(index)];
    }
    // Every record's index, lowest z first (`SortRecord::z_order_before`), else in insertion order;
    // a record found hidden while it was inserted may have been put at the end out of turn. Made once
    // after a run of inserts, on the first call; valid until the next insert or clear.
    std::span<const std::int32_t> order() const;
    // The number of records painted, which is also the next paint number.
    std::int32_t painted_count() const { return m_painted; }
    // Whether this render's links were taken over from the last render's (`clear`) rather than made
    // anew; false until the records are linked.
    bool links_taken_over() const { return m_taken_over; }

private:
    SortRecord& at(std::int32_t index) { return m_records[static_cast<std::size_t>(index)]; }

    // Links record `index`, which is stored, with the records before it, and lists it.
    void link(std::int32_t index);
    // `add_dependency` as the walk makes it.
    void link_after(std::int32_t index, std::int32_t dependency);
    // Makes the links that the records given since `clear` are owed: the last render's where they can
    // serve, else anew.
    void settle();
    // Links the first `count` records anew, from an empty screen grid.
    void relink(std::size_t count);
    // Takes the last render's links over for the records that stay and links those that enter; false,
    // with nothing of the links changed, when they cannot serve.
    bool take_over_links();
    // The walk's order of the m_candidate_count candidates of `n` (list keys in m_candidates): those
    // that do not hide `n` are put first in list order (`kept` of them), each with whether `n` goes
    // first in m_n_first. Answers the list key of the first that hides `n`, the largest key for none.
    std::uint64_t walk_order(const SortRecord& n, std::size_t& kept);
    // Whether one of two records occludes and covers the other.
    static bool hiding_pair(const SortRecord& a, const SortRecord& b);
    // Buckets this render's sprite rectangles, for `rectangles_meeting`.
    void index_rectangles();
    // Gathers into m_met, in index order, the records of this render whose sprite rectangles meet
    // `n`'s: the first few scans of a render look at every rectangle, the others in their buckets.
    void rectangles_meeting(const SortRecord& n);
    // Marks a record of this render to be linked anew; false when so many are that all should be.
    bool mark_dirty(std::int32_t index);
    // `take_over_links` when every record is found again at its own index: false when not.
    bool take_over_whole();
    // `add_dependency` where the list may already hold later records: by z order, then index.
    void add_in_order(std::int32_t index, std::int32_t dependency);
    // The last render's records by their keys, for `match_previous`.
    void index_previous();
    // The index last render of the record, found again in the same order and moved by the camera's
    // shift; -1 for a record that enters or changed.
    std::int32_t match_previous(const SortRecord& record);
    // Takes the next slot for a record filled in it: the fields the sorter sets made fresh.
    std::int32_t take_slot();
    // The place of a key in the key index; none for keys it has no room for.
    static std::optional<std::size_t> key_slot(std::uint32_t key);
    // `settle` for the observers: a sorter is never a const object, only looked at through one.
    void settled() const { const_cast<ItemSorter*>(this)->settle(); }
    void forget_links();

    // Makes room on the paint stack for every record.
    void ready_paint_stack();
    // `paint_record` once the stack has room.
    template <typename PaintFn>
    void walk_from(std::int32_t index, PaintFn& fn);

    // One record on its way to be painted: how far the walk of its dependencies has come.
    struct PaintStep {
        SortRecord* record;
        const std::int32_t* next_dependency;
        const std::int32_t* end;
        std::int32_t index;
    };
    // Four entries of a screen cell's list side by side, so that one test looks at all four: records
    // whose sprite rectangles reach into the cell, with their outlines. A lane not in use, or whose
    // record was found hidden, holds a rectangle that meets none.
    struct CellBlock {
        std::int32_t sx0[4], sy0[4], sx1[4], sy1[4];
        std::int32_t sxleft[4], sxright[4], sxtop[4], sytop[4], sxbot[4], sybot[4];
        std::uint64_t key[4];  // the records' list keys (a record's never changes)
    };
    struct Cell {
        std::vector<CellBlock> blocks;
        std::uint32_t count = 0;  // entries in use, from the first block's first lane
    };
    // The cells of the screen that a sprite rectangle reaches into, in cell units.
    struct CellSpan {
        std::int32_t x0, y0, x1, y1;  // inclusive
    };

    // Makes room in the per-record lists below for `count` records.
    void grow_columns(std::size_t count);
    static CellSpan cells_of(const SortRecord& r);
    // Gathers into m_candidates the list keys of the listed records, not occluded, that `n` overlaps
    // (`SortRecord::overlaps`), from the cells of `span`.
    void find_candidates(const SortRecord& n, const CellSpan& span);
    void add_to_cells(std::int32_t index, const CellSpan& span);
    // Takes an occluded record out of the cells: it is never looked at again.
    void drop_from_cells(std::int32_t index);
    // Records that `hider` occludes `hidden`, and marks both as taking part in hiding.
    void mark_hidden(std::int32_t hidden, std::int32_t hider);
    // Makes a lane hold no record.
    static void meet_none(CellBlock& block, int lane);
    // Whether a record's outline lies so far out that outline sums need more than 32 bits.
    static bool wide_outline(const SortRecord& r);

    std::vector<SortRecord> m_records;  // the first m_count are this render's; the rest keep capacity
    std::size_t m_count = 0;
    bool m_reusable = true;  // no dependency was added from outside since `clear`

    // Per record, beside the links: its marks, and the record that hid it (-1 for none).
    static constexpr std::uint8_t mark_hiding = 1;       // hid another record or was hidden
    static constexpr std::uint8_t mark_out_of_turn = 2;  // listed at the end, hidden early in its walk
    std::vector<std::uint8_t> m_marks;
    std::vector<std::int32_t> m_hider;

    // The last render, whose links this one may take over: its records, marks and hiders.
    std::vector<SortRecord> m_previous;
    std::size_t m_previous_count = 0;
    std::vector<std::uint8_t> m_previous_marks;
    std::vector<std::int32_t> m_previous_hider;
    // Set from `clear` until the records are linked, while the last render can serve.
    bool m_pending = false;
    // The links were taken over: the screen grid does not hold this render's records.
    bool m_cells_stale = false;
    bool m_taken_over = false;
    std::int32_t m_shift_x = 0, m_shift_y = 0;
    // Per record its index last render or -1 (`match_previous`); per record of the last render its
    // index now or -1; the records that enter.
    std::vector<std::int32_t> m_match;
    std::vector<std::int32_t> m_new_index;
    std::vector<std::int32_t> m_kept_index;  // m_new_index without the records linked anew
    // The records linked anew when the links are taken over, and a mark per record for them.
    std::vector<std::int32_t> m_relinked;
    std::vector<std::uint8_t> m_dirty;
    // The sprite rectangles of this render's records side by side, in index order; the same bucketed
    // by the screen cell of their top left corners (cells in rows, each bucket in index order), with
    // their records' indices, made once a render's scans are many enough to pay for it; the records
    // whose rectangles reach too far for the buckets. Each list is padded to whole blocks of four with
    // rectangles that meet none.
    std::vector<std::int32_t> m_rect_x0, m_rect_y0, m_rect_x1, m_rect_y1;
    std::vector<std::int32_t> m_bucket_x0, m_bucket_y0, m_bucket_x1, m_bucket_y1;
    std::vector<std::int32_t> m_bucket_record;
    std::vector<std::uint32_t> m_rect_cell;
    std::vector<std::uint32_t> m_bucket_start;  // per cell its first rectangle, then the end
    std::vector<std::int32_t> m_far_reaching;
    std::int64_t m_reach_x = 0, m_reach_y = 0;  // the widest and tallest of the bucketed rectangles
    bool m_rectangles_bucketed = false;
    std::size_t m_plain_scans = 0;  // the scans of every rectangle made this render
    // The records a scan met.
    std::vector<std::int32_t> m_met;
    std::size_t m_met_count = 0;
    // What the scan met for each record linked anew: entries m_met_from to m_met_to of m_met_kept,
    // in index order.
    std::vector<std::int32_t> m_met_kept;
    std::vector<std::uint32_t> m_met_from, m_met_to;
    SortRecord m_gone;  // a record that left, moved onto this render's screen
    std::size_t m_next_previous = 0;  // the last render's record after the last one found again
    // Beyond one record in this many to be linked anew, all are.
    static constexpr std::size_t max_entering_share = 8;
    // The last render's records by key: object ids, then extra sprite indices, each this many. An
    // entry counts when its stamp is the current generation. The table is taken zeroed from the
    // system, so that only the pages of the keys a view holds are ever touched: a first render does
    // not pay for writing a megabyte of zeros.
    static constexpr std::size_t keys_per_kind = 0x10000;
    struct KeyEntry {
        std::uint32_t stamp;
        std::int32_t index;
    };
    struct FreeKeys {
        void operator()(KeyEntry* keys) const { std::free(keys); }
    };
    std::unique_ptr<KeyEntry[], FreeKeys> m_keys;
    std::uint32_t m_key_generation = 0;
    bool m_keys_unique = true;

    // The order list is kept as a rank per record: the list holds the records by rank, equal ranks in
    // insertion order. A record listed in turn ranks as its z order; one put at the end out of turn
    // ranks as the highest rank yet (or its own when higher). A rank never changes once given. Each
    // record's list key packs its rank and index so that list order is the order of the keys.
    std::vector<std::uint64_t> m_list_key;
    std::vector<std::int64_t> m_z_rank;  // the rank of z order (`SortRecord::z_order_before`)
    std::int64_t m_top_rank = 0;         // the highest rank given this render
    mutable std::vector<std::int32_t> m_order;
    mutable std::vector<std::int32_t> m_order_scratch;
    mutable std::vector<std::uint32_t> m_order_counts;
    mutable bool m_order_made = true;

    // The screen in square cells, each listing the records whose sprite rectangles reach into it. The
    // grid wraps around: cells a whole grid apart share a list, which costs tests but loses nothing.
    std::vector<Cell> m_cells;
    std::vector<std::uint16_t> m_used_cells;  // the cells that have entries this render
    bool m_wide_outlines = false;             // some record in the cells has a wide outline
    // Scratch of insert, room for one per record: the list keys of the records met, and whether N
    // goes before each.
    std::vector<std::uint64_t> m_candidates;
    std::vector<std::uint8_t> m_n_first;
    std::size_t m_candidate_count = 0;
    std::vector<PaintStep> m_stack;  // room for every record: each is on it at most once a paint
    std::int32_t m_painted = 0;
};

template <typename PaintFn>
void ItemSorter::paint(PaintFn&& fn) {
    settle();
    ready_paint_stack();
    for (const std::int32_t index : order()) {
        if (m_records[static_cast<std::size_t>(index)].paint_state == 0) walk_from(index, fn);
    }
}

template <typename PaintFn>
void ItemSorter::paint_record(std::int32_t index, PaintFn&& fn) {
    settle();
    ready_paint_stack();
    walk_from(index, fn);
}

template <typename PaintFn>
void ItemSorter::walk_from(std::int32_t index, PaintFn& fn) {
    SortRecord* const records = m_records.data();
    PaintStep* const stack = m_stack.data();
    SortRecord& first = records[index];
    if (first.occluded || first.paint_state != 0) return;
    const auto step_of = [](SortRecord& record, std::int32_t at) {
        const std::int32_t* const dependencies = record.dependencies.data();
        return PaintStep{&record, dependencies, dependencies + record.dependencies.size(), at};
    };
    first.paint_state = 1;
    std::size_t depth = 0;
    stack[0] = step_of(first, index);
    for (;;) {
        PaintStep& step = stack[depth];
        bool descended = false;
        while (step.next_dependency != step.end) {
            const std::int32_t d = *step.next_dependency;
            SortRecord& dependency = records[d];
            if (dependency.paint_state == 1) break;  // a cycle closes here: look at no more dependencies
            ++step.next_dependency;
            if (dependency.paint_state == 0 && !dependency.occluded) {
                dependency.paint_state = 1;
                stack[++depth] = step_of(dependency, d);  // `step` is not used past this point
                descended = true;
                break;
            }
        }
        if (descended) continue;
        SortRecord& record = *step.record;
        fn(step.index, static_cast<const SortRecord&>(record));
        record.paint_state = 2;
        record.paint_number = m_painted++;
        if (depth == 0) return;
        --depth;
    }
}

inline std::int32_t ItemSorter::previous_index(std::uint32_t key) const {
    if (!m_pending) return -1;
    // Mostly the record after the last one matched; else the one under the same key, when it comes
    // later in the last render's order (the order of the records that stay is kept).
    const std::size_t j = m_next_previous;
    if (j < m_previous_count && m_previous[j].key == key) return static_cast<std::int32_t>(j);
    const std::optional<std::size_t> slot = key_slot(key);
    if (!m_keys_unique || !slot || m_keys[*slot].stamp != m_key_generation) return -1;
    const auto found = static_cast<std::size_t>(m_keys[*slot].index);
    return found < m_next_previous ? -1 : static_cast<std::int32_t>(found);
}

}  // namespace vr
