// The cell grid over a frozen scan snapshot.
#include <algorithm>

#include "world/collision.h"
#include "world/current_map.h"

namespace vr {

namespace {

constexpr std::int32_t cells_per_chunk = CurrentMap::chunk_size / ScanSnapshot::cell_size;
static_assert(cells_per_chunk * ScanSnapshot::cell_size == CurrentMap::chunk_size);

}  // namespace

// A cell holds the points above a multiple of 64 up to and including the next: an item whose far
// edge lies on a multiple of 64 (most do) then reaches into one cell fewer.
std::int32_t ScanSnapshot::cell_of(std::int32_t v, std::int32_t origin, std::int32_t count) const {
    const std::int64_t offset = std::int64_t{v} - 1 - origin;
    if (offset < 0) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(offset / cell_size, count - 1));
}

namespace {

// Never destroyed, so that a freeze ending after the program's statics still has somewhere to leave
// its storage.
std::vector<ScanSnapshot>& spare_snapshots() {
    static auto* spare = [] {
        auto* snapshots = new std::vector<ScanSnapshot>();
        snapshots->reserve(4);
        return snapshots;
    }();
    return *spare;
}

}  // namespace

ScanSnapshot ScanSnapshot::take_spare() {
    std::vector<ScanSnapshot>& spare = spare_snapshots();
    if (spare.empty()) return {};
    ScanSnapshot snap = std::move(spare.back());
    spare.pop_back();
    return snap;
}

void ScanSnapshot::give_spare(ScanSnapshot&& spent) {
    // A handful serves: freezes nest at most a few deep.
    std::vector<ScanSnapshot>& spare = spare_snapshots();
    if (spare.size() < spare.capacity()) spare.push_back(std::move(spent));
}

void ScanSnapshot::reset(const ChunkWindow& w, std::uint16_t id) {
    window = w;
    mover = id;
    starts.clear();
    records.clear();
    cell_starts.clear();
    memo_boxes.clear();
    last_box = 0;
    memo_count = 0;
    if (++memo_round == 0) {
        std::fill(memos.begin(), memos.end(), Memo{});
        memo_round = 1;
    }
}

void ScanSnapshot::index_cells() {
    const std::int32_t chunks_x = window.cx1 - window.cx0 + 1;
    const std::int32_t chunks_y = window.cy1 - window.cy0 + 1;
    cells_x = std::max(chunks_x, 1) * cells_per_chunk;
    cells_y = std::max(chunks_y, 1) * cells_per_chunk;
    origin_x = window.cx0 * CurrentMap::chunk_size;
    origin_y = window.cy0 * CurrentMap::chunk_size;

    record_chunk.assign(records.size(), 0);
    for (std::size_t chunk = 0; chunk + 1 < starts.size(); ++chunk) {
        const auto col = static_cast<std::uint32_t>(static_cast<std::int32_t>(chunk) % chunks_x + window.cx0);
        const auto row = static_cast<std::uint32_t>(static_cast<std::int32_t>(chunk) / chunks_x + window.cy0);
        for (std::uint32_t i = starts[chunk]; i < starts[chunk + 1]; ++i) record_chunk[i] = col | row << 16;
    }

    // Two passes: count each cell's records, then file them; cell lists come out in record order.
    const auto cells = static_cast<std::size_t>(cells_x) * static_cast<std::size_t>(cells_y);
    cell_starts.assign(cells + 1, 0);
    // A scan's box [left, right] meets a record only if x0 < right and left < x1, and carries its
    // centre only on x0 < centre <= x1: either way some point of (x0, x1] lies in the box, so a
    // record is filed from the cell of x0 + 1 on (of x0 itself when it has no width).
    const auto first_point = [](std::int32_t lo, std::int32_t hi) { return lo < hi ? lo + 1 : std::min(lo, hi); };
    const auto for_cells = [&](const ScanRecord& r, auto fn) {
        const std::int32_t gx0 = cell_of(first_point(r.x0, r.x1), origin_x, cells_x);
        const std::int32_t gx1 = cell_of(std::max(r.x0, r.x1), origin_x, cells_x);
        const std::int32_t gy0 = cell_of(first_point(r.y0, r.y1), origin_y, cells_y);
        const std::int32_t gy1 = cell_of(std::max(r.y0, r.y1), origin_y, cells_y);
        for (std::int32_t gy = gy0; gy <= gy1; ++gy)
            for (std::int32_t gx = gx0; gx <= gx1; ++gx) fn(static_cast<std::size_t>(gy * cells_x + gx));
    };
    for (const ScanRecord& r : records) for_cells(r, [&](std::size_t c) { ++cell_starts[c + 1]; });
    for (std::size_t c = 0; c < cells; ++c) cell_starts[c + 1] += cell_starts[c];
    cell_entries.resize(cell_starts[cells]);
    fill.assign(cell_starts.begin(), cell_starts.end() - 1);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CellEntry entry{records[i], static_cast<std::uint32_t>(i),
                              static_cast<std::uint16_t>(record_chunk[i] & 0xFFFF),
                              static_cast<std::uint16_t>(record_chunk[i] >> 16)};
        for_cells(records[i], [&](std::size_t c) { cell_entries[fill[c]++] = entry; });
    }

    seen.assign(records.size(), 0);
    query_stamp = 0;
}

