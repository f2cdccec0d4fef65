// Creatures appearing at their places, and the feature's world step.
#include <vector>

#include "combat/combat_tables.h"
#include "combat/creatures.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

// A dead creature stays this many steps (its sinking picture plays), then is taken away.
constexpr std::int32_t last_dead_tick = 43;
// Divides the game time in tick, so places are checked once every 30 steps.
constexpr std::int64_t steps_per_second = 30;

// The critical path the "after" conditions read, loaded once per process on first need from the
// folder creatures.json came from (again only should that folder change).
struct SharedCritPath {
    // Set even when loading fails, so a missing file is not tried again on every check.
    bool tried = false;
    std::string folder;
    std::unique_ptr<CritPathHooks> path;
};
SharedCritPath& shared_crit_path() {
    static SharedCritPath shared;
    return shared;
}

// Names a place by kind id and position in the list, such as "eel:2". These texts go into saves,
// so reordering a kind's places changes which of them count as used.
std::string place_text(const CreatureKind& kind, std::int32_t place) {
    return kind.id + ":" + std::to_string(place);
}

}  // namespace

// Creates a creature, puts it at the given position and gives it a fresh state. Returns 0 if the
// kind, its shape or the new actor is missing.
std::uint16_t Creatures::spawn(std::int32_t kind_index, std::int32_t x, std::int32_t y, std::int32_t z) {
    const CreatureKind* kind = kind_at(kind_index);
    if (!kind || kind->body < 0 || !objects.game_data.shapes.shape(static_cast<std::uint32_t>(kind->body)))
        return 0;
    const auto body = static_cast<std::uint16_t>(kind->body);
    // The monster records must be in place before create_monster is called, so they are registered
    // here if either one is lacking.
    if (!(features.leveling && features.leveling->has_monster(body) && creature_record(body)))
        register_kinds();
    const std::uint16_t id = objects.create_monster(body, 0);
    Actor* a = actor(id);
    if (!a) return 0;
    a->direction = static_cast<std::uint8_t>(processes.random(8));
    objects.move_item(id, x, y, z, false);
    CreatureState state;
    state.actor = id;
    state.kind = kind_index;
    // Surfacing kinds start hidden and wait half their usual hidden time before they may rise.
    state.mode = kind->surfaces() ? CreatureMode::hidden : CreatureMode::up;
    state.phase_timer = kind->down_frames / 2;
    // The spawn point becomes the centre of the leash that step_toward keeps to.
    state.home_x = x;
    state.home_y = y;
    states[id] = state;
    log_event("spawn " + kind->id + " " + std::to_string(id));
    const Actor* placed = actor(id);
    log_line("creatures: %s (actor %u) at %d,%d,%d map %u", kind->id.c_str(), id, x, y, z,
             placed ? placed->mapnum : 0u);
    return id;
}

// Spawns a creature and ties it to its place. The place is marked as used only after success, so a
// failed spawn is tried again at a later check.
std::uint16_t Creatures::spawn_at_place(std::int32_t kind_index, std::int32_t place) {
    const CreatureKind* kind = kind_at(kind_index);
    if (!kind || place < 0 || static_cast<std::size_t>(place) >= kind->places.size()) return 0;
    const CreaturePlace& p = kind->places[static_cast<std::size_t>(place)];
    const std::string text = place_text(*kind, place);
    const std::uint16_t id = spawn(kind_index, p.x, p.y, p.z);
    if (id == 0) return 0;
    states[id].place = place;
    spawned.insert(text);
    return id;
}

