// The plain fields of an item (shape, frame, quality, status, map byte), its shape's type flags, its
// weights, and a few questions about characters.
#include <cstdint>
#include <vector>

#include "game/intrinsics.h"
#include "gamedata/game_data.h"
#include "processes/servant.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/intrinsic_support.h"
#include "world/item_weight.h"
#include "world/world.h"

namespace vr {

namespace {

using intrinsic::add;
using intrinsic::item_arg;
using intrinsic::u16;
// A shape the scripts weigh at a fixed 300 unless its family counts amounts.
constexpr std::uint16_t fixed_weight_shape = 115;
constexpr std::int32_t fixed_weight = 300;
// The kernel's process type of a character's animation.
constexpr std::uint16_t actor_anim_type = 0xF0;
// How far around a character fighters count as near, along x and y.
constexpr std::int32_t enemy_range = 2048;
// Below this many items stacked on one another the surface weight stops looking further up.
constexpr int surface_depth_limit = 16;

std::uint8_t family_of(const WorldObjects& world, const Item& item) {
    return world.game_data.type_flags.lookup(item.shape).family();
}

bool counts_amount(std::uint8_t family) {
    return family == item_family::quantity || family == item_family::reagent;
}

// The weight of one item as the scripts see it: the inventory's rule, but a fixed 300 for shape 115
// outside the amount families.
std::int32_t script_weight(const Item& item, const TypeFlags& types) {
    const std::uint8_t family = types.lookup(item.shape).family();
    if (!counts_amount(family) && item.shape == fixed_weight_shape) return fixed_weight;
    return item_weight(item, types);
}

std::uint32_t total_weight(const WorldObjects& world, std::uint16_t id) {
    return item_total_weight(world.objects, id, world.game_data.type_flags, script_weight);
}

// The weight resting on the item: what lies directly on it with its contents, and what lies on that.
std::uint32_t surface_weight(const World& world, std::uint16_t id, int depth) {
    if (depth > surface_depth_limit) return 0;
    std::vector<std::uint16_t> on_top;
    world.surface_search(id, true, on_top);
    std::uint32_t sum = 0;
    for (std::uint16_t above : on_top)
        sum += total_weight(world, above) + surface_weight(world, above, depth + 1);
    return sum;
}

bool fighters_near(World& world, const Actor& actor) {
    const WorldPoint p = world.item_position(actor.objid).value_or(WorldPoint{actor.x, actor.y, actor.z});
    std::vector<std::uint16_t> found;
    world.area_search(p.x, p.y, enemy_range, false, found);
    constexpr std::uint32_t mask = actor_flag::in_combat | actor_flag::dead | actor_flag::feign_death;
    for (std::uint16_t id : found) {
        if (id == actor.objid) continue;
        const Actor* other = intrinsic::actor(world, id);
        if (other && (other->actor_flags & mask) == actor_flag::in_combat) return true;
    }
    return false;
}

// A body that answers a value read from the found item; 0 for no item.
template <typename Fn>
intrinsic::Body read(Fn fn) {
    return [fn](World& world, IntrinsicArgs& args) -> std::uint16_t {
        const Item* item = item_arg(world, args);
        return item ? static_cast<std::uint16_t>(fn(world, *item)) : 0;
    };
}

// A body that hands the found item and the u16 at offset 4 to `fn`; always 0.
template <typename Fn>
intrinsic::Body write(Fn fn) {
    return [fn](World& world, IntrinsicArgs& args) -> std::uint16_t {
        if (Item* item = item_arg(world, args)) fn(world, *item, u16(args, 4));
        return 0;
    };
}

// A body that answers a value read from the found character; 0 for no character.
template <typename Fn>
intrinsic::Body read_actor(Fn fn) {
    return [fn](World& world, IntrinsicArgs& args) -> std::uint16_t {
        const Actor* actor = intrinsic::actor_arg(world, args);
        return actor ? static_cast<std::uint16_t>(fn(world, *actor)) : 0;
    };
}

void register_fields(IntrinsicTable& table) {
    add(table, 0x0D, "item_get_shape", read([](const World&, const Item& i) { return i.shape; }));
    add(table, 0x0E, "item_set_shape", write([](World&, Item& i, std::uint16_t v) { i.shape = v; }));
    add(table, 0x0F, "item_get_frame", read([](const World&, const Item& i) { return i.frame; }));
    add(table, 0x10, "item_set_frame", write([](World&, Item& i, std::uint16_t v) { i.frame = v; }));
    add(table, 0x11, "item_get_quality", read([](const World& w, const Item& i) {
            return family_of(w, i) == item_family::quality ? i.quality : 0;
        }));
    add(table, 0x12, "item_get_unkegg_type",
        read([](const World& w, const Item& i) { return family_of(w, i) == item_family::egg ? i.quality : 0; }));
    add(table, 0x13, "item_get_quantity",
        read([](const World& w, const Item& i) { return counts_amount(family_of(w, i)) ? i.quality : 0; }));
    add(table, 0x15, "item_get_container", read([](const World&, const Item& i) { return i.parent; }));
    add(table, 0x16, "item_get_root_container",
        read([](const World& w, const Item& i) { return i.parent ? w.root_container(i.objid) : 0; }));
    add(table, 0x19, "item_get_q", read([](const World&, const Item& i) { return i.quality; }));
    add(table, 0x1A, "item_set_q", write([](World&, Item& i, std::uint16_t v) { i.quality = v; }));
    add(table, 0x1B, "item_set_quality", write([](World& w, Item& i, std::uint16_t v) {
            if (family_of(w, i) != 0) i.quality = v;
        }));
    add(table, 0x1D, "item_set_quantity", write([](World& w, Item& i, std::uint16_t v) {
            if (counts_amount(family_of(w, i))) i.quality = v;
        }));
    add(table, 0x20, "item_get_status", read([](const World&, const Item& i) { return i.flags; }));
    add(table, 0x21, "item_or_status", write([](World&, Item& i, std::uint16_t v) { i.flags |= v; }));
    add(table, 0x22, "item_and_status", write([](World&, Item& i, std::uint16_t v) { i.flags &= v; }));
    add(table, 0x50, "item_get_map_array", read([](const World&, const Item& i) { return i.mapnum; }));
    add(table, 0x52, "item_set_map_array",
        write([](World&, Item& i, std::uint16_t v) { i.mapnum = static_cast<std::uint8_t>(v); }));
}

void register_type_flags(IntrinsicTable& table) {
    add(table, 0x1E, "item_get_family", read([](const World& w, const Item& i) { return family_of(w, i); }));
    add(table, 0x1F, "item_get_type_flag", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Item* item = item_arg(w, args);
        return item && w.game_data.type_flags.lookup(item->shape).bit(u16(args, 4)) ? 1 : 0;
    });
    add(table, 0x3D, "item_is_explosive", read([](const World& w, const Item& i) {
            return w.game_data.type_flags.lookup(i.shape).explosive() ? 1 : 0;
        }));
    add(table, 0xD7, "shape_get_family", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        return w.game_data.type_flags.lookup(u16(args, 0)).family();
    });
}

