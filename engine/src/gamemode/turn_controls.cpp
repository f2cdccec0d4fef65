// The player's turn in a turn-based fight: the action menu and the choices of a spot, a target, a
// spell or an item, by keys, mouse and controller, and the orders they give.
#include <algorithm>

#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "gamemode/side_panel.h"
#include "gamemode/turn_combat_ui.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

// A stick axis must pass this value in either direction before it counts as a step.
constexpr std::int32_t kStickDeadZone = 16000;
// Counted in calls of tick: a held stick steps at once, again after 8 frames and then after each
// further 6.
constexpr std::int32_t kStickFirstRepeat = 8, kStickRepeat = 6;
// Screen pixels within which a click counts as on a target whose picture it missed: 18 squared.
constexpr std::int64_t kTargetReach = 324;
// A free spot cursor stays free while a spot lies this near; 17 squared in the spot distance.
constexpr std::int64_t kSpotSnap = 17 * 17;

struct ActionText {
    const char* name;
    const char* help;
};
// Indexed by action number, so the order must match the cases in choose_action and
// action_available. Party auto, number 9, has no entry here.
constexpr ActionText kActions[TurnCombatUI::kActionCount] = {
    {"Move", "Walk up to 300 units: pick a spot, then confirm. One move, then one action."},
    {"Attack", "Strike a foe in reach (walks in first if the move can get there)."},
    {"Cast", "Cast a spell, then pick its target."},
    {"Use item", "Drink a potion or use an item. Ends the turn."},
    {"Defend", "Block until your next turn: half damage."},
    {"Wait", "Act later, at the end of this round (once a round)."},
    {"Auto", "This character acts by himself this turn."},
    {"Keep on Auto", "This character acts by himself every turn, until you take him back."},
    {"End turn", "End this character's turn now."},
};

std::int32_t stick_step(std::int32_t value) {
    return value > kStickDeadZone ? 1 : value < -kStickDeadZone ? -1 : 0;
}

// Squared distance with the vertical part doubled, to suit a ground plane drawn half as high as it
// is wide. Ten pixels sideways give 100, ten pixels down give 400.
std::int64_t spot_distance(std::int32_t sx, std::int32_t sy, std::int32_t x, std::int32_t y) {
    const std::int64_t dx = std::int64_t{sx} - x, dy = std::int64_t{sy} - y;
    return dx * dx + 4 * dy * dy;
}

// A button that is neither left nor middle shares the slot of the right one, so the index stays
// within press_taken.
std::int32_t press_index(std::int32_t button) {
    return button == kButtonLeft ? 0 : button == kButtonMiddle ? 1 : 2;
}

}  // namespace

TurnCombatUI::TurnCombatUI(GameMode& game_mode) : game_mode(game_mode) {}

// Needs game_mode.world to be set; turns() is the call that copes without one and returns null.
World& TurnCombatUI::world() const {
    return *game_mode.world;
}

TurnCombat* TurnCombatUI::turns() const {
    return game_mode.world ? turn_combat_of(*game_mode.world) : nullptr;
}

const char* TurnCombatUI::action_name(std::int32_t a) {
    return a >= 0 && a < kActionCount ? kActions[a].name : "";
}

const char* TurnCombatUI::action_help(std::int32_t a) {
    return a >= 0 && a < kActionCount ? kActions[a].help : "";
}

bool TurnCombatUI::is_player_turn() const {
    const TurnCombat* t = turns();
    return t && t->phase == TurnCombat::phase_rounds && t->turn_state == TurnCombat::turn_player;
}

// Answers for the current combatant without looking at whose turn it is; available_if_turn adds
// that test. With no fight object it says true, so callers that give orders test turns()
// themselves.
bool TurnCombatUI::action_available(std::int32_t a) const {
    TurnCombat* t = turns();
    if (!t || a < 0 || a > 3) return true;
    const std::uint16_t c = t->current_actor();
    switch (a) {
        case 0:
            // Entry 0 of the area is not a destination: nearest_spot and confirm accept spots from
            // 1 up, so a move needs at least two entries.
            return !t->moved && t->reachable_area().size() >= 2;
        case 1:
            // The list goes into a member kept for reuse, which saves an allocation on repeated
            // queries; it is mutable because this method is const.
            t->targets_of(c, m_targets);
            return !m_targets.empty();
        case 2:
            return t->has_castable_spell(c);
        default:
            return t->has_usable_item(c);
    }
}

std::int32_t TurnCombatUI::active_action() const {
    if (!is_player_turn()) return -1;
    switch (mode) {
        case kSpot:
            return 0;
        case kTarget:
            // A target is chosen for an attack or for something from a list, so list_kind still
            // tells which list led here.
            if (target_kind == 0) return 1;
            return list_kind == 0 ? 2 : 3;
        case kList:
            return list_kind == 0 ? 2 : 3;
        default:
            return -1;
    }
}

