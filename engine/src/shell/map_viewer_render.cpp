// Drawing of the map viewer: the normal view with its status line, the test pattern, the pointer,
// and the zoomed-out picture.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "gamedata/game_data.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/surface8.h"
#include "shell/map_viewer.h"
#include "world/current_map_view.h"

namespace vr {

namespace {

// The status line's font, and the one used when the game has fewer fonts.
constexpr std::size_t kStatusFont = 6;
// The point the pointer's direction is taken from, and the bands of its distance frames.
constexpr std::int64_t kPointerCentreX = 160, kPointerCentreY = 114, kPointerMiddleY = 100;
// Distances from the middle: nearer than 31 across and 20 down is the near band; more than 130
// across from x = 160 or 81 down from y = 100 is the edge. The edge is thus x up to 29 or from
// 291, and y up to 18 or from 182.
constexpr std::int64_t kNearX = 31, kNearY = 20, kFarX = 130, kFarY = 81;
// Slopes between the eight directions, in 2048ths.
constexpr std::int64_t kSteep = 2472, kShallow = 424;
// The pointer frame of the zoomed-out picture, drawn at twice the size.
constexpr std::uint32_t kZoomedPointerFrame = 34;
constexpr std::int32_t kZoomedScale = 2;

// The test pattern's panel, rows of pointer frames and the font table below them.
constexpr std::int32_t kPanelX = 4, kPanelY = 22, kPanelWidth = 312, kPanelHeight = 174;
constexpr std::int32_t kFramesLeft = 10, kFramesRight = 311, kFramesTop = 32;
constexpr std::int32_t kFrameGap = 4, kFrameRowHeight = 24;
constexpr std::int32_t kFontPanelBottom = 194;
constexpr std::uint8_t kFontPanelColour = 22;
constexpr std::int32_t kFontColumn0 = 8, kFontColumn1 = 162;

// A pointer coordinate in pixels of the zoomed-out picture, held to the 32-bit range.
std::int32_t scaled(std::int32_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{v} * kZoomedScale, INT32_MIN, INT32_MAX));
}

std::string font_sample(std::size_t n) {
    char line[48];
    // Fonts 10 and 11 are shown with capitals only, and 12 and 13 with digits only.
    if (n == 10 || n == 11)
        std::snprintf(line, sizeof line, "%zu AVATAR", n);
    else if (n == 12 || n == 13)
        std::snprintf(line, sizeof line, "%zu 0123456789", n);
    else
        std::snprintf(line, sizeof line, "%zu: Voren Avatar 0123", n);
    return line;
}

}  // namespace

// Directions count clockwise from 0 for up, so 2 is right, 4 is down and 6 is left; the distance
// band then adds 0, 8 or 16. The pointer at (100, 114) has dx = -60 and slope 0, which is
// direction 6 in the middle band, so frame 14.
std::uint32_t MapViewer::pointer_frame(std::int32_t x, std::int32_t y) {
    const std::int64_t dx = std::int64_t{x} - kPointerCentreX;
    const std::int64_t dy = std::int64_t{y} - kPointerCentreY;
    std::int64_t d = 0;
    if (dx == 0) {
        // Straight above or below the centre there is no slope to divide for; the centre itself
        // counts as down.
        d = dy < 0 ? 0 : 4;
    } else {
        std::int64_t q = (-dy * 2048) / dx;
        // After this q is the upward slope on either side, so the left half can use the same
        // thresholds as the right.
        if (dx < 0) q = -q;
        // The bands are symmetric, with each limit going to the flatter direction: -424 to 424 is
        // level, and 2472 and -2472 are still diagonal. At (240, 60) the slope is 54 * 2048 / 80 =
        // 1382, so e is 1.
        const std::int64_t e = q > kSteep          ? 0
                               : q > kShallow      ? 1
                               : q > -kShallow - 1 ? 2
                               : q >= -kSteep      ? 3
                                                   : 4;
        // The left half mirrors the right: 1, 2 and 3 become 7, 6 and 5, while 0 and 4 stay, the
        // remainder turning 8 back into 0.
        d = dx >= 1 ? e : (8 - e) % 8;
    }
    const std::int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    if (ax > kFarX || std::llabs(std::int64_t{y} - kPointerMiddleY) > kFarY)
        return static_cast<std::uint32_t>(d + 16);
    if (ax < kNearX && ay < kNearY) return static_cast<std::uint32_t>(d);
    return static_cast<std::uint32_t>(d + 8);
}

// Null when the game has no fonts, so callers must check before drawing text.
const Font* MapViewer::status_font() const {
    if (m_fonts.empty()) return nullptr;
    return &m_fonts[m_fonts.size() > kStatusFont ? kStatusFont : 0];
}

const Shape* MapViewer::pointer_shape() const {
    return m_game_data.mouse.shape(0);
}

// The drawing order is the layering: the world, the test pattern over it, then the status line,
// and the pointer on top of them all.
void MapViewer::render(Surface8& surface) {
    surface.set_clip(0, 0, surface.width(), surface.height());
    surface.fill(0);
    const ViewPoint camera{m_x, m_y, m_z + camera_height};
    // Roofs are judged from the point in view itself, camera_height below the camera.
    const ViewPoint roof_point{m_x, m_y, m_z};
    m_view.render(CurrentMapView(m_map), surface, camera, roof_point, options);

    if (test_pattern) draw_test_pattern(surface);

    if (const Font* font = status_font()) {
        char line[128];
        // Built after m_view.render, so that the count of drawn objects and the roof height belong
        // to this frame.
        std::snprintf(line, sizeof line, "Map %u  %d,%d,%d  %zu drawn%s%s", m_map.map_number, m_x, m_y, m_z,
                      m_view.drawn(), m_view.roof_z() < WorldView::no_roof ? "  (under roof)" : "",
                      options.hide_roofs ? "" : "  roof hiding off");
        font->draw_text(surface, 2, font->y_offset() + 1, line);
        if (m_picked != 0) {
            std::snprintf(line, sizeof line, "object %u", static_cast<unsigned>(m_picked));
            font->draw_text(surface, 2, font->y_offset() + 11, line);
        }
    }
    draw_pointer(surface);
}

