// The fight's panel over the game view: the auto-mode banner, the initiative bar, the round line,
// the status and announcement lines, the labels over targets, and in the player's turn the action
// menu, the spell or item list and the hint line.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gamemode/game_mode.h"
#include "gamemode/turn_combat_ui.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

// Longest name, in characters, that short_name returns.
constexpr std::size_t kShortName = 8;
// The foes whose highest hit points the bar remembers; the oldest goes first.
constexpr std::size_t kFoesRemembered = 64;
// Boxes of the initiative bar start left of this.
constexpr std::int32_t kBarEnd = 300;


bool is_dead(const Actor& a) {
    return (a.actor_flags & actor_flag::dead) != 0;
}

// A name with every letter after the first lowered.
std::string title_case(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a signed char can hold.
    for (std::size_t i = 1; i < s.size(); ++i)
        s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return s;
}

void frame_box(Surface8& s, const TurnCombatUI::Box& b, std::uint8_t fill, std::uint8_t frame) {
    // The fill goes first and the four edges over it, so the one-pixel frame lies inside the box's
    // own width and height.
    s.fill_rect(b.x, b.y, b.w, b.h, fill);
    s.fill_rect(b.x, b.y, b.w, 1, frame);
    s.fill_rect(b.x, b.y + b.h - 1, b.w, 1, frame);
    s.fill_rect(b.x, b.y, 1, b.h, frame);
    s.fill_rect(b.x + b.w - 1, b.y, 1, b.h, frame);
}

// The text as it stands when it fits the width, else shortened into `shortened`: the panel is drawn
// every frame of a turn, and a fitting line costs no copy.
const std::string& fitted(const Font& f, const std::string& text, std::int32_t width,
                          std::string& shortened) {
    // The result refers to either text or shortened, so both must outlive its use.
    if (f.text_width(text) <= width) return text;
    shortened = shorten_text(f, text, width);
    return shortened;
}

// A text with its top at y.
void text_at(Surface8& s, const Font& f, std::int32_t x, std::int32_t y, const std::string& t,
             const RemapTable* remap = nullptr) {
    // Adding the font's y_offset lets callers place text by its top row.
    f.draw_text(s, x, y + f.y_offset(), t, remap);
}

}  // namespace

// Gives an empty string when the id has no actor. Otherwise the name comes from the party, then
// the avatar's fixed name, then the general display name.
std::string TurnCombatUI::short_name(std::uint16_t id) const {
    const World& w = world();
    const Actor* a = actor_of(w, id);
    if (!a) return {};
    std::string name;
    const Party* party = party_of(const_cast<World&>(w));
    if (party && party->member_index(id) >= 0)
        name = party->display_name(id);
    else if (id == avatar_id)
        name = "Avatar";
    else
        name = display_name(w, w, w, id, false);  // the name the feed and the side panel give it
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // An actor without a name still gets a word, so its box and label are not blank.
    if (name.empty()) name = "Foe";
    // A long name is cut at its first blank, then to eight characters if that is still too long:
    // "Skeleton Warrior" becomes "Skeleton" and "Alligator" becomes "Alligato". A name of eight or
    // fewer keeps its blanks.
    if (name.size() > kShortName) {
        if (const auto blank = name.find(' '); blank != std::string::npos) name.resize(blank);
        if (name.size() > kShortName) name.resize(kShortName);
    }
    return name;
}

// Gives the hit points that count as a full bar. Members have a known maximum and the avatar's is
// twice the strength; for others the current value has to serve, with 0 raised to 1.
std::int32_t TurnCombatUI::bar_maximum(std::uint16_t id, std::int32_t side, std::int32_t hp) {
    const World& w = world();
    const Actor* a = actor_of(w, id);
    const Party* party = party_of(const_cast<World&>(w));
    std::int32_t m = 1;
    if (party && party->member_index(id) >= 0)
        m = party->max_hp(id);
    else if (id == avatar_id && a)
        m = std::max(2 * static_cast<std::int32_t>(a->strength), 1);
    else
        m = hp == 0 ? 1 : hp;
    // Only side 0 goes through the memory of highest hit points below.
    if (side != 0) return m;
    const auto seen =
        std::find_if(m_foe_hp.begin(), m_foe_hp.end(), [&](const SeenFoe& f) { return f.id == id; });
    // The highest value seen stands in for a maximum: a foe first drawn with 20 hit points and now
    // at 12 keeps 20, so its bar shows 12 of 20. A foe healed above that raises the mark.
    if (seen != m_foe_hp.end()) {
        seen->most = std::max(seen->most, hp);
        return seen->most;
    }
    m_foe_hp.push_back({id, hp});
    // Entries stand in order of first sight, so the front one is the oldest. A foe dropped here
    // starts again from its current hit points when it is next drawn.
    if (m_foe_hp.size() > kFoesRemembered) m_foe_hp.erase(m_foe_hp.begin());
    return m;
}

