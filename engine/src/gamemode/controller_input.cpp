// Game controllers: their events by context (windows, the atlas, the help, answers, plain play).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "atlas/atlas_view.h"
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
#include "world/equipment.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

// Trigger travel past which LT blocks and RT strikes.
constexpr std::int32_t kTriggerOn = 12000;
constexpr std::int32_t kToastFrames = 120;
constexpr std::uint32_t kRecallShape = 833, kBedrollShape = 534, kKeyringShape = 79;
constexpr std::int32_t kPointerInUse = 150;

bool avatar_in_combat(const World& world) {
    const Item* item = world.objects.avatar_item();
    const Actor* a = item ? item->as_actor() : nullptr;
    return a && (a->actor_flags & actor_flag::in_combat);
}

std::int32_t arrow_of(std::int32_t button) {
    switch (button) {
        case kPadUp: return kKeyUp;
        case kPadDown: return kKeyDown;
        case kPadLeft: return kKeyLeft;
        case kPadRight: return kKeyRight;
        default: return kKeyNone;
    }
}

}  // namespace

bool GameMode::pointer_in_use() const {
    return controllers_active > 0 &&
           (pointer_idle < kPointerInUse || world->gumps.top_modal() || drag.state != kDragNone);
}

bool GameMode::in_scene() const { return world->avatar_stasis && !world->gumps.top_modal(); }

void GameMode::open_debug_menu() { debug_tools.open_menu(); }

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
    std::fill(std::begin(button_held), std::end(button_held), false);
    std::fill(std::begin(axis), std::end(axis), 0);
    for (const auto& [id, values] : controller_axes)
        for (std::int32_t a = 0; a < kPadAxes; ++a)
            if (std::abs(values[static_cast<std::size_t>(a)]) > std::abs(axis[a])) axis[a] = values[static_cast<std::size_t>(a)];
    SteeringState& s = world->steering;
    s.stick_active = false;
    s.pad_jump = false;
    s.block_held = false;
    if (a_as_left_button) {
        a_as_left_button = false;
        send_button(kButtonLeft, false);
    }
    skip_key_held = false;
    back_pressed_at = start_pressed_at = -1;
    back_hold_used = start_hold_used = false;
    lb_held = lb_combo_used = false;
    if (atlas && atlas_open) {
        static constexpr std::int32_t keys[4] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
        for (int i = 0; i < 4; ++i) {
            if (!atlas_stick_keys[i]) continue;
            AtlasInput up;
            up.type = kInputKeyUp;
            up.key = keys[i];
            atlas->handle_event(up);
        }
    }
    std::fill(std::begin(atlas_stick_keys), std::end(atlas_stick_keys), false);
}

void GameMode::controller_event(const InputEvent& e) {
    if (e.type == kInputControllerRemoved) {
        controllers_active = std::max(controllers_active - 1, 0);
        waiting_controllers.erase(e.instance);
        controller_axes.erase(e.instance);
        release_pad();
        toast(controllers_active > 0 ? "Controller disconnected" : "Controller disconnected: keyboard and mouse",
              kToastFrames);
        return;
    }
    if (e.type == kInputControllerAdded) {
        ++controllers_active;
        waiting_controllers.insert(e.instance);
        controller_name = e.name[0] ? e.name : "controller";
        toast("Controller connected: " + controller_name + "  (press a button; hold Back: help)", kToastFrames);
        return;
    }
    if (controllers_active == 0) controllers_active = 1;
    if (waiting_controllers.count(e.instance)) {
        // The first press only wakes the controller, so that a bump while it connects does nothing.
        if (e.type == kInputControllerButtonDown) {
            waiting_controllers.erase(e.instance);
            std::fprintf(stderr, "controller %d: first button press, now active\n", e.instance);
        }
        return;
    }
    const bool modal = world->gumps.top_modal() != nullptr;
    if (panel_width > 0 && !atlas_open && help_page < 0 && side_panel) {
        if (side_panel->focus && !modal && side_panel->controller_event(e)) return;
        if (e.type == kInputControllerButtonDown && e.button == kPadRightStick && !modal) {
            side_panel->set_focus(true);
            return;
        }
    }
    if (level_prompt_controller(e)) return;
    if (turn_combat_ui->controller_event(e)) return;

    if (e.type == kInputControllerAxis) {
        if (e.axis < 0 || e.axis >= kPadAxes) return;
        auto& mine = controller_axes[e.instance];
        mine[static_cast<std::size_t>(e.axis)] = e.axis_value;
        const std::int32_t p = axis[e.axis];
        std::int32_t combined = 0;
        for (const auto& [id, values] : controller_axes)
            if (std::abs(values[static_cast<std::size_t>(e.axis)]) > std::abs(combined))
                combined = values[static_cast<std::size_t>(e.axis)];
        axis[e.axis] = combined;
        const bool rose = combined > kTriggerOn && p <= kTriggerOn;
        if (e.axis == kAxisLT && atlas_open && atlas && rose) atlas->zoom_at(atlas->zoom() + 1, 320, 200);
        if (e.axis == kAxisRT) {
            if (atlas_open) {
                if (atlas && rose) atlas->zoom_at(atlas->zoom() - 1, 320, 200);
            } else if (rose && help_page < 0) {
                if (in_scene() && !world->barks.empty()) {
                    skip_barks(true);
                    skip_key_held = true;
                }
                else if (avatar_in_combat(*world))
                    world->steering.attack_pressed_ms = std::max<std::uint32_t>(1, world->steering.now_ms);
            } else if (combined <= kTriggerOn && p > kTriggerOn) {
                skip_key_held = false;
            }
        }
        return;
    }
    if (e.button < 0 || e.button >= kPadButtons) return;
    if (e.type == kInputControllerButtonDown) {
        button_held[e.button] = true;
        button_pressed_at[e.button] = frame;
        pad_button_down(e.button);
    } else if (e.type == kInputControllerButtonUp) {
        button_held[e.button] = false;
        pad_button_up(e.button);
    }
}

