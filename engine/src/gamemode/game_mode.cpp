#include "gamemode/game_mode.h"
#include "game/game_world.h"

#include <algorithm>
#include <string>

#include "atlas/atlas_view.h"
#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gamedata/world_view.h"
#include "gamemode/pointer_steering.h"
#include "gamemode/side_panel.h"
#include "gamemode/turn_combat_ui.h"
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
    world->open_help_hook = [this] { help.page = 0; };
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

void GameMode::tick() {
    typing_pending = false;  // a press's text comes with it, in the same frame
    if (panel_width > 0) side_panel->tick();
    drag.rewear_lifted_item();
    // Scripted input runs in the atlas too, so that a script can close it again.
    scripted_input.run_due();
    if (atlas.shown) {
        atlas.tick();
        ++frame;
        return;
    }
    serve_world_request();
    update_level_prompt();
    const bool help_was_open = help.page >= 0;
    controller_tick();
    // The world stands still while the help is read.
    if (help_was_open) {
        ++frame;
        return;
    }
    pointer.update_world();
    mouse.deliver_single_clicks();
    pointer.scroll_by_keys();
    SteeringState& s = world->steering;
    // Both mouse buttons together jump, as Space does.
    s.jump_held = s.key_jump || s.pad_jump || (s.left_down && s.right_down);
    turn_combat_ui->tick();
    // The debug tools decide how many world steps this frame runs: the world speed, or while paused
    // only the single steps asked for.
    for (std::int32_t n = debug_tools.world_steps(); n > 0; --n) {
        world->tick();
        walk_act.tick();
        // A turn-based fight runs faster at its speed setting, never while it waits for the player.
        for (std::int32_t extra = turn_combat_ui->extra_steps(); extra > 0; --extra) world->tick();
        if (drag.state == kDragItem && !world->objects.find(drag.item)) drag.cancel();
        ++m_steps;
        bark_skip.track();
    }
    // The skip key held in a scene runs it up to three steps more.
    for (std::int32_t extra = 0; extra < kFastForwardSteps && bark_skip.fast_forward_held(); ++extra) {
        world->steering.now_ms = static_cast<std::uint32_t>(frame * 1000 / 30);
        world->tick();
        ++m_steps;
        ++frame;
        camera.follow();
        bark_skip.track();
    }
    debug_tools.tick();
    // The refusal pointer, the text beside it and the toast fade with the game's time.
    if (world->refusal_cursor_time > 0) --world->refusal_cursor_time;
    if (world->status_time > 0) --world->status_time;
    ++frame;
    camera.follow();
    if (toast_frames > 0) --toast_frames;
    game_over.tick();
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

bool GameMode::pick_at(std::int32_t x, std::int32_t y, WorldPoint& at) {
    const std::uint16_t id = pick_item_at(x, y);
    if (id == 0 || !world->objects.find(id)) return false;
    const ItemBox box = world->collision.item_box(id);
    const WorldPoint v = world->view_center();
    const std::int32_t cx = (v.x - v.y) / 4, cy = (v.x + v.y) / 8 - v.z;
    const std::int32_t a = x + cx - 160, b = (y + cy - 100 + box.z + box.dz) * 4;
    at.x = std::clamp(b + 2 * a, box.x - box.dx + 1, box.x);
    at.y = std::clamp(b - 2 * a, box.y - box.dy + 1, box.y);
    at.z = box.z + box.dz;
    return true;
}

void GameMode::zoom_step(std::int32_t delta) {
    const ZoomStep step = vr::zoom_step(world->zoom_step, delta, view_geometry.scale, debug_tools.enabled());
    if (!step.refused) world->zoom_step = step.level;
    toast(step.toast, step.toast_updates);
    if (step.changed && on_settings_changed) on_settings_changed();
}

ScreenPoint GameMode::screen_to_view(double x, double y) const {
    return vr::screen_to_view(view_geometry, x, y);
}

std::uint16_t GameMode::pick_item_at(std::int32_t x, std::int32_t y) {
    return pick_item_at(x + 0.5, y + 0.5);
}

std::uint16_t GameMode::pick_item_at(double x, double y) {
    if (view_geometry.valid && view_geometry.far_levels > 0) return far_view.pick(x, y);
    const ScreenPoint at = screen_to_view(x, y);
    return m_view->pick(at.x, at.y);
}

}  // namespace vr
