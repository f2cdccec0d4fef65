// How the side panel draws itself: colours from the game's palette, recoloured text, icons,
// portraits, the two views, the message lists and the description box.
#include <algorithm>
#include <cstdio>

#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gamedata/text_layout.h"
#include "gamemode/game_mode.h"
#include "gamemode/side_panel.h"
#include "gamemode/turn_combat_ui.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/combat_hooks.h"
#include "world/companion_magic_hooks.h"
#include "world/intrinsic_support.h"
#include "world/message_feed.h"
#include "world/world.h"

namespace vr {

namespace {

// The number of the font used for measuring, drawing and wrapping all of the panel's text.
constexpr std::int32_t kPanelFont = 1;
// Hover and tooltip elements share one number range: below 100 it is an icon's action, from 100 on
// a party slot, so 102 means slots[2]. Actions must stay below 100.
constexpr std::int32_t kSlotBase = 100;
// A hovered element gets its description once hover_frames reaches 8; one chosen by focus gets it
// at once.
constexpr std::int32_t kTooltipDelay = 8;
// Fixed palette indices for the two bars; they are not matched by colour like the rest.
constexpr std::uint8_t kHpIndex = 39, kManaIndex = 139;
// The portrait is cut from a picture of this size around the head and shoulders.
constexpr std::int32_t kScratchW = 24, kScratchH = 25;

struct Target {
    std::uint8_t r, g, b;
};
// The order must be that of the colour constants, since glyph_tables turns entry i into
// colours[i]. The entries at kHpColour and kManaColour have no effect, as fixed indices replace
// them.
constexpr Target kColourTargets[SidePanel::kColourCount] = {
    {46, 40, 34},   {18, 16, 14},  {150, 140, 120}, {190, 180, 150}, {8, 8, 8},      {255, 230, 60}, {92, 72, 40},
    {0, 0, 0},      {0, 0, 0},     {120, 30, 20},   {110, 110, 110}, {70, 62, 52},   {150, 120, 50},
};
// The colour argument of text() is an index into this table, not a palette index. The table needs
// an entry for each of the text_remaps.
constexpr Target kTextTargets[8] = {{225, 210, 170}, {170, 195, 225}, {235, 190, 80},  {130, 215, 120},
                                    {245, 245, 240}, {140, 140, 140}, {235, 85, 60},   {255, 235, 70}};
// Maps a message line's kind to an entry of kTextTargets. draw_list gives colour 0 to kinds beyond
// the table, so a longer table also needs its bound of 11 changed.
constexpr std::int32_t kKindColour[11] = {1, 0, 2, 3, 4, 5, 5, 7, 3, 6, 1};
// The letters used in the icon pictures. A dot is left out on purpose, as draw_icon skips it; a
// letter missing here would be drawn in kBright.
constexpr std::pair<char, Target> kIconLetters[] = {
    {'#', {16, 12, 8}},    {'w', {235, 235, 225}}, {'s', {160, 165, 175}}, {'S', {90, 95, 105}},
    {'y', {235, 195, 60}}, {'n', {140, 90, 45}},   {'r', {205, 40, 30}},   {'g', {70, 195, 70}},
    {'b', {60, 95, 205}},  {'c', {140, 210, 245}}, {'p', {230, 185, 145}},
};

// One picture per action, indexed by action, row and column. Each picture needs 12 strings of 12
// characters, because draw_icon reads them without looking for an end.
const char* const kIcons[SidePanel::kActions][12] = {
    {"....####....", "....#nn#....", "....#nn#....", "....#nn#....", "....#nn#....", "...#nnnn#...", ".w.#nnnn###.",
     "...#nnnnnnn#", "ww.#nnnnnnn#", "...#SSSSSSS#", "....#######.", "............"},
    {"..........##", ".........#w#", "........#ws#", ".......#ws#.", "......#ws#..", ".....#ws#...", "..#.#ws#....",
     "..#yws#.....", "...#y#......", "..#y#y#.....", ".#n#..#.....", ".##........."},
    {".....#......", "....#y#.....", ".#..#y#..#..", "..#.#y#.#...", "...#ywy#....", "#yyywcwyyy#.", "...#ywy#....",
     "..#.#y#.#...", ".#..#y#..#..", "....#y#.....", ".....#......", "............"},
    {"....###.....", "....#n#.....", "....#n#.....", "...#####....", "..#wrrrr#...", ".#rwrrrrr#..", ".#rrrrrrr#..",
     ".#rrrrrrr#..", ".#rrrrrrr#..", "..#rrrrr#...", "...#####....", "............"},
    {".##########.", ".#ssssssss#.", ".#sbbbbbbs#.", ".#sbbyybbs#.", ".#sbbyybbs#.", ".#sbyyyybs#.", ".#sbbyybbs#.",
     "..#sbyybs#..", "..#sbbbbs#..", "...#sbbs#...", "....#ss#....", ".....##....."},
    {".#########..", ".#nnnnnnn#..", "..#.....#...", "..#yyyyy#...", "...#yyy#....", "....#y#.....", "....#.#.....",
     "...#.y.#....", "..#..y..#...", "..#yyyyy#...", ".#nnnnnnn#..", ".#########.."},
    {"....#ss#....", ".##.#ss#.##.", ".#s#ssss#s#.", "..#ss##ss#..", "###s#..#s###", "#sss#..#sss#", "#sss#..#sss#",
     "###s#..#s###", "..#ss##ss#..", ".#s#ssss#s#.", ".##.#ss#.##.", "....#ss#...."},
    {"....#gg#....", ".##.#gg#.##.", ".#g#gggg#g#.", "..#gg##gg#..", "###g#ww#g###", "#ggg#ww#ggg#", "#ggg#ww#ggg#",
     "###g#ww#g###", "..#gg##gg#..", ".#g#gggg#g#.", ".##.#gg#.##.", "....#gg#...."},
    {"............", ".........##.", "..#.....#w#.", "..##....#w#.", "..#w#...#w#.", "###ww#..#w#.", "#wwwww#.#w#.",
     "###ww#..#w#.", "..#w#...#w#.", "..##....#w#.", "..#.....#w#.", ".........##."},
    {".##..##..##.", "#pp##pp##pp#", "#pp##pp##pp#", ".##..##..##.", "#bb##rr##gg#", "#bb##rr##gg#", "#bb##rr##gg#",
     "############", "....#ss#....", "...#s##s#...", "...#s##s#...", "....#ss#...."},
};

bool dead(const Actor& a) { return (a.actor_flags & actor_flag::dead) != 0; }

// Levelling is shown only while it runs in this game.
const Leveling* running_leveling(World& world) {
    // Callers get null both when there is no levelling and when it is off or not yet started, so a
    // single null check is enough for them.
    const Leveling* l = leveling_of(world);
    return l && l->enabled && l->started ? l : nullptr;
}

}  // namespace

// Matches the wished colours to the palette and builds a remap table for each text colour. render
// calls it once, so the results stay tied to the palette as it was at the first drawing.
void SidePanel::glyph_tables() {
    const GameData& data = game_mode.world->game_data;
    const XformTables* tables = data.xform_loaded ? &data.xform_tables : nullptr;
    const auto nearest = [&](Target t) { return nearest_palette_index(data.palette8, Rgb{t.r, t.g, t.b}, tables); };
    for (std::int32_t i = 0; i < kColourCount; ++i) colours[static_cast<std::size_t>(i)] = nearest(kColourTargets[i]);
    // Must follow the loop above, which has filled these two entries with matched colours.
    colours[kHpColour] = kHpIndex;
    colours[kManaColour] = kManaIndex;
    // The font's dark pixels take the text colour, its light ones a darker shade of it.
    bool used[256] = {};
    // Collects the palette indices that occur in the font, so that only these are remapped and the
    // others keep their own value.
    if (const Shape* font = data.fonts.shape(kPanelFont))
        for (std::uint32_t f = 0; f < font->frame_count(); ++f)
            if (const ShapeFrame* frame = font->frame(f))
                for (std::uint8_t p : frame->pixels)
                    if (p != ShapeFrame::transparent) used[p] = true;
    for (std::size_t t = 0; t < text_remaps.size(); ++t) {
        RemapTable& table = text_remaps[t];
        for (std::size_t i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i);
        const Target target = kTextTargets[t];
        for (std::size_t c = 0; c < 256; ++c) {
            if (!used[c]) continue;
            const Rgb have = data.palette8[c];
            // The weights add up to 10, so the limit of 300 means a weighted brightness of 30 out
            // of 255. A font colour of 20, 20, 20 gives 200 and is dark; 40, 40, 40 gives 400 and
            // is light. For text colour 0 the dark one becomes the match for 225, 210, 170 and the
            // light one the match for 150, 140, 113.
            const bool dark = 3 * have.r + 6 * have.g + have.b < 300;
            table[c] = dark ? nearest(target)
                            : nearest({static_cast<std::uint8_t>(2 * target.r / 3), static_cast<std::uint8_t>(2 * target.g / 3),
                                       static_cast<std::uint8_t>(2 * target.b / 3)});
        }
    }
    for (const auto& [letter, target] : kIconLetters) icon_colours[letter] = nearest(target);
}

std::int32_t SidePanel::text_width(const std::string& t) const { return game_mode.world->font(kPanelFont).text_width(t); }

// The font's own vertical offset is added here, so callers pass the plain top of the row.
void SidePanel::text(Surface8& s, std::int32_t x, std::int32_t y, const std::string& t, std::int32_t colour) const {
    const Font& font = game_mode.world->font(kPanelFont);
    font.draw_text(s, x, y + font.y_offset(), t, &text_remaps[static_cast<std::size_t>(colour)]);
}

// The frame lies one pixel outside the rectangle: for x 5 and width 10 its columns are 4 and 15.
// Neighbouring elements therefore need a gap if their frames are not to cover each other.
void SidePanel::outline(Surface8& s, const PanelRect& r, std::uint8_t colour) const {
    s.fill_rect(r.x - 1, r.y - 1, r.w + 2, 1, colour);
    s.fill_rect(r.x - 1, r.y + r.h, r.w + 2, 1, colour);
    s.fill_rect(r.x - 1, r.y - 1, 1, r.h + 2, colour);
    s.fill_rect(r.x + r.w, r.y - 1, 1, r.h + 2, colour);
}

// The avatar's limit is twice the intelligence, held at zero or more; everyone else's comes from
// the party. The result is 0 without an actor or a party, so callers must check it before dividing
// by it.
std::int32_t SidePanel::highest_mana(std::uint16_t id) const {
    const Actor* a = actor_of(*game_mode.world, id);
    if (!a) return 0;
    if (id == avatar_id) return std::max(2 * static_cast<std::int32_t>(a->intelligence), 0);
    const Party* party = party_of(*game_mode.world);
    return party ? party->max_mana(id) : 0;
}

// Draws the whole panel afresh each time. The colours have to exist before the first fill, and the
// description box comes last because it lies over whatever the view has drawn.
void SidePanel::render(Surface8& s) {
    if (!colours_built) {
        glyph_tables();
        colours_built = true;
    }
    layout(s.width());
    s.set_clip(0, 0, s.width(), s.height());
    s.fill(colours[kBackground]);
    s.fill_rect(0, 0, 1, s.height(), colours[kBlack]);
    s.fill_rect(1, 0, 1, s.height(), colours[kLight]);
    // Without focus the index is -1, which matches no element. With focus, the slots come first,
    // then the list; in the fight view the icons follow from slots.size() + 1.
    const std::int32_t focused = focus ? focus_index : -1;
    if (fight_view())
        draw_fight_view(s, focused);
    else
        draw_party_view(s, focused);
    draw_tooltip(s, focused);
}

// Draws one framed slot per party member with portrait, two bars and level, then the message list.
// A slot whose actor can't be found is left blank but keeps its index, so focus and hover still
// match.
void SidePanel::draw_party_view(Surface8& s, std::int32_t focused) {
    World& world = *game_mode.world;
    const Leveling* leveling = running_leveling(world);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const PartySlot& slot = slots[i];
        const Actor* a = actor_of(world, slot.id);
        if (!a) continue;
        const std::int32_t x = slot.x, y = slot.y, w = slot.w, h = slot.h;
        s.fill_rect(x, y, w, h, colours[kLight]);
        // The slot's filled ground shows through as a one pixel border. Of the seven rows the
        // portrait leaves free, two are that border, four are the bars and one parts the portrait
        // from them.
        draw_portrait(s, slot.id, x + 1, y + 1, w - 2, h - 7);
        const std::int32_t m = max_hp(slot.id), mm = highest_mana(slot.id);
        s.fill_rect(x + 1, y + h - 5, w - 2, 2, colours[kBlack]);
        // The clamp keeps the bar inside the slot when the points are below zero or above the
        // maximum. In a slot 26 wide, 15 of 20 points fill 15 * 24 / 20 = 18 pixels. A dead
        // member's bar stays black whatever the points say.
        if (!dead(*a)) s.fill_rect(x + 1, y + h - 5, std::clamp(a->hit_points * (w - 2) / m, 0, w - 2), 2, colours[kHpColour]);
        s.fill_rect(x + 1, y + h - 3, w - 2, 2, colours[kBlack]);
        // The test also guards the division, as highest_mana may be 0.
        if (mm > 0) s.fill_rect(x + 1, y + h - 3, std::clamp(a->mana * (w - 2) / mm, 0, w - 2), 2, colours[kManaColour]);
        if (leveling && w > 13) {
            const std::string level = std::to_string(leveling->level_of(slot.id));
            // The black plate keeps the number readable on top of the portrait.
            s.fill_rect(x + 1, y + 1, text_width(level) + 2, world.font(kPanelFont).height(), colours[kBlack]);
            text(s, x + 2, y + 1, level, 2);
        }
        const std::int32_t index = static_cast<std::int32_t>(i);
        // Focus wins over hover, so a slot gets one outline at most.
        if (index == focused)
            outline(s, {x, y, w, h}, colours[kYellow]);
        else if (hover_index == kSlotBase + index)
            outline(s, {x, y, w, h}, colours[kBright]);
    }
    draw_list(s, messages, "Messages");
    // The index after the last slot stands for the list.
    if (focused == static_cast<std::int32_t>(slots.size())) outline(s, messages.rect, colours[kYellow]);
}

