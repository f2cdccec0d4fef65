// Input dispatch, and the keys of the game to their commands.
#include "gamemode/command_executor.h"
#include "gamemode/game_mode.h"
#include "gamemode/key_bindings.h"
#include "gamemode/turn_combat_ui.h"
#include "gumps/menu_gump.h"
#include "usecode/process.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

bool ctrl_or_alt(const InputEvent& e) { return (e.mods & (kModCtrl | kModAlt)) != 0; }

}  // namespace

// Offers the event to one taker after another, and the first that takes it ends the call. The
// order is therefore the priority: quit box, debug tools, side panel, turn combat, controller,
// atlas, help, and last the game itself.
void GameMode::handle_event(const InputEvent& e) {
    if (e.type == kInputKeyDown) {
        // Remembers which window was on top when the key went down, 0 for none. The text event of
        // that press is delivered only to the same window, so a letter that opens a window is not
        // also typed into it. After a key release, text goes to whichever window is on top.
        const Gump* top = world->gumps.top_modal();
        typing_window = top ? top->serial : 0;
        typing_pending = true;
    } else if (e.type == kInputKeyUp) {
        typing_pending = false;
    }
    // Alt+X asks about quitting on every screen, before any window, page or text field takes the key.
    if (e.type == kInputKeyDown)
        if (const KeyBinding* b = running_key_binding(game_keys(), e); b && b->command == GameCommand::quit_box) {
            CommandExecutor(*this).run(b->command, {.key = &e});
            return;
        }
    if (debug_tools.handle(e)) return;
    walk_act.cancel_on_input(e);
    if (panel_width > 0 && !atlas.shown && help.page < 0 && panel_view.event(e)) return;
    if (turn_combat_ui->handle_event(e)) return;
    const bool pointer_event = e.type >= kInputPointerMove && e.type <= kInputButtonUp;
    // A negative fx or fy means no fraction was given, and the pixel's centre is used: x 10
    // becomes 10.5. This runs before the atlas and help checks, so the fine position keeps up
    // while they take the events, unlike pointer_x and pointer_y.
    if (pointer_event && e.x != kNoPosition) {
        fine_x = e.fx >= 0 ? e.fx : static_cast<float>(e.x) + 0.5f;
        fine_y = e.fy >= 0 ? e.fy : static_cast<float>(e.y) + 0.5f;
    }
    // The mouse takes the pointer back from the right stick.
    if (e.type == kInputPointerMove) pointer.idle = 1000;
    // The range test relies on the controller types standing together in the enumeration.
    // Controller events leave here, before the atlas and help checks below.
    if (e.type >= kInputControllerButtonDown && e.type <= kInputControllerRemoved) {
        controller_event(e);
        return;
    }
    if (atlas.shown) {
        atlas.event(e);
        return;
    }
    if (help.event(e)) return;
    switch (e.type) {
        case kInputKeyDown:
            key_down(e);
            break;
        case kInputKeyUp:
            key_up(e);
            break;
        case kInputPointerMove:
            pointer_x = e.x;
            pointer_y = e.y;
            mouse.pointer_move();
            break;
        case kInputButtonDown:
        case kInputButtonUp:
            if (e.x != kNoPosition) {
                pointer_x = e.x;
                pointer_y = e.y;
            }
            {
                const int index = e.button == kButtonLeft ? 0 : e.button == kButtonMiddle ? 1 : 2;
                if (e.type == kInputButtonDown)
                    mouse.button_down(index);
                else
                    mouse.button_up(index);
            }
            break;
        case kInputWheel:
            // The wheel scrolls the menu when it is open, and zooms in (forward) and out otherwise.
            if (auto* menu = gump_as<MenuGump>(world->gumps.top_modal()))
                menu->on_wheel(e.wheel);
            else if (!world->gumps.top_modal() && e.wheel != 0)
                zoom_step(e.wheel > 0 ? -1 : 1);
            break;
        case kInputText:
            if (Gump* modal = world->gumps.top_modal(); modal && (!typing_pending || modal->serial == typing_window))
                modal->text_input(e.text);
            break;
        default:
            break;
    }
}

void GameMode::key_up(const InputEvent& e) {
    SteeringState& s = world->steering;
    s.run_held = (e.mods & kModShift) != 0;
    s.careful_held = (e.mods & kModCtrl) != 0;
    // Runs all matching rows rather than stopping at the first, because Space has two: one ends a
    // held skip, the other releases the jump. The rows' `when` is not consulted.
    for (const KeyBinding& binding : key_releases())
        if (key_binding_matches(binding, e.key, e.mods)) CommandExecutor(*this).run(binding.command, {.key = &e});
}

void GameMode::key_down(const InputEvent& e) {
    SteeringState& s = world->steering;
    s.run_held = (e.mods & kModShift) != 0;
    s.careful_held = (e.mods & kModCtrl) != 0;
    // Notes how far the window serials had come at a fresh press. If the counter stood at 40 and
    // the window now on top has serial 41, it opened later, and repeats of that key are dropped
    // until a new press updates the entry.
    if (!e.repeat) key_press_serials[e.key] = world->gumps.serial_counter;
    if (Gump* modal = world->gumps.top_modal()) {
        // A key still held from before the window opened does not answer it (the Enter that
        // confirmed the last move of a fight leaves the epitaph up); only a new press does.
        if (e.repeat) {
            const auto pressed = key_press_serials.find(e.key);
            if (pressed == key_press_serials.end() || static_cast<std::uint32_t>(modal->serial) > pressed->second)
                return;
        }
        modal->key_down(e.key, e.mods);
        world->gumps.purge();
        return;
    }
    // Keys the answer table does not take, such as the digits, fall through to the game's table,
    // which has its own answer row. The focus is refreshed first because the answer commands act
    // on it.
    if (answers_shown() && !ctrl_or_alt(e)) {
        answer_focus.refresh();
        if (run_key_table(answer_keys(), e)) return;
    }
    run_key_table(game_keys(), e);
}

// A row that matches but declines, for instance on a repeat, still takes the key and ends the
// search. Only a command that returns false passes it on: '1' meets the level_point row first and
// reaches the answer row if that command refuses. running_key_binding differs, skipping rows that
// decline.
bool GameMode::run_key_table(std::span<const KeyBinding> table, const InputEvent& e) {
    for (const KeyBinding& binding : table) {
        if (!key_binding_matches(binding, e.key, e.mods)) continue;
        if (!key_binding_runs(binding, e) || CommandExecutor(*this).run(binding.command, {.key = &e})) return true;
    }
    return false;
}

bool GameMode::answers_shown() const { return world->talk.ask_menu && !world->talk.ask_menu->answers.empty(); }

void GameMode::end_notify_wait() {
    // The result is already 0 when terminate runs. If no process has this id, nothing happens.
    if (Process* p = world->kernel.get_process(world->notify_pid)) {
        p->result = 0;
        p->terminate();
    }
}

}  // namespace vr
