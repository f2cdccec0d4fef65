// Where companions live and how they come into the world: their homes (or the beach when this copy
// of the game differs), their creation with backpack and starting items, free standing spots, and
// sending them home: strays, the dead, and everyone at once for the debug tools.
#include <algorithm>
#include <cmath>

#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "party/party.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Used for companions without a home of their own, for those whose home map differs, and in debug
// mode.
constexpr std::uint32_t beach_map = 3;
constexpr std::uint32_t stand_action = 2;
constexpr std::uint32_t dying_action = 14;
constexpr std::uint16_t backpack_shape = 529;
constexpr std::int32_t backpack_slot = 7;
// Companions 0 to 7 prefer the ids 248 up; the others (and those whose ids are taken) count down
// from 255 to 200 before the table's own allocator is asked.
constexpr std::uint16_t first_preferred_id = 248;
constexpr std::uint16_t lowest_fallback_id = 200;
constexpr std::int32_t home_radius = 96;
// Equal to home_radius on purpose of the arithmetic: a companion settled up to 96 units from its
// home by formation_spot is still within this distance on both axes, so return_strays_home does
// not move it again. Raise home_radius alone and it could.
constexpr std::int32_t stray_distance = 96;
// The rings start at 48, so that nobody is put on the Avatar's own spot, and grow by 32: 48, 80,
// 112 and so on to 304, as the next one, 336, lies beyond 320.
constexpr std::int32_t gather_inner = 48, gather_outer = 320;
constexpr std::uint32_t dead_flags = actor_flag::dead | actor_flag::knocked_down | 0x400000;
constexpr std::uint16_t dead_status = 0x0100 | 0x8000;

bool map_unchanged(std::uint32_t map) {
    return GameCopy::fixed_map_unchanged(map) && GameCopy::nonfixed_map_unchanged(map);
}

}  // namespace

// Maps 16 and 26 belong together, as do 24 and 25; callers treat such a pair as one place. Each
// case needs its reverse, so that the answer is the same from either side. Other maps are their
// own partner.
std::uint32_t paired_map(std::uint32_t map) {
    switch (map) {
    case 16: return 26;
    case 26: return 16;
    case 24: return 25;
    case 25: return 24;
    default: return map;
    }
}

// Chooses between a companion's own home and the beach, or gives nothing when neither map can be
// used. force overrides debug mode's preference for the beach, but not a changed map. With debug
// mode on and both maps unchanged, force false gives the beach and force true gives the home.
std::optional<HomeSpot> Party::home_of(std::int32_t index, bool force) {
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return std::nullopt;
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    // Cut to eight bits, the width in which records keep a map number.
    const std::uint32_t home_map = static_cast<std::uint32_t>(def.home.map) & 0xFF;
    const bool beach_usable = map_unchanged(beach_map);
    const bool home_usable = def.has_home && map_unchanged(home_map);
    const bool home_preferred = def.has_home && (force || !debug_mode);
    if (home_usable && (home_preferred || !beach_usable))
        return HomeSpot{def.home.map, def.home.x, def.home.y, def.home.z, def.home.dir};
    // A usable home has already been returned above when the beach is not, so here both choices
    // have failed. The home map is named only if it is not the beach map itself.
    if (!beach_usable) {
        std::string reason = "map 3";
        if (def.has_home && home_map != beach_map) reason += " and map " + std::to_string(home_map);
        GameCopy::switch_off(def.name, reason + " differ in this copy");
        return std::nullopt;
    }
    // The notice is for a home lost to a changed map. A companion without a home, or one whose
    // sound home was passed over in debug mode, goes to the beach without it.
    if (def.has_home && !home_usable)
        GameCopy::switch_off(def.name + "'s home",
                             "map " + std::to_string(home_map) + " differs in this copy; on the beach instead");
    return HomeSpot{static_cast<std::int32_t>(beach_map), def.spawn.x, def.spawn.y, def.spawn.z, def.spawn.dir};
}

