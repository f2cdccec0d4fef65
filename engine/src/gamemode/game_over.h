#pragma once
// What follows the Avatar's death once it has run its course.
#include <cstdint>

namespace vr {

class GameMode;

class GameOver {
public:
    explicit GameOver(GameMode& game) : m_game(game) {}
    GameOver(const GameOver&) = delete;
    GameOver& operator=(const GameOver&) = delete;

    // Once a game update: a new game when the interface answers itself, else the menu on its main
    // page (unless it is open already).
    void tick();

    // New games started by a game over.
    std::int32_t restarts = 0;

private:
    GameMode& m_game;
    // The log has said that the menu opens for this game over.
    bool m_told = false;
};

}  // namespace vr
