#include "gamemode/game_over.h"

#include "gamedata/log_line.h"
#include "gamemode/game_mode.h"
#include "gumps/menu_gump.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

void GameOver::tick() {
    if (!m_game.world->game_over) {
        m_told = false;
        return;
    }
    if (m_game.world->auto_ui) {
        log_line("game over: restarting");
        m_game.drag.cancel();
        ++restarts;
        m_game.world->new_game();
        m_game.debug_tools.restart_watch();
        return;
    }
    for (const auto& gump : m_game.world->gumps.gumps)
        if (!gump->closed && gump_as<MenuGump>(gump.get())) return;
    // The menu comes back each time it is closed while the game is over; the log says so once.
    if (!m_told) log_line("game over: the menu opens");
    m_told = true;
    m_game.world->open_menu(MenuPage::menu);
}

}  // namespace vr
