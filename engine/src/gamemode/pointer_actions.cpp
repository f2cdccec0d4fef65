/*
 * Turns mouse presses, releases and moves into window events, bound commands, drags and delayed
 * single clicks. A press is recorded in its button's ButtonPress, then offered in turn to a
 * waiting target pick, the answer and speech bindings, the window under the pointer and the world
 * bindings. Release and movement work on from that record, and deliver_single_clicks later turns a
 * press that is up and not yet handled into a click. That method has to be called repeatedly,
 * since a lone press may have to wait out the double-click time.
 */
#include "gamemode/pointer_actions.h"

#include <cstdlib>

#include "gamedata/log_line.h"
#include "gamemode/command_executor.h"
#include "gamemode/game_mode.h"
#include "gamemode/pointer_bindings.h"
#include "processes/pathfinder.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

// A second press this soon after the first makes a double click; a press left alone this long
// becomes a single click.
constexpr std::int64_t kDoubleClickMs = 400;
// A held left press that moves farther than this starts a drag.
constexpr std::int32_t kDragThreshold = 2;
constexpr std::uint32_t kLookEvent = 0;

}  // namespace

void PointerActions::button_down(int index) {
    ButtonPress& b = buttons[index];
    // Time is counted at 30 updates a second: presses 12 updates apart are 400 ms apart and still
    // pair, 13 apart are at least 433 ms and do not.
    const std::int64_t now = m_game.frame * 1000 / 30;
    // Zero stands for no earlier press. After presses at 1000 and 1300 ms that made a double
    // click, a third at 1500 ms starts afresh instead of pairing again.
    b.previous_down_time = b.is_double ? 0 : b.down_time;
    b.down_time = now;
    b.down = true;
    b.handled = false;
    b.is_double = false;
    b.down_x = m_game.pointer_x;
    b.down_y = m_game.pointer_y;
    b.gump = nullptr;
    b.item = 0;
    if (m_game.drag.state != kDragNone) return;
    // Tested before the steering fields are set, so that a press answering a pick does not also
    // move the Avatar.
    if (target_pick_open() && !m_game.world->gumps.top_modal()) {
        answer_target_pick(index);
        return;
    }

    // The Avatar's mover reads the buttons: the right one walks, both together jump.
    SteeringState& s = m_game.world->steering;
    if (index == 0) {
        s.left_prev_pressed_ms = s.left_pressed_ms;
        s.left_pressed_ms = static_cast<std::uint32_t>(now);
        s.left_down = true;
        s.left_used = false;
    } else if (index == 2) {
        s.right_prev_pressed_ms = s.right_pressed_ms;
        s.right_pressed_ms = static_cast<std::uint32_t>(now);
        s.right_down = true;
        s.right_used = false;
    }

    const bool pairs = b.previous_down_time != 0 && b.down_time - b.previous_down_time <= kDoubleClickMs;
    Gump* g = m_game.world->gumps.gump_at(m_game.pointer_x, m_game.pointer_y);
    // Answers and speech go before windows, but a modal window shuts both out. Outside a scene a
    // window under the pointer keeps its press from the speech bindings; in a scene they are tried
    // even there.
    if (!m_game.world->gumps.top_modal()) {
        if (m_game.answers_shown() && run_gestures(PointerContext::answers, b, index, pairs)) return;
        if (m_game.world->click_text && !m_game.world->talk.barks.empty() && !(g && !m_game.in_scene()) &&
            run_gestures(PointerContext::speech, b, index, pairs))
            return;
    }
    if (g) {
        b.gump = g;
        // Kept relative to the window, so that a delayed single click lands where the press was
        // made, wherever the pointer has gone since.
        b.local_x = m_game.pointer_x - g->x;
        b.local_y = m_game.pointer_y - g->y;
        b.item = g->item_at(b.local_x, b.local_y);
        if (!g->modal) m_game.world->gumps.raise(*g);
        g->mouse_down(index + 1, b.local_x, b.local_y);
        // The window may have closed itself on the press, so it is looked up again before the
        // double click and once more after the purge.
        if (pairs && m_game.world->gumps.is_open(g)) {
            b.handled = b.is_double = true;
            g->double_click(index + 1, b.local_x, b.local_y);
        }
        m_game.world->gumps.purge();
        if (!m_game.world->gumps.is_open(b.gump)) b.gump = nullptr;
        return;
    }

    b.item = m_game.pick_item_at(m_game.pointer_x, m_game.pointer_y);
    run_gestures(PointerContext::world, b, index, pairs);
}

