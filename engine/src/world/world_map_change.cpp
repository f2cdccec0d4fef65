// Loading and saving the current map's items, the map change, the teleports, the new game and the
// game clock.
#include <cstdio>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "world/item_list.h"
#include "world/map_patches.h"
#include "world/usecode_class.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::uint32_t start_map_without_avatar = 3;
constexpr std::uint16_t backpack_shape = 529;
constexpr std::int32_t backpack_slot = 7;
// The schedule event's argument counts game time in steps of this many world steps (a game minute).
constexpr std::int64_t steps_per_minute = 1800;
// The usecode global the map change clears, and the two classes whose code relies on it.
constexpr std::uint32_t map_change_global = 40;
constexpr std::uint32_t global_setter_class = 1414;
constexpr std::uint32_t global_reader_class = 623;
// How many objects ahead a walk over a map's objects asks the memory for the next ones.
constexpr std::size_t prefetch_ahead = 8;

MapRecord record_of(const Item& item) {
    MapRecord r;
    r.x = static_cast<std::uint16_t>(item.x);
    r.y = static_cast<std::uint16_t>(item.y);
    r.z = static_cast<std::uint8_t>(item.z);
    r.shape = item.shape;
    r.frame = static_cast<std::uint8_t>(item.frame);
    r.flags = static_cast<std::uint16_t>(item.flags & ~item_flag::fast_area);
    r.quality = item.quality;
    r.npcnum = item.npcnum;
    r.mapnum = item.mapnum;
    return r;
}

}  // namespace

std::int64_t WorldProcesses::game_time() const {
    return std::int64_t{clock_offset} + kernel.frame / 2;
}

void WorldProcesses::set_time_hours(std::int32_t hours) {
    clock_offset = static_cast<std::int32_t>(std::int64_t{hours} * steps_per_hour - kernel.frame / 2);
}

void World::load_map_items(std::uint32_t m, bool with_events) {
    map.clear(m);
    std::vector<MapRecord> fixed = read_item_list(game_data.fixed, m);
    check_fixed_dat(m, fixed);
    const std::vector<std::uint16_t> fixed_ids =
        map.load_items(nest_item_list(fixed, game_data.type_flags), item_origin::fixed_data);
    std::vector<std::uint16_t> saved_ids;
    if (m < saved_items.size()) {
        saved_ids = map.load_items(saved_items[m], item_origin::saved_list);
        saved_items[m].clear();
    }
    apply_map_patches();
    std::unique_ptr<Process> hatcher = processes ? processes->egg_hatcher() : nullptr;
    kernel.add_process(hatcher);

    if (with_events) {
        // Most classes have no code for the event: each is asked once, not each of a map's items.
        std::vector<std::int8_t> has_code(UsecodeFile::class_count, -1);
        const auto class_wants = [&](std::int32_t code_class) {
            if (code_class < 0 || code_class >= static_cast<std::int32_t>(has_code.size())) return false;
            std::int8_t& known = has_code[static_cast<std::size_t>(code_class)];
            if (known < 0)
                known = game_data.usecode.event_offset(static_cast<std::uint32_t>(code_class), event_map_loaded) != 0;
            return known == 1;
        };
        // And a shape's class, which for all but eggs is the shape itself, once a shape: an egg's
        // class follows its quality.
        constexpr std::int8_t unknown = -1, no = 0, yes = 1, by_quality = 2;
        std::vector<std::int8_t> shape_wants(game_data.type_flags.size(), unknown);
        const auto wants_event = [&](std::uint16_t id) {
            const Item* item = objects.find(id);
            if (!item) return false;
            if (id <= ObjectTable::last_actor_id) return true;
            if (item->shape >= shape_wants.size()) return class_wants(usecode_class_of(*item, game_data.type_flags));
            std::int8_t& known = shape_wants[item->shape];
            if (known == unknown)
                known = game_data.type_flags.lookup(item->shape).family() == item_family::egg ? by_quality
                        : class_wants(item->shape)                                            ? yes
                                                                                              : no;
            if (known == by_quality) return class_wants(usecode_class_of(*item, game_data.type_flags));
            return known == yes;
        };
        const std::vector<std::uint16_t>* new_ids[] = {&fixed_ids, &saved_ids};
        for (const std::vector<std::uint16_t>* ids : new_ids)
            for (std::size_t at = 0; at < ids->size(); ++at) {
                if (at + prefetch_ahead < ids->size()) objects.prefetch((*ids)[at + prefetch_ahead]);
                if (wants_event((*ids)[at])) call_usecode_event((*ids)[at], event_map_loaded);
            }
    }
    const auto minutes = static_cast<std::uint32_t>(game_time() / steps_per_minute);
    for (std::uint16_t id = 1; id <= ObjectTable::last_actor_id; ++id) {
        Item* item = objects.find(id);
        Actor* actor = item ? item->as_actor() : nullptr;
        if (!actor) continue;
        if (with_events && !(actor->actor_flags & actor_flag::dead)) {
            const std::uint8_t args[4] = {static_cast<std::uint8_t>(minutes),
                                          static_cast<std::uint8_t>(minutes >> 8),
                                          static_cast<std::uint8_t>(minutes >> 16), 0};
            call_usecode_event(id, event_schedule, args);
            if (!(item = objects.find(id))) continue;
        }
        if (item->mapnum == m && item->parent == 0 && !(item->flags & item_flag::ethereal))
            map.list_item(id, false);
    }
    fast_center_valid = false;
}