// Draws name and hit points above the object and hands back the label's clamped y and the object's
// unclamped screen x, from which draw_aimed_target places its note.
void TurnCombatUI::draw_label(Surface8& s, std::uint16_t id, bool clamp_whole_width, std::int32_t& label_y,
                              std::int32_t& centre_x) {
    const World& w = world();
    const Font& f0 = w.font(0);
    const ItemBox b = w.collision.item_box(id);
    std::int32_t sx = 0, sy = 0;
    world_to_screen(b.x - b.dx / 2, b.y - b.dy / 2, b.z + b.dz, sx, sy);
    std::string label = short_name(id);
    if (const Actor* a = actor_of(w, id))
        label.append(" ").append(std::to_string(a->hit_points)).append(" HP");
    const std::int32_t width = f0.text_width(label);
    // With clamp_whole_width the right end is held at 318 whatever the width. Without it the width
    // counts as at most 316, so the label never starts left of 1.
    const std::int32_t right = clamp_whole_width ? 318 - width : 318 - std::min(width, 316);
    const std::int32_t lx = std::min(right, std::max(1, sx - width / 2));
    // The backing starts 15 rows above ly, so this lower limit keeps it at or under m_free_top.
    // draw_initiative_bar must have set that already; where the bar is not drawn it stays 0.
    // std::clamp needs m_free_top to be no more than 189.
    const std::int32_t ly = std::clamp(sy, std::max(15, m_free_top + 15), 204);
    s.fill_rect(lx - 2, ly - 15, width + 4, f0.height() + 2, colours[kBlack]);
    text_at(s, f0, lx, ly - 14, label);
    label_y = ly;
    centre_x = sx;
}

// The order of calls matters. The banner comes before the status lines, which move right of it;
// the initiative bar comes before the labels, which stay under it; the action menu comes before
// the list and the hints, which are placed by menu_box.
void TurnCombatUI::draw(Surface8& s) {
    // Cleared before the early returns, so that rows and boxes of an earlier frame do not outlive
    // what was drawn there.
    menu_rows.clear();
    list_rows.clear();
    menu_box = list_box = party_auto_button = auto_banner = Box{};
    m_free_top = 0;
    TurnCombat* t = turns();
    if (!t) return;
    init_colours();
    // Drawn ahead of the phase test, so the banner also shows while no fight is in progress.
    if (t->turn_based && t->party_auto) draw_auto_banner(s);
    if (t->phase == TurnCombat::phase_none) return;

    World& w = world();
    const Font& f0 = w.font(0);
    const Party* party = party_of(w);
    // The bar starts at row 38 when the party's own bar is enabled, else at row 2.
    const std::int32_t top = party && party->enabled && party->bar_enabled ? 38 : 2;
    const bool panel = game_mode.panel_width > 0;
    // The side panel shows the order itself; the lines start at the top then.
    const std::int32_t line_y = panel ? 2 : top + f0.height() + 8;
    if (!panel) draw_initiative_bar(s, *t, top);
    draw_status_lines(s, *t);
    // The candidate may have vanished since it was picked, so it is looked up before its box is
    // used.
    if (pick_pending() && pick_candidate != 0 && w.objects.find(pick_candidate)) {
        std::int32_t ly = 0, sx = 0;
        draw_label(s, pick_candidate, false, ly, sx);
    }

    // Outside the player's turn nothing below is drawn, and the row lists and the menu box stay
    // empty. The hint about speed is left out while the party plays by itself.
    if (!is_player_turn()) {
        if (!t->party_auto) {
            // Right of the Party Auto button, shortened where a wide font leaves no room; a hint
            // that fits is drawn as it is, so that the others' turns ask the heap for nothing.
            static const std::string hint = "Hold Space / A: faster";
            const std::int32_t left = panel ? 2 : party_auto_button.x + party_auto_button.w + 6;
            const std::int32_t width = f0.text_width(hint);
            if (width <= 318 - left)
                text_at(s, f0, 318 - width, line_y, hint);
            else
                draw_text_box(s, f0, hint,
                              {left, line_y, 318 - left, f0.height(), TextAlign::right, TextFit::ellipsis});
        }
        return;
    }
    draw_action_menu(s, *t, line_y);
    if (mode == kList) draw_choice_list(s, *t);
    if (mode == kSpot || mode == kTarget) draw_aim_hint(s);
    if (mode == kTarget) draw_aimed_target(s, *t);
}

