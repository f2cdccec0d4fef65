#pragma once
// The records of the collision, support and movement tests, and the pure arithmetic they share.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vr {

// Bits of the type-flag word (byte 0 low, byte 1 high) the fit-and-support scans look at: solid,
// land, bit 6 and roof. An item with none of them never changes a scan's answer.
inline constexpr std::uint16_t scan_flag_bits = 0x044A;
inline constexpr std::uint16_t scan_flag_word(std::uint8_t byte0, std::uint8_t byte1) {
    return static_cast<std::uint16_t>(byte0 | (byte1 << 8));
}

// Times along a move are fixed point: this is the whole move.
inline constexpr std::int32_t whole_move = 16384;

// The axes that decided a contact (`SweepHit::dirs`).
namespace contact_axis {
inline constexpr std::int32_t x = 1;
inline constexpr std::int32_t y = 2;
inline constexpr std::int32_t z = 4;
}  // namespace contact_axis

// An item's box: the reference corner (largest x and y, lowest z) and the footprint sizes. It covers
// x - dx to x, y - dy to y and z to z + dz.
struct ItemBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
};

// The answer of a fit-and-support scan of a box.
struct SurfaceInfo {
    bool free = true;          // no item blocks the box
    bool supported = false;    // the box stands on the ground or on something
    std::int32_t top = -1000;  // the highest top of the items under the box; -1000 when none
    std::uint16_t blocker = 0;
    std::uint16_t support = 0;  // the item under the box's centre with the highest top
};

// One item met by a box sweep. Times are in 1/16384 of the move; hit_time is -1 when the contact
// already exists at the start.
struct SweepHit {
    std::uint16_t objid = 0;
    std::int32_t hit_time = 0;
    std::int32_t end_time = 0;
    std::uint8_t touching = 0;  // the boxes only meet face to face on some axis
    std::uint8_t floor = 0;     // the mover's bottom rests on the item's top
    std::uint8_t blocking = 0;  // the item blocks this mover
    std::int32_t dirs = 0;      // contact_axis bits whose entry time is hit_time
};

// A launch velocity per step and the number of steps of the flight.
struct ShotVelocity {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
    std::int32_t steps = 0;
};

// The velocity that carries a thrown item from one point to another at about `speed` units a step
// under `gravity` (speed below 2 counts as 1). A target closer than one step gives 0 steps, no
// horizontal speed and a vertical speed of -speed / 4 (target not above) or +speed / 4. The sums
// are taken in 64 bits and the components clamped to 32 bits, so no distance, speed or gravity can
// overflow them.
ShotVelocity shot_velocity(std::int32_t from_x, std::int32_t from_y, std::int32_t from_z, std::int32_t to_x,
                           std::int32_t to_y, std::int32_t to_z, std::int32_t speed, std::int32_t gravity);

// The chunks a scan visits: one more on each side of the box's chunks, kept within the grid.
struct ChunkWindow {
    std::int32_t cx0 = 0;
    std::int32_t cx1 = 0;
    std::int32_t cy0 = 0;
    std::int32_t cy1 = 0;
};
// The window over the world-unit range xlo..xhi by ylo..yhi (a negative largest coordinate counts as
// chunk -1, so the window still reaches chunk 0).
ChunkWindow chunk_window(std::int32_t xlo, std::int32_t xhi, std::int32_t ylo, std::int32_t yhi);

// One item as a mover's fit-and-support scans see it: its box on the map and its type flags.
struct ScanRecord {
    std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    std::uint16_t objid = 0;
    std::uint16_t word = 0;  // type-flag bytes 0 and 1
};

// The items of a chunk window as one mover's scans see them, in the order the scans visit them, taken
// once for a run of scans over an unchanging world (a search that tries many walks). Scans of that
// mover inside the window read these flat records in place of the items themselves, and find them
// through a grid of 64-unit cells, so that a scan looks only at the few items near its box.
class ScanSnapshot {
public:
    static constexpr std::int32_t cell_size = 64;

    // Whether the answers of the scans are remembered per point: a gain for a search whose walks
    // cross the same points over and over (spots on a grid), a loss where points seldom repeat.
    enum class Recall { per_point, none };

    ChunkWindow window;
    std::uint16_t mover = 0;
    Recall recall = Recall::per_point;
    std::vector<std::uint32_t> starts;  // first record of each chunk, rows then columns, and the end
    std::vector<ScanRecord> records;