// A second press matches the plain press bindings as well as the double ones, so a left double
// click on the world runs select and then use, in table order. The run call stands before `||
// taken` so that an earlier success does not skip later bindings.
bool PointerActions::run_gestures(PointerContext context, ButtonPress& b, int index, bool pairs) {
    bool taken = false;
    for (const PointerBinding& binding : pointer_gestures())
        if (pointer_binding_matches(binding, context, index, pairs))
            taken = CommandExecutor(m_game).run(binding.command, {.press = &b}) || taken;
    return taken;
}

void PointerActions::walk_to_pointer() {
    WorldPoint at;
    if (!m_game.world->objects.avatar_item() || !m_game.pick_at(m_game.pointer_x, m_game.pointer_y, at))
        return;
    // The Avatar's middle stands on the spot.
    const Footprint f = m_game.world->item_footprint(avatar_id);
    // With a footprint of 32 by 32, a pick at 1000,2000 becomes the target 1016,2016.
    const WorldPoint to{at.x + f.x / 2, at.y + f.y / 2, at.z};
    // The way is looked for first, so that a walk is started (and logged) only where one leads.
    Pathfinder finder(m_game.world->collision, m_game.world->party);
    finder.set_actor(avatar_id, nullptr);
    finder.set_target_point(to.x, to.y, to.z);
    std::vector<PathMove> plan;
    if (!finder.find(plan)) {
        m_game.refuse("That spot cannot be reached.");
        return;
    }
    if (plan.empty()) return;  // the Avatar stands there already
    if (m_game.world->pathfind_to(avatar_id, to.x, to.y, to.z, 0) == 0) return;
    log_line("walk: the Avatar walks to %d,%d,%d", to.x, to.y, to.z);
}

void PointerActions::button_up(int index) {
    ButtonPress& b = buttons[index];
    b.down = false;
    b.up_time = m_game.frame * 1000 / 30;
    // Cleared before the early returns below, or the mover would go on seeing a button held.
    if (index == 0) m_game.world->steering.left_down = false;
    if (index == 2) m_game.world->steering.right_down = false;
    if (index == 0 && m_game.bark_skip.by_mouse) {
        m_game.bark_skip.by_mouse = false;
        m_game.bark_skip.key_held = false;
        return;
    }
    if (index == 0 && m_game.drag.state != kDragNone) {
        m_game.drag.end();
        return;
    }
    if (b.gump && m_game.world->gumps.is_open(b.gump)) {
        b.gump->mouse_up(index + 1, m_game.pointer_x - b.gump->x, m_game.pointer_y - b.gump->y);
        m_game.world->gumps.purge();
        // A window that closed on the release gets no single click afterwards.
        if (!m_game.world->gumps.is_open(b.gump)) {
            b.handled = true;
            b.gump = nullptr;
        }
    }
}

