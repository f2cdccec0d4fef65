// The paperdoll's level panel, virtue emblem and the bubble of their hints.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "gamedata/blend_table.h"
#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gamedata/world_ids.h"
#include "gumps/growth_view.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/ui_colours.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::int32_t top_level = 8;
// The trough is 26 wide, which leaves one pixel free at each end of a full bar.
constexpr std::int32_t bar_length = 24;
// The level label starts at x 86 and the XP bar's trough at x 120.
constexpr std::int32_t label_left = 86, bar_left = 120;
constexpr std::int32_t emblem_x = 30;
constexpr std::int32_t emblem_y = 86;
// Eight virtues, numbered 0 to 7, and the total as marker 8.
constexpr std::int32_t markers = 9;
constexpr std::int32_t centre_marker = 8;
constexpr IndexRange ui_range{1, 254};

// Indexed by the same number as growth.virtue() and marker_colours, so the three orders must
// agree.
constexpr const char* virtue_names[8] = {"Honesty", "Compassion", "Valor",        "Justice",
                                         "Sacrifice", "Honor",      "Spirituality", "Humility"};

// The two ends between which mix() picks the gem's colour: dim at 0 percent, full at 100.
struct MarkerColours {
    Rgb full;
    Rgb dim;
};

// Keeps 28 percent of each channel, rounded down: 255 becomes 71. The products are computed as
// int, so they do not overflow a byte.
constexpr Rgb dimmed(Rgb c) {
    return Rgb{static_cast<std::uint8_t>(c.r * 28 / 100), static_cast<std::uint8_t>(c.g * 28 / 100),
               static_cast<std::uint8_t>(c.b * 28 / 100)};
}

constexpr MarkerColours marker_colours[markers] = {
    {{70, 120, 255}, dimmed({70, 120, 255})},   {{255, 225, 50}, dimmed({255, 225, 50})},
    {{240, 40, 30}, dimmed({240, 40, 30})},     {{40, 205, 70}, dimmed({40, 205, 70})},
    {{255, 135, 25}, dimmed({255, 135, 25})},   {{175, 70, 235}, dimmed({175, 70, 235})},
    {{250, 250, 250}, dimmed({250, 250, 250})}, {{205, 210, 222}, {44, 44, 48}},
    {{255, 214, 120}, dimmed({255, 214, 120})}};

// Marker i's point: on a ring of radius 9 clockwise from the top, the total in the middle.
void marker_point(std::int32_t i, std::int32_t& px, std::int32_t& py) {
    if (i == centre_marker) {
        px = emblem_x;
        py = emblem_y;
        return;
    }
    // Each step is 45 degrees, and y grows downwards, so the angles run clockwise. Marker 0 lands
    // at (30, 77) and marker 1 at (36, 80), relative to the gump.
    const double theta = (45.0 * i - 90.0) * std::numbers::pi / 180.0;
    px = emblem_x + static_cast<std::int32_t>(std::round(9.0 * std::cos(theta)));
    py = emblem_y + static_cast<std::int32_t>(std::round(9.0 * std::sin(theta)));
}

// Writes straight into the pixel buffer and therefore has to apply the clip itself. The table is
// indexed by the present pixel times 256 plus the new colour; repeated calls on one pixel
// strengthen the tint.
void blend_pixel(Surface8& s, const BlendTable& blend, std::int32_t px, std::int32_t py, std::uint8_t c) {
    const ClipRect& clip = s.clip();
    if (px < clip.x0 || px >= clip.x1 || py < clip.y0 || py >= clip.y1) return;
    std::uint8_t& d = s.pixels()[static_cast<std::size_t>(py) * static_cast<std::size_t>(s.width()) + static_cast<std::size_t>(px)];
    d = blend[static_cast<std::size_t>(d) * 256 + c];
}

void put_pixel(Surface8& s, std::int32_t px, std::int32_t py, std::uint8_t c) {
    s.fill_rect(px, py, 1, 1, c);
}

// percent must lie in 0 to 100 for the channel to stay between its two ends. The difference is a
// signed int, so full may also be darker than dim. From 19 to 70 at 50 percent gives 44.
Rgb mix(Rgb dim, Rgb full, std::int32_t percent) {
    auto ch = [&](std::uint8_t d, std::uint8_t f) {
        return static_cast<std::uint8_t>(d + (f - d) * percent / 100);
    };
    return Rgb{ch(dim.r, full.r), ch(dim.g, full.g), ch(dim.b, full.b)};
}

// Takes 35 percent off each channel for the gem's shadow side: 200 becomes 130.
Rgb shaded(Rgb c) {
    auto ch = [](std::uint8_t v) { return static_cast<std::uint8_t>(v - v * 35 / 100); };
    return Rgb{ch(c.r), ch(c.g), ch(c.b)};
}

