#pragma once
// A scope in which one mover's fit-and-support scans read a frozen copy of the items around it.
#include <cstdint>
#include <utility>

#include "world/collision.h"
#include "world/collision_queries.h"

namespace vr {

// While a search tries its walks nothing moves, so the scans of the walker read the items of the
// window from one frozen, cell-indexed copy; the copy goes at the end of the scope, before anything
// else can run. Scans of other movers and scans outside the window read the items themselves.
class FrozenScans {
public:
    FrozenScans(Collision& collision, std::uint16_t mover, const ChunkWindow& window,
                ScanSnapshot::Recall recall = ScanSnapshot::Recall::per_point)
        : m_collision(collision), m_before(collision.scan_snapshot), m_snapshot(ScanSnapshot::take_spare()) {
        m_collision.snapshot_scans(mover, window, m_snapshot);
        m_snapshot.recall = recall;
        m_collision.scan_snapshot = &m_snapshot;
    }
    ~FrozenScans() {
        m_collision.scan_snapshot = m_before;
        ScanSnapshot::give_spare(std::move(m_snapshot));
    }
    FrozenScans(const FrozenScans&) = delete;
    FrozenScans& operator=(const FrozenScans&) = delete;

private:
    Collision& m_collision;
    const ScanSnapshot* m_before;
    ScanSnapshot m_snapshot;
};

}  // namespace vr