const std::vector<std::uint32_t>& ScanSnapshot::near(const ChunkWindow& query, std::int32_t xlo,
                                                     std::int32_t xhi, std::int32_t ylo,
                                                     std::int32_t yhi) const {
    found.clear();
    if (cell_starts.empty()) return found;
    if (++query_stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        query_stamp = 1;
    }
    visit_near(query, xlo, xhi, ylo, yhi, [&](std::uint32_t i, const ScanRecord&) {
        if (seen[i] == query_stamp) return;
        seen[i] = query_stamp;
        found.push_back(i);
    });
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

std::size_t memo_hash(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t box) {
    std::uint64_t h = static_cast<std::uint32_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 20) ^
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(z)) << 44) ^ box;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

}  // namespace

void ScanSnapshot::grow_memo() const {
    std::swap(old_memos, memos);
    memos.assign(old_memos.empty() ? 4096 : old_memos.size() * 2, Memo{});
    const std::size_t mask = memos.size() - 1;
    for (const Memo& m : old_memos) {
        if (m.round != memo_round) continue;
        std::size_t i = memo_hash(m.x, m.y, m.z, m.box) & mask;
        while (memos[i].round == memo_round) i = (i + 1) & mask;
        memos[i] = m;
    }
    old_memos.clear();
}

std::uint32_t ScanSnapshot::find_memo_box(const std::array<std::int32_t, 4>& key) const {
    // Runs of scans share a box: the last one found is tried first.
    if (last_box != 0 && memo_boxes[last_box - 1] == key) return last_box;
    for (std::size_t i = 0; i < memo_boxes.size(); ++i)
        if (memo_boxes[i] == key) return static_cast<std::uint32_t>(i + 1);
    return 0;
}

const ScanSnapshot::Memo* ScanSnapshot::known(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx,
                                               std::int32_t dy, std::int32_t dz, std::uint16_t mover_flags) const {
    if (recall != Recall::per_point || memos.empty()) return nullptr;
    const std::uint32_t box = find_memo_box({dx, dy, dz, mover_flags});
    if (box == 0) return nullptr;
    last_box = box;
    const std::size_t mask = memos.size() - 1;
    for (std::size_t i = memo_hash(x, y, z, box) & mask; memos[i].round == memo_round; i = (i + 1) & mask) {
        const Memo& m = memos[i];
        if (m.box == box && m.x == x && m.y == y && m.z == z) return &m;
    }
    return nullptr;
}

ScanSnapshot::Memo& ScanSnapshot::memo(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx,
                                       std::int32_t dy, std::int32_t dz, std::uint16_t mover_flags,
                                       bool& found_it) const {
    // A search scans with one or two box sizes: a short list serves.
    const std::array<std::int32_t, 4> key{dx, dy, dz, mover_flags};
    std::uint32_t box = find_memo_box(key);
    if (box == 0) {
        memo_boxes.push_back(key);
        box = static_cast<std::uint32_t>(memo_boxes.size());
    }
    last_box = box;
    if (2 * (memo_count + 1) > memos.size()) grow_memo();
    const std::size_t mask = memos.size() - 1;
    for (std::size_t i = memo_hash(x, y, z, box) & mask;; i = (i + 1) & mask) {
        Memo& m = memos[i];
        if (m.round != memo_round) {
            m = Memo{};
            m.x = x;
            m.y = y;
            m.z = z;
            m.box = box;
            m.round = memo_round;
            ++memo_count;
            found_it = false;
            return m;
        }
        if (m.box == box && m.x == x && m.y == y && m.z == z) {
            found_it = true;
            return m;
        }
    }
}

}  // namespace vr