// Takes the first frame of the standing action for the actor's direction, so it has to be called
// again after the direction changes. Without such an action or frame the old frame stays.
void Party::standing_frame(Actor& a) const {
    if (const ActionRecord* stand = objects.game_data.anim.action(a.shape, stand_action))
        if (const ActionFrame* f = stand->frame_at(a.direction & 7u, 0)) a.frame = f->frame;
}

// Builds the actor, finds it an id, fills its record, gives it its pack and items, and places it
// last. The position is used as given, so finding free ground is up to the caller. On false the
// record is untouched and the companion stays absent.
bool Party::spawn_companion(std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t map) {
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return false;
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    const bool levelled = features.leveling && features.leveling->enabled;
    const StatBlock& stats = levelled ? def.level_stats : def.stats;
    auto made = std::make_unique<Actor>();
    // Handing `made` over moves the pointer and not the actor, so this reference still serves
    // after the object table has taken it.
    Actor& a = *made;
    a.shape = static_cast<std::uint16_t>(def.shape);
    a.origin = item_origin::created;
    a.flags = item_flag::kept;
    a.ext_flags = item_ext_flag::party_member;
    a.valid = 1;
    a.strength = static_cast<std::uint16_t>(stats.str);
    a.dexterity = static_cast<std::uint16_t>(stats.dex);
    a.intelligence = static_cast<std::uint16_t>(stats.int_);
    a.mana = static_cast<std::uint16_t>(std::max(stats.mana, 0));
    a.direction = static_cast<std::uint8_t>(def.spawn.dir & 7);
    a.last_anim = stand_action;
    a.name = def.name;
    // The companion takes over the Avatar's alignment and enemies, so that both stand on the same
    // side.
    if (const Item* avatar = objects.objects.avatar_item(); avatar && avatar->as_actor()) {
        a.alignment = avatar->as_actor()->alignment;
        a.enemy_alignment = avatar->as_actor()->enemy_alignment;
    }
    standing_frame(a);

    // Zero means no id yet, and both loops stop as soon as one is found. Companion 5 tries 253,
    // 254 and 255, then 255 down to 200. The countdown ends at 199, well before the unsigned
    // counter could wrap.
    std::uint16_t id = 0;
    const auto free_id = [this](std::uint32_t candidate) {
        return objects.objects.find(candidate) == nullptr;
    };
    if (index <= 7)
        for (std::uint32_t c = first_preferred_id + static_cast<std::uint32_t>(index); c <= 255 && id == 0; ++c)
            if (free_id(c)) id = static_cast<std::uint16_t>(c);
    for (std::uint32_t c = 255; c >= lowest_fallback_id && id == 0; --c)
        if (free_id(c)) id = static_cast<std::uint16_t>(c);
    if (id != 0) {
        if (!objects.objects.assign_id(id, std::move(made))) id = 0;
    } else {
        id = objects.objects.add_actor(std::move(made));
    }
    if (id == 0) return false;  // `made` is dropped with the actor when nothing took it

    a.npcnum = static_cast<std::uint8_t>(id & 0xFF);
    a.mapnum = static_cast<std::uint8_t>(map);
    PartyMember& m = records[static_cast<std::size_t>(index)];
    m.actor = id;
    m.state = member_state::in_world;  // the lookups below need the record to count
    a.hit_points = static_cast<std::uint16_t>(max_hp(id));
    a.mana = static_cast<std::uint16_t>(max_mana(id));

    // The pack must exist before the starting items are given, since they go into it. It is linked
    // by hand on both sides: the pack names its parent, and the actor's contents list the pack.
    const std::uint16_t backpack = objects.create_item(backpack_shape, 0);
    if (Item* pack = objects.objects.find(backpack)) {
        pack->parent = id;
        pack->flags |= item_flag::equipped | item_flag::contained;
        // For this worn item z holds the slot it occupies, not a height.
        pack->z = backpack_slot;
        a.contents.push_back(backpack);
    }
    // Tries to put the item on, then to pack it, and destroys it if neither works, so that no item
    // is left without an owner. Things meant for the backpack skip the first step.
    const auto give = [&](const StartItem& s, bool wear) {
        const std::uint16_t item =
            objects.create_item(static_cast<std::uint16_t>(s.shape), static_cast<std::uint16_t>(s.frame));
        Item* made_item = objects.objects.find(item);
        if (!made_item) return;
        // A quantity of 0 leaves the quality the item was created with.
        if (s.qty != 0) made_item->quality = static_cast<std::uint16_t>(s.qty);
        if (wear && objects.equip_item(id, item)) return;
        if (objects.objects.find(backpack) && objects.move_to_container(item, backpack, false, true)) return;
        objects.destroy_item(item);
    };
    for (const StartItem& s : def.equipment) give(s, true);
    for (const StartItem& s : def.backpack) give(s, false);

    m.home_map = static_cast<std::uint8_t>(map);
    // Only the loaded map can take the actor into the world through move_item; for another map its
    // coordinates are just stored.
    if (map == world_map.map.map_number) {
        objects.move_item(id, x, y, z, false);
    } else {
        a.x = x;
        a.y = y;
        a.z = z;
    }
    // Called when the record, items and place are all set. Levelling may have changed the maximums
    // by then, so hit points and mana are filled a second time below.
    if (features.leveling) features.leveling->on_companion_spawned(id);
    if (features.leveling && features.leveling->enabled) {
        a.hit_points = static_cast<std::uint16_t>(max_hp(id));
        a.mana = static_cast<std::uint16_t>(max_mana(id));
    }
    return true;
}

