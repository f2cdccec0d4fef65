// The companions' pictures: PNG files from the data folder mapped to the game palette, and the
// paperdoll picture composed for each companion, either the wide "sheet" with a framed portrait or
// the window's own background with the companion's figure and head. Everything is made on first
// use and kept for the party's lifetime.
#include <algorithm>
#include <cmath>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/png_file.h"
#include "party/party.h"
#include "party/picture_art.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// The paperdoll window's background: frame 0 of this gump shape.
constexpr std::uint32_t paperdoll_gump = 1;
// A background smaller than this has no room for the figure area the compositions paint.
constexpr std::int32_t min_base_width = 80, min_base_height = 104;
// The sheet variant is this much wider than the background.
constexpr std::int32_t sheet_extra = 56;
constexpr std::uint32_t stand_action = 2;
constexpr std::uint8_t outline_colour = 0;
// The figure area of the background: rows and columns the figure and head may cover.
constexpr std::int32_t area_top = 13, area_bottom = 100, area_left = 15, area_right = 71;
// Palette range that own_head_point counts as skin, both ends included.
constexpr std::uint8_t skin_first = 200, skin_last = 210;

// A picture being composed: pixels with a mask of the figure's pixels beside them.
struct Canvas {
    // The mask has one entry per pixel of the frame. Neither accessor checks bounds; the minimum
    // background size of 80 by 104 keeps the whole figure area, up to column 71 and row 100,
    // inside.
    ShapeFrame frame;
    std::vector<std::uint8_t> mask;

    std::uint8_t& px(std::int32_t c, std::int32_t r) {
        return frame.pixels[static_cast<std::size_t>(r) * frame.width + c];
    }
    std::uint8_t& marked(std::int32_t c, std::int32_t r) { return mask[static_cast<std::size_t>(r) * frame.width + c]; }
};

std::uint8_t pixel_of(const ShapeFrame& f, std::int32_t c, std::int32_t r) {
    return f.pixels[static_cast<std::size_t>(r) * f.width + c];
}

bool in_area(std::int32_t c, std::int32_t r) {
    return r >= area_top && r <= area_bottom && c >= area_left && c <= area_right;
}

// Whether the head, with its top left at (hx, hy), has an opaque pixel at the picture's (c, r).
bool head_covers(const ShapeFrame& head, std::int32_t hx, std::int32_t hy, std::int32_t c, std::int32_t r) {
    // Points outside the head picture count as not covered, so callers may ask about neighbours
    // beyond its edge.
    const std::int32_t hc = c - hx, hr = r - hy;
    return hc >= 0 && hr >= 0 && hc < head.width && hr < head.height &&
           pixel_of(head, hc, hr) != ShapeFrame::transparent;
}

// Builds the wide variant in layers: the widened background, a cleared noise area, a bevelled
// panel and the portrait on top. The fixed coordinates rely on the minimum background size: at 80
// wide the result is 136, which holds column 127.
std::unique_ptr<ShapeFrame> compose_sheet(const GameData& data, const ShapeFrame& base, const ShapeFrame& portrait) {
    auto out = std::make_unique<ShapeFrame>();
    out->width = base.width + sheet_extra;
    out->height = base.height;
    out->x_offset = base.x_offset;
    out->y_offset = base.y_offset;
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height);
    const auto put = [&](std::int32_t c, std::int32_t r, std::uint8_t v) {
        out->pixels[static_cast<std::size_t>(r) * out->width + c] = v;
    };
    // The frame is widened by repeating a plain stretch of its left part.
    for (std::int32_t r = 0; r < out->height; ++r)
        for (std::int32_t c = 0; c < out->width; ++c) {
            // Columns below 50 stay, columns 50 to 105 repeat columns 20 to 39, and the rest move
            // right by 56. Column 75 thus takes 25, and column 106 takes 50.
            const std::int32_t from = c < 50 ? c : c < 50 + sheet_extra ? 20 + (c - 50) % 20 : c - sheet_extra;
            put(c, r, pixel_of(base, from, r));
        }
    // Row 96 of the background is repeated over the whole height, which wipes whatever was drawn
    // in these five columns.
    for (std::int32_t r = 15; r <= 100; ++r)
        for (std::int32_t c = 15; c <= 19; ++c) put(c, r, pixel_of(base, c, 96));
    for (std::int32_t c = 20; c <= 127; ++c) {
        for (std::int32_t r = 15; r <= 99; ++r) put(c, r, background_noise(c, r));
        put(c, 100, background_dark);
    }
    // A sunken panel: dark top and left edges, light bottom and right ones.
    const std::uint8_t dark = nearest_palette_index(data, 52, 48, 44);
    const std::uint8_t light = nearest_palette_index(data, 200, 196, 188);
    const std::uint8_t inside = nearest_palette_index(data, 16, 16, 20);
    for (std::int32_t c = 20; c <= 100; ++c) put(c, 14, dark);
    for (std::int32_t r = 15; r <= 97; ++r) put(20, r, dark);
    for (std::int32_t c = 20; c <= 101; ++c) put(c, 98, light);
    for (std::int32_t r = 14; r <= 97; ++r) put(101, r, light);
    for (std::int32_t r = 15; r <= 97; ++r)
        for (std::int32_t c = 21; c <= 100; ++c) put(c, r, inside);
    // Matches the area filled just above: columns 21 to 100 and rows 15 to 97.
    constexpr std::int32_t inside_w = 80, inside_h = 83;
    // A portrait larger than the panel gets a negative offset and is cropped on both sides: at 100
    // wide, ox is -10 and ten columns are lost at each edge.
    const std::int32_t ox = (inside_w - portrait.width) / 2, oy = (inside_h - portrait.height) / 2;
    for (std::int32_t py = 0; py < portrait.height; ++py)
        for (std::int32_t px = 0; px < portrait.width; ++px) {
            const std::uint8_t v = pixel_of(portrait, px, py);
            if (v == ShapeFrame::transparent) continue;
            if (ox + px < 0 || ox + px >= inside_w || oy + py < 0 || oy + py >= inside_h) continue;
            put(21 + ox + px, 15 + oy + py, v);
        }
    // Done last, since the runs must describe the finished pixels.
    find_opaque_runs(*out);
    return out;
}

