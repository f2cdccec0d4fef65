// The player's use of items, the equip rules, and where an item is drawn on the screen.
#include <algorithm>

#include "gamedata/game_data.h"
#include "world/actor.h"
#include "world/containment.h"
#include "world/equipment.h"
#include "world/item_weight.h"
#include "world/world.h"

namespace vr {
namespace {

constexpr std::uint16_t dead_body_gump_shape = 12;
constexpr std::int32_t use_reach = 128;
// Inclusive: slot 6 can still be worn.
constexpr std::uint8_t last_wearable_slot = 6;

// Screen centre of the game view, in pixels.
constexpr std::int32_t view_center_x = 160;
constexpr std::int32_t view_center_y = 100;

}  // namespace

// A dead character's body opens like a container, and using it again closes it. Living characters
// are used at any distance; only plain items must be within reach of the Avatar.
void World::use_item(std::uint16_t id) {
    Item* item = objects.find(id);
    if (!item) return;
    if (const Actor* actor = item->as_actor()) {
        if (actor->actor_flags & actor_flag::dead) {
            if (gumps.container_gump_for(id))
                close_item_gump(id);
            else
                open_container_gump(id, dead_body_gump_shape);
            return;
        }
        call_usecode_event(id, event_use);
        return;
    }
    if (can_reach(avatar_id, id, use_reach)) {
        call_usecode_event(id, event_use);
        return;
    }
    show_pointer_message("Too far away");
}

// Only answers, changing nothing. Ids up to last_actor_id belong to characters and can never be
// worn.
bool World::can_equip(std::uint16_t actor_id, std::uint16_t id) const {
    const Item* item = objects.find(id);
    const Item* holder = objects.find(actor_id);
    const Actor* actor = holder ? holder->as_actor() : nullptr;
    if (id <= ObjectTable::last_actor_id || !item || !actor) return false;
    const TypeFlags& types = game_data.type_flags;
    const std::uint8_t slot = types.lookup(item->shape).equip_slot();
    if (slot < first_equipment_slot || slot > last_wearable_slot) return false;
    // An item this actor already wears passes at once, before the weight and party rules.
    if (item->parent == actor_id && (item->flags & item_flag::equipped)) return true;
    if (holds_or_is(objects, id, actor_id)) return false;

    const bool party_member = actor->ext_flags & item_ext_flag::party_member;
    // Weight counts only for the Avatar and party members, and only for an item they do not carry
    // yet, since a carried one is already in the total.
    if ((actor_id == avatar_id || party_member) && root_container(id) != actor_id) {
        std::int64_t load = item_total_weight(objects, actor_id, types);
        // A companion's own body is taken off its total: 900 in all with a body of 700 and a new
        // item of 150 makes a load of 350. A load equal to the limit is allowed.
        if (actor_id != avatar_id) load -= item_weight(*actor, types);
        load += item_total_weight(objects, id, types);
        if (load > carry_limit(*actor)) return false;
    }
    // An empty refusal text means the party has no objection.
    if (party_member && party && !party->equip_refusal(actor_id, id).empty()) return false;
    const std::uint16_t worn = equipped_item(*this, actor_id, slot);
    return worn == 0 || worn == id;
}

bool World::equip_item(std::uint16_t actor_id, std::uint16_t id) {
    if (!can_equip(actor_id, id)) return false;
    Item* item = objects.find(id);
    if (item->parent == actor_id && (item->flags & item_flag::equipped)) return true;
    const std::uint8_t slot = game_data.type_flags.lookup(item->shape).equip_slot();
    if (const std::uint16_t worn = equipped_item(*this, actor_id, slot); worn != 0 && worn != id) {
        const std::uint16_t backpack = equipped_item(*this, actor_id, backpack_slot);
        if (backpack == 0 || !move_to_container(worn, backpack, true, false)) return false;
    }
    if (!move_to_container(id, actor_id, false, false)) return false;
    // Looked up again, since the move may have changed or removed the object behind the old
    // pointer.
    item = objects.find(id);
    if (!item) return false;
    // A worn item is marked equipped instead of contained and keeps its slot number in z;
    // can_equip's early pass reads that flag.
    item->flags = static_cast<std::uint16_t>((item->flags & ~item_flag::contained) | item_flag::equipped);
    item->z = slot;
    item->y = 0;
    if (leveling) leveling->warn_heavy_weapon(actor_id, id);
    return true;
}

// Without a position for the item, sx and sy are left untouched, so the caller must set them
// beforehand. A hook replaces the projection below entirely.
void World::screen_position(std::uint16_t id, std::int32_t& sx, std::int32_t& sy) const {
    const std::optional<WorldPoint> at = item_position(id);
    if (!at) return;
    const WorldPoint c = view_center();
    const WorldPoint p = *at;
    if (screen_position_hook) {
        screen_position_hook(p.x, p.y, p.z, sx, sy);
        return;
    }
    // With the view at 0,0,0, an item at 32,0,10 lands at 160 + 8 = 168 across and 100 + 4 - 10 =
    // 94 down. Item and view are divided separately, each rounding towards zero, so dividing their
    // difference instead could shift the result by a pixel.
    sx = (p.x - p.y) / 4 - (c.x - c.y) / 4 + view_center_x;
    sy = (p.x + p.y) / 8 - (c.x + c.y) / 8 - p.z + c.z + view_center_y;
}

}  // namespace vr
