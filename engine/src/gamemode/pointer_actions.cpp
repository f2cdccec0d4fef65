// The mouse in the game: presses on windows and on the world, double clicks and single clicks.
#include <cstdio>
#include <cstdlib>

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
// World steps an answer menu must have shown before a press answers it.
constexpr std::int32_t kFreshMenuSteps = 4;

bool avatar_fighting(const World& world) {
    const Item* avatar = world.objects.avatar_item();
    const Actor* a = avatar ? avatar->as_actor() : nullptr;
    return a && (a->actor_flags & actor_flag::in_combat) && !(a->actor_flags & actor_flag::combat_held);
}

}  // namespace

void GameMode::button_down(int index) {
    ButtonPress& b = buttons[index];
    const std::int64_t now = frame * 1000 / 30;
    b.previous_down_time = b.is_double ? 0 : b.down_time;
    b.down_time = now;
    b.down = true;
    b.handled = false;
    b.is_double = false;
    b.down_x = pointer_x;
    b.down_y = pointer_y;
    b.gump = nullptr;
    b.item = 0;
    if (drag.state != kDragNone) return;
    if (target_pick_open() && !world->gumps.top_modal()) {
        answer_target_pick(index);
        return;
    }

    // The Avatar's mover reads the buttons: the right one walks, both together jump.
    SteeringState& s = world->steering;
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
    Gump* g = world->gumps.gump_at(pointer_x, pointer_y);
    if (!world->gumps.top_modal()) {
        if (answers_shown() && run_pointer_gestures(PointerContext::answers, b, index, pairs)) return;
        if (world->click_text && !world->barks.empty() && !(g && !in_scene()) &&
            run_pointer_gestures(PointerContext::speech, b, index, pairs))
            return;
    }
    if (g) {
        b.gump = g;
        b.local_x = pointer_x - g->x;
        b.local_y = pointer_y - g->y;
        b.item = g->item_at(b.local_x, b.local_y);
        if (!g->modal) world->gumps.raise(*g);
        g->mouse_down(index + 1, b.local_x, b.local_y);
        if (pairs && world->gumps.is_open(g)) {
            b.handled = b.is_double = true;
            g->double_click(index + 1, b.local_x, b.local_y);
        }
        world->gumps.purge();
        if (!world->gumps.is_open(b.gump)) b.gump = nullptr;
        return;
    }

    b.item = pick_item_at(pointer_x, pointer_y);
    run_pointer_gestures(PointerContext::world, b, index, pairs);
}

bool GameMode::run_pointer_gestures(PointerContext context, ButtonPress& b, int index, bool pairs) {
    bool taken = false;
    for (const PointerBinding& binding : pointer_gestures())
        if (pointer_binding_matches(binding, context, index, pairs))
            taken = run_pointer_command(binding.command, b) || taken;
    return taken;
}

bool GameMode::run_pointer_command(PointerCommand command, ButtonPress& b) {
    const std::uint16_t p = b.item;
    switch (command) {
        case PointerCommand::none:
            return false;
        case PointerCommand::answer_pointed: {
            std::int32_t answer = -1;
            if (answer_at(pointer_x, pointer_y, answer) && world->ask_menu->ticks >= kFreshMenuSteps)
                world->answer_ask(static_cast<std::uint32_t>(answer));
            b.handled = b.is_double = true;
            return true;
        }
        case PointerCommand::skip_barks: {
            const bool scene = in_scene();
            if (!skip_barks(scene)) return false;
            // Holding the button on then fast-forwards the scene.
            b.handled = b.is_double = true;
            skip_by_mouse = true;
            skip_key_held = scene;
            return true;
        }
        case PointerCommand::select:
            selected_object = p;
            if (p) world->clear_bark_hold(p);
            return true;
        case PointerCommand::use:
            // A fighting Avatar's mover takes the double click as a strike; with the right button down
            // the press belongs to the jump.
            if (avatar_fighting(*world) || buttons[2].down) return false;
            b.handled = b.is_double = true;
            // An item out of reach is walked to first; one in reach, or with no way there, is used
            // (or refused) at once.
            if (!world->avatar_stasis && p && !walk_to_act(kActUse, p, nullptr)) world->use_item(p);
            return true;
        case PointerCommand::walk_there:
            if (world->avatar_stasis) return false;
            b.handled = true;
            walk_to_pointer();
            return true;
        case PointerCommand::combat_on_avatar:
            if (p != avatar_id || world->avatar_stasis) return false;
            b.handled = b.is_double = true;
            toggle_combat(true);
            return true;
    }
    return false;
}