// Sets auto_banner, which draw_status_lines reads to keep the status text clear of it.
void TurnCombatUI::draw_auto_banner(Surface8& s) {
    const World& w = world();
    const Font& f0 = w.font(0);
    const Font& f1 = w.font(1);
    const std::int32_t h0 = f0.height(), h1 = f1.height();
    const std::int32_t px = game_mode.pointer_x, py = game_mode.pointer_y;
    const std::string banner = "Auto mode: ON";
    const std::int32_t tw = f0.text_width(banner);
    auto_banner = {3, 193 - h0, tw + 8, h0 + 4};
    // These bounds are the banner's box written out: columns 3 to tw + 10 and rows 193 - h0 to
    // 196. Change them together with the line above.
    const bool hovered = 2 < px && px < tw + 11 && 193 - h0 <= py && py < 197;
    frame_box(s, auto_banner, colours[hovered ? kBrown : kBlack],
              colours[(frame / 15) % 2 ? kGold : kParchment]);
    text_at(s, f0, auto_banner.x + 4, auto_banner.y + 2, banner);
    if (hovered) {
        const std::string tip = "Click, Esc or B: Auto off";
        const std::int32_t bx = auto_banner.x, by = auto_banner.y;
        // The tip's box ends two rows above the banner's top, which leaves one row free between
        // them.
        frame_box(s, {bx, by - h1 - 5, f1.text_width(tip) + 6, h1 + 4}, colours[kParchment], colours[kBlack]);
        text_at(s, f1, bx + 3, by - h1 - 3, tip);
    }
}

// Draws one box for each living combatant in turn order, then the round and the Party Auto button
// beneath. It also sets party_auto_button and m_free_top, which the rest of the panel is placed
// by.
void TurnCombatUI::draw_initiative_bar(Surface8& s, TurnCombat& t, std::int32_t top) {
    const World& w = world();
    const Font& f0 = w.font(0);
    const std::int32_t h0 = f0.height();
    const std::int32_t bar_h = h0 + 6, v = top + bar_h;
    const std::uint16_t current = t.current_actor();
    std::int32_t x = 2;
    // The limit applies to where a box starts, so the last one may run past the right edge.
    for (std::size_t i = 0; i < t.order.size() && x < kBarEnd; ++i) {
        const Combatant& c = t.order[i];
        const Actor* a = actor_of(w, c.objid);
        // The dead take no space, but i still counts them, so it stays comparable with t.current.
        if (!a || is_dead(*a)) continue;
        const std::string n = short_name(c.objid);
        const std::int32_t nw = f0.text_width(n);
        // Both the position and the id must match, so an entry whose id is not the acting one is
        // not lit.
        const bool is_current = static_cast<std::int32_t>(i) == t.current && c.objid == current;
        // Entries before t.current have had their place in the round and get a grey border.
        const bool to_act = static_cast<std::int32_t>(i) >= t.current;
        const std::uint8_t fill = colours[is_current ? kParchment : c.party_side ? kBlack : kDarkRed];
        const std::uint8_t border = colours[is_current     ? kGold
                                            : !to_act      ? kGrey
                                            : c.party_side ? kGold
                                                           : kRed];
        frame_box(s, {x, top, nw + 6, bar_h}, fill, border);
        text_at(s, f0, x + 3, top + 2, n);
        const std::int32_t hp = a->hit_points;
        const std::int32_t m = bar_maximum(c.objid, c.party_side, hp);
        const std::int32_t track = nw + 2;
        // With a track of 40 pixels, 12 hit points of 20 fill 40 * 12 / 20 = 24. Negative hit
        // points give 0, more than the maximum gives the whole track, and a maximum of 0 counts as
        // 1 to avoid dividing by zero.
        const std::int32_t filled = std::min(track, std::max(0, track * hp / std::max(1, m)));
        s.fill_rect(x + 2, top + bar_h - 3, track, 1, colours[kBlack]);
        s.fill_rect(x + 2, top + bar_h - 3, filled, 1, colours[c.party_side ? kGreen : kRed]);
        // A light blue dot marks a combatant that plays by itself, through its own setting or
        // Party Auto; the white dot two rows lower marks one that defends.
        if (c.auto_play || (c.player_controlled && c.party_side && t.party_auto))
            s.fill_rect(x + nw + 3, top + 2, 1, 1, colours[kLightBlue]);
        if (c.defending) s.fill_rect(x + nw + 3, top + 4, 1, 1, colours[kWhite]);
        // The box is nw + 6 wide, so two pixels stay free before the next.
        x += nw + 8;
    }
    const std::string r = "Round " + std::to_string(t.round);
    // v + 2 is the same row as line_y in draw, which puts the hint for the others' turns level
    // with this text.
    text_at(s, f0, 3, v + 2, r);
    static const std::string auto_on = "A: Party Auto ON", auto_off = "A: Party Auto off";
    const std::string& b = t.party_auto ? auto_on : auto_off;
    party_auto_button = {f0.text_width(r) + 10, v + 1, f0.text_width(b) + 6, h0 + 3};
    frame_box(s, party_auto_button, colours[t.party_auto ? kGold : kBlack], colours[kGold]);
    text_at(s, f0, party_auto_button.x + 3, party_auto_button.y + 2, b);
    // The first row that labels may use. With top = 2 and a font 8 high, v is 16, the button
    // covers rows 17 to 27, and this becomes 29.
    m_free_top = party_auto_button.y + party_auto_button.h + 1;
}

