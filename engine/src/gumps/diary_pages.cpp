// The load and save diaries of the menu book: six save slots a spread, a cover of autosaves before
// them in the load diary, and the labels typed in the save diary.
#include <algorithm>
#include <string>

#include "gamedata/font.h"
#include "gamedata/log_line.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_layout.h"
#include "gumps/key_codes.h"
#include "gumps/menu_gump.h"
#include "gumps/plain_window.h"
#include "gumps/slot_view.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::int32_t diary_font = 4;
constexpr std::int32_t load_pointer = 39;
constexpr std::int32_t save_pointer = 38;
// Spreads 0 to 15 hold six slots each, which makes slots 1 to 96.
constexpr std::int32_t highest_spread = 15;
// Slot 1 stands for the fixed beginning, so it cannot be chosen for saving.
constexpr std::int32_t first_save_slot = 2;
constexpr std::uint32_t slot_shape = 46;
constexpr std::uint32_t digit_shape = 36;
constexpr std::int32_t label_width = 95;
constexpr std::int32_t max_label_length = 60;
constexpr std::int32_t label_page_height = 24;
constexpr std::int32_t caret_blink = 22;
// Tops of the three slot rows, 40 pixels apart; `diary_slot_at` accepts 38 of them, so the rows do
// not overlap.
constexpr std::int32_t row_tops[3] = {9, 49, 89};
// Adding 43 gives the slot edges 46 and 165, the same left edges `diary_slot_at` tests; change
// them together.
constexpr std::int32_t page_x[2] = {3, 122};
constexpr std::uint8_t ink = 0;
constexpr char beginning[] = "The Beginning...";
constexpr char cover_note[] = "Taken after each step of the story, newest first. The diary follows on the next pages.";

}  // namespace

std::vector<std::int32_t> MenuGump::autosave_list() const {
    const SlotView& slots = slot_view(screen);
    std::vector<std::int32_t> list;
    // Walks back from the latest autosave around a ring of slots. With a ring of A, B, C and B the
    // latest, the order is B, A, C; unused ones are left out. A number outside the range gives an
    // empty list.
    std::int32_t slot = slots.autosave();
    if (slot < SlotView::first_autosave_slot || slot > SlotView::last_autosave_slot) return list;
    for (int i = 0; i < 3; ++i) {
        if (slots.used(slot)) list.push_back(slot);
        slot = slot == SlotView::first_autosave_slot ? SlotView::last_autosave_slot : slot - 1;
    }
    return list;
}

bool MenuGump::cover_exists() const {
    // The cover belongs to the load diary alone and needs a used quick or autosave slot, so the
    // save diary starts at spread 0.
    return page == MenuPage::load_diary &&
           (slot_view(screen).used(SlotView::quick_slot) || !autosave_list().empty());
}

std::int32_t MenuGump::lowest_spread() const {
    return cover_exists() ? -1 : 0;
}

std::vector<std::int32_t> MenuGump::spread_slots(std::int32_t s) const {
    std::vector<std::int32_t> list;
    // A negative spread is the cover. Its order, autosaves and then the quick save, is the order
    // the arrow keys step through.
    if (s < 0) {
        if (!cover_exists()) return list;
        list = autosave_list();
        if (slot_view(screen).used(SlotView::quick_slot)) list.push_back(SlotView::quick_slot);
        return list;
    }
    // Spread 2 gives 13 to 18; in the save diary spread 0 gives 2 to 6 only.
    for (std::int32_t slot = 6 * s + 1; slot <= 6 * s + 6; ++slot)
        if (!(page == MenuPage::save_diary && slot < first_save_slot)) list.push_back(slot);
    return list;
}

void MenuGump::open_diary() {
    const SlotView& slots = slot_view(screen);
    cursor = page == MenuPage::load_diary ? load_pointer : save_pointer;
    // The scan runs before any slot is asked about, so that the choice below sees its outcome.
    if (slots.scan) slots.scan();
    std::int32_t n = 0;
    if (page == MenuPage::load_diary) {
        n = slots.newest();
        // A newest save beyond the diary slots lies on the cover. Otherwise the spread follows
        // from the number: slot 13 gives (13 - 1) / 6 = 2.
        if (n > SlotView::last_diary_slot)
            spread = -1;
        else if (n < first_save_slot)
            spread = cover_exists() ? -1 : 0;
        else
            spread = (n - 1) / 6;
    } else {
        // Offers the first free slot after the newest manual save, then the first free one from
        // slot 2, and if all are taken the newest manual save itself. Newest 7 with 8 free gives
        // slot 8 on spread 1.
        const std::int32_t m = slots.newest_manual();
        auto first_free = [&](std::int32_t from) {
            for (std::int32_t s = from; s <= SlotView::last_diary_slot; ++s)
                if (!slots.used(s)) return s;
            return 0;
        };
        n = first_free(m < first_save_slot ? first_save_slot : m + 1);
        if (n == 0) n = first_free(first_save_slot);
        if (n == 0) n = std::max(m, first_save_slot);
        spread = (n - 1) / 6;
    }
    spread = std::clamp(spread, lowest_spread(), highest_spread);
    const std::vector<std::int32_t> list = spread_slots(spread);
    selected_slot = std::find(list.begin(), list.end(), n) != list.end() ? n : list.empty() ? 0 : list.front();
    // The save diary opens with its slot already in editing, so a label can be typed without
    // choosing a slot first.
    if (page == MenuPage::save_diary && selected_slot >= first_save_slot) select_slot(selected_slot);
}

