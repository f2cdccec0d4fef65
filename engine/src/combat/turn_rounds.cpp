// Rounds ordered by initiative and each combatant's turn through its states.
#include <algorithm>
#include <cstring>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/gump_list.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_settings.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Ticks the gathering phase may last while party-side joiners are still busy; the first round then
// starts regardless.
constexpr std::int32_t gathering_limit = 31;
constexpr std::int32_t busy_grace = 90;
constexpr std::int32_t flash_steps = 60;

bool is_sprite(const Process& p) {
    return std::strcmp(p.name(), "sprite") == 0;
}

bool is_usecode(const Process& p) {
    return std::strcmp(p.name(), "usecode") == 0;
}

}  // namespace

// Changes of state should go through here: the delays in tick count state_ticks from zero, and a
// stale count would let the new state act too early.
void TurnCombat::set_turn_state(std::int32_t state) {
    turn_state = state;
    state_ticks = 0;
}

// True while a notice process is alive, a modal gump is open or a talk menu awaits an answer.
// Meanwhile tick stops both the state count and the timeout, and action_settled refuses to finish
// the action.
bool TurnCombat::player_busy() const {
    if (processes.notify_pid != 0) {
        const Process* p = processes.kernel.get_process(processes.notify_pid);
        if (p && p->live()) return true;
    }
    return screen.gumps.top_modal() != nullptr || talk.ask_menu.has_value();
}

// Advances the fight by one step. The reasons to end it are tested before the kernel's pause, so
// they take effect even while the kernel is paused.
void TurnCombat::tick() {
    if (!fight_running()) return;
    const Actor* avatar = actor(1);
    if (!turn_based) {
        end_fight(outcome_ended);
        return;
    }
    if (!avatar || (avatar->actor_flags & actor_flag::dead)) {
        end_fight(outcome_defeat);
        return;
    }
    // The foes are noted as scripted before end_fight, while the order can still be read.
    if (talk.avatar_stasis) {
        for (const Combatant& c : order)
            if (c.party_side == 0) scripted_foes.insert(c.objid);
        end_fight(outcome_real_time);
        return;
    }
    if (processes.kernel.pause_count > 0) return;
    const bool paused = player_busy();
    ++phase_ticks;
    if (!paused) ++state_ticks;
    if (flash_ticks > 0 && --flash_ticks == 0) flash.clear();

    if (phase == phase_gathering) {
        const bool waiting = std::any_of(joiners.begin(), joiners.end(),
                                         [&](const Combatant& c) { return c.party_side == 1 && is_busy(c.objid); });
        if (waiting && phase_ticks < gathering_limit) return;
        phase = phase_rounds;
        new_round();
        return;
    }
    // A true answer means the fight has ended or a new round has begun, so nothing more may be
    // done for the old turn in this tick.
    if (check_end()) return;
    const std::uint16_t c = current_actor();
    if (!can_take_part(c)) {
        next_turn();
        return;
    }
    const Combatant* entry = find_combatant(c);
    if (turn_state == turn_player) {
        // The player may think as long as needed: the timeout stays at zero here and runs in the
        // other states.
        timeout = 0;
        if ((entry && entry->auto_play) || party_auto) set_turn_state(turn_ai);
        return;
    }
    if (!paused) {
        // Counts in units scaled by the speed: with a divisor of 2 a tick adds 0.5, so the same
        // turn_timeout lasts twice as many ticks.
        timeout += 1.0 / speed_divisor();
        if (timeout >= turn_timeout) {
            missed_turn();
            return;
        }
    }
    switch (turn_state) {
        case turn_begin: {
            // A fighter still busy from before gets up to busy_grace ticks to finish. After that
            // its animation and pathfinding are killed and the flag cleared, so a stuck process
            // cannot block the fight.
            if (is_busy(c) && state_ticks < busy_grace) return;
            if (is_busy(c)) {
                processes.kernel.kill_processes(c, process_type::actor_anim);
                processes.kernel.kill_processes(c, process_type::pathfind);
                if (Actor* a = actor(c)) a->actor_flags &= ~actor_flag::animating;
            }
            if (entry && entry->player_controlled && !entry->auto_play && !party_auto) {
                // With --auto-ui the AI plays the party's turns too.
                set_turn_state(settings.auto_ui ? turn_ai : turn_player);
                if (!settings.auto_ui) status = display_name(c) + ": your move";
            } else {
                set_turn_state(turn_ai);
            }
            area_dirty = true;
            break;
        }
        case turn_ai:
            if (state_ticks >= (turn_speed == 0 ? 6 : 1) || fast_forward) ai_act();
            break;
        case turn_walking:
            walk_route();
            break;
        case turn_acting:
            if (pending_hit_target != 0) {
                // The old value is compared before the decrement: starting from 4 the ticks see 4,
                // 3, 2 and 1, so the hit lands on the fourth. The target is cleared first, so it
                // is struck once.
                if (pending_hit_ticks-- <= 1) {
                    const std::uint16_t target = pending_hit_target;
                    pending_hit_target = 0;
                    if (can_take_part(target)) features.receive_hit(target, c, pending_hit_dir, 0, 0);
                }
            }
            // The minimum of four ticks leaves freshly started processes time to appear before the
            // action is judged to be over.
            if (state_ticks >= 4 && pending_hit_target == 0 && action_settled()) end_action();
            break;
        case turn_ending:
            // With end_ticks at 15 the turn passes on the fifteenth tick, with 1 on the first.
            if (end_ticks-- < 2 || fast_forward) next_turn();
            break;
        default:
            break;
    }
}