// Moves the row first and then fits the column to the cells of the new row, since the last row may
// be short. With 10 cells in 3 columns, going up from index 2 wraps to row 3, which has one cell,
// and gives index 9.
std::int32_t TurnCombatUI::grid_move(std::int32_t index, std::int32_t count, std::int32_t columns,
                                     std::int32_t dx, std::int32_t dy) {
    if (count < 1) return 0;
    const std::int32_t k = std::clamp(columns, 1, count);
    index = std::clamp(index, 0, count - 1);
    const std::int32_t rows = (count + k - 1) / k;
    std::int32_t row = index / k, column = index % k;
    // The remainder of dy lies between -rows and rows, so adding rows once is enough to keep the
    // sum from going negative.
    row = (row + dy % rows + rows) % rows;
    const std::int32_t cells = std::min(k, count - row * k);
    column = std::min(column, cells - 1);
    column = (column + dx % cells + cells) % cells;
    return row * k + column;
}

std::int32_t TurnCombatUI::menu_entries() const {
    return game_mode.panel_width > 0 ? kActionCount + 1 : kActionCount;
}

bool TurnCombatUI::pick_pending() const {
    const World& w = world();
    // A pid of 0 means no pick was asked for. A pid may also name a process that has ended, hence
    // the test for a live one.
    if (w.notify_pid == 0) return false;
    const Process* p = w.kernel.get_process(w.notify_pid);
    return p && p->live();
}

bool TurnCombatUI::input_free() const {
    return !world().gumps.top_modal() && !game_mode.atlas.shown && game_mode.help.page < 0;
}

// Drops the spot and target choices but leaves cursor as it is, so confirm can place it after a
// move; turn_reset also sends it to the first entry.
void TurnCombatUI::choice_reset() {
    mode = kMenu;
    selected_spot = armed_spot = -1;
    selected_target = armed_target = 0;
}

void TurnCombatUI::turn_reset() {
    choice_reset();
    cursor = 0;
}

// Input methods and tick call this before they touch the choices, so a selection made for one
// combatant is not carried into an order for the next.
void TurnCombatUI::check_turn_owner() {
    const TurnCombat* t = turns();
    const std::uint16_t c = t ? t->current_actor() : 0;
    if (c == turn_owner) return;
    turn_reset();
    turn_owner = c;
}

// ---- Where things are on the screen ----

void TurnCombatUI::world_to_screen(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx,
                                   std::int32_t& sy) const {
    const World& w = world();
    // A hook, when set, replaces the built-in projection entirely, so code that places things on
    // the screen should go through this method.
    if (w.screen_position_hook) {
        w.screen_position_hook(x, y, z, sx, sy);
        return;
    }
    const WorldPoint c = w.view_center();
    // The view centre lands on pixel (160, 100). A point 400 further along x appears 100 pixels
    // right and 50 down of it, and each unit of z lifts a point by one pixel.
    sx = (x - y) / 4 - (c.x - c.y) / 4 + 160;
    sy = (x + y) / 8 - z - (c.x + c.y) / 8 + c.z + 100;
}

bool TurnCombatUI::spot_screen_pos(std::int32_t spot, std::int32_t& x, std::int32_t& y) const {
    TurnCombat* t = turns();
    // A spot is an index into the reachable area. On false, x and y keep their old values, so a
    // caller's cursor position is not disturbed.
    if (!t || spot < 0 || spot >= static_cast<std::int32_t>(t->reachable_area().size())) return false;
    std::int32_t wx = 0, wy = 0, wz = 0;
    t->spot_position(spot, wx, wy, wz);
    world_to_screen(wx, wy, wz, x, y);
    return true;
}

std::int32_t TurnCombatUI::nearest_spot(std::int32_t x, std::int32_t y) const {
    TurnCombat* t = turns();
    const std::int32_t count = t ? static_cast<std::int32_t>(t->reachable_area().size()) : 0;
    // With entry 0 alone there is nowhere to go, and -1 tells callers so.
    if (count < 2) return -1;
    std::int32_t best = -1;
    std::int64_t best_distance = 0;
    for (std::int32_t s = 1; s < count; ++s) {
        std::int32_t sx = 0, sy = 0;
        spot_screen_pos(s, sx, sy);
        const std::int64_t d = spot_distance(sx, sy, x, y);
        // The strict comparison keeps the lower index when two spots are equally near, so the same
        // point gives the same spot each time.
        if (best < 0 || d < best_distance) {
            best = s;
            best_distance = d;
        }
    }
    return best;
}

std::vector<std::uint16_t> TurnCombatUI::target_list() const {
    std::vector<std::uint16_t> out;
    target_list(out);
    return out;
}