// Paints the companion's own figure, enlarged and fitted, standing on row 99 around column 48.
void draw_own_figure(Canvas& canvas, const ShapeFrame& base, const ShapeFrame& figure, const RemapTable* recolour) {
    // Clears the background's own figure first, by the same pattern as compose_sheet but up to
    // column 71.
    for (std::int32_t r = 15; r <= 100; ++r)
        for (std::int32_t c = 15; c <= 19; ++c) canvas.px(c, r) = pixel_of(base, c, 96);
    for (std::int32_t c = 20; c <= 71; ++c) {
        for (std::int32_t r = 15; r <= 99; ++r) canvas.px(c, r) = background_noise(c, r);
        canvas.px(c, 100) = background_dark;
    }
    const ShapeFrame big = scale2x(figure);
    const std::int32_t W = big.width, H = big.height;
    // An empty figure leaves the cleared area and an empty mask, so own_head_point then finds
    // nothing and no head is drawn.
    if (W <= 0 || H <= 0) return;
    // Shrinks to fit 52 by 83 but never enlarges beyond the doubling. A figure of 20 by 30 becomes
    // 40 by 60 with s at 1 and covers columns 28 to 67 and rows 40 to 99.
    const float s = std::min({52.0f / static_cast<float>(W), 83.0f / static_cast<float>(H), 1.0f});
    const auto dw = static_cast<std::int32_t>(static_cast<float>(W) * s);
    const auto dh = static_cast<std::int32_t>(static_cast<float>(H) * s);
    for (std::int32_t j = 0; j < dh; ++j)
        for (std::int32_t i = 0; i < dw; ++i) {
            // Samples at the middle of each target pixel; the minimum guards against rounding past
            // the last row.
            const std::int32_t sr = std::min(static_cast<std::int32_t>(std::floor((static_cast<float>(j) + 0.5f) / s)), H - 1);
            const std::int32_t sc = std::min(static_cast<std::int32_t>(std::floor((static_cast<float>(i) + 0.5f) / s)), W - 1);
            std::uint8_t v = pixel_of(big, sc, sr);
            if (v == ShapeFrame::transparent) continue;
            // Recoloured before it is stored, so the skin test in own_head_point sees the new
            // colours.
            if (recolour) v = (*recolour)[v];
            const std::int32_t r = j - dh + 100, c = 48 - dw / 2 + i;
            if (!in_area(c, r)) continue;
            canvas.px(c, r) = v;
            canvas.marked(c, r) = 1;
        }
}

// Where the head goes on an own figure: the middle of the skin-coloured pixels of the figure's top
// sixteen rows; false when the figure shows no skin there.
bool own_head_point(Canvas& canvas, std::int32_t& col, std::int32_t& row) {
    // First finds the highest row with a figure pixel; the loop stops as soon as top is set.
    std::int32_t top = -1;
    for (std::int32_t r = area_top; r <= area_bottom && top < 0; ++r)
        for (std::int32_t c = area_left; c <= area_right; ++c)
            if (canvas.marked(c, r)) {
                top = r;
                break;
            }
    if (top < 0) return false;
    std::int64_t sum = 0, count = 0;
    for (std::int32_t r = top; r < top + 16 && r <= area_bottom; ++r)
        for (std::int32_t c = area_left; c <= area_right; ++c) {
            const std::uint8_t v = canvas.px(c, r);
            if (canvas.marked(c, r) && v >= skin_first && v <= skin_last) {
                sum += c;
                ++count;
            }
        }
    if (count == 0) return false;
    // The mean column, so skin evenly spread over columns 40 to 50 gives 45. The row is the top of
    // the figure, not of the skin. On failure neither output is changed.
    col = static_cast<std::int32_t>(sum / count);
    row = top;
    return true;
}

}  // namespace