// Draws the heading, turn marks, one row per member, the foe, the icons and the combat log. The
// view may be shown while no fight runs; the heading then has no round number.
void SidePanel::draw_fight_view(Surface8& s, std::int32_t focused) {
    World& world = *game_mode.world;
    const bool running = world.turn_combat && world.turn_combat->fight_running();
    const PanelRect& hr = header_rect;
    text(s, hr.x + 2, hr.y, running ? "Round " + std::to_string(world.turn_combat->round) : std::string("Combat"), 2);
    draw_turn_marks(s);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const PartySlot& slot = slots[i];
        const Actor* a = actor_of(world, slot.id);
        if (!a) continue;
        const std::int32_t x = slot.x, y = slot.y, w = slot.w;
        s.fill_rect(x, y, 11, 11, colours[kLight]);
        draw_portrait(s, slot.id, x + 1, y + 1, 9, 9);
        const std::int32_t m = max_hp(slot.id);
        const std::int32_t hp = dead(*a) ? 0 : a->hit_points;
        const std::string t = std::to_string(hp) + "/" + std::to_string(m);
        const std::int32_t tw = text_width(t);
        // The name starts 13 pixels in, past the portrait, and ends three pixels before the
        // right-aligned hit points. In a row 80 wide with points 25 wide, it gets 80 - 25 - 17 =
        // 38 pixels. Death decides the colour before the turn does.
        text(s, x + 13, y + 1, fitted_name(slot.id, w - tw - 17), dead(*a) ? 5 : slot.id == turn_actor() ? 7 : 0);
        // Multiplying instead of dividing keeps the quarter and half limits exact. With a maximum
        // of 40, 9 points give colour 6, 10 to 19 give colour 2, and 20 or more give colour 3.
        text(s, x + w - tw - 1, y + 1, t, dead(*a) ? 5 : 4 * hp < m ? 6 : 2 * hp < m ? 2 : 3);
        const std::int32_t index = static_cast<std::int32_t>(i);
        if (index == focused)
            outline(s, {x, y, w, slot.h}, colours[kYellow]);
        else if (hover_index == kSlotBase + index)
            outline(s, {x, y, w, slot.h}, colours[kBright]);
    }
    // Chosen again at each drawing of this view, before the lines below use it, so the row follows
    // a change of foe.
    foe = fight_foe();
    const PanelRect& fr = foe_rect;
    s.fill_rect(fr.x, fr.y - 2, fr.w, 1, colours[kLight]);
    if (const Actor* f = actor_of(world, foe)) {
        s.fill_rect(fr.x, fr.y, 11, 11, colours[kBlack]);
        draw_foe_portrait(s, foe, fr.x + 1, fr.y + 1, 9, 9);
        const std::string t = dead(*f) ? "dead" : std::to_string(f->hit_points) + "/" + std::to_string(max_hp(foe));
        const std::int32_t tw = text_width(t);
        text(s, fr.x + 13, fr.y + 1, fitted_name(foe, fr.w - tw - 17), foe == turn_actor() ? 7 : 6);
        text(s, fr.x + fr.w - tw - 1, fr.y + 1, t, 5);
    } else {
        text(s, fr.x + 13, fr.y + 1, "No foe", 5);
    }
    const std::int32_t n = static_cast<std::int32_t>(slots.size());
    for (const IconButton& b : icons) draw_action_button(s, b, focused);
    draw_list(s, combat_log, "Combat log");
    // In this view too the list comes right after the slots; the icons take the indices behind it.
    if (focused == n) outline(s, combat_log.rect, colours[kYellow]);
}

