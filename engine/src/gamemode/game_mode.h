#pragma once
#include <cstdint>
#include <memory>

#include "debug/debug_tools.h"
#include "platform/input_event.h"

namespace vr {

class GameData;
class Surface8;
class World;
class WorldView;

// The game being played: owns the World and the debug tools, turns input into player actions,
// steps the game and draws the game view. This first form builds the World, steps it, and draws
// what exists of the view.
class GameMode {
public:
    explicit GameMode(const GameData& game_data);
    GameMode(const GameMode&) = delete;
    GameMode& operator=(const GameMode&) = delete;
    ~GameMode();

    // The game world; created first, since the debug tools work on it.
    std::unique_ptr<World> world;
    DebugTools debug_tools;
    // Set when the player asks to end the run; the main loop reads it.
    bool quit_requested = false;

    // The setting `hud` (default "panel"): false only for "classic".
    static bool hud_panel_enabled();

    // Sets a new game up. Returns the save slot loaded, or 0 for a new game (the start menu over a
    // save is not offered yet, so always 0).
    std::int32_t start(bool start_menu);

    void handle_event(const InputEvent& event);
    // One game step, 30 a second: the world steps once.
    void tick();
    // Draws the game view into the 320 × 200 surface: the current map centred on the view point.
    void render(Surface8& surface);
    // The view of the last render (its records and picking).
    const WorldView& view() const { return *m_view; }

    // Game steps run since the game started.
    std::int64_t steps() const { return m_steps; }

private:
    const GameData& m_game_data;
    std::int64_t m_steps = 0;
    std::unique_ptr<WorldView> m_view;
};

}  // namespace vr
