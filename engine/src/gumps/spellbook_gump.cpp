/*
 * Runs the two-page spellbook window: it lists the spells on offer, shows what casting each would
 * come to, and casts the selected one. layout() turns the spell list into pages and the visible
 * spread into entries, and painting, hit testing and the arrow keys work from those entries, so a
 * change of spread needs a new layout() before they are used. tick() also lays out again on each
 * step, which keeps the list current. The selection is held as a spell key, not as a pointer, so
 * it survives these rebuilds. Mouse and keyboard both end in cast_selected(), which closes the
 * book or leaves a refusal message for paint() to show until tick() has counted it down.
 */
#include "gumps/spellbook_gump.h"

#include "gamedata/text_box.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gumps/key_codes.h"
#include "gumps/plain_window.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_screen.h"
#include "world/world_settings.h"

namespace vr {

namespace {

constexpr std::int32_t left_column = 9;
constexpr std::int32_t right_column = 150;
constexpr std::int32_t column_width = 123;
constexpr std::int32_t body_font = 4;
constexpr std::int32_t title_font = 9;
constexpr std::int32_t key_g = 103;

// Tries indices 1 to 254 by squared RGB distance, so 0 and 255 are never the answer. The strict
// comparison keeps the lowest index on a tie.
std::int32_t nearest_colour(const PaletteColours& palette, std::int32_t r, std::int32_t g, std::int32_t b) {
    std::int32_t best = 1;
    std::int64_t best_distance = -1;
    for (std::int32_t i = 1; i <= 254; ++i) {
        const Rgb& c = palette[static_cast<std::size_t>(i)];
        const std::int64_t dr = c.r - r, dg = c.g - g, db = c.b - b;
        const std::int64_t d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// The words bring their own leading space: 1 with " cast" gives "1 cast", and 0 takes the plural
// form.
std::string plural(std::int32_t n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

// Mana is read as a signed 16-bit number, and a world without an avatar actor counts as 0.
std::int32_t mana_of(const WorldObjects& world) {
    const Item* item = world.objects.avatar_item();
    const Actor* avatar = item ? item->as_actor() : nullptr;
    return avatar ? static_cast<std::int16_t>(avatar->mana) : 0;
}

}  // namespace

SpellbookGump::SpellbookGump(const WorldRoles& world)
    : Gump(world), features(world.features), settings(world.settings) {
    shape = book_shape;
    layer = 12;
    modal = true;
    blocking = true;
    cursor = 36;
    // Both branches centre the window on a 320 by 200 screen; the fixed 280 by 140 size gives (320
    // - 280) / 2 = 20 and (200 - 140) / 2 = 30.
    if (gump_shape_size(objects, book_shape, w, h)) {
        x = (320 - w) / 2;
        y = (200 - h) / 2;
    } else {
        w = 280;
        h = 140;
        x = 20;
        y = 30;
    }
    const PaletteColours& palette = objects.game_data.palette8;
    for (std::size_t i = 0; i < 255; ++i) {
        const Rgb& c = palette[i];
        // The weights add up to 10, so light / 10 is a brightness from 0 to 255. A grey of 100 has
        // light 1000, which gives red 240 and 33 for the other two channels; from a brightness of
        // 108 up, red stays at 255.
        const std::int32_t light = 3 * c.r + 6 * c.g + c.b;
        const std::int32_t red = 2 * (light / 10) >= 215 ? 255 : 2 * (light / 10) + 40;
        const std::int32_t rest = light / 30;
        ink[i] = static_cast<std::uint8_t>(nearest_colour(palette, red, rest, rest));
    }
    // Index 255 maps to itself, and the extra slot 256 is no remap entry but the brown of the
    // lines around the selected spell.
    ink[255] = 255;
    ink[256] = static_cast<std::uint8_t>(nearest_colour(palette, 90, 60, 30));

    const std::int32_t h9 = screen.font(title_font).height();
    const std::int32_t h4 = screen.font(body_font).height();
    // An entry needs the name and two status lines, and at least 22 pixels. With fonts 10 and 7
    // high that is 25; a book 140 high leaves 140 - 1 - 10 - 7 - 14 = 108, which holds four such
    // rows, so per_page is 4.
    const std::int32_t row = h9 + 2 * h4 < 22 ? 22 : h9 + 2 * h4 + 1;
    per_page = (book_height() - 1 - h9 - h4 - 14) / row >= 4 ? 4 : 3;
    // The first layout() only serves to fill `pages`, and it divides by per_page, which must be
    // set by now. Once the first page with spells is found, the second call builds the entries of
    // its spread. Without spells the book stays on spread 0 with nothing selected.
    layout();
    for (std::size_t p = 0; p < pages.size(); ++p)
        if (!pages[p].spells.empty()) {
            spread = static_cast<std::int32_t>(p) / 2;
            selected = pages[p].spells.front()->key();
            break;
        }
    layout();
}

std::int32_t SpellbookGump::book_height() const {
    return std::max(72, h);
}

// The spread is clamped because the list may have shrunk since the last call. `selected` is left
// alone, so it can name a spell that is not on the visible spread.
void SpellbookGump::layout() {
    std::vector<const SpellRecord*> spells;
    if (features.spells) spells = features.spells->available_spells();
    pages.clear();
    for (std::int32_t school = 0; school < spell_school::count; ++school) {
        Page page{school, {}};
        for (const SpellRecord* s : spells) {
            if (s->school != school) continue;
            // A full page is pushed only when another spell of the school turns up: with four to a
            // page, five spells make pages of 4 and 1, and four spells make no blank page after
            // them.
            if (static_cast<std::int32_t>(page.spells.size()) == per_page) {
                pages.push_back(page);
                page.spells.clear();
            }
            page.spells.push_back(s);
        }
        // Runs for a school without spells too, so each school has at least one page and paint()
        // can say that it is empty.
        pages.push_back(page);
    }
    spread = std::clamp(spread, 0, std::max(0, spread_count() - 1));
    entries.clear();
    const std::int32_t h9 = screen.font(title_font).height();
    const std::int32_t h4 = screen.font(body_font).height();
    // The height between title and footer is shared out evenly. With a book 140 high, fonts 10 and
    // 7 high and four entries, 108 / 4 = 27, so the entries start at 17, 44, 71 and 98.
    const std::int32_t row = (book_height() - 1 - (h4 + h9 + 7) - 7) / per_page;
    for (std::int32_t side = 0; side < 2; ++side) {
        const std::int32_t p = spread * 2 + side;
        if (p >= static_cast<std::int32_t>(pages.size())) break;
        std::int32_t k = 0;
        for (const SpellRecord* s : pages[static_cast<std::size_t>(p)].spells)
            entries.push_back({s, p, side == 0 ? left_column : right_column, h9 + 7 + k++ * row, column_width, row});
    }
}

// Words the result of a cast check. The later rules overwrite the second line: a mana limit
// replaces "Not used up", and a spell that can't be cast shows its reason or nothing.
SpellbookGump::Status SpellbookGump::status_text(const SpellRecord& s, const CastCheck& q) const {
    Status st;
    st.greyed = !q.can_cast;
    const std::string mana = s.high_cost < 1 ? "no mana" : std::to_string(s.high_cost) + " mana";
    if (features.spells && features.spells->unlimited) {
        st.first = "Unlimited (debug)";
    } else {
        switch (s.school) {
            case spell_school::necromancy:
                st.first = plural(q.casts, " cast, ", " casts, ") + mana;
                break;
            case spell_school::theurgy:
                st.first = q.focus ? "Focus, " + mana : "No focus";
                // Without a focus the line is greyed even if the check says the spell can be cast.
                if (!q.focus) st.greyed = true;
                break;
            case spell_school::sorcery:
                // Only sorcery sets its own brief text, since only its first line has a detail in
                // brackets that can be dropped; elsewhere the brief text is the first line itself.
                st.first = st.brief = plural(q.casts, " cast", " casts");
                if (q.reagent_casts >= 1) st.first += " (" + std::to_string(q.reagent_casts) + " by reagents)";
                break;
            case spell_school::thaumaturgy:
                st.first = std::to_string(q.casts) + " charged";
                break;
            default:
                st.first = plural(q.casts, " scroll", " scrolls");
                if (s.index == 1) st.second = "Not used up";
                break;
        }
    }
    if (st.brief.empty()) st.brief = st.first;
    // Shown only when mana is the tighter limit: 5 casts with mana for 2 gives "Mana for 2". A
    // negative mana_casts sets no limit here.
    if (q.can_cast && q.mana_casts >= 0 && q.mana_casts < q.casts) st.second = "Mana for " + std::to_string(q.mana_casts);
    // A reason with the same words as the first line is dropped, so that the entry doesn't say it
    // twice.
    if (!q.can_cast) st.second = q.reason.empty() || q.reason == st.first ? "" : q.reason;
    return st;
}

void SpellbookGump::paint(Surface8& surface) {
    RemapTable remap{};
    for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = ink[i];
    if (picture_missing(*this, book_shape, 0, "spellbook")) {
        // Two pages side by side, as the book has them.
        draw_plain_panel(surface, objects, x, y, w / 2, h);
        // The right page takes the odd pixel: a width of 281 is split into 140 and 141.
        draw_plain_panel(surface, objects, x + w / 2, y, w - w / 2, h);
    } else {
        draw_gump_frame(surface, book_shape, 0, 0, 0);
    }
    const Font& title = screen.font(title_font);
    const Font& body = screen.font(body_font);
    const std::int32_t h9 = title.height();
    const std::int32_t h4 = body.height();
    const std::int32_t hh = book_height();
    for (std::int32_t side = 0; side < 2; ++side) {
        const std::int32_t p = spread * 2 + side;
        // An odd number of pages leaves the last spread without a right page.
        if (p >= static_cast<std::int32_t>(pages.size())) break;
        const Page& page = pages[static_cast<std::size_t>(p)];
        const std::int32_t column = x + (side == 0 ? left_column : right_column);
        const std::string name = spell_school_name(page.school);
        draw_text_box(surface, title, name,
                      {column, y + 5 - title.y_offset(), column_width, h9, TextAlign::centre, TextFit::ellipsis});
        if (page.spells.empty()) {
            const char* empty = page.school == spell_school::tempest  ? "The water spells are yet to come."
                                : page.school == spell_school::scrolls ? "No scrolls carried."
                                                                       : "No spells written here yet.";
            const std::int32_t top = y + h9 + 17 - body.y_offset();
            draw_text_box(surface, body, empty, {column, top, column_width, y + hh - 2 * h4 - 10 - top, TextAlign::centre});
        }
    }
    const std::int32_t footer = y + hh - h4 - 7 - body.y_offset();
    std::string left = spread > 0 ? "< " : "";
    // The maximum shown is twice the intelligence, read as signed and held at 0 or above, so 20
    // gives "/40".
    if (const Item* a = objects.objects.avatar_item(); a && a->as_actor())
        left += "Mana " + std::to_string(mana_of(objects)) + "/" +
                std::to_string(
                    2 * std::max<std::int32_t>(0, static_cast<std::int16_t>(a->as_actor()->intelligence)));
    draw_text_box(surface, body, left, {x + left_column, footer, column_width, h4, TextAlign::left, TextFit::ellipsis});
    std::string number = std::to_string(spread + 1);
    if (spread + 1 < spread_count()) number += " >";
    const std::int32_t number_width = body.text_width(number);
    draw_text_box(surface, body, number,
                  {x + right_column, footer, column_width, h4, TextAlign::right, TextFit::ellipsis});
    const bool showing_message = message_timer > 0;
    const std::string note = showing_message                                 ? message
                             : features.spells && features.spells->unlimited ? "Debug: infinite spells"
                                                                             : "Double-click to cast";
    // The note takes a second line above the footer rather than losing its end.
    const std::int32_t note_w = column_width - number_width - 4;
    const std::int32_t note_lines = std::min<std::int32_t>(static_cast<std::int32_t>(wrap_lines(body, note, note_w).size()), 2);
    // An empty note wraps to no lines, so it is counted as one here; otherwise its top would sink
    // below the footer line.
    const std::int32_t note_top = footer - (std::max(note_lines, 1) - 1) * body.line_spacing();
    draw_text_box(surface, body, note, {x + right_column, note_top, note_w, lines_height(body, note_lines)},
                  showing_message ? &remap : nullptr);

    for (const Entry& e : entries) {
        const SpellRecord& s = *e.spell;
        // Checked anew on each paint, so the status follows changes in mana and supplies without
        // being stored.
        const CastCheck q = features.spells ? features.spells->check_cast(s) : CastCheck{};
        const std::int32_t ex = x + e.x, ey = y + e.y;
        if (s.key() == selected) {
            surface.fill_rect(ex - 2, ey, e.w + 3, 1, ink[256]);
            surface.fill_rect(ex - 2, ey + e.h - 2, e.w + 3, 1, ink[256]);
        }
        if (const Shape* item_shape = objects.game_data.shapes.shape(s.item_shape))
            if (const ShapeFrame* f = item_shape->frame(static_cast<std::uint32_t>(s.item_frame))) {
                // The picture is clipped to a box 22 wide so that it can't run into the text. The
                // old clip is kept as edges but set_clip() takes a width and height, hence the
                // subtractions when it is put back.
                const ClipRect old = surface.clip();
                surface.set_clip(ex, ey + 1, 22, e.h - 3);
                // Centred in the box by the frame's size. A picture taller than the entry starts
                // one pixel down and loses its lower end to the clip.
                surface.draw_frame(*f, ex + 11 + f->x_offset - f->width / 2,
                                   ey + f->y_offset + std::max(1, (e.h - f->height) / 2), false);
                surface.set_clip(old.x0, old.y0, old.x1 - old.x0, old.y1 - old.y0);
            }
        const std::int32_t text_x = ex + 24, text_w = e.w - 24, top = ey + 1;
        draw_text_box(surface, title, s.name,
                      {text_x, top - title.y_offset(), text_w, h9, TextAlign::left, TextFit::ellipsis});
        const Status st = status_text(s, q);
        // The status wraps under the name as far as the entry has room; where the second line
        // would not fit below it, the first line drops its detail instead.
        const std::int32_t status_top = top + h9 - body.y_offset();
        const std::int32_t room = lines_in(body, ey + e.h - 2 - status_top);
        const std::int32_t second_lines = st.second.empty() ? 0 : 1;
        const auto wrapped = static_cast<std::int32_t>(wrap_lines(body, st.first, text_w).size());
        // One line for each text is granted even when `room` is smaller. With room for 2, a first
        // line that wraps to 2 and a second line present, 3 > 2 selects the brief text on one
        // line; with room for 3 the full text keeps both its lines.
        const bool whole = wrapped + second_lines <= std::max(room, 1 + second_lines);
        const std::string& first = whole ? st.first : st.brief;
        const std::int32_t first_lines = whole ? std::max(1, std::min(wrapped, room - second_lines)) : 1;
        const std::int32_t first_h = lines_height(body, first_lines);
        draw_text_box(surface, body, first,
                      {text_x, status_top, text_w, first_h, TextAlign::left,
                       first_lines > 1 ? TextFit::wrap : TextFit::ellipsis},
                      st.second.empty() && st.greyed ? &remap : nullptr);
        if (!st.second.empty()) {
            // A castable spell's remark stays plain, but "Mana for 0" is inked like a refusal.
            const bool plain = q.can_cast && q.mana_casts != 0;
            draw_text_box(surface, body, st.second,
                          {text_x, status_top + first_h, text_w, h4, TextAlign::left,
                           TextFit::ellipsis},
                          plain ? nullptr : &remap);
        }
    }
}

void SpellbookGump::tick() {
    ++frames;
    if (message_timer > 0) --message_timer;
    layout();
    // With auto_ui set, the book closes itself on the 61st tick.
    if (settings.auto_ui && frames > 60) closed = true;
}

// The result points into `entries` and is valid only until the next layout().
const SpellbookGump::Entry* SpellbookGump::entry_at(std::int32_t lx, std::int32_t ly) const {
    for (const Entry& e : entries)
        if (lx >= e.x && lx < e.x + e.w && ly >= e.y && ly < e.y + e.h) return &e;
    return nullptr;
}

void SpellbookGump::select_first() {
    selected = entries.empty() ? -1 : entries.front().spell->key();
}

// Past either end nothing changes, the selection included. layout() must come before
// select_first(), which takes its spell from the new entries.
void SpellbookGump::turn(std::int32_t step) {
    const std::int32_t next = spread + step;
    if (next < 0 || next >= spread_count()) return;
    spread = next;
    layout();
    select_first();
}

// `step` is -1 or 1. When the selected spell is not on this spread, `at` stays -1 and the search
// goes straight to the neighbouring spreads.
void SpellbookGump::move_selection(std::int32_t step) {
    std::int32_t at = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].spell->key() == selected) at = static_cast<std::int32_t>(i);
    const std::int32_t next = at + step;
    if (at >= 0 && next >= 0 && next < static_cast<std::int32_t>(entries.size())) {
        selected = entries[static_cast<std::size_t>(next)].spell->key();
        return;
    }
    // Past the spread's first or last entry: the previous spread's last, or the next one's first;
    // spreads without spells are passed over, and with none to go to the book stays where it is.
    const std::int32_t from = spread;
    for (std::int32_t s = spread + step; s >= 0 && s < spread_count(); s += step) {
        spread = s;
        layout();
        if (entries.empty()) continue;
        selected = (step < 0 ? entries.back() : entries.front()).spell->key();
        return;
    }
    // The search has rebuilt `entries` for other spreads, so going back needs a layout() as well.
    spread = from;
    layout();
}

bool SpellbookGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    const bool inside = lx >= 0 && ly >= 0 && lx < w && ly < h;
    if (button == 3 || (button == 1 && !inside)) {
        closed = true;
        return true;
    }
    if (button != 1) return true;
    const std::int32_t h4 = screen.font(body_font).height();
    const std::int32_t hh = book_height();
    // The page corners are two strips at the foot of the book: 140 high with a body font of 7,
    // they cover y from 124 to 137. A corner with no page to turn to is treated as an ordinary
    // point.
    const bool corner_band = ly >= hh - h4 - 9 && ly <= hh - 3;
    if (corner_band && lx >= 5 && lx <= 22 && spread > 0) {
        turn(-1);
    } else if (corner_band && lx >= 259 && lx <= 277 && spread + 1 < spread_count()) {
        turn(1);
    } else if (const Entry* e = entry_at(lx, ly)) {
        selected = e->spell->key();
    }
    return true;
}

void SpellbookGump::double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button != 1) return;
    if (const Entry* e = entry_at(lx, ly)) {
        // cast_selected() works from `selected`, so the spell under the pointer must be selected
        // first.
        selected = e->spell->key();
        cast_selected();
    }
}

bool SpellbookGump::key_down(std::int32_t key, std::int32_t) {
    if (key == keys::enter || key == ' ')
        cast_selected();
    else if (key == keys::escape || key == key_g)
        closed = true;
    else if (key == keys::up)
        move_selection(-1);
    else if (key == keys::down)
        move_selection(1);
    else if (key == keys::left || key == keys::page_up)
        turn(-1);
    else if (key == keys::right || key == keys::page_down)
        turn(1);
    // Reported as handled whatever the key, so keys the book has no use for stop here too.
    return true;
}

void SpellbookGump::cast_selected() {
    // The key is looked up in the spell table, not in `entries`, so the selected spell can be cast
    // while it is off the visible spread.
    const SpellRecord* spell = selected >= 0 ? spell_by_key(selected) : nullptr;
    if (!spell || !features.spells) return;
    std::string refusal;
    if (features.spells->cast(*spell, refusal)) {
        closed = true;
        return;
    }
    message = refusal;
    message_timer = message_steps;
}

}  // namespace vr