void GameMode::walk_to_pointer() {
    WorldPoint at;
    if (!world->objects.avatar_item() || !pick_at(pointer_x, pointer_y, at)) return;
    // The Avatar's middle stands on the spot.
    const Footprint f = world->item_footprint(avatar_id);
    const WorldPoint to{at.x + f.x / 2, at.y + f.y / 2, at.z};
    // The way is looked for first, so that a walk is started (and logged) only where one leads.
    Pathfinder finder(*world, *world, *world);
    finder.set_actor(avatar_id, nullptr);
    finder.set_target_point(to.x, to.y, to.z);
    std::vector<PathMove> plan;
    if (!finder.find(plan)) {
        refuse("That spot cannot be reached.");
        return;
    }
    if (plan.empty()) return;  // the Avatar stands there already
    if (world->pathfind_to(avatar_id, to.x, to.y, to.z, 0) == 0) return;
    std::fprintf(stderr, "walk: the Avatar walks to %d,%d,%d\n", to.x, to.y, to.z);
}

void GameMode::button_up(int index) {
    ButtonPress& b = buttons[index];
    b.down = false;
    b.up_time = frame * 1000 / 30;
    if (index == 0) world->steering.left_down = false;
    if (index == 2) world->steering.right_down = false;
    if (index == 0 && skip_by_mouse) {
        skip_by_mouse = false;
        skip_key_held = false;
        return;
    }
    if (index == 0 && drag.state != kDragNone) {
        end_drag();
        return;
    }
    if (b.gump && world->gumps.is_open(b.gump)) {
        b.gump->mouse_up(index + 1, pointer_x - b.gump->x, pointer_y - b.gump->y);
        world->gumps.purge();
        if (!world->gumps.is_open(b.gump)) {
            b.handled = true;
            b.gump = nullptr;
        }
    }
}

void GameMode::pointer_move() {
    ButtonPress& left = buttons[0];
    if (left.down && left.gump && world->gumps.is_open(left.gump) && left.gump->modal) {
        left.gump->mouse_move(pointer_x - left.gump->x, pointer_y - left.gump->y);
        return;
    }
    if (drag.state == kDragItem) {
        drag_over();
        return;
    }
    if (drag.state == kDragWindow) {
        move_window();
        return;
    }
    if (drag.state != kDragNone) return;
    // A double click may go on into a drag, as a press left alone may.
    if (left.down && (!left.handled || (left.is_double && !skip_by_mouse)) &&
        (std::abs(pointer_x - left.down_x) > kDragThreshold ||
         std::abs(pointer_y - left.down_y) > kDragThreshold)) {
        begin_drag();
        return;
    }
    if (Gump* g = world->gumps.gump_at(pointer_x, pointer_y)) g->mouse_move(pointer_x - g->x, pointer_y - g->y);
}

void GameMode::deliver_single_clicks() {
    const std::int64_t now = frame * 1000 / 30;
    for (int index : {0, 2}) {
        ButtonPress& b = buttons[index];
        if (b.down || b.handled || drag.state != kDragNone) continue;
        const bool gump_open = b.gump && world->gumps.is_open(b.gump);
        const bool waited = now - b.down_time > kDoubleClickMs;
        const bool responsive = world->controls_responsive && (!gump_open || !b.gump->modal);
        if (!waited && !responsive) continue;
        if (gump_open) {
            b.handled = true;
            Gump* g = b.gump;
            b.gump = nullptr;
            g->click(index + 1, b.local_x, b.local_y);
            world->gumps.purge();
            continue;
        }
        b.gump = nullptr;
        // A fighting Avatar's mover uses the press itself.
        if (avatar_fighting(*world)) continue;
        b.handled = true;
        if (index == 0 && !buttons[2].down && !world->avatar_stasis && !world->gumps.top_modal()) look_at(b.item);
    }
}

bool GameMode::target_pick_open() const {
    if (world->notify_pid == 0) return false;
    const Process* p = world->kernel.get_process(world->notify_pid);
    return p && p->live();
}

void GameMode::answer_target_pick(int index) {
    ButtonPress& b = buttons[index];
    b.handled = true;
    if (index == 2) {
        std::fprintf(stderr, "target: pick cancelled\n");
        end_notify_wait();
        return;
    }
    if (index != 0) return;
    // An item in a window counts as one on the ground; a press on nothing leaves the cursor up.
    Gump* g = world->gumps.gump_at(pointer_x, pointer_y);
    const std::uint16_t picked = g ? g->item_at(pointer_x - g->x, pointer_y - g->y) : pick_item_at(pointer_x, pointer_y);
    if (picked == 0) return;
    Process* p = world->kernel.get_process(world->notify_pid);
    p->result = picked;
    p->terminate();
    std::fprintf(stderr, "target: picked %u\n", picked);
}

void GameMode::look_at(std::uint16_t id) {
    if (id == 0 || !world->objects.find(id)) return;
    world->call_usecode_event(id, kLookEvent);
}

}  // namespace vr
