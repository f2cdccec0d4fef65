#pragma once
#include "gamedata/sort_record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vr {

// The records of one world view render, linked pairwise by paint-order edges, and their paint order.
// Storage (records with their dependency lists, the order list, the paint stack) is kept from render to
// render, so a steady view allocates nothing per frame.
class ItemSorter {
public:
    // Called once per painted record (its index and the record), before it gets its paint number.
    using PaintFn = std::function<void(std::int32_t index, const SortRecord&)>;
    // Whether the record's sprite has an opaque pixel at the screen point (relative to the camera).
    using PixelTest = std::function<bool(const SortRecord&, std::int32_t px, std::int32_t py)>;

    // Forgets every record; keeps the memory.
    void clear();

    // Appends `record` (its thin flags, paint state and number set here, its dependencies and occluded
    // flag cleared), links it with every listed record it overlaps, and lists it. Returns its index.
    // Costs time in proportion to the records already listed.
    std::int32_t insert(const SortRecord& record);

    // Whether `a` is painted before `b`, for two overlapping records. Not a strict order: three records
    // can answer in a cycle.
    static bool below(const SortRecord& a, const SortRecord& b);

    // Adds record `dependency` to the dependencies of record `index`, before the first one that it lists
    // before (`SortRecord::z_order_before`).
    void add_dependency(std::int32_t index, std::int32_t dependency);

    // Paints every listed record that is not yet painted, in list order, each after its dependencies.
    // `fn` (may be empty) is called per painted record. Occluded records are left out. Cycles are cut
    // where they close: a record already on the way is not waited for, and the record that reached it
    // looks at no more of its dependencies.
    void paint(const PaintFn& fn = {});
    // Paints record `index` after its unpainted dependencies, as `paint` does. Does not recurse: the
    // depth of the dependency chains is bounded only by the number of records.
    void paint_record(std::int32_t index, const PaintFn& fn);

    // The index of the painted record with the highest paint number that has an object id, is solid or
    // not translucent, and whose outline contains (px, py) and whose `pixel_test` passes; -1 when none.
    // Numbers the records first (paint without a function) when none has been painted.
    std::int32_t pick(std::int32_t px, std::int32_t py, const PixelTest& pixel_test);

    std::size_t size() const { return m_count; }
    const SortRecord& record(std::int32_t index) const { return m_records[static_cast<std::size_t>(index)]; }
    // Every record's index, lowest z first (`SortRecord::z_order_before`), else in insertion order.
    std::span<const std::int32_t> order() const { return m_order; }
    // The number of records painted, which is also the next paint number.
    std::int32_t painted_count() const { return m_painted; }

private:
    SortRecord& at(std::int32_t index) { return m_records[static_cast<std::size_t>(index)]; }

    // One record on its way to be painted: how far the walk of its dependencies has come.
    struct PaintStep {
        std::int32_t index;
        std::size_t next_dependency;
    };

    // Makes room in the columns below for `count` records.
    void grow_columns(std::size_t count);
    // Where `n` goes in the order list: before the first listed record it is listed before, else at
    // the end.
    std::size_t first_listed_after(const SortRecord& n) const;

    std::vector<SortRecord> m_records;  // the first m_count are this render's; the rest keep capacity
    std::size_t m_count = 0;
    std::vector<std::int32_t> m_order;
    // How many of the order list's first records are in z order: all but those put at the end out of
    // turn (occluded ones) and the records after them.
    std::size_t m_sorted = 0;

    // What the insertion walk tests of every listed record, by record index, in columns apart from the
    // records so that one pass over them tests all records at once.
    std::vector<std::int32_t> m_sx0, m_sy0, m_sx1, m_sy1;
    std::vector<std::uint8_t> m_occluded;
    std::vector<std::int32_t> m_position;    // the record's place in the order list
    std::vector<std::uint8_t> m_meet;        // scratch: whose sprite rectangle meets the new record's
    std::vector<std::int32_t> m_candidates;  // scratch: those records, in list order
    std::vector<PaintStep> m_stack;
    std::int32_t m_painted = 0;
};

}  // namespace vr