void World::save_map_items() {
    // Every item leaves the map's lists first, all at once, and is marked so as the walk comes to it;
    // those the walk has not come to yet are marked at once before anything else may look at them.
    std::vector<std::uint16_t> listed;
    std::vector<std::int16_t> cells;
    map.take_used_chunks(listed, cells);
    std::size_t unlisted = 0;
    const auto unlist_rest = [&] {
        for (; unlisted < listed.size(); ++unlisted)
            if (Item* item = objects.find(listed[unlisted])) CurrentMap::unlist_taken(*item, cells[unlisted]);
    };
    // Which objects some process names, so that only those have their processes looked for; taken
    // again whenever a process has been started since.
    std::vector<bool> has_process(ObjectTable::slot_count, false);
    std::uint64_t processes_seen = ~std::uint64_t{0};

    std::vector<NestedRecord> records;
    records.reserve(listed.size());
    // Which objects the current item's walk has saved; cleared after each walk, entry by entry, so
    // that a map of many items costs in proportion to what it holds.
    std::vector<bool> seen(ObjectTable::slot_count, false);
    std::vector<std::uint16_t> seen_ids;
    struct Pending {
        std::uint16_t id;
        std::int32_t container;
        std::uint16_t depth;
    };
    std::vector<Pending> stack;
    for (std::size_t at = 0; at < listed.size(); ++at) {
        // The objects are asked for a few ahead, their slots a few further.
        if (at + 2 * prefetch_ahead < listed.size()) objects.prefetch(listed[at + 2 * prefetch_ahead]);
        if (at + prefetch_ahead < listed.size()) __builtin_prefetch(objects.find(listed[at + prefetch_ahead]));
        const std::uint16_t id = listed[at];
        Item* item = objects.find(id);
        if (!item) continue;
        if (at >= unlisted) {
            CurrentMap::unlist_taken(*item, cells[at]);
            unlisted = at + 1;
        }
        if (id <= ObjectTable::last_actor_id || (item->flags & item_flag::kept)) continue;
        const bool saved = !(item->flags & (item_flag::transient | item_flag::glob_part)) &&
                           !(item->ext_flags & item_ext_flag::fixed);
        const bool holds = !item->contents.empty();
        if (saved && !holds) {
            records.push_back({record_of(*item), -1});
        } else if (saved) {
            // Depth first with an explicit stack: a container's record comes before its contents, and
            // no nesting from damaged data can overflow the call stack. Each object is saved once.
            stack.push_back({id, -1, 0});
            while (!stack.empty()) {
                const Pending p = stack.back();
                stack.pop_back();
                const Item* held = objects.find(p.id);
                if (!held || seen[p.id]) continue;
                seen[p.id] = true;
                seen_ids.push_back(p.id);
                NestedRecord r{record_of(*held), p.container};
                if (p.depth > 0) {
                    r.record.x = p.depth;
                    r.record.z = 0;
                }
                const auto index = static_cast<std::int32_t>(records.size());
                records.push_back(r);
                for (auto it = held->contents.rbegin(); it != held->contents.rend(); ++it)
                    if (*it < ObjectTable::slot_count)
                        stack.push_back({*it, index, static_cast<std::uint16_t>(p.depth + 1)});
            }
            for (std::uint16_t s : seen_ids) seen[s] = false;
            seen_ids.clear();
        }
        if (holds) {
            unlist_rest();
            destroy_contents(id);
        }
        if (processes_seen != kernel.last_sequence) {
            processes_seen = kernel.last_sequence;
            kernel.mark_process_items(has_process);
        }
        if (has_process[id]) {
            unlist_rest();
            kernel.kill_processes(id, Kernel::any_type);
        }
        objects.remove(id);
    }
    if (map.map_number < saved_items.size()) saved_items[map.map_number] = std::move(records);
}