void MenuGump::select_slot(std::int32_t slot) {
    const SlotView& slots = slot_view(screen);
    if (page == MenuPage::load_diary) {
        // Slot 1 has its own request code and is not checked for use; other slots are asked for
        // only when used.
        if (slot == 1)
            screen.menu_request = {1, 1, {}};
        else if (slot >= first_save_slot && slot <= SlotView::quick_slot && slots.used(slot))
            screen.menu_request = {2, slot, {}};
    } else if (page == MenuPage::save_diary && slot >= first_save_slot) {
        editing_slot = selected_slot = slot;
        // Editing starts from the stored label. `edited` stays false until a change, which lets
        // `diary_key` still treat keys as navigation, and `ticks` at 0 shows the caret at once.
        typed = slots.label_of(slot);
        edited = false;
        ticks = 0;
    }
}

void MenuGump::commit_save_name() {
    // An empty label is refused and editing goes on. The request is filled before `editing_slot`
    // is cleared because it carries that number.
    if (editing_slot == 0 || typed.empty()) return;
    screen.menu_request = {3, editing_slot, typed};
    editing_slot = 0;
    closed = true;
}

void MenuGump::diary_spread(std::int32_t direction) {
    const std::int32_t next = std::clamp(spread + (direction < 0 ? -1 : 1), lowest_spread(), highest_spread);
    if (next == spread) return;
    const std::vector<std::int32_t> old_list = spread_slots(spread);
    const auto at = std::find(old_list.begin(), old_list.end(), selected_slot);
    // The selection keeps its position in the list, not its number: in the save diary slot 6 is
    // fifth on spread 0 and leads to slot 11 on spread 1. A shorter list gives its last entry.
    const std::size_t pos = at == old_list.end() ? 0 : static_cast<std::size_t>(at - old_list.begin());
    // Turning the page drops a label being edited without storing it.
    editing_slot = 0;
    spread = next;
    const std::vector<std::int32_t> list = spread_slots(spread);
    selected_slot = list.empty() ? 0 : list[std::min(pos, list.size() - 1)];
    log_line("diary: spread %d", spread);
}

std::int32_t MenuGump::diary_slot_at(std::int32_t lx, std::int32_t ly) const {
    std::int32_t column = -1;
    if (lx >= 46 && lx <= 143) column = 0;
    if (lx >= 165 && lx <= 262) column = 1;
    std::int32_t row = -1;
    for (std::int32_t r = 0; r < 3; ++r)
        if (ly >= row_tops[r] && ly <= row_tops[r] + 37) row = r;
    if (column < 0 || row < 0) return 0;
    // Slots run down the left column and then the right: spread 1, column 1, row 2 gives 6 + 3 + 2
    // + 1 = 12.
    if (spread >= 0) return 6 * spread + 3 * column + row + 1;
    if (column == 0) {
        const std::vector<std::int32_t> autos = autosave_list();
        return row < static_cast<std::int32_t>(autos.size()) ? autos[static_cast<std::size_t>(row)] : 0;
    }
    // On the cover the right column answers only in its third row, where the quick save is drawn;
    // 0 means no slot.
    return row == 2 && slot_view(screen).used(SlotView::quick_slot) ? SlotView::quick_slot : 0;
}