// Depends on target_kind and aimed_spell, so both must be set before the call. A healing spell
// lists the party's side of the fight in the order of `order`; other cases list what the current
// combatant can target.
void TurnCombatUI::target_list(std::vector<std::uint16_t>& out) const {
    out.clear();
    const TurnCombat* t = turns();
    if (!t) return;
    if (target_kind == 1 && aimed_spell.heals) {
        for (const Combatant& c : t->order)
            if (c.party_side == 1) out.push_back(c.objid);
        return;
    }
    t->targets_of(t->current_actor(), out);
}

// Remembers answers of can_attack, which would otherwise be asked for each ringed target in each
// frame. An answer is reused while attacker, target, both positions and the moved flag are
// unchanged.
bool TurnCombatUI::attack_reaches(std::uint16_t target) {
    TurnCombat* t = turns();
    const std::uint16_t attacker = t ? t->current_actor() : 0;
    const Item* a = world().objects.find(attacker);
    const Item* b = world().objects.find(target);
    if (!t || !a || !b) return false;
    // The moved flag belongs to the key because an attack may walk in first, so using up the move
    // can change the answer with nobody changing place.
    const auto same = [&](const KnownReach& k) {
        return k.attacker == attacker && k.target == target && k.moved == t->moved && k.ax == a->x &&
               k.ay == a->y && k.az == a->z && k.tx == b->x && k.ty == b->y && k.tz == b->z;
    };
    for (const KnownReach& k : m_reach)
        if (same(k)) return k.reach;
    // Few targets are ringed at once; a list that outgrows them holds answers no longer asked for.
    if (m_reach.size() >= 32) m_reach.clear();
    const bool reach = t->can_attack(target);
    m_reach.push_back({attacker, target, t->moved, a->x, a->y, a->z, b->x, b->y, b->z, reach});
    return reach;
}

// The item whose picture lies under the point wins if it is a listed target. Otherwise the listed
// target with its centre nearest the point is taken, and 0 is returned when none is close enough.
std::uint16_t TurnCombatUI::target_at(std::int32_t x, std::int32_t y) const {
    const std::vector<std::uint16_t> list = target_list();
    const std::uint16_t picked = game_mode.pick_item_at(x, y);
    if (picked != 0 && std::find(list.begin(), list.end(), picked) != list.end()) return picked;
    std::uint16_t best = 0;
    std::int64_t best_distance = kTargetReach;
    for (std::uint16_t id : list) {
        // A listed combatant's item may be gone, and it has no box to measure then.
        if (!world().objects.find(id)) continue;
        const ItemBox b = world().collision.item_box(id);
        std::int32_t sx = 0, sy = 0;
        // The box runs from its x and y towards smaller values and from z upwards, so these halves
        // give its middle.
        world_to_screen(b.x - b.dx / 2, b.y - b.dy / 2, b.z + b.dz / 2, sx, sy);
        const std::int64_t dx = std::int64_t{sx} - x, dy = std::int64_t{sy} - y;
        const std::int64_t d = dx * dx + dy * dy;
        // Starting from kTargetReach makes the limit exclusive: 10 across and 14 down give 296 and
        // count, a miss by exactly 18 pixels gives 324 and does not.
        if (d < best_distance) {
            best = id;
            best_distance = d;
        }
    }
    return best;
}

// ---- Choices ----

void TurnCombatUI::choose_action(std::int32_t a) {
    // Actions 0 to 3 open a choosing mode that confirm finishes later; the others go to the fight
    // at once.
    TurnCombat* t = turns();
    if (!t || !is_player_turn()) return;
    // A refusal leaves mode and selections untouched and tells the player why in the status line.
    if (!action_available(a)) {
        t->status = a == 0 ? "Already moved" : a == 2 ? "No spells" : a == 3 ? "Nothing to use" : "Not now";
        return;
    }
    selected_spot = armed_spot = -1;
    selected_target = armed_target = 0;
    switch (a) {
        case 0:
            mode = kSpot;
            // The cursor starts at entry 0, but selected_spot stays -1, so confirming straight
            // away asks for a spot instead of moving.
            spot_screen_pos(0, spot_cursor_x, spot_cursor_y);
            break;
        case 1:
            mode = kTarget;
            target_kind = 0;
            break;
        case 2:
        case 3:
            mode = kList;
            cursor = 0;
            list_kind = a == 2 ? 0 : 1;
            break;
        case 4:
            t->command_defend();
            break;
        case 5:
            t->command_wait();
            break;
        case 6:
        case 7:
            // Both auto actions share one command; the flag is true for the lasting form, action
            // 7.
            t->command_toggle_auto(a == 7);
            break;
        case 8:
            t->command_end_turn();
            break;
        case kPartyAuto:
            t->toggle_party_auto();
            break;
        default:
            break;
    }
    if (mode == kTarget) {
        const std::vector<std::uint16_t> list = target_list();
        // The first target is selected in advance, so a second confirm is enough to strike it.
        selected_target = list.empty() ? 0 : list.front();
    }
}