// Builds the order from the survivors, then joiners not yet in it, new foes nearby and missing
// allies, rolls initiative and starts the first turn. Those who can no longer take part drop out
// here.
void TurnCombat::new_round() {
    // The new order is made in the storage of the one before last, so that rounds reuse it.
    std::vector<Combatant>& kept = m_next_order;
    kept.clear();
    for (const Combatant& c : order)
        if (can_take_part(c.objid)) kept.push_back(c);
    for (const Combatant& c : joiners) {
        const bool known = std::any_of(kept.begin(), kept.end(), [&](const Combatant& k) { return k.objid == c.objid; });
        if (!known && can_take_part(c.objid)) kept.push_back(c);
    }
    joiners.clear();
    order.swap(kept);
    auto foes = objects.search_lists.lend();
    new_foes_near(*foes);
    for (std::uint16_t foe : *foes) {
        std::string why;
        // One foe from a scripted fight ends the turn-based fight before initiative is rolled;
        // noting it in scripted_foes comes first.
        if (scripted_fight(foe, why)) {
            scripted_foes.insert(foe);
            log("Scripted fight (" + display_name(foe) + ": " + why + "): real time");
            end_fight(outcome_real_time);
            return;
        }
        kill_moves(foe, true);
        order.push_back(Combatant{foe, 0, 0});
        if (round > 0) log({display_name(foe), " joins the fight"});
    }
    auto allies = objects.search_lists.lend();
    allies_near(*allies);
    for (std::uint16_t ally : *allies)
        if (!find_combatant(ally)) order.push_back(Combatant{ally, 1, player_controlled(ally)});
    for (Combatant& c : order) {
        const Actor* a = actor(c.objid);
        c.dex = a ? a->dexterity : 0;
        c.roll = processes.random(1000);
        c.waited = 0;
    }
    // Sorted in place and stably: the fight's few fighters need no buffer from the heap each round.
    const auto goes_first = [](const Combatant& l, const Combatant& r) {
        // Higher dexterity goes first and the lower roll breaks a tie: with dexterity 20 each and
        // rolls of 130 and 700, the 130 acts first.
        return l.dex != r.dex ? l.dex > r.dex : l.roll < r.roll;
    };
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && goes_first(order[j], order[j - 1]); --j) std::swap(order[j], order[j - 1]);
    ++round;
    current = 0;
    features.messages.push(1, 10, "- Round " + std::to_string(round) + " -", 0);
    begin_turn();
}

// Clears whatever the previous turn left behind, such as its route, awaited process and pending
// hit, so none of it can act on the new fighter. A defence taken last turn also ends here.
void TurnCombat::begin_turn() {
    const std::uint16_t c = current_actor();
    set_turn_state(turn_begin);
    moved = false;
    target_after_move = 0;
    wait_pid = 0;
    pending_hit_target = 0;
    route.clear();
    area_dirty = true;
    timeout = 0;
    acting = c;
    mark = processes.kernel.last_sequence;
    if (Combatant* entry = find_combatant(c)) entry->defending = 0;
    if (c == 0) return;
    features.messages.push(1, 10, display_name(c) + "'s turn", c);
    const Combatant* entry = find_combatant(c);
    if (entry && entry->party_side == 0) kill_moves(c, true);
}

void TurnCombat::next_turn() {
    acting = 0;
    mark = processes.kernel.last_sequence;
    ++current;
    while (current < static_cast<std::int32_t>(order.size()) &&
           !can_take_part(order[static_cast<std::size_t>(current)].objid))
        ++current;
    if (current < static_cast<std::int32_t>(order.size())) {
        begin_turn();
        return;
    }
    // check_end may itself have started a new round and then answers true, so the round is not
    // started twice.
    if (!check_end()) new_round();
}

void TurnCombat::end_action() {
    const std::uint16_t c = current_actor();
    acting = c;
    set_turn_state(turn_ending);
    // A pause after the action so that it can be followed: 15 ticks at speed 0, 6 at speed 1,
    // otherwise 1.
    end_ticks = turn_speed == 0 ? 15 : turn_speed == 1 ? 6 : 1;
    const Actor* a = actor(c);
    // A living fighter other than 1 whose last animation was the attack, action 7, is put back
    // into a standing action: 15 when in combat, else 2.
    if (a && c != 1 && !(a->actor_flags & actor_flag::dead) && !is_busy(c) && a->last_anim == 7)
        processes.start_actor_anim(c, (a->actor_flags & actor_flag::in_combat) ? 15 : 2, a->direction, 0);
}