void MenuGump::draw_slot_number(Surface8& surface, std::int32_t slot, std::int32_t nx, std::int32_t top) const {
    // The number from the digit pictures: frames 0 to 8 show 1 to 9, frame 9 shows 10.
    if (slot >= 10) {
        // Slot 37 takes frame 2 for the 3 and frame 6 for the 7; the width of the first moves the
        // second along.
        const ShapeFrame* tens = gump_frame(digit_shape, static_cast<std::uint32_t>(slot / 10 - 1));
        draw_gump_frame(surface, digit_shape, static_cast<std::uint32_t>(slot / 10 - 1), nx, top);
        nx += tens ? tens->width : 6;
    }
    if (slot % 10 > 0) {
        draw_gump_frame(surface, digit_shape, static_cast<std::uint32_t>(slot % 10 - 1), nx, top);
    } else if (const ShapeFrame* ten = gump_frame(digit_shape, 9)) {
        // No frame shows a lone 0, so for 20 the right part of the 10 is used: it is drawn 6
        // pixels to the left and the clip hides those 6.
        surface.set_clip(x + nx, y + top, ten->width - 6, ten->height);
        draw_gump_frame(surface, digit_shape, 9, nx - 6, top);
        surface.set_clip(0, 0, surface.width(), surface.height());
    }
}

void MenuGump::paint_diary(Surface8& surface) {
    const Font& font = screen.font(diary_font);
    const SlotView& slots = slot_view(screen);
    const std::int32_t line_h = font.line_spacing();
    auto draw_label = [&](const std::string& label, std::int32_t lx, std::int32_t top, std::int32_t page_h) {
        // A label is the player's text or the engine's ("* " marks a save that names no game): the
        // game's control bytes show as typed.
        const std::vector<TextPage> pages = layout_text(font, label, label_width, page_h, false, TextBytes::engine);
        std::int32_t i = 0;
        for (const std::string& line : pages.front().lines) draw_text(surface, font, lx, top + line_h * i++, line);
        return pages.front().lines;
    };
    if (spread < 0) {
        draw_corner(surface, 1);
        const std::vector<std::int32_t> autos = autosave_list();
        for (std::size_t r = 0; r < autos.size() && r < 3; ++r) {
            if (autos[r] == selected_slot) draw_text(surface, font, 45 - font.text_width(">"), row_tops[r], ">");
            draw_label(slots.label_of(autos[r]), 46, row_tops[r], 38);
        }
        draw_text(surface, font, 165, 9, "Autosaves");
        const bool quick = slots.used(SlotView::quick_slot);
        // The note starts two lines below the heading's top, and the reduced height ends it at 89,
        // where the quick save begins.
        const std::vector<TextPage> note = layout_text(font, cover_note, label_width, quick ? 80 - 2 * line_h : 100, false);
        std::int32_t i = 0;
        for (const std::string& line : note.front().lines) draw_text(surface, font, 165, 9 + line_h * (i++ + 2), line);
        if (quick) {
            if (selected_slot == SlotView::quick_slot) draw_text(surface, font, 164 - font.text_width(">"), 89, ">");
            draw_text(surface, font, 165, 89, "Quick save (F8):");
            draw_label(slots.label_of(SlotView::quick_slot), 165, 89 + line_h, 38 - line_h);
        }
        return;
    }
    if (spread > lowest_spread()) draw_corner(surface, 0);
    if (spread <= 14) draw_corner(surface, 1);
    const bool plain_slots =
        picture_missing(*this, slot_shape, 0, "diary") || picture_missing(*this, digit_shape, 0, "diary");
    const ShapeFrame* box = plain_slots ? nullptr : gump_frame(slot_shape, 0);
    const std::int32_t w46 = box ? box->width : 20;
    const std::int32_t h46 = box ? box->height : 10;
    for (std::int32_t p = 0; p < 2; ++p)
        for (std::int32_t r = 0; r < 3; ++r) {
            // The same numbering as in `diary_slot_at`, so a click finds the slot that is drawn
            // there.
            const std::int32_t slot = 6 * spread + 3 * p + r + 1;
            const std::int32_t sx = page_x[p] + 43;
            const std::int32_t top = row_tops[r];
            if (plain_slots) {
                // The slot's box and its number in words.
                draw_plain_panel(surface, objects, x + sx, y + top, w46, h46);
                draw_text(surface, font, sx + w46 + 2, top + (h46 - font.height()) / 2, std::to_string(slot));
            } else {
                draw_gump_frame(surface, slot_shape, 0, sx, top);
                draw_slot_number(surface, slot, sx + w46 + 2, top);
            }
            if (slot == selected_slot && editing_slot == 0)
                draw_text(surface, font, sx - font.text_width(">") - 1, top, ">");
            const std::string label = slot == 1 ? beginning : slot == editing_slot ? typed : slots.label_of(slot);
            const std::int32_t label_top = top + h46 + 1;
            const std::vector<std::string> lines = draw_label(label, sx, label_top, std::max(10, 38 - h46));
            // The caret stands after the last laid-out line, in the first row when there is none,
            // and changes state after every 22 ticks.
            if (slot == editing_slot && (ticks / caret_blink) % 2 == 0) {
                const std::int32_t last = lines.empty() ? 0 : font.text_width(lines.back());
                const std::int32_t row = std::max<std::int32_t>(0, static_cast<std::int32_t>(lines.size()) - 1);
                surface.fill_rect(x + sx + last, y + label_top + line_h * row, 1, font.height(), ink);
            }
        }
}

