// What a turn-based fight marks in the game view (rings, the route of a move, the range of a spell,
// the candidate of a target pick), companion magic's lightning and flash, and the colours of all of
// the fight's drawing.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gamedata/game_data.h"
#include "gamedata/palette.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "gamemode/turn_combat_ui.h"
#include "world/world.h"

namespace vr {

namespace {

// A line that runs this many steps has left any screen; it stops there.
constexpr std::int32_t kLineSteps = 3000;
// Segments in a full circle. circle_points returns one point more than this, the last repeating
// the first, so joining neighbours closes the outline.
constexpr std::int32_t kRingPoints = 32, kRangePoints = 128;
// Range circle segments further than this from the screen centre are not drawn.
constexpr std::int32_t kRangeReach = 1999;
// Index 0 is kept out of the search, so neither a marker nor a tinted pixel is given it.
constexpr IndexRange kAnyButZero{1, 255};

struct Target {
    std::uint8_t r, g, b;
};
// The colour set, in the order of `TurnCombatUI::Colour`.
constexpr Target kColourTargets[TurnCombatUI::kColourCount] = {
    {255, 230, 0},   {230, 40, 30},  {90, 200, 255}, {255, 255, 255}, {20, 20, 20},
    {222, 206, 160}, {150, 120, 80}, {60, 220, 60},  {120, 120, 120}, {120, 30, 20},
};

// Clips to the surface, so the line and circle code may pass coordinates that lie off it.
void pixel(Surface8& s, std::int32_t x, std::int32_t y, std::uint8_t colour) {
    if (x >= 0 && x < s.width() && y >= 0 && y < s.height()) s.fill_rect(x, y, 1, 1, colour);
}

// The generator of the bolts' shapes: one step, and the draw it gives.
struct BoltRandom {
    std::uint32_t s;
    // A linear congruential step modulo 2^32 that relies on unsigned wrap. The upper half is
    // returned because the low bits of such a generator repeat after short periods; a draw lies in
    // 0 to 65535.
    std::uint32_t step() {
        s = s * 1103515245u + 12345u;
        return s >> 16;
    }
};

}  // namespace

// The casts keep the low eight bits, so each component must already lie in 0 to 255.
std::uint8_t TurnCombatUI::nearest_colour(std::int32_t r, std::int32_t g, std::int32_t b) const {
    const Rgb target{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                     static_cast<std::uint8_t>(b)};
    return nearest_palette_index(world().game_data.palette8, target, nullptr, {}, kAnyButZero);
}

// Resolves the colour set once and keeps it while colours_ready stays set, so a changed palette is
// picked up here only after that flag is cleared.
void TurnCombatUI::init_colours() {
    if (colours_ready) return;
    for (std::int32_t i = 0; i < kColourCount; ++i)
        colours[static_cast<std::size_t>(i)] =
            nearest_colour(kColourTargets[i].r, kColourTargets[i].g, kColourTargets[i].b);
    // Each index maps to the same grey, so text drawn through this table loses its own shades.
    grey_remap.fill(colours[kGrey]);
    colours_ready = true;
}

// Integer Bresenham for all directions, with both end points drawn. From (0,0) to (4,2), dx is 4,
// dy is -2 and err starts at 2, which gives (0,0), (1,1), (2,1), (3,2), (4,2). A thick line
// repeats each pixel one row lower.
void TurnCombatUI::draw_line(Surface8& s, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                             std::uint8_t colour, bool thick) {
    const std::int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const std::int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    std::int32_t err = dx + dy;
    for (std::int32_t step = 0; step <= kLineSteps; ++step) {
        pixel(s, x0, y0, colour);
        if (thick) pixel(s, x0, y0 + 1, colour);
        if (x0 == x1 && y0 == y1) return;
        // Both tests use the error from before either move, so that one step can advance x and y
        // together.
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Gives n + 1 screen points round the object's centre, or none when the object is not found or its
// grid_cell is negative. Callers have to cope with the empty result.
void TurnCombatUI::circle_points(std::uint16_t id, double radius, bool round_footprint, std::int32_t n,
                                 std::vector<ScreenXY>& out) const {
    out.clear();
    const Item* item = world().objects.find(id);
    if (!item || item->grid_cell < 0) return;
    const ItemBox b = world().collision.item_box(id);
    const double cx = b.x - b.dx / 2.0, cy = b.y - b.dy / 2.0;
    // The radius then counts from the edge of the footprint: a 32 by 48 box with radius 6 gives 24
    // + 6 = 30.
    if (round_footprint) radius += std::max(b.dx, b.dy) / 2.0;
    for (std::int32_t k = 0; k <= n; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / n;
        ScreenXY p;
        world_to_screen(static_cast<std::int32_t>(cx + radius * std::cos(angle)),
                        static_cast<std::int32_t>(cy + radius * std::sin(angle)), b.z, p.x, p.y);
        out.push_back(p);
    }
}

void TurnCombatUI::draw_ring(Surface8& s, std::uint16_t id, std::uint8_t colour, std::int32_t extra,
                             bool dashed) {
    // m_circle is shared with draw_range_circle and holds these points only until the next circle
    // is worked out. A dashed ring draws the odd segments, 16 of the 32.
    circle_points(id, extra, true, kRingPoints, m_circle);
    const std::vector<ScreenXY>& points = m_circle;
    for (std::size_t k = 1; k < points.size(); ++k)
        if (!(dashed && k % 2 == 0))
            draw_line(s, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y, colour, false);
}

void TurnCombatUI::draw_range_circle(Surface8& s, std::uint16_t id, std::int32_t radius) {
    circle_points(id, radius, false, kRangePoints, m_circle);
    const std::vector<ScreenXY>& points = m_circle;
    if (points.empty()) return;
    const std::uint8_t colour = nearest_colour(214, 220, 232);
    const auto near_screen = [](std::int32_t x, std::int32_t y) {
        return std::abs(x - 160) <= kRangeReach && std::abs(y - 100) <= kRangeReach;
    };
    // Carried from segment to segment so that the one-in-four dotting does not restart at each
    // joint. A first segment of 6 steps sets dots 0 and 4; the next begins at 6 and sets its first
    // dot at j = 2.
    std::int64_t dots = 0;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const std::int32_t px = points[k - 1].x, py = points[k - 1].y, sx = points[k].x, sy = points[k].y;
        if (near_screen(px, py) && near_screen(sx, sy)) {
            const std::int32_t dx = sx - px, dy = sy - py;
            const std::int32_t n = std::max(std::abs(dx), std::abs(dy));
            // Stopping before n leaves the shared end point to the next segment, and a segment of
            // no length never reaches the division by n.
            for (std::int32_t j = 0; j < n; ++j)
                if ((dots + j) % 4 == 0) pixel(s, px + j * dx / n, py + j * dy / n, colour);
            dots += n;
        }
    }
}

// Finds the range to circle, either from the spell being aimed or from the one under the list's
// cursor. range is written only when the result is true.
bool TurnCombatUI::shown_range(std::int32_t& range) const {
    TurnCombat* t = turns();
    if (!t || !is_player_turn()) return false;
    CastOption spell;
    if (mode == kTarget && target_kind == 1) {
        spell = aimed_spell;
    } else if (mode == kList && list_kind == 0) {
        const std::vector<CastOption> spells = t->castable_spells(t->current_actor());
        // The list is fetched afresh on each call, so the cursor is checked against its present
        // length.
        if (cursor < 0 || cursor >= static_cast<std::int32_t>(spells.size())) return false;
        spell = spells[static_cast<std::size_t>(cursor)];
    } else {
        return false;
    }
    if (spell.companion_spell < 0 || spell.spell_key >= 0 || spell.untargeted) return false;
    range = spell.range;
    return true;
}

// Reads colours, so init_colours has to run first. blink is 0 or 1, and 1 turns the highlighted
// marks white.
void TurnCombatUI::draw_markers(Surface8& s, std::uint16_t current, std::int32_t blink) {
    TurnCombat* t = turns();
    if (!t) return;
    if (std::int32_t range = 0; shown_range(range)) draw_range_circle(s, current, range);
    const bool player_turn = is_player_turn();
    if (player_turn && mode == kSpot) {
        // An armed spot wins over the selected one; a negative armed_spot means that none is
        // armed.
        const std::int32_t spot = armed_spot >= 0 ? armed_spot : selected_spot;
        // Spot 0 and negative values have no route to show, so a small cross at spot 0 stands in
        // for it.
        if (spot < 1) {
            std::int32_t x = 0, y = 0;
            if (spot_screen_pos(0, x, y)) {
                for (std::int32_t i = -3; i <= 3; ++i) pixel(s, x + i, y, colours[kLightBlue]);
                for (std::int32_t i = -2; i <= 2; ++i) pixel(s, x, y + i, colours[kLightBlue]);
            }
        } else {
            std::vector<std::int32_t>& route = m_route;
            t->route_to_spot(spot, route);
            for (std::size_t i = 1; i < route.size(); ++i) {
                std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                spot_screen_pos(route[i - 1], x0, y0);
                spot_screen_pos(route[i], x1, y1);
                draw_line(s, x0, y0, x1, y1, colours[kGold], true);
            }
            std::int32_t x = 0, y = 0;
            if (!route.empty() && spot_screen_pos(route.back(), x, y)) {
                const auto diamond = [&](std::int32_t w, std::int32_t h, std::uint8_t c) {
                    draw_line(s, x - w, y, x, y - h, c, false);
                    draw_line(s, x, y - h, x + w, y, c, false);
                    draw_line(s, x + w, y, x, y + h, c, false);
                    draw_line(s, x, y + h, x - w, y, c, false);
                };
                const std::uint8_t mark = colours[armed_spot >= 0 && blink == 1 ? kWhite : kGold];
                // The black diamond is one pixel larger each way and is drawn first, which leaves
                // it as an outline round the coloured one.
                diamond(7, 4, colours[kBlack]);
                diamond(6, 3, mark);
                draw_line(s, x - 3, y - 2, x + 3, y + 2, mark, true);
                draw_line(s, x - 3, y + 2, x + 3, y - 2, mark, true);
            }
        }
    }
    if (player_turn && mode == kTarget) {
        const std::uint16_t highlighted = armed_target != 0 ? armed_target : selected_target;
        const bool friendly = target_kind == 1 && aimed_spell.heals;
        target_list(m_ringed);
        for (std::uint16_t target : m_ringed) {
            // The same test decides the "out of range" note in draw_aimed_target; here a target
            // out of reach gets a dashed ring.
            const bool reach = target_kind == 1 ? t->spell_in_range(current, aimed_spell, target) : attack_reaches(target);
            const bool lit = target == highlighted;
            const std::uint8_t colour = colours[lit && blink == 1 ? kWhite : friendly ? kGreen : kRed];
            draw_ring(s, target, colour, lit ? 10 : 6, !reach);
        }
    }
    if (pick_candidate != 0 && pick_pending())
        draw_ring(s, pick_candidate, colours[blink == 1 ? kWhite : kRed], 10, false);
    if (current != 0) {
        const Combatant* entry = nullptr;
        for (const Combatant& c : t->order)
            if (c.objid == current) entry = &c;
        const std::uint8_t colour = colours[entry && entry->party_side == 1 ? kGold : kRed];
        // The ring pulses through 8, 9 and 10, holding each size for 8 frames, then starts over.
        draw_ring(s, current, colour, 8 + (frame / 8) % 3, false);
    }
}

void TurnCombatUI::draw_world_markers(Surface8& s) {
    // Drawn ahead of the phase test, so bolts appear without a fight too. It looks up its own
    // colours and does not need init_colours.
    draw_lightning(s);
    TurnCombat* t = turns();
    if (!t || t->phase == TurnCombat::phase_none) return;
    init_colours();
    draw_markers(s, t->current_actor(), (frame / 6) % 2);
}

void TurnCombatUI::draw_lightning(Surface8& s) {
    const World& w = world();
    if (w.lightning.empty()) return;
    const std::uint8_t core = nearest_colour(255, 255, 255), glow = nearest_colour(170, 200, 255);
    for (const LightningBolt& bolt : w.lightning) {
        std::int32_t tx = 0, ty = 0;
        // A bolt whose target no longer exists falls back on the position stored in the bolt.
        if (w.objects.find(bolt.target)) {
            const ItemBox b = w.collision.item_box(bolt.target);
            world_to_screen(b.x - b.dx / 2, b.y - b.dy / 2, b.z + b.dz / 2, tx, ty);
        } else {
            world_to_screen(bolt.x, bolt.y, bolt.z + 28, tx, ty);
        }
        // About one segment for each 13 pixels of the drop from y = -4, and at least 5. A target
        // at y = 100 gives 104 / 13 = 8; one above the screen still gets 5, which keeps the
        // divisors below positive.
        std::int32_t n = (ty + 4) / 13;
        if (n < 6) n = 5;
        // Seeding from the bolt and its countdown gives the same shape for the same countdown
        // value and another when it changes. The products wrap as unsigned.
        BoltRandom random{static_cast<std::uint32_t>(bolt.seed) * 1419296349u -
                          static_cast<std::uint32_t>(bolt.countdown) * 2046681237u + 1103527590u};
        std::int32_t x = tx + static_cast<std::int32_t>((random.s >> 16) % 61) - 30, y = -4;
        for (std::int32_t k = 1; k <= n; ++k) {
            // The remaining distance is shared among the remaining segments, so the last one, with
            // divisor 1, ends exactly on the target. With ty = 100 and n = 8 the first joint is at
            // -4 + 104 / 8 = 9.
            const std::int32_t ny = y + (ty - y) / (n - k + 1);
            std::int32_t nx = tx;
            // Inner joints stray by -8 to 8 pixels. Each draw advances the generator, so adding or
            // reordering draws changes the rest of the bolt.
            if (k != n) nx = x + (tx - x) / (n - k + 1) + static_cast<std::int32_t>(random.step() % 17) - 8;
            // The glow runs at -1 and +2 beside a core at 0 and +1. The core goes last, so it
            // stays on top where they cross.
            draw_line(s, x - 1, y, nx - 1, ny, glow, false);
            draw_line(s, x + 2, y, nx + 2, ny, glow, false);
            draw_line(s, x, y, nx, ny, core, false);
            draw_line(s, x + 1, y, nx + 1, ny, core, false);
            x = nx;
            y = ny;
            // About one inner joint in three throws a side branch, 6 to 15 pixels across and 5 to
            // 13 down.
            if (k >= 2 && k < n && random.step() % 3 == 0) {
                const bool right = (random.step() & 1) != 0;
                const std::int32_t across = 6 + static_cast<std::int32_t>(random.step() % 10);
                const std::int32_t down = 5 + static_cast<std::int32_t>(random.step() % 9);
                draw_line(s, x, y, right ? x + across : x - across, y + down, glow, false);
            }
        }
    }
}

void TurnCombatUI::flash_tint(Surface8& s) {
    // The table is built on first use and kept while it is not empty, so a new palette needs it
    // emptied.
    if (flash_remap.empty()) {
        flash_remap.resize(256);
        const PaletteColours& palette = world().game_data.palette8;
        for (std::size_t i = 0; i < 256; ++i) {
            const Rgb c = palette[i];
            // 16.16 fixed point: about 30% of the colour plus a pale blue base. Black becomes
            // (168, 170, 178) and white (244, 247, 255), so no component overflows a byte.
            flash_remap[i] = nearest_colour((c.r * 19662 + 11010720) >> 16, (c.g * 19662 + 11194232) >> 16,
                                            (c.b * 19662 + 11698890) >> 16);
        }
    }
    for (std::uint8_t& p : s.pixels()) p = flash_remap[p];
}

}  // namespace vr
