/*
 * Plays a parsed input script: parse fills the event list, and run_due passes what the frame count
 * has reached to the game or to run_command.
 */
#include "gamemode/scripted_input.h"

#include "gamemode/game_mode.h"

namespace vr {

bool ScriptedInput::parse(std::string_view text) {
    m_next = 0;
    return parse_input_script(text, m_game.pointer_x, m_game.pointer_y, m_events);
}

void ScriptedInput::run_due() {
    // Events whose frame was passed over still run, late.
    while (m_next < m_events.size() && m_events[m_next].frame <= m_game.frame) {
        const ScriptedEvent& due = m_events[m_next++];
        if (due.text.empty())
            m_game.handle_event(due.event);
        else
            run_command(due.text);
    }
}

}  // namespace vr