bool MenuGump::diary_key(std::int32_t key) {
    if (editing_slot != 0) {
        if (key == keys::backspace || key == keys::del) {
            if (!typed.empty()) typed.pop_back();
            edited = true;
            return true;
        }
        if (key == keys::enter) {
            commit_save_name();
            return true;
        }
        // Once the label was changed, other keys are swallowed, and Escape only gives up the edit.
        // Before a change, a key ends editing and acts as navigation below.
        if (edited) {
            if (key == keys::escape) {
                editing_slot = 0;
                edited = false;
            }
            return true;
        }
        editing_slot = 0;
    }
    const std::vector<std::int32_t> list = spread_slots(spread);
    const auto at = std::find(list.begin(), list.end(), selected_slot);
    const bool listed = at != list.end();
    const auto n = static_cast<std::int32_t>(list.size());
    const std::int32_t pos = listed ? static_cast<std::int32_t>(at - list.begin()) : -1;
    if (key == keys::escape) {
        build(MenuPage::menu);
    } else if (key == keys::up && n > 0) {
        // Adding n before the remainder wraps from the first entry to the last without a negative
        // index; with no listed selection Up takes the last entry.
        selected_slot = list[static_cast<std::size_t>(listed ? (pos + n - 1) % n : n - 1)];
    } else if (key == keys::down && n > 0) {
        selected_slot = list[static_cast<std::size_t>(listed ? (pos + 1) % n : 0)];
    } else if (key == keys::left || key == keys::page_up) {
        diary_spread(-1);
    } else if (key == keys::right || key == keys::page_down) {
        diary_spread(1);
    } else if ((key == keys::enter || key == ' ') && n > 0) {
        if (listed)
            select_slot(selected_slot);
        else
            selected_slot = list.front();
    }
    return true;
}

bool MenuGump::diary_text(const std::string& typed_in) {
    if (editing_slot == 0) {
        // Typing with no slot in editing opens the selected one, so the new text is added to its
        // stored label. Text is ignored while `age` equals `page_tick`.
        if (age == page_tick || selected_slot < first_save_slot) return false;
        select_slot(selected_slot);
    } else if (age == page_tick) {
        return true;
    }
    edited = true;
    const Font& font = screen.font(diary_font);
    // Each character is tried on its own: only codes 32 to 126, up to 60 in all, and only while
    // the label still lays out on one page. A refused one is skipped, and a narrower one after it
    // may still fit.
    for (unsigned char c : typed_in) {
        if (c < 32 || c > 126) continue;
        const std::string candidate = typed + static_cast<char>(c);
        if (static_cast<std::int32_t>(candidate.size()) > max_label_length) continue;
        if (layout_text(font, candidate, label_width, label_page_height, false, TextBytes::engine).size() > 1)
            continue;
        typed = candidate;
    }
    return true;
}

void MenuGump::diary_mouse_down(std::int32_t lx, std::int32_t ly) {
    // A changed label locks the mouse, so a click cannot lose it.
    if (editing_slot != 0 && edited) return;
    if (spread > lowest_spread() && page_corner_hit(0, lx, ly))
        pressed_target = 1;
    else if (spread < highest_spread && page_corner_hit(1, lx, ly))
        pressed_target = 2;
}

void MenuGump::diary_mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (pressed_target == 1 || pressed_target == 2) {
        // The page turns only if the button is released over the corner it was pressed on.
        if (page_corner_hit(pressed_target - 1, lx, ly)) diary_spread(pressed_target == 1 ? -1 : 1);
        pressed_target = 0;
        return;
    }
    if (button != 1 || (editing_slot != 0 && edited)) return;
    const std::int32_t slot = diary_slot_at(lx, ly);
    if (slot == 0 || slot == editing_slot) return;
    editing_slot = 0;
    if (page == MenuPage::save_diary && slot >= first_save_slot) selected_slot = slot;
    select_slot(slot);
}

void MenuGump::diary_double_click(std::int32_t lx, std::int32_t ly) {
    if (editing_slot != 0 && edited) return;
    // A double click goes back to the menu only away from the slots and with no corner pressed.
    if (diary_slot_at(lx, ly) != 0 || pressed_target != 0) return;
    build(MenuPage::menu);
}

}  // namespace vr
