// The help pages: the bindings of mouse, keyboard and controller, the settings and the copy played.
#include "gamemode/help_pages.h"

#include <algorithm>
#include <cstdio>

#include "gamedata/font.h"
#include "gamedata/game_copy.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gamemode/command_executor.h"
#include "gamemode/game_mode.h"
#include "gamemode/key_bindings.h"
#include "gamemode/pad_bindings.h"
#include "gamemode/pointer_bindings.h"
#include "gamedata/game_data.h"
#include "world/world.h"

namespace vr {

namespace {

// The page's text lies between x 8 and 313 and above the frame's foot; the description column starts
// at x 88 unless a key is wider, and keys take at most about two fifths of the page.
constexpr std::int32_t kKeyX = 8, kDescriptionX = 88, kTitleTop = 7, kTextRight = 313, kTextBottom = 193;
// kWidestKeyColumn limits the x where descriptions start, not the width of a key. With the column
// at its limit of 130, keys wrap within 130 - 6 - 8 = 116 pixels.
constexpr std::int32_t kColumnGap = 6, kWidestKeyColumn = 130;
// Measuring in pages() and drawing in draw() must use the same font, or the page breaks would not
// match the lines drawn.
constexpr std::int32_t kHelpFont = 1;

// The Mouse section's notes after the pointer's table: what the movement assist and the Responsive
// controls add to walking and jumping.
const HelpRow kMovementNotes[] = {
    {"", ""},
    {"Movement assist", "pushing at a doorway or a narrow path lines him up"},
    {"", "(Responsive): walking never takes him into water, lava"},
    {"", "or a deadly drop - jump to do that on purpose."},
    {"Jumps", "(Responsive) Space / X jump forward; a jump that"},
    {"", "would land in water or a drop lands on a safe platform"},
    {"", "within 30 degrees if there is one."},
    {"Hold jump", "(Responsive) climbs any ledge in reach (Easy Ledges:"},
    {"", "walks him to it, jump-grab-pull-up); catches falling ones."},
    {"Open doors", "(Responsive) do not block; a door opens even when he"},
    {"", "stands in its way, and never closes on anyone."},
};

// A blank row has no description either, so it does not count as a continuation and a page may end
// before it.
bool continues(const HelpRow& row) { return row.key.empty() && !row.description.empty(); }

// The row each page of `rows` ends before, with at most `budget` lines a page (`lines[i]` for row i);
// an entry is never split over two pages unless it alone fills a page.
std::vector<std::size_t> page_ends(const std::vector<HelpRow>& rows, const std::vector<std::int32_t>& lines,
                                   std::int32_t budget) {
    // Each end is the index one past a page's last row, and so also the index where the next page
    // starts.
    std::vector<std::size_t> ends;
    const std::size_t count = rows.size();
    for (std::size_t a = 0; a < count;) {
        // The first row is taken even when it alone exceeds the budget; without that the outer
        // loop would never advance.
        std::size_t e = a;
        std::int32_t used = 0;
        while (e < count && (e == a || used + lines[e] <= budget)) used += lines[e++];
        // If the next row continues an entry, the break moves back to where that entry starts.
        // With one-line rows A, B, b1, b2 and a budget of 3, e stops at 3, back walks to 1, and
        // the pages become A and B, b1, b2. If the walk reaches a + 1 and still finds a
        // continuation, the entry began at or before this page's first row, so e stays and the
        // entry is split.
        if (e < count) {
            std::size_t back = e;
            while (back > a + 1 && continues(rows[back])) --back;
            if (!continues(rows[back])) e = back;
        }
        ends.push_back(e);
        a = e;
    }
    // A section without rows still gets one empty page, which also keeps the page count the caller
    // divides by above zero.
    if (ends.empty()) ends.push_back(0);
    return ends;
}

// Cuts a section into as few pages as the budget allows, then evens them out, so that no page is
// left with a line or two of a section while the one before it is full.
void cut_into_pages(const std::string& name, const std::vector<HelpRow>& rows, const std::vector<std::int32_t>& lines,
                    std::int32_t budget, std::vector<HelpPage>& out) {
    // A zero or negative budget from the caller counts as one line a page.
    budget = std::max(budget, 1);
    std::vector<std::size_t> ends = page_ends(rows, lines, budget);
    std::int32_t total = 0;
    for (const std::int32_t l : lines) total += l;
    const auto pages = static_cast<std::int32_t>(ends.size());
    // Tries budgets upwards from the average, rounded up, and keeps the first that needs no more
    // pages than the full budget did. Twelve separate one-line rows with a budget of 10 first
    // split 10 and 2; the average is 6, which gives 6 and 6. If no smaller budget works, the first
    // cut stands.
    for (std::int32_t even = (total + pages - 1) / pages; even < budget; ++even) {
        std::vector<std::size_t> tried = page_ends(rows, lines, even);
        if (static_cast<std::int32_t>(tried.size()) <= pages) {
            ends = std::move(tried);
            break;
        }
    }
    std::size_t a = 0;
    for (const std::size_t e : ends) {
        out.push_back({name, std::vector<HelpRow>(rows.begin() + static_cast<std::ptrdiff_t>(a),
                                                  rows.begin() + static_cast<std::ptrdiff_t>(e))});
        a = e;
    }
    // A section that fits one page keeps its plain name as the title.
    if (ends.size() < 2) return;
    // The pages just added are the last ends.size() of out, so counting from the back leaves the
    // pages of earlier sections untouched.
    for (std::size_t i = 0; i < ends.size(); ++i)
        out[out.size() - ends.size() + i].title =
            name + " (" + std::to_string(i + 1) + "/" + std::to_string(ends.size()) + ")";
}

struct HelpSection {
    std::string name;
    std::vector<HelpRow> rows;
};

// Both build_help_pages overloads start from these sections, and their order here is the order of
// the pages. The rows for mouse, keyboard and controller come from the binding tables, so a
// changed binding shows up without an edit here.
std::vector<HelpSection> help_sections(const HelpState& state) {
    std::vector<HelpSection> sections;
    std::vector<HelpRow> mouse = help_rows_of(pointer_gestures());
    mouse.insert(mouse.end(), std::begin(kMovementNotes), std::end(kMovementNotes));
    sections.push_back({"Mouse", std::move(mouse)});
    sections.push_back({"Keyboard", help_rows_of(game_keys())});

    std::vector<HelpRow> controller = help_rows_of(game_pad_buttons());
    controller.push_back({"", ""});
    // The text goes in the key with no description, so it runs across the whole page and does not
    // widen the key column.
    controller.push_back(
        {state.controllers > 0 ? "Connected: " + state.controller_name : "No controller connected", ""});
    sections.push_back({"Controller", std::move(controller)});

    const auto on_off = [](bool on) { return std::string(on ? "on" : "off"); };
    sections.push_back({"Settings",
                        {
                            {"Controls", state.responsive ? "Responsive (instant clicks, turns, interrupts)"
                                                          : "Classic (the original's timing)"},
                            {"Smooth scroll", on_off(state.smooth_scroll)},
                            {"Click text", on_off(state.click_text)},
                            {"Move assist", state.movement_assist ? "on (Responsive only)" : "off"},
                            {"Zoom", std::to_string(state.zoom_percent) + "% (wheel, + / -, D-pad Up / Down)"},
                            {"", ""},
                            {"Change these in the options (O, or Esc then Options).", ""},
                        }});

    std::vector<HelpRow> about = {{"U8 Lumen Arch", "an engine for Ultima VIII: Voren"},
                                  {"Your copy", state.copy_description}};
    // The empty key makes this a continuation of "Your copy", which keeps the two rows together
    // when pages are cut.
    if (!state.copy_known) about.push_back({"", "Extras made for other data are off."});
    sections.push_back({"About", std::move(about)});
    return sections;
}

// The title line of a page, its page number and count given.
std::string help_title(std::int32_t number, std::int32_t count, const std::string& title) {
    // snprintf cuts a title that does not fit in 128 bytes, including the closing zero, instead of
    // writing past the buffer.
    char text[128];
    std::snprintf(text, sizeof text, "Help %d/%d: %s     (click or Right: next page; any other key closes)", number,
                  count, title.c_str());
    return text;
}

// Rows without a description are skipped because they span the page; a long sentence among them
// would otherwise push the description column to its limit. Measuring all sections together keeps
// that column at one x on every page.
std::int32_t widest_key(const Font& font, const std::vector<HelpSection>& sections) {
    std::int32_t widest = 0;
    for (const HelpSection& section : sections)
        for (const HelpRow& row : section.rows)
            if (!row.description.empty()) widest = std::max(widest, font.text_width(row.key));
    return widest;
}

}  // namespace

HelpLayout help_layout(const Font& font, std::int32_t widest_key) {
    HelpLayout l;
    // The longest title a page can have sets where the rows begin.
    const std::int32_t title_lines = static_cast<std::int32_t>(
        std::max<std::size_t>(wrap_lines(font, help_title(88, 88, "Controller (8/8)"), kTextRight - kKeyX).size(), 1));
    l.rows_top = kTitleTop + lines_height(font, title_lines) + 4;
    // The extra pixel matches the line gap of 1 that draw() uses. The minimum of 1 keeps the
    // division below from dividing by zero.
    l.line_step = std::max(font.line_spacing() + 1, 1);
    // A widest key of 60 pixels gives 74, raised to 88; one of 90 gives 104; one of 130 gives 144,
    // lowered to 130, and such keys wrap.
    l.description_x = std::clamp(kKeyX + widest_key + kColumnGap, kDescriptionX, kWidestKeyColumn);
    // The last line needs only the font's height, not a full step, hence the + 1. With rows from y
    // 30, height 8 and step 10, 155 / 10 + 1 = 16 lines; the last starts at 180 and ends at 188,
    // above 193.
    l.lines_per_page = std::max((kTextBottom - l.rows_top - font.height()) / l.line_step + 1, 1);
    return l;
}

// The wrap widths here must equal the box widths in HelpScreen::draw, or rows would overlap or
// lose text.
std::int32_t help_row_lines(const Font& font, const HelpLayout& layout, const HelpRow& row) {
    if (row.description.empty())
        return std::max<std::int32_t>(static_cast<std::int32_t>(wrap_lines(font, row.key, kTextRight - kKeyX).size()), 1);
    const std::size_t key = wrap_lines(font, row.key, layout.description_x - kColumnGap - kKeyX).size();
    const std::size_t description = wrap_lines(font, row.description, kTextRight - layout.description_x).size();
    // Key and description stand side by side, so the taller one sets the height; a blank row still
    // takes one line.
    return std::max<std::int32_t>(static_cast<std::int32_t>(std::max(key, description)), 1);
}

// Counts every row as one line, so no font is needed and wrapping is ignored.
std::vector<HelpPage> build_help_pages(const HelpState& state, std::int32_t rows_per_page) {
    std::vector<HelpPage> pages;
    for (const HelpSection& section : help_sections(state))
        cut_into_pages(section.name, section.rows, std::vector<std::int32_t>(section.rows.size(), 1), rows_per_page,
                       pages);
    return pages;
}

std::vector<HelpPage> build_help_pages(const HelpState& state, const Font& font) {
    // The sections are gathered first because the layout depends on the widest key among all of
    // them.
    const std::vector<HelpSection> sections = help_sections(state);
    const HelpLayout layout = help_layout(font, widest_key(font, sections));
    std::vector<HelpPage> pages;
    for (const HelpSection& section : sections) {
        std::vector<std::int32_t> lines;
        for (const HelpRow& row : section.rows) lines.push_back(help_row_lines(font, layout, row));
        cut_into_pages(section.name, section.rows, lines, layout.lines_per_page, pages);
    }
    return pages;
}

// The pages are rebuilt from the running game's state on each call, so a changed setting or
// controller appears at the next drawing, and the page count may change with it.
std::vector<HelpPage> HelpScreen::pages() const {
    HelpState state;
    state.controllers = m_game.pad.active;
    state.controller_name = m_game.pad.name;
    state.responsive = m_game.world->controls_responsive;
    state.smooth_scroll = m_game.world->smooth_scroll;
    state.click_text = m_game.world->click_text;
    state.movement_assist = m_game.world->movement_assist;
    const ZoomLevel zoom =
        effective_zoom(m_game.world->zoom_step, m_game.view_geometry.scale, m_game.debug_tools.enabled());
    const ZoomFraction f = zoom_fraction(zoom.level, m_game.view_geometry.scale);
    // Whole-number division drops the remainder: 3/2 gives 150 and 2/3 gives 66. A zero
    // denominator falls back to 100.
    state.zoom_percent = f.den != 0 ? f.num * 100 / f.den : 100;
    state.copy_description = GameCopy::description();
    state.copy_known = GameCopy::is_known();
    return build_help_pages(state, m_game.world->font(kHelpFont));
}

std::int32_t HelpScreen::page_count() const {
    return static_cast<std::int32_t>(pages().size());
}

void HelpScreen::draw(Surface8& surface) {
    if (!m_colours) {
        // The parchment is picked once from the game's palette, from every colour it offers.
        const PaletteColours& palette = m_game.game_data().palette8;
        m_colours = {nearest_palette_index(palette, Rgb{96, 64, 32}, nullptr),
                     nearest_palette_index(palette, Rgb{222, 206, 160}, nullptr)};
    }
    // The second rectangle lies 2 pixels inside the first, which leaves the first colour visible
    // as a border.
    surface.fill_rect(4, 4, 312, 192, m_colours->first);
    surface.fill_rect(6, 6, 308, 188, m_colours->second);
    const std::vector<HelpPage> all = pages();
    if (all.empty()) return;
    // The page count may have shrunk since the page was chosen. The clamp would also turn -1 into
    // 0, so draw() is meant for an open help only.
    page = std::clamp(page, 0, static_cast<std::int32_t>(all.size()) - 1);
    const HelpPage& shown = all[static_cast<std::size_t>(page)];
    const Font& font = m_game.world->font(kHelpFont);
    // Taken over all pages rather than the one shown, this gives the same width that pages() used
    // to cut them, so the layout matches the page breaks.
    std::int32_t widest = 0;
    for (const HelpPage& p : all)
        for (const HelpRow& row : p.rows)
            if (!row.description.empty()) widest = std::max(widest, font.text_width(row.key));
    const HelpLayout layout = help_layout(font, widest);
    draw_text_box(surface, font, help_title(page + 1, static_cast<std::int32_t>(all.size()), shown.title),
                  {kKeyX, kTitleTop, kTextRight - kKeyX, layout.rows_top - kTitleTop});
    std::int32_t top = layout.rows_top;
    for (const HelpRow& row : shown.rows) {
        const std::int32_t lines = help_row_lines(font, layout, row);
        const std::int32_t h = lines_height(font, lines, 1);
        const std::int32_t key_w = row.description.empty() ? kTextRight - kKeyX : layout.description_x - kColumnGap - kKeyX;
        draw_text_box(surface, font, row.key, {.x = kKeyX, .y = top, .w = key_w, .h = h, .line_gap = 1});
        draw_text_box(surface, font, row.description,
                      {.x = layout.description_x, .y = top, .w = kTextRight - layout.description_x, .h = h, .line_gap = 1});
        // Advances by the same line count and step that the page budget was reckoned in.
        top += lines * layout.line_step;
    }
}

void HelpScreen::turn(std::int32_t step) {
    const std::int32_t count = std::max(page_count(), 1);
    // Adding count first keeps the remainder from going negative: on page 0 of 9, a step of -1
    // gives 8 % 9 = 8, the last page.
    page = (page + count + step) % count;
}

bool HelpScreen::event(const InputEvent& e) {
    if (page < 0) return false;
    switch (e.type) {
        case kInputButtonDown:
            // The left button turns the page; the other buttons close the help.
            if (e.button == kButtonLeft)
                turn(1);
            else
                page = -1;
            break;
        case kInputPointerMove:
            // The game's pointer keeps following the mouse while the help takes the events; a move
            // without a position leaves it where it was.
            if (e.x != kNoPosition) {
                m_game.pointer_x = e.x;
                m_game.pointer_y = e.y;
            }
            break;
        case kInputKeyDown:
            // Keys bound for the help run their command. Another key closes it, but only on a
            // fresh press, so the repeats of a key still held down do not.
            if (const KeyBinding* binding = running_key_binding(help_keys(), e))
                CommandExecutor(m_game).run(binding->command, {.key = &e});
            else if (!e.repeat)
                page = -1;
            break;
        default:
            break;
    }
    // Events not handled above are reported as taken too, so the caller can keep them from the
    // game beneath.
    return true;
}

}  // namespace vr