bool GameMode::pad_modal_button(std::int32_t b) {
    Gump* modal = world->gumps.top_modal();
    if (!modal) return false;
    std::span<const PadBinding> table = modal_pad_buttons();
    if (auto* movie = gump_as<MovieGump>(modal))
        table = movie->prompt.showing ? skip_question_pad_buttons() : skip_prompt_pad_buttons();
    if (auto* credits = gump_as<CreditsGump>(modal))
        table = credits->prompt.showing ? skip_question_pad_buttons() : skip_prompt_pad_buttons();
    if (const PadBinding* binding = find_pad_binding(table, b, false)) run_pad_command(binding->command, b);
    return true;
}

void GameMode::pad_button_down(std::int32_t b) {
    if (b == kPadBack) {
        back_pressed_at = frame;
        back_hold_used = false;
        return;
    }
    if (atlas_open) {
        if (const PadBinding* binding = find_pad_binding(atlas_pad_buttons(), b, false))
            run_pad_command(binding->command, b);
        return;
    }
    if (help_page >= 0) {
        if (const PadBinding* binding = find_pad_binding(help_pad_buttons(), b, false))
            run_pad_command(binding->command, b);
        else
            help_page = -1;
        return;
    }
    if (pad_modal_button(b)) return;
    if (answers_shown() && pad_answer_button(b)) return;
    if (lb_held) {
        if (const PadBinding* combo = find_pad_binding(game_pad_buttons(), b, true)) {
            run_pad_command(combo->command, b);
            lb_combo_used = true;
            return;
        }
    }
    if (const PadBinding* binding = find_pad_binding(game_pad_buttons(), b, false))
        run_pad_command(binding->command, b);
}