// percentage runs from 0 to 100 and sets the fill; glow is 0 for no halo, or 25 to 100.
struct MarkerState {
    std::int32_t percentage = 0;
    std::int32_t glow = 0;
};

// Virtue markers measure against the maximum of one virtue, the centre against eight times that.
// The lower limit of 1 keeps the divisions valid when the maximum is zero.
MarkerState marker_state(const WorldFeatures& world, GrowthView& growth, std::int32_t i) {
    const std::int32_t maximum = std::max(1, growth.maximum());
    MarkerState m;
    if (i < centre_marker) {
        const std::int32_t p = growth.virtue(i) * 100 / maximum;
        m.percentage = std::clamp(p, 0, 100);
        // The glow starts above 80 percent and gains 5 for each further percent: 90 gives 50 and
        // 100 gives 100. The clamped percentage is used, so a value beyond the maximum stays at
        // 100.
        m.glow = p < 80 ? 0 : (m.percentage - 80) * 5;
    } else {
        const std::int32_t total = world.virtues ? world.virtues->total() : 0;
        m.percentage = std::clamp(total * 100 / std::max(1, 8 * growth.maximum()), 0, 100);
        // The centre has no gradual glow; it lights up when the total reaches the full sum.
        m.glow = total >= 8 * growth.maximum() ? 100 : 0;
    }
    // Lifts a faint glow to a visible minimum, so 82 percent gives 25 rather than 10. Zero stays
    // zero, because the drawing code takes it as no halo.
    if (m.glow >= 1 && m.glow <= 25) m.glow = 25;
    return m;
}

// The gem pictures: o outline, f fill, h highlight, s shade, . untouched.
constexpr const char* small_gem[6] = {".oooo.", "ooffoo", "ofhffo", "offfso", "oofsoo", ".oooo."};
constexpr const char* large_gem[7] = {".ooooo.", "oofffoo", "ofhfffo", "offfffo", "offffso", "ooffsoo", ".ooooo."};

}  // namespace

// Asked by both draw_level and level_hint, so the hint cannot appear without its panel. The
// feature pointer and the item are tested before they are used.
bool PaperdollGump::level_shown() const {
    const Item* item = objects.objects.find(owner);
    return features.leveling && features.leveling->enabled && features.leveling->started && item &&
           item->as_actor();
}

bool PaperdollGump::virtues_shown() const {
    return owner == avatar_id && features.virtues && features.virtues->enabled;
}

void PaperdollGump::draw_level(Surface8& surface) {
    if (!level_shown()) return;
    GrowthView& growth = growth_view(screen);
    const std::int32_t level = growth.level(owner);
    const std::int64_t xp = growth.xp(owner);
    const std::uint8_t rim = ui_colour(objects, {92, 88, 84}, ui_range);
    const std::uint8_t back = ui_colour(objects, {22, 18, 14}, ui_range);
    const std::uint8_t trough = ui_colour(objects, {52, 46, 40}, ui_range);
    const std::uint8_t bar = ui_colour(objects, {214, 168, 40}, ui_range);
    const std::uint8_t shine = ui_colour(objects, {255, 226, 120}, ui_range);
    surface.fill_rect(x + 83, y + 100, 66, 8, rim);
    // One pixel smaller each way than the rim beneath it, so the rim remains as a line along the
    // right and bottom edges.
    surface.fill_rect(x + 83, y + 100, 65, 7, back);
    const Font& font = screen.font(3);
    // The label keeps clear of the XP bar: a font too wide for "Level N" there shows "Lv N".
    const std::int32_t label_w = bar_left - label_left - 1;
    std::string label = "Level " + std::to_string(level);
    // The room is 120 - 86 - 1 = 33 pixels. The width is measured with the actual number in place,
    // and the text box still cuts off a short form that does not fit.
    if (font.text_width(label) > label_w) label = "Lv " + std::to_string(level);
    draw_text_box(surface, font, label,
                  {x + label_left, y + 101 + (7 - font.height()) / 2, label_w, font.height(), TextAlign::left,
                   TextFit::ellipsis});
    surface.fill_rect(x + bar_left, y + 102, 26, 4, trough);
    // Starts as a full bar, which is what the top level shows, as it has no next threshold to
    // measure against.
    std::int64_t n = bar_length;
    if (level < top_level) {
        // A level below 1 is treated as 1, which keeps i - 1 inside the table.
        const std::int32_t i = std::max(level, 1);
        const std::int64_t lo = level_thresholds[i - 1];
        const std::int64_t hi = level_thresholds[i];
        // Progress within the level, not the total XP. With thresholds 100 and 300, an XP of 200
        // gives 100 * 24 / 200 = 12 pixels. The cap holds the bar inside its trough when the XP
        // already passes the next threshold.
        n = std::min<std::int64_t>((xp - lo) * bar_length / (hi - lo), bar_length);
    }
    // Also catches a negative length, from an XP below the level's own threshold.
    if (n < 1) return;
    surface.fill_rect(x + bar_left + 1, y + 103, static_cast<std::int32_t>(n), 2, bar);
    // Covers the upper of the bar's two rows, so it must come after the bar.
    surface.fill_rect(x + bar_left + 1, y + 103, static_cast<std::int32_t>(n), 1, shine);
}

