/*
 * Lets the player choose a number by dragging a thumb, pressing the minus and plus buttons or
 * using the arrow keys. The value is the single source of truth: the thumb's position is worked
 * out from it, and dragging turns the pointer position back into a value. Painting and hit testing
 * share the same part sizes, whether pictured or plain. OK or Enter marks the choice accepted and
 * closes the window, and on_close then reports the result to a waiting script and to the callback.
 */
#include "gumps/slider_gump.h"

#include <algorithm>
#include <string>
#include <utility>

#include "gamedata/font.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gumps/plain_window.h"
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
constexpr std::int32_t text_font = 0;
constexpr const char* title = "How many?";

// The controls' sizes when drawn plainly, the game's art having no picture of them.
struct PlainPart {
    std::uint32_t shape;
    std::int32_t w, h;
    const char* word;
};
constexpr PlainPart plain_parts[] = {
    {thumb_shape, 10, 12, ""}, {minus_shape, 12, 12, "<"}, {plus_shape, 12, 12, ">"}, {ok_shape, 26, 12, "OK"}};

const PlainPart& plain_part(std::uint32_t shape) {
    for (const PlainPart& p : plain_parts)
        if (p.shape == shape) return p;
    // A shape not in the table falls back to the first entry, the thumb, so the returned reference
    // is valid for any argument.
    return plain_parts[0];
}

}  // namespace

// The range is put in order before use, since std::clamp needs its low bound no higher than its
// high one: lo 5 with hi 2 gives a slider fixed at 5. A step below 2 becomes 1, so the remainder
// taken in mouse_move can't divide by zero.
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

bool SliderGump::part_size(std::uint32_t part_shape, std::int32_t& pw, std::int32_t& ph) const {
    if (picture_missing(*this, part_shape, 0, "slider")) {
        pw = plain_part(part_shape).w;
        ph = plain_part(part_shape).h;
        return true;
    }
    return gump_shape_size(objects, part_shape, pw, ph);
}

std::int32_t SliderGump::thumb_width() const {
    std::int32_t tw = 0;
    std::int32_t th = 0;
    return part_size(thumb_shape, tw, th) ? tw : -1;
}

std::int32_t SliderGump::track_range() const {
    const std::int32_t tw = thumb_width();
    // This is how far the thumb's left edge can travel, which shrinks as the thumb widens. The
    // plain thumb is 10 wide and gives 75, the same figure used when the width is unknown.
    return tw < 0 ? 75 : 85 - tw;
}

std::int32_t SliderGump::thumb_x() const {
    // A range of one value would divide by zero below, so the thumb rests at the start of the
    // track.
    if (min == max) return track_x;
    return track_x +
           static_cast<std::int32_t>(static_cast<std::int64_t>(value - min) * track_range() / (max - min));
}

void SliderGump::set_value(std::int32_t v) {
    // A step past an end stops at the end: with a maximum of 12 and a step of 5, 10 goes to 12.
    value = std::clamp(v, min, max);
}

std::int32_t SliderGump::part_at(std::int32_t lx, std::int32_t ly) const {
    struct Part {
        std::int32_t id;
        std::uint32_t shape;
        std::int32_t x;
    };
    // The thumb is tested first, so it wins wherever it overlaps another control.
    const Part parts[] = {
        {1, thumb_shape, thumb_x()}, {2, minus_shape, minus_x}, {3, plus_shape, plus_x}, {4, ok_shape, ok_x}};
    for (const Part& p : parts) {
        std::int32_t pw = 0;
        std::int32_t ph = 0;
        if (!part_size(p.shape, pw, ph)) continue;
        if (ly >= controls_y && ly < controls_y + ph && lx >= p.x && lx < p.x + pw) return p.id;
    }
    return 0;
}

void SliderGump::paint(Surface8& surface) {
    const Font& font = screen.font(text_font);
    if (picture_missing(*this, slider_shape, 0, "slider")) {
        draw_plain_panel(surface, objects, x, y, w, h);
        draw_text_box(surface, font, title, {x + 4, y + 4, w - 8, font.height(), TextAlign::centre, TextFit::ellipsis});
        // The track the thumb slides on.
        surface.fill_rect(x + track_x, y + controls_y + 5, plus_x - track_x - 1, 2, plain_colours(objects).shadow);
    } else {
        draw_gump_frame(surface, slider_shape, 0, 0, 0);
    }
    const std::pair<std::uint32_t, std::int32_t> parts[] = {
        {thumb_shape, thumb_x()}, {minus_shape, minus_x}, {plus_shape, plus_x}, {ok_shape, ok_x}};
    for (const auto& [part_shape, px] : parts) {
        // Of the four parts, OK alone has a pressed look.
        const bool pressed = part_shape == ok_shape && ok_down;
        if (picture_missing(*this, part_shape, 0, "slider")) {
            const PlainPart& p = plain_part(part_shape);
            draw_plain_button(surface, objects, font, x + px, y + controls_y, p.w, p.h, p.word, pressed);
        } else {
            draw_gump_frame(surface, part_shape, pressed ? 1 : 0, px, controls_y);
        }
    }
    font.draw_text(surface, x + 18, y + 26, std::to_string(value));
}

std::string SliderGump::hover_text(std::int32_t lx, std::int32_t ly) {
    switch (part_at(lx, ly)) {
        case 1:
            return "Drag to choose how many";
        case 2:
            return "One fewer (Left)";
        case 3:
            return "One more (Right)";
        case 4:
            return "Take this many (Enter)";
        default:
            return {};
    }
}

bool SliderGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    // Other buttons are swallowed without touching the stored press.
    if (button != 1) return true;
    pressed_part = part_at(lx, ly);
    dragging = pressed_part == 1;
    ok_down = pressed_part == 4;
    return true;
}

void SliderGump::mouse_move(std::int32_t lx, std::int32_t) {
    const std::int32_t tw = std::max(thumb_width(), 0);
    // A thumb of 85 or more would leave no travel, and track_range is the divisor below.
    if (!dragging || min == max || tw > 84) return;
    // Half the thumb's width is taken off so that its middle follows the pointer.
    const std::int32_t p = std::clamp(lx - tw / 2, track_x, 140 - tw);
    const auto offset =
        static_cast<std::int32_t>(static_cast<std::int64_t>(p - track_x) * (max - min) / track_range());
    // The value is rounded down to a whole number of steps counted from min. For 0 to 100 by 10,
    // 37 pixels along a travel of 75 gives 49, which becomes 40.
    set_value(min + offset - offset % step);
}

void SliderGump::mouse_up(std::int32_t, std::int32_t lx, std::int32_t ly) {
    const std::int32_t now = part_at(lx, ly);
    // Each button acts on release, and then if the pointer is still on the part that was pressed.
    // The thumb needs nothing here, as dragging has already set the value.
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
    // The pid may by now belong to no process, to one that is not a script or to one that has
    // ended, so each case is ruled out before the result is written.
    if (auto* script = process_as<UCProcess>(processes.kernel.get_process(waiting_pid));
        script && script->live()) {
        // The script gets the current value, cut to 16 bits, however the window was closed. The
        // callback below tells the cases apart and gets 0 unless the choice was accepted.
        script->retval = static_cast<std::uint16_t>(value);
        script->wake(static_cast<std::uint16_t>(value));
    }
    if (callback) callback(accepted ? value : 0);
}

}  // namespace vr
