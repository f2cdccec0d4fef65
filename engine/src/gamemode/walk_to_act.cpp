/*
 * Walks the avatar to an item that is out of reach and then uses it or picks it up, and judges
 * drops while an item is dragged from afar. One act at a time is held in `pending`: start fills it
 * once a walker process runs, and tick watches it until it is carried out, cancelled or given up.
 * tick has to be called on every update, since it alone notices that the walker has ended.
 * DragAndDrop::over_from_afar stands apart from this cycle and leaves its answer in the drag's
 * verdicts, target and refusal text.
 */
#include "gamemode/walk_to_act.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "gamedata/log_line.h"
#include "gamemode/drag_and_drop.h"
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

// start and tick measure with this same reach, so a use that was too far to begin at once is
// tested by the same rule on arrival.
constexpr std::int32_t kReach = 128;
constexpr std::int32_t kBackpackSlot = 7;
// A walk may climb or descend this much to its target.
constexpr std::int32_t kHeightRange = 64;
// Walks that stop short may start anew this often; a walk gives up after this many updates.
constexpr std::int32_t kMaxRetries = 2;
// Counted over the whole act: a new walker after a short stop doesn't reset it.
constexpr std::int32_t kMaxSteps = 600;

const Actor* avatar_of(const World& world) {
    return actor_of(world, avatar_id);
}

bool in_party(const World& world, std::uint16_t id) {
    return world.party && world.party->in_party(id);
}

// The gap between two boxes along one axis, given the far corners and the extents.
std::int32_t gap(std::int32_t a, std::int32_t a_extent, std::int32_t b, std::int32_t b_extent) {
    // A box runs from its far corner back by its extent. Corners 100 and 200 with extents of 32
    // leave max(0, 68 - 200, 168 - 100) = 68; overlapping boxes give 0.
    return std::max({0, (a - a_extent) - b, (b - b_extent) - a});
}

}  // namespace

bool WalkToAct::can_reach(std::uint16_t target) const {
    const Actor* avatar = avatar_of(*m_game.world);
    // A range of 0 or less turns walking off altogether. The avatar pointer is tested before its
    // flags are read.
    if (range <= 0 || m_game.world->talk.avatar_stasis || m_game.atlas.shown || m_game.help.page >= 0 || !avatar ||
        (avatar->actor_flags & (actor_flag::in_combat | actor_flag::dead | actor_flag::combat_held)) ||
        m_game.world->gumps.top_modal() || m_game.world->talk.ask_menu || target == avatar_id ||
        !m_game.world->objects.find(target))
        return false;
    // An item inside a container is judged by the outermost one, as that is what has a place in
    // the world. Things the avatar or another actor carries are turned down.
    const std::uint16_t root_id = m_game.world->root_container(target);
    const Item* root = m_game.world->objects.find(root_id);
    if (!root || root_id == avatar_id || root->as_actor() || root->grid_cell == -1) return false;
    // Each axis is held to the range by itself, so the area is a rectangle around the avatar and a
    // diagonal target may be farther away than `range`.
    const ItemBox a = m_game.world->collision.item_box(avatar_id), r = m_game.world->collision.item_box(root_id);
    return gap(a.x, a.dx, r.x, r.dx) <= range && gap(a.y, a.dy, r.y, r.dy) <= range &&
           std::abs(r.z - a.z) <= kHeightRange;
}

// A trial search whose plan is thrown away; just the yes or no counts. It costs more than
// can_reach, so callers run that first.
bool WalkToAct::safe_path_exists(std::uint16_t target) const {
    Pathfinder finder(m_game.world->collision, m_game.world->party);
    finder.set_actor(avatar_id, nullptr);
    // Matches the hazard_check that start_walker sets, so the trial and the real walk are asked
    // for under the same rule.
    finder.set_hazard_check(true);
    finder.set_target_item(target, false);
    std::vector<PathMove> plan;
    return finder.find(plan);
}

