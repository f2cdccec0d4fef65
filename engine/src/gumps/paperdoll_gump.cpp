/*
 * Draws and runs the equipment window of one actor in two layouts: worn pieces on the figure, or,
 * for a companion with a sheet of its own, a column of slot cells beside it. Mouse points arrive
 * in window coordinates; content_x turns them into layout coordinates and item_at_content finds
 * the piece there. During a drag, drop_check chooses between wearing, packing and refusing, and
 * leaves the choice in preview_item and drop_target, which the drawing and the statistics read,
 * with a refusal's reason in text. drop repeats that check before it moves anything. paint shifts
 * x while it draws, so the private draw helpers count on being called from it.
 */
#include "gumps/paperdoll_gump.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>

#include "gamedata/blend_table.h"
#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gumps/growth_view.h"
#include "gumps/ministats_gump.h"
#include "gumps/plain_window.h"
#include "gumps/scaled_icon.h"
#include "gumps/ui_colours.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/item_weight.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {
namespace {

constexpr std::uint16_t backpack_shape = 529;
// The backpack's square on the figure, both ends included.
constexpr std::int32_t pack_x0 = 56;
constexpr std::int32_t pack_x1 = 114;
constexpr std::int32_t pack_y0 = 34;
constexpr std::int32_t pack_y1 = 83;
constexpr std::int32_t pack_preview_x = 85;
constexpr std::int32_t pack_preview_y = 59;
// The plain window, drawn when the game has no paperdoll picture: room for the figure, the backpack,
// the statistics and the level panel.
constexpr std::int32_t plain_w = 154, plain_h = 112;
// The plain status button stands under the backpack, clear of the statistics.
constexpr std::int32_t plain_status_x = 56, plain_status_y = 86, plain_status_w = 40, plain_status_h = 12;
constexpr std::int32_t plain_pack_w = 34;
constexpr std::int32_t plain_font = 0;

// The frame is the item's own plus extra: 0 gives its ordinary picture, 1 the picture worn on the
// figure. Null when the shape is missing, so callers test the result.
const ShapeFrame* worn_frame(const WorldObjects& world, const Item& item, std::int32_t extra) {
    const Shape* s = world.game_data.shapes.shape(item.shape);
    return s ? s->frame(item.frame + extra) : nullptr;
}

bool in_pack_area(std::int32_t cx, std::int32_t cy) {
    return cx >= pack_x0 && cx <= pack_x1 && cy >= pack_y0 && cy <= pack_y1;
}

// Accepts null, so the result of a failed lookup can be passed straight in.
bool is_backpack(const Item* item) {
    return item && item->shape == backpack_shape;
}

// The names of the worn slots 1 to 6 in the window's texts.
std::string equipment_slot_name(std::int32_t slot) {
    // Index 0 is a filler so that slot numbers index the table directly; the backpack's slot 7 has
    // no name here and gives an empty text.
    static constexpr const char* names[7] = {"", "Shield", "Arm guards", "Helmet", "Armor or clothes", "Leggings", "Weapon"};
    return slot >= 1 && slot <= 6 ? names[slot] : "";
}

// A companion with a wide paperdoll sheet shows its slots as a column of cells, one 12-pixel row
// each from the top: helmet, armour, arm guards, leggings, weapon, shield, backpack.
constexpr std::int32_t column_x0 = 50;
constexpr std::int32_t column_x1 = 71;
constexpr std::int32_t column_y0 = 16;
// Both ends count: 16 to 99 is 84 pixels, seven rows of 12. The bounds test in column_slot_at
// relies on this to keep its index within 0 to 6.
constexpr std::int32_t column_y1 = 99;
constexpr std::int32_t column_row_h = 12;
// Slot numbers in order from the top row. column_slot_y below is the inverse view and must change
// with it: slot 2 stands in row 2, so its cell begins at 16 + 2 * 12 + 1 = 41.
constexpr std::int32_t column_slots[7] = {3, 4, 2, 5, 6, 1, 7};
// The top of each slot's cell (1 to 7), inside its frame.
constexpr std::int32_t column_slot_y[8] = {0, 77, 41, 17, 29, 53, 65, 89};
constexpr std::int32_t column_cell_x = 51;
// Where worn items may also be dropped on a pictured companion: its figure on the sheet.
constexpr std::int32_t figure_x0 = 20;
constexpr std::int32_t figure_x1 = 49;
constexpr std::int32_t figure_y0 = 13;
constexpr std::int32_t figure_y1 = 100;

// The slot of the column's row under a point; 0 outside the column.
std::int32_t column_slot_at(std::int32_t cx, std::int32_t cy) {
    if (cx < column_x0 || cx > column_x1 || cy < column_y0 || cy > column_y1) return 0;
    // For example cy 50 gives (50 - 16) / 12 = 2, the third row, which holds slot 2, the arm
    // guards.
    return column_slots[(cy - column_y0) / column_row_h];
}

std::string upper_first(std::string text) {
    // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
    // through unsigned char first.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

PaperdollGump::PaperdollGump(const WorldRoles& world, std::uint16_t actor)
    : ContainerGump(world, actor, paperdoll_shape) {
    // The plain size replaces the width and height first and the widening is added afterwards, so
    // a pictured companion's plain window is 154 + 56 = 210 wide. hit_test takes the same widening
    // off again.
    if (plain()) {
        w = plain_w;
        h = plain_h;
    }
    w += extra();
}

bool PaperdollGump::plain() const {
    return picture_missing(*this, paperdoll_shape, 0, "paperdoll");
}

// Under the backpack on the figure's sheet, where the pictured button stands on a companion's.
std::int32_t PaperdollGump::plain_status_left() const {
    return pictured() ? status_x : plain_status_x;
}

std::int32_t PaperdollGump::plain_status_top() const {
    return pictured() ? status_y : plain_status_y;
}

bool PaperdollGump::plain_status_button() const {
    return picture_missing(*this, status_button_shape, 0, "paperdoll");
}

std::int32_t PaperdollGump::extra() const {
    return pictured() ? pictured_extra : 0;
}

// With a widening of 56, window x 30 stays 30, 50 to 105 all become 49, and 106 becomes 50, the
// left edge of the slot column. It must be applied once only: window x 110 becomes 54, and a
// second pass would turn that into 49.
std::int32_t PaperdollGump::content_x(std::int32_t lx) const {
    const std::int32_t wide = extra();
    // The sheet fills the widening; a point on it counts as the figure's right edge.
    if (wide == 0 || lx <= 49) return lx;
    return lx < 50 + wide ? 49 : lx - wide;
}

void PaperdollGump::paint(Surface8& surface) {
    // The background is drawn at the window's real x. Everything after it uses the layout's x,
    // which lies further right by the widening.
    const bool wide = pictured();
    // A companion's figure shows in its own colours, or on a sheet of its own.
    const RemapTable* colours =
        features.party && owner != avatar_id ? features.party->paperdoll_remap(owner) : nullptr;
    // The companion's own sheet is used when the window is widened for it, or when it is exactly
    // as wide as the normal background. Otherwise the plain panel or the normal picture is drawn,
    // the latter with the companion's colour remap.
    const ShapeFrame* own =
        features.party && owner != avatar_id ? features.party->paperdoll_picture_for(owner) : nullptr;
    const ShapeFrame* background = shape != 0 ? gump_frame(shape, frame) : nullptr;
    if (own && (wide || (background && own->width == background->width)))
        surface.draw_frame(*own, x + own->x_offset, y + own->y_offset, false);
    else if (plain())
        draw_plain_panel(surface, objects, x, y, w, h);
    else if (shape != 0)
        draw_gump_frame(surface, shape, frame, 0, 0, colours);
    // Without a living record of the owner as an actor only the background appears. stat_values
    // dereferences the actor unchecked, so this return has to stay ahead of draw_stats.
    const Item* owner_item = objects.objects.find(owner);
    if (!owner_item || !owner_item->as_actor()) return;
    // x is moved for the helpers below, which all place themselves relative to it, and put back at
    // the end. A return added between the two would leave the window 56 pixels further right after
    // each paint of a pictured companion.
    const std::int32_t window_x = x;
    x += extra();
    if (wide) {
        draw_name(surface);
        draw_slot_column(surface);
    } else
        draw_worn_items(surface);
    // The slot column has its own backpack cell, so the separate pack panel is needed only in the
    // layout with the figure.
    if (plain() && !wide) {
        // The backpack, left of the statistics, where the picture shows it.
        draw_plain_panel(surface, objects, x + pack_x0, y + pack_y0, plain_pack_w, pack_y1 - pack_y0 + 1);
        const Font& font = screen.font(plain_font);
        draw_text_box(surface, font, "Pack",
                      {x + pack_x0 + 2, y + pack_y0 + 3, plain_pack_w - 4, font.height(), TextAlign::centre,
                       TextFit::ellipsis});
    }
    draw_stats(surface);
    if (plain_status_button())
        draw_plain_button(surface, objects, screen.font(plain_font), x + plain_status_left(), y + plain_status_top(), plain_status_w,
                          plain_status_h, "Stats", status_down);
    else
        draw_gump_frame(surface, status_button_shape, status_down ? 1 : 0, status_x, status_y);
    draw_level(surface);
    draw_virtue_emblem(surface);
    draw_bubble(surface);
    x = window_x;
}

void PaperdollGump::draw_worn_items(Surface8& surface) {
    // Drawn from slot 6 down to 1, so lower slots lie on top. item_at_content searches from 1 up
    // to 6 to find the topmost piece first; the two orders must stay opposite.
    for (std::int32_t slot = 6; slot >= 1; --slot) {
        const std::uint16_t id = equipped_item(objects, owner, slot);
        // The piece being dragged is left out, so it does not show both on the figure and under
        // the pointer.
        const Item* item = id && id != dragged_item ? objects.objects.find(id) : nullptr;
        if (!item) continue;
        if (const ShapeFrame* f = worn_frame(objects, *item, 1))
            surface.draw_frame(*f, x + 7 + slot_x[slot], y + 9 + slot_y[slot], false);
    }
    // The preview is blended over the figure: as a worn picture when it would be equipped, as its
    // ordinary picture when it would go into the backpack. drop_check and into_backpack have set
    // its position.
    if (const Item* preview = preview_item ? objects.objects.find(preview_item) : nullptr)
        if (const ShapeFrame* f = worn_frame(objects, *preview, drop_target == owner ? 1 : 0))
            surface.draw_frame(*f, x + preview_x, y + preview_y, false, nullptr, &ui_blend_table(objects));
}

// Uses features.party without a test; paint calls it only for a pictured owner, which implies that
// the party feature exists.
void PaperdollGump::draw_name(Surface8& surface) {
    std::string name = features.party->display_name(owner);
    const Font& font = screen.font(7);
    // A long name keeps its first word.
    if (font.text_width(name) > 64)
        if (const std::size_t blank = name.find(' '); blank != std::string::npos) name.resize(blank);
    // Centred on layout x 117: a name 40 pixels wide starts at 97.
    font.draw_text(surface, x + 117 - font.text_width(name) / 2, y + 15, name);
}

void PaperdollGump::draw_slot_column(Surface8& surface) {
    constexpr IndexRange range{16, 254};
    const std::uint8_t shadow = ui_colour(objects, {52, 48, 44}, range, true);
    const std::uint8_t light = ui_colour(objects, {200, 196, 188}, range, true);
    const std::uint8_t usable = ui_colour(objects, {118, 112, 104}, range, true);
    const std::uint8_t unusable = ui_colour(objects, {60, 56, 52}, range, true);
    for (std::int32_t r = 0; r < 7; ++r) {
        const std::int32_t slot = column_slots[r];
        const std::int32_t top = y + column_y0 + column_row_h * r;
        // Three nested fills make a sunken cell: the 22 by 12 light one stays visible along the
        // right and bottom edges, the 21 by 11 shadow along the left and top, and the 20 by 10
        // inner box covers the rest.
        surface.fill_rect(x + column_x0, top, 22, 12, light);
        surface.fill_rect(x + column_x0, top, 21, 11, shadow);
        // A slot for which the companion has no gear at all gets the darker fill; the backpack's
        // cell counts as usable in every case.
        const bool fits = slot == backpack_slot || features.party->has_gear_for_slot(owner, slot);
        surface.fill_rect(x + column_cell_x, top + 1, cell_w, cell_h, fits ? usable : unusable);
        const std::uint16_t id = equipped_item(objects, owner, slot);
        const Item* item = id && id != dragged_item ? objects.objects.find(id) : nullptr;
        if (item) draw_cell_icon(surface, *item, top + 1, nullptr);
    }
    const Item* preview = preview_item ? objects.objects.find(preview_item) : nullptr;
    if (!preview) return;
    // The preview goes to the backpack's cell unless the owner would wear it; then the item's type
    // names the cell, whichever row the pointer is over.
    std::int32_t cell_y = column_slot_y[backpack_slot];
    if (drop_target == owner) {
        const std::int32_t type = objects.type_flags_of(preview_item).equip_slot();
        if (type < 1 || type > backpack_slot) return;
        cell_y = column_slot_y[type];
    }
    draw_cell_icon(surface, *preview, y + cell_y, &ui_blend_table(objects));
}

void PaperdollGump::draw_cell_icon(Surface8& surface, const Item& item, std::int32_t top, const BlendTable* blend) {
    // The icon is scaled to the cell and then centred: one 14 pixels wide starts (20 - 14) / 2 = 3
    // pixels into the cell.
    const ShapeFrame* icon = scaled_icon(objects, item.shape, item.frame, cell_w, cell_h);
    if (!icon) return;
    // Icons carry no hot spot: their top-left corner is where they are drawn.
    surface.draw_frame(*icon, x + column_cell_x + (cell_w - icon->width) / 2, top + (cell_h - icon->height) / 2,
                       false, nullptr, blend);
}

// The owner must exist and be an actor. The values include the item being dragged, so the player
// sees the effect before letting go.
std::array<std::int32_t, 7> PaperdollGump::stat_values() {
    const Actor* actor = objects.objects.find(owner)->as_actor();
    const TypeFlags& types = objects.game_data.type_flags;
    GrowthView& growth = growth_view(screen);
    std::int64_t weight = item_total_weight(objects.objects, owner, types);
    const bool member = features.party && owner != avatar_id && features.party->in_party(owner);
    // For a party member the body's own weight is taken off the total, leaving what it carries.
    if (member) weight -= item_weight(*actor, types);
    std::int32_t armour = growth.armour(owner);
    if (const Item* preview = preview_item ? objects.objects.find(preview_item) : nullptr) {
        // An item that already lies somewhere within the owner is in the total, so adding it again
        // would count it twice. Armour rises only when the drop would equip the piece, not when it
        // would go into the backpack.
        if (objects.root_container(preview_item) != owner)
            weight += item_total_weight(objects.objects, preview->objid, types);
        if (drop_target == owner) armour += growth.item_armour(preview_item);
    }
    return {static_cast<std::int16_t>(actor->strength),
                                    static_cast<std::int16_t>(actor->intelligence),
                                    static_cast<std::int16_t>(actor->dexterity),
                                    armour,
                                    actor->hit_points,
                                    static_cast<std::int16_t>(actor->mana),
                                    static_cast<std::int32_t>(weight / 10)};
}

void PaperdollGump::draw_stats(Surface8& surface) {
    const std::array<std::int32_t, 7> values = stat_values();
    static constexpr const char* labels[7] = {"STR", "INT", "DEX", "ARMR", "HITS", "MANA", "WGHT"};
    const Font& label_font = screen.font(0);
    const Font& value_font = screen.font(7);
    for (int i = 0; i < 7; ++i) {
        // Seven rows, 9 pixels apart, from 24 to 78. Labels end at 119 and values at 145, so both
        // columns are aligned on the right.
        const std::int32_t row_y = y + 24 + 9 * i;
        label_font.draw_text(surface, x + 119 - label_font.text_width(labels[i]), row_y, labels[i]);
        const std::string value = std::to_string(values[i]);
        value_font.draw_text(surface, x + 145 - value_font.text_width(value), row_y, value);
    }
}

bool PaperdollGump::on_status_button(std::int32_t lx, std::int32_t ly) const {
    if (plain_status_button())
        return lx >= plain_status_left() && lx < plain_status_left() + plain_status_w && ly >= plain_status_top() &&
               ly < plain_status_top() + plain_status_h;
    // The picture's size is the button's area, with the right and bottom edges excluded. Frame 0
    // is measured even while the pressed frame 1 is shown, so the area does not change during a
    // press.
    const ShapeFrame* f = gump_frame(status_button_shape, 0);
    return f && lx >= status_x && lx < status_x + f->width && ly >= status_y && ly < status_y + f->height;
}

// False for the Avatar, and false without the party feature. Code that has seen it return true may
// therefore use features.party directly.
bool PaperdollGump::pictured() const {
    return features.party && owner != avatar_id && features.party->has_paperdoll_for(owner);
}

// Expects layout coordinates, already passed through content_x. The piece being dragged is not
// found in the slot column or on the figure.
std::uint16_t PaperdollGump::item_at_content(std::int32_t cx, std::int32_t cy) {
    if (pictured()) {
        const std::int32_t slot = column_slot_at(cx, cy);
        const std::uint16_t id = slot ? equipped_item(objects, owner, slot) : 0;
        return id != dragged_item ? id : 0;
    }
    for (std::int32_t slot = 1; slot <= 6; ++slot) {
        const std::uint16_t id = equipped_item(objects, owner, slot);
        const Item* item = id && id != dragged_item ? objects.objects.find(id) : nullptr;
        const ShapeFrame* f = item ? worn_frame(objects, *item, 1) : nullptr;
        if (!f) continue;
        // The point relative to the frame's top-left corner, which is the drawing position less
        // the hot spot. Slot 3 is drawn at 7 + 40 = 47; with an x_offset of 5 its left edge is 42,
        // so cx 50 is column 8.
        const std::int32_t col = cx - (7 + slot_x[slot] - f->x_offset);
        const std::int32_t row = cy - (9 + slot_y[slot] - f->y_offset);
        if (col < 0 || row < 0 || col >= f->width || row >= f->height) continue;
        // Transparent pixels do not count, so a click through a gap in one piece reaches the piece
        // beneath it.
        if (f->pixels[static_cast<std::size_t>(row * f->width + col)] != ShapeFrame::transparent) return id;
    }
    // Tested after the worn pieces, so a piece that overlaps the backpack's square is found first.
    if (in_pack_area(cx, cy)) return equipped_item(objects, owner, backpack_slot);
    return 0;
}

std::uint16_t PaperdollGump::item_at(std::int32_t lx, std::int32_t ly) {
    return item_at_content(content_x(lx), ly);
}

bool PaperdollGump::hit_test(std::int32_t lx, std::int32_t ly) {
    // The sheet is tested with the unconverted lx, because its pixels start at the window's left
    // edge. Only then is the point converted for the tests below.
    if (pictured()) {
        const ShapeFrame* sheet = features.party->paperdoll_picture_for(owner);
        if (sheet && lx >= 0 && ly >= 0 && lx < sheet->width && ly < sheet->height &&
            sheet->pixels[static_cast<std::size_t>(ly * sheet->width + lx)] != ShapeFrame::transparent)
            return true;
        lx = content_x(lx);
    }
    if (Gump::hit_test(lx, ly)) return true;
    if (plain()) return lx >= 0 && ly >= 0 && lx < w - extra() && ly < h;
    // The button's opaque pixels belong to the window even where the background has none, and so
    // do worn pieces, tested last.
    if (const ShapeFrame* f = gump_frame(status_button_shape, 0); f && on_status_button(lx, ly)) {
        const std::size_t at = static_cast<std::size_t>((ly - status_y) * f->width + (lx - status_x));
        if (f->pixels[at] != ShapeFrame::transparent) return true;
    }
    return item_at_content(lx, ly) != 0;
}

// The backpack cannot be dragged off its owner, and nothing can be taken while the Avatar is in
// stasis.
bool PaperdollGump::can_take(std::uint16_t id) {
    const Item* item = objects.objects.find(id);
    return item && !talk.avatar_stasis && !is_backpack(item);
}

std::int32_t PaperdollGump::drop_check(std::uint16_t id, std::int32_t cx, std::int32_t cy) {
    // Each check starts afresh, so a refusal leaves no preview from an earlier pointer position.
    preview_item = 0;
    text.clear();
    const Item* item = objects.objects.find(id);
    if (!item || is_backpack(item)) return 0;
    const std::int32_t slot = objects.type_flags_of(id).equip_slot();
    const bool wearable = slot >= 1 && slot <= 6;
    if (pictured()) {
        // The last row is the backpack's, so the area for wearing ends at 99 - 12 = 87 and a drop
        // below that goes into the backpack. The slot comes from the item's type, so a helmet
        // dropped on the leggings row still goes on the head.
        const bool on_slots = cx >= column_x0 && cx <= column_x1 && cy >= column_y0 &&
                              cy <= column_y1 - column_row_h;
        const bool on_figure = cx >= figure_x0 && cx <= figure_x1 && cy >= figure_y0 && cy <= figure_y1;
        if (wearable && (on_slots || on_figure)) {
            // A stated refusal ends the check and shows its reason. When there is none but
            // can_equip still says no, the item is offered to the backpack instead.
            text = features.party->equip_refusal(owner, id);
            if (!text.empty()) return 0;
            if (objects.can_equip(owner, id)) {
                preview_item = id;
                drop_target = owner;
                return 1;
            }
        }
        return into_backpack(id, false);
    }
    const auto& pages = objects.game_data.gump_pages;
    const bool on_figure = paperdoll_shape < pages.size() && cx >= pages[paperdoll_shape].left &&
                           cx < pages[paperdoll_shape].right && cy >= pages[paperdoll_shape].top &&
                           cy < pages[paperdoll_shape].bottom;
    // A wearable piece held over the backpack's square is packed, not worn, though the square lies
    // on the figure.
    if (wearable && on_figure && !in_pack_area(cx, cy) && objects.can_equip(owner, id)) {
        preview_item = id;
        drop_target = owner;
        preview_x = 7 + slot_x[slot];
        preview_y = 9 + slot_y[slot];
        return 1;
    }
    return into_backpack(id, true);
}

// The check returns a reason, empty when the move is allowed. place_preview is false for the slot
// column, which works out the preview's cell itself.
std::int32_t PaperdollGump::into_backpack(std::uint16_t id, bool place_preview) {
    const std::uint16_t pack = equipped_item(objects, owner, backpack_slot);
    text = pack ? objects.move_into_container_check(id, pack) : "No backpack";
    if (!text.empty()) return 0;
    preview_item = id;
    drop_target = pack;
    if (place_preview) {
        preview_x = pack_preview_x;
        preview_y = pack_preview_y;
    }
    return 2;
}

std::int32_t PaperdollGump::drag_over(std::uint16_t item, std::int32_t lx, std::int32_t ly, std::int32_t,
                                      std::int32_t) {
    return drop_check(item, content_x(lx), ly);
}

bool PaperdollGump::drop(std::uint16_t id, std::int32_t lx, std::int32_t ly, std::int32_t, std::int32_t) {
    // Checked again at the point of release, so the drop does not depend on the last drag_over.
    // The preview is cleared whatever the verdict, while drop_target keeps the destination for the
    // lines below.
    const std::int32_t verdict = drop_check(id, content_x(lx), ly);
    preview_item = 0;
    if (verdict == 0) return false;
    if (drop_target == owner) return objects.equip_item(owner, id);
    const Item* item = objects.objects.find(id);
    // An item already directly in the backpack counts as dropped without being moved.
    if (item && item->parent == drop_target) return true;
    return objects.move_to_container(id, drop_target, true, true);
}

bool PaperdollGump::item_screen_pos(std::uint16_t id, std::int32_t& sx, std::int32_t& sy) {
    const Item* item = objects.objects.find(id);
    if (!item || item->parent != owner || !(item->flags & item_flag::equipped)) return false;
    // An equipped item keeps its slot number in z.
    const std::int32_t slot = item->z;
    if (pictured()) {
        if (slot < 1 || slot > backpack_slot) return false;
        // This runs outside paint, where x is the window's own, so the widening is added here.
        sx = x + extra() + column_cell_x;
        sy = y + column_slot_y[slot];
    } else if (slot >= 1 && slot <= 6) {
        sx = x + 7 + slot_x[slot];
        sy = y + 9 + slot_y[slot];
    } else {
        sx = x + 7;
        sy = y + 9;
    }
    return true;
}

bool PaperdollGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    // The press only arms the button and shows it pressed. mouse_up acts when the release is on
    // the button too, so sliding off cancels it.
    status_down = button == 1 && on_status_button(content_x(lx), ly);
    return true;
}

void PaperdollGump::mouse_up(std::int32_t, std::int32_t lx, std::int32_t ly) {
    if (!status_down) return;
    status_down = false;
    if (!on_status_button(content_x(lx), ly)) return;
    Gump* stats = nullptr;
    // An open statistics window is reused rather than a second one added; one already marked
    // closed does not count.
    for (auto& g : screen.gumps.gumps)
        if (gump_as<MiniStatsGump>(g.get()) && !g->closed) stats = g.get();
    if (!stats) stats = &screen.gumps.add(std::make_unique<MiniStatsGump>(objects, screen));
    // Placed by its own size, with its right edge at 315 and its bottom edge at 195, whether it is
    // new or was moved elsewhere.
    stats->x = 315 - stats->w;
    stats->y = 195 - stats->h;
}

void PaperdollGump::double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button != 1 || talk.avatar_stasis) return;
    // item_at converts the point itself, so lx goes in as it came.
    const std::uint16_t id = item_at(lx, ly);
    const Item* item = id ? objects.objects.find(id) : nullptr;
    if (!item) return;
    const std::uint16_t pack = equipped_item(objects, owner, backpack_slot);
    // Normally the item is used. For a pictured companion that holds only for the backpack, which
    // must still open, or when there is no backpack to receive the piece.
    if (!pictured() || is_backpack(item) || !pack) {
        objects.use_item(id);
        return;
    }
    // A companion's worn piece comes off into its backpack rather than being used.
    if (std::string reason = objects.move_into_container_check(id, pack); !reason.empty())
        screen.show_pointer_message(std::move(reason));
    else if (!objects.move_to_container(id, pack, true, true))
        screen.show_pointer_message("No room in the backpack");
}

