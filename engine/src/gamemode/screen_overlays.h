#pragma once
// What is drawn over the world: barks, the answer menu, the HUD marks and toast, and the pointer with
// the text beside it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gamemode/overlay_layout.h"

namespace vr {

class Font;
class GameMode;
class Surface8;

class ScreenOverlays {
public:
    explicit ScreenOverlays(GameMode& game) : m_game(game) {}
    ScreenOverlays(const ScreenOverlays&) = delete;
    ScreenOverlays& operator=(const ScreenOverlays&) = delete;

    // The layers over the world, each onto the 320 × 200 picture of the interface.
    void draw_barks(Surface8& surface);
    // Levelling's notes over characters ("Level up"), after the barks.
    void draw_float_notes(Surface8& surface);
    void draw_answer_menu(Surface8& surface);
    void draw_hud(Surface8& surface);
    void draw_cursor(Surface8& surface);
    // The interface's colours, picked from the game's palette on first use.
    const OverlayColours& colours();

    // The boxes of the barks drawn in the last frame (a click on one skips it) and the corner of the
    // answer menu.
    struct BarkBox {
        std::uint16_t id = 0;
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };
    std::vector<BarkBox> bark_boxes;
    // The toast found a place on screen in the last HUD drawn.
    bool toast_drawn = false;
    std::int32_t answer_origin_x = 0, answer_origin_y = 0;

private:
    // Whether an open window lies on any pixel of the screen rectangle.
    bool window_meets(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;

    // Lays the toast's text out into the fields below, unless it is the text laid out last.
    void lay_out_toast(const Font& font, std::int32_t room);

    GameMode& m_game;
    std::optional<OverlayColours> m_colours;
    // The toast text last laid out, what of it is shown, its widest line and its line count: a
    // notice stays up for many frames and is laid out once.
    std::string m_toast_of, m_toast_shown;
    std::int32_t m_toast_w = 0, m_toast_lines = 1;
    const Font* m_toast_font = nullptr;
};

}  // namespace vr