// Draws a 12 by 12 picture with its top left corner at x, y. Dots leave the ground as it is, so
// the button under it must be drawn first.
void SidePanel::draw_icon(Surface8& s, std::int32_t action, std::int32_t x, std::int32_t y, bool available) {
    if (action < 0 || action >= kActions) return;
    for (std::int32_t r = 0; r < 12; ++r)
        for (std::int32_t c = 0; c < 12; ++c) {
            const char letter = kIcons[action][r][c];
            if (letter == '.') continue;
            std::uint8_t colour = colours[kBright];
            // An action that can't be used now keeps its dark outline while everything inside
            // turns grey, so its shape can still be told.
            if (!available && letter != '#')
                colour = colours[kGrey];
            else if (auto it = icon_colours.find(letter); it != icon_colours.end())
                colour = it->second;
            s.put_pixel(x + c, y + r, colour);
        }
}

// Draws the actor into a small scratch picture first and then scales a part of it to w by h
// pixels. Both views use it, with very different sizes.
void SidePanel::draw_portrait(Surface8& s, std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t w,
                              std::int32_t h) {
    const Actor* a = actor_of(*game_mode.world, id);
    if (!a || w <= 0 || h <= 0) return;
    const GameData& data = game_mode.world->game_data;
    // The scratch picture is a member reused by every portrait, so it must be cleared before each
    // one.
    Surface8& scratch = m_portrait;
    scratch.resize(kScratchW, kScratchH);
    scratch.fill(colours[kWell]);
    std::uint32_t frame_number = a->frame;
    // Takes a fixed frame of action 2 when the shape has one, so the portrait doesn't move with
    // the actor's animation. Otherwise the actor's current frame serves.
    if (const ActionRecord* stand = data.anim.action(a->shape, 2); stand && stand->frames_per_dir > 0)
        if (const ActionFrame* f = stand->frame_at(3, 0)) frame_number = f->frame;
    const Shape* shape = data.shapes.shape(a->shape);
    // A companion in its own colours, as the game view shows it.
    const Party* party = party_of(*game_mode.world);
    const RemapTable* own_colours = party && party->enabled ? party->world_recolour(id) : nullptr;
    // Adding the frame's offsets cancels those draw_frame takes off, so the figure's middle lands
    // on column 12 and its top on row 47 minus the clamped height. A figure 50 high starts at row
    // -3 and loses its legs below row 24; one of 46 or less starts at row 1.
    if (const ShapeFrame* frame = shape ? shape->frame(frame_number) : nullptr)
        scratch.draw_frame(*frame, frame->x_offset - frame->width / 2 + 12,
                           frame->y_offset - std::clamp(frame->height, 46, 62) + 47, false, nullptr, nullptr,
                           own_colours);
    // Pixel by pixel, as the slot drawn under it already covered whatever text lay there.
    const bool small = w < 13;
    // The source column for each target column is worked out once, as it is the same in all rows.
    m_portrait_columns.resize(static_cast<std::size_t>(w));
    for (std::int32_t m = 0; m < w; ++m)
        m_portrait_columns[static_cast<std::size_t>(m)] =
            small ? std::min(3 + m * 18 / w, 23) : std::min(m * 24 / w, 23);
    for (std::int32_t l = 0; l < h; ++l) {
        // A narrow portrait takes only an 18 by 18 part from column 3, so that the face stays
        // recognisable. At 9 by 9 it reads columns 3, 5 and so on to 19, and rows 0 to 16. Larger
        // ones use the full 24 by 25 picture.
        const std::int32_t sy = small ? std::min(l * 18 / h, 24) : std::min(l * 25 / h, 24);
        for (std::int32_t m = 0; m < w; ++m)
            s.put_pixel(x + m, y + l, scratch.at(m_portrait_columns[static_cast<std::size_t>(m)], sy));
    }
    // Marks the dead with two crossing diagonals. They run down as many rows as the shorter side
    // has, so on an oblong portrait they don't end in the lower corners.
    if (dead(*a))
        for (std::int32_t i = 0; i < std::min(w, h); ++i) {
            s.fill_rect(x + i, y + i, 1, 1, colours[kHpColour]);
            s.fill_rect(x + w - 1 - i, y + i, 1, 1, colours[kHpColour]);
        }
}