std::uint16_t WalkToAct::start_walker(std::uint16_t target) {
    auto walk =
        std::make_unique<PathfindProcess>(*m_game.world, *m_game.world, *m_game.world, *m_game.world,
                                          *m_game.world, *m_game.world, avatar_id, 0, 0, 0, target, 0);
    // Has to be set while `walk` still owns the process, before it is moved to the kernel. Callers
    // take a returned id of 0 as failure.
    walk->hazard_check = 1;
    std::unique_ptr<Process> process = std::move(walk);
    return m_game.world->kernel.add_process(process);
}

bool WalkToAct::start(std::int32_t action, std::uint16_t target, const DropAt* request) {
    const Item* item = m_game.world->objects.find(target);
    if (!item) return false;
    // False here means no walk is needed or possible, and the caller must deal with the use
    // itself. A pick-up skips this test.
    if (action == kActUse && (item->as_actor() || m_game.world->can_reach(avatar_id, target, kReach)))
        return false;
    // Kept in a variable so that the log line at the end can tell a blocked way from too great a
    // distance.
    const bool reachable = can_reach(target);
    if (reachable && safe_path_exists(target)) {
        const std::uint16_t pid = start_walker(target);
        // Leaves `pending` untouched when no walker could be added.
        if (pid == 0) return false;
        pending = PendingAct{};
        pending.action = action;
        pending.target = target;
        // Copied, because the act is carried out updates later, when the caller's request may no
        // longer exist.
        if (request) pending.request = *request;
        pending.walker = pid;
        log_line("walk to act: walking to %u to %s", target,
                 action == kActUse ? "use it" : "pick it up");
        return true;
    }
    log_line("walk to act: %u out of reach and %s", target,
             reachable ? "no safe way" : "too far");
    return false;
}

bool WalkToAct::walker_alive() const {
    const Process* p = m_game.world->kernel.get_process(pending.walker);
    // Type and owner are compared as well as the id, so a different process found under that
    // number doesn't pass for the walker.
    return p && p->live() && p->type == process_type::pathfind && p->item == avatar_id;
}

void WalkToAct::cancel(const char* reason) {
    if (pending.action == kActNone) return;
    if (walker_alive()) m_game.world->kernel.kill_processes(avatar_id, process_type::pathfind);
    // Logged before the reset, which would wipe the target's id.
    log_line("walk to act: %u cancelled (%s)", pending.target, reason);
    pending = PendingAct{};
}

void WalkToAct::cancel_on_input(const InputEvent& e) {
    if (pending.action == kActNone) return;
    // Key repeats don't count, so a key held down since before the walk doesn't end it. Releases
    // and pointer motion are ignored too.
    const bool press = (e.type == kInputKeyDown && !e.repeat) || e.type == kInputButtonDown ||
                       e.type == kInputControllerButtonDown;
    if (press) cancel("input");
}