// Creates the companions still absent and returns whether at least one was made. Those already in
// the game are passed over, so a repeated call does not double them.
bool Party::spawn_companions() {
    if (!enabled || definitions.empty()) return false;
    spawned = true;
    build_recolours();
    bool any = false;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (records[i].state != member_state::absent) continue;
        const std::optional<HomeSpot> spot = home_of(index, false);
        if (!spot) continue;
        SpotPoint at{spot->x, spot->y, spot->z};
        const auto map = static_cast<std::uint32_t>(spot->map) & 0xFF;
        // Free ground can only be searched on the loaded map. Elsewhere, or when no spot is free,
        // the home's exact coordinates are used.
        if (map == world_map.map.map_number)
            if (const auto free = formation_spot(at.x, at.y, at.z, 0, 0, home_radius, false)) at = *free;
        if (!spawn_companion(index, at.x, at.y, at.z, map)) continue;
        PartyMember& m = records[i];
        m.home_x = at.x;
        m.home_y = at.y;
        m.home_z = at.z;
        m.home_map = static_cast<std::uint8_t>(map);
        // Spreads the first remarks of companions created together: number 0 may speak after 300
        // ticks, number 3 after 300 + 291 = 591.
        m.bark_due = static_cast<std::int32_t>(now()) + 300 + 97 * index;
        if (Actor* a = member_actor_of(index)) {
            // spawn_companion turned the actor the way of its beach spot; the chosen home may want
            // another direction, and the frame must follow it.
            a->direction = static_cast<std::uint8_t>(spot->dir & 7);
            standing_frame(*a);
            log_line("party: %s (actor %u, shape %u) at %d,%d,%d on map %u", definitions[i].name.c_str(),
                     static_cast<unsigned>(m.actor), static_cast<unsigned>(a->shape), at.x, at.y, at.z, map);
        }
        any = true;
    }
    return any;
}

