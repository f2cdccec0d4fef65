/*
 * Runs a menu as a stack of pages, drawing the top one, and opens and closes it for the debug
 * tools. A page's filler builds its rows; refresh calls it and clamps the selection, so the row
 * list is replaced after activations and on ticks, and references into it do not outlive that.
 * Keyboard moves end in a scroll rule that keeps the selected row in view, while activation calls
 * the row's own functions. Closing only sets a flag, which the lookup of the open menu respects.
 */
#include "debug/debug_menu.h"

#include "gamedata/text_box.h"

#include <algorithm>
#include <cstdlib>

#include "debug/debug_tools.h"
#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/surface8.h"
#include "gumps/menu_gump.h"
#include "platform/input_event.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {

namespace {

// Typed numbers hold at most this many characters, a leading "-" included.
constexpr std::size_t kMaxTyped = 6;
// The value column's arrow areas at the right edge of a row.
constexpr std::int32_t kArrowArea = 35;
constexpr std::int32_t kHintColumn = 172;
// The least room between a label and its hint, and between the title and the closing hint.
constexpr std::int32_t kHintGap = 10, kTitleGap = 10;
constexpr std::int32_t kWheelRows = 3;

// Reads a typed number: an optional "-", then digits up to the first other character; 0 for none.
std::int32_t parse_typed(const std::string& typed) {
    // A lone "-" gives 0, and the six-character limit keeps the result between -99999 and 999999,
    // well inside 32 bits.
    return static_cast<std::int32_t>(std::strtol(typed.c_str(), nullptr, 10));
}

}  // namespace

// Starts with the root page alone. The rows must be built before move_selection(0), which steps
// off a heading at the top of the page.
DebugMenuGump::DebugMenuGump(WorldObjects& objects, WorldScreen& screen, DebugPage root)
    : Gump(objects, screen) {
    x = 10;
    y = 7;
    this->w = 300;
    h = 186;
    layer = 12;
    modal = true;
    blocking = true;
    draggable = false;
    cursor = 36;
    const PaletteColours& palette = objects.game_data.palette8;
    colour_back = nearest_menu_colour(palette, 40, 28, 16);
    colour_bar = nearest_menu_colour(palette, 100, 70, 30);
    colour_light = nearest_menu_colour(palette, 200, 160, 80);
    colour_edge = nearest_menu_colour(palette, 12, 8, 4);
    colour_title = nearest_menu_colour(palette, 70, 48, 24);
    pages.push_back(std::move(root));
    saved_selection.push_back(0);
    refresh();
    move_selection(0);
}

std::int32_t DebugMenuGump::row_height() const {
    const Font& font = screen.font(0);
    // The lower bound of 1 protects the divisions in visible_rows and row_at.
    return std::max(1, font.height() + font.line_adjustment() + 1);
}

std::int32_t DebugMenuGump::visible_rows() const {
    // A second title line takes its height from the rows: with rows 10 high and a line spacing of
    // 10, 156 / 10 shows 15 rows under a one-line title and 146 / 10 shows 14 under a two-line
    // one.
    return std::max(1, (rows_height - (rows_top() - title_height)) / row_height());
}

namespace {

std::string closing_hint(bool deeper) {
    return deeper ? "Esc back" : "F10, Esc: close";
}

}  // namespace

std::vector<std::string> DebugMenuGump::title_lines() const {
    const Font& font = screen.font(0);
    const bool deeper = pages.size() > 1;
    const std::string title = (deeper ? "< " : "") + pages.back().title;
    const std::int32_t room = w - 14;
    if (font.text_width(title) + kTitleGap + font.text_width(closing_hint(deeper)) <= room) return {title};
    std::vector<std::string> lines = wrap_lines(font, title, room);
    if (lines.size() > 2) lines.resize(2);
    return lines;
}

std::int32_t DebugMenuGump::rows_top() const {
    const std::int32_t extra = static_cast<std::int32_t>(title_lines().size()) - 1;
    return title_height + std::max(0, extra) * screen.font(0).line_spacing();
}

