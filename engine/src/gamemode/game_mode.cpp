#include "gamemode/game_mode.h"
#include "game/game_world.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "atlas/atlas_view.h"
#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gamedata/world_view.h"
#include "gamemode/pointer_steering.h"
#include "gamemode/side_panel.h"
#include "gamemode/turn_combat_ui.h"
#include "gumps/menu_gump.h"
#include "gumps/slider_gump.h"
#include "gumps/slot_view.h"
#include "processes/rock_flesh.h"
#include "world/current_map_view.h"
#include "world/gump.h"
#include "world/item.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kFastForwardSteps = 3;

}  // namespace

GameMode::GameMode(const GameData& game_data)
    : world(build_world(game_data)),
      debug_tools(*this),
      m_game_data(game_data),
      m_view(std::make_unique<WorldView>(world_view_data(game_data))) {
    turn_combat_ui = std::make_unique<TurnCombatUI>(*this);
    side_panel = std::make_unique<SidePanel>(*this);
    world->open_help_hook = [this] { help_page = 0; };
    world->take_item_hook = [this](std::uint16_t id) { return take_item(id); };
    world->zoom_text_hook = [this] {
        const std::int32_t level = effective_zoom(world->zoom_step, view_geometry.scale, debug_tools.enabled()).level;
        const ZoomFraction f = zoom_fraction(level, view_geometry.scale);
        return std::to_string(f.num * 100 / f.den) + "%";
    };
    world->zoom_step_hook = [this](std::int32_t direction) {
        zoom_step(zoom_row_step(direction, world->zoom_step, view_geometry.scale, debug_tools.enabled()));
    };
    world->toast_hook = [this](const std::string& text) { toast(text, 60); };
    world->save_slots = &save_slots;
    SlotView& slots = slot_view(*world);
    slots.scan = [this] { save_slots.scan(); };
    slots.latest_autosave = [this] { return save_slots.latest_autosave(); };
    slots.latest_save = [this] { return save_slots.latest_save(); };
    slots.latest_manual_save = [this] { return save_slots.latest_manual_save(); };
    slots.label = [this](std::int32_t slot) { return save_slots.label(slot); };
    Settings::instance().on_save_failure = [this](const std::string& line) { report_write_failure(line); };
}

// The store outlives every game mode; a later one installs its own report.
GameMode::~GameMode() { Settings::instance().on_save_failure = nullptr; }

bool GameMode::hud_panel_enabled() {
    return Settings::instance().get_string("hud", "panel") != "classic";
}

bool GameMode::parse_script(std::string_view text) {
    script_next = 0;
    return parse_input_script(text, pointer_x, pointer_y, script);
}

void GameMode::run_due_script_events() {
    while (script_next < script.size() && script[script_next].frame <= frame) {
        const ScriptedEvent& due = script[script_next++];
        if (due.text.empty())
            handle_event(due.event);
        else
            run_script_command(due.text);
    }
}

void GameMode::rewear_lifted_item() {
    if (unequip_item == 0 || drag.state != kDragNone) return;
    for (const auto& g : world->gumps.gumps)
        if (!g->closed && gump_as<SliderGump>(g.get())) return;  // the quantity is still asked
    Item* item = world->objects.find(unequip_item);
    constexpr std::uint16_t lifted = item_flag::contained, worn = item_flag::equipped;
    if (item && item->parent >= 1 && item->parent <= 255 && (item->flags & lifted) && !(item->flags & worn))
        item->flags = static_cast<std::uint16_t>((item->flags & ~lifted) | worn);
    unequip_item = 0;
}