// Loads a picture by name once. The returned frame belongs to the cache and callers must not free
// it.
const ShapeFrame* Party::picture(const std::string& name) {
    if (const auto cached = pictures.find(name); cached != pictures.end()) return cached->second.get();
    // The entry is made before loading, so a failed picture stays in the cache as null: it is
    // logged once and not tried again.
    std::unique_ptr<ShapeFrame>& slot = pictures[name];
    if (std::string reason; !picture_name_allowed(name, reason)) {
        log_line("party: picture %s: %s", name.c_str(), reason.c_str());
        return nullptr;
    }
    const std::string path = (data_folder.empty() ? std::string("data") : data_folder) + "/" + name;
    const GameData& data = objects.game_data;
    IndexedPicture loaded;
    std::string error;
    if (!load_png_indexed(path, data.palette8, data.xform_loaded ? &data.xform_tables : nullptr, loaded, &error)) {
        log_line("party: picture %s: %s", name.c_str(), error.c_str());
        return nullptr;
    }
    slot = std::make_unique<ShapeFrame>();
    slot->width = loaded.width;
    slot->height = loaded.height;
    slot->pixels = std::move(loaded.pixels);
    find_opaque_runs(*slot);
    return slot.get();
}

// Picks one of three forms from the companion's definition: the sheet if it names a portrait, else
// the own figure, else the background's figure with a new head. A companion with none of these
// gets null. Finished pictures are cached by member index, so later changes to the recolouring
// don't show in them.
const ShapeFrame* Party::paperdoll_picture(std::uint16_t actor) {
    const std::int32_t index = member_index(actor);
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return nullptr;
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    if (def.sheet_portrait.empty() && !def.own_paperdoll && def.head_file.empty()) return nullptr;
    if (const auto cached = paperdolls.find(index); cached != paperdolls.end()) return cached->second.get();
    const Shape* gump = objects.game_data.gumps.shape(paperdoll_gump);
    const ShapeFrame* base = gump ? gump->frame(0) : nullptr;
    const bool base_fits = base && base->width >= min_base_width && base->height >= min_base_height &&
                           base->pixels.size() >= static_cast<std::size_t>(base->width) * base->height;
    if (!def.sheet_portrait.empty()) {
        const ShapeFrame* portrait_picture = picture(def.sheet_portrait);
        std::unique_ptr<ShapeFrame>& slot = paperdolls[index];
        // If the background or portrait is missing, the empty slot remains and null is the answer
        // from then on. The returns further down store nothing, so those cases are tried again at
        // the next call.
        if (base_fits && portrait_picture) slot = compose_sheet(objects.game_data, *base, *portrait_picture);
        return slot.get();
    }
    const ShapeFrame* figure = nullptr;
    if (def.own_paperdoll) {
        const ActionRecord* stand = objects.game_data.anim.action(def.shape, stand_action);
        // Uses the first frame of the stand action in direction 2.
        const ActionFrame* first = stand ? stand->frame_at(2, 0) : nullptr;
        const Shape* shape = first ? objects.game_data.shapes.shape(def.shape) : nullptr;
        figure = shape ? shape->frame(first->frame) : nullptr;
        if (!figure) return nullptr;
    }
    if (!base_fits) return nullptr;

    // Works on a copy, because the background frame belongs to the shared game data.
    Canvas canvas{*base, std::vector<std::uint8_t>(base->pixels.size(), 0)};
    const RemapTable* recolour = paperdoll_recolour(actor);
    if (figure) {
        draw_own_figure(canvas, *base, *figure, recolour);
    } else {
        for (std::int32_t r = 15; r <= 100; ++r)
            for (std::int32_t c = 20; c <= 71; ++c) {
                // With no own figure, the mask is read off the background: whatever is not one of
                // the two backdrop colours or transparent counts as figure. This has to happen
                // before recolouring, which may change those colours.
                const std::uint8_t v = canvas.px(c, r);
                if (v != background_dark && v != background_light && v != ShapeFrame::transparent) canvas.marked(c, r) = 1;
            }
        if (recolour)
            for (std::uint8_t& v : canvas.frame.pixels)
                if (v != ShapeFrame::transparent) v = (*recolour)[v];
    }

    const ShapeFrame* head = def.head_file.empty() ? nullptr : picture(def.head_file);
    // Head position for the background's figure. own_head_point replaces it for an own figure; if
    // that finds no skin, the head is left out altogether.
    std::int32_t ref_col = 49, ref_row = 20;
    if (head && (!figure || own_head_point(canvas, ref_col, ref_row))) {
        const std::int32_t hw = head->width, hh = head->height;
        // Centres the head on the column: a head 15 wide at column 49 starts at 42 before head_dx
        // is added. ref_row is its top edge.
        const std::int32_t hx = ref_col - hw / 2 + def.head_dx, hy = ref_row + def.head_dy;
        if (!figure) {
            // Recorded for this form alone, which is why portrait finds no place for a sheet or an
            // own figure.
            head_places[index] = {hx, hy};
            // The background's own head goes, where the new one leaves it showing.
            for (std::int32_t r = 20; r <= 33; ++r)
                for (std::int32_t c = 43; c <= 56; ++c)
                    if (canvas.marked(c, r) && !head_covers(*head, hx, hy, c, r)) {
                        canvas.px(c, r) = background_noise(c, r);
                        canvas.marked(c, r) = 0;
                    }
        } else {
            // The figure's own head and shoulders make way for the picture.
            for (std::int32_t r = hy - 1; r < hy + (3 * hh) / 4; ++r)
                for (std::int32_t c = hx - 5; c <= hx + hw + 4; ++c) {
                    // For a head 20 high this covers rows hy - 1 to hy + 14, and five columns
                    // beyond the head on either side. Pixels under the new head are skipped, as it
                    // will paint over them.
                    if (!in_area(c, r) || !canvas.marked(c, r) || head_covers(*head, hx, hy, c, r)) continue;
                    // Restores what draw_own_figure had laid down at this spot: the repeated row
                    // 96 at the left edge, the dark line at row 100 and noise elsewhere.
                    canvas.px(c, r) = c < 20 ? pixel_of(*base, c, 96) : r == 100 ? background_dark : background_noise(c, r);
                    canvas.marked(c, r) = 0;
                }
        }
        for (std::int32_t r = 0; r < hh; ++r)
            for (std::int32_t c = 0; c < hw; ++c) {
                const std::uint8_t v = pixel_of(*head, c, r);
                // Painted after the recolouring, so the head picture keeps its own colours.
                if (v != ShapeFrame::transparent && in_area(hx + c, hy + r)) canvas.px(hx + c, hy + r) = v;
            }
        for (std::int32_t r = hy - 1; r <= hy + hh; ++r)
            for (std::int32_t c = hx - 1; c <= hx + hw; ++c) {
                // The outline goes around the head only where it meets the backdrop; marked figure
                // pixels such as the neck are kept.
                if (!in_area(c, r) || canvas.marked(c, r) || head_covers(*head, hx, hy, c, r)) continue;
                // Only the four direct neighbours count, so the line stays one pixel thin and
                // skips outer corners.
                if (head_covers(*head, hx, hy, c - 1, r) || head_covers(*head, hx, hy, c + 1, r) ||
                    head_covers(*head, hx, hy, c, r - 1) || head_covers(*head, hx, hy, c, r + 1))
                    canvas.px(c, r) = outline_colour;
            }
    }
    find_opaque_runs(canvas.frame);
    std::unique_ptr<ShapeFrame>& slot = paperdolls[index];
    // The frame is moved out of the canvas, so nothing may use the canvas after this.
    slot = std::make_unique<ShapeFrame>(std::move(canvas.frame));
    return slot.get();
}

