/*
 * Draws one cell for the Avatar and each joined companion, with a portrait, a hit point bar and a
 * mana bar, and turns mouse clicks into cell numbers. The Party owns the list of members; it is
 * fetched again for sizing, hit testing and painting, so the cells follow the join order. A click
 * goes through cell_at to Party::bar_click, which opens the member's windows. Colours are matched
 * to the palette at the first paint and kept after that.
 */
#include "party/party_bar_gump.h"

#include <algorithm>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_objects.h"

namespace vr {

namespace {

constexpr std::uint8_t hit_point_colour = 39;
constexpr std::uint8_t mana_colour = 139;
constexpr std::uint8_t combat_mark_colour = 39;
// The full length of both bars; it equals the portrait area's width (aw in paint_cell), so they
// line up.
constexpr std::int32_t bar_width = 24;
constexpr std::uint32_t stand_action = 2;
constexpr std::uint32_t facing_viewer = 3;


// The palette index nearest to the colour among those the transforms leave alone; 0 when none is.
std::uint8_t bar_colour(const GameData& data, Rgb colour) {
    const XformTables* tables = data.xform_loaded ? &data.xform_tables : nullptr;
    if (tables) {
        // Looks for at least one drawable index the transforms leave alone; without one the result
        // is 0 and no search is made.
        bool any = false;
        for (int i = kDrawableIndices.first; i <= kDrawableIndices.last && !any; ++i) any = tables->tables[1][i] == 0xFF;
        if (!any) return 0;
    }
    return nearest_palette_index(data.palette8, colour, tables);
}

// Stats are stored unsigned but can mean negative values: 65535 reads as -1, which the bars then
// clamp to an empty fill.
std::int32_t signed16(std::uint16_t v) {
    return static_cast<std::int16_t>(v);
}

}  // namespace

PartyBarGump::PartyBarGump(WorldObjects& objects, WorldScreen& screen, WorldFeatures& features)
    : Gump(objects, screen), features(features) {
    x = left;
    y = top;
    // bar_actors reads the member `features`, which the initialiser list has set by now.
    w = cell_step * static_cast<std::int32_t>(bar_actors().size());
    h = cell_h;
}

std::int32_t PartyBarGump::cell_at(std::int32_t lx, std::int32_t ly) const {
    // Negative lx needs its own test: -1 % cell_step is -1, which passes the gap test, and -1 /
    // cell_step is 0, which would select the Avatar's cell. The modulo test rejects the gap
    // between cells.
    if (ly > cell_h - 1 || lx < 0 || lx % cell_step > cell_w - 1) return -1;
    const std::int32_t cell = lx / cell_step;
    return cell < static_cast<std::int32_t>(bar_actors().size()) ? cell : -1;
}

bool PartyBarGump::hit_test(std::int32_t lx, std::int32_t ly) {
    return cell_at(lx, ly) >= 0;
}

bool PartyBarGump::mouse_down(std::int32_t, std::int32_t lx, std::int32_t ly) {
    return hit_test(lx, ly);
}

void PartyBarGump::click(std::int32_t, std::int32_t lx, std::int32_t ly) {
    on_click(lx, ly);
}

void PartyBarGump::double_click(std::int32_t, std::int32_t lx, std::int32_t ly) {
    on_click(lx, ly);
}

// Refills and returns one shared buffer, so the next call overwrites what an earlier caller still
// holds. paint loops over it, hence paint_cell must not call this. Without a Party the Avatar
// stands alone.
const std::vector<std::uint16_t>& PartyBarGump::bar_actors() const {
    if (const Party* party = party_of(features))
        party->bar_actors(m_actors);
    else
        m_actors.assign(1, avatar_id);
    return m_actors;
}

void PartyBarGump::on_click(std::int32_t lx, std::int32_t ly) {
    const std::int32_t cell = cell_at(lx, ly);
    if (cell < 0) return;
    if (Party* party = party_of(features)) party->bar_click(cell);
}

// Companions can join or leave while the bar is open, so the width is worked out afresh.
void PartyBarGump::tick() {
    w = cell_step * static_cast<std::int32_t>(bar_actors().size());
    h = cell_h;
}

void PartyBarGump::update_colours() {
    const GameData& data = objects.game_data;
    frame_colour = bar_colour(data, {150, 140, 120});
    portrait_background = bar_colour(data, {40, 36, 32});
    bar_background = bar_colour(data, {10, 10, 10});
    focus_colour = bar_colour(data, {255, 230, 60});
    colours_ready = true;
}

void PartyBarGump::paint(Surface8& surface) {
    if (!colours_ready) update_colours();
    const std::vector<std::uint16_t>& actors = bar_actors();
    for (std::size_t i = 0; i < actors.size(); ++i) paint_cell(surface, static_cast<std::int32_t>(i), actors[i]);
}

void PartyBarGump::paint_cell(Surface8& surface, std::int32_t cell, std::uint16_t id) {
    const Item* item = objects.objects.find(id);
    const Actor* actor = item ? item->as_actor() : nullptr;
    // An actor that is gone leaves its cell undrawn but keeps its place, so the later cells still
    // match the numbers cell_at gives.
    if (!actor) return;
    Party* party = party_of(features);
    const std::int32_t cx = x + cell_step * cell, cy = y;
    surface.fill_rect(cx, cy, cell_w, cell_h, frame_colour);
    const std::int32_t ax = cx + 1, ay = cy + 1, aw = 24, ah = 25;
    surface.fill_rect(ax, ay, aw, ah, portrait_background);

    // Stays -1 without a Party, so each `member >= 0` test below also ensures that `party` is not
    // null.
    const std::int32_t member = party ? party->member_index(id) : -1;
    const ShapeFrame* portrait = nullptr;
    if (member >= 0 && !party->definitions[static_cast<std::size_t>(member)].portrait.empty())
        portrait = party->picture(party->definitions[static_cast<std::size_t>(member)].portrait);
    surface.set_clip(ax, ay, aw, ah);
    if (portrait) {
        // Centres the picture in the area; one 30 wide starts at (24 - 30) / 2 = -3, and the clip
        // trims the overhang.
        surface.draw_frame(*portrait, ax + (aw - portrait->width) / 2 + portrait->x_offset,
                           ay + (ah - portrait->height) / 2 + portrait->y_offset, false);
    } else {
        // The head and shoulders of the figure, standing and facing the viewer.
        std::uint32_t frame_number = actor->frame;
        // The actor's current frame is kept when its shape has no stand action or no frame for
        // this facing.
        if (const ActionRecord* stand = objects.game_data.anim.action(actor->shape, stand_action))
            if (const ActionFrame* f = stand->frame_at(facing_viewer, 0)) frame_number = f->frame;
        const Shape* shape = objects.game_data.shapes.shape(actor->shape);
        if (const ShapeFrame* figure = shape ? shape->frame(frame_number) : nullptr) {
            const RemapTable* colours = member >= 0 ? party->world_recolour(id) : nullptr;
            // For heights from 46 to 62 the figure's bottom rests at cy + 48, and the clip hides
            // the legs: a height of 54 puts the top at cy - 6. Shorter figures start at cy + 2,
            // and taller ones no higher than cy - 14.
            const std::int32_t held = std::clamp(figure->height, 46, 62);
            surface.draw_frame(*figure, cx + 13 - figure->width / 2 + figure->x_offset, cy + 48 - held + figure->y_offset,
                               false, nullptr, nullptr, colours);
        }
    }
    // The bars begin at cy + 26, just below the portrait's clip, so the clip is widened before
    // they are drawn.
    surface.set_clip(0, 0, surface.width(), surface.height());

    std::int32_t max_hp = 0, max_mana = 0;
    if (id == avatar_id) {
        // The Avatar has no companion record, so its maxima come from its own stats, two points
        // for each point of strength or intelligence.
        max_hp = std::max(2 * signed16(actor->strength), 1);
        max_mana = std::max(2 * signed16(actor->intelligence), 0);
    } else if (member >= 0) {
        max_hp = party->max_hp(id);
        max_mana = party->max_mana(id);
    }
    surface.fill_rect(ax, cy + 26, bar_width, 3, bar_background);
    // The dead show only the empty background, whatever their hit points say.
    if (!(actor->actor_flags & actor_flag::dead)) {
        // Keeps a maximum of 0 from dividing by zero.
        const std::int32_t divisor = max_hp < 2 ? 1 : max_hp;
        // Multiplying first keeps the fraction: 30 of 40 hit points give 30 * 24 / 40 = 18 pixels.
        // The clamp below holds hit points above the maximum to a full bar.
        const std::int64_t fill = std::int64_t{signed16(actor->hit_points)} * bar_width / divisor;
        surface.fill_rect(ax, cy + 26, static_cast<std::int32_t>(std::clamp<std::int64_t>(fill, 0, bar_width)), 3,
                          hit_point_colour);
    }
    surface.fill_rect(ax, cy + 30, bar_width, 2, bar_background);
    // Someone without mana gets the background alone, and the division is skipped.
    if (max_mana > 0) {
        const std::int64_t fill = std::int64_t{signed16(actor->mana)} * bar_width / max_mana;
        surface.fill_rect(ax, cy + 30, static_cast<std::int32_t>(std::clamp<std::int64_t>(fill, 0, bar_width)), 2,
                          mana_colour);
    }
    if (actor->actor_flags & actor_flag::in_combat) surface.fill_rect(cx, cy, cell_w, 1, combat_mark_colour);
    // The focus ring lies one pixel outside the cell on each side; a bar_focus of -1 matches no
    // cell.
    if (party && party->bar_focus == cell) {
        surface.fill_rect(cx - 1, cy - 1, cell_w + 2, 1, focus_colour);
        surface.fill_rect(cx - 1, cy + cell_h, cell_w + 2, 1, focus_colour);
        surface.fill_rect(cx - 1, cy - 1, 1, cell_h + 2, focus_colour);
        surface.fill_rect(cx + cell_w, cy - 1, 1, cell_h + 2, focus_colour);
    }
}

}  // namespace vr