void TurnCombatUI::draw_status_lines(Surface8& s, const TurnCombat& t) {
    const Font& f1 = world().font(1);
    const std::int32_t h1 = f1.height();
    // A status equal to the announcement is skipped, so the same words do not stand there twice.
    if (!t.status.empty() && t.status != t.flash) {
        // Centred, right of the auto banner, and shortened where the screen ends.
        std::int32_t x = std::max(2, (320 - f1.text_width(t.status)) / 2);
        // draw empties auto_banner each frame, so a width of 0 means that no banner was drawn.
        if (auto_banner.w > 0) x = std::max(x, auto_banner.x + auto_banner.w + 6);
        // Applied after the shift past the banner, so at least 17 pixels remain for the text.
        x = std::min(x, 300);
        std::string shortened;
        const std::string& shown = fitted(f1, t.status, 317 - x, shortened);
        const std::int32_t tw = f1.text_width(shown);
        s.fill_rect(x - 3, 186 - h1, tw + 6, h1 + 4, colours[kParchment]);
        text_at(s, f1, x, 188 - h1, shown);
    }
    if (!t.flash.empty()) {
        std::string shortened;
        // 314 pixels of text plus the 6 of the box fill the 320 of the screen. The box ends four
        // rows above that of the status line.
        const std::string& shown = fitted(f1, t.flash, 314, shortened);
        const std::int32_t tw = f1.text_width(shown);
        const std::int32_t x = std::max(3, (320 - tw) / 2);
        frame_box(s, {x - 3, 178 - 2 * h1, tw + 6, h1 + 4}, colours[kParchment], colours[kDarkRed]);
        text_at(s, f1, x, 180 - 2 * h1, shown);
    }
}