void MapViewer::draw_test_pattern(Surface8& surface) const {
    surface.fill_rect(kPanelX, kPanelY, kPanelWidth, kPanelHeight, 0);
    // These positions serve when there is no pointer shape; otherwise they are set below the last
    // row of frames.
    std::int32_t panel_top = kFramesTop + 22;
    std::int32_t text_top = kFramesTop + 24;
    if (const Shape* shape = pointer_shape()) {
        std::int32_t x = kFramesLeft, y = kFramesTop;
        for (std::uint32_t f = 0; f < shape->frame_count(); ++f) {
            const ShapeFrame* frame = shape->frame(f);
            if (!frame) continue;
            // A frame that would pass the right limit starts a new row. With frames 20 wide,
            // starting every 24 pixels from x = 10, twelve fit: the twelfth ends at 294 and the
            // next would end at 318, beyond 311.
            if (x + frame->width > kFramesRight) {
                x = kFramesLeft;
                y += kFrameRowHeight;
            }
            surface.draw_frame(*frame, x + frame->x_offset, y + frame->y_offset, false);
            x += frame->width + kFrameGap;
        }
        // With three rows y ends at 32 + 2 * 24 = 80, so the font panel begins at 102 and its text
        // at 104.
        panel_top = y + 22;
        text_top = y + 24;
    }
    surface.fill_rect(kPanelX, panel_top, kPanelWidth, kFontPanelBottom - panel_top, kFontPanelColour);
    std::int32_t y = text_top;
    // Fonts go two to a row, and the taller of the pair sets the row's height. With an odd count
    // the last row has only its left entry.
    for (std::size_t n = 0; n < m_fonts.size(); n += 2) {
        std::int32_t row_height = 0;
        for (std::size_t k = n; k < n + 2 && k < m_fonts.size(); ++k) {
            const Font& font = m_fonts[k];
            const std::int32_t x = k == n ? kFontColumn0 : kFontColumn1;
            font.draw_text(surface, x, y + font.y_offset(), font_sample(k));
            row_height = std::max(row_height, font.height());
        }
        y += row_height;
    }
}

void MapViewer::draw_pointer(Surface8& surface) const {
    const Shape* shape = pointer_shape();
    if (!shape) return;
    if (const ShapeFrame* frame = shape->frame(pointer_frame(pointer_x, pointer_y)))
        surface.draw_frame(*frame, pointer_x, pointer_y, false);
}

void MapViewer::render_zoomed_out(std::vector<std::uint32_t>& pixels, std::int32_t& width,
                                  std::int32_t& height) {
    // The size is set before the branch, so the atlas and the map picture both report it.
    width = zoomed_out_width;
    height = zoomed_out_height;
    if (m_atlas_mode) {
        // pointer_x and pointer_y are public and can change without an event, so the atlas gets
        // them again before it draws.
        m_atlas->pointer_x = pointer_x;
        m_atlas->pointer_y = pointer_y;
        m_atlas->draw(pixels, tile_budget);
        return;
    }
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    // The tiles are made at the first zoomed-out frame and kept, so later frames can reuse them.
    if (!m_tiles) m_tiles = std::make_unique<MapTiles>(m_game_data);
    m_tiles->set_render_flag(options.show_editor_items);
    const TilePlacement here{m_map.map_number, 0, 0};
    // The single placement at offset 0, 0 makes the picture's screen units those of the map.
    // Drawing at shift m_zoom - 1 matches the arithmetic in set_zoom; a different shift would move
    // the point under the pointer when zooming. Tiles not ready by the deadline are counted in
    // m_tiles_pending, which the status line reports.
    m_tiles_pending = m_tiles->draw({&here, 1}, m_zoom - 1, m_centre_sx, m_centre_sy, pixels,
                                    deadline_after(steady_ms(), tile_budget), width, height, 0xFF000000u);

    RgbCanvas canvas(pixels, width, height, m_game_data.palette8);
    if (const Font* font = status_font()) {
        char line[160];
        // Solves the screen formulas for x and y at height m_z, without the camera height: a
        // centre of (10, 100) at height 0 gives 420 and 380.
        const std::int64_t wx = 2 * m_centre_sx + 4 * (m_centre_sy + m_z);
        const std::int64_t wy = 4 * (m_centre_sy + m_z) - 2 * m_centre_sx;
        std::snprintf(line, sizeof line, "Map %u  zoom 1:%d  %" PRId64 ",%" PRId64 ",%d%s", m_map.map_number,
                      1 << m_zoom, wx, wy, m_z, m_tiles_pending > 0 ? "  rendering..." : "");
        canvas.draw_text(*font, 4, 2, line, kZoomedScale);
    }
    // The pointer is kept in game pixels, so both its position and its frame are doubled for this
    // picture.
    if (const Shape* shape = pointer_shape())
        if (const ShapeFrame* frame = shape->frame(kZoomedPointerFrame))
            canvas.draw_frame_scaled(*frame, scaled(pointer_x), scaled(pointer_y), kZoomedScale);
}

}  // namespace vr