// Unlike draw_portrait, this fits the whole creature into the box, keeps its proportions and
// leaves the ground visible around it.
void SidePanel::draw_foe_portrait(Surface8& s, std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t bw,
                                  std::int32_t bh) {
    const Actor* a = actor_of(*game_mode.world, id);
    if (!a) return;
    // A new creature shows as the world view draws it.
    CreatureDrawOverride look{a->shape, a->frame};
    // The hook may change the shape and frame in look, so the shape is fetched only afterwards. A
    // creature it hides leaves the box empty.
    if (World& world = *game_mode.world; world.creatures && world.creatures->draw_tint(id, look) && look.hide) return;
    const Shape* shape = game_mode.world->game_data.shapes.shape(look.shape);
    const ShapeFrame* frame = shape ? shape->frame(look.frame) : nullptr;
    // An empty frame has to stop here, as its sides are divisors below.
    if (!frame || frame->width <= 0 || frame->height <= 0) return;
    Surface8 scratch(frame->width, frame->height);
    // Filled with the transparent index so that the copy below can tell the creature's pixels from
    // the rest.
    scratch.fill(ShapeFrame::transparent);
    scratch.draw_frame(*frame, frame->x_offset, frame->y_offset, false);
    // The smaller ratio makes both sides fit, and the limit of 1.0 keeps small creatures from
    // being enlarged. A frame of 36 by 72 in a box of 9 by 9 gives 0.125, hence 4 by 9 pixels,
    // placed two columns in.
    const double k = std::min({static_cast<double>(bw) / frame->width, static_cast<double>(bh) / frame->height, 1.0});
    // A very thin or flat frame still gets one pixel in each direction.
    const std::int32_t tw = std::max(static_cast<std::int32_t>(frame->width * k), 1);
    const std::int32_t th = std::max(static_cast<std::int32_t>(frame->height * k), 1);
    const std::int32_t ox = x + (bw - tw) / 2, oy = y + (bh - th) / 2;
    for (std::int32_t j = 0; j < th; ++j)
        for (std::int32_t i = 0; i < tw; ++i) {
            // Looks up the source pixel for each target pixel; the limits guard against an index
            // past the edge.
            const std::uint8_t p = scratch.at(std::min(static_cast<std::int32_t>(i / k), frame->width - 1),
                                              std::min(static_cast<std::int32_t>(j / k), frame->height - 1));
            if (p != ShapeFrame::transparent) s.put_pixel(ox + i, oy + j, p);
        }
}

