#include "gamemode/game_mode.h"

#include "gamedata/game_data.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "world/world.h"

namespace vr {

GameMode::GameMode(const GameData& game_data)
    : world(std::make_unique<World>(game_data)), debug_tools(*world), m_game_data(game_data) {}

GameMode::~GameMode() = default;

bool GameMode::hud_panel_enabled() {
    return Settings::instance().get_string("hud", "panel") != "classic";
}

std::int32_t GameMode::start(bool) {
    m_steps = 0;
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
    (void)m_game_data;
    surface.fill(0);
}

}  // namespace vr
