// Where an item is and how it lies against another item or a point. None of these change the world.
#include <cstdint>
#include <optional>

#include "gamedata/game_data.h"
#include "world/intrinsic_support.h"
#include "world/item_footprint.h"
#include "world/world.h"

namespace vr {

namespace {

using intrinsic::add;
using intrinsic::item_arg;
using intrinsic::u16;

constexpr std::uint16_t low16(std::int32_t v) {
    return static_cast<std::uint16_t>(v);
}

Footprint footprint_of(const WorldObjects& world, const Item& item) {
    return item_footprint(item, world.game_data.type_flags);
}

// The root position of a found item (the item's own when it lies in no container).
WorldPoint root_point(const WorldObjects& world, const Item& item) {
    return world.item_position(item.objid).value_or(WorldPoint{item.x, item.y, item.z});
}

// The other object named by the plain u16 at offset 4.
Item* other_arg(WorldObjects& world, const IntrinsicArgs& args) {
    return intrinsic::object(world, u16(args, 4));
}

// The overlap of the two boxes at their own positions, axis by axis; faces that only touch do not
// overlap.
struct Overlap {
    bool xy = false;
    bool z = false;
    bool on_top = false;  // a's bottom lies exactly on b's top
};

Overlap overlap_of(const WorldObjects& world, const Item& a, const Item& b) {
    const Footprint fa = footprint_of(world, a);
    const Footprint fb = footprint_of(world, b);
    Overlap o;
    o.xy = a.x - fa.x < b.x && b.x - fb.x < a.x && a.y - fa.y < b.y && b.y - fb.y < a.y;
    o.z = a.z < b.z + fb.z && b.z < a.z + fa.z;
    o.on_top = a.z == b.z + fb.z;
    return o;
}

// The greatest gap between the two footprints along x or y at the root positions; 0 when they meet.
std::int32_t range_between(const WorldObjects& world, const Item& a, const Item& b) {
    const WorldPoint pa = root_point(world, a);
    const WorldPoint pb = root_point(world, b);
    const Footprint fa = footprint_of(world, a);
    const Footprint fb = footprint_of(world, b);
    std::int32_t best = 0;
    for (std::int32_t gap : {pa.x - pb.x - fa.x, pb.x - pa.x - fb.x, pa.y - pb.y - fa.y, pb.y - pa.y - fb.y})
        if (gap > best) best = gap;
    return best;
}

std::uint16_t dir_to_item(WorldObjects& world, IntrinsicArgs& args) {
    Item* a = item_arg(world, args);
    Item* b = other_arg(world, args);
    if (!a || !b) return 0;
    const WorldPoint pa = root_point(world, *a);
    const WorldPoint pb = root_point(world, *b);
    return static_cast<std::uint16_t>(direction_of(pb.x - pa.x, pb.y - pa.y));
}

// The direction between the item's root position and the point (x at 4, y at 6): towards the point,
// or from it.
std::uint16_t dir_with_point(WorldObjects& world, IntrinsicArgs& args, bool towards) {
    Item* item = item_arg(world, args);
    if (!item) return 0;
    const WorldPoint p = root_point(world, *item);
    const std::int32_t dx = std::int32_t{u16(args, 4)} - p.x;
    const std::int32_t dy = std::int32_t{u16(args, 6)} - p.y;
    return static_cast<std::uint16_t>(towards ? direction_of(dx, dy) : direction_of(-dx, -dy));
}

// A body that answers one 16-bit value computed from the found item; 0 for no item.
template <typename Fn>
intrinsic::Body of_item(Fn fn) {
    return [fn](World& world, IntrinsicArgs& args) -> std::uint16_t {
        const Item* item = item_arg(world, args);
        return item ? low16(fn(world, *item)) : 0;
    };
}

// A body that answers a truth value from the item and the other object at offset 4.
template <typename Fn>
intrinsic::Body of_pair(Fn fn) {
    return [fn](World& world, IntrinsicArgs& args) -> std::uint16_t {
        const Item* a = item_arg(world, args);
        const Item* b = other_arg(world, args);
        return a && b && fn(world, *a, *b) ? 1 : 0;
    };
}

}  // namespace

void register_item_position_intrinsics(IntrinsicTable& table) {
    add(table, 0x02, "item_touch", [](World&, IntrinsicArgs&) -> std::uint16_t { return 0; });
    add(table, 0x03, "item_get_x", of_item([](const World& w, const Item& i) { return root_point(w, i).x; }));
    add(table, 0x04, "item_get_y", of_item([](const World& w, const Item& i) { return root_point(w, i).y; }));
    add(table, 0x05, "item_get_z", of_item([](const World& w, const Item& i) { return root_point(w, i).z; }));
    add(table, 0x06, "item_get_center_x",
        of_item([](const World& w, const Item& i) { return root_point(w, i).x - footprint_of(w, i).x / 2; }));
    add(table, 0x07, "item_get_center_y",
        of_item([](const World& w, const Item& i) { return root_point(w, i).y - footprint_of(w, i).y / 2; }));
    add(table, 0x08, "item_get_center_z",
        of_item([](const World& w, const Item& i) { return root_point(w, i).z + footprint_of(w, i).z / 2; }));
    add(table, 0x0C, "item_get_point", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Item* item = item_arg(w, args);
        if (!item) return 0;
        const WorldPoint p = root_point(w, *item);
        intrinsic::write_point(args, 4, {low16(p.x), low16(p.y), static_cast<std::uint8_t>(p.z)});
        return 0;
    });
    add(table, 0x23, "item_get_footpad", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Item* item = item_arg(w, args);
        if (!item) return 0;
        const TypeFlagRecord& r = w.game_data.type_flags.lookup(item->shape);
        std::uint16_t fx = r.footprint_x();
        std::uint16_t fy = r.footprint_y();
        if (item->flags & item_flag::flipped) std::swap(fx, fy);
        args.write_u16_through(4, fx);
        args.write_u16_through(8, fy);
        args.write_u16_through(12, r.footprint_z());
        return 0;
    });
    add(table, 0x25, "item_overlaps", of_pair([](const World& w, const Item& a, const Item& b) {
            const Overlap o = overlap_of(w, a, b);
            return o.xy && o.z;
        }));
    add(table, 0x26, "item_overlaps_xy",
        of_pair([](const World& w, const Item& a, const Item& b) { return overlap_of(w, a, b).xy; }));
    add(table, 0x27, "item_is_on", of_pair([](const World& w, const Item& a, const Item& b) {
            const Overlap o = overlap_of(w, a, b);
            return o.xy && o.on_top;
        }));
    add(table, 0x55, "item_can_reach", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Item* a = item_arg(w, args);
        const Item* b = other_arg(w, args);
        return a && b && w.can_reach(a->objid, b->objid, intrinsic::i16(args, 6)) ? 1 : 0;
    });
    add(table, 0x56, "item_get_range", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Item* a = item_arg(w, args);
        const Item* b = other_arg(w, args);
        return a && b ? low16(range_between(w, *a, *b)) : 0;
    });
    add(table, 0x58, "item_dir_to_xy",
        [](World& w, IntrinsicArgs& args) -> std::uint16_t { return dir_with_point(w, args, true); });
    add(table, 0x59, "item_dir_from_xy",
        [](World& w, IntrinsicArgs& args) -> std::uint16_t { return dir_with_point(w, args, false); });
    add(table, 0x5A, "item_dir_to_item",
        [](World& w, IntrinsicArgs& args) -> std::uint16_t { return dir_to_item(w, args); });
    add(table, 0x5B, "item_dir_from_item", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        // Only the 0..7 of a found pair is flipped; no pair stays 0.
        Item* a = item_arg(w, args);
        Item* b = other_arg(w, args);
        return a && b ? static_cast<std::uint16_t>(dir_to_item(w, args) ^ 4) : 0;
    });
}

}  // namespace vr
