// The party's schedule in each world step: creating the companions once a game has begun, putting
// strays back home, noticing a new map, and each member's step; the map change; and placing a
// companion's backpack window beside its paperdoll.
#include <algorithm>

#include "gumps/container_gump.h"
#include "party/actor_state.h"
#include "party/party.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_screen.h"
#include "world/world_settings.h"

namespace vr {

namespace {

// World steps after a new game's reset before the companions are created.
constexpr std::uint32_t spawn_delay = 30;
// World steps the window arrangement waits for both windows.
constexpr std::int32_t arrange_patience = 60;
constexpr std::int32_t screen_w = 320, screen_h = 200;

ContainerGump* window_of(WorldScreen& world, std::uint16_t owner) {
    return world.gumps.container_gump_for(owner);
}

// Moves a window by dx, dy, keeping the move in its kept offset, and places it again.
void shift_window(ContainerGump& g, std::int32_t dx, std::int32_t dy) {
    g.offset_x += dx;
    g.offset_y += dy;
    g.place_near_item();
}

}  // namespace

void Party::pre_tick() {
    if (enabled && !records.empty() && talk.member >= 0) talk_step();
}

void Party::tick() {
    if (!enabled || definitions.empty()) return;
    arrange_inventory();
    if (recheck_homes && spawned && !world_save.avatar_dead) {
        recheck_homes = false;
        return_strays_home();
    }
    if (processes.kernel.pause_count > 0) return;
    const Item* avatar_item = objects.objects.avatar_item();
    const Actor* avatar = avatar_item ? avatar_item->as_actor() : nullptr;
    if (!avatar) return;
    if (!spawned) {
        const bool started = world_map.startup_done != 0 || settings.skip_opening;
        if (started && !world_save.avatar_dead && is_alive(*avatar) && now() > start_tick + spawn_delay)
            spawn_companions();
        return;
    }
    if (world_map.map.map_number != last_map) {
        last_map = world_map.map.map_number;
        const std::string key = "map:" + std::to_string(last_map);
        for (const std::uint32_t index : joined) {
            if (index >= records.size() || records[index].state == member_state::absent || records[index].hidden)
                continue;
            // A follower that came along is still out of the world here; put it down first so that
            // it can speak for the new map too.
            const auto i = static_cast<std::int32_t>(index);
            if (records[index].away) place_near(i, View::any, Fallback::allowed, Effect::none);
            bark(i, key, false);
        }
    }
    check_deaths();
    if (!world_save.avatar_dead) revive_at_home();
    timed_effects();
    summon_expiry();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PartyMember& m = records[i];
        if (m.state == member_state::absent || m.hidden) continue;
        // In a turn-based fight the controller acts for the companions it holds.
        if (features.turn_combat && features.turn_combat->fight_running() &&
            features.turn_combat->in_fight(m.actor))
            continue;
        combat_step(static_cast<std::int32_t>(i));
    }
    banter_step();
    idle_step();
    sync_party_bar();
}

// Steps of the party's later features, taken in their place in the tick: each does nothing until
// its feature exists.

void Party::on_map_change(std::uint32_t new_map) {
    if (!enabled) return;
    end_talk();
    const bool paired = new_map == 16 || new_map == 24 || new_map == 25 || new_map == 26;
    for (std::size_t i = 0; i < records.size(); ++i) {
        PartyMember& m = records[i];
        Actor* a = member_actor_of(static_cast<std::int32_t>(i));
        if (!a) continue;
        if (m.state != member_state::absent && m.state != member_state::following && paired &&
            a->mapnum == paired_map(new_map)) {
            a->mapnum = static_cast<std::uint8_t>(new_map);
            m.home_map = static_cast<std::uint8_t>(new_map);
        }
        if (!m.hidden && m.state == member_state::following && is_alive(*a)) {
            processes.kernel.kill_processes(a->objid, Kernel::any_type);
            a->actor_flags &= ~(actor_flag::in_combat | actor_flag::animating);
            a->mapnum = static_cast<std::uint8_t>(new_map);
            a->flags |= item_flag::ethereal;
            m.away = true;
        }
    }
    for (const SummonedAlly& ally : summoned) objects.destroy_item_keep_contents(ally.actor, true);
    summoned.clear();
    missiles.clear();
}

void Party::arrange_inventory() {
    if (layout_backpack == 0) return;
    ContainerGump* first = window_of(screen, layout_backpack);
    ContainerGump* second = window_of(screen, layout_paperdoll);
    if (!first || !second) {
        if (layout_tries++ >= arrange_patience) layout_backpack = 0;
        return;
    }
    if (first->w + second->w + 2 <= screen_w) {
        const std::int32_t x2 = std::clamp(second->x, 0, screen_w - 2 - first->w - second->w);
        if (x2 != second->x) shift_window(*second, x2 - second->x, 0);
        const std::int32_t right = second->x + second->w + 2;
        const std::int32_t x1 = right + first->w <= screen_w ? right : std::max(second->x - first->w - 2, 0);
        const std::int32_t y1 = std::clamp(second->y, 0, std::max(screen_h - first->h, 0));
        shift_window(*first, x1 - first->x, y1 - first->y);
    } else {
        shift_window(*second, -second->x, -second->y);
        shift_window(*first, screen_w - first->w - first->x, screen_h - first->h - first->y);
    }
    layout_backpack = 0;
}

}  // namespace vr