// Draws in three layers: the dark backing, the halos of all markers, then all gems. Finishing the
// halos first keeps one marker's glow from tinting a neighbour's gem.
void PaperdollGump::draw_virtue_emblem(Surface8& surface) {
    if (!virtues_shown()) return;
    GrowthView& growth = growth_view(screen);
    const BlendTable& blend = ui_blend_table(objects);
    const std::uint8_t black = ui_colour(objects, {0, 0, 0}, ui_range);
    const std::uint8_t outline = ui_colour(objects, {14, 10, 8}, ui_range);
    const std::int32_t cx = x + emblem_x;
    const std::int32_t cy = y + emblem_y;
    for (std::int32_t dy = -13; dy <= 12; ++dy)
        for (std::int32_t dx = -13; dx <= 12; ++dx) {
            const double u = std::abs(dy + 0.5);
            const double v = std::abs(dx + 0.5);
            // Mixing the larger offset with the sum of both gives an octagon-like outline. At
            // (10.5, 0.5) d is 10.7 and the pixel is darkened twice; at (8.5, 8.5) it is 11.9 and
            // darkened once, which softens the rim.
            const double d = 0.6 * std::max(u, v) + 0.4 * (u + v);
            const int times = d <= 11.1 ? 2 : d <= 12.1 ? 1 : 0;
            for (int t = 0; t < times; ++t) blend_pixel(surface, blend, cx + dx, cy + dy, black);
        }
    // Swings between 0 and 100 over 80 ticks. factor narrows that to 60 to 100, so a halo dims
    // without going out.
    const auto pulse = static_cast<std::int32_t>(std::sin(ticks * 2.0 * std::numbers::pi / 80.0) * 50.0 + 50.0);
    const std::int32_t factor = pulse * 40 / 100 + 60;
    MarkerState states[markers];
    for (std::int32_t i = 0; i < markers; ++i) states[i] = marker_state(features, growth, i);
    for (std::int32_t i = 0; i < markers; ++i) {
        if (states[i].glow == 0) continue;
        const std::uint8_t halo = ui_colour(objects, lightened(marker_colours[i].full, 40), ui_range);
        const std::int32_t strength = states[i].glow * factor;
        // The small halo spans 8 pixels, one beyond the 6-pixel gem on each side; the large one
        // spans 11, two beyond its 7-pixel gem.
        const std::int32_t lo = i == centre_marker ? -5 : -4;
        const std::int32_t hi = i == centre_marker ? 5 : 3;
        std::int32_t px = 0;
        std::int32_t py = 0;
        marker_point(i, px, py);
        for (std::int32_t oy = lo; oy <= hi; ++oy)
            for (std::int32_t ox = lo; ox <= hi; ++ox) {
                const bool edge_x = ox == lo || ox == hi;
                const bool edge_y = oy == lo || oy == hi;
                // Corners stay clear, which rounds the halo. A glow of 50 at factor 100 has
                // strength 5000: inner pixels are blended twice and the edges once.
                int times = 0;
                if (!edge_x && !edge_y)
                    times = strength > 5999 ? 3 : 2;
                else if (!(edge_x && edge_y) && strength > 4499)
                    times = strength >= 8500 ? 2 : 1;
                for (int t = 0; t < times; ++t) blend_pixel(surface, blend, x + px + ox, y + py + oy, halo);
            }
    }
    for (std::int32_t i = 0; i < markers; ++i) {
        Rgb m = mix(marker_colours[i].dim, marker_colours[i].full, states[i].percentage);
        // The gem pulses along with its halo, by at most 100 * 100 / 500 = 20.
        if (states[i].glow > 0) m = lightened(m, states[i].glow * pulse / 500);
        const std::uint8_t fill = ui_colour(objects, m, ui_range);
        // A nearly empty marker gets a weaker highlight, so it does not look lit.
        const std::uint8_t high =
            ui_colour(objects, lightened(m, states[i].percentage < 10 ? 25 : 55), ui_range);
        const std::uint8_t shade = ui_colour(objects, shaded(m), ui_range);
        std::int32_t px = 0;
        std::int32_t py = 0;
        marker_point(i, px, py);
        const bool large = i == centre_marker;
        const std::int32_t size = large ? 7 : 6;
        for (std::int32_t r = 0; r < size; ++r)
            for (std::int32_t c = 0; c < size; ++c) {
                const char k = large ? large_gem[r][c] : small_gem[r][c];
                if (k == '.') continue;
                const std::uint8_t colour = k == 'o' ? outline : k == 'f' ? fill : k == 'h' ? high : shade;
                // With the offset of 3, the large gem is centred on its point, while the small one
                // covers -3 to 2 and has its centre half a pixel up and left.
                put_pixel(surface, x + px - 3 + c, y + py - 3 + r, colour);
            }
    }
}