// Shortens a name in two steps: first to the part before the first blank, then letter by letter
// from the end. One letter is kept even if it is wider than the limit.
std::string SidePanel::fitted_name(std::uint16_t id, std::int32_t limit) const {
    std::string name = display_name(*game_mode.world, *game_mode.world, *game_mode.world, id, false);
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (text_width(name) > limit)
        if (const std::size_t blank = name.find(' '); blank != std::string::npos) name.resize(blank);
    while (name.size() > 1 && text_width(name) > limit) name.pop_back();
    return name;
}

// Draws a list with its newest lines at the bottom and a scroll bar at the right, and stores the
// bar's track and thumb in the list.
void SidePanel::draw_list(Surface8& s, PanelList& list, const char* title) {
    // Has to come first, since the row count and the scroll position below refer to wrapped lines,
    // not to entries.
    wrap_list(list);
    const std::int32_t v = list.visible_rows();
    const std::int32_t count = static_cast<std::int32_t>(list.lines.size());
    const std::int32_t end = count - list.scroll, first = std::max(end - v, 0);
    const PanelRect& r = list.rect;
    s.fill_rect(r.x, r.y, r.w, r.h, colours[kWell]);
    s.fill_rect(r.x, r.y, r.w, 1, colours[kBlack]);
    s.fill_rect(r.x, r.y, 1, r.h, colours[kBlack]);
    s.fill_rect(r.x, r.y + r.h - 1, r.w, 1, colours[kLight]);
    s.fill_rect(r.x + r.w - 1, r.y, 1, r.h, colours[kLight]);
    // Keeps long text off the frame and off the scroll bar, which takes the last five columns.
    s.set_clip(r.x + 1, r.y + 1, r.w - 6, r.h - 2);
    if (count == 0) {
        text(s, r.x + 3, r.y + 3, title, 5);
    } else {
        // A list shorter than the box is set against its bottom: 3 lines in 10 rows use rows 7, 8
        // and 9.
        for (std::int32_t k = 0; first + k < end; ++k) {
            const PanelLine& line = list.lines[static_cast<std::size_t>(first + k)];
            const std::int32_t colour = line.kind < 11 ? kKindColour[line.kind] : 0;
            // A wrapped entry's further lines start flush with its first: an indent of a few pixels
            // reads as a blank.
            text(s, r.x + 3, r.y + 2 + (v - end + first + k) * 8, line.text, colour);
        }
    }
    // The scroll bar lies outside the text's clip, so the full area must be restored before
    // drawing it.
    s.set_clip(0, 0, s.width(), s.height());
    const std::int32_t tx = r.x + r.w - 5, ty = r.y + 2, th0 = r.h - 4;
    list.track = {tx, ty, 3, th0};
    s.fill_rect(tx, ty, 3, th0, colours[kBackground]);
    std::int32_t th = th0, top = ty;
    // Only a list longer than the box gets a shorter thumb, which also keeps the divisor above
    // zero. With 30 lines, 10 rows and a track of 60, the thumb is 20 high; a scroll of 5 puts it
    // at 15 * 40 / 20 = 30 below the track's top, and a scroll of 0 at the very bottom.
    if (count > v) {
        th = std::max(v * th0 / count, 4);
        top = ty + ((count - v - list.scroll) * (th0 - th)) / (count - v);
    }
    list.thumb = {tx, top, 3, th};
    s.fill_rect(tx, top, 3, th, colours[list.dragging ? kYellow : kLight]);
    // A small arrow pointing down tells that newer lines lie below the ones shown.
    if (list.scroll > 0) {
        s.fill_rect(r.x + r.w - 14, r.y + r.h - 7, 5, 1, colours[kYellow]);
        s.fill_rect(r.x + r.w - 13, r.y + r.h - 6, 3, 1, colours[kYellow]);
        s.fill_rect(r.x + r.w - 12, r.y + r.h - 5, 1, 1, colours[kYellow]);
    }
}