// Foes waiting among the joiners count too, so the fight is not won before they enter. With foes
// left, it ends as an escape once no ally has one in view; with none left, foes found nearby start
// a new round, otherwise it is a victory.
bool TurnCombat::check_end() {
    allies_near(m_allies);
    const std::vector<std::uint16_t>& allies = m_allies;
    const auto foe_in = [&](const std::vector<Combatant>& list, bool& any, bool& near) {
        for (const Combatant& c : list) {
            if (c.party_side != 0 || !can_take_part(c.objid)) continue;
            any = true;
            for (std::uint16_t ally : allies)
                if (in_view_range(ally, c.objid)) near = true;
        }
    };
    bool any = false, near = false;
    foe_in(order, any, near);
    foe_in(joiners, any, near);
    if (any) {
        // While an action is still playing, the verdict waits until its effects are over.
        if (turn_state == turn_acting) return false;
        if (!actor(1) || near) return false;
        end_fight(outcome_escaped);
        return true;
    }
    if (turn_state == turn_walking || turn_state == turn_acting) return false;
    auto foes = objects.search_lists.lend();
    new_foes_near(*foes);
    if (foes->empty()) {
        end_fight(outcome_victory);
        return true;
    }
    new_round();
    return true;
}

void TurnCombat::missed_turn() {
    const std::uint16_t a = current_actor();
    flash = display_name(a) + (find_combatant(a) && on_avatar_side(a) ? " missed a turn" : " missed its turn");
    flash_ticks = flash_steps;
    features.messages.push(1, 10, flash, 0);
    log_line("turn: %s", flash.c_str());
    // A hit already on its way is delivered now, since the countdown in tick will not run for this
    // fighter again.
    if (pending_hit_target != 0) {
        const std::uint16_t target = pending_hit_target;
        pending_hit_target = 0;
        if (can_take_part(target)) features.receive_hit(target, a, pending_hit_dir, 0, 0);
    }
    for (const auto& p : processes.kernel.run_list) {
        if (!p->live()) continue;
        if (p->item != a && p->sequence > mark &&
            (p->type == process_type::actor_anim || p->type == process_type::gravity || is_sprite(*p)))
            allowed_pids.insert(p->pid);
        // The fighter's fall is allowed to go on, but scripts it started since the mark are ended,
        // so they don't run on into the next turn.
        if (p->item == a && a != 0) {
            if (p->type == process_type::gravity) allowed_pids.insert(p->pid);
            if (is_usecode(*p) && p->sequence > mark) p->terminate();
        }
    }
    processes.kernel.kill_processes(a, process_type::actor_anim);
    processes.kernel.kill_processes(a, process_type::pathfind);
    target_after_move = 0;
    wait_pid = 0;
    route.clear();
    if (Actor* act = actor(a); act && !(act->actor_flags & actor_flag::dead)) {
        act->actor_flags &= ~actor_flag::animating;
        // A falling fighter is not posed. Otherwise the first frame of a standing action replaces
        // the cut-off one: 15 if in combat and the shape has it, else 2.
        if (!processes.kernel.count_exact(a, process_type::gravity)) {
            const bool combat = act->actor_flags & actor_flag::in_combat;
            std::uint32_t action = combat && objects.game_data.anim.action(act->shape, 15) ? 15 : 2;
            if (const ActionRecord* record = objects.game_data.anim.action(act->shape, action);
                record && record->frames_per_dir > 0) {
                if (const ActionFrame* f = record->frame_at(act->direction & 7u, 0)) act->frame = f->frame;
                act->last_anim = static_cast<std::uint16_t>(action);
                act->dir_at_load = act->direction;
            }
        }
    }
    next_turn();
}

// Decides when turn_acting may end. Processes from before the mark are ignored, so long-running
// scripts don't hold up the turn, while newer animations, falls, scripts and sprites of anyone do.
// An awaited process that no longer exists counts as finished.
bool TurnCombat::action_settled() const {
    const std::uint16_t c = current_actor();
    if (c != 0 && is_busy(c)) return false;
    if (player_busy()) return false;
    if (party && party->missiles_in_flight()) return false;
    if (wait_pid != 0) {
        const Process* p = processes.kernel.get_process(wait_pid);
        if (p && p->live()) return false;
    }
    for (const auto& p : processes.kernel.run_list) {
        if (!p->live() || p->sequence <= mark || holds_process(*p)) continue;
        if (p->type == process_type::actor_anim || p->type == process_type::gravity || is_usecode(*p) ||
            is_sprite(*p))
            return false;
    }
    return true;
}

}  // namespace vr
