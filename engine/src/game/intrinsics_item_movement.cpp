// The intrinsics that make, move, throw and destroy items, and that park them in the ether. The World's
// item, container, collision and physics services do the work; the bodies only read the arguments.
#include <algorithm>
#include <limits>
#include <vector>

#include "game/intrinsics.h"
#include "growth/leveling.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/banish.h"
#include "world/intrinsic_support.h"
#include "world/world.h"

namespace vr {

namespace {

using namespace intrinsic;

// A creating intrinsic's place for the new id sits where the others take their item.
constexpr std::uint32_t result_pointer = 0;

std::uint16_t id_of(const IntrinsicArgs& args) {
    return item_id(args, 0);
}

// Makes the point's chunk live, then creates the shape there when it fits; the new id goes out
// through the result pointer.
std::uint16_t create_at(World& world, const IntrinsicArgs& args, std::uint16_t shape, std::uint16_t frame,
                        std::int32_t x, std::int32_t y, std::int32_t z) {
    world.map.enter_chunk(x / CurrentMap::chunk_size, y / CurrentMap::chunk_size);
    if (!world.collision.shape_fits_at(shape, x, y, z, 0).free) return 0;
    const std::uint16_t id = world.create_item(shape, frame);
    if (id == 0) return 0;
    world.move_item(id, x, y, z, true);
    args.write_u16_through(result_pointer, id);
    return 1;
}

// Puts the item with events at the root position of another object.
void put_at_root_of(WorldObjects& world, std::uint16_t id, std::uint16_t other) {
    if (const std::optional<WorldPoint> at = world.item_position(other))
        world.move_item(id, at->x, at->y, at->z, true);
}

std::uint16_t ether_pop_to_container(World& world, const IntrinsicArgs& args) {
    const std::uint16_t id = world.pop_ethereal();
    if (id == 0) return 0;
    const std::uint16_t container = u16(args, 4);
    if (!object(world, container)) {
        world.destroy_item(id);
        return 0;
    }
    if (!world.is_container(container) || !world.move_to_container(id, container, false, true))
        put_at_root_of(world, id, container);
    return id;
}

// Back to where the item was pushed from: its holder (an equipped item keeps its slot in z and stays
// marked equipped), else its own stored point.
std::uint16_t ether_pop_home(World& world) {
    const std::uint16_t id = world.pop_ethereal();
    Item* item = object(world, id);
    if (!item) return 0;
    const std::uint16_t old_flags = item->flags;
    const std::int32_t old_z = item->z;
    const bool equipped = old_flags & item_flag::equipped;
    if ((old_flags & (item_flag::contained | item_flag::equipped)) && object(world, item->parent)) {
        world.move_to_container(id, item->parent, false, true);
        if (equipped && (item = object(world, id))) {
            // The ethereal and fast-area bits say where the item is now, so they keep what the move
            // left; an item back in its owner's hands must not claim to be on the ethereal stack.
            constexpr std::uint16_t place_bits = item_flag::ethereal | item_flag::fast_area;
            item->flags = static_cast<std::uint16_t>(
                ((old_flags & ~item_flag::contained & ~place_bits) | item_flag::equipped) |
                (item->flags & place_bits));
            item->z = old_z;
        }
        return id;
    }
    world.move_item(id, item->x, item->y, item->z, true);
    return id;
}

std::uint16_t cont_remove_contents(World& world, std::uint16_t container) {
    const Item* holder = object(world, container);
    if (!holder) return 0;
    const std::vector<std::uint16_t> inside = holder->contents;
    for (std::uint16_t content : inside) {
        // A moved item's events may have taken the container away.
        if (!(holder = object(world, container))) break;
        if (object(world, holder->parent))
            world.move_to_container(content, holder->parent, false, true);
        else
            put_at_root_of(world, content, container);
    }
    return 0;
}

// With the stop flag, a solid item in the way refuses the move; without it the item goes as far as it
// may. Either way the result tells whether the way was free.
std::uint16_t legal_move_to_point(World& world, const IntrinsicArgs& args) {
    const std::uint16_t id = id_of(args);
    const Item* item = object(world, id);
    UCPoint to;
    if (!item || !read_point(args, 4, to)) return 0;
    const bool stop = u16(args, 8) != 0;
    bool stopped = false;
    if (item->grid_cell != -1) {
        auto hit_loan = sweep_hit_lists().lend();
        std::vector<SweepHit>& hits = *hit_loan;
        world.collision.sweep_box(world.collision.item_box(id), to.x, to.y, to.z, world.collision.shape_flags(id), id, true, hits);
        stopped = std::any_of(hits.begin(), hits.end(), [](const SweepHit& hit) {
            return hit.blocking == 1 && hit.touching == 0 && hit.end_time > 0;
        });
        if (stopped && stop) return 0;
    }
    world.legal_move_to_point(id, to.x, to.y, to.z, false, false);
    return stopped ? 0 : 1;
}

std::uint16_t item_shoot(World& world, const IntrinsicArgs& args) {
    const std::uint16_t id = id_of(args);
    UCPoint to;
    if (!object(world, id) || !read_point(args, 4, to)) return 0;
    const std::optional<WorldPoint> from = world.item_position(id);
    if (!from) return 0;
    const std::int32_t speed = std::max<std::int32_t>(u16(args, 8), 1);
    const std::int32_t gravity = u16(args, 10);
    const ShotVelocity v = shot_velocity(from->x, from->y, from->z, to.x, to.y, to.z, speed, gravity);
    world.hurl_item(id, v.dx, v.dy, v.dz, gravity);
    return 0;
}

// A chest trap's hit grows with the intelligence of the character the trap's script names, while
// levelling runs in this game.
std::int32_t scaled_damage(World& world, const IntrinsicArgs& args, std::int32_t damage) {
    const LevelingHooks* leveling = world.leveling.get();
    if (args.count < 10 || damage <= 0 || !leveling || !leveling->enabled || !leveling->started ||
        !args.process)
        return damage;
    const UCProcess& caller = *args.process;
    const Actor* trapper =
        actor(world, leveling->chest_trap_item(caller.entry_class, caller.entry_offset, caller.stack));
    return trapper ? stat_scaled(damage, trapper->intelligence) : damage;
}

std::uint16_t item_receive_hit(World& world, const IntrinsicArgs& args) {
    const std::uint16_t id = id_of(args);
    if (!object(world, id)) return 0;
    const std::int32_t damage = scaled_damage(world, args, i16(args, 8));
    // The hit carries a 16-bit damage; a scaled value beyond it stays at the largest.
    const auto carried =
        static_cast<std::int16_t>(std::min<std::int32_t>(damage, std::numeric_limits<std::int16_t>::max()));
    world.receive_hit(id, u16(args, 4), i16(args, 6), carried, u16(args, 10));
    return 0;
}

}  // namespace

void register_item_movement_intrinsics(IntrinsicTable& table) {
    // Creation and the ether.
    add(table, 0x31, "item_create_at_xyz", [](World& w, IntrinsicArgs& args) {
        return create_at(w, args, u16(args, 4), u16(args, 6), u16(args, 8), u16(args, 10), u8(args, 12));
    });
    add(table, 0x33, "item_create_at_point", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        UCPoint at;
        if (!read_point(args, 8, at)) return 0;
        return create_at(w, args, u16(args, 4), u16(args, 6), at.x, at.y, at.z);
    });
    add(table, 0x34, "item_create_in_container", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        args.write_u16_through(result_pointer, 0);
        const std::uint16_t id = w.create_item(u16(args, 4), u16(args, 6));
        if (id == 0) return 0;
        if (!w.move_to_container(id, u16(args, 8), false, true)) {
            w.destroy_item(id);
            return 0;
        }
        args.write_u16_through(result_pointer, id);
        return 1;
    });
    add(table, 0x32, "item_create_ethereal", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const std::uint16_t id = w.create_item(u16(args, 4), u16(args, 6));
        if (id == 0) return 0;
        w.push_ethereal(id);
        args.write_u16_through(result_pointer, id);
        return 1;
    });
    add(table, 0x35, "item_push_ethereal", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (object(w, id_of(args))) w.push_ethereal(id_of(args));
        return 0;
    });
    add(table, 0xD1, "ether_peek",
        [](World& w, IntrinsicArgs&) -> std::uint16_t { return w.ether.empty() ? 0 : w.ether.back(); });
    add(table, 0x36, "ether_pop_to_xyz", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const std::uint16_t id = w.pop_ethereal();
        if (id != 0) w.move_item(id, u16(args, 4), u16(args, 6), u8(args, 8), true);
        return id;
    });
    add(table, 0x37, "ether_pop_to_container", ether_pop_to_container);
    add(table, 0x39, "ether_pop_to_end", ether_pop_to_container);
    add(table, 0x38, "ether_pop_home", [](World& w, IntrinsicArgs&) { return ether_pop_home(w); });

    // Destruction.
    add(table, 0x3A, "item_destroy", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const std::uint16_t id = id_of(args);
        if (!object(w, id)) return 0;
        if (const UCProcess* caller = args.process)
            banish(w, w, id, caller->code_class, caller->ip, caller->item);
        w.destroy_item_keep_contents(id, true);
        return 0;
    });
    add(table, 0x3B, "cont_remove_contents",
        [](World& w, IntrinsicArgs& args) { return cont_remove_contents(w, id_of(args)); });
    add(table, 0x3C, "cont_destroy_contents", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        w.destroy_contents(id_of(args));
        return 0;
    });

    // Movement.
    add(table, 0x3E, "item_move_to_xyz", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (object(w, id_of(args))) w.move_item(id_of(args), u16(args, 4), u16(args, 6), u8(args, 8), true);
        return 0;
    });
    add(table, 0x40, "item_legal_move_to_point", legal_move_to_point);
    add(table, 0x41, "item_legal_move_to_container", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const std::uint16_t id = id_of(args);
        const std::uint16_t container = item_id(args, 4);
        if (!object(w, id) || !object(w, container)) return 0;
        return w.move_to_container(id, container, true, true) ? 1 : 0;
    });
    add(table, 0x2B, "item_ascend", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        return w.ascend_item(id_of(args), i16(args, 4)) ? 1 : 0;
    });

    // Physics.
    add(table, 0x44, "item_hurl", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (!object(w, id_of(args))) return 0;
        return w.hurl_item(id_of(args), i16(args, 4), i16(args, 6), i16(args, 8), i16(args, 10));
    });
    add(table, 0x45, "item_shoot", item_shoot);
    add(table, 0x46, "item_fall", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        w.fall_item(id_of(args));
        return 0;
    });
    add(table, 0x47, "item_grab", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (object(w, id_of(args))) w.grab_item(id_of(args));
        return 0;
    });
    add(table, 0x53, "item_receive_hit", item_receive_hit);
    add(table, 0x54, "item_explode", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        if (object(w, id_of(args))) w.explode_item(id_of(args), true, true);
        return 0;
    });
}

}  // namespace vr