// Takes coordinates relative to the gump and returns -1 when no marker is hit. Neighbouring hit
// boxes overlap, so the nearest centre decides, and a tie goes to the lower number.
std::int32_t PaperdollGump::marker_at(std::int32_t cx, std::int32_t cy) const {
    std::int32_t best = -1;
    std::int64_t best_d = 0;
    for (std::int32_t i = 0; i < markers; ++i) {
        std::int32_t px = 0;
        std::int32_t py = 0;
        marker_point(i, px, py);
        if (cx < px - 4 || cx > px + 3 || cy < py - 4 || cy > py + 3) continue;
        // Doubled distances express the small gem's half-pixel centre in whole numbers: its outer
        // columns, -3 and 2, give -5 and 5.
        const std::int64_t a = 2 * (cx - px) + 1;
        const std::int64_t b = 2 * (cy - py) + 1;
        if (best < 0 || a * a + b * b < best_d) {
            best = i;
            best_d = a * a + b * b;
        }
    }
    return best;
}

std::string PaperdollGump::level_hint(std::int32_t cx, std::int32_t cy) {
    // The hit area is the XP bar with a small margin, x 118 to 147 and y 100 to 107; the label to
    // its left gives no hint.
    if (level_shown() && cx > 117 && cx <= 147 && cy > 99 && cy <= 107) {
        GrowthView& growth = growth_view(screen);
        const std::int32_t level = growth.level(owner);
        const std::int32_t xp = growth.xp(owner);
        std::string hint = "XP " + std::to_string(xp);
        if (level < top_level) {
            // The entry at index level is the XP at which the next level starts, the same one
            // draw_level uses as hi for levels from 1. The clamp keeps the index in the table for
            // levels below zero.
            const std::int32_t next = level_thresholds[std::clamp(level, 0, top_level - 1)];
            hint += ", " + std::to_string(std::max(0, next - xp)) + " to level " + std::to_string(level + 1);
        } else {
            hint += ", the top level";
        }
        return hint;
    }
    if (!virtues_shown()) return {};
    const std::int32_t marker = marker_at(cx, cy);
    // The centre must be turned away here, because virtue_names has no ninth entry.
    if (marker < 0 || marker == centre_marker) return {};
    return std::string(virtue_names[marker]) + " " + std::to_string(growth_view(screen).virtue(marker));
}

void PaperdollGump::draw_bubble(Surface8& surface) {
    if (text.empty()) return;
    const Font& font = screen.font(0);
    const std::uint8_t border = ui_colour(objects, {150, 140, 120}, ui_range);
    const std::uint8_t inside = ui_colour(objects, {28, 24, 20}, ui_range);
    const std::int32_t tw = font.text_width(text);
    const std::int32_t fh = font.height();
    const std::int32_t extra = 0;
    // Centres the box on bubble_x but keeps it 2 pixels inside the gump. With w 200, text 40 wide
    // and bubble_x 190, the centred 166 is cut to 150 and the box ends at 198. Text too wide for
    // the gump starts at 2 and runs over on the right.
    const std::int32_t bx = std::min(std::max(w - extra - tw - 10, 2), std::max(bubble_x - (tw + 8) / 2, 2 - extra));
    // The box ends 5 pixels above bubble_y unless the top or bottom limit moves it.
    const std::int32_t by = std::min(std::max(h - fh - 5, 2), std::max(bubble_y - fh - 8, 2));
    surface.fill_rect(x + bx, y + by, tw + 8, fh + 3, border);
    surface.fill_rect(x + bx + 1, y + by + 1, tw + 6, fh + 1, inside);
    font.draw_text(surface, x + bx + 4, y + by + font.y_offset() + 2, text);
}

}  // namespace vr