void GameMode::run_pad_command(PadCommand command, std::int32_t b) {
    SteeringState& s = world->steering;
    switch (command) {
        case PadCommand::none:
            return;
        case PadCommand::click:
            if (in_scene() && world->click_text && !world->barks.empty()) {
                skip_barks(true);
                skip_key_held = true;
                return;
            }
            if (target && (!pointer_in_use() || pointer_on_target)) {
                aim_pointer_at_target();
                pointer_on_target = true;
            }
            pointer_idle = 0;
            a_as_left_button = true;
            send_button(kButtonLeft, true);
            return;
        case PadCommand::close_window:
            if (drag.state != kDragNone) {
                cancel_drag();
                return;
            }
            if (Gump* g = pointer_in_use() ? world->gumps.gump_at(pointer_x, pointer_y) : nullptr;
                g && !g->modal && !gump_as<PartyBarGump>(g)) {
                g->closed = true;
            } else if (Gump* latest = world->gumps.latest_window()) {
                latest->closed = true;
            } else if (world->notify_pid != 0) {
                end_notify_wait();
            }
            world->gumps.purge();
            return;
        case PadCommand::jump:
            s.pad_jump = true;
            s.jump_pressed_ms = std::max<std::uint32_t>(1, s.now_ms);
            return;
        case PadCommand::backpack:
            open_backpack();
            return;
        case PadCommand::start_press:
            // Held, the debug menu opens (controller_tick); let go before that, the menu opens.
            start_pressed_at = frame;
            start_hold_used = false;
            return;
        case PadCommand::hold_lb:
            // Let go without a combination, LB opens the paperdoll.
            lb_held = true;
            lb_combo_used = false;
            return;
        case PadCommand::combat:
            toggle_combat(true);
            return;
        case PadCommand::zoom:
            zoom_step(b == kPadUp ? -1 : 1);
            return;
        case PadCommand::pick_target: {
            if (targets.empty()) return;
            const std::int32_t n = static_cast<std::int32_t>(targets.size());
            const auto at = std::find(targets.begin(), targets.end(), target);
            const std::int32_t i = at == targets.end() ? 0 : static_cast<std::int32_t>(at - targets.begin());
            target = targets[static_cast<std::size_t>(at == targets.end() ? 0 : (i + (b == kPadRight ? 1 : n - 1)) % n)];
            target_chosen_at = frame;
            return;
        }
        case PadCommand::quick_save:
            quick_save();
            return;
        case PadCommand::quick_load:
            quick_load();
            return;
        case PadCommand::bedroll:
            use_first_item(kBedrollShape);
            return;
        case PadCommand::recall:
            use_first_item(kRecallShape);
            return;
        case PadCommand::keyring:
            use_first_item(kKeyringShape);
            return;
        case PadCommand::key_yes:
            press_key('y');
            return;
        case PadCommand::key_no:
            press_key('n');
            return;
        case PadCommand::key_escape:
            press_key(kKeyEscape);
            return;
        case PadCommand::key_enter:
            press_key(kKeyEnter);
            return;
        case PadCommand::key_page_up:
            press_key(kKeyPageUp);
            return;
        case PadCommand::key_page_down:
            press_key(kKeyPageDown);
            return;
        case PadCommand::key_arrow:
            press_key(arrow_of(b));
            return;
        case PadCommand::modal_click: {
            // The quit box's A is its yes and a book's its page turn; elsewhere A confirms the
            // window's focus unless the player steers the pointer, which A then clicks.
            Gump* modal = world->gumps.top_modal();
            if (!modal) return;
            if (gump_as<QuitGump>(modal))
                press_key('y');
            else if (gump_as<ReaderGump>(modal))
                press_key(' ');
            else if (pointer_idle >= kPointerInUse || pointer_on_target)
                press_key(kKeyEnter);
            else {
                a_as_left_button = true;
                send_button(kButtonLeft, true);
            }
            return;
        }
        case PadCommand::zoom_atlas:
            if (atlas) atlas->zoom_at(atlas->zoom() + (b == kPadDown ? 1 : -1), 320, 200);
            return;
        case PadCommand::close_atlas:
            close_atlas();
            return;
        case PadCommand::previous_help_page:
        case PadCommand::next_help_page:
            turn_help_page(command == PadCommand::next_help_page ? 1 : -1);
            return;
        case PadCommand::back_release:
            if (!back_hold_used && back_pressed_at >= 0) {
                if (atlas_open)
                    close_atlas();
                else if (help_page < 0) {
                    if (!world->gumps.top_modal()) open_atlas();
                } else
                    help_page = -1;
            }
            back_pressed_at = -1;
            back_hold_used = false;
            return;
        case PadCommand::start_release:
            if (start_pressed_at >= 0 && !start_hold_used && !world->gumps.top_modal() && !atlas_open &&
                help_page < 0)
                world->open_menu(MenuPage::menu);
            start_pressed_at = -1;
            start_hold_used = false;
            return;
        case PadCommand::lb_release:
            if (lb_held && !lb_combo_used) open_paperdoll(PaperdollWay::use_event);
            lb_held = false;
            return;
        case PadCommand::click_release:
            if (a_as_left_button) {
                a_as_left_button = false;
                send_button(kButtonLeft, false);
            }
            skip_key_held = false;
            return;
    }
}

void GameMode::pad_button_up(std::int32_t b) {
    if (const PadBinding* binding = find_pad_binding(pad_button_releases(), b, false))
        run_pad_command(binding->command, b);
}

}  // namespace vr
