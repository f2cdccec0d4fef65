// Game controllers: their events by context (windows, the atlas, the help, answers, plain play).
#include <algorithm>
#include <cstdlib>

#include "atlas/atlas_view.h"
#include "gamedata/log_line.h"
#include "gamemode/command_executor.h"
#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "gamemode/pad_bindings.h"
#include "gamemode/side_panel.h"
#include "gamemode/turn_combat_ui.h"
#include "gumps/credits_gump.h"
#include "gumps/menu_gump.h"
#include "gumps/movie_gump.h"
#include "gumps/quit_gump.h"
#include "gumps/reader_gump.h"
#include "party/party_bar_gump.h"
#include "world/actor.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

// Trigger travel past which LT blocks and RT strikes.
constexpr std::int32_t kTriggerOn = 12000;
constexpr std::int32_t kToastFrames = 120;

// Without an Avatar item, or when it is not an actor, this is false, so the right trigger then
// strikes nothing.
bool avatar_in_combat(const World& world) {
    const Item* item = world.objects.avatar_item();
    const Actor* a = item ? item->as_actor() : nullptr;
    return a && (a->actor_flags & actor_flag::in_combat);
}

}  // namespace

// Stasis alone does not make a scene: with a modal window open this is false, and the buttons
// belong to that window.
bool GameMode::in_scene() const { return world->talk.avatar_stasis && !world->gumps.top_modal(); }

void GameMode::open_debug_menu() { debug_tools.open_menu(); }

// Feeds a made-up mouse button event through handle_event, so a click from the pad takes the same
// path as other input events. Both the whole and the fine pointer position go along.
void GameMode::send_button(std::int32_t button, bool down) {
    InputEvent e;
    e.type = down ? kInputButtonDown : kInputButtonUp;
    e.button = button;
    e.x = pointer_x;
    e.y = pointer_y;
    e.fx = fine_x;
    e.fy = fine_y;
    handle_event(e);
}

// The press goes straight to key_down while the release goes through handle_event. One event
// object serves both, so the release names the same key as the press.
void GameMode::press_key(std::int32_t key) {
    InputEvent e;
    e.type = kInputKeyDown;
    e.key = key;
    key_down(e);
    e.type = kInputKeyUp;
    handle_event(e);
}

// Lets go of everything the controllers hold: no walk, jump, block, click or atlas key carries on
// after the last press that will never be released.
void GameMode::release_pad() {
    std::fill(std::begin(pad.held), std::end(pad.held), false);
    std::fill(std::begin(pad.axis), std::end(pad.axis), 0);
    // The axes were just zeroed and are rebuilt from the controllers still listed, the strongest
    // deflection winning. A stick held on a second controller therefore still counts after the
    // first is unplugged.
    for (const auto& [id, values] : pad.axes)
        for (std::int32_t a = 0; a < PadState::kAxes; ++a)
            if (std::abs(values[static_cast<std::size_t>(a)]) > std::abs(pad.axis[a]))
                pad.axis[a] = values[static_cast<std::size_t>(a)];
    SteeringState& s = world->steering;
    s.stick_active = false;
    s.pad_jump = false;
    s.block_held = false;
    // A left-button press made with A still needs its matching release. The flag is cleared first,
    // so that whatever handles the release already finds A let go.
    if (pointer.a_as_left_button) {
        pointer.a_as_left_button = false;
        send_button(kButtonLeft, false);
    }
    bark_skip.key_held = false;
    pad_holds.release_all();
    atlas.release_stick_keys();
}