void TurnCombatUI::select_menu_item(std::int32_t a) {
    if (!is_player_turn() || a < 0 || a >= menu_entries()) return;
    // This must run before cursor is set, because a change of combatant sends the cursor back to
    // 0.
    check_turn_owner();
    if (mode != kMenu) choice_reset();
    cursor = a;
    choose_action(a);
}

// Carries out what the current mode has selected. A refused order leaves the mode open, so the
// player can choose again without starting over.
void TurnCombatUI::confirm() {
    TurnCombat* t = turns();
    if (!t) return;
    const std::uint16_t c = t->current_actor();
    switch (mode) {
        case kMenu:
            choose_action(cursor);
            break;
        case kSpot: {
            // An armed choice, set by a click, goes before the highlighted one, which follows the
            // pointer and may have drifted since.
            const std::int32_t spot = armed_spot >= 0 ? armed_spot : selected_spot;
            if (spot < 1) {
                t->status = "Pick a spot first";
                break;
            }
            if (t->command_move(spot)) {
                choice_reset();
                // After the move the cursor rests on Attack, since a turn allows one move and then
                // one action.
                cursor = 1;
            }
            break;
        }
        case kTarget: {
            const std::uint16_t target = armed_target != 0 ? armed_target : selected_target;
            if (target == 0) break;
            // Kind 1 casts the spell stored when the list was confirmed; kind 0 attacks through
            // command_close_in.
            const bool accepted =
                target_kind == 1 ? t->command_cast(aimed_spell, target) : t->command_close_in(target);
            if (accepted) turn_reset();
            break;
        }
        case kList:
            if (list_kind == 1) {
                const std::vector<std::uint16_t> items = t->usable_items(c);
                // The list is fetched anew and the cursor checked against it, because a digit key
                // can put the cursor past the end: 9 sets it to 8 even with three items.
                if (cursor >= 0 && cursor < static_cast<std::int32_t>(items.size()) &&
                    t->command_use(items[static_cast<std::size_t>(cursor)])) {
                    mode = kMenu;
                    cursor = 0;
                }
            } else {
                const std::vector<CastOption> spells = t->castable_spells(c);
                if (cursor < 0 || cursor >= static_cast<std::int32_t>(spells.size())) break;
                aimed_spell = spells[static_cast<std::size_t>(cursor)];
                // A blocked spell stays in the list and can be picked, but then shows its reason
                // and leaves the list open.
                if (aimed_spell.blocked) {
                    t->status = aimed_spell.name + ": " + aimed_spell.reason;
                } else if (!aimed_spell.untargeted) {
                    mode = kTarget;
                    // The kind and the spell are set before target_list is called, since it reads
                    // both to choose between party and foes.
                    target_kind = 1;
                    selected_spot = armed_spot = -1;
                    selected_target = armed_target = 0;
                    const std::vector<std::uint16_t> list = target_list();
                    selected_target = list.empty() ? 0 : list.front();
                } else if (t->command_cast(aimed_spell, 0)) {
                    mode = kMenu;
                    cursor = 0;
                }
            }
            break;
        default:
            break;
    }
}

// Goes back one step at a time. With a spell target armed, the first call disarms it, the second
// reopens the spell list and the third returns to the menu.
void TurnCombatUI::back() {
    const TurnCombat* t = turns();
    switch (mode) {
        case kTarget:
            if (armed_target != 0) {
                armed_target = 0;
            } else if (target_kind == 1 && t && !t->castable_spells(t->current_actor()).empty()) {
                mode = kList;
                cursor = 0;
                list_kind = 0;
                selected_spot = armed_spot = -1;
                selected_target = armed_target = 0;
            } else {
                choice_reset();
            }
            break;
        case kSpot:
            if (armed_spot >= 0)
                armed_spot = -1;
            else
                choice_reset();
            break;
        default:
            choice_reset();
            break;
    }
}

