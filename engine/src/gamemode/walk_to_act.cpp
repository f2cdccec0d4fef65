// Walking the Avatar to an item out of reach, then using it or carrying out the drop asked for.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "gamemode/game_mode.h"
#include "processes/pathfind_process.h"
#include "processes/pathfinder.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/gump.h"
#include "world/party_hooks.h"
#include "world/process_types.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kReach = 128;
constexpr std::int32_t kBackpackSlot = 7;
// A walk may climb or descend this much to its target.
constexpr std::int32_t kHeightRange = 64;
// Walks that stop short may start anew this often; a walk gives up after this many updates.
constexpr std::int32_t kMaxRetries = 2;
constexpr std::int32_t kMaxSteps = 600;

const Actor* avatar_of(const World& world) {
    return actor_of(world, avatar_id);
}

bool in_party(const World& world, std::uint16_t id) {
    return world.party && world.party->in_party(id);
}

// The gap between two boxes along one axis, given the far corners and the extents.
std::int32_t gap(std::int32_t a, std::int32_t a_extent, std::int32_t b, std::int32_t b_extent) {
    return std::max({0, (a - a_extent) - b, (b - b_extent) - a});
}

}  // namespace

bool GameMode::can_reach_for_act(std::uint16_t target) const {
    const Actor* avatar = avatar_of(*world);
    if (walk_range <= 0 || world->talk.avatar_stasis || atlas_open || help_page >= 0 || !avatar ||
        (avatar->actor_flags & (actor_flag::in_combat | actor_flag::dead | actor_flag::combat_held)) || world->gumps.top_modal() ||
        world->talk.ask_menu || target == avatar_id || !world->objects.find(target))
        return false;
    const std::uint16_t root_id = world->root_container(target);
    const Item* root = world->objects.find(root_id);
    if (!root || root_id == avatar_id || root->as_actor() || root->grid_cell == -1) return false;
    const ItemBox a = world->item_box(avatar_id), r = world->item_box(root_id);
    return gap(a.x, a.dx, r.x, r.dx) <= walk_range && gap(a.y, a.dy, r.y, r.dy) <= walk_range &&
           std::abs(r.z - a.z) <= kHeightRange;
}

bool GameMode::safe_path_exists(std::uint16_t target) const {
    Pathfinder finder(*world, *world, *world);
    finder.set_actor(avatar_id, nullptr);
    finder.set_hazard_check(true);
    finder.set_target_item(target, false);
    std::vector<PathMove> plan;
    return finder.find(plan);
}

std::uint16_t GameMode::start_walker(std::uint16_t target) {
    auto walk = std::make_unique<PathfindProcess>(*world, *world, *world, *world, *world, *world, avatar_id,
                                                  0, 0, 0, target, 0);
    walk->hazard_check = 1;
    std::unique_ptr<Process> process = std::move(walk);
    return world->kernel.add_process(process);
}

bool GameMode::walk_to_act(std::int32_t action, std::uint16_t target, const DropAt* request) {
    const Item* item = world->objects.find(target);
    if (!item) return false;
    if (action == kActUse && (item->as_actor() || world->can_reach(avatar_id, target, kReach))) return false;
    const bool reachable = can_reach_for_act(target);
    if (reachable && safe_path_exists(target)) {
        const std::uint16_t pid = start_walker(target);
        if (pid == 0) return false;
        walk_act = PendingAct{};
        walk_act.action = action;
        walk_act.target = target;
        if (request) walk_act.request = *request;
        walk_act.walker = pid;
        std::fprintf(stderr, "walk to act: walking to %u to %s\n", target,
                     action == kActUse ? "use it" : "pick it up");
        return true;
    }
    std::fprintf(stderr, "walk to act: %u out of reach and %s\n", target,
                 reachable ? "no safe way" : "too far");
    return false;
}

bool GameMode::walker_alive() const {
    const Process* p = world->kernel.get_process(walk_act.walker);
    return p && p->live() && p->type == process_type::pathfind && p->item == avatar_id;
}

void GameMode::cancel_walk_to_act(const char* reason) {
    if (walk_act.action == kActNone) return;
    if (walker_alive()) world->kernel.kill_processes(avatar_id, process_type::pathfind);
    std::fprintf(stderr, "walk to act: %u cancelled (%s)\n", walk_act.target, reason);
    walk_act = PendingAct{};
}