// Searches rings around the point, from inner to outer in steps of 32, and returns the first place
// where the actor's footprint is both free and supported. With prefer_off_screen, the first good
// spot in view is remembered and returned only if none is found out of view. Empty when nothing
// fits.
std::optional<SpotPoint> Party::formation_spot(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t actor,
                                               std::int32_t inner, std::int32_t outer, bool prefer_off_screen) const {
    if (outer < inner) return std::nullopt;
    const Item* item = objects.objects.find(actor);
    // A companion not created yet is passed as actor 0, and shape 1 then lends its footprint.
    const std::uint16_t shape = item && item->as_actor() ? item->shape : 1;
    const TypeFlagRecord& flags = objects.game_data.type_flags.lookup(shape);
    const Footprint fp = flags.footprint(Flipped::no);
    std::optional<SpotPoint> visible;
    for (std::int32_t r = inner; r <= outer; r += 32) {
        // Wider rings get more points, but never fewer than 8: radius 32 has 8, 160 has 10 and 320
        // has 20. Radius 0 is the single middle point.
        const std::int32_t count = r == 0 ? 1 : std::max(r / 16, 8);
        for (std::int32_t k = 0; k < count; ++k) {
            const double angle = k * 6.2831853 / count;
            const auto px = static_cast<std::int32_t>(std::lround(x + std::cos(angle) * r));
            const auto py = static_cast<std::int32_t>(std::lround(y + std::sin(angle) * r));
            // Heights nearest to the given one come first, so that level ground wins over a step.
            // From z 4 the tries are 4, 12, 20 and 28, as -4 and -12 lie below zero.
            for (const std::int32_t dz : {0, 8, -8, 16, -16, 24}) {
                const std::int32_t pz = z + dz;
                if (pz < 0) continue;
                const SurfaceInfo fit =
                    motion.collision.surface_scan(px, py, pz, fp.x, fp.y, fp.z, flags.shape_flags(), actor);
                if (!fit.free || !fit.supported) continue;
                const Item* support = objects.objects.find(fit.support);
                if (support) {
                    // Nobody is placed on top of another actor.
                    if (support->as_actor()) continue;
                    const std::uint8_t b0 = objects.game_data.type_flags.lookup(support->shape).bytes[0];
                    if (((b0 & 0x04) && !(b0 & 0x08)) || (b0 & 0x40)) continue;
                }
                const SpotPoint spot{px, py, pz};
                if (!prefer_off_screen || !on_screen(px, py, pz, 16)) return spot;
                if (!visible) visible = spot;
                // One fallback is enough, so the search goes on at the next point of the ring
                // rather than at other heights of this one.
                break;
            }
        }
    }
    return visible;
}

bool Party::on_screen(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t margin) const {
    std::int32_t sx = 0, sy = 0;
    const WorldPoint c = screen.view_center();
    if (screen.screen_position_hook) {
        screen.screen_position_hook(x, y, z, sx, sy);
    } else {
        // The view's centre lands on 160, 100. A point 64 further along x lies 16 to the right and
        // 8 down, at 176, 108; each unit of height moves it up by one.
        sx = (x - y) / 4 - (c.x - c.y) / 4 + 160;
        sy = (x + y) / 8 - (c.x + c.y) / 8 - z + c.z + 100;
    }
    // The view counts as at least 320 by 200 and spreads evenly around 160, 100. A view of 640 by
    // 400 runs from -160 to 480 across and from -100 to 300 down.
    const std::int32_t w = std::max(screen.view_width, 320), h = std::max(screen.view_height, 200);
    const std::int32_t left = 160 - w / 2, top = 100 - h / 2;
    // The extra 60 at the bottom allows for height: something standing below the lower edge can
    // still reach up into view.
    return left - margin < sx && sx < left + w + margin && top - margin < sy && sy < top + h + margin + 60;
}