// Replaces the whole row list and leaves the scroll alone, so callers that change the page apply
// the scroll rule themselves. The selection may rest on a heading afterwards, since it is only
// clamped.
std::int32_t DebugMenuGump::refresh() {
    const DebugPage& page = pages.back();
    std::vector<DebugRow> built = page.rows ? page.rows() : std::vector<DebugRow>{};
    // A section title too long for a row wraps onto the rows below it, each a title of its own.
    const Font& font = screen.font(0);
    const std::int32_t room = w - 16;
    rows.clear();
    for (DebugRow& row : built) {
        if (!row.separator || font.text_width(row.label) <= room) {
            rows.push_back(std::move(row));
            continue;
        }
        for (std::string& line : wrap_lines(font, row.label, room)) {
            DebugRow part;
            part.separator = true;
            part.label = std::move(line);
            rows.push_back(std::move(part));
        }
    }
    const auto count = static_cast<std::int32_t>(rows.size());
    selection = count > 0 ? std::clamp(selection, 0, count - 1) : 0;
    return selection;
}

// Picks the first shown row. From scroll 0 the view moves just enough to bring the selection in at
// the bottom; once scrolled, a selection at or below the top row is put at the top instead. With
// 40 rows, none a heading, and 15 visible, going from row 14 to 15 gives scroll 1, and going on to
// 16 gives scroll 16.
void DebugMenuGump::apply_scroll_rule() {
    const auto count = static_cast<std::int32_t>(rows.size());
    const std::int32_t v = visible_rows();
    std::int32_t t = std::min(selection, scroll);
    if (selection >= scroll && t > 0) {
        t = selection;
        // Shows the heading above the selected row with it, when that heading is the row directly
        // before.
        if (selection > 0 && selection - 1 < count && rows[static_cast<std::size_t>(selection - 1)].separator) --t;
    }
    if (selection < t || selection > t + v - 1) t = selection - v + 1;
    // The end of the list stays at the bottom of the view: 40 rows with 15 visible never scroll
    // beyond 25.
    scroll = std::clamp(t, 0, std::max(count - v, 0));
}

// A step of one wraps around the ends and skips headings; other moves stop at the ends. A delta of
// 0 keeps a selectable row and otherwise looks further down first.
void DebugMenuGump::move_selection(std::int32_t delta) {
    const auto count = static_cast<std::int32_t>(rows.size());
    if (count == 0) return;
    auto is_separator = [&](std::int32_t i) { return rows[static_cast<std::size_t>(i)].separator; };
    selection = std::clamp(selection, 0, count - 1);
    if (delta == 1 || delta == -1) {
        std::int32_t s = selection;
        for (std::int32_t tries = 0; tries < count; ++tries) {
            // Adding count keeps the remainder from going negative: up from row 0 of 5 gives (0 -
            // 1 + 5) % 5 = 4.
            s = (s + delta + count) % count;
            if (!is_separator(s)) break;
        }
        if (!is_separator(s)) selection = s;
    } else {
        const std::int32_t target = std::clamp(selection + delta, 0, count - 1);
        const std::int32_t dir = delta < 0 ? -1 : 1;
        // Searches on in the direction of the jump, then back the other way. From row 3 a page up
        // aims at row 0; if that is a heading, the first search runs off the list and the second
        // can find row 1.
        std::int32_t found = -1;
        for (std::int32_t i = target; i >= 0 && i < count; i += dir)
            if (!is_separator(i)) {
                found = i;
                break;
            }
        if (found < 0)
            for (std::int32_t i = target; i >= 0 && i < count; i -= dir)
                if (!is_separator(i)) {
                    found = i;
                    break;
                }
        if (found >= 0) selection = found;
        selection = std::clamp(selection, 0, count - 1);
    }
    apply_scroll_rule();
}

bool DebugMenuGump::select_label(const std::string& prefix) {
    refresh();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].separator && rows[i].label.starts_with(prefix)) {
            selection = static_cast<std::int32_t>(i);
            apply_scroll_rule();
            return true;
        }
    return false;
}