void register_weights(IntrinsicTable& table) {
    add(table, 0x2C, "item_get_weight", [](World& w, IntrinsicArgs& args) -> std::uint16_t {
        const Item* item = item_arg(w, args);
        if (!item) return 0;
        if (args.process && servant::summon(w, w, w, *args.process, item->objid)) return 0;
        return static_cast<std::uint16_t>(script_weight(*item, w.game_data.type_flags));
    });
    add(table, 0x2D, "item_get_total_weight",
        read([](const World& w, const Item& i) { return total_weight(w, i.objid); }));
    add(table, 0x2E, "item_get_surface_weight",
        read([](const World& w, const Item& i) { return surface_weight(w, i.objid, 0); }));
}

void register_kind_tests(IntrinsicTable& table) {
    add(table, 0x42, "item_is_npc", read([](const World&, const Item& i) { return i.as_actor() ? 1 : 0; }));
    add(table, 0x80, "npc_is_busy", read_actor([](const World& w, const Actor& a) {
            return w.kernel.count_exact(a.objid, actor_anim_type) > 0 ? 1 : 0;
        }));
    add(table, 0x81, "npc_enemies_near",
        read_actor([](World& w, const Actor& a) { return fighters_near(w, a) ? 1 : 0; }));
    add(table, 0x82, "npc_is_in_combat", read_actor([](const World&, const Actor& a) {
            return (a.actor_flags & actor_flag::in_combat) ? 1 : 0;
        }));
}

}  // namespace

void register_item_property_intrinsics(IntrinsicTable& table) {
    register_fields(table);
    register_type_flags(table);
    register_weights(table);
    register_kind_tests(table);
}

}  // namespace vr
