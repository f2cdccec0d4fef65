// The options page of the menu book: every option row, built-in and registered, laid out under its
// section over as many spreads as needed, changed by pointer, keys and wheel, and saved at once.
#include <algorithm>
#include <map>

#include "gamedata/font.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gamedata/text_draw_log.h"
#include "gamedata/text_layout.h"
#include "gumps/key_codes.h"
#include "gumps/menu_gump.h"
#include "world/world_screen.h"
#include "world/world_settings.h"

namespace vr {
namespace {

constexpr std::int32_t row_font = 4;
constexpr std::int32_t heading_font = 9;
constexpr std::uint8_t highlight = 162;
constexpr std::int32_t volume_steps = 9;
constexpr std::int32_t max_volume = 255;
constexpr std::int32_t max_text_speed = 9;
// A corner tab's words are kept to this width.
constexpr std::int32_t kTabWidth = 60;
constexpr char help_text[] = "Click or Enter: change~Esc: back to the menu";
// A row's label starts this far in from the page's left edge and its value ends this far in from
// the right, at least this far apart when they share a line.
constexpr std::int32_t kLabelInset = 3, kValueInset = 3, kValueGap = 8;
// Used until the book's picture yields better ones. Here the `w` and `h` of a TextArea hold the
// far corner, not a size; `text_area_of` turns them into sizes.
constexpr TextArea default_page[2] = {{35, 4, 142, 138}, {156, 4, 267, 138}};  // x0, y0, x1, y1

// Gives a section to rows that arrive without one. The key is the whole label with its colon, so a
// renamed label falls through to Extras.
const std::map<std::string, std::string>& section_table() {
    static const std::map<std::string, std::string> table = {
        {"Music:", "Sound"},          {"Sound FX:", "Sound"},        {"Avatar Steps:", "Sound"},
        {"Music Volume:", "Sound"},   {"Sound Volume:", "Sound"},    {"Text Speed:", "Game"},
        {"Animations:", "Game"},      {"Frame Skipping:", "Game"},   {"Speed Limiting:", "Game"},
        {"Autosave:", "Game"},        {"Controls:", "Controls"},     {"Move Assist:", "Controls"},
        {"Easy Ledges:", "Controls"}, {"Click Text:", "Controls"},   {"Smooth Scroll:", "Display"},
        {"Zoom:", "Display"},         {"Companions:", "Party"},      {"Party Bar:", "Party"},
        {"Debug Mode:", "Extras"}};
    return table;
}

std::string on_off(bool on) {
    return on ? "On" : "Off";
}

// The two functions hold `value` by reference, so the setting must outlive the row. The step is
// ignored because either direction flips a switch, and kind 0 keeps the wheel from changing it.
OptionRow switch_row(const char* label, const char* section, bool& value) {
    OptionRow row;
    row.label = label;
    row.section = section;
    row.kind = 0;
    row.value = [&value] { return on_off(value); };
    row.change = [&value](std::int32_t) { value = !value; };
    return row;
}

// "(n)", built by appending: GCC 12 takes `"(" + std::to_string(n)` for an overlapping copy
// (-Wrestrict) where none can happen.
std::string bracketed(std::int32_t n) {
    std::string text = "(";
    text += std::to_string(n);
    text += ')';
    return text;
}

// Shows the volume as a step from 0 to 9 while the setting itself keeps the 0 to 255 scale.
OptionRow volume_row(const char* label, std::int32_t& volume) {
    OptionRow row;
    row.label = label;
    row.section = "Sound";
    row.kind = 2;
    row.value = [&volume] { return bracketed(volume_step(volume)); };
    row.change = [&volume](std::int32_t step) { volume = stepped_volume(volume, step); };
    return row;
}

// The text area of a page rectangle, both corners included.
TextArea text_area_of(const TextArea& r) {
    // Leaves 5 pixels at the left and right, 4 above and 3 below. The default left page, corners
    // (35, 4) and (142, 138), gives x 40, y 8, width 98 and height 128.
    return {r.x + 5, r.y + 4, r.w - r.x - 9, r.h - r.y - 6};
}

// Both ranges exclude their end, so ranges that merely touch do not overlap.
bool overlaps(std::int32_t a0, std::int32_t a1, std::int32_t b0, std::int32_t b1) {
    return a0 < b1 && b0 < a1;
}

}  // namespace

std::int32_t volume_step(std::int32_t volume) {
    // Adding 127 rounds to the nearest step: 128 gives 1279 / 255 = 5, while 127 gives 4.
    return (volume_steps * std::clamp(volume, 0, max_volume) + 127) / max_volume;
}

// Moves one step whatever the size of `step`, and stops at both ends. From 128, step 5, upward
// gives step 6, stored as 170; each stored value reads back as the step it was made from, so
// repeated changes do not stick.
std::int32_t stepped_volume(std::int32_t volume, std::int32_t step) {
    const std::int32_t n = std::clamp(volume_step(volume) + (step < 0 ? -1 : 1), 0, volume_steps);
    return max_volume * n / volume_steps;
}

// A row's position in this list is its identity: the highlight, the pressed target and
// `change_option` all hold it as a number. Rows that are not available therefore stay in the list,
// and the layout leaves them out. The list is built afresh on each call, with the built-in rows
// first.
std::vector<OptionRow> MenuGump::option_rows() {
    std::vector<OptionRow> rows;
    rows.push_back(switch_row("Music:", "Sound", settings.music));
    rows.push_back(volume_row("Music Volume:", settings.music_volume));
    rows.push_back(switch_row("Sound FX:", "Sound", settings.sfx));
    rows.push_back(volume_row("Sound Volume:", settings.sfx_volume));
    rows.push_back(switch_row("Avatar Steps:", "Sound", settings.steps));
    rows.push_back(switch_row("Animations:", "Game", settings.animations));
    OptionRow speed;
    speed.label = "Text Speed:";
    speed.section = "Game";
    speed.kind = 2;
    speed.value = [this] { return bracketed(settings.text_speed); };
    speed.change = [this](std::int32_t step) {
        const std::int32_t n = std::clamp(settings.text_speed, 0, max_text_speed) + (step < 0 ? -1 : 1);
        // Text speed goes round, unlike the volumes: 9 steps up to 0, and 0 steps down to 9. The
        // clamp above first brings a stored value from outside the range back into it.
        settings.text_speed = n > max_text_speed ? 0 : n < 0 ? max_text_speed : n;
    };
    rows.push_back(speed);
    rows.push_back(switch_row("Frame Skipping:", "Game", settings.frame_skip));
    rows.push_back(switch_row("Speed Limiting:", "Game", settings.speed_limit));
    OptionRow zoom;
    zoom.label = "Zoom:";
    zoom.section = "Display";
    zoom.kind = 1;
    zoom.value = [this] { return screen.zoom_text_hook ? screen.zoom_text_hook() : std::string("100%"); };
    zoom.change = [this](std::int32_t step) {
        if (screen.zoom_step_hook) screen.zoom_step_hook(step);
    };
    // With no step hook the row could change nothing, so it is kept off the page but still holds
    // its index.
    zoom.available = [this] { return static_cast<bool>(screen.zoom_step_hook); };
    rows.push_back(zoom);
    for (OptionRow& row : build_option_rows(option_roles)) {
        if (row.section.empty()) {
            const auto& table = section_table();
            const auto it = table.find(row.label);
            row.section = it == table.end() ? "Extras" : it->second;
        }
        // The wheel passes over rows of kind 0, so the controls row is given kind 1 to let the
        // wheel change it.
        if (row.label == "Controls:" && row.kind == 0) row.kind = 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Looks the row up in a fresh list, so `index` must come from the same order. An index out of
// range or a row with no change function does nothing, and nothing is saved then.
void MenuGump::change_option(std::int32_t index, std::int32_t step) {
    std::vector<OptionRow> rows = option_rows();
    if (index < 0 || index >= static_cast<std::int32_t>(rows.size()) || !rows[index].change) return;
    rows[index].change(step);
    settings.save_settings();
}

// Gives the area for text on the left page (side 0) or the right one, in the gump's own
// coordinates. For a drawn book the page edges are measured from the picture's pixels, with
// `default_page` as the fallback.
TextArea MenuGump::options_text_area(std::int32_t side) const {
    if (plain_book()) {
        // The plain book's two panels, within their frames.
        const std::int32_t half = w / 2;
        return text_area_of(side == 0 ? TextArea{3, 3, half - 4, h - 4} : TextArea{half + 3, 3, w - 4, h - 4});
    }
    // The measurement is kept between calls and shared by all menus, as the layout asks for it
    // many times. It is redone when the frame pointer changes; `done` is needed as well, since a
    // missing frame is null just like the starting value.
    static const ShapeFrame* analysed = nullptr;
    static TextArea pages[2] = {default_page[0], default_page[1]};
    static bool done = false;
    const ShapeFrame* f = gump_frame(book_shape, 0);
    if (!done || f != analysed) {
        done = true;
        analysed = f;
        pages[0] = default_page[0];
        pages[1] = default_page[1];
        if (f && f->width > 99 && f->height > 59) {
            const std::int32_t W = f->width;
            const std::int32_t H = f->height;
            auto px = [&](std::int32_t c, std::int32_t r) { return f->pixels[static_cast<std::size_t>(r * W + c)]; };
            std::array<std::int32_t, 256> counts{};
            // Counts the colours in a 48 by 48 patch around the middle of each page, to learn
            // which ones paper is made of.
            for (std::int32_t c0 : {W / 4, 3 * W / 4})
                for (std::int32_t r = H / 2 - 24; r <= H / 2 + 23; ++r)
                    for (std::int32_t c = c0 - 24; c <= c0 + 23; ++c)
                        if (r >= 0 && r < H && c >= 0 && c < W) ++counts[px(c, r)];
            std::array<bool, 256> page_colour{};
            // A colour counts as paper when it fills at least 8 of the 4608 sampled pixels, which
            // leaves out rare specks. Index 255 is not considered, so pixels of it count against a
            // page.
            for (int i = 0; i < 255; ++i) page_colour[static_cast<std::size_t>(i)] = counts[static_cast<std::size_t>(i)] > 7;
            // Grows a page outward from column `c`: first left and right to the nearest column
            // that is not paper, then up and down across the width just found. The columns must
            // come first, because the row test counts between `x0` and `x1`.
            auto find = [&](std::int32_t c, TextArea& out) {
                const std::int32_t r0 = H / 4;
                const std::int32_t r1 = 3 * H / 4 - 1;
                const std::int32_t k = r1 - r0 + 1;
                auto page_col = [&](std::int32_t col) {
                    std::int32_t n = 0;
                    for (std::int32_t r = r0; r <= r1; ++r) n += page_colour[px(col, r)];
                    // Nine tenths must be paper, in whole numbers: 90 of 100 rows pass and 89 do
                    // not. Columns are judged over the middle half of the height, so the book's
                    // top and bottom edges do not spoil them.
                    return 10 * n >= 9 * k;
                };
                // Stays at the picture's edge when no column on the way there fails.
                std::int32_t x0 = 0;
                for (std::int32_t col = c - 1; col >= 0; --col)
                    if (!page_col(col)) {
                        x0 = col + 1;
                        break;
                    }
                std::int32_t x1 = W - 1;
                for (std::int32_t col = c + 1; col < W; ++col)
                    if (!page_col(col)) {
                        x1 = col - 1;
                        break;
                    }
                auto page_row = [&](std::int32_t row) {
                    std::int32_t n = 0;
                    for (std::int32_t col = x0; col <= x1; ++col) n += page_colour[px(col, row)];
                    return 10 * n >= 9 * (x1 - x0 + 1);
                };
                std::int32_t y0 = 0;
                for (std::int32_t row = H / 2 - 1; row >= 0; --row)
                    if (!page_row(row)) {
                        y0 = row + 1;
                        break;
                    }
                std::int32_t y1 = H - 1;
                for (std::int32_t row = H / 2 + 1; row < H; ++row)
                    if (!page_row(row)) {
                        y1 = row - 1;
                        break;
                    }
                out = {x0, y0, x1, y1};
                return x1 - x0 >= 60 && y1 - y0 >= 60;
            };
            TextArea left;
            TextArea right;
            // Both pages must be found, or both defaults stay; a measured page is not paired with
            // a default one.
            if (find(W / 4, left) && find(3 * W / 4, right)) {
                pages[0] = left;
                pages[1] = right;
            }
        }
    }
    return text_area_of(pages[side == 0 ? 0 : 1]);
}

// Works in stages: rows are placed section by section over the pages, help goes into the free
// space at the foot, the corner tabs get their words, and last the lines are narrowed around
// corners and tabs and their text is cut to fit. In a line, `row` is an option index, -1 for a
// heading or -2 for help. Painting, keys and pointer each build it anew, so all see the same
// places.
OptionsLayout MenuGump::options_layout() {
    const Font& font = screen.font(row_font);
    const Font& heading_f = screen.font(heading_font);
    const std::int32_t row_h = font.height() + 3;
    const std::int32_t heading_h = heading_f.height() + 2;
    std::vector<OptionRow> rows = option_rows();
    std::vector<std::string> sections = {"Game", "Sound", "Controls", "Display", "Party"};
    // Sections unknown to the fixed list follow it in the order they are met, and Extras is kept
    // for the end.
    for (const OptionRow& row : rows)
        if (row.section != "Extras" && std::find(sections.begin(), sections.end(), row.section) == sections.end())
            sections.push_back(row.section);
    sections.push_back("Extras");

    // A page with a corner tab starts below the tab. Which right pages have one follows from the
    // number of pages, so the pages are laid out again until that number holds.
    OptionsLayout layout;
    std::int32_t known_pages = 1;
    // Three passes at most; if the number of pages has not settled by then, the last layout
    // stands.
    for (int pass = 0; pass < 3; ++pass) {
        layout = {};
        // Left pages have a tab from the second spread on, right pages have one on all but the
        // last spread. With 5 pages there are three spreads, so pages 1, 2, 3 and 4 have tabs and
        // page 0 has none.
        auto tab_page = [&](std::int32_t p) { return p % 2 == 0 ? p >= 2 : p / 2 < (known_pages + 1) / 2 - 1; };
        std::int32_t page_no = 0;
        TextArea area = options_text_area(0);
        std::int32_t y_at = area.y;
        std::int32_t page_top = area.y;
        std::int32_t bottom = area.y + area.h;
        auto next_page = [&] {
            ++page_no;
            area = options_text_area(page_no % 2);
            y_at = page_top = area.y;
            bottom = area.y + area.h;
            if (tab_page(page_no)) {
                const TextArea c = corner_rect(page_no % 2);
                // `page_top` moves along with `y_at`, so that a later test can tell a page with
                // nothing on it yet.
                y_at = page_top = std::max(area.y, c.y + c.h + 1);
            }
        };
        // Adds one line at `y_at` and moves `y_at` below it. The three last fields start empty and
        // are filled in later, so the caller must set them on `lines.back()` before placing
        // anything else.
        auto place = [&](std::int32_t row, const std::string& label, const std::string& value, std::int32_t height) {
            if (row >= 0 && page_no % 2 == 0 && page_no >= 2) {
                const TextArea c = corner_rect(0);
                if (overlaps(y_at, y_at + height, c.y, c.y + c.h) && overlaps(area.x, area.x + area.w, c.x, c.x + c.w))
                    y_at = c.y + c.h;
            }
            layout.lines.push_back({row, page_no, area.x, y_at, area.w, height, label, value, 0, {}, 0});
            y_at += height;
        };
        for (const std::string& section : sections) {
            std::vector<std::int32_t> members;
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (rows[i].section == section && rows[i].is_available()) members.push_back(static_cast<std::int32_t>(i));
            // A section with no available row gets no heading either.
            if (members.empty()) continue;
            const std::string heading = section == "Extras" ? "Extras & Debug" : section;
            // The pages a section goes on over are numbered, so that no two pages read alike.
            std::int32_t part = 1;
            const auto first_rows = static_cast<std::int32_t>(std::min<std::size_t>(members.size(), 2));
            // Keeps a heading together with its first two rows, or its only one. At the top of a
            // page it stays put, since turning again would only leave an empty page behind.
            if (y_at != page_top && bottom < y_at + heading_h + row_h * first_rows) next_page();
            place(-1, heading, {}, heading_h);
            for (std::int32_t index : members) {
                const OptionRow& row = rows[static_cast<std::size_t>(index)];
                const std::string value = row.value ? row.value() : std::string();
                // A label too long for the page wraps onto a second line, and a value with no room
                // beside the label's last line goes under it.
                const std::int32_t room = area.w - kLabelInset - kValueInset;
                std::vector<std::string> label_lines{row.label};
                if (font.text_width(row.label) > room) label_lines = wrap_lines(font, row.label, room);
                if (label_lines.empty()) label_lines.emplace_back();
                // Whatever a label has beyond its second line is dropped.
                if (label_lines.size() > 2) label_lines.resize(2);
                // On a page 98 wide the room is 92: a label line of 60 and a value of 24 just fit
                // with the gap of 8, and a value of 25 goes underneath.
                const bool value_beside =
                    value.empty() || font.text_width(label_lines.back()) + kValueGap + font.text_width(value) <= room;
                const auto lines = static_cast<std::int32_t>(label_lines.size()) + (value_beside ? 0 : 1);
                const std::int32_t pitch = font.line_spacing() + 1;
                const std::int32_t height = row_h + (lines - 1) * pitch;
                // A row is kept whole: if its lines do not all fit, it moves to the next page
                // under a numbered heading such as "Sound (2)".
                if (bottom < y_at + height) {
                    next_page();
                    place(-1, heading + " (" + std::to_string(++part) + ")", {}, heading_h);
                }
                place(index, label_lines.front(), value, height);
                if (label_lines.size() > 1) layout.lines.back().text2 = label_lines[1];
                // How far the value stands below the first label line: 0 on a row of one line, two
                // pitches under a label of two lines.
                layout.lines.back().value_dy = (lines - 1) * pitch;
            }
            y_at += 4;
        }
        layout.pages = page_no + 1;
        if (layout.pages == known_pages) break;
        known_pages = layout.pages;
    }

    // The help wraps to the narrower page, so that it is whole on either.
    const std::int32_t help_w = std::min(options_text_area(0).w, options_text_area(1).w) - 2 * kLabelInset;
    const std::vector<TextPage> help = layout_text(font, help_text, help_w, 200, false);
    const std::vector<std::string>& help_lines = help.front().lines;
    const std::int32_t line_h = font.line_spacing() + 1;
    for (std::int32_t k = 0; k <= (layout.pages + 1) / 2 - 1 && !help_lines.empty(); ++k) {
        // The help goes once on each spread, at the foot of the right page or, where that is too
        // full, of the left one. With fewer than 4 free pixels above it on both, the spread goes
        // without.
        for (std::int32_t p : {2 * k + 1, 2 * k}) {
            const TextArea a = options_text_area(p % 2);
            std::int32_t lowest = a.y;
            for (const OptionLine& line : layout.lines)
                if (line.page == p) lowest = std::max(lowest, line.y + line.h);
            const std::int32_t top = a.y + a.h - line_h * static_cast<std::int32_t>(help_lines.size());
            if (top < lowest + 4) continue;
            for (std::size_t i = 0; i < help_lines.size(); ++i)
                layout.lines.push_back({-2, p, a.x, top + line_h * static_cast<std::int32_t>(i), a.w, line_h,
                                        help_lines[i], {}, 0, {}, 0});
            break;
        }
    }

    const std::int32_t last_spread = (layout.pages + 1) / 2 - 1;
    // Each corner's tab names the first section that begins on the spread it turns to, or the one
    // that goes on there when none begins.
    auto first_heading = [&](std::int32_t spread_no) {
        // A tab is narrow: the last section goes by its first word.
        auto tab_words = [&](std::string name) {
            if (name == "Extras & Debug") name = "Extras";
            return fit_text(font, name, kTabWidth);
        };
        std::string going_on;
        for (const OptionLine& line : layout.lines) {
            if (line.page / 2 != spread_no || line.row != -1) continue;
            // A closing bracket marks a continued section: "Sound (2)" is remembered as "Sound"
            // and used only when no section begins on the spread.
            const std::size_t mark = line.text.ends_with(')') ? line.text.rfind(" (") : std::string::npos;
            if (mark == std::string::npos) return tab_words(line.text);
            if (going_on.empty()) going_on = line.text.substr(0, mark);
        }
        return tab_words(going_on);
    };
    // One entry for each spread; the first has no way back and the last no way on, so those stay
    // empty. The words must be taken before the loop below, which may shorten a heading and cut
    // off its number.
    layout.back_tab.assign(static_cast<std::size_t>(last_spread + 1), {});
    layout.next_tab.assign(static_cast<std::size_t>(last_spread + 1), {});
    for (std::int32_t k = 0; k <= last_spread; ++k) {
        if (k > 0) layout.back_tab[static_cast<std::size_t>(k)] = first_heading(k - 1);
        if (k < last_spread) layout.next_tab[static_cast<std::size_t>(k)] = first_heading(k + 1);
    }
    for (OptionLine& line : layout.lines) {
        const bool left_later = line.page % 2 == 0 && line.page >= 2;
        const bool right_earlier = line.page % 2 == 1 && line.page / 2 < last_spread;
        if (left_later || right_earlier) {
            const std::int32_t side = left_later ? 0 : 1;
            const TextArea c = corner_rect(side);
            const ShapeFrame* f = gump_frame(corner_shape, static_cast<std::uint32_t>(side));
            // `lo` and `hi` gather the leftmost and rightmost blocked column beside this line;
            // `hi` still at -1 means nothing is in the way.
            std::int32_t lo = 1 << 30;
            std::int32_t hi = -1;
            const std::string& tab = (side == 0 ? layout.back_tab : layout.next_tab)[static_cast<std::size_t>(line.page / 2)];
            const TextArea t = tab_label_rect(side, tab);
            if (t.w > 0 && overlaps(line.y, line.y + line.h, t.y, t.y + t.h)) {
                lo = t.x;
                hi = t.x + t.w - 1;
            }
            for (std::int32_t r = std::max(line.y, c.y); r < std::min(line.y + line.h, c.y + c.h); ++r)
                for (std::int32_t col = 0; col < c.w; ++col) {
                    // Only solid pixels of the corner block a line, so text may run into the
                    // transparent part of its rectangle. Without a picture the whole rectangle
                    // blocks.
                    const bool solid = !f || f->pixels[static_cast<std::size_t>((r - c.y) * f->width + col)] !=
                                                 ShapeFrame::transparent;
                    if (!solid) continue;
                    lo = std::min(lo, c.x + col);
                    hi = std::max(hi, c.x + col);
                }
            if (hi >= 0 && hi >= line.x && lo < line.x + line.w) {
                // On a left page the line begins 3 pixels past the obstacle and keeps its right
                // edge: x 40 and width 98 with `hi` 50 become x 53 and width 85. On a right page
                // it keeps its start and ends short of the obstacle.
                if (left_later) {
                    const std::int32_t right_edge = line.x + line.w;
                    line.x = hi + 3;
                    line.w = std::max(0, right_edge - (hi + 3));
                } else {
                    line.w = std::max(0, lo - line.x - 2);
                }
            }
        }
        if (line.row == -1) {
            line.text = fit_text(heading_f, line.text, line.w);
        } else if (line.row == -2) {
            line.text = fit_text(font, line.text, line.w);
        } else if (line.value_dy > 0) {
            const std::int32_t room = line.w - kLabelInset - kValueInset;
            line.text = fit_text(font, line.text, room);
            // An offset of one pitch has two causes, a value on the second label line or a value
            // under a label of one line, and `text2` tells them apart. When they share the line,
            // the label gives up the value's width and the gap.
            const bool beside = !line.text2.empty() && line.value_dy == font.line_spacing() + 1 &&
                                font.text_width(line.text2) + kValueGap + font.text_width(line.value) <= room;
            line.text2 = fit_text(font, line.text2, beside ? room - font.text_width(line.value) - kValueGap : room);
            line.value = fit_text(font, line.value, room);
            line.value_x = line.x + line.w - kValueInset - font.text_width(line.value);
        } else {
            const std::int32_t wl = font.text_width(line.text);
            const std::int32_t room = line.w - kLabelInset - kValueInset;
            std::int32_t wv = font.text_width(line.value);
            if (room < wl + wv + kValueGap) {
                // A value is promised two fifths of the room, or its own width if that is less,
                // and more if the label leaves more. With room 92, label 70 and value 40 it may
                // take 36, and the label is then cut to what remains.
                line.value = fit_text(font, line.value, std::max(std::min((2 * room) / 5, wv), room - wl - kValueGap));
                wv = font.text_width(line.value);
            }
            line.text = fit_text(font, line.text, wv == 0 ? room : room - wv - kValueGap);
            line.value_x = line.x + line.w - kValueInset - wv;
        }
    }
    return layout;
}

// Drops characters from the end until the text and a full stop fit; spaces, stops and colons left
// at the cut go too, so "Smooth Scroll:" may become "Smooth." but not "Smooth .". Text that fits
// comes back unchanged, and the result is empty when not even one character and the stop fit.
std::string fit_text(const Font& font, const std::string& text, std::int32_t width) {
    if (width < 1) return {};
    if (font.text_width(text) <= width) return text;
    report_text_cut(text);
    std::string t = text;
    while (!t.empty()) {
        t.pop_back();
        while (!t.empty() && (t.back() == ' ' || t.back() == '.' || t.back() == ':')) t.pop_back();
        if (t.empty()) return {};
        if (font.text_width(t + ".") <= width) return t + ".";
    }
    return {};
}

void MenuGump::paint_options(Surface8& surface) {
    const OptionsLayout layout = options_layout();
    const std::int32_t last_spread = (layout.pages + 1) / 2 - 1;
    // The number of pages can shrink between two paints, for example when a row stops being
    // available, so the spread is brought back into range before it indexes the tabs.
    options_spread = std::clamp(options_spread, 0, last_spread);
    if (options_spread > 0) draw_corner(surface, 0);
    if (options_spread < last_spread) draw_corner(surface, 1);
    const Font& font = screen.font(row_font);
    for (std::int32_t side = 0; side < 2; ++side) {
        const std::string& tab = (side == 0 ? layout.back_tab : layout.next_tab)[static_cast<std::size_t>(options_spread)];
        const TextArea t = tab_label_rect(side, tab);
        if (t.w > 0) draw_text(surface, font, t.x, t.y, tab);
    }
    const Font& heading_f = screen.font(heading_font);
    for (const OptionLine& line : layout.lines) {
        if (line.page / 2 != options_spread) continue;
        const TextArea a = options_text_area(line.page % 2);
        // Clipping and filling take surface positions, so the gump's own `x` and `y` are added to
        // the line's. The clip holds long text to its page.
        surface.set_clip(x + a.x, y + a.y, a.w, a.h);
        if (line.row == -2) {
            draw_text(surface, font, line.x + (line.w - font.text_width(line.text)) / 2, line.y, line.text);
        } else if (line.row == -1) {
            draw_text(surface, heading_f, line.x + (line.w - heading_f.text_width(line.text)) / 2, line.y, line.text);
        } else {
            // One pixel less than the row's height keeps the bar clear of the row below.
            if (line.row == highlighted_row) surface.fill_rect(x + line.x, y + line.y, line.w, line.h - 1, highlight);
            // Centres the block of text lines in the row. The row is the block plus 3 pixels high,
            // so the text starts 1 pixel down.
            const std::int32_t top = line.y + (line.h - line.value_dy - font.height()) / 2;
            draw_text(surface, font, line.x + kLabelInset, top, line.text);
            if (!line.text2.empty()) draw_text(surface, font, line.x + kLabelInset, top + font.line_spacing() + 1, line.text2);
            draw_text(surface, font, line.value_x, top + line.value_dy, line.value);
        }
    }
    // The clip would otherwise stay on the last page for whatever is drawn next.
    surface.set_clip(0, 0, surface.width(), surface.height());
}

// Tests the narrowed lines of the open spread, so a point on a corner beside a row does not hit
// it. Headings, help and empty space give -1.
std::int32_t MenuGump::option_row_at(std::int32_t lx, std::int32_t ly) {
    for (const OptionLine& line : options_layout().lines)
        if (line.row >= 0 && line.page / 2 == options_spread && lx >= line.x && lx < line.x + line.w &&
            ly >= line.y && ly < line.y + line.h)
            return line.row;
    return -1;
}

// Moves the highlight and opens the spread the row is on, so the two stay together. A negative
// `row` takes the first row laid out; one that is not laid out changes nothing.
void MenuGump::select_option_row(std::int32_t row) {
    for (const OptionLine& line : options_layout().lines) {
        if (line.row < 0 || (row >= 0 && line.row != row)) continue;
        highlighted_row = line.row;
        options_spread = line.page / 2;
        return;
    }
}

void MenuGump::turn_options_spread(std::int32_t step) {
    const OptionsLayout layout = options_layout();
    const std::int32_t last_spread = (layout.pages + 1) / 2 - 1;
    const std::int32_t next = std::clamp(options_spread + step, 0, last_spread);
    if (next == options_spread) return;
    options_spread = next;
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (const OptionLine& line : layout.lines)
        if (line.row >= 0 && line.page / 2 == next) {
            if (first < 0) first = line.row;
            last = line.row;
        }
    // Going forward lands on the first row of the new spread and going back on the last. A spread
    // without rows leaves the highlight where it was.
    if (first >= 0) highlighted_row = step >= 0 ? first : last;
}

// Works on the rows in the order they are laid out, which can differ from their index order and
// leaves out unavailable ones. It returns true for unused keys as well.
bool MenuGump::options_key(std::int32_t key) {
    std::vector<std::int32_t> list;
    for (const OptionLine& line : options_layout().lines)
        if (line.row >= 0) list.push_back(line.row);
    if (list.empty()) return true;
    const auto at = std::find(list.begin(), list.end(), highlighted_row);
    // The highlight may be unset or on a row no longer shown. Left and right then turn the spread
    // instead of changing a value, and Enter does nothing.
    const bool found = at != list.end();
    const auto n = static_cast<std::int32_t>(list.size());
    const std::int32_t p = found ? static_cast<std::int32_t>(at - list.begin()) : -1;
    if (key == keys::enter || key == ' ') {
        if (found) change_option(highlighted_row, 1);
    } else if (key == keys::right) {
        if (found)
            change_option(highlighted_row, 1);
        else
            turn_options_spread(1);
    } else if (key == keys::left) {
        if (found)
            change_option(highlighted_row, -1);
        else
            turn_options_spread(-1);
    } else if (key == keys::up) {
        // Goes round at the ends. Adding `n` keeps the remainder from being negative: with five
        // rows, up from position 0 gives 4.
        select_option_row(list[found ? (p + n - 1) % n : n - 1]);
    } else if (key == keys::down) {
        select_option_row(list[found ? (p + 1) % n : 0]);
    } else if (key == keys::page_up) {
        turn_options_spread(-1);
    } else if (key == keys::page_down) {
        turn_options_spread(1);
    } else if (key == keys::home) {
        select_option_row(list.front());
    } else if (key == keys::end) {
        select_option_row(list.back());
    }
    return true;
}

// Changes the row under the pointer or, with none there, the highlighted one. Over a plain switch
// the wheel moves the highlight instead, as the up and down keys do.
void MenuGump::on_wheel(std::int32_t delta) {
    if (delta == 0 || page != MenuPage::options) return;
    const std::int32_t target = hovered_row >= 0 ? hovered_row : highlighted_row;
    const std::vector<OptionRow> rows = option_rows();
    if (target >= 0 && target < static_cast<std::int32_t>(rows.size()) && rows[static_cast<std::size_t>(target)].kind != 0) {
        highlighted_row = target;
        change_option(target, delta > 0 ? 1 : -1);
        return;
    }
    options_key(delta > 0 ? keys::up : keys::down);
}

// The words stand 2 pixels from the corner on its inner side, so the right tab's rectangle grows
// leftward with its text. An empty label gives an empty rectangle, which callers take as no tab.
TextArea MenuGump::tab_label_rect(std::int32_t side, const std::string& label) const {
    if (label.empty()) return {};
    const Font& font = screen.font(row_font);
    const TextArea c = corner_rect(side);
    const std::int32_t tw = font.text_width(label);
    const std::int32_t top = c.y + std::max(0, (c.h - font.height()) / 2);
    return side == 0 ? TextArea{c.x + c.w + 2, top, tw, font.height()} : TextArea{c.x - 2 - tw, top, tw, font.height()};
}

bool MenuGump::options_tab_hit(const OptionsLayout& layout, std::int32_t side, std::int32_t lx, std::int32_t ly) const {
    const std::vector<std::string>& tabs = side == 0 ? layout.back_tab : layout.next_tab;
    const auto at = static_cast<std::size_t>(options_spread);
    // The open spread may lie beyond a layout that has since shrunk. Empty words mean there is
    // nowhere to turn, so the corner does not react either.
    if (at >= tabs.size() || tabs[at].empty()) return false;
    const TextArea t = tab_label_rect(side, tabs[at]);
    return page_corner_hit(side, lx, ly) || (lx >= t.x && lx < t.x + t.w && ly >= t.y - 1 && ly <= t.y + t.h);
}

// Remembers what was pressed: 1 and 2 are the back and next tabs, 100 and up is a row's index plus
// 100, and 0 is nothing. The tabs are tested first and so win over a row they overlap.
void MenuGump::options_mouse_down(std::int32_t lx, std::int32_t ly) {
    const OptionsLayout layout = options_layout();
    if (options_tab_hit(layout, 0, lx, ly))
        pressed_target = 1;
    else if (options_tab_hit(layout, 1, lx, ly))
        pressed_target = 2;
    else if (const std::int32_t row = option_row_at(lx, ly); row >= 0)
        pressed_target = 100 + row;
    else
        pressed_target = 0;
}

// Acts only when the release lands on the target that was pressed, so dragging off cancels. The
// target is cleared first, whatever follows. Tabs answer to any button; on a row button 1 steps
// forward and button 3 back.
void MenuGump::options_mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    const std::int32_t t = pressed_target;
    pressed_target = 0;
    if (t == 1 || t == 2) {
        if (options_tab_hit(options_layout(), t - 1, lx, ly)) turn_options_spread(t == 1 ? -1 : 1);
    } else if (t >= 100 && option_row_at(lx, ly) == t - 100 && (button == 1 || button == 3)) {
        highlighted_row = t - 100;
        change_option(t - 100, button == 1 ? 1 : -1);
    }
}

}  // namespace vr