void WalkToAct::tick() {
    if (pending.action == kActNone) return;
    const Actor* avatar = avatar_of(*m_game.world);
    const SteeringState& s = m_game.world->steering;
    const bool too_long = pending.steps++ >= kMaxSteps;
    const char* reason = nullptr;
    // The first reason that fits wins, and the missing avatar comes first because the next test
    // reads its flags. All of this runs before arrival is considered, so an act isn't carried out
    // in the middle of combat or a conversation.
    if (!avatar || (avatar->actor_flags & actor_flag::dead))
        reason = "no Avatar";
    else if (avatar->actor_flags & (actor_flag::in_combat | actor_flag::combat_held))
        reason = "combat";
    else if (m_game.mouse.buttons[2].down || s.key_up || s.key_down || s.careful_held || s.stick_active)
        reason = "movement";
    else if (m_game.world->talk.avatar_stasis)
        reason = "stasis";
    else if (m_game.world->gumps.top_modal() || m_game.world->talk.ask_menu)
        reason = "a window or a conversation";
    else if (m_game.drag.state != kDragNone || m_game.atlas.shown || m_game.help.page >= 0)
        reason = "a drag or a menu";
    else if (!m_game.world->objects.find(pending.target))
        reason = "target gone";
    else if (too_long)
        reason = "took too long";
    if (reason) {
        // Compared as string_view to match the text; comparing the bare pointers would compare
        // addresses. Only these two reasons bring up a message, while the others end the walk
        // quietly.
        const bool failed =
            reason == std::string_view("target gone") || reason == std::string_view("took too long");
        cancel(reason);
        if (failed) m_game.world->show_pointer_message("Couldn't get there");
        return;
    }
    if (walker_alive()) return;

    const std::uint16_t target = pending.target;
    // Arrival is decided by reach, not by how the walker ended: one that stopped early but close
    // enough still counts.
    if (m_game.world->can_reach(avatar_id, target, kReach)) {
        // Copied and cleared before acting, so that a cancel set off by the act itself finds
        // nothing pending.
        const PendingAct done = pending;
        pending = PendingAct{};
        log_line("walk to act: arrived at %u after %d frames", target, done.steps);
        // A pick-up bound for a window goes ahead only if that window is still open after the
        // walk; a request without one is dropped straight away.
        if (done.action == kActUse) {
            m_game.world->use_item(target);
        } else if (!done.request.gump || m_game.world->gumps.is_open(done.request.gump)) {
            m_game.drag.drop_now(target, done.request);
        } else {
            m_game.world->show_pointer_message("The window was closed");
        }
        return;
    }
    // Tested afresh from where the avatar now stands, since the target or the way to it may have
    // changed during the walk.
    if (pending.retries++ <= kMaxRetries && can_reach(target) && safe_path_exists(target))
        if (const std::uint16_t pid = start_walker(target)) {
            pending.walker = pid;
            return;
        }
    // Also reached when a new walker could not be added. No walker is alive at this point, so
    // `pending` is cleared without going through cancel.
    log_line("walk to act: gave up on %u", target);
    pending = PendingAct{};
    m_game.world->show_pointer_message("Couldn't get there");
}

void DragAndDrop::over_from_afar() {
    // Set up as a refusal; the branches below replace the text or the verdicts only where someone
    // in the party can take the item.
    refusal = "Too far away: only your pack or a companion's can take it from here";
    gump_verdict = world_verdict = 0;
    target = 0;
    Gump* g = m_game.world->gumps.gump_at(m_game.pointer_x, m_game.pointer_y);
    // A modal window is treated as no window at all.
    if (g && g->modal) g = nullptr;
    bool refused = false;
    if (g) {
        // Only a window on what the party carries may take it from here.
        const std::uint16_t root =
            m_game.world->objects.find(g->owner) ? m_game.world->root_container(g->owner) : 0;
        if (root == 0 || (root != avatar_id && !in_party(*m_game.world, root))) {
            refused = true;
            g = nullptr;
        }
    }
    // The old window is told before drop_gump is overwritten, and only while it is still open, so
    // a closed one isn't called.
    if (drop_gump && drop_gump != g && m_game.world->gumps.is_open(drop_gump)) drop_gump->drag_leave();
    drop_gump = g;
    if (g) {
        // Pointer coordinates are made relative to the window's corner.
        gump_verdict = g->drag_over(item, m_game.pointer_x - g->x, m_game.pointer_y - g->y, grab_x, grab_y);
        return;
    }
    // A refused window still covers what lies behind it, so the drop doesn't fall through to a
    // companion underneath.
    if (refused) return;
    WorldPoint at;
    const std::uint16_t o = m_game.pick_item_at(m_game.pointer_x, m_game.pointer_y);
    if (!m_game.pick_at(m_game.pointer_x, m_game.pointer_y, at) ||
        !(o == avatar_id || (o != item && in_party(*m_game.world, o))))
        return;
    // An empty refusal is what allows the drop. The target is then the wearer, not the pack, and
    // an id of 0 from the slot means there is no pack.
    const std::uint16_t pack = equipped_item(*m_game.world, o, kBackpackSlot);
    refusal = pack ? m_game.world->move_into_container_check(item, pack) : "No backpack";
    if (refusal.empty()) {
        world_verdict = kVerdictBackpack;
        target = o;
    }
}

}  // namespace vr