// Sets menu_box for the list and the hints and, when it draws the menu itself, one entry of
// menu_rows for each action.
void TurnCombatUI::draw_action_menu(Surface8& s, TurnCombat& t, std::int32_t line_y) {
    const Font& f1 = world().font(1);
    const std::int32_t h1 = f1.height();
    const std::int32_t row_h = h1 + f1.line_adjustment() + 1;
    if (game_mode.panel_width > 0) {
        // The side panel lists the actions; the choice list and the hints are placed by this box.
        menu_box = {0, 0, 0, 176};
        return;
    }
    const std::uint16_t current = t.current_actor();
    const std::string header = short_name(current) + (t.moved ? " (moved)" : "");
    // The width grows to the longest row, so all texts are made and measured before the box is
    // drawn.
    std::int32_t menu_w = f1.text_width(header) + 8;
    std::string rows[kActionCount];
    for (std::int32_t r = 0; r < kActionCount; ++r) {
        rows[r] = std::to_string(r + 1) + " " + action_name(r);
        menu_w = std::max(menu_w, f1.text_width(rows[r]) + 10);
    }
    // Puts the menu's foot at 180 - h1, unless a tall font would push its top above line_y + 12;
    // then the menu moves down. The 10 counts text lines, the header included, and is not tied to
    // kActionCount, so a change there needs this and the box height adjusted.
    std::int32_t y = 174 - 10 * row_h - h1;
    if (y < line_y + 12) y = line_y + 12;
    menu_box = {3, y, menu_w, 10 * row_h + 6};
    frame_box(s, menu_box, colours[kParchment], colours[kBlack]);
    text_at(s, f1, menu_box.x + 4, menu_box.y + 3, header);
    const std::int32_t active = active_action();
    const bool is_auto = t.is_auto(current);
    for (std::int32_t r = 0; r < kActionCount; ++r) {
        // The header takes the first line, so action r stands on line r + 1. With the box at y =
        // 60 and rows 9 high, action 0 is drawn at 72.
        const std::int32_t ry = menu_box.y + row_h * (r + 1) + 3;
        menu_rows.push_back({menu_box.x + 2, ry, menu_w - 4, row_h});
        // The cursor counts only in menu mode, while the active action stays lit in the other
        // modes too.
        if ((mode == kMenu && r == cursor) || r == active)
            s.fill_rect(menu_box.x + 2, ry - 1, menu_w - 4, row_h, colours[kBrown]);
        // Index 7 is the row numbered 8; its star shows that the current actor is on auto.
        if (r == 7 && is_auto)
            text_at(s, f1, menu_box.x + 4, ry, rows[r] + " *");
        else
            text_at(s, f1, menu_box.x + 4, ry, rows[r]);
        // An action that cannot be used is struck through at half the font's height rather than
        // left out, so the numbers of the rows stay the same.
        if (!action_available(r))
            s.fill_rect(menu_box.x + 4, ry + h1 / 2, f1.text_width(rows[r]), 1, colours[kGrey]);
    }
}

// Collects all texts first, because the box needs the widest one and their count. entries, greyed
// and struck run in parallel and must grow together.
void TurnCombatUI::draw_choice_list(Surface8& s, TurnCombat& t) {
    World& w = world();
    const Font& f1 = w.font(1);
    const std::int32_t h1 = f1.height();
    const std::int32_t row_h = h1 + f1.line_adjustment() + 1;
    const std::uint16_t current = t.current_actor();
    const bool panel = game_mode.panel_width > 0;
    std::vector<std::string> entries;
    std::vector<std::uint8_t> greyed, struck;
    const Actor* me = actor_of(w, current);
    if (list_kind == 1) {
        for (std::uint16_t id : t.usable_items(current)) {
            const Item* item = w.objects.find(id);
            std::string e = "?";
            // An item that is not found keeps its row as "?", so row numbers still match positions
            // in usable_items.
            if (item) {
                e = title_case(w.game_data.usecode.class_name(item->shape));
                // Quality is a count only in the quantity family; a single piece shows no number.
                if (item->quality > 1 &&
                    w.game_data.type_flags.lookup(item->shape).family() == item_family::quantity)
                    e += " x" + std::to_string(item->quality);
            }
            entries.push_back(e);
            greyed.push_back(0);
            struck.push_back(0);
        }
    } else {
        // The order is that of castable_spells, which shown_range indexes with the same cursor.
        // Sorting or filtering here would make the range circle belong to another row.
        for (const CastOption& spell : t.castable_spells(current)) {
            std::string e = spell.name;
            if (spell.mana_cost != 0) e += " (" + std::to_string(spell.mana_cost) + ")";
            // A reason for blocking takes the place of the remaining uses, and a negative
            // uses_left shows no count. A spell costing 5 with 2 uses reads as its name, then "
            // (5), 2 left".
            if (spell.blocked)
                e += " - " + spell.reason;
            else if (spell.uses_left >= 0)
                e += ", " + std::to_string(spell.uses_left) + " left";
            entries.push_back(e);
            greyed.push_back(spell.blocked ? 1 : 0);
            // Struck means that the mana falls short. A blocked spell is greyed instead, so no row
            // is both.
            struck.push_back(!spell.blocked && me && spell.mana_cost > me->mana ? 1 : 0);
        }
    }
    const std::int32_t n = static_cast<std::int32_t>(entries.size());
    std::int32_t list_w = 60;
    for (const std::string& e : entries) list_w = std::max(list_w, f1.text_width(e) + 10);
    list_box = {menu_box.x + menu_box.w + 3, menu_box.y, list_w, row_h * (n + 1) + 6};
    // With the side panel menu_box has no width and does not give a usable top, so the list is set
    // from below with its foot at row 162, or starts at row 2 when it is too long for that.
    if (panel) list_box.y = std::max(2, 156 - row_h * (n + 1));
    frame_box(s, list_box, colours[kParchment], colours[kBlack]);
    text_at(s, f1, list_box.x + 4, list_box.y + 3, list_kind == 1 ? "Items" : "Spells");
    for (std::int32_t e = 0; e < n; ++e) {
        const std::int32_t ry = list_box.y + row_h * (e + 1) + 3;
        list_rows.push_back({list_box.x + 2, ry, list_w - 4, row_h});
        if (e == cursor) s.fill_rect(list_box.x + 2, ry - 1, list_w - 4, row_h, colours[kBrown]);
        const std::string& text = entries[static_cast<std::size_t>(e)];
        // grey_remap is filled by init_colours, which draw has called by now.
        text_at(s, f1, list_box.x + 4, ry, text, greyed[static_cast<std::size_t>(e)] ? &grey_remap : nullptr);
        if (struck[static_cast<std::size_t>(e)])
            s.fill_rect(list_box.x + 4, ry + h1 / 2, f1.text_width(text), 1, colours[kGrey]);
    }
}

