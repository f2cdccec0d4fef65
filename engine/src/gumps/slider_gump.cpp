#include "gumps/slider_gump.h"

#include <algorithm>
#include <string>

#include "gamedata/surface8.h"
#include "usecode/uc_process.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::uint32_t slider_shape = 41;
constexpr std::uint32_t minus_shape = 43;
constexpr std::uint32_t plus_shape = 44;
constexpr std::uint32_t ok_shape = 42;
constexpr std::uint32_t thumb_shape = 45;
constexpr std::int32_t key_enter = 13;
constexpr std::int32_t key_left = 258;
constexpr std::int32_t key_right = 259;

}  // namespace

SliderGump::SliderGump(const WorldRoles& world, std::int32_t lo, std::int32_t hi, std::int32_t by,
                       std::int32_t start)
    : Gump(world),
      min(lo),
      max(std::max(lo, hi)),
      step(by < 2 ? 1 : by),
      value(std::clamp(start, lo, std::max(lo, hi))),
      processes(world.processes) {
    x = 100;
    y = 100;
    layer = 12;
    shape = slider_shape;
    modal = true;
    blocking = true;
    cursor = 36;
    if (!gump_shape_size(objects, slider_shape, w, h)) {
        w = 194;
        h = 47;
    }
}

std::int32_t SliderGump::thumb_width() const {
    std::int32_t tw = 0;
    std::int32_t th = 0;
    return gump_shape_size(objects, thumb_shape, tw, th) ? tw : -1;
}

std::int32_t SliderGump::track_range() const {
    const std::int32_t tw = thumb_width();
    return tw < 0 ? 75 : 85 - tw;
}

std::int32_t SliderGump::thumb_x() const {
    if (min == max) return track_x;
    return track_x +
           static_cast<std::int32_t>(static_cast<std::int64_t>(value - min) * track_range() / (max - min));
}

void SliderGump::set_value(std::int32_t v) {
    value = std::clamp(v, min, max);
}

std::int32_t SliderGump::part_at(std::int32_t lx, std::int32_t ly) const {
    struct Part {
        std::int32_t id;
        std::uint32_t shape;
        std::int32_t x;
    };
    const Part parts[] = {
        {1, thumb_shape, thumb_x()}, {2, minus_shape, minus_x}, {3, plus_shape, plus_x}, {4, ok_shape, ok_x}};
    for (const Part& p : parts) {
        std::int32_t pw = 0;
        std::int32_t ph = 0;
        if (!gump_shape_size(objects, p.shape, pw, ph)) continue;
        if (ly >= controls_y && ly < controls_y + ph && lx >= p.x && lx < p.x + pw) return p.id;
    }
    return 0;
}

void SliderGump::paint(Surface8& surface) {
    draw_gump_frame(surface, slider_shape, 0, 0, 0);
    draw_gump_frame(surface, thumb_shape, 0, thumb_x(), controls_y);
    draw_gump_frame(surface, minus_shape, 0, minus_x, controls_y);
    draw_gump_frame(surface, plus_shape, 0, plus_x, controls_y);
    draw_gump_frame(surface, ok_shape, ok_down ? 1 : 0, ok_x, controls_y);
    screen.font(0).draw_text(surface, x + 18, y + 26, std::to_string(value));
}

bool SliderGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button != 1) return true;
    pressed_part = part_at(lx, ly);
    dragging = pressed_part == 1;
    ok_down = pressed_part == 4;
    return true;
}

void SliderGump::mouse_move(std::int32_t lx, std::int32_t) {
    const std::int32_t tw = std::max(thumb_width(), 0);
    if (!dragging || min == max || tw > 84) return;
    const std::int32_t p = std::clamp(lx - tw / 2, track_x, 140 - tw);
    const auto offset =
        static_cast<std::int32_t>(static_cast<std::int64_t>(p - track_x) * (max - min) / track_range());
    set_value(min + offset - offset % step);
}

void SliderGump::mouse_up(std::int32_t, std::int32_t lx, std::int32_t ly) {
    const std::int32_t now = part_at(lx, ly);
    if (pressed_part == 2 && now == 2) set_value(value - step);
    if (pressed_part == 3 && now == 3) set_value(value + step);
    if (pressed_part == 4 && now == 4) {
        accepted = true;
        closed = true;
    }
    dragging = false;
    ok_down = false;
    pressed_part = 0;
}

bool SliderGump::key_down(std::int32_t key, std::int32_t) {
    if (key == key_enter) {
        accepted = true;
        closed = true;
    } else if (key == key_right) {
        set_value(value + step);
    } else if (key == key_left) {
        set_value(value - step);
    }
    return true;
}

void SliderGump::on_close() {
    if (auto* script = process_as<UCProcess>(processes.kernel.get_process(waiting_pid));
        script && script->live()) {
        script->retval = static_cast<std::uint16_t>(value);
        script->wake(static_cast<std::uint16_t>(value));
    }
    if (callback) callback(accepted ? value : 0);
}

}  // namespace vr
