// Input dispatch and the keyboard commands of the game.
#include <algorithm>
#include <cstdio>

#include "gamemode/game_mode.h"
#include "gamemode/key_bindings.h"
#include "gamemode/turn_combat_ui.h"
#include "gumps/container_sort.h"
#include "gumps/menu_gump.h"
#include "gumps/quit_gump.h"
#include "gumps/spellbook_gump.h"
#include "party/party.h"
#include "usecode/process.h"
#include "combat/turn_combat.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::uint32_t kUseEvent = 1;
// Shapes the hotkeys use: the recall item, the bedroll, the keyring.
constexpr std::uint32_t kRecallShape = 833, kBedrollShape = 534, kKeyringShape = 79;
// Containers nested deeper than this are not searched for a hotkey's item.
constexpr std::int32_t kDeepestSearch = 8;

bool ctrl_or_alt(const InputEvent& e) { return (e.mods & (kModCtrl | kModAlt)) != 0; }

// The index into `scroll_keys` of an arrow key, or -1.
int arrow_index(std::int32_t key) {
    return key >= kKeyUp && key <= kKeyRight ? key - kKeyUp : -1;
}

void set_arrow(SteeringState& s, int index, bool held) {
    bool* flags[4] = {&s.key_up, &s.key_down, &s.key_left, &s.key_right};
    *flags[index] = held;
}

// Depth first in contents order, levels 0 to kDeepestSearch.
std::uint16_t find_carried(const World& world, const Item& container, std::uint32_t shape, std::int32_t level) {
    for (std::uint16_t id : container.contents) {
        const Item* item = world.objects.find(id);
        if (!item) continue;
        if (item->shape == shape) return id;
        if (level < kDeepestSearch)
            if (std::uint16_t found = find_carried(world, *item, shape, level + 1)) return found;
    }
    return 0;
}

}  // namespace

void GameMode::handle_event(const InputEvent& e) {
    if (debug_tools.handle(e)) return;
    cancel_on_input(e);
    if (panel_width > 0 && !atlas_open && help_page < 0 && side_panel_event(e)) return;
    if (turn_combat_ui->handle_event(e)) return;
    const bool pointer_event = e.type >= kInputPointerMove && e.type <= kInputButtonUp;
    if (pointer_event && e.x != kNoPosition) {
        fine_x = e.fx >= 0 ? e.fx : static_cast<float>(e.x) + 0.5f;
        fine_y = e.fy >= 0 ? e.fy : static_cast<float>(e.y) + 0.5f;
    }
    // The mouse takes the pointer back from the right stick.
    if (e.type == kInputPointerMove) pointer_idle = 1000;
    if (e.type >= kInputControllerButtonDown && e.type <= kInputControllerRemoved) {
        controller_event(e);
        return;
    }
    if (atlas_open) {
        atlas_event(e);
        return;
    }
    if (help_event(e)) return;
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
            pointer_move();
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
                    button_down(index);
                else
                    button_up(index);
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
            if (Gump* modal = world->gumps.top_modal()) modal->text_input(e.text);
            break;
        default:
            break;
    }
}

void GameMode::key_up(const InputEvent& e) {
    SteeringState& s = world->steering;
    s.run_held = (e.mods & kModShift) != 0;
    s.careful_held = (e.mods & kModCtrl) != 0;
    for (const KeyBinding& binding : key_releases())
        if (key_binding_matches(binding, e.key, e.mods)) run_key_command(binding.command, e);
}

void GameMode::open_quit_box() {
    if (!world->gumps.top_modal()) world->gumps.add(std::make_unique<QuitGump>(*world));
}

void GameMode::sort_window_under_pointer() {
    if (ContainerGump* window = container_gump_at(*world, pointer_x, pointer_y))
        sort_container(*window);
    else
        refuse("No container is open to sort.");
}

void GameMode::key_down(const InputEvent& e) {
    SteeringState& s = world->steering;
    s.run_held = (e.mods & kModShift) != 0;
    s.careful_held = (e.mods & kModCtrl) != 0;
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
    if (answers_shown() && !ctrl_or_alt(e)) {
        refresh_answer_focus();
        if (run_key_table(answer_keys(), e)) return;
    }
    run_key_table(game_keys(), e);
}

bool GameMode::run_key_table(std::span<const KeyBinding> table, const InputEvent& e) {
    for (const KeyBinding& binding : table) {
        if (!key_binding_matches(binding, e.key, e.mods)) continue;
        if (!key_binding_runs(binding, e) || run_key_command(binding.command, e)) return true;
    }
    return false;
}

bool GameMode::answers_shown() const { return world->ask_menu && !world->ask_menu->answers.empty(); }