void GameMode::cancel_on_input(const InputEvent& e) {
    if (walk_act.action == kActNone) return;
    const bool press = (e.type == kInputKeyDown && !e.repeat) || e.type == kInputButtonDown ||
                       e.type == kInputControllerButtonDown;
    if (press) cancel_walk_to_act("input");
}

void GameMode::walk_to_act_tick() {
    if (walk_act.action == kActNone) return;
    const Actor* avatar = avatar_of(*world);
    const SteeringState& s = world->steering;
    const bool too_long = walk_act.steps++ >= kMaxSteps;
    const char* reason = nullptr;
    if (!avatar || (avatar->actor_flags & actor_flag::dead))
        reason = "no Avatar";
    else if (avatar->actor_flags & (actor_flag::in_combat | actor_flag::combat_held))
        reason = "combat";
    else if (buttons[2].down || s.key_up || s.key_down || s.careful_held || s.stick_active)
        reason = "movement";
    else if (world->talk.avatar_stasis)
        reason = "stasis";
    else if (world->gumps.top_modal() || world->talk.ask_menu)
        reason = "a window or a conversation";
    else if (drag.state != kDragNone || atlas_open || help_page >= 0)
        reason = "a drag or a menu";
    else if (!world->objects.find(walk_act.target))
        reason = "target gone";
    else if (too_long)
        reason = "took too long";
    if (reason) {
        const bool failed =
            reason == std::string_view("target gone") || reason == std::string_view("took too long");
        cancel_walk_to_act(reason);
        if (failed) world->show_pointer_message("Couldn't get there");
        return;
    }
    if (walker_alive()) return;

    const std::uint16_t target = walk_act.target;
    if (world->can_reach(avatar_id, target, kReach)) {
        const PendingAct done = walk_act;
        walk_act = PendingAct{};
        std::fprintf(stderr, "walk to act: arrived at %u after %d frames\n", target, done.steps);
        if (done.action == kActUse) {
            world->use_item(target);
        } else if (!done.request.gump || world->gumps.is_open(done.request.gump)) {
            drop_now(target, done.request);
        } else {
            world->show_pointer_message("The window was closed");
        }
        return;
    }
    if (walk_act.retries++ <= kMaxRetries && can_reach_for_act(target) && safe_path_exists(target))
        if (const std::uint16_t pid = start_walker(target)) {
            walk_act.walker = pid;
            return;
        }
    std::fprintf(stderr, "walk to act: gave up on %u\n", target);
    walk_act = PendingAct{};
    world->show_pointer_message("Couldn't get there");
}

void GameMode::drag_over_from_afar() {
    drag.refusal = "Too far away: only your pack or a companion's can take it from here";
    drag.gump_verdict = drag.world_verdict = 0;
    drag.target = 0;
    Gump* g = world->gumps.gump_at(pointer_x, pointer_y);
    if (g && g->modal) g = nullptr;
    bool refused = false;
    if (g) {
        // Only a window on what the party carries may take it from here.
        const std::uint16_t root = world->objects.find(g->owner) ? world->root_container(g->owner) : 0;
        if (root == 0 || (root != avatar_id && !in_party(*world, root))) {
            refused = true;
            g = nullptr;
        }
    }
    if (drag.drop_gump && drag.drop_gump != g && world->gumps.is_open(drag.drop_gump))
        drag.drop_gump->drag_leave();
    drag.drop_gump = g;
    if (g) {
        drag.gump_verdict =
            g->drag_over(drag.item, pointer_x - g->x, pointer_y - g->y, drag.grab_x, drag.grab_y);
        return;
    }
    if (refused) return;
    WorldPoint at;
    const std::uint16_t o = pick_item_at(pointer_x, pointer_y);
    if (!pick_at(pointer_x, pointer_y, at) || !(o == avatar_id || (o != drag.item && in_party(*world, o))))
        return;
    const std::uint16_t pack = equipped_item(*world, o, kBackpackSlot);
    drag.refusal = pack ? world->move_into_container_check(drag.item, pack) : "No backpack";
    if (drag.refusal.empty()) {
        drag.world_verdict = kVerdictBackpack;
        drag.target = o;
    }
}

}  // namespace vr
