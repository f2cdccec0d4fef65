#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_event.h"

namespace vr {

class GameData;

// The world editor: paints areas onto the world and arranges the map groups. This first form has the
// shell's interface and no editor behind it: loading says so and asks to close, so a run in the
// editor mode ends at once and a run over the game returns to the game.
class EditMode {
public:
    explicit EditMode(const GameData& game_data);
    EditMode(const EditMode&) = delete;
    EditMode& operator=(const EditMode&) = delete;

    // Its layout and areas have been loaded from storage.
    bool loaded = false;
    // Opened from the game's debug tools rather than as the run's mode.
    bool opened_over_game = false;
    // Set when the editor wants to close; the main loop reads and clears it.
    bool close_requested = false;
    // Milliseconds a frame for drawing map tiles; −1 means no limit (headless runs).
    std::int32_t tile_budget_ms = 10;
    // The data folder and the tile-kit file below it (`set_paths`).
    std::string data_folder;
    std::string tilekit_path;

    // Loads the layout and every area from storage.
    void load_all();
    // Sets the editor's files and folders under `folder`; the tile kit is folder + "/tilekit.json".
    void set_paths(const std::string& folder);
    // Centres the view on a game position; the zoom is held between −2 and 10.
    void centre_on(std::int32_t map, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t zoom);

    void handle_event(const InputEvent& event);
    void tick();
    // Draws the editor's frame as 0xAARRGGBB into `pixels` and reports its size.
    void render(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                std::int32_t scale);

    // The number of painted areas.
    std::size_t area_count() const { return 0; }
    std::int32_t map() const { return m_map; }
    std::int32_t zoom() const { return m_zoom; }

private:
    const GameData& m_game_data;
    std::int32_t m_map = 0;
    std::int32_t m_x = 0, m_y = 0, m_z = 0;
    std::int32_t m_zoom = 0;
};

}  // namespace vr