bool GameMode::run_key_command(KeyCommand command, const InputEvent& e) {
    SteeringState& s = world->steering;
    switch (command) {
        case KeyCommand::none:
            return true;
        case KeyCommand::walk:
            scroll_keys[arrow_index(e.key)] = false;
            set_arrow(s, arrow_index(e.key), true);
            return true;
        case KeyCommand::scroll_camera:
            scroll_keys[arrow_index(e.key)] = true;
            return true;
        case KeyCommand::jump_or_read_on:
            // In a scene Space reads on as Enter does; the Avatar cannot jump there anyway.
            if (in_scene() && world->click_text && !world->barks.empty())
                return run_key_command(KeyCommand::skip_barks, e);
            s.key_jump = true;
            if (!e.repeat) s.jump_pressed_ms = std::max<std::uint32_t>(1, s.now_ms);
            return true;
        case KeyCommand::skip_barks:
            if (world->click_text && !world->barks.empty()) {
                if (!e.repeat) skip_barks(true);
                skip_key_held = true;
            }
            return true;
        case KeyCommand::open_atlas:
            open_atlas();
            return true;
        case KeyCommand::zoom_in:
        case KeyCommand::zoom_out:
            zoom_step(command == KeyCommand::zoom_in ? -1 : 1);
            return true;
        case KeyCommand::open_help:
            help_page = 0;
            return true;
        case KeyCommand::quick_save:
            quick_save();
            return true;
        case KeyCommand::quick_load:
            quick_load();
            return true;
        case KeyCommand::escape:
            escape_key(e.repeat);
            return true;
        case KeyCommand::close_windows:
            world->gumps.close_transient();
            return true;
        case KeyCommand::quit_box:
            open_quit_box();
            return true;
        case KeyCommand::camera_home:
            world->camera_follow(avatar_id);
            return true;
        case KeyCommand::status_line:
            debug_info = !debug_info;
            return true;
        case KeyCommand::roofs:
            hide_roofs = !hide_roofs;
            return true;
        case KeyCommand::eggs:
            show_editor_items = !show_editor_items;
            return true;
        case KeyCommand::combat:
            toggle_combat(false);
            return true;
        case KeyCommand::backpack:
            open_backpack();
            return true;
        case KeyCommand::paperdoll:
            open_paperdoll(PaperdollWay::window);
            return true;
        case KeyCommand::bedroll:
            use_first_item(kBedrollShape);
            return true;
        case KeyCommand::recall:
            use_first_item(kRecallShape);
            return true;
        case KeyCommand::keyring:
            use_first_item(kKeyringShape);
            return true;
        case KeyCommand::options:
            world->open_menu(MenuPage::options);
            return true;
        case KeyCommand::spellbook:
            if (!refuse(window_refusal()) && !refuse(avatar_refusal()))
                world->gumps.add(std::make_unique<SpellbookGump>(*world));
            return true;
        case KeyCommand::party_bar:
            if (Party* party = party_of(*world); party && party->enabled) {
                party->bar_enabled = !party->bar_enabled;
                party->sync_party_bar();
            } else {
                refuse("There is no party to show.");
            }
            return true;
        case KeyCommand::sort_window:
            if (drag.state == kDragNone) sort_window_under_pointer();
            return true;
        case KeyCommand::level_point:
            return level_prompt_key(e, answers_shown());
        case KeyCommand::answer:
            if (answers_shown()) world->answer_ask(static_cast<std::uint32_t>(e.key - '1'));
            return true;
        case KeyCommand::focus_answer:
            if (answer_focus < 0)
                answer_focus = 0;
            else
                move_answer_focus(arrow_index(e.key));
            keyboard_answers = true;
            return true;
        case KeyCommand::give_focused_answer:
            // Only a fresh press answers, and only while the keys drive the focus; else Enter goes on.
            if (e.repeat || !keyboard_answers || answer_focus < 0) return false;
            // A menu that has only just come up is not answered by a press meant for what was before.
            if (world->ask_menu->ticks >= 4) choose_focused_answer();
            return true;
        case KeyCommand::release_arrow:
            set_arrow(s, arrow_index(e.key), false);
            scroll_keys[arrow_index(e.key)] = false;
            return true;
        case KeyCommand::release_jump:
            s.key_jump = false;
            return true;
        case KeyCommand::end_skip_hold:
            skip_key_held = false;
            return true;
        case KeyCommand::previous_help_page:
        case KeyCommand::next_help_page:
            turn_help_page(command == KeyCommand::next_help_page ? 1 : -1);
            return true;
        case KeyCommand::close_atlas:
            close_atlas();
            return true;
    }
    return true;
}

void GameMode::escape_key(bool repeat) {
    // Esc first lets go of what the pointer carries.
    if (drag.state != kDragNone) {
        cancel_drag();
        return;
    }
    if (world->notify_pid != 0) {
        end_notify_wait();
        return;
    }
    if (!repeat) world->open_menu(0);
}

void GameMode::end_notify_wait() {
    if (Process* p = world->kernel.get_process(world->notify_pid)) {
        p->result = 0;
        p->terminate();
    }
}

std::uint16_t GameMode::use_first_item(std::uint32_t shape) {
    if (refuse(avatar_refusal())) return 0;
    const std::uint16_t id = find_carried(*world, *world->objects.avatar_item(), shape, 0);
    if (!id) {
        refuse(std::string("You have no ") +
               (shape == kBedrollShape ? "bedroll" : shape == kKeyringShape ? "keyring" : "recall item") + ".");
        return 0;
    }
    std::fprintf(stderr, "hotkey: use item %u (shape %u)\n", id, shape);
    world->call_usecode_event(id, kUseEvent);
    return id;
}

}  // namespace vr

namespace vr {

void GameMode::toggle_combat(bool animate) {
    TurnCombat* turns = turn_combat_of(*world);
    if (turns && turns->fight_running()) {
        // Combat mode cannot be left while a turn-based fight runs.
        turns->status = "Turn-based fight: combat mode stays on";
        return;
    }
    if (refuse(avatar_refusal())) return;
    Actor* avatar = world->objects.avatar();
    std::int32_t action = 5;
    if (avatar->actor_flags & (actor_flag::in_combat | actor_flag::combat_held)) {
        avatar->actor_flags &= ~actor_flag::combat_held;
        world->clear_in_combat(avatar_id);
        action = 6;
        std::fprintf(stderr, "combat: the Avatar leaves combat mode\n");
    } else {
        world->set_in_combat(avatar_id);
        std::fprintf(stderr, "combat: the Avatar enters combat mode\n");
    }
    avatar = world->objects.avatar();
    if (animate && avatar && !(avatar->actor_flags & actor_flag::animating))
        world->start_actor_anim(avatar_id, action, -1, 0);
}

}  // namespace vr
