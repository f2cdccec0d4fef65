/*
 * Runs the modal window that asks whether to quit, painting each part from its picture or in plain
 * form. Painting and hit testing take button sizes from the same helper, so the clickable area
 * matches what is drawn in either form. A press records the button under the pointer and the
 * release acts if it is still on that button. Yes posts a request on the screen for the quit to be
 * carried out elsewhere, while no marks the gump closed.
 */
#include "gumps/quit_gump.h"

#include <tuple>

#include "gamedata/font.h"
#include "gamedata/text_box.h"
#include "gumps/plain_window.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::uint32_t quit_shape = 17;
constexpr std::uint32_t question_shape = 18;
constexpr std::uint32_t yes_shape = 47;
constexpr std::uint32_t no_shape = 50;
constexpr std::int32_t buttons_y = 38;
constexpr std::int32_t margin = 16;
constexpr std::int32_t text_font = 4;
constexpr std::int32_t plain_button_w = 46, plain_button_h = 14;

}  // namespace

QuitGump::QuitGump(const WorldRoles& world) : Gump(world) {
    shape = quit_shape;
    layer = 12;
    modal = true;
    blocking = true;
    cursor = 36;
    // The window takes its picture's size, or 125 by 67 without one; that fallback is centred on
    // the 320 by 200 screen at (97, 66).
    if (!gump_shape_size(objects, quit_shape, w, h)) {
        w = 125;
        h = 67;
    }
    x = (320 - w) / 2;
    y = (200 - h) / 2;
}

void QuitGump::button_size(std::uint32_t button_shape, std::int32_t& bw, std::int32_t& bh) const {
    // A blank picture can still have a size, so picture_missing is asked first; otherwise the
    // plain button would take the blank picture's measurements.
    if (picture_missing(*this, button_shape, 0, "quit") || !gump_shape_size(objects, button_shape, bw, bh)) {
        bw = plain_button_w;
        bh = plain_button_h;
    }
}

void QuitGump::paint(Surface8& surface) {
    const Font& font = screen.font(text_font);
    // The plain drawing calls take screen coordinates and so add x and y, while draw_gump_frame is
    // given positions relative to the window.
    if (picture_missing(*this, quit_shape, 0, "quit"))
        draw_plain_panel(surface, objects, x, y, w, h);
    else
        draw_gump_frame(surface, quit_shape, 0, 0, 0);
    std::int32_t qw = 0;
    std::int32_t qh = 0;
    if (picture_missing(*this, question_shape, 0, "quit"))
        draw_text_box(surface, font, "Quit the game?", {x + 4, y + 12, w - 8, font.height(), TextAlign::centre, TextFit::ellipsis});
    else if (gump_shape_size(objects, question_shape, qw, qh))
        draw_gump_frame(surface, question_shape, 0, (w - qw) / 2, 5);
    std::int32_t bw = 0;
    std::int32_t bh = 0;
    for (const auto& [button, bshape, word] : {std::tuple{1, yes_shape, "Yes (Y)"}, {2, no_shape, "No (N)"}}) {
        button_size(bshape, bw, bh);
        // Yes stands margin pixels from the left edge and no the same distance from the right: in
        // the plain 125-wide window they start at 16 and 125 - 46 - 16 = 63.
        const std::int32_t bx = button == 1 ? margin : w - bw - margin;
        const bool pressed = pressed_button == button;
        if (picture_missing(*this, bshape, 0, "quit"))
            draw_plain_button(surface, objects, font, x + bx, y + buttons_y, bw, bh, word, pressed);
        else
            draw_gump_frame(surface, bshape, pressed ? 1 : 0, bx, buttons_y);
    }
}

std::int32_t QuitGump::button_at(std::int32_t lx, std::int32_t ly) const {
    std::int32_t bw = 0;
    std::int32_t bh = 0;
    if (ly < buttons_y) return 0;
    button_size(yes_shape, bw, bh);
    if (lx >= margin && lx < margin + bw && ly < buttons_y + bh) return 1;
    button_size(no_shape, bw, bh);
    if (lx >= w - margin - bw && lx < w - margin && ly < buttons_y + bh) return 2;
    return 0;
}

std::string QuitGump::hover_text(std::int32_t lx, std::int32_t ly) {
    const std::int32_t button = button_at(lx, ly);
    return button == 1 ? "Quit the game (Y)" : button == 2 ? "Back to the game (N)" : "";
}

void QuitGump::request_quit() {
    screen.menu_request = WorldScreen::MenuRequest{WorldScreen::menu_request_quit, 0, {}};
}

bool QuitGump::mouse_down(std::int32_t, std::int32_t lx, std::int32_t ly) {
    pressed_button = button_at(lx, ly);
    return true;
}

void QuitGump::mouse_up(std::int32_t, std::int32_t lx, std::int32_t ly) {
    const std::int32_t now = button_at(lx, ly);
    // Sliding off a button before releasing cancels it. A press on empty space stored 0, which
    // matches neither test.
    if (pressed_button == 1 && now == 1) request_quit();
    if (pressed_button == 2 && now == 2) closed = true;
    pressed_button = 0;
}

bool QuitGump::key_down(std::int32_t key, std::int32_t) {
    if (key == 27 || key == 'n') closed = true;
    // Asking to quit leaves closed unset, so the window stays up until something else ends it.
    if (key == 'y') request_quit();
    return true;
}

}  // namespace vr