void DebugMenuGump::push_page(DebugPage page) {
    // The old page's selection is stored in its own slot before the new slot is added; back()
    // reads it from there.
    saved_selection.back() = selection;
    pages.push_back(std::move(page));
    saved_selection.push_back(0);
    selection = 0;
    scroll = 0;
    typed.clear();
    message.clear();
    refresh();
    move_selection(0);
}

void DebugMenuGump::back() {
    typed.clear();
    message.clear();
    // The root page stays on the stack, so pages.back() remains valid until the closed menu is
    // removed.
    if (pages.size() <= 1) {
        closed = true;
        return;
    }
    pages.pop_back();
    saved_selection.pop_back();
    selection = saved_selection.back();
    // The page may have changed length meanwhile, so the rebuild clamps the restored selection
    // before the scroll is worked out; the scroll itself is not saved.
    refresh();
    apply_scroll_rule();
}

// Enter hands a typed number to the row's set if it has one and otherwise calls act(0); the arrows
// discard the number and act only on rows that show a value.
void DebugMenuGump::activate(std::int32_t delta) {
    if (selection < 0 || selection >= static_cast<std::int32_t>(rows.size())) return;
    // A copy: the action may rebuild the rows under it.
    const DebugRow row = rows[static_cast<std::size_t>(selection)];
    if (row.separator) return;
    bool acted = false;
    if (delta == -1 || delta == 1) {
        typed.clear();
        if (row.text && row.act) {
            row.act(delta);
            acted = true;
        }
    } else if (!typed.empty() && row.set) {
        const std::int32_t value = parse_typed(typed);
        typed.clear();
        row.set(value);
        refresh();
    } else {
        typed.clear();
        if (row.act) {
            row.act(0);
            acted = true;
        }
        if (row.close_after_enter) closed = true;
    }
    if (acted && !closed) refresh();
}

void DebugMenuGump::wheel(std::int32_t amount) {
    const auto count = static_cast<std::int32_t>(rows.size());
    const std::int32_t v = visible_rows();
    scroll = std::clamp(scroll + (amount > 0 ? -kWheelRows : kWheelRows), 0, std::max(count - v, 0));
    if (count == 0) return;
    // The selection is dragged along to stay in view: scrolling from 0 to 3 takes a selection of 1
    // to 3.
    if (selection < scroll) selection = scroll;
    if (selection > scroll + v - 1) selection = std::min(scroll + v - 1, count - 1);
    if (rows[static_cast<std::size_t>(selection)].separator) move_selection(1);
}

bool DebugMenuGump::selected_takes_number() const {
    return selection >= 0 && selection < static_cast<std::int32_t>(rows.size()) &&
           static_cast<bool>(rows[static_cast<std::size_t>(selection)].set);
}

bool DebugMenuGump::key_down(std::int32_t key, std::int32_t) {
    const auto count = static_cast<std::int32_t>(rows.size());
    switch (key) {
        case kKeyUp: move_selection(-1); break;
        case kKeyDown: move_selection(1); break;
        case kKeyLeft: activate(-1); break;
        case kKeyRight: activate(1); break;
        case kKeyEnter:
        case ' ': activate(0); break;
        case kKeyPageUp: move_selection(-visible_rows()); break;
        case kKeyPageDown: move_selection(visible_rows()); break;
        case kKeyHome:
            selection = 0;
            move_selection(0);
            break;
        case kKeyEnd:
            if (count > 0) {
                selection = count - 1;
                apply_scroll_rule();
            }
            break;
        case '-':
            if (typed.empty() && selected_takes_number()) typed = '-';
            break;
        case kKeyBackspace:
            if (typed.empty())
                back();
            else
                typed.pop_back();
            break;
        case kKeyEscape: back(); break;
        case kKeyF10: closed = true; break;
        default:
            if (key >= '0' && key <= '9' && selected_takes_number() && typed.size() < kMaxTyped)
                typed.push_back(static_cast<char>(key));
            break;
    }
    return true;
}

std::int32_t DebugMenuGump::row_at(std::int32_t ly) const {
    // Tested before the division, which rounds toward zero and would turn a point just above the
    // rows into the first row.
    if (ly < rows_top()) return -1;
    // With rows starting at 16, 10 high, and scroll 5, a point at 38 gives 5 + 22 / 10 = 7.
    const std::int32_t i = scroll + (ly - rows_top()) / row_height();
    const std::int32_t shown_end = std::min(scroll + visible_rows(), static_cast<std::int32_t>(rows.size()));
    return i < shown_end ? i : -1;
}

