// The world's collision queries, answered by its collision part.
#include "world/world.h"

namespace vr {

// Answers the World's collision queries by passing each one to `collision` with its arguments in
// the same order. Nothing is checked, changed or remembered on the way, so ranges, unknown ids and
// null pointers are dealt with by that part, and a change to a collision rule belongs there. The
// methods are const, and results too large to return come back through reference parameters.
ItemBox World::item_box(std::uint16_t id) const { return collision.item_box(id); }
std::uint16_t World::shape_flags(std::uint16_t id) const { return collision.shape_flags(id); }
// `current` is passed on as it is, null included.
SurfaceInfo World::surface_scan(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx, std::int32_t dy,
                                std::int32_t dz, std::uint16_t mover_flags, std::uint16_t skip,
                                const ItemBox* current) const {
    return collision.surface_scan(x, y, z, dx, dy, dz, mover_flags, skip, current);
}
void World::snapshot_scans(std::uint16_t mover, const ChunkWindow& window, ScanSnapshot& into) const {
    collision.snapshot_scans(mover, window, into);
}
// Takes a shape number where its neighbours take an object id; `skip` is still an object id.
SurfaceInfo World::shape_fits_at(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                                 std::uint16_t skip) const {
    return collision.shape_fits_at(shape, x, y, z, skip);
}
// The hits go into the caller's vector, which must outlive the call.
void World::sweep_box(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                      std::uint16_t mover_flags, std::uint16_t skip, bool blocking_only,
                      std::vector<SweepHit>& hits) const {
    collision.sweep_box(start, end_x, end_y, end_z, mover_flags, skip, blocking_only, hits);
}
// Give it the same start and end as the sweep that produced `hit`, since a hit is only meaningful
// along its own path.
WorldPoint World::sweep_point(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                              const SweepHit& hit) const {
    return collision.sweep_point(start, end_x, end_y, end_z, hit);
}
const Item* World::collider(std::uint16_t id, std::uint16_t mover) const { return collision.collider(id, mover); }
bool World::door_held_open_by_assist(const Item& item) const { return collision.door_held_open_by_assist(item); }
SupportInfo World::support_below(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t ignore) const {
    return collision.support_below(x, y, z, ignore);
}
bool World::is_unsafe_drop(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    return collision.is_unsafe_drop(id, x, y, z);
}
bool World::standing_hazard(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    return collision.standing_hazard(id, x, y, z);
}
bool World::can_stand_at(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    return collision.can_stand_at(id, x, y, z);
}
// The return value tells whether there is a landing; test it before using `out`.
bool World::jump_landing(std::uint16_t id, std::int32_t direction, std::int32_t natural, std::int32_t x,
                         std::int32_t y, std::int32_t z, WorldPoint& out) const {
    return collision.jump_landing(id, direction, natural, x, y, z, out);
}

}  // namespace vr