void TurnCombatUI::draw_aim_hint(Surface8& s) {
    const Font& f0 = world().font(0);
    const std::int32_t h0 = f0.height();
    static const std::string pick_spot = "Pick a spot (click, arrows)",
                             go = "Click again / Enter: go   Right click / Esc: back",
                             pick_target = "Pick a target: Enter or A fires",
                             fire = "Click again, Enter or A: fire";
    // Each aim takes two steps, choosing and confirming, and the text follows what is armed: -1
    // stands for no spot and 0 for no target.
    const std::string& hint =
        mode == kSpot ? (armed_spot == -1 ? pick_spot : go) : (armed_target == 0 ? pick_target : fire);
    // Beside the menu, its last line level with the menu's foot; it wraps where the screen ends.
    const Box& m = menu_box;
    const std::int32_t left = m.x + m.w + 6, room = 317 - left;
    const std::int32_t width = f0.text_width(hint);
    if (width <= room) {
        s.fill_rect(left - 3, m.y + m.h - h0 - 4, width + 6, h0 + 4, colours[kBlack]);
        text_at(s, f0, left, m.y + m.h - h0 - 2, hint);
        return;
    }
    // Wrapped here only to size the black backing. draw_text_box gets the same font, text and
    // room, and the two have to break lines alike for the backing to fit.
    const std::vector<std::string> lines = wrap_lines(f0, hint, room);
    std::int32_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, f0.text_width(line));
    const std::int32_t text_h = lines_height(f0, static_cast<std::int32_t>(lines.size()));
    // Worked out upwards from the menu's foot, so extra lines grow towards the top and not off the
    // bottom.
    const std::int32_t text_top = m.y + m.h - 2 - text_h;
    s.fill_rect(left - 3, text_top - 2, widest + 6, text_h + 4, colours[kBlack]);
    draw_text_box(s, f0, hint, {left, text_top, room, text_h});
}

void TurnCombatUI::draw_aimed_target(Surface8& s, TurnCombat& t) {
    const World& w = world();
    const Font& f1 = w.font(1);
    const std::int32_t h1 = f1.height();
    const std::uint16_t current = t.current_actor();
    const std::uint16_t target = armed_target != 0 ? armed_target : selected_target;
    // With nothing chosen, or a target that no longer exists, there is neither label nor note.
    if (target == 0 || !w.objects.find(target)) return;
    std::int32_t ly = 0, sx = 0;
    draw_label(s, target, true, ly, sx);
    const bool reach =
        target_kind == 1 ? t.spell_in_range(current, aimed_spell, target) : attack_reaches(target);
    if (reach) return;
    const std::string out = "out of range";
    const std::int32_t w2 = f1.text_width(out);
    const std::int32_t x2 = std::min(317 - w2, std::max(2, sx - w2 / 2));
    // The note's box ends one row above the label's backing. When its top would rise above
    // m_free_top, y2 becomes ly - 11 plus the height of font 0, which starts the box directly
    // under the backing: that spans h0 + 2 rows from ly - 15, so the next free row is ly - 13 +
    // h0, equal to y2 - 2.
    std::int32_t y2 = std::max(3, ly - 14 - h1);
    // With no room above the label, the note goes under it.
    if (y2 - 2 < m_free_top) y2 = ly - 11 + w.font(0).height();
    s.fill_rect(x2 - 1, y2 - 2, w2 + 2, h1, colours[kParchment]);
    text_at(s, f1, x2, y2 - 2, out);
}

}  // namespace vr