// One step in whatever the mode is choosing. The arrow keys, the controller's direction buttons
// and the stick all come here, with dx and dy from -1 to 1.
void TurnCombatUI::navigate(std::int32_t dx, std::int32_t dy) {
    TurnCombat* t = turns();
    if (!t) return;
    switch (mode) {
        case kMenu: {
            const std::int32_t n = menu_entries();
            // With the side panel the menu is a grid as wide as its icon columns; without it there
            // is one column, in which steps left and right change nothing.
            const std::int32_t k = std::clamp(
                game_mode.panel_width > 0 && game_mode.side_panel ? game_mode.side_panel->icon_columns : 1, 1,
                n);
            // The cursor can be out of range when the panel has closed with its tenth entry
            // selected: 9 does not fit nine entries and becomes 0.
            if (cursor < 0 || cursor >= n) cursor = 0;
            cursor = grid_move(cursor, n, k, dx, dy);
            break;
        }
        case kSpot:
            nudge_spot_cursor(6 * dx, 4 * dy);
            break;
        case kTarget: {
            const std::vector<std::uint16_t> list = target_list();
            if (list.empty()) break;
            const auto at = std::find(list.begin(), list.end(), selected_target);
            const std::int32_t n = static_cast<std::int32_t>(list.size());
            // A selected target that has left the list is treated as the first entry, and the step
            // is taken from there.
            const std::int32_t i = at == list.end() ? 0 : static_cast<std::int32_t>(at - list.begin());
            // A sum above 0 goes forward and otherwise back, so a diagonal with 1 and -1 goes
            // back. Adding n wraps the start: from 0 back in a list of 3 gives 2.
            selected_target = list[static_cast<std::size_t>((i + (dx + dy > 0 ? 1 : -1) + n) % n)];
            // Disarming makes the next confirm use the newly selected target instead of the one
            // clicked earlier.
            armed_target = 0;
            break;
        }
        case kList: {
            const std::uint16_t c = t->current_actor();
            const std::int32_t n = static_cast<std::int32_t>(list_kind == 1 ? t->usable_items(c).size()
                                                                            : t->castable_spells(c).size());
            // The second remainder keeps the result from being negative: with 3 rows, up from 0
            // gives -1, then 2.
            if (n > 0) cursor = ((cursor + dy) % n + n) % n;
            break;
        }
        default:
            break;
    }
}

void TurnCombatUI::nudge_spot_cursor(std::int32_t dx, std::int32_t dy) {
    TurnCombat* t = turns();
    if (!t || t->reachable_area().size() < 2) return;
    const std::int32_t px = spot_cursor_x + dx, py = spot_cursor_y + dy;
    const std::int32_t s = nearest_spot(px, py);
    if (s < 1) return;
    std::int32_t sx = 0, sy = 0;
    spot_screen_pos(s, sx, sy);
    // Near a spot the cursor keeps its exact place, so small steps add up until another spot
    // becomes the nearest. If it snapped each time, a step of 6 pixels could fall back to the same
    // spot for ever.
    if (spot_distance(sx, sy, px, py) < kSpotSnap) {
        spot_cursor_x = px;
        spot_cursor_y = py;
    } else {
        // Out of reach of the area the cursor jumps to the nearest spot, which keeps it from
        // wandering off.
        spot_cursor_x = sx;
        spot_cursor_y = sy;
    }
    selected_spot = s;
    armed_spot = -1;
}

// Moves the highlight to what lies under the pointer and leaves armed choices alone, so pointer
// movement cannot undo a first click.
void TurnCombatUI::pointer_moved() {
    const std::int32_t px = game_mode.pointer_x, py = game_mode.pointer_y;
    const auto row_at = [&](const std::vector<Box>& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].contains(px, py)) return static_cast<std::int32_t>(i);
        return -1;
    };
    switch (mode) {
        case kMenu:
            if (const std::int32_t r = row_at(menu_rows); r >= 0) cursor = r;
            break;
        case kSpot: {
            const std::int32_t s = nearest_spot(px, py);
            // The spot cursor is placed anew only when the nearest spot changes, so a cursor
            // nudged by keys stays put while the pointer moves near the same spot.
            if (s >= 1 && s != selected_spot) {
                selected_spot = s;
                spot_screen_pos(s, spot_cursor_x, spot_cursor_y);
            }
            break;
        }
        case kTarget:
            // Over empty ground target_at gives 0 and the last target stays selected.
            if (const std::uint16_t t = target_at(px, py)) selected_target = t;
            break;
        case kList:
            if (const std::int32_t r = row_at(list_rows); r >= 0) cursor = r;
            break;
        default:
            break;
    }
}

void TurnCombatUI::take_back_auto() {
    TurnCombat* t = turns();
    // The toggle would turn auto on if it were off, so this stops first.
    if (!t || !t->party_auto) return;
    t->toggle_party_auto();
    choice_reset();
}

// ---- Target picks of usecode during a fight ----

std::vector<std::uint16_t> TurnCombatUI::pick_candidates() const {
    const TurnCombat* t = turns();
    if (!t) return {};
    // Foes the current combatant can target come first, then the party's actors, because a usecode
    // pick may want either. Cycling follows this order.
    std::vector<std::uint16_t> out = t->targets_of(t->current_actor());
    for (const Combatant& c : t->order) {
        const Item* item = world().objects.find(c.objid);
        if (c.party_side == 1 && item && item->as_actor()) out.push_back(c.objid);
    }
    return out;
}