void PointerActions::pointer_move() {
    ButtonPress& left = buttons[0];
    // A modal window pressed with the left button gets the movement even when the pointer has left
    // it.
    if (left.down && left.gump && m_game.world->gumps.is_open(left.gump) && left.gump->modal) {
        left.gump->mouse_move(m_game.pointer_x - left.gump->x, m_game.pointer_y - left.gump->y);
        return;
    }
    if (m_game.drag.state == kDragItem) {
        m_game.drag.over();
        return;
    }
    if (m_game.drag.state == kDragWindow) {
        m_game.drag.move_window();
        return;
    }
    if (m_game.drag.state != kDragNone) return;
    // A double click may go on into a drag, as a press left alone may.
    if (left.down && (!left.handled || (left.is_double && !m_game.bark_skip.by_mouse)) &&
        (std::abs(m_game.pointer_x - left.down_x) > kDragThreshold ||
         std::abs(m_game.pointer_y - left.down_y) > kDragThreshold)) {
        // Each axis is judged alone: from x 100, 102 still counts as a click and 103 begins a
        // drag.
        m_game.drag.begin();
        return;
    }
    if (Gump* g = m_game.world->gumps.gump_at(m_game.pointer_x, m_game.pointer_y))
        g->mouse_move(m_game.pointer_x - g->x, m_game.pointer_y - g->y);
}

void PointerActions::deliver_single_clicks() {
    const std::int64_t now = m_game.frame * 1000 / 30;
    for (int index : {0, 2}) {
        ButtonPress& b = buttons[index];
        if (b.down || b.handled || m_game.drag.state != kDragNone) continue;
        const bool gump_open = b.gump && m_game.world->gumps.is_open(b.gump);
        const bool waited = now - b.down_time > kDoubleClickMs;
        // With responsive controls the click goes out as soon as the button is up, without waiting
        // for a possible second press, except in a modal window.
        const bool responsive = m_game.world->controls_responsive && (!gump_open || !b.gump->modal);
        if (!waited && !responsive) continue;
        if (gump_open) {
            b.handled = true;
            Gump* g = b.gump;
            // Forgotten before the click is delivered, since the click may close the window.
            b.gump = nullptr;
            g->click(index + 1, b.local_x, b.local_y);
            m_game.world->gumps.purge();
            continue;
        }
        b.gump = nullptr;
        // A fighting Avatar's mover uses the press itself.
        if (avatar_fighting(*m_game.world)) continue;
        // Used up even when the conditions below rule out a look, so the click does not come late
        // once they change.
        b.handled = true;
        if (index == 0 && !buttons[2].down && !m_game.world->talk.avatar_stasis &&
            !m_game.world->gumps.top_modal())
            look_at(b.item);
    }
}

bool PointerActions::target_pick_open() const {
    if (m_game.world->notify_pid == 0) return false;
    // The pid can outlast its process, so the process itself must still be live.
    const Process* p = m_game.world->kernel.get_process(m_game.world->notify_pid);
    return p && p->live();
}

// Call it only when target_pick_open() holds, as the process is used below without a null check.
// The press is marked handled whatever the button, so no single click follows.
void PointerActions::answer_target_pick(int index) {
    ButtonPress& b = buttons[index];
    b.handled = true;
    if (index == 2) {
        log_line("target: pick cancelled");
        m_game.end_notify_wait();
        return;
    }
    if (index != 0) return;
    // An item in a window counts as one on the ground; a press on nothing leaves the cursor up.
    Gump* g = m_game.world->gumps.gump_at(m_game.pointer_x, m_game.pointer_y);
    const std::uint16_t picked = g ? g->item_at(m_game.pointer_x - g->x, m_game.pointer_y - g->y)
                                   : m_game.pick_item_at(m_game.pointer_x, m_game.pointer_y);
    if (picked == 0) return;
    Process* p = m_game.world->kernel.get_process(m_game.world->notify_pid);
    // Stored before the process ends, so that the pick is in place by then.
    p->result = picked;
    p->terminate();
    log_line("target: picked %u", picked);
}

// The click can come well after the press, so the item is looked up again in case it has gone; 0
// means nothing was pressed.
void PointerActions::look_at(std::uint16_t id) {
    if (id == 0 || !m_game.world->objects.find(id)) return;
    m_game.world->call_usecode_event(id, kLookEvent);
}

}  // namespace vr