// Ends what ties the actor to its present place before it is moved: its processes, open window,
// spoken line, fighting and animation. The actor itself and its items remain.
void Party::take_out(std::uint16_t actor) {
    Item* item = objects.objects.find(actor);
    if (!item) return;
    processes.kernel.kill_processes(actor, Kernel::any_type);
    screen.close_item_gump(actor);
    world_talk.stop_bark(actor);
    if (Actor* a = item->as_actor()) a->actor_flags &= ~(actor_flag::in_combat | actor_flag::animating);
    // A negative cell means it is not in the map's grid, and there is nothing to unlink.
    if (item->grid_cell >= 0) objects.unlink_item(actor);
}

// Moves an existing companion to the spot and resets its record to in_world. It changes neither
// joined nor the flags of death nor hit points; callers see to those.
void Party::move_home(std::int32_t index, const HomeSpot& spot) {
    Actor* a = member_actor_of(index);
    if (!a) return;
    if (talk.member == index) end_talk();
    const std::uint16_t id = a->objid;
    // Comes before the search for free ground and the change of map, so that the actor is out of
    // the grid of its old place by then.
    take_out(id);
    a->flags &= static_cast<std::uint16_t>(~item_flag::ethereal);
    const auto map = static_cast<std::uint32_t>(spot.map) & 0xFF;
    a->mapnum = static_cast<std::uint8_t>(map);
    a->direction = static_cast<std::uint8_t>(spot.dir & 7);
    a->last_anim = stand_action;
    standing_frame(*a);
    SpotPoint at{spot.x, spot.y, spot.z};
    if (map == world_map.map.map_number) {
        if (const auto free = formation_spot(at.x, at.y, at.z, id, 0, home_radius, false)) at = *free;
        objects.move_item(id, at.x, at.y, at.z, false);
    } else {
        a->x = at.x;
        a->y = at.y;
        a->z = at.z;
        a->flags &= static_cast<std::uint16_t>(~item_flag::fast_area);
    }
    PartyMember& m = records[static_cast<std::size_t>(index)];
    // The place actually found is recorded, which may lie beside the spot asked for.
    m.home_x = at.x;
    m.home_y = at.y;
    m.home_z = at.z;
    m.home_map = static_cast<std::uint8_t>(map);
    m.target = 0;
    m.strike_target = 0;
    m.state = member_state::in_world;
}

// Only living companions who were never recruited are moved. One that has been in the party stays
// where it was left.
void Party::return_strays_home() {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const PartyMember& m = records[i];
        if (m.state != member_state::in_world || m.hidden || m.joined_before || find_joined(index)) continue;
        const Actor* a = member_actor_of(index);
        if (!a || (a->actor_flags & actor_flag::dead)) continue;
        const std::optional<HomeSpot> spot = home_of(index, false);
        if (!spot) continue;
        const auto map = static_cast<std::uint32_t>(spot->map) & 0xFF;
        const bool same_place = a->mapnum == map || a->mapnum == paired_map(map);
        // Measured on each axis by itself, with height ignored: 96 off in both x and y is still at
        // home, 97 in either is astray.
        if (same_place && std::abs(a->x - spot->x) <= stray_distance && std::abs(a->y - spot->y) <= stray_distance)
            continue;
        move_home(index, *spot);
    }
}

// Brings an actor's shape into line with its definition. The index must be valid, as the record
// and definition are read without a check.
void Party::refresh_shape(std::int32_t index) {
    const PartyMember& m = records[static_cast<std::size_t>(index)];
    Actor* a = m.state != member_state::absent ? member_actor_of(index) : nullptr;
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    if (!a || a->shape == def.shape) return;
    const std::uint32_t action = m.state == member_state::dead ? dying_action : stand_action;
    const ActionRecord* record = objects.game_data.anim.action(def.shape, action);
    // The old shape is kept unless the new one has both its graphics and the needed action.
    if (!objects.game_data.shapes.shape(def.shape) || !record) return;
    a->shape = static_cast<std::uint16_t>(def.shape);
    // The last frame of the action is taken, so a dead companion shows the end of its fall and not
    // the start.
    if (record->frames_per_dir > 0)
        if (const ActionFrame* f = record->frame_at(a->direction & 7u, record->frames_per_dir - 1)) a->frame = f->frame;
}

