/*
 * Supplies what an interface window does unless its kind overrides it: painting its picture,
 * testing a point against it, and saving its place and owner. A missing shape or frame comes back
 * as null, so nothing is drawn and a non-modal window is not hit. The default input handlers
 * accept a mouse press and refuse keys, text, taking and dropping.
 */
#include "world/gump.h"

#include "gamedata/game_data.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/surface8.h"
#include "world/world_objects.h"

namespace vr {

const ShapeFrame* Gump::gump_frame(std::uint32_t shape_index, std::uint32_t frame_index) const {
    const Shape* s = objects.game_data.gumps.shape(shape_index);
    return s ? s->frame(frame_index) : nullptr;
}

bool Gump::draw_gump_frame(Surface8& surface, std::uint32_t shape_index, std::uint32_t frame_index,
                           std::int32_t lx, std::int32_t ly, const RemapTable* remap) const {
    const ShapeFrame* f = gump_frame(shape_index, frame_index);
    if (!f) return false;
    // The frame's own offset is added because (lx, ly) names the picture's top-left corner: with x
    // 100, lx 5 and x_offset 3, draw_frame gets 108.
    surface.draw_frame(*f, x + lx + f->x_offset, y + ly + f->y_offset, false, nullptr, nullptr, remap);
    return true;
}

// Writes w and h only on success; a caller's earlier values survive a false result.
bool gump_shape_size(const WorldObjects& world, std::uint32_t shape, std::int32_t& w, std::int32_t& h) {
    const Shape* s = world.game_data.gumps.shape(shape);
    const ShapeFrame* f = s ? s->frame(0) : nullptr;
    if (!f) return false;
    w = f->width;
    h = f->height;
    return true;
}

void Gump::paint(Surface8& surface) {
    if (shape != 0) draw_gump_frame(surface, shape, frame, 0, 0);
}

bool Gump::hit_test(std::int32_t lx, std::int32_t ly) {
    if (modal) return true;
    if (shape == 0) return lx >= 0 && lx < w && ly >= 0 && ly < h;
    const ShapeFrame* f = gump_frame(shape, frame);
    // The bounds are the frame's, not w and h, and must be checked before the pixel index below is
    // formed.
    if (!f || lx < 0 || ly < 0 || lx >= f->width || ly >= f->height) return false;
    // Pixels lie row by row: in a frame 10 wide, point (3, 2) is pixel 2 * 10 + 3 = 23.
    return f->pixels[static_cast<std::size_t>(ly) * static_cast<std::size_t>(f->width) +
                     static_cast<std::size_t>(lx)] != ShapeFrame::transparent;
}

bool Gump::mouse_down(std::int32_t, std::int32_t, std::int32_t) {
    return true;
}
void Gump::mouse_up(std::int32_t, std::int32_t, std::int32_t) {}
void Gump::click(std::int32_t, std::int32_t, std::int32_t) {}
void Gump::double_click(std::int32_t, std::int32_t, std::int32_t) {}
void Gump::mouse_move(std::int32_t, std::int32_t) {}
std::string Gump::hover_text(std::int32_t, std::int32_t) {
    return {};
}
bool Gump::key_down(std::int32_t, std::int32_t) {
    return false;
}
bool Gump::text_input(const std::string&) {
    return false;
}
std::uint16_t Gump::item_at(std::int32_t, std::int32_t) {
    return 0;
}
bool Gump::can_take(std::uint16_t) {
    return false;
}
std::int32_t Gump::drag_over(std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return 0;
}
void Gump::drag_leave() {}
bool Gump::drop(std::uint16_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    return false;
}
void Gump::on_close() {}
bool Gump::item_screen_pos(std::uint16_t, std::int32_t&, std::int32_t&) {
    return false;
}

void Gump::save(SaveWriter& out) const {
    // A negative position survives the unsigned cast: -5 is stored as 4294967291 and load casts it
    // back to -5.
    out.put_u32(static_cast<std::uint32_t>(x));
    out.put_u32(static_cast<std::uint32_t>(y));
    out.put_u16(owner);
}

bool Gump::load(SaveReader& in) {
    x = static_cast<std::int32_t>(in.read_u32());
    y = static_cast<std::int32_t>(in.read_u32());
    owner = in.read_u16();
    // Checked once after all reads, so the fields are already overwritten when this returns false.
    return !in.bad();
}

}  // namespace vr