std::string PaperdollGump::hover_text(std::int32_t lx, std::int32_t ly) {
    if (on_status_button(content_x(lx), ly)) return "Status: hit points and mana";
    // Item names come from the party feature, so without it only the status button has a hover
    // text.
    if (!features.party) return {};
    lx = content_x(lx);
    if (pictured()) return column_hover_text(lx, ly);
    const std::uint16_t id = item_at_content(lx, ly);
    const Item* item = id ? objects.objects.find(id) : nullptr;
    if (!item || is_backpack(item)) return {};
    return upper_first(features.party->equipment_name(item->shape, item->frame));
}

std::string PaperdollGump::column_hover_text(std::int32_t cx, std::int32_t cy) {
    const std::int32_t slot = column_slot_at(cx, cy);
    if (slot == 0) return {};
    if (slot == backpack_slot)
        return equipped_item(objects, owner, backpack_slot) ? "Backpack (double-click opens it)" : "";
    // A piece being dragged is not found here, so its slot reads as empty meanwhile.
    const std::uint16_t id = item_at_content(cx, cy);
    if (const Item* item = id ? objects.objects.find(id) : nullptr) {
        const std::string name = features.party->equipment_name(item->shape, item->frame);
        // An item without a name of its own is called by its slot.
        return upper_first(name.empty() ? equipment_slot_name(slot) : name);
    }
    if (features.party->has_gear_for_slot(owner, slot)) return equipment_slot_name(slot) + ": empty";
    return equipment_slot_name(slot) + ": not for " + features.party->display_name(owner);
}

void PaperdollGump::tick() {
    ContainerGump::tick();
    ++ticks;
    // The text is cleared once, on the step from 1 to 0. With the counter at 0 it is left alone,
    // so a drop's refusal is not wiped on the next tick.
    if (bubble_ticks > 0 && --bubble_ticks == 0) text.clear();
}

void PaperdollGump::click(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (button != 1) {
        ContainerGump::click(button, lx, ly);
        return;
    }
    const std::int32_t cx = content_x(lx);
    if (std::string hint = level_hint(cx, ly); !hint.empty()) {
        // Copied here because the message feed below takes the string itself by move. The bubble's
        // place is kept in layout coordinates, not window ones.
        text = hint;
        bubble_ticks = bubble_steps;
        bubble_x = cx;
        bubble_y = ly;
        features.messages.push(0, feed_kind::notice, std::move(hint), owner);
        return;
    }
    // A click on a marker that gave no hint ends here, so it does not become a look at an item
    // behind it.
    if (virtues_shown() && marker_at(cx, ly) >= 0) return;
    ContainerGump::click(button, lx, ly);
}

}  // namespace vr
