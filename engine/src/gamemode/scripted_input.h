#pragma once
// The input script of a --play run as the game plays it: its events at their game updates, and the
// commands on the game that no key or button makes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gamemode/input_script.h"

namespace vr {

class GameMode;

class ScriptedInput {
public:
    explicit ScriptedInput(GameMode& game) : m_game(game) {}
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Replaces the script with the events of `text`; false when an item is malformed.
    bool parse(std::string_view text);
    // Runs the events due by the game's update count, in order.
    void run_due();
    // Carries out one scripted command ("warp:X,Y,Z,MAP", "give:SHAPE[,COUNT]", ...) and logs it.
    void run_command(const std::string& text);

    // Screenshot files the script asked for; the shell writes the next rendered frame there.
    std::vector<std::string> shot_requests;

private:
    GameMode& m_game;
    // The script, sorted by frame, and the next event of it to run.
    std::vector<ScriptedEvent> m_events;
    std::size_t m_next = 0;
};

}  // namespace vr
