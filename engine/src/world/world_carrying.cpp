// Taking items: the backpack's weight rule and the reactions around the Avatar.
#include <vector>

#include "gamedata/game_data.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/item_weight.h"
#include "world/world.h"

namespace vr {

namespace {

// Moves an item into the Avatar's backpack if its weight can be carried, and spreads word when the
// Avatar takes something. The two jobs are separate calls that share no state, so a caller has to
// make both if it wants both. Word of a take goes to the party, then to the virtues if a witness
// is near, and last as a script event to the characters around.
constexpr std::uint32_t event_saw_theft = 0x13;
// Witnesses to a theft are looked for this far around the Avatar.
constexpr std::int32_t witness_range = 512;
// Characters this far beyond the Avatar's box hear of a theft.
constexpr std::int32_t alert_range = 640;

bool is_living_actor(const Item* item) {
    const Actor* actor = item ? item->as_actor() : nullptr;
    return actor && !(actor->actor_flags & actor_flag::dead);
}

}  // namespace

bool World::put_in_backpack(std::uint16_t id) {
    const Item* avatar_item = objects.avatar_item();
    const Actor* avatar = avatar_item ? avatar_item->as_actor() : nullptr;
    // Ids up to last_actor_id belong to characters, which cannot be packed.
    if (!avatar || id <= ObjectTable::last_actor_id || !objects.find(id)) return false;
    const std::uint16_t backpack = equipped_item(*this, avatar_id, backpack_slot);
    if (backpack == 0) return false;
    // Something the Avatar already carries is part of the load, so moving it into the pack skips
    // the weight rule.
    if (root_container(id) != avatar_id) {
        const TypeFlags& types = game_data.type_flags;
        const std::int64_t load = std::int64_t{item_total_weight(objects, avatar_id, types)} +
                                  item_total_weight(objects, id, types);
        // A load exactly at the limit still fits.
        if (load > carry_limit(*avatar)) return false;
    }
    return move_to_container(id, backpack, true, false);
}

void World::alert_npcs_near_take(std::uint16_t id) {
    const Item* item = objects.find(id);
    const Item* avatar = objects.avatar_item();
    if (!item || !avatar || !avatar->as_actor() || (item->flags & item_flag::held_by_avatar)) return;

    if (party && party->enabled) party->on_theft_seen(id);

    if (virtues && virtues->enabled) {
        std::vector<std::uint16_t> around;
        area_search(avatar->x, avatar->y, witness_range, false, around);
        for (std::uint16_t other : around) {
            const Item* seen = objects.find(other);
            if (other == avatar_id || !is_living_actor(seen) || !(seen->ext_flags & item_ext_flag::npc) ||
                (party && party->in_party(other)))
                continue;
            virtues->on_theft(id);
            // One witness is enough, so a take is reported once however many are near.
            break;
        }
    }

    const ItemBox box = collision.item_box(avatar_id);
    for (std::int32_t cy = 0; cy < CurrentMap::chunks_per_side; ++cy) {
        for (std::int32_t cx = 0; cx < CurrentMap::chunks_per_side; ++cx) {
            // The events may change the chunk's list; the walk keeps to what was there.
            const std::vector<std::uint16_t> listed = map.chunk(cx, cy);
            for (std::uint16_t other : listed) {
                // Looked up afresh, as an earlier event may have removed a character that the
                // copied list still names.
                const Item* seen = objects.find(other);
                if (other == avatar_id || !is_living_actor(seen)) continue;
                // The box reaches from x - dx to x, so the range is added on both sides: with x
                // 1000 and dx 32, characters above 328 and up to 1640 hear of it.
                if (box.x - box.dx - alert_range < seen->x && seen->x <= box.x + alert_range &&
                    box.y - box.dy - alert_range < seen->y && seen->y <= box.y + alert_range)
                    call_event_u16(other, event_saw_theft, id);
            }
        }
    }
}

}  // namespace vr
