/*
 * Builds the palette remaps that give each companion their own colours. Party::build_recolours
 * turns a definition's rules into two tables through make_recolour, which takes each usable
 * palette colour to hue, saturation and value, changes it by the first matching rule and looks up
 * the nearest palette index for the result. The tables lie in two vectors parallel to the
 * definitions, so a member index picks from either. paperdoll_recolour builds them on demand,
 * while world_recolour just reads what is there.
 */
#include "party/recolour.h"

#include <algorithm>
#include <cmath>

#include "gamedata/game_data.h"
#include "party/party.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// The interface's own colours are never changed and never chosen.
constexpr std::size_t first_drawable = 16;

bool usable(const XformTables* tables, std::size_t index) {
    return index >= first_drawable && (!tables || tables->tables[1][index] == 0xFF);
}

bool matches(const RecolourSpec& rule, const Hsv& c) {
    if (c.s < rule.min_sat || c.s > rule.max_sat || c.v < rule.min_val || c.v > rule.max_val) return false;
    // Bounds are inclusive. A range of 350 to 10 falls through to the next line, which accepts 355
    // and 5 but not 180.
    if (rule.hue_min <= rule.hue_max) return c.h >= rule.hue_min && c.h <= rule.hue_max;
    return c.h >= rule.hue_min || c.h <= rule.hue_max;  // a range across 360
}

// A negative to_hue leaves the hue alone, so a backward shift is written as its complement: 330
// turns hue 350 into 320.
Hsv apply(const RecolourSpec& rule, Hsv c) {
    if (rule.to_hue >= 0) c.h = rule.shift_mode ? c.h + rule.to_hue : rule.to_hue;
    c.s = std::clamp(c.s * rule.sat + rule.add_sat, 0.0f, 1.0f);
    c.v = std::clamp(c.v * rule.val, 0.0f, 1.0f);
    // from_hsv tests its hue sectors in rising order and needs a hue below 360; a shifted 370
    // becomes 10 here instead of landing in the last sector.
    c.h = std::fmod(c.h + 360.0f, 360.0f);
    return c;
}

}  // namespace

// The largest channel picks the sector and the other two the place in it: (0, 0.5, 1) gives 60 *
// (-0.5 + 4) = 210. Greys keep hue 0, so a rule whose hue range holds 0 matches them too unless
// min_sat is above 0.
Hsv to_hsv(float r, float g, float b) {
    Hsv out;
    const float high = std::max({r, g, b});
    const float low = std::min({r, g, b});
    const float delta = high - low;
    out.v = high;
    out.s = high > 0 ? delta / high : 0;
    if (delta > 0) {
        if (high == r)
            out.h = 60 * std::fmod((g - b) / delta, 6.0f);
        else if (high == g)
            out.h = 60 * ((b - r) / delta + 2);
        else
            out.h = 60 * ((r - g) / delta + 4);
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, stored as 330.
        if (out.h < 0) out.h += 360;
    }
    return out;
}

void from_hsv(const Hsv& c, float& r, float& g, float& b) {
    const float chroma = c.s * c.v;
    // The middle channel: hue 210 at full saturation and value gives 1 - |1.5 - 1| = 0.5, so the
    // colour is (0, 0.5, 1) again.
    const float x = chroma * (1 - std::fabs(std::fmod(c.h / 60, 2.0f) - 1));
    float rr = 0, gg = 0, bb = 0;
    if (c.h < 60)
        rr = chroma, gg = x;
    else if (c.h < 120)
        rr = x, gg = chroma;
    else if (c.h < 180)
        gg = chroma, bb = x;
    else if (c.h < 240)
        gg = x, bb = chroma;
    else if (c.h < 300)
        rr = x, bb = chroma;
    else
        rr = chroma, bb = x;
    const float m = c.v - chroma;
    r = rr + m;
    g = gg + m;
    b = bb + m;
}

RemapTable make_recolour(const PaletteColours& palette8, const XformTables* tables,
                       std::span<const RecolourSpec> rules) {
    RemapTable remap;
    for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<std::uint8_t>(i);
    if (rules.empty()) return remap;
    for (std::size_t i = first_drawable; i < remap.size(); ++i) {
        if (!usable(tables, i)) continue;
        const Rgb& colour = palette8[i];
        const Hsv hsv = to_hsv(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f);
        // Rule order matters: a narrow rule must stand before a broad one that covers it.
        const auto rule = std::find_if(rules.begin(), rules.end(), [&](const RecolourSpec& r) { return matches(r, hsv); });
        if (rule == rules.end()) continue;
        float r = 0, g = 0, b = 0;
        from_hsv(apply(*rule, hsv), r, g, b);
        // The casts cut the fraction off; apply's clamps on saturation and value keep the channels
        // within a byte.
        const Rgb target{static_cast<std::uint8_t>(r * 255), static_cast<std::uint8_t>(g * 255),
                         static_cast<std::uint8_t>(b * 255)};
        // The search runs on the unchanged palette, so results do not depend on the order of
        // indices, and several indices may end on the same one.
        remap[i] = nearest_palette_index(palette8, target, tables, ColourWeights{3, 4, 2});
    }
    return remap;
}

void Party::build_recolours() {
    // The table count tells whether the work is done; a new set of definitions of the same size is
    // picked up only if world_recolours was cleared first.
    if (world_recolours.size() == definitions.size()) return;
    world_recolours.clear();
    paperdoll_recolours.clear();
    const GameData& data = objects.game_data;
    const XformTables* tables = data.xform_loaded ? &data.xform_tables : nullptr;
    for (const CompanionDef& def : definitions) {
        world_recolours.push_back(make_recolour(data.palette8, tables, def.recolour));
        paperdoll_recolours.push_back(def.paperdoll_recolour.empty()
                                          ? world_recolours.back()
                                          : make_recolour(data.palette8, tables, def.paperdoll_recolour));
    }
}

// Null until build_recolours has run. The pointer leads into the vector, so a rebuild invalidates
// it.
const RemapTable* Party::world_recolour(std::uint16_t actor) const {
    const std::int32_t index = member_index(actor);
    if (index < 0 || static_cast<std::size_t>(index) >= world_recolours.size()) return nullptr;
    return &world_recolours[static_cast<std::size_t>(index)];
}

const RemapTable* Party::paperdoll_recolour(std::uint16_t actor) {
    const std::int32_t index = member_index(actor);
    if (index < 0) return nullptr;
    build_recolours();
    if (static_cast<std::size_t>(index) >= paperdoll_recolours.size()) return nullptr;
    return &paperdoll_recolours[static_cast<std::size_t>(index)];
}

}  // namespace vr
