// The side panel's fight buttons: which action can be taken now, what a press does, how a button
// looks, and which foe the fight view shows.
#include <algorithm>
#include <string>

#include "combat/turn_combat.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "gamemode/side_panel.h"
#include "gamemode/turn_combat_ui.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/world.h"

namespace vr {

const char* panel_action_name(std::int32_t action) {
    return TurnCombatUI::action_name(action);
}

namespace {

// Both conditions are needed: turn-based mode can be on with no fight in progress. A null pointer
// counts as no fight.
bool fight_in_rounds(const TurnCombat* t) {
    return t && t->turn_based && t->phase != TurnCombat::phase_none;
}

}  // namespace

// The last action, party auto, is decided here from the fight itself; the others are left to the
// fight menu, and without one they are unavailable.
bool SidePanel::action_available(std::int32_t action) const {
    if (action == kActions - 1) return fight_in_rounds(turn_combat_of(world()));
    return game_mode.turn_combat_ui && game_mode.turn_combat_ui->available_if_turn(action);
}

void SidePanel::press_action(std::int32_t action) {
    TurnCombat* t = turn_combat_of(world());
    if (action_available(action)) {
        // Neither pointer is tested here, because action_available returns true only when the one
        // this action uses is present.
        if (action == kActions - 1)
            t->toggle_party_auto();
        else
            game_mode.turn_combat_ui->select_menu_item(action);
        return;
    }
    // A refused press shows up as a status text such as "Party Auto: not now". That name is
    // spelled out because panel_action_name covers only 0 to 8.
    if (t)
        t->status =
            std::string(action == kActions - 1 ? "Party Auto" : panel_action_name(action)) + ": not now";
}

void SidePanel::draw_action_button(Surface8& s, const IconButton& b, std::int32_t focused) {
    const TurnCombat* t = turn_combat_of(world());
    const TurnCombatUI* ui = game_mode.turn_combat_ui.get();
    const std::int32_t selected = ui && ui->mode == TurnCombatUI::kMenu ? ui->cursor : -1;
    const std::int32_t active = ui ? ui->active_action() : -1;
    const std::uint16_t current = turn_actor();
    bool pressed = false;
    // The active action comes first. Otherwise button 9 stays down while party auto is on, and
    // button 7 while the combatant whose turn it is plays by himself.
    if (b.action == active)
        pressed = true;
    else if (t && b.action == kActions - 1)
        pressed = t->party_auto;
    else if (t && current != 0 && b.action == 7)
        pressed = t->is_auto(current);
    s.fill_rect(b.x, b.y, b.w, b.h, colours[pressed ? kButtonOn : kButton]);
    // Swapping the light and dark edges makes the button look sunk, and the icon moves one pixel
    // down and right with it.
    const std::uint8_t lit = colours[pressed ? kBlack : kBright], shade = colours[pressed ? kLight : kBlack];
    s.fill_rect(b.x, b.y, b.w, 1, lit);
    s.fill_rect(b.x, b.y, 1, b.h, lit);
    s.fill_rect(b.x, b.y + b.h - 1, b.w, 1, shade);
    s.fill_rect(b.x + b.w - 1, b.y, 1, b.h, shade);
    const std::int32_t p = pressed ? 1 : 0;
    draw_icon(s, b.action, b.x + p + (b.w - 12) / 2, b.y + p + (b.h - 12) / 2, action_available(b.action));
    const std::int32_t n = static_cast<std::int32_t>(slots.size());
    const PanelRect r{b.x, b.y, b.w, b.h};
    // layout gives button k the action k, so b.action fits the focus numbering. Controller focus
    // and, on the player's turn, the menu cursor share the yellow outline and win over the hover
    // outline.
    if (focused == n + 1 + b.action || (b.action == selected && ui && ui->is_player_turn()))
        outline(s, r, colours[kYellow]);
    else if (hover_index == b.action)
        outline(s, r, colours[kBright]);
}

std::uint16_t SidePanel::turn_actor() const {
    const TurnCombat* t = turn_combat_of(world());
    return t && t->phase != TurnCombat::phase_none ? t->current_actor() : 0;
}

std::int32_t SidePanel::focus_on_entry() const {
    const std::int32_t n = static_cast<std::int32_t>(members().size());
    const TurnCombatUI* ui = game_mode.turn_combat_ui.get();
    // With 3 members and the menu cursor on 2 the focus starts at 6; without an open menu or any
    // buttons it starts at 3, the list.
    return ui && ui->mode == TurnCombatUI::kMenu && !icons.empty() ? n + 1 + ui->cursor : n;
}

bool SidePanel::fight_choice_open() const {
    const TurnCombatUI* ui = game_mode.turn_combat_ui.get();
    return ui && ui->mode != TurnCombatUI::kMenu && fight_in_rounds(turn_combat_of(world()));
}

void SidePanel::draw_turn_marks(Surface8& s) {
    const TurnCombat* t = turn_combat_of(world());
    if (!t) return;
    if (t->turn_based && t->party_auto) {
        const std::string mark = "AUTO";
        // The word changes colour every 15 ticks.
        text(s, header_rect.x + header_rect.w - text_width(mark) - 2, header_rect.y, mark,
             (frame_counter / 15) % 2 ? 7 : 2);
    }
    if (t->phase == TurnCombat::phase_none) return;
    const std::uint16_t current = turn_actor();
    for (const PartySlot& slot : slots) {
        // The whole row is filled before the auto mark is set, or the fill would cover the mark.
        if (current != 0 && slot.id == current) s.fill_rect(slot.x, slot.y, slot.w, slot.h, colours[kBrown]);
        if (t->is_auto(slot.id) || t->party_auto)
            if (const auto it = icon_colours.find('c'); it != icon_colours.end())
                s.fill_rect(slot.x + 11, slot.y + 1, 1, 1, it->second);
    }
    if (current != 0 && fight_foe() == current)
        s.fill_rect(foe_rect.x, foe_rect.y, foe_rect.w, foe_rect.h, colours[kDarkRed]);
}

// Outside a turn fight this is the message feed's foe. In one, a combatant of side 0 takes
// precedence during his turn, then the remembered `foe`, then the first of side 0 still standing
// in turn order, and 0 when none is left.
std::uint16_t SidePanel::fight_foe() const {
    World& w = world();
    const TurnCombat* t = turn_combat_of(w);
    if (!t || t->phase == TurnCombat::phase_none) return w.messages.foe;
    std::uint16_t id = foe;
    const std::uint16_t current = t->current_actor();
    if (current != 0 && t->side_of(current) == 0) id = current;
    // An id whose item is gone or is no actor counts as not standing, so a stale `foe` falls
    // through to the search.
    const auto standing = [&](std::uint16_t who) {
        const Item* item = w.objects.find(who);
        const Actor* a = item ? item->as_actor() : nullptr;
        return a && !(a->actor_flags & actor_flag::dead);
    };
    if (standing(id) && t->is_combatant(id)) return id;
    for (const Combatant& c : t->order)
        if (c.party_side == 0 && standing(c.objid)) return c.objid;
    return 0;
}

}  // namespace vr
