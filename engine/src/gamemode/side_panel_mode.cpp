// The game mode's side of the side panel: its width, its picture and the pointer events on it.
#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "gamemode/side_panel.h"
#include "party/party.h"
#include "world/world.h"

namespace vr {

namespace {
// The panel lies right of the game's picture, so pointer column 350 is the panel's own column 30.
constexpr std::int32_t kGameWidth = 320;
constexpr std::int32_t kPanelPointerFrame = 36;
}  // namespace

// Takes a negative width as 0, which hides the panel. Hiding also gives up focus and hover, so
// that an unseen panel doesn't keep them. An unchanged width does nothing, not even a sync of the
// party bar.
void GameMode::set_panel_width(std::int32_t width) {
    width = std::max(width, 0);
    if (width == panel_width) return;
    panel_width = width;
    if (panel_width < 1) {
        if (side_panel->focus) side_panel->set_focus(false);
        side_panel->pointer_left();
    }
    // The panel shows the party itself, so the bar steps aside while it is there.
    if (Party* party = party_of(*world)) {
        party->bar_hidden = panel_width > 0;
        party->sync_party_bar();
    }
}

// Brings the surface to the panel's size, lets the panel draw itself, and adds the pointer on top
// if it is over the panel and neither help nor atlas is open.
void GameMode::draw_side_panel(Surface8& surface) {
    if (panel_width < 1) return;
    if (surface.width() != panel_width || surface.height() != SidePanel::kHeight)
        surface.resize(panel_width, SidePanel::kHeight);
    side_panel->render(surface);
    if (pointer_x < kGameWidth || help.page >= 0 || atlas.shown) return;
    // The pointer over the panel is drawn into the panel's own picture.
    const std::int32_t saved_x = pointer_x;
    const float saved_fine = fine_x;
    // draw_cursor is given no position, so the pointer is moved into the panel's columns for the
    // drawing and put back afterwards. A return between here and the restoring lines would leave
    // it 320 columns off.
    pointer_x -= kGameWidth;
    // A negative fine_x means there is no fine position and must stay as it is.
    if (fine_x >= 0) fine_x -= kGameWidth;
    cursor_in_panel = true;
    if (drag.state != kDragNone) {
        draw_cursor(surface);
    } else if (const Shape* cursor = m_game_data.mouse.shape(0)) {
        if (const ShapeFrame* frame = cursor->frame(kPanelPointerFrame)) surface.draw_frame(*frame, pointer_x, pointer_y, false);
    }
    cursor_in_panel = false;
    pointer_x = saved_x;
    fine_x = saved_fine;
}

void GameMode::render_side_panel(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    if (panel_width < 1) {
        pixels.clear();
        // Drops the kept colours along with the picture, so that a panel shown again starts
        // afresh.
        m_panel_colours.forget();
        return;
    }
    // Made once and kept; draw_side_panel resizes it when the width changes.
    if (!m_panel_surface) m_panel_surface = std::make_unique<Surface8>(panel_width, SidePanel::kHeight);
    draw_side_panel(*m_panel_surface);
    m_panel_colours.make(m_frame_colours.colours(m_game_data.palette8, world->fade.current),
                         m_panel_surface->pixels(), panel_width, SidePanel::kHeight, pixels);
    width = panel_width;
    height = SidePanel::kHeight;
}

bool GameMode::side_panel_event(const InputEvent& e) {
    // Relies on the pointer events having neighbouring type numbers, from move to wheel.
    if (e.type < kInputPointerMove || e.type > kInputWheel) return false;
    // An event without a position uses the last known pointer; e.x decides this for both
    // coordinates.
    const std::int32_t x = e.x == kNoPosition ? pointer_x : e.x;
    const std::int32_t y = e.x == kNoPosition ? pointer_y : e.y;
    const bool on_panel = x >= kGameWidth && x < kGameWidth + panel_width && y >= 0 && y < SidePanel::kHeight;
    const auto move_pointer = [&] {
        pointer_x = x;
        pointer_y = y;
        fine_x = e.fx >= 0 ? e.fx : x + 0.5f;
        fine_y = e.fy >= 0 ? e.fy : y + 0.5f;
    };
    const std::int32_t index = e.button == kButtonLeft ? 0 : e.button == kButtonMiddle ? 1 : 2;
    switch (e.type) {
        case kInputPointerMove:
            if (on_panel)
                side_panel->mouse_move(x - kGameWidth, y);
            else
                side_panel->pointer_left();
            // While a left press that began on the panel is held, moves go to the panel even
            // outside it, so a drag doesn't break off at the edge.
            if (panel_buttons[0]) {
                move_pointer();
                side_panel->mouse_move(x - kGameWidth, y);
                return true;
            }
            // An item being dragged or a held steering button belongs to the game, so such a move
            // is passed on although the panel has seen it.
            if (on_panel && drag.state == kDragNone && !world->steering.left_down && !world->steering.right_down) {
                move_pointer();
                pointer.idle = 1000;
                return true;
            }
            return false;
        case kInputButtonDown:
            if (!on_panel || drag.state != kDragNone) return false;
            move_pointer();
            panel_buttons[index] = true;
            side_panel->mouse_down(e.button, x - kGameWidth, y);
            return true;
        case kInputButtonUp:
            // A release is taken only if its press was, wherever the pointer is by now.
            if (!panel_buttons[index]) return false;
            panel_buttons[index] = false;
            move_pointer();
            side_panel->mouse_up(e.button);
            return true;
        case kInputWheel:
            if (!on_panel) return false;
            side_panel->wheel(e.wheel);
            return true;
        default:
            return false;
    }
}

}  // namespace vr
