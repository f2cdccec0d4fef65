#include "gamemode/game_mode.h"
#include "game/game_world.h"

#include "gamedata/game_data.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gamedata/world_view.h"
#include "processes/rock_flesh.h"
#include "world/current_map_view.h"
#include "world/world.h"

namespace vr {

GameMode::GameMode(const GameData& game_data)
    : world(build_world(game_data)),
      debug_tools(*world),
      m_game_data(game_data),
      m_view(std::make_unique<WorldView>(world_view_data(game_data))) {}

GameMode::~GameMode() = default;

bool GameMode::hud_panel_enabled() {
    return Settings::instance().get_string("hud", "panel") != "classic";
}

std::int32_t GameMode::start(bool) {
    m_steps = 0;
    world->new_game();
    return 0;
}

void GameMode::handle_event(const InputEvent& event) {
    if (event.type == kInputKeyDown && event.key == kKeyEscape && !event.repeat) quit_requested = true;
}

void GameMode::tick() {
    world->tick();
    ++m_steps;
}

void GameMode::render(Surface8& surface) {
    surface.fill(0);
    // The game's view centres on the view point and hides the roof over it.
    const ViewPoint centre = view_point_of(world->view_center());
    WorldView::Options options;
    options.hide_roofs = true;
    options.remap_hook = [this](std::uint16_t id) { return rock_flesh::stone_remap(*world, id); };
    m_view->render(CurrentMapView(world->map), surface, centre, centre, options);
}

}  // namespace vr
