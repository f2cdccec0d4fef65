#include "gumps/quit_gump.h"

#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::uint32_t quit_shape = 17;
constexpr std::uint32_t question_shape = 18;
constexpr std::uint32_t yes_shape = 47;
constexpr std::uint32_t no_shape = 50;
constexpr std::int32_t buttons_y = 38;
constexpr std::int32_t margin = 16;

}  // namespace

QuitGump::QuitGump(const WorldRoles& world) : Gump(world) {
    shape = quit_shape;
    layer = 12;
    modal = true;
    blocking = true;
    cursor = 36;
    if (!gump_shape_size(objects, quit_shape, w, h)) {
        w = 125;
        h = 67;
    }
    x = (320 - w) / 2;
    y = (200 - h) / 2;
}

void QuitGump::paint(Surface8& surface) {
    draw_gump_frame(surface, quit_shape, 0, 0, 0);
    std::int32_t qw = 0;
    std::int32_t qh = 0;
    if (gump_shape_size(objects, question_shape, qw, qh))
        draw_gump_frame(surface, question_shape, 0, (w - qw) / 2, 5);
    draw_gump_frame(surface, yes_shape, pressed_button == 1 ? 1 : 0, margin, buttons_y);
    std::int32_t nw = 0;
    std::int32_t nh = 0;
    if (gump_shape_size(objects, no_shape, nw, nh))
        draw_gump_frame(surface, no_shape, pressed_button == 2 ? 1 : 0, w - nw - margin, buttons_y);
}

std::int32_t QuitGump::button_at(std::int32_t lx, std::int32_t ly) const {
    std::int32_t bw = 0;
    std::int32_t bh = 0;
    if (ly < buttons_y) return 0;
    if (gump_shape_size(objects, yes_shape, bw, bh) && lx >= margin && lx < margin + bw &&
        ly < buttons_y + bh)
        return 1;
    if (gump_shape_size(objects, no_shape, bw, bh) && lx >= w - margin - bw && lx < w - margin &&
        ly < buttons_y + bh)
        return 2;
    return 0;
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
    if (pressed_button == 1 && now == 1) request_quit();
    if (pressed_button == 2 && now == 2) closed = true;
    pressed_button = 0;
}

bool QuitGump::key_down(std::int32_t key, std::int32_t) {
    if (key == 27 || key == 'n') closed = true;
    if (key == 'y') request_quit();
    return true;
}

}  // namespace vr