void TurnCombatUI::cycle_pick(std::int32_t delta) {
    const std::vector<std::uint16_t> list = pick_candidates();
    if (list.empty()) return;
    const auto at = std::find(list.begin(), list.end(), pick_candidate);
    // A candidate that is no longer listed gives way to the first one, without counting the step.
    if (at == list.end()) {
        pick_candidate = list.front();
        return;
    }
    const std::int32_t n = static_cast<std::int32_t>(list.size());
    const std::int32_t i = static_cast<std::int32_t>(at - list.begin());
    pick_candidate = list[static_cast<std::size_t>(((i + delta) % n + n) % n)];
}

bool TurnCombatUI::confirm_pick() {
    const std::vector<std::uint16_t> list = pick_candidates();
    // The fight may have changed since the candidate was set, so it is checked again before it
    // becomes an answer.
    if (std::find(list.begin(), list.end(), pick_candidate) == list.end())
        pick_candidate = list.empty() ? 0 : list.front();
    Process* p = world().notify_pid != 0 ? world().kernel.get_process(world().notify_pid) : nullptr;
    if (!p || pick_candidate == 0) return false;
    // The result is stored before the process is ended, so the answer is in place by the time it
    // is over.
    p->result = pick_candidate;
    p->terminate();
    return true;
}

// ---- Input ----

bool TurnCombatUI::left_press(const InputEvent& e) {
    // An event without a position of its own uses the last known pointer place.
    const std::int32_t x = e.x != kNoPosition ? e.x : game_mode.pointer_x;
    const std::int32_t y = e.x != kNoPosition ? e.y : game_mode.pointer_y;
    // Menu rows are tested first in each mode, so a click on another action leaves the current
    // choice and starts that one.
    for (std::size_t i = 0; i < menu_rows.size(); ++i) {
        if (!menu_rows[i].contains(x, y)) continue;
        // Marks the press as taken, so that handle_event also takes the release and the game does
        // not see half a click.
        press_taken[0] = true;
        if (mode != kMenu) choice_reset();
        cursor = static_cast<std::int32_t>(i);
        choose_action(cursor);
        return true;
    }
    if (mode == kSpot) {
        press_taken[0] = true;
        const std::int32_t s = nearest_spot(x, y);
        if (s < 1) return true;
        // The first click on a spot arms it and a second on the same spot confirms. Clicking A, B
        // and B again moves to B.
        if (s != armed_spot) {
            armed_spot = selected_spot = s;
            return true;
        }
        confirm();
        return true;
    }
    if (mode == kTarget) {
        press_taken[0] = true;
        const std::uint16_t t = target_at(x, y);
        if (t == 0) return true;
        // The same rule of two clicks holds for targets, which guards against striking the wrong
        // one by a slip.
        if (t != armed_target) {
            armed_target = selected_target = t;
            return true;
        }
        confirm();
        return true;
    }
    if (mode == kList) {
        for (std::size_t i = 0; i < list_rows.size(); ++i) {
            if (!list_rows[i].contains(x, y)) continue;
            press_taken[0] = true;
            cursor = static_cast<std::int32_t>(i);
            confirm();
            return true;
        }
        // Clicks between the rows are taken too, so they do not reach the game view behind the
        // list.
        if (list_box.contains(x, y)) {
            press_taken[0] = true;
            return true;
        }
    }
    if (menu_box.contains(x, y)) {
        press_taken[0] = true;
        return true;
    }
    return false;
}

bool TurnCombatUI::key_press(const InputEvent& e) {
    switch (e.key) {
        case kKeyEnter:
            // A repeat from a held key does nothing but is still taken; acting on it could confirm
            // a choice the player has just opened.
            if (!e.repeat) confirm();
            return true;
        case kKeyEscape:
            // In the menu there is nothing to go back from, so Escape is left to the game.
            if (mode == kMenu) return false;
            back();
            return true;
        case ' ':
            if (mode != kMenu && !e.repeat) confirm();
            return true;
        case kKeyUp:
            navigate(0, -1);
            return true;
        case kKeyDown:
            navigate(0, 1);
            return true;
        case kKeyLeft:
            navigate(-1, 0);
            return true;
        case kKeyRight:
            navigate(1, 0);
            return true;
        default:
            break;
    }
    if (e.key >= '1' && e.key <= '9' && !e.repeat) {
        // Digit 1 is entry 0 and digit 9 entry 8, so the tenth menu entry has no digit. While a
        // spot or target is being chosen, digits are taken without effect.
        const std::int32_t n = e.key - '1';
        if (mode == kList) {
            cursor = n;
            confirm();
        } else if (mode == kMenu) {
            cursor = n;
            choose_action(n);
        }
        return true;
    }
    return false;
}

