/*
 * Shows a text in a modal window, one or two pages at a time. The constructor picks the font and
 * text area for the reader type and lays the text out once; painting then draws from the stored
 * pages, starting at the page index. Keys, clicks and the automatic timer either move that index
 * by the type's step or mark the window closed. Single-page types close on the press itself, while
 * the others wait for the click.
 */
#include "gumps/reader_gump.h"

#include "gamedata/font.h"
#include "gamedata/surface8.h"
#include "world/world_screen.h"
#include "world/world_settings.h"

namespace vr {
namespace {

constexpr std::int32_t key_enter = 13;
constexpr std::int32_t key_escape = 27;
constexpr std::int32_t key_space = 32;
constexpr std::int32_t key_left = 258;
constexpr std::int32_t key_right = 259;
constexpr std::int32_t key_page_up = 260;
constexpr std::int32_t key_page_down = 261;
// Under --auto-ui a reader moves on after two seconds of world steps.
constexpr std::int32_t auto_step_ticks = 60;

}  // namespace

ReaderGump::ReaderGump(const WorldRoles& world, std::int32_t type, std::uint16_t item,
                       std::uint32_t gump_shape, const std::string& text)
    : Gump(world), reader_type(type), settings(world.settings) {
    shape = gump_shape;
    owner = item;
    layer = 12;
    modal = true;
    blocking = true;
    cursor = 36;
    if (!gump_shape_size(objects, gump_shape, w, h)) {
        w = 240;
        h = 140;
    }
    x = (320 - w) / 2;
    y = (200 - h) / 2;
    // The usual width leaves the 8 pixels on each side that draw_page keeps for centred text.
    // Below 57 it is fixed at 40, so a tiny picture can't give a zero or negative width: 56 gives
    // 40 and 57 gives 41.
    const std::int32_t narrow_width = w < 57 ? 40 : w - 16;
    switch (reader_type) {
        case book:
            font = 9;
            pages = layout_text(screen.font(font), text, 123, 129, true);
            break;
        case scroll:
            font = 9;
            pages = layout_text(screen.font(font), text, 204, 115, true);
            break;
        case gravestone:
            font = 11;
            pages = layout_text(screen.font(font), text, narrow_width, 0, false);
            break;
        default:
            font = 10;
            pages = layout_text(screen.font(font), text, narrow_width, 0, false);
            break;
    }
    if (pages.empty()) pages.emplace_back();
}

void ReaderGump::draw_page(Surface8& surface, std::size_t index, std::int32_t left, std::int32_t top,
                           bool centred) const {
    // A book with an odd number of pages ends with a blank right side: with 3 pages, the last
    // opening asks for indices 2 and 3.
    if (index >= pages.size()) return;
    const Font& f = screen.font(font);
    const TextPage& p = pages[index];
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        const std::int32_t baseline =
            top + f.y_offset() + static_cast<std::int32_t>(i) * (f.height() + f.line_adjustment());
        const std::int32_t lx = centred ? x + 8 + (w - f.text_width(p.lines[i]) - 16) / 2 : left;
        f.draw_text(surface, lx, baseline, p.lines[i]);
    }
}

void ReaderGump::paint(Surface8& surface) {
    if (!draw_gump_frame(surface, shape, 0, 0, 0)) surface.fill_rect(x, y, w, h, 0);
    const auto at = static_cast<std::size_t>(page);
    if (reader_type == book) {
        draw_page(surface, at, x + 9, y + 5, false);
        draw_page(surface, at + 1, x + 150, y + 5, false);
    } else if (reader_type == scroll) {
        draw_page(surface, at, x + 22, y + 29, false);
    } else if (at < pages.size()) {
        draw_page(surface, at, 0, y + (h - pages[at].height) / 2, true);
    }
}

void ReaderGump::forward_or_close() {
    // A book of 5 pages goes 0, 2, 4 and then closes, since 4 + 2 is not below 5.
    if (page + page_step() >= static_cast<std::int32_t>(pages.size()))
        closed = true;
    else
        page += page_step();
}

void ReaderGump::tick() {
    if (!settings.auto_ui) return;
    // The count runs on from the window's opening and is not reset by a manual page turn, so the
    // next automatic step may follow one closely.
    if (++auto_ticks % auto_step_ticks != 0) return;
    if (single_page())
        closed = true;
    else
        forward_or_close();
}

bool ReaderGump::mouse_down(std::int32_t, std::int32_t, std::int32_t) {
    if (single_page()) closed = true;
    return true;
}

void ReaderGump::click(std::int32_t, std::int32_t, std::int32_t) {
    if (!single_page()) forward_or_close();
}

void ReaderGump::double_click(std::int32_t, std::int32_t, std::int32_t) {
    closed = true;
}

bool ReaderGump::key_down(std::int32_t key, std::int32_t) {
    if (single_page()) {
        closed = true;
        return true;
    }
    const auto count = static_cast<std::int32_t>(pages.size());
    switch (key) {
        case key_enter:
        case key_space:
            forward_or_close();
            break;
        case key_escape:
            closed = true;
            break;
        case key_left:
        case key_page_up:
            // Unlike Enter and Space, the paging keys stop at the first and last pages and don't
            // close the window.
            if (page - page_step() >= 0) page -= page_step();
            break;
        case key_right:
        case key_page_down:
            if (page + page_step() < count) page += page_step();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace vr