    bool covers(const ChunkWindow& w, std::uint16_t id) const {
        return id == mover && !starts.empty() && w.cx0 >= window.cx0 && w.cx1 <= window.cx1 &&
               w.cy0 >= window.cy0 && w.cy1 <= window.cy1;
    }
    // Empties the snapshot for a new window and mover, keeping its storage.
    void reset(const ChunkWindow& w, std::uint16_t id);
    // Files every record under the cells its box touches; call once the records are complete.
    void index_cells();
    // A snapshot with the storage of one given back, if any: freezes come and go with every search
    // and every step a walker tests, and a steady game should not ask the heap for each.
    static ScanSnapshot take_spare();
    static void give_spare(ScanSnapshot&& spent);
    // The records of the chunks of `query` whose boxes touch the closed rectangle xlo..xhi by
    // ylo..yhi, each once and in record order (the order of a scan over the query's chunks). Valid
    // until the next call.
    const std::vector<std::uint32_t>& near(const ChunkWindow& query, std::int32_t xlo, std::int32_t xhi,
                                           std::int32_t ylo, std::int32_t yhi) const;
    // Calls fn(index, record) for the same records as `near`, in no set order and some of them more
    // than once (a record filed under several cells): for a caller whose answer hangs on neither.
    template <typename Fn>
    void visit_near(const ChunkWindow& query, std::int32_t xlo, std::int32_t xhi, std::int32_t ylo,
                    std::int32_t yhi, Fn fn) const;

    // What a scan of one box at one point found, whatever the mover's present box: the ground and
    // support, and the first few items in its way in scan order (the present box may let some pass).
    struct Memo {
        static constexpr std::size_t max_blockers = 3;
        std::int32_t x = 0, y = 0, z = 0;
        std::uint32_t box = 0;
        std::uint32_t round = 0;  // the slot is empty unless it equals the snapshot's memo_round
        std::int32_t top = -1000, centre_top = -1000;
        std::uint16_t support = 0;
        std::uint8_t blocker_count = 0;
        bool more_blockers = false;  // beyond max_blockers
        std::array<std::uint32_t, max_blockers> blockers{};
    };
    // The memo slot of a scan: `found` tells whether it holds the scan already; otherwise it is the
    // slot to fill (its key is set).
    // The memo of a scan already made at the point with the box, or null; never adds one.
    const Memo* known(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx, std::int32_t dy,
                      std::int32_t dz, std::uint16_t mover_flags) const;
    Memo& memo(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx, std::int32_t dy, std::int32_t dz,
               std::uint16_t mover_flags, bool& found) const;

private:
    std::int32_t cell_of(std::int32_t v, std::int32_t origin, std::int32_t count) const;
    void grow_memo() const;
    // 1 + the index in memo_boxes of the box, trying the last one found first; 0 when it is not listed.
    std::uint32_t find_memo_box(const std::array<std::int32_t, 4>& key) const;

    std::int32_t cells_x = 0, cells_y = 0;
    std::int32_t origin_x = 0, origin_y = 0;  // the world point of the first cell's corner
    std::vector<std::uint32_t> cell_starts;  // per cell, rows then columns, and the end
    // A record as filed under a cell: a copy of it with its index and chunk, so that a scan walking
    // a cell reads one short run of memory.
    struct CellEntry {
        ScanRecord record;
        std::uint32_t index = 0;
        std::uint16_t col = 0, row = 0;  // the chunk the record's item is listed in
    };
    std::vector<CellEntry> cell_entries;
    std::vector<std::uint32_t> fill;  // scratch of index_cells
    std::vector<std::uint32_t> record_chunk;  // chunk column in the low half, row in the high half
    // Scratch of `near`: kept between calls so that a scan allocates nothing.
    mutable std::vector<std::uint32_t> seen;
    mutable std::uint32_t query_stamp = 0;
    mutable std::vector<std::uint32_t> found;
    // Scans repeat: the walks a search tries cross the same points over and over.
    mutable std::vector<Memo> memos;
    mutable std::vector<Memo> old_memos;  // scratch of grow_memo
    mutable std::size_t memo_count = 0;
    // Emptying the memo table is a new round, not a pass over it.
    mutable std::uint32_t memo_round = 1;
    mutable std::vector<std::array<std::int32_t, 4>> memo_boxes;  // box sizes and mover flags
    mutable std::uint32_t last_box = 0;  // 1 + the index in memo_boxes of the last scan's box
};

template <typename Fn>
void ScanSnapshot::visit_near(const ChunkWindow& query, std::int32_t xlo, std::int32_t xhi, std::int32_t ylo,
                              std::int32_t yhi, Fn fn) const {
    if (cell_starts.empty()) return;
    const std::int32_t gx0 = cell_of(xlo, origin_x, cells_x), gx1 = cell_of(xhi, origin_x, cells_x);
    const std::int32_t gy0 = cell_of(ylo, origin_y, cells_y), gy1 = cell_of(yhi, origin_y, cells_y);
    for (std::int32_t gy = gy0; gy <= gy1; ++gy)
        for (std::int32_t gx = gx0; gx <= gx1; ++gx) {
            const auto c = static_cast<std::size_t>(gy * cells_x + gx);
            for (std::uint32_t k = cell_starts[c]; k < cell_starts[c + 1]; ++k) {
                const CellEntry& e = cell_entries[k];
                // A scan visits only the chunks of its own window, whatever reaches into its box.
                if (e.col < query.cx0 || e.col > query.cx1 || e.row < query.cy0 || e.row > query.cy1) continue;
                fn(e.index, e.record);
            }
        }
}

}  // namespace vr