void GameMode::tick() {
    if (panel_width > 0) side_panel->tick();
    rewear_lifted_item();
    // Scripted input runs in the atlas too, so that a script can close it again.
    run_due_script_events();
    if (atlas_open) {
        atlas_tick();
        ++frame;
        return;
    }
    serve_world_request();
    update_level_prompt();
    const bool help_was_open = help_page >= 0;
    controller_tick();
    // The world stands still while the help is read.
    if (help_was_open) {
        ++frame;
        return;
    }
    update_pointer_world();
    deliver_single_clicks();
    scroll_by_keys();
    SteeringState& s = world->steering;
    // Both mouse buttons together jump, as Space does.
    s.jump_held = s.key_jump || s.pad_jump || (s.left_down && s.right_down);
    turn_combat_ui->tick();
    // The debug tools decide how many world steps this frame runs: the world speed, or while paused
    // only the single steps asked for.
    for (std::int32_t n = debug_tools.world_steps(); n > 0; --n) {
        world->tick();
        walk_to_act_tick();
        // A turn-based fight runs faster at its speed setting, never while it waits for the player.
        for (std::int32_t extra = turn_combat_ui->extra_steps(); extra > 0; --extra) world->tick();
        if (drag.state == kDragItem && !world->objects.find(drag.item)) cancel_drag();
        ++m_steps;
        track_barks();
    }
    // The skip key held in a scene runs it up to three steps more.
    for (std::int32_t extra = 0; extra < kFastForwardSteps && fast_forward_held(); ++extra) {
        world->steering.now_ms = static_cast<std::uint32_t>(frame * 1000 / 30);
        world->tick();
        ++m_steps;
        ++frame;
        camera_follow();
        track_barks();
    }
    debug_tools.tick();
    // The refusal pointer, the text beside it and the toast fade with the game's time.
    if (world->refusal_cursor_time > 0) --world->refusal_cursor_time;
    if (world->status_time > 0) --world->status_time;
    ++frame;
    camera_follow();
    if (toast_frames > 0) --toast_frames;
    game_over_tick();
}

void GameMode::game_over_tick() {
    if (!world->game_over) {
        game_over_told = false;
        return;
    }
    if (world->auto_ui) {
        std::fprintf(stderr, "game over: restarting\n");
        cancel_drag();
        ++restarts;
        world->new_game();
        debug_tools.restart_watch();
        return;
    }
    for (const auto& gump : world->gumps.gumps)
        if (!gump->closed && gump_as<MenuGump>(gump.get())) return;
    // The menu comes back each time it is closed while the game is over; the log says so once.
    if (!game_over_told) std::fprintf(stderr, "game over: the menu opens\n");
    game_over_told = true;
    world->open_menu(MenuPage::menu);
}

void GameMode::update_pointer_world() {
    SteeringState& s = world->steering;
    s.now_ms = static_cast<std::uint32_t>(frame * 1000 / 30);
    world->interaction.pointer_x = pointer_x;
    world->interaction.pointer_y = pointer_y;
    s.pointer_dir = pointer_direction(pointer_x - kAvatarScreenX, kAvatarScreenY - pointer_y);
    s.pointer_reach = pointer_reach(pointer_x, pointer_y);
    s.pointer_object = pick_item_at(pointer_x, pointer_y);
}

void GameMode::scroll_by_keys() {
    if (!(scroll_keys[0] || scroll_keys[1] || scroll_keys[2] || scroll_keys[3])) return;
    const ScrollStep step = keyboard_scroll_step(scroll_keys);
    const WorldPoint c = world->view_center();
    world->camera_move_to(std::clamp(c.x + step.dx, 0, 32767), std::clamp(c.y + step.dy, 0, 32767), c.z);
}

void GameMode::pointer_position(std::int32_t& x, std::int32_t& y) const {
    x = pointer_x;
    y = pointer_y;
}

void GameMode::set_pointer_position(std::int32_t x, std::int32_t y) {
    pointer_x = x;
    pointer_y = y;
    fine_x = static_cast<float>(x) + 0.5f;
    fine_y = static_cast<float>(y) + 0.5f;
}

std::uint16_t GameMode::pick_item_at(std::int32_t x, std::int32_t y) {
    return pick_item_at(x + 0.5, y + 0.5);
}

std::uint16_t GameMode::pick_item_at(double x, double y) {
    if (view_geometry.valid && view_geometry.far_levels > 0) return far_pick(x, y);
    const ScreenPoint at = screen_to_view(x, y);
    return m_view->pick(at.x, at.y);
}

}  // namespace vr