// Fills each unused place on the avatar's map whose condition is met. Nothing appears while the
// avatar is missing or dead.
void Creatures::spawn_places() {
    const Actor* avatar = actor(avatar_id);
    if (!avatar || world_save.avatar_dead || kinds.empty()) return;
    // Worked out at most once per call, and only when a place with a condition needs it.
    std::optional<std::vector<bool>> done;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (std::size_t p = 0; p < kinds[k].places.size(); ++p) {
            const CreatureKind& kind = kinds[k];
            const CreaturePlace& place = kind.places[p];
            // The avatar's map and the loaded map must both match, or the creature would be put
            // into a world that is not the place's own.
            if (place.map != avatar->mapnum || static_cast<std::uint32_t>(place.map) != map.map.map_number)
                continue;
            // A used place stays used after its creature dies, and the list is saved, so the
            // creature does not come back.
            if (spawned.count(place_text(kind, static_cast<std::int32_t>(p)))) continue;
            if (!place.after.empty()) {
                SharedCritPath& shared = shared_crit_path();
                const std::string folder = data_folder().empty() ? "data" : data_folder();
                // Loads again only on first need or after the folder changed. A failed load leaves
                // path empty.
                if (!shared.tried || shared.folder != folder) {
                    shared.tried = true;
                    shared.folder = folder;
                    shared.path.reset();
                    if (make_crit_path) {
                        shared.path = make_crit_path();
                        std::string error;
                        if (shared.path && !shared.path->load_file(folder + "/critpath.json", error))
                            shared.path.reset();
                    }
                }
                const std::int32_t step = shared.path ? shared.path->find_step(place.after) : -1;
                // With no path loaded or a step it does not know, the place stays empty.
                if (step < 0) continue;
                if (!done) done = shared.path->settled_done_steps(objects, map, processes);
                // A step beyond the end of the list counts as not done.
                if (static_cast<std::size_t>(step) >= done->size() ||
                    !(*done)[static_cast<std::size_t>(step)])
                    continue;
            }
            spawn_at_place(static_cast<std::int32_t>(k), static_cast<std::int32_t>(p));
        }
    }
}

// Runs the feature for one world step: registers records if needed, clears everything away when
// switched off, fills places from time to time, then ages the dead and moves the living.
void Creatures::tick() {
    if (kinds.empty()) return;
    // Only the first kind is looked up, as a sign of whether the whole set is registered.
    if (features.leveling &&
        (features.leveling->monsters_empty() ||
         !features.leveling->has_monster(static_cast<std::uint16_t>(kinds.front().body))))
        register_kinds();
    const Actor* avatar = actor(avatar_id);
    if (!avatar) return;
    // The ids are copied because entries are erased from states during the loops below.
    std::vector<std::uint16_t> ids;
    ids.reserve(states.size());
    for (const auto& [id, state] : states) ids.push_back(id);
    if (!enabled) {
        for (std::uint16_t id : ids) {
            const CreatureState& state = states[id];
            const CreatureKind* kind = kind_at(state.kind);
            const Actor* a = actor(id);
            if (kind && state.place >= 0) {
                // A dead creature keeps its place marked as used. A living one gives it back, so
                // it can appear again once the feature is switched on.
                if (a && (a->actor_flags & actor_flag::dead)) {
                    objects.destroy_item_keep_contents(id, true);
                } else {
                    spawned.erase(place_text(*kind, state.place));
                    if (a) objects.destroy_item_keep_contents(id, true);
                }
            } else if (a) {
                objects.destroy_item_keep_contents(id, true);
            }
            states.erase(id);
        }
        return;
    }
    const auto avatar_map = avatar->mapnum;
    // A change of map triggers a check at once; otherwise it waits for a game time divisible by
    // 30.
    if (avatar_map != last_map || processes.game_time() % steps_per_second == 0) {
        last_map = avatar_map;
        spawn_places();
        // Collected again so that creatures that have just appeared take part in this same step.
        ids.clear();
        for (const auto& [id, state] : states) ids.push_back(id);
    }
    const bool fighting = fight_running();
    for (std::uint16_t id : ids) {
        // Looked up by id each time, since an earlier creature's step may have changed the states.
        const auto it = states.find(id);
        if (it == states.end()) continue;
        CreatureState& state = it->second;
        Actor* a = actor(id);
        const CreatureKind* kind = kind_at(state.kind);
        // If the actor is gone or its id now has another shape, only the state is dropped; the
        // actor itself is left alone.
        if (!a || !kind || kind->body != a->shape) {
            states.erase(it);
            continue;
        }
        if (a->actor_flags & actor_flag::dead) {
            // The old count is compared, so removal first becomes possible on the 45th dead step,
            // when it is 44. This stands before the fight check, so the dead are cleared during
            // fights too.
            if (state.dead_ticks++ > last_dead_tick && a->grid_cell >= 0) {
                objects.destroy_item_keep_contents(id, true);
                states.erase(it);
            }
            continue;
        }
        // While a fight runs, the living are not moved here; take_turn handles them, with its own
        // count of weakness.
        if (fighting) continue;
        if (state.weakened_ticks > 0 && --state.weakened_ticks == 0) log_event("weak ends");
        const Actor* you = actor(avatar_id);
        // Creatures on another map, or without a grid cell, stand still until the avatar is near
        // again.
        if (you && a->mapnum == you->mapnum && a->grid_cell >= 0 && !world_save.avatar_dead)
            step_creature(state, *a, *kind);
    }
}

}  // namespace vr