bool World::change_map(std::uint32_t m) {
    if (m >= saved_items.size() || m == map.map_number) return true;
    if (game_data.fixed.entry(m).empty() && saved_items[m].empty()) return false;
    log_line("map change %u -> %u", map.map_number, m);
    visited_maps.insert(static_cast<std::int32_t>(m));

    if (sound) sound->stop_all(true);
    talk.clear_barks();
    gumps.close_transient();

    while (!ether.empty()) {
        const std::uint16_t id = ether.back();
        ether.pop_back();
        Item* item = objects.find(id);
        if (!item) continue;
        item->flags &= static_cast<std::uint16_t>(~item_flag::ethereal);
        if (id > ObjectTable::last_actor_id) destroy_item(id);
    }
    if (party) party->on_map_change(m);
    save_map_items();
    kernel.kill_item_processes();
    if (fix_switches().bug_fixes && GameCopy::class_unchanged(global_setter_class) &&
        GameCopy::class_unchanged(global_reader_class))
        usecode.set_globals(map_change_global, 1, 0);
    // Pids past the table's end hold no process.
    if (processes)
        for (std::uint32_t pid = Kernel::first_pid; pid < kernel.table.size() && pid <= Kernel::last_pid; ++pid)
            if (Process* p = kernel.table[pid]; p && processes->is_egg_hatcher(*p)) p->terminate();
    load_map_items(m, true);
    if (camera_position() != avatar_id) camera_follow(avatar_id);
    quake_strength = 0;
    return true;
}

bool WorldMap::in_bounds(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t m) {
    const auto within = [](std::int32_t v, std::int32_t high) { return v >= 0 && v <= high; };
    return within(x, CurrentMap::max_grid_coordinate) && within(y, CurrentMap::max_grid_coordinate) &&
           within(z, max_height) && within(m, static_cast<std::int32_t>(map_count) - 1);
}

void World::teleport_npc(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t m) {
    Item* item = objects.find(id);
    if (!item || !item->as_actor()) return;
    if (id == avatar_id && m != map.map_number) {
        item->mapnum = static_cast<std::uint8_t>(m);
        if (!change_map(m)) {
            if ((item = objects.find(id))) item->mapnum = static_cast<std::uint8_t>(map.map_number);
            return;
        }
        if (!(item = objects.find(id))) return;
    }
    item->mapnum = static_cast<std::uint8_t>(m);
    if (m == map.map_number) {
        move_item(id, x, y, z, true);
        return;
    }
    unlink_item(id);
    item->x = x;
    item->y = y;
    item->z = z;
}

void World::new_game() {
    if (turn_combat) turn_combat->drop_fight();
    kernel.reset();
    usecode.reset();
    objects.reset();

    ether.clear();
    talk.clear_barks();
    talk.clear_ask_menu();
    if (npc_dialog) npc_dialog->reset();
    gumps.gumps.clear();

    notify_pid = 0;
    talk.talk_pid = 0;
    talk.talk_item = 0;
    talk.stasis_pid = 0;
    talk.stasis_class = 0;
    refusal_cursor_time = 0;
    mode_value = 0;
    mode_text.clear();
    camera_pid = 0;
    clock_offset = 0;
    talk.avatar_stasis = false;
    quake_strength = 0;
    startup_done = 0;
    fast_center_valid = false;
    interaction = InteractionState{};
    fade.current = PaletteTransform{};
    fade.base = PaletteTransform{};
    // A new game after the Avatar's death starts alive, with the practice of the fights forgotten.
    game_over = false;
    death_pid = 0;
    avatar_dead = false;
    practice = {};
    if (item_powers) item_powers->reset();

    saved_items.assign(map_count, {});
    const std::uint32_t nonfixed_maps = std::min<std::uint32_t>(game_data.nonfixed.count(), map_count);
    for (std::uint32_t m = 1; m < nonfixed_maps; ++m) {
        if (game_data.nonfixed.entry(m).empty()) continue;
        std::vector<MapRecord> records = read_item_list(game_data.nonfixed, m);
        named_spots_apply(m, records);
        saved_items[m] = nest_item_list(records, game_data.type_flags);
    }

    create_npcs();
    std::uint32_t start_map = start_map_without_avatar;
    if (Item* avatar_item = objects.avatar_item(); avatar_item && avatar_item->as_actor()) {
        avatar_item->as_actor()->name = avatar_name;
        start_map = avatar_item->mapnum;
        if (const std::uint16_t pack = create_item(backpack_shape, 0)) {
            Item* backpack = objects.find(pack);
            backpack->parent = avatar_id;
            backpack->flags |= item_flag::held_by_avatar | item_flag::equipped;
            backpack->z = backpack_slot;
            objects.avatar_item()->contents.push_back(pack);
        }
    }
    visited_maps.clear();
    visited_maps.insert(static_cast<std::int32_t>(start_map));
    load_map_items(start_map, false);

    talk.avatar_stasis = true;
    camera_follow(avatar_id);

    if (processes) {
        std::unique_ptr<Process> heal = processes->heal();
        kernel.add_process(heal);
        std::unique_ptr<Process> scheduler = processes->scheduler();
        kernel.add_process(scheduler);
        std::unique_ptr<Process> startup = processes->startup();
        kernel.add_process(startup);
        std::unique_ptr<Process> mover = processes->avatar_mover();
        avatar_mover_pid = kernel.add_process(mover);
    }

    if (party) party->reset();
    if (creatures) creatures->reset();
    if (virtues) virtues->reset();
    if (spells) spells->reset();
    if (statues) statues->clear();
    if (stages) stages->reset();
    if (leveling) leveling->start();
}

}  // namespace vr
