#pragma once
// The game mode's side of the side panel: its width, its picture and the pointer events on it.
#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/colour_table.h"
#include "platform/input_event.h"

namespace vr {

class GameMode;
class Surface8;

class SidePanelView {
public:
    explicit SidePanelView(GameMode& game);
    SidePanelView(const SidePanelView&) = delete;
    SidePanelView& operator=(const SidePanelView&) = delete;
    ~SidePanelView();

    // Sets the game mode's `panel_width`; the party bar steps aside while the panel is there.
    void set_width(std::int32_t width);
    // Draws the panel and the pointer over it into a surface of `panel_width` × 200.
    void draw(Surface8& surface);
    // The panel's picture as 0xAARRGGBB pixels; width and height 0 while it is hidden.
    void render(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height);
    // Offers a pointer event to the panel; true when the panel took it.
    bool event(const InputEvent& event);

    // The pointer is drawn into the panel's picture, not the game's.
    bool cursor_in_panel = false;

private:
    GameMode& m_game;
    // The mouse buttons pressed on the panel.
    bool m_buttons[3] = {};
    std::unique_ptr<Surface8> m_surface;
    // The colours last made of the panel's picture.
    KeptColours m_colours;
};

}  // namespace vr