void DebugMenuGump::mouse_move(std::int32_t lx, std::int32_t ly) {
    if (lx < 0 || lx >= w || ly < 0 || ly >= h) return;
    const std::int32_t i = row_at(ly);
    // The scroll rule is left out, so the view does not shift under a moving pointer.
    if (i >= 0 && !rows[static_cast<std::size_t>(i)].separator) selection = i;
}

bool DebugMenuGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button == kButtonLeft) {
        if (lx < 0 || lx >= w || ly < 0 || ly >= h) {
            closed = true;
            return true;
        }
        const std::int32_t i = row_at(ly);
        if (i < 0 || rows[static_cast<std::size_t>(i)].separator) return true;
        selection = i;
        const DebugRow& row = rows[static_cast<std::size_t>(i)];
        std::int32_t delta = 0;
        // On a 300 wide menu 230 to 264 is the left arrow and 265 to 299 the right one; elsewhere,
        // and on rows without a value or action, the click counts as Enter.
        if (row.text && row.act && lx >= w - 2 * kArrowArea) delta = lx >= w - kArrowArea ? 1 : -1;
        // row must not be used after this call, which may replace the list it points into.
        activate(delta);
    } else if (button == kButtonRight) {
        back();
    }
    return true;
}

void DebugMenuGump::tick() {
    if (!closed) refresh();
}