// True only for the sheet form, and only if it could be composed. The first call therefore does
// the composing, and a missing portrait file makes it false.
bool Party::has_paperdoll(std::uint16_t actor) {
    const std::int32_t index = member_index(actor);
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return false;
    if (definitions[static_cast<std::size_t>(index)].sheet_portrait.empty()) return false;
    return paperdoll_picture(actor) != nullptr;
}

// Gives the head picture and its place on the window for the form built on the background's
// figure. x and y are set only when the result is not null.
const ShapeFrame* Party::portrait(std::uint16_t actor, std::int32_t& x, std::int32_t& y) {
    const std::int32_t index = member_index(actor);
    // Composing must come first, because it is what fills head_places.
    if (index < 0 || !paperdoll_picture(actor)) return nullptr;
    const auto place = head_places.find(index);
    if (place == head_places.end()) return nullptr;
    x = place->second.first;
    y = place->second.second;
    return picture(definitions[static_cast<std::size_t>(index)].head_file);
}

// Returns the picture named by the definition's portrait entry as it is, without composing
// anything. That entry is separate from the one the sheet form uses.
const ShapeFrame* Party::sheet_portrait(std::uint16_t actor) {
    const std::int32_t index = member_index(actor);
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return nullptr;
    const std::string& name = definitions[static_cast<std::size_t>(index)].portrait;
    return name.empty() ? nullptr : picture(name);
}

}  // namespace vr