bool TurnCombatUI::handle_event(const InputEvent& e) {
    const bool release = e.type == kInputButtonUp;
    // Comes before the other tests, so the release of a taken press is taken even if a window has
    // opened since the press.
    if (release && press_taken[static_cast<std::size_t>(press_index(e.button))]) {
        press_taken[static_cast<std::size_t>(press_index(e.button))] = false;
        if (e.button == kButtonLeft) mouse_held = false;
        return true;
    }
    TurnCombat* t = turns();
    const bool key_down = e.type == kInputKeyDown;
    // Party auto can be taken back before the check for a running fight, so Escape and the banner
    // also work between fights in turn-based mode.
    if (t && t->turn_based && t->party_auto && input_free() && !pick_pending()) {
        if (key_down && e.key == kKeyEscape && !e.repeat) {
            take_back_auto();
            return true;
        }
        if (e.type == kInputButtonDown && e.button == kButtonLeft &&
            auto_banner.contains(e.x != kNoPosition ? e.x : game_mode.pointer_x,
                                 e.x != kNoPosition ? e.y : game_mode.pointer_y)) {
            take_back_auto();
            press_taken[0] = true;
            return true;
        }
    }
    // With no fight running the held states are cleared; a key still down at the end would
    // otherwise fast forward the next fight.
    if (!t || t->phase == TurnCombat::phase_none) {
        mode = kMenu;
        mouse_held = space_held = false;
        press_taken = {};
        return false;
    }
    // Releases are noted before the tests for windows and picks, so fast forward does not stick
    // when Space is let go over an open window.
    if (e.type == kInputKeyUp) {
        if (e.key == ' ') space_held = false;
        return false;
    }
    if (release) {
        if (e.button == kButtonLeft) mouse_held = false;
        return false;
    }
    // While usecode waits for a target, the arrows go through the candidates and Enter answers.
    // Other input falls to the test below and is left to the game.
    if (pick_pending() && input_free() && key_down) {
        switch (e.key) {
            case kKeyUp:
            case kKeyLeft:
                cycle_pick(-1);
                return true;
            case kKeyDown:
            case kKeyRight:
                cycle_pick(1);
                return true;
            case kKeyEnter:
                if (!e.repeat) confirm_pick();
                return true;
            default:
                break;
        }
    }
    if (!input_free() || pick_pending()) return false;
    const bool player_turn = is_player_turn();
    if (key_down && !(e.mods & (kModCtrl | kModAlt))) {
        if (e.key == ' ') {
            space_held = true;
            // Space outside the player's turn is for fast forward alone; in the player's turn it
            // goes on to key_press, which uses it to confirm.
            if (!player_turn) return true;
        } else if (e.key == 'c') {
            t->status = "Turn-based fight: combat mode stays on";
            return true;
        } else if (e.key == 'a' && !e.repeat) {
            t->toggle_party_auto();
            if (t->party_auto) mode = kMenu;
            return true;
        }
    }
    const std::int32_t px = e.x != kNoPosition ? e.x : game_mode.pointer_x;
    const std::int32_t py = e.x != kNoPosition ? e.y : game_mode.pointer_y;
    if (e.type == kInputButtonDown && e.button == kButtonLeft) {
        if (party_auto_button.contains(px, py)) {
            t->toggle_party_auto();
            press_taken[0] = true;
            return true;
        }
        // A press outside the player's turn fast forwards while held, unless a gump lies under the
        // pointer, which then gets the click.
        if (!player_turn && !world().gumps.gump_at(px, py)) {
            mouse_held = true;
            press_taken[0] = true;
            return true;
        }
    }
    if (!player_turn) return false;
    check_turn_owner();
    switch (e.type) {
        case kInputButtonDown:
            if (e.button == kButtonLeft) return left_press(e);
            // The right button goes back one step; the middle one, and a right click in the menu,
            // stay with the game.
            if (e.button == kButtonMiddle || mode == kMenu) return false;
            back();
            press_taken[2] = true;
            return true;
        case kInputPointerMove:
            pointer_moved();
            // The highlight follows the pointer, but the event is not claimed, so the game can
            // track the pointer as well.
            return false;
        case kInputKeyDown:
            return key_press(e);
        default:
            return false;
    }
}

