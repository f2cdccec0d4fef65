// The game's commands, one body each, whether a key, a controller button or a mouse press gave them.
#include "gamemode/command_executor.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "atlas/atlas_view.h"
#include "combat/turn_combat.h"
#include "gamedata/log_line.h"
#include "gamemode/controller_rules.h"
#include "gamemode/turn_combat_ui.h"
#include "gumps/container_sort.h"
#include "gumps/quit_gump.h"
#include "gumps/reader_gump.h"
#include "gumps/spellbook_gump.h"
#include "party/party.h"
#include "party/party_bar_gump.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/gump.h"
#include "world/menu_page.h"
#include "world/world.h"

namespace vr {

namespace {

// Shapes the hotkeys use: the recall item, the bedroll, the keyring.
constexpr std::uint32_t kRecallShape = 833, kBedrollShape = 534, kKeyringShape = 79;
// Containers nested deeper than this are not searched for a hotkey's item.
constexpr std::int32_t kDeepestSearch = 8;
// World steps an answer menu must have shown before a press answers it.
constexpr std::int32_t kFreshMenuSteps = 4;

// What a command reads of an input it was not given: no key, no button, a press on nothing.
const InputEvent kNoKey{};

// The index into `scroll_keys` of an arrow key, or -1.
int arrow_index(std::int32_t key) {
    return key >= kKeyUp && key <= kKeyRight ? key - kKeyUp : -1;
}

void set_arrow(SteeringState& s, int index, bool held) {
    bool* flags[4] = {&s.key_up, &s.key_down, &s.key_left, &s.key_right};
    *flags[index] = held;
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

// The key a button stands for in a modal window or a skip prompt.
std::int32_t key_standing_for(GameCommand command) {
    switch (command) {
        case GameCommand::key_yes: return 'y';
        case GameCommand::key_no: return 'n';
        case GameCommand::key_escape: return kKeyEscape;
        case GameCommand::key_enter: return kKeyEnter;
        case GameCommand::key_page_up: return kKeyPageUp;
        case GameCommand::key_page_down: return kKeyPageDown;
        default: return kKeyNone;
    }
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

bool avatar_fighting(const World& world) {
    const Item* avatar = world.objects.avatar_item();
    const Actor* a = avatar ? avatar->as_actor() : nullptr;
    return a && (a->actor_flags & actor_flag::in_combat) && !(a->actor_flags & actor_flag::combat_held);
}

bool CommandExecutor::run(GameCommand command, const CommandInput& in) {
    GameMode& g = m_game;
    World& world = *g.world;
    SteeringState& s = world.steering;
    const InputEvent& e = in.key ? *in.key : kNoKey;
    const int arrow = arrow_index(e.key);
    ButtonPress no_press;
    ButtonPress& b = in.press ? *in.press : no_press;
    switch (command) {
        case GameCommand::none:
            // A key that matches a row without a command is still taken; a mouse press goes on.
            return in.press == nullptr;

        // ---- Given by key and by pad alike ----
        case GameCommand::combat:
            toggle_combat(false);
            return true;
        case GameCommand::backpack:
            g.open_backpack();
            return true;
        case GameCommand::bedroll:
            use_first_item(kBedrollShape);
            return true;
        case GameCommand::recall:
            use_first_item(kRecallShape);
            return true;
        case GameCommand::keyring:
            use_first_item(kKeyringShape);
            return true;
        case GameCommand::quick_save:
            g.quick_save();
            return true;
        case GameCommand::quick_load:
            g.quick_load();
            return true;
        case GameCommand::zoom_in:
        case GameCommand::zoom_out:
            g.zoom_step(command == GameCommand::zoom_in ? -1 : 1);
            return true;
        case GameCommand::previous_help_page:
        case GameCommand::next_help_page:
            g.help.turn(command == GameCommand::next_help_page ? 1 : -1);
            return true;
        case GameCommand::close_atlas:
            g.atlas.close();
            return true;

        // ---- The keys' ----
        case GameCommand::walk:
            if (arrow < 0) return true;
            g.pointer.scroll_keys[arrow] = false;
            set_arrow(s, arrow, true);
            return true;
        case GameCommand::scroll_camera:
            if (arrow >= 0) g.pointer.scroll_keys[arrow] = true;
            return true;
        case GameCommand::jump_or_read_on:
            return jump_or_read_on(e);
        case GameCommand::skip_barks:
            if (world.click_text && !world.talk.barks.empty()) {
                if (!e.repeat) g.bark_skip.skip(true);
                g.bark_skip.key_held = true;
            }
            return true;
        case GameCommand::open_atlas:
            g.atlas.open();
            return true;
        case GameCommand::open_help:
            g.help.page = 0;
            return true;
        case GameCommand::escape:
            escape(e.repeat);
            return true;
        case GameCommand::close_windows:
            world.gumps.close_transient();
            return true;
        case GameCommand::quit_box:
            open_quit_box();
            return true;
        case GameCommand::camera_home:
            world.camera_follow(avatar_id);
            return true;
        case GameCommand::status_line:
            g.debug_info = !g.debug_info;
            return true;
        case GameCommand::roofs:
            g.hide_roofs = !g.hide_roofs;
            return true;
        case GameCommand::eggs:
            g.show_editor_items = !g.show_editor_items;
            return true;
        case GameCommand::paperdoll:
            g.open_paperdoll(GameMode::PaperdollWay::window);
            return true;
        case GameCommand::options:
            world.open_menu(MenuPage::options);
            return true;
        case GameCommand::spellbook:
            if (!g.refuse(g.window_refusal()) && !g.refuse(g.avatar_refusal()))
                world.gumps.add(std::make_unique<SpellbookGump>(world));
            return true;
        case GameCommand::party_bar:
            // Without a companion the bar would be empty: the key says so rather than flip it.
            if (Party* party = party_of(world); party && party->enabled && !party->joined.empty()) {
                party->bar_enabled = !party->bar_enabled;
                party->sync_party_bar();
            } else {
                g.refuse("There is no party to show.");
            }
            return true;
        case GameCommand::sort_window:
            if (g.drag.state == kDragNone) sort_window_under_pointer();
            return true;
        case GameCommand::level_point:
            return g.level_prompt_key(e, g.answers_shown());
        case GameCommand::answer:
            if (g.answers_shown()) world.talk.answer_ask(static_cast<std::uint32_t>(e.key - '1'));
            return true;
        case GameCommand::focus_answer:
            if (g.answer_focus.focused < 0)
                g.answer_focus.focused = 0;
            else
                g.answer_focus.move(arrow);
            g.answer_focus.keyboard = true;
            return true;
        case GameCommand::give_focused_answer:
            // Only a fresh press answers, and only while the keys drive the focus; else Enter goes on.
            if (e.repeat || !g.answer_focus.keyboard || g.answer_focus.focused < 0) return false;
            // A menu that has only just come up is not answered by a press meant for what was before.
            if (world.talk.ask_menu->ticks >= kFreshMenuSteps) g.answer_focus.choose();
            return true;
        case GameCommand::release_arrow:
            if (arrow < 0) return true;
            set_arrow(s, arrow, false);
            g.pointer.scroll_keys[arrow] = false;
            return true;
        case GameCommand::release_jump:
            s.key_jump = false;
            return true;
        case GameCommand::end_skip_hold:
            g.bark_skip.key_held = false;
            return true;

        // ---- The controller's ----
        case GameCommand::click:
            click();
            return true;
        case GameCommand::close_window:
            close_window();
            return true;
        case GameCommand::jump:
            s.pad_jump = true;
            s.jump_pressed_ms = std::max<std::uint32_t>(1, s.now_ms);
            return true;
        case GameCommand::start_press:
            // Held, the debug menu opens (controller_tick); let go before that, the menu opens.
            g.pad_holds.press_start(g.frame);
            return true;
        case GameCommand::hold_lb:
            // Let go without a combination, LB opens the paperdoll.
            g.pad_holds.press_lb();
            return true;
        case GameCommand::pick_target:
            g.pointer.step_target(in.pad_button == kPadRight ? 1 : -1);
            return true;
        case GameCommand::key_yes:
        case GameCommand::key_no:
        case GameCommand::key_escape:
        case GameCommand::key_enter:
        case GameCommand::key_page_up:
        case GameCommand::key_page_down:
            g.press_key(key_standing_for(command));
            return true;
        case GameCommand::key_arrow:
            if (const std::int32_t key = arrow_of(in.pad_button); key != kKeyNone) g.press_key(key);
            return true;
        case GameCommand::modal_click:
            modal_click();
            return true;
        case GameCommand::zoom_atlas:
            if (g.atlas.view)
                g.atlas.view->zoom_at(g.atlas.view->zoom() + (in.pad_button == kPadDown ? 1 : -1), 320, 200);
            return true;
        case GameCommand::back_release:
            back_release();
            return true;
        case GameCommand::start_release:
            if (g.pad_holds.release_start() && !world.gumps.top_modal() && !g.atlas.shown && g.help.page < 0)
                world.open_menu(MenuPage::menu);
            return true;
        case GameCommand::lb_release:
            if (g.pad_holds.release_lb()) g.open_paperdoll(GameMode::PaperdollWay::use_event);
            return true;
        case GameCommand::click_release:
            if (g.pointer.a_as_left_button) {
                g.pointer.a_as_left_button = false;
                g.send_button(kButtonLeft, false);
            }
            g.bark_skip.key_held = false;
            return true;

        // ---- The mouse's ----
        case GameCommand::answer_pointed: {
            std::int32_t answer = -1;
            if (g.answer_focus.answer_at(g.pointer_x, g.pointer_y, answer) &&
                world.talk.ask_menu->ticks >= kFreshMenuSteps)
                world.talk.answer_ask(static_cast<std::uint32_t>(answer));
            b.handled = b.is_double = true;
            return true;
        }
        case GameCommand::skip_pointed_barks: {
            const bool scene = g.in_scene();
            if (!g.bark_skip.skip(scene)) return false;
            // Holding the button on then fast-forwards the scene.
            b.handled = b.is_double = true;
            g.bark_skip.by_mouse = true;
            g.bark_skip.key_held = scene;
            return true;
        }
        case GameCommand::select:
            g.mouse.selected_object = b.item;
            if (b.item) world.talk.clear_bark_hold(b.item);
            return true;
        case GameCommand::use:
            // A fighting Avatar's mover takes the double click as a strike; with the right button down
            // the press belongs to the jump.
            if (avatar_fighting(world) || g.mouse.buttons[2].down) return false;
            b.handled = b.is_double = true;
            // An item out of reach is walked to first; one in reach, or with no way there, is used
            // (or refused) at once.
            if (!world.talk.avatar_stasis && b.item && !g.walk_act.start(kActUse, b.item, nullptr))
                world.use_item(b.item);
            return true;
        case GameCommand::walk_there:
            if (world.talk.avatar_stasis) return false;
            b.handled = true;
            g.mouse.walk_to_pointer();
            return true;
        case GameCommand::combat_on_avatar:
            if (b.item != avatar_id || world.talk.avatar_stasis) return false;
            b.handled = b.is_double = true;
            toggle_combat(true);
            return true;
    }
    return true;
}

bool CommandExecutor::jump_or_read_on(const InputEvent& e) {
    World& world = *m_game.world;
    // The Avatar cannot jump in a scene anyway.
    if (m_game.in_scene() && world.click_text && !world.talk.barks.empty()) {
        CommandInput in;
        in.key = &e;
        return run(GameCommand::skip_barks, in);
    }
    SteeringState& s = world.steering;
    s.key_jump = true;
    if (!e.repeat) s.jump_pressed_ms = std::max<std::uint32_t>(1, s.now_ms);
    return true;
}

void CommandExecutor::click() {
    GameMode& g = m_game;
    World& world = *g.world;
    if (g.in_scene() && world.click_text && !world.talk.barks.empty()) {
        g.bark_skip.skip(true);
        g.bark_skip.key_held = true;
        return;
    }
    if (g.pointer.target && (!g.pointer.in_use() || g.pointer.on_target)) {
        g.pointer.point_at_target();
        g.pointer.on_target = true;
    }
    g.pointer.idle = 0;
    g.pointer.a_as_left_button = true;
    g.send_button(kButtonLeft, true);
}

void CommandExecutor::escape(bool repeat) {
    // Esc first lets go of what the pointer carries.
    if (m_game.drag.state != kDragNone) {
        m_game.drag.cancel();
        return;
    }
    if (m_game.world->notify_pid != 0) {
        m_game.end_notify_wait();
        return;
    }
    if (!repeat) m_game.world->open_menu(MenuPage::menu);
}

void CommandExecutor::close_window() {
    GameMode& g = m_game;
    World& world = *g.world;
    if (g.drag.state != kDragNone) {
        g.drag.cancel();
        return;
    }
    if (Gump* w = g.pointer.in_use() ? world.gumps.gump_at(g.pointer_x, g.pointer_y) : nullptr;
        w && !w->modal && !gump_as<PartyBarGump>(w)) {
        w->closed = true;
    } else if (Gump* latest = world.gumps.latest_window()) {
        latest->closed = true;
    } else if (world.notify_pid != 0) {
        g.end_notify_wait();
    }
    world.gumps.purge();
}

void CommandExecutor::modal_click() {
    // The quit box's A is its yes and a book's its page turn; elsewhere A confirms the window's focus
    // unless the player steers the pointer, which A then clicks.
    GameMode& g = m_game;
    Gump* modal = g.world->gumps.top_modal();
    if (!modal) return;
    if (gump_as<QuitGump>(modal))
        g.press_key('y');
    else if (gump_as<ReaderGump>(modal))
        g.press_key(' ');
    else if (g.pointer.idle >= PointerSteering::in_use_within || g.pointer.on_target)
        g.press_key(kKeyEnter);
    else {
        g.pointer.a_as_left_button = true;
        g.send_button(kButtonLeft, true);
    }
}

void CommandExecutor::back_release() {
    GameMode& g = m_game;
    if (!g.pad_holds.release_back()) return;
    if (g.atlas.shown)
        g.atlas.close();
    else if (g.help.page < 0) {
        if (!g.world->gumps.top_modal()) g.atlas.open();
    } else
        g.help.page = -1;
}

void CommandExecutor::open_quit_box() {
    World& world = *m_game.world;
    if (gump_as<QuitGump>(world.gumps.top_modal())) return;
    // Over whatever is open: the atlas and the help pages, which cover the windows, make way for it.
    if (m_game.atlas.shown) m_game.atlas.close();
    m_game.help.page = -1;
    world.gumps.add(std::make_unique<QuitGump>(world));
}

void CommandExecutor::sort_window_under_pointer() {
    if (ContainerGump* window = container_gump_at(*m_game.world, m_game.pointer_x, m_game.pointer_y))
        sort_container(*window);
    else
        m_game.refuse("No container is open to sort.");
}

void CommandExecutor::toggle_combat(bool animate) {
    World& world = *m_game.world;
    TurnCombat* turns = turn_combat_of(world);
    if (turns && turns->fight_running()) {
        // Combat mode cannot be left while a turn-based fight runs.
        turns->status = "Turn-based fight: combat mode stays on";
        return;
    }
    if (m_game.refuse(m_game.avatar_refusal())) return;
    Actor* avatar = world.objects.avatar_item()->as_actor();
    std::int32_t action = 5;
    if (avatar->actor_flags & (actor_flag::in_combat | actor_flag::combat_held)) {
        avatar->actor_flags &= ~actor_flag::combat_held;
        world.clear_in_combat(1);
        action = 6;
        log_line("combat: the Avatar leaves combat mode");
    } else {
        world.set_in_combat(1);
        log_line("combat: the Avatar enters combat mode");
    }
    avatar = world.objects.avatar();
    if (animate && avatar && !(avatar->actor_flags & actor_flag::animating)) world.start_actor_anim(1, action, -1, 0);
}

std::uint16_t CommandExecutor::use_first_item(std::uint32_t shape) {
    World& world = *m_game.world;
    if (m_game.refuse(m_game.avatar_refusal())) return 0;
    const std::uint16_t id = find_carried(world, *world.objects.avatar_item(), shape, 0);
    if (!id) {
        m_game.refuse(std::string("You have no ") +
                      (shape == kBedrollShape ? "bedroll" : shape == kKeyringShape ? "keyring" : "recall item") + ".");
        return 0;
    }
    log_line("hotkey: use item %u (shape %u)", id, shape);
    world.call_usecode_event(id, WorldObjects::event_use);
    return id;
}

}  // namespace vr