namespace {

// Brings a dead companion back to life: the flags of death off, hit points and mana full.
void raise_dead(Actor& a) {
    // Hit points and mana are not set here; revive_at_home and send_home fill them after the move.
    a.actor_flags &= ~dead_flags;
    a.flags &= static_cast<std::uint16_t>(~dead_status);
}

}  // namespace

// Returns dead companions to life at home once the current map is neither the one they lie on nor
// its pair.
void Party::revive_at_home() {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        PartyMember& m = records[i];
        if (m.state != member_state::dead || m.hidden) continue;
        Actor* a = member_actor_of(index);
        if (!a || !(a->actor_flags & actor_flag::dead)) continue;
        if (a->mapnum == world_map.map.map_number || a->mapnum == paired_map(world_map.map.map_number))
            continue;
        // A companion that was once recruited gets its own home even in debug mode.
        const std::optional<HomeSpot> spot = home_of(index, m.joined_before);
        if (!spot) continue;
        raise_dead(*a);
        move_home(index, *spot);
        // Filled after move_home has set the state to in_world, so the maximums are worked out for
        // a living member.
        a->hit_points = static_cast<std::uint16_t>(max_hp(a->objid));
        a->mana = static_cast<std::uint16_t>(max_mana(a->objid));
        m.state_before_death = member_state::in_world;
        m.flags.insert("came_home");
        log_line("party: %s has gone home, alive", definitions[i].name.c_str());
    }
}

// Sends home every companion it can, living or dead, from whatever map, and returns how many went.
// Those without a usable home stay as they are and are not counted.
std::int32_t Party::send_home() {
    if (!enabled) return 0;
    std::int32_t count = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        PartyMember& m = records[i];
        if (m.state == member_state::absent || m.hidden) continue;
        Actor* a = member_actor_of(index);
        if (!a) continue;
        const std::optional<HomeSpot> spot = home_of(index, true);
        if (!spot) continue;
        // part takes the companion out of joined, which move_home does not do. The home that part
        // records here is replaced by move_home at once.
        if (find_joined(index)) part(index);
        raise_dead(*a);
        move_home(index, *spot);
        a->hit_points = static_cast<std::uint16_t>(max_hp(a->objid));
        a->mana = static_cast<std::uint16_t>(max_mana(a->objid));
        m.state_before_death = member_state::in_world;
        ++count;
    }
    sync_members();
    sync_party_bar();
    return count;
}

// Gathers all companions around the Avatar, creating the absent ones first. New ones are made on
// the Avatar's own position and then moved out to a free spot like the rest.
void Party::spawn_all_here() {
    if (!enabled) return;
    build_recolours();
    spawned = true;
    const Item* avatar = objects.objects.avatar_item();
    if (!avatar) return;
    const std::uint32_t here = world_map.map.map_number;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (records[i].state == member_state::absent && !spawn_companion(index, avatar->x, avatar->y, avatar->z, here))
            continue;
        Actor* a = member_actor_of(index);
        if (!a) continue;
        const auto spot = formation_spot(avatar->x, avatar->y, avatar->z, a->objid, gather_inner, gather_outer, false);
        if (!spot) continue;
        // The old grid link has to go before the map number changes, or the actor would be listed
        // in a place it has left.
        if (a->mapnum != here && a->grid_cell >= 0) objects.unlink_item(a->objid);
        a->mapnum = static_cast<std::uint8_t>(here);
        objects.move_item(a->objid, spot->x, spot->y, spot->z, false);
        PartyMember& m = records[i];
        m.home_x = spot->x;
        m.home_y = spot->y;
        m.home_z = spot->z;
        m.home_map = static_cast<std::uint8_t>(here);
    }
}

}  // namespace vr