// Picks one element, builds its title and body, then places a box below or above it. top and
// extent describe the area the box should leave free.
void SidePanel::draw_tooltip(Surface8& s, std::int32_t focused) {
    World& world = *game_mode.world;
    const std::int32_t n = static_cast<std::int32_t>(slots.size());
    const std::int32_t buttons = static_cast<std::int32_t>(icons.size());
    std::int32_t element = -1;
    // Focus on a slot or icon goes before hover. Focus on the list has no description of its own,
    // so a hovered element may still show one.
    if (focused >= 0 && focused < n)
        element = kSlotBase + focused;
    else if (focused > n && focused <= n + buttons)
        element = icons[static_cast<std::size_t>(focused - n - 1)].action;
    else if (hover_index >= 0 && hover_frames >= kTooltipDelay)
        element = hover_index;
    if (element < 0) return;
    std::string title, body;
    std::int32_t top = 0, extent = 0;
    if (element < kSlotBase) {
        // The element holds an action, not a position in icons, so the icon has to be searched
        // for; it may be absent from the present view.
        const auto it = std::find_if(icons.begin(), icons.end(), [&](const IconButton& b) { return b.action == element; });
        if (it == icons.end()) return;
        const std::int32_t a = it->action;
        // Action 9 has its own text, as its keys don't follow the rule of the others, whose key is
        // the action plus one.
        if (a == 9) {
            title = "Party Auto  (A, RB)";
            body = "Everyone in the party acts by himself; you watch. Esc, B or the Auto mode button turn it off.";
        } else {
            title = std::string(panel_action_name(a)) + "  (" + std::to_string(a + 1) + ")";
            body = TurnCombatUI::action_help(a);
        }
        if (!action_available(a)) body += " Not now.";
        top = it->y;
        // Measured down to the lowest icon, so that a box placed below clears all the rows of
        // icons and not just its own.
        std::int32_t lowest = it->y + it->h;
        for (const IconButton& b : icons) lowest = std::max(lowest, b.y + b.h);
        extent = std::max(lowest - it->y, it->h);
    } else {
        const std::size_t i = static_cast<std::size_t>(element - kSlotBase);
        // Only the party view describes its slots. The index is checked too, since the party may
        // have shrunk since the hover was noted.
        if (i >= slots.size() || fight_view()) return;
        const Actor* a = actor_of(world, slots[i].id);
        if (!a) return;
        const std::uint16_t id = slots[i].id;
        // The wide limit leaves the name uncut in practice and keeps the capital first letter.
        title = fitted_name(id, 1000);
        char line[200];
        // One fact a line, so that no pair of a name and its value is parted by the wrap.
        std::snprintf(line, sizeof line, "HP %d/%d\nMana %d/%d\nClick: %s", dead(*a) ? 0 : a->hit_points, max_hp(id),
                      static_cast<std::int16_t>(a->mana), highest_mana(id), id == avatar_id ? "paperdoll" : "inventory");
        body = line;
        if (const Leveling* leveling = running_leveling(world)) {
            const std::int32_t level = leveling->level_of(id);
            std::string prefix = "Level " + std::to_string(level) + "\nXP " + std::to_string(leveling->xp_of(id));
            // At level 3 this adds the threshold for level 4. At the highest level there is no
            // next one, so the experience stands alone.
            if (level >= 1 && level < Leveling::max_level) prefix += "/" + std::to_string(Leveling::threshold(level + 1));
            body = prefix + "\n" + body;
            const Party* party = party_of(*game_mode.world);
            // Spells are described by place in the party, so someone who is not a member gets no
            // such line.
            const std::int32_t member = party ? party->member_index(id) : -1;
            if (const CompanionMagicHooks* magic = leveling->companion_magic(); magic && member >= 0)
                if (const std::string spells = magic->describe(member); !spells.empty())
                    body += "\nSpells: " + spells;
        }
        top = slots[i].y;
        extent = slots[i].h;
    }
    const Font& font = world.font(kPanelFont);
    // The box leaves two columns free at each side and the text starts at column 5, which leaves
    // width - 10 for a line.
    const std::vector<std::string> lines = wrap_lines(font, body, width - 10);
    const std::int32_t count = static_cast<std::int32_t>(lines.size());
    constexpr std::int32_t row = 8;
    // One row for the title, one for each line, and five pixels for the edges and the space around
    // the text.
    const std::int32_t h = row * count + 13;
    // Below the element if the box ends above row 199, else above it. With top 40, extent 30 and 3
    // lines the sum is 110, so it starts at 73. With top 170 and extent 20 the sum is 230, so it
    // starts at 170 - 37 - 3 = 130. A box too tall for the space above starts at row 1 and covers
    // the element.
    const std::int32_t yb = top + extent + row * count + 16 < 199 ? top + extent + 3 : std::max(top - h, 4) - 3;
    s.fill_rect(2, yb, width - 4, h, colours[kBlack]);
    s.fill_rect(2, yb, width - 4, 1, colours[kYellow]);
    s.fill_rect(2, yb + row * count + 12, width - 4, 1, colours[kYellow]);
    s.fill_rect(2, yb, 1, h, colours[kYellow]);
    s.fill_rect(width - 3, yb, 1, h, colours[kYellow]);
    text(s, 5, yb + 3, title, 7);
    for (std::int32_t k = 0; k < count; ++k) text(s, 5, yb + 3 + row * (k + 1), lines[static_cast<std::size_t>(k)], 0);
}

}  // namespace vr