void DebugMenuGump::paint(Surface8& s) {
    const Font& font = screen.font(0);
    const std::int32_t rh = row_height();
    const std::int32_t v = visible_rows();
    const std::int32_t fh = font.height();
    auto text_in = [&](std::int32_t left, std::int32_t right, std::int32_t top, const std::string& t, TextAlign align) {
        draw_text_box(s, font, t, {left, top, right - left, fh, align, TextFit::ellipsis});
    };
    s.fill_rect(x, y, w, h, colour_edge);
    s.fill_rect(x + 1, y + 1, w - 2, h - 2, colour_light);
    s.fill_rect(x + 2, y + 2, w - 4, h - 4, colour_edge);
    s.fill_rect(x + 3, y + 3, w - 6, h - 6, colour_back);
    s.fill_rect(x + 3, y + 3, w - 6, 11, colour_title);

    // The closing hint stands at the right end of the title bar; a title too long to share the bar
    // with it takes the bar (on two lines when it must), and the hint moves down beside the
    // footer's scroll marks.
    const std::string hint = closing_hint(pages.size() > 1);
    const std::vector<std::string> title = title_lines();
    const std::int32_t hint_w = font.text_width(hint);
    const bool hint_in_title = title.size() == 1 && font.text_width(title.front()) + kTitleGap + hint_w <= w - 14;
    // Room for two marks side by side: "^" is drawn at its left end and "v" at its right, so both
    // fit when rows are hidden at both ends.
    const std::int32_t marks = x + w - 7 - 2 * font.text_width("v") - 2;
    const std::int32_t footer_hint_left = marks - 6 - hint_w;
    const std::int32_t top = rows_top();
    if (top > title_height) s.fill_rect(x + 3, y + 3 + 11, w - 6, top - title_height, colour_title);
    if (hint_in_title) {
        text_in(x + 7, x + w - 7 - hint_w - kTitleGap, y + 4, title.front(), TextAlign::left);
        text_in(x + w - 7 - hint_w, x + w - 7, y + 4, hint, TextAlign::left);
    } else {
        for (std::size_t i = 0; i < title.size(); ++i)
            text_in(x + 7, x + w - 7, y + 4 + static_cast<std::int32_t>(i) * font.line_spacing(), title[i],
                    TextAlign::left);
        text_in(footer_hint_left, marks - 6, y + h - 12, hint, TextAlign::left);
    }

    const auto count = static_cast<std::int32_t>(rows.size());
    const std::int32_t right = x + w - 9;
    // The hints of a page share one column: at its usual place, or right of the widest label that
    // has a hint beside it when that label reaches further, so that no label runs into its hint.
    std::int32_t hint_column = x + kHintColumn;
    // Runs over the whole page and not just the shown rows, so the column keeps its place while
    // the page scrolls.
    for (const DebugRow& row : rows)
        if (!row.separator && !row.hint.empty())
            hint_column = std::max(hint_column, x + 10 + font.text_width(row.label) + kHintGap);
    for (std::int32_t i = scroll; i < std::min(scroll + v, count); ++i) {
        const DebugRow& row = rows[static_cast<std::size_t>(i)];
        const std::int32_t r = y + top + (i - scroll) * rh;
        if (row.separator) {
            // A section title with its rule beside it, at half its height.
            text_in(x + 7, right, r, row.label, TextAlign::left);
            const std::int32_t rule_x = x + 7 + font.text_width(row.label) + 4;
            s.fill_rect(rule_x, r + fh / 2, x + w - 6 - rule_x, 1, colour_light);
            continue;
        }
        const bool selected = i == selection;
        if (selected) s.fill_rect(x + 5, r - 1, w - 10, rh, colour_bar);
        std::string value;
        if (selected && !typed.empty())
            value = typed + "_";
        else if (row.text)
            value = selected && row.act ? "< " + row.text() + " >" : row.text();
        // The value keeps the right end; the hotkey sits in its column, or further right after a long
        // label, and the label gives way to both.
        std::int32_t label_right = right;
        if (!value.empty()) {
            // Without a hint a long value may reach left of the hint column, up to the label.
            const std::int32_t value_floor =
                row.hint.empty() ? std::min(x + kHintColumn, x + 10 + font.text_width(row.label) + kHintGap)
                                 : x + kHintColumn;
            const std::int32_t value_left = std::max(value_floor, right - font.text_width(value));
            text_in(value_left, right, r, value, TextAlign::right);
            label_right = value_left - 6;
        }
        if (!row.hint.empty()) {
            const std::int32_t row_hint_w = font.text_width(row.hint);
            std::int32_t hint_x = hint_column;
            // A hint that would run into the value moves left, though not past the start of the
            // label; the label's room ends before it, and a longer label is cut with an ellipsis.
            if (hint_x + row_hint_w > label_right) hint_x = std::max(x + 10, label_right - row_hint_w);
            text_in(hint_x, label_right, r, row.hint, TextAlign::left);
            label_right = hint_x - kHintGap;
        }
        text_in(x + 10, label_right, r, row.label, TextAlign::left);
    }
    // Below the rule: the message, and at the right end marks for rows scrolled out of sight.
    s.fill_rect(x + 6, y + h - footer_height, w - 12, 1, colour_light);
    if (scroll > 0) text_in(marks, x + w - 7, y + h - 12, "^", TextAlign::left);
    if (scroll + v < count) text_in(marks, x + w - 7, y + h - 12, "v", TextAlign::right);
    // The message ends short of the marks, or of the closing hint when that stands in the footer.
    if (!message.empty())
        text_in(x + 7, (hint_in_title ? marks : footer_hint_left) - 4, y + h - 12, message, TextAlign::left);
}

// A menu marked closed but not yet purged is passed over, so a new one can open beside it.
DebugMenuGump* DebugTools::find_menu() const {
    for (const auto& g : screen.gumps.gumps)
        if (!g->closed)
            if (auto* menu = gump_as<DebugMenuGump>(g.get())) return menu;
    return nullptr;
}

void DebugTools::open_menu() {
    if (find_menu() || !enabled()) return;
    screen.gumps.add(std::make_unique<DebugMenuGump>(objects, screen, root_page()));
    log_line("debug menu opened");
}

void DebugTools::close_menu() {
    if (DebugMenuGump* menu = find_menu()) menu->closed = true;
}

// With the tools off and no menu open the lookup finds nothing and the page is dropped. With a
// menu already open the page goes on top of whatever it shows.
void DebugTools::open_page(const DebugPage& page) {
    open_menu();
    if (DebugMenuGump* menu = find_menu()) menu->push_page(page);
}

}  // namespace vr