// Offers an event to its possible takers in a fixed order: connecting and waking, the side panel,
// the level prompt, turn-based combat, and last the axes and buttons. The first taker ends the
// run, so moving a step changes who wins the event.
void GameMode::controller_event(const InputEvent& e) {
    if (e.type == kInputControllerRemoved) {
        // The floor of 0 keeps a removal without a counted arrival from making the count negative.
        pad.active = std::max(pad.active - 1, 0);
        pad.waiting.erase(e.instance);
        // The values must go before release_pad, which rebuilds the combined axes from this map
        // and would otherwise keep the lost controller's last deflection.
        pad.axes.erase(e.instance);
        release_pad();
        toast(pad.active > 0 ? "Controller disconnected" : "Controller disconnected: keyboard and mouse",
              kToastFrames);
        return;
    }
    if (e.type == kInputControllerAdded) {
        ++pad.active;
        pad.waiting.insert(e.instance);
        pad.name = e.name[0] ? e.name : "controller";
        toast("Controller connected: " + pad.name + "  (press a button; hold Back: help)", kToastFrames);
        return;
    }
    // An event proves that a controller is there even if its arrival was never counted. With the
    // count at 0, controller_tick would ignore its sticks.
    if (pad.active == 0) pad.active = 1;
    if (pad.waiting.count(e.instance)) {
        // The first press only wakes the controller, so that a bump while it connects does nothing.
        if (e.type == kInputControllerButtonDown) {
            pad.waiting.erase(e.instance);
            log_line("controller %d: first button press, now active", e.instance);
        }
        // Stick motion and releases from a waiting controller end here too, and the press that
        // wakes it carries out no command.
        return;
    }
    const bool modal = world->gumps.top_modal() != nullptr;
    // The panel sees controller events only while it has the focus and no modal window is open. An
    // event it declines goes on to the game below.
    if (panel_width > 0 && !atlas.shown && help.page < 0 && side_panel) {
        if (side_panel->focus && !modal && side_panel->controller_event(e)) return;
        if (e.type == kInputControllerButtonDown && e.button == kPadRightStick && !modal) {
            side_panel->set_focus(true);
            return;
        }
    }
    if (level_prompt_controller(e)) return;
    if (turn_combat_ui->controller_event(e)) return;

    if (e.type == kInputControllerAxis) {
        if (e.axis < 0 || e.axis >= PadState::kAxes) return;
        auto& mine = pad.axes[e.instance];
        mine[static_cast<std::size_t>(e.axis)] = e.axis_value;
        // The value before this event is kept so that crossing the trigger point can be told from
        // merely being past it. With several controllers the strongest deflection counts: triggers
        // at 5000 and 13000 combine to 13000.
        const std::int32_t p = pad.axis[e.axis];
        std::int32_t combined = 0;
        for (const auto& [id, values] : pad.axes)
            if (std::abs(values[static_cast<std::size_t>(e.axis)]) > std::abs(combined))
                combined = values[static_cast<std::size_t>(e.axis)];
        pad.axis[e.axis] = combined;
        // True only on the crossing: 11000 to 13000 counts, 13000 to 20000 does not, so one pull
        // zooms, skips or strikes once.
        const bool rose = combined > kTriggerOn && p <= kTriggerOn;
        if (e.axis == kAxisLT && atlas.shown && atlas.view && rose)
            atlas.view->zoom_at(atlas.view->zoom() + 1, 320, 200);
        if (e.axis == kAxisRT) {
            if (atlas.shown) {
                if (atlas.view && rose) atlas.view->zoom_at(atlas.view->zoom() - 1, 320, 200);
            } else if (rose && help.page < 0) {
                // The right trigger has two uses in play: in a scene with speech showing it skips
                // that speech and holds the skip key, otherwise it strikes if the Avatar is in
                // combat.
                if (in_scene() && !world->talk.barks.empty()) {
                    bark_skip.skip(true);
                    bark_skip.key_held = true;
                }
                else if (avatar_in_combat(*world))
                    world->steering.attack_pressed_ms = std::max<std::uint32_t>(1, world->steering.now_ms);
            } else if (combined <= kTriggerOn && p > kTriggerOn) {
                // Only a fall through the trigger point lets the skip key go. Small movements
                // below it leave alone a key that controller_tick holds for the A button.
                bark_skip.key_held = false;
            }
        }
        return;
    }
    // The button number indexes fixed arrays, so numbers outside them are dropped before any use.
    if (e.button < 0 || e.button >= PadState::kButtons) return;
    if (e.type == kInputControllerButtonDown) {
        // The held state and the frame are noted before the press is acted on, whoever takes it,
        // because controller_tick measures long presses from the held state.
        pad.held[e.button] = true;
        pad.pressed_at[e.button] = frame;
        pad_button_down(e.button);
    } else if (e.type == kInputControllerButtonUp) {
        pad.held[e.button] = false;
        pad_button_up(e.button);
    }
}

// Returns true whenever a modal window is open, even for a button without a binding, so that no
// press reaches the game behind the window. Movies and credits swap in their own tables, one while
// the skip question shows and one before it.
bool GameMode::pad_modal_button(std::int32_t b) {
    Gump* modal = world->gumps.top_modal();
    if (!modal) return false;
    std::span<const PadBinding> table = modal_pad_buttons();
    if (auto* movie = gump_as<MovieGump>(modal))
        table = movie->prompt.showing ? skip_question_pad_buttons() : skip_prompt_pad_buttons();
    if (auto* credits = gump_as<CreditsGump>(modal))
        table = credits->prompt.showing ? skip_question_pad_buttons() : skip_prompt_pad_buttons();
    if (const PadBinding* binding = find_pad_binding(table, b, false))
        CommandExecutor(*this).run(binding->command, {.pad_button = b});
    return true;
}

// The first context that applies takes the press: the atlas, the help, a modal window, the shown
// answers, then plain play. Back comes before them all and is only noted here, since its meaning
// depends on how long it is held.
void GameMode::pad_button_down(std::int32_t b) {
    if (b == kPadBack) {
        pad_holds.press_back(frame);
        return;
    }
    if (atlas.shown) {
        if (const PadBinding* binding = find_pad_binding(atlas_pad_buttons(), b, false))
            CommandExecutor(*this).run(binding->command, {.pad_button = b});
        return;
    }
    // Any button without a binding here closes the help.
    if (help.page >= 0) {
        if (const PadBinding* binding = find_pad_binding(help_pad_buttons(), b, false))
            CommandExecutor(*this).run(binding->command, {.pad_button = b});
        else
            help.page = -1;
        return;
    }
    if (pad_modal_button(b)) return;
    if (answers_shown() && answer_focus.pad_button(b)) return;
    // With LB held the combination table is tried first, and a match is noted as a use of LB. A
    // button without a combination falls through to its plain binding.
    if (pad_holds.lb_held()) {
        if (const PadBinding* combo = find_pad_binding(game_pad_buttons(), b, true)) {
            CommandExecutor(*this).run(combo->command, {.pad_button = b});
            pad_holds.use_lb_combo();
            return;
        }
    }
    if (const PadBinding* binding = find_pad_binding(game_pad_buttons(), b, false))
        CommandExecutor(*this).run(binding->command, {.pad_button = b});
}

// Releases use one table whatever is on screen, so a button pressed in one context and let go in
// another still finds its release command.
void GameMode::pad_button_up(std::int32_t b) {
    if (const PadBinding* binding = find_pad_binding(pad_button_releases(), b, false))
        CommandExecutor(*this).run(binding->command, {.pad_button = b});
}

}  // namespace vr
