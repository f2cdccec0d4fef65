/*
 * Gives the panel its width, turns its drawing into coloured pixels and offers it the pointer
 * events, while the panel object does the drawing and reacts to the input. The width and the
 * pointer position live in the game mode and are shared with it; the surface, the kept colours and
 * the pressed buttons belong to the view. A frame goes from render through draw, which paints
 * palette indices, to the colour table, which makes the final pixels. Events are moved from the
 * game's columns to the panel's own, and the result of event tells the caller whether the game
 * should still handle them.
 */
#include "gamemode/side_panel_view.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "gamemode/side_panel.h"
#include "party/party.h"
#include "world/world.h"

namespace vr {

namespace {
constexpr std::int32_t kGameWidth = 320;
constexpr std::int32_t kPanelPointerFrame = 36;
}  // namespace

// Only a reference is kept, so the game mode must outlive the view.
SidePanelView::SidePanelView(GameMode& game) : m_game(game) {}

// Defined here because the header only declares Surface8, and the unique_ptr needs the full type
// to delete it.
SidePanelView::~SidePanelView() = default;

// The width is stored before the panel and the party are told, as bar_hidden is derived from it.
// Setting the same width again returns early and leaves focus and bar untouched.
void SidePanelView::set_width(std::int32_t width) {
    width = std::max(width, 0);
    if (width == m_game.panel_width) return;
    m_game.panel_width = width;
    if (m_game.panel_width < 1) {
        if (m_game.side_panel->focus) m_game.side_panel->set_focus(false);
        m_game.side_panel->pointer_left();
    }
    // The panel shows the party itself, so the bar steps aside while it is there.
    if (Party* party = party_of(*m_game.world)) {
        party->bar_hidden = m_game.panel_width > 0;
        party->sync_party_bar();
    }
}

// May also be called with a surface of another size, which is then resized. Nothing is drawn while
// the width is 0.
void SidePanelView::draw(Surface8& surface) {
    if (m_game.panel_width < 1) return;
    if (surface.width() != m_game.panel_width || surface.height() != SidePanel::kHeight)
        surface.resize(m_game.panel_width, SidePanel::kHeight);
    m_game.side_panel->render(surface);
    if (m_game.pointer_x < kGameWidth || m_game.help.page >= 0 || m_game.atlas.shown) return;
    // The pointer over the panel is drawn into the panel's own picture.
    const std::int32_t saved_x = m_game.pointer_x;
    const float saved_fine = m_game.fine_x;
    // The overlay's draw_cursor takes only the surface, so the shared pointer is shifted by 320
    // and cursor_in_panel raised while it runs. All three values must be set back before leaving.
    m_game.pointer_x -= kGameWidth;
    if (m_game.fine_x >= 0) m_game.fine_x -= kGameWidth;
    cursor_in_panel = true;
    // Something being dragged needs the game's full cursor drawing; otherwise one plain pointer
    // frame is enough.
    if (m_game.drag.state != kDragNone) {
        m_game.overlays.draw_cursor(surface);
    } else if (const Shape* cursor = m_game.game_data().mouse.shape(0)) {
        if (const ShapeFrame* frame = cursor->frame(kPanelPointerFrame))
            surface.draw_frame(*frame, m_game.pointer_x, m_game.pointer_y, false);
    }
    cursor_in_panel = false;
    m_game.pointer_x = saved_x;
    m_game.fine_x = saved_fine;
}

void SidePanelView::render(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height) {
    // Set first, so that a hidden panel reports an empty picture.
    width = height = 0;
    if (m_game.panel_width < 1) {
        pixels.clear();
        m_colours.forget();
        return;
    }
    // Created at the first visible frame and reused from then on.
    if (!m_surface) m_surface = std::make_unique<Surface8>(m_game.panel_width, SidePanel::kHeight);
    draw(*m_surface);
    m_colours.make(m_game.composer.faded_palette(), m_surface->pixels(), m_game.panel_width,
                   SidePanel::kHeight, pixels);
    width = m_game.panel_width;
    height = SidePanel::kHeight;
}

// Returns true when the panel has taken the event. Moves are the special case: the panel hears of
// each one, but takes it only during its own left drag or when the game has no drag or steering
// under way.
bool SidePanelView::event(const InputEvent& e) {
    if (e.type < kInputPointerMove || e.type > kInputWheel) return false;
    const std::int32_t x = e.x == kNoPosition ? m_game.pointer_x : e.x;
    const std::int32_t y = e.x == kNoPosition ? m_game.pointer_y : e.y;
    const bool on_panel =
        x >= kGameWidth && x < kGameWidth + m_game.panel_width && y >= 0 && y < SidePanel::kHeight;
    // Without a fine position the middle of the pixel is used, so column 350 becomes 350.5.
    const auto move_pointer = [&] {
        m_game.pointer_x = x;
        m_game.pointer_y = y;
        m_game.fine_x = e.fx >= 0 ? e.fx : x + 0.5f;
        m_game.fine_y = e.fy >= 0 ? e.fy : y + 0.5f;
    };
    // Any button other than left and middle shares the third entry.
    const std::int32_t index = e.button == kButtonLeft ? 0 : e.button == kButtonMiddle ? 1 : 2;
    switch (e.type) {
        case kInputPointerMove:
            if (on_panel)
                m_game.side_panel->mouse_move(x - kGameWidth, y);
            else
                m_game.side_panel->pointer_left();
            // Comes after pointer_left, so a drag that has left the panel still gets its position
            // there. The column passed on may then be negative or beyond the width.
            if (m_buttons[0]) {
                move_pointer();
                m_game.side_panel->mouse_move(x - kGameWidth, y);
                return true;
            }
            if (on_panel && m_game.drag.state == kDragNone && !m_game.world->steering.left_down &&
                !m_game.world->steering.right_down) {
                move_pointer();
                m_game.pointer.idle = 1000;
                return true;
            }
            return false;
        case kInputButtonDown:
            // A press while something is being dragged is left to the game, even over the panel.
            if (!on_panel || m_game.drag.state != kDragNone) return false;
            move_pointer();
            m_buttons[index] = true;
            m_game.side_panel->mouse_down(e.button, x - kGameWidth, y);
            return true;
        case kInputButtonUp:
            // Without a matching press on the panel the release is the game's, which keeps its own
            // presses and releases in pairs.
            if (!m_buttons[index]) return false;
            m_buttons[index] = false;
            move_pointer();
            m_game.side_panel->mouse_up(e.button);
            return true;
        case kInputWheel:
            if (!on_panel) return false;
            m_game.side_panel->wheel(e.wheel);
            return true;
        default:
            return false;
    }
}

}  // namespace vr