bool TurnCombatUI::controller_event(const InputEvent& e) {
    TurnCombat* t = turns();
    const bool down = e.type == kInputControllerButtonDown, up = e.type == kInputControllerButtonUp;
    if (down && e.button == kPadB && t && t->turn_based && t->party_auto && input_free() && !pick_pending()) {
        take_back_auto();
        return true;
    }
    if (!t || t->phase == TurnCombat::phase_none) {
        pad_a_held = false;
        stick_x = stick_y = 0;
        return false;
    }
    if (pick_pending() && input_free() && down) {
        switch (e.button) {
            case kPadA:
                // While the controller drives a pointer, A is not used to confirm the candidate;
                // the event goes untaken.
                if (game_mode.pointer.in_use()) break;
                confirm_pick();
                return true;
            case kPadUp:
            case kPadLeft:
                cycle_pick(-1);
                return true;
            case kPadDown:
            case kPadRight:
                cycle_pick(1);
                return true;
            default:
                break;
        }
    }
    if (!input_free() || pick_pending()) return false;
    const bool player_turn = is_player_turn();
    if (down || up) {
        // The release of A is handled before whose turn it is, so a hold begun in another's turn
        // ends even if the player's turn has started since.
        if (up && e.button == kPadA) {
            pad_a_held = false;
            return true;
        }
        if (e.button == kPadRB) {
            if (down) t->toggle_party_auto();
            return true;
        }
        if (player_turn) {
            check_turn_owner();
            // Releases are taken along with their presses, except those of Back, Start and LB,
            // which are left to the game.
            if (up) return e.button != kPadBack && e.button != kPadStart && e.button != kPadLB;
            switch (e.button) {
                case kPadA:
                    confirm();
                    return true;
                case kPadB:
                    if (mode != kMenu) back();
                    return true;
                case kPadX:
                    return true;
                case kPadY:
                    turn_reset();
                    return true;
                case kPadUp:
                    navigate(0, -1);
                    return true;
                case kPadDown:
                    navigate(0, 1);
                    return true;
                case kPadLeft:
                    navigate(-1, 0);
                    return true;
                case kPadRight:
                    navigate(1, 0);
                    return true;
                default:
                    return false;
            }
        }
        // Holding A outside the player's turn fast forwards, like Space or the left mouse button.
        if (down && e.button == kPadA) pad_a_held = true;
        switch (e.button) {
            case kPadB:
            case kPadX:
            case kPadY:
            case kPadUp:
            case kPadDown:
            case kPadLeft:
            case kPadRight:
                return true;
            default:
                return false;
        }
    }
    if (e.type == kInputControllerAxis && (e.axis == kAxisLeftX || e.axis == kAxisLeftY)) {
        (e.axis == kAxisLeftX ? stick_x : stick_y) = e.axis_value;
        // An event carries one axis, so the last value of the other is kept and both are turned
        // into steps together.
        const std::int32_t dx = stick_step(stick_x), dy = stick_step(stick_y);
        if (dx == 0 && dy == 0) {
            // Letting the stick return to the middle clears the wait, so the next push steps at
            // once.
            stick_repeat = 0;
        } else if (stick_repeat <= 0 && player_turn) {
            check_turn_owner();
            navigate(dx, dy);
            stick_repeat = kStickFirstRepeat;
        }
        return player_turn;
    }
    return false;
}

void TurnCombatUI::tick() {
    ++frame;
    TurnCombat* t = turns();
    if (!t) return;
    if (t->phase == TurnCombat::phase_none) {
        mode = kMenu;
        turn_owner = 0;
        pick_candidate = 0;
        // Cleared by hand because the method returns before the line that works it out.
        t->fast_forward = false;
        return;
    }
    if (pick_pending() && input_free()) {
        const std::vector<std::uint16_t> list = pick_candidates();
        // The candidate is checked each frame, so one that drops out of the list during the pick
        // is replaced by the first.
        if (std::find(list.begin(), list.end(), pick_candidate) == list.end())
            pick_candidate = list.empty() ? 0 : list.front();
    } else {
        pick_candidate = 0;
    }
    const bool player_turn = is_player_turn();
    // Worked out anew each frame from the held inputs. It stops for the player's turn and goes on
    // afterwards if the input is still held.
    t->fast_forward = (space_held || pad_a_held || mouse_held) && !player_turn;
    // The count runs down outside the player's turn too, but a step and a new wait follow only
    // within it.
    if (stick_repeat > 0 && --stick_repeat == 0 && player_turn) {
        const std::int32_t dx = stick_step(stick_x), dy = stick_step(stick_y);
        if (dx != 0 || dy != 0) {
            navigate(dx, dy);
            stick_repeat = kStickRepeat;
        }
    }
    if (player_turn) check_turn_owner();
    if (!player_turn) {
        if (mode != kMenu) choice_reset();
    } else if (mode == kSpot && t->moved) {
        choice_reset();
    }
}

std::int32_t TurnCombatUI::extra_steps() const {
    const TurnCombat* t = turns();
    if (!t || t->phase == TurnCombat::phase_none) return 0;
    const std::int32_t factor = t->speed_factor();
    // The factor includes the frame's regular step, so a factor of 4 gives 3 extra steps and a
    // factor of 1 gives none.
    return factor >= 2 ? factor - 1 : 0;
}

}  // namespace vr
