// What a combatant does in its turn besides walking, the player's orders and the panel's queries.
#include <algorithm>
#include <cmath>

#include "combat/item_powers.h"
#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "processes/avatar_animation_link.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/companion_magic_hooks.h"
#include "world/current_map.h"
#include "world/growth_hooks.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

namespace {

constexpr std::uint16_t potion_shape = 766;
constexpr std::uint16_t potion_like_shape = 228;
// Reported with the Avatar's options but not measured against, because those options are marked
// untargeted and spell_in_range accepts them before it looks at distance.
constexpr std::int32_t avatar_spell_range = 448;
constexpr std::uint16_t attack_action = 7, block_action = 59;
constexpr std::int32_t pending_hit_delay = 4;
// Shapes the Avatar may use in a fight: potions, scrolls and the like.
constexpr std::uint16_t avatar_usable[] = {180, 228, 465, 466, 537, 538, 624, 766};
// Items nest at most this deep in a character; deeper contents are not searched.
constexpr std::int32_t max_nesting = 16;

// Works in doubles so that neither the difference nor the squares can overflow an int. The
// fraction is dropped: offsets of 3 and 4 give 5, and a true distance of 200.7 counts as 200, so
// it still passes a range of 200.
std::int32_t truncated_distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const double dx = double(ax) - bx, dy = double(ay) - by;
    return static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy));
}

// Calls `take` with each item the fighter carries that it could use in its turn, depth first, until
// it answers false: potions for a companion; for the Avatar also the items with a power.
template <typename Take>
void each_usable_item(const WorldObjects& world, std::uint16_t id, Take&& take) {
    const auto usable = [&](std::uint16_t shape) {
        if (id != avatar_id) return shape == potion_shape;
        return std::find(std::begin(avatar_usable), std::end(avatar_usable), shape) != std::end(avatar_usable) ||
               item_powers::shape_has_power(shape);
    };
    // The result means "keep going": a missing holder or too deep a level answers true, so the
    // search goes on with the siblings, while false from take unwinds the whole recursion. The
    // loop runs over the live contents list, so take must not add or remove items.
    const auto walk = [&](auto&& self, std::uint16_t holder, std::int32_t level) -> bool {
        const Item* h = world.objects.find(holder);
        if (!h || level > max_nesting) return true;
        for (std::uint16_t child : h->contents) {
            const Item* item = world.objects.find(child);
            if (!item) continue;
            // An item is offered before its own contents, and containers are searched whether or
            // not they are usable themselves.
            if (usable(item->shape) && !take(child)) return false;
            if (!self(self, child, level + 1)) return false;
        }
        return true;
    };
    walk(walk, id, 0);
}

}  // namespace

// Lists what the panel can show, not what is sure to work: options that are blocked or cost too
// much mana stay in the list. Someone who is neither the Avatar nor a party member gets an empty
// list.
std::vector<CastOption> TurnCombat::castable_spells(std::uint16_t id) const {
    std::vector<CastOption> out;
    if (!actor(id)) return out;
    if (id == avatar_id) {
        if (features.spells) out = avatar_spells();
        return out;
    }
    const std::int32_t member = party ? party->member_index(id) : -1;
    if (member < 0) return out;
    const CompanionMagicHooks* magic = features.leveling ? features.leveling->companion_magic() : nullptr;
    for (const FightSpell& spell : party->spells_of(id)) {
        // Raising spells and spells without a valid index or a combat use are dropped here, so the
        // turn's other queries don't have to deal with them.
        if (spell.index < 0 || !spell.combat || spell.kind == "raise") continue;
        CastOption option;
        option.name = spell.name;
        option.companion_spell = spell.index;
        option.mana_cost = spell.mana;
        option.heals = spell.kind == "heal" || spell.kind == "cure";
        option.untargeted = spell.kind == "summon";
        option.range = spell.reach;
        // Without the companion magic hooks, blocked, reason and uses_left keep the defaults of
        // CastOption.
        if (magic) {
            const CompanionCastCheck check = magic->check_cast(member, spell.id);
            option.blocked = check.locked || check.out_of_reagents ? 1 : 0;
            option.reason = check.reason;
            option.uses_left = check.uses;
        }
        out.push_back(option);
    }
    return out;
}

// Uses features.spells without testing it, so a caller must check that it exists first, as
// castable_spells does.
std::vector<CastOption> TurnCombat::avatar_spells() const {
    std::vector<CastOption> out;
    SpellHooks& book = *features.spells;
    for (const SpellRecord* spell : book.available_spells()) {
        const CastCheck check = book.check_cast(*spell);
        CastOption option;
        option.name = spell->name;
        // A non-negative key is how cast, spell_in_range and has_more_to_do tell a spell of the
        // book from a companion's spell.
        option.spell_key = spell->key();
        // A charged focus carries the sorcery; the book then asks no mana of its own.
        const bool free = book.unlimited || (spell->school == spell_school::sorcery && check.item_count > 0);
        option.mana_cost = free ? 0 : spell->high_cost;
        option.untargeted = 1;
        option.range = avatar_spell_range;
        option.blocked = check.can_cast ? 0 : 1;
        option.reason = check.reason;
        option.uses_left = check.casts < 0 ? -1 : check.casts;
        out.push_back(std::move(option));
    }
    return out;
}

// Casting on oneself, untargeted spells and book spells pass without a look at the positions.
// Otherwise both tests must hold: with a range of 200 the flat x/y distance may be at most 200,
// while can_reach is asked with 264, the 64 being slack for that test alone.
bool TurnCombat::spell_in_range(std::uint16_t caster, const CastOption& option, std::uint16_t target) const {
    if (target == caster || option.untargeted || option.spell_key >= 0) return true;
    const Actor* a = actor(caster);
    const Actor* t = actor(target);
    if (!a || !t) return false;
    return truncated_distance(a->x, a->y, t->x, t->y) <= option.range &&
           motion.can_reach(caster, target, option.range + 64);
}

std::vector<std::uint16_t> TurnCombat::usable_items(std::uint16_t id) const {
    std::vector<std::uint16_t> out;
    if (!actor(id)) return out;
    each_usable_item(objects, id, [&](std::uint16_t item) {
        out.push_back(item);
        return true;
    });
    return out;
}

// Answering false from the callback ends the search at the first hit, so no list is built just to
// learn whether it would be empty.
bool TurnCombat::has_usable_item(std::uint16_t id) const {
    bool any = false;
    if (!actor(id)) return false;
    each_usable_item(objects, id, [&](std::uint16_t) {
        any = true;
        return false;
    });
    return any;
}

// For a companion this is true even when the listed spells are blocked or too dear; has_more_to_do
// is the stricter question about the mana.
bool TurnCombat::has_castable_spell(std::uint16_t id) const {
    if (!actor(id)) return false;
    if (id == avatar_id) return features.spells && features.spells->any_available_spell();
    return !castable_spells(id).empty();
}

// True if the current fighter can hit from where it stands or, while its move is unspent, from the
// best spot it could walk to. The attack is tested again from that spot's stance, since finding a
// spot does not by itself prove that the target can be hit from there.
bool TurnCombat::can_attack(std::uint16_t target) {
    const std::uint16_t c = current_actor();
    if (can_attack_here(c, target)) return true;
    if (moved) return false;
    const std::int32_t spot = best_spot(c, target, true, 0);
    return spot >= 1 && can_attack_from(c, area.spots[static_cast<std::size_t>(spot)].stance, target);
}

// Looks for something useful to do from the present position: an attack, then a spell, then an
// item. Walking is not considered, so an unspent move does not make this true.
bool TurnCombat::has_more_to_do(std::uint16_t id) {
    const Actor* a = actor(id);
    if (!a) return false;
    auto targets_loan = objects.search_lists.lend();
    std::vector<std::uint16_t>& targets = *targets_loan;
    targets_of(id, targets);
    for (std::uint16_t t : targets)
        if (can_attack_here(id, t)) return true;
    for (const CastOption& option : castable_spells(id)) {
        if (option.mana_cost > a->mana) continue;
        if (option.spell_key >= 0) {
            if (!option.blocked) return true;
            continue;
        }
        // A summoning spell counts as something left to do only while the party has no summoned
        // actors.
        if (option.untargeted) {
            if (!party || party->summoned_actors().empty()) return true;
            continue;
        }
        // Healing needs a living fighter of the party's side who is below full hit points and
        // within the spell's range; with everyone healthy the spell does not keep the turn open.
        if (option.heals) {
            for (const Combatant& c : order) {
                const Actor* m = actor(c.objid);
                if (c.party_side == 1 && m && !(m->actor_flags & actor_flag::dead) &&
                    m->hit_points < max_hp(c.objid) && spell_in_range(id, option, c.objid))
                    return true;
            }
            continue;
        }
        for (std::uint16_t t : targets)
            if (spell_in_range(id, option, t)) return true;
    }
    // The Avatar also counts as hurt when short of mana: with intelligence 20, anything below 40
    // mana is enough.
    const bool hurt = a->hit_points < max_hp(id) || (id == avatar_id && a->mana < 2 * a->intelligence);
    for (std::uint16_t item : usable_items(id)) {
        const Item* i = objects.objects.find(item);
        if (!i) continue;
        if (item_powers::shape_has_power(i->shape)) {
            std::string quiet;
            if (id != avatar_id || !item_powers::cooling_text(objects, features, item, quiet)) return true;
            continue;
        }
        // Items without a power count only when the user is hurt, except potion_like_shape, which
        // counts at full health too.
        if (i->shape == potion_like_shape || hurt) return true;
    }
    return false;
}

// The phase is tested for the player's state alone; during turn_ai orders are accepted whatever
// the phase. Waiting, ending the turn and handing over to the AI use a stricter test of their own
// and need turn_player.
bool TurnCombat::orders_open() const {
    return (phase == phase_rounds && turn_state == turn_player) || turn_state == turn_ai;
}

// Starts the turn and the swing, then leaves the rest to tick in turn_acting. No damage is dealt
// here: it comes from the animation's hit frame or, for shapes without one, from the pending hit
// set below.
void TurnCombat::attack(std::uint16_t attacker, std::uint16_t target) {
    Actor* a = actor(attacker);
    if (!a || !actor(target)) return;
    const ItemBox ab = motion.collision.item_box(attacker), tb = motion.collision.item_box(target);
    // The box position is its far corner, so half the size is subtracted to get the centre: x 100
    // with dx 32 gives 84. Aiming between centres keeps the direction right for bodies of
    // different sizes.
    const std::int32_t dir = direction_of((tb.x - tb.dx / 2) - (ab.x - ab.dx / 2), (tb.y - tb.dy / 2) - (ab.y - ab.dy / 2));
    // Must be taken before the animations start: action_settled waits only for processes with a
    // higher sequence than the mark, apart from wait_pid and the busy checks.
    mark = processes.kernel.last_sequence;
    std::uint16_t turn_pid = 0;
    if (dir != a->direction) turn_pid = turn_actor_to(objects, processes, attacker, dir);
    const std::uint16_t attack_pid = processes.start_actor_anim(attacker, attack_action, dir, 0);
    // The swing waits for the turning animation, so the two do not play at once. If either failed
    // to start, there is nothing to chain.
    if (turn_pid != 0 && attack_pid != 0)
        if (Process* p = processes.kernel.get_process(attack_pid)) p->wait_for(turn_pid);
    if (attacker == 1) {
        screen.steering.last_attack_step = world_time();
        features.train_stat(0, processes.random(2) + 1);
        features.train_stat(2, processes.random(2) + 2);
    }
    if (Actor* again = actor(attacker)) again->target = target;
    if (party && party->member_index(attacker) >= 0) party->set_target(attacker, target);
    if (!attack_has_hit_frame(objects.game_data, a->shape)) {
        pending_hit_target = target;
        pending_hit_dir = dir;
        pending_hit_ticks = pending_hit_delay;
    }
    log({display_name(attacker), " attacks ", display_name(target)}, false);
    set_turn_state(turn_acting);
}

// The flag stays set through the turns of the others and is cleared by begin_turn when this
// fighter acts again. Fighters other than 1 start no animation here, so their action can settle
// after the minimum of ticks in turn_acting.
void TurnCombat::defend(std::uint16_t id) {
    if (Combatant* c = find_combatant(id)) c->defending = 1;
    mark = processes.kernel.last_sequence;
    if (id == 1)
        if (const Actor* a = actor(1)) processes.start_actor_anim(1, block_action, a->direction, 0);
    log({display_name(id), " defends"});
    set_turn_state(turn_acting);
}

// On failure the turn state is left alone and, where there is a reason to give, it goes into
// status, so the player can choose something else in the same turn. Success moves to turn_acting.
bool TurnCombat::cast(std::uint16_t caster, const CastOption& option, std::uint16_t target) {
    const Actor* a = actor(caster);
    if (!a) return false;
    mark = processes.kernel.last_sequence;
    if (option.spell_key >= 0) {
        // The book's casting takes no target: the spell item's script picks what it needs.
        const SpellRecord* spell = spell_by_key(option.spell_key);
        std::string reason;
        if (spell && features.spells && features.spells->cast(*spell, reason)) {
            // Kept so that action_settled holds the turn until this very process has finished.
            wait_pid = features.spells->last_cast_pid;
            log({display_name(caster), " casts ", option.name});
            set_turn_state(turn_acting);
            return true;
        }
        status = (spell ? spell->name : std::string("Spell")) + ": " + reason;
        return false;
    }
    const std::int32_t member = party ? party->member_index(caster) : -1;
    if (member < 0) return false;
    std::uint16_t t = target;
    // An untargeted companion spell given no target is cast on the caster, so the checks below
    // have an actor to work with.
    if (t == 0 && option.untargeted) t = caster;
    std::string reason;
    if (!party->can_cast(member, option.companion_spell, t, reason)) {
        status = option.name + ": " + reason;
        return false;
    }
    if (a->mana < option.mana_cost) {
        status = "Not enough mana";
        return false;
    }
    if (!(option.untargeted || t == caster || spell_in_range(caster, option, t))) {
        status = "Out of range";
        return false;
    }
    if (!party->cast_spell(member, option.companion_spell, t)) {
        status = "The spell fails";
        return false;
    }
    log(display_name(caster) + " casts " + option.name + (t != caster ? " at " + display_name(t) : std::string()));
    set_turn_state(turn_acting);
    return true;
}

// The spot is an index into the reachable area, and index 0 is refused like one past the end. A
// refused order does not use up the move.
bool TurnCombat::command_move(std::int32_t spot) {
    if (!orders_open()) return false;
    if (moved) {
        status = "Already moved this turn";
        return false;
    }
    const std::vector<Spot>& spots = reachable_area();
    if (spot < 1 || spot >= static_cast<std::int32_t>(spots.size())) {
        status = "Can't go there";
        return false;
    }
    log({display_name(current_actor()), " moves"});
    walk_to_spot(spot);
    return true;
}

bool TurnCombat::command_close_in(std::uint16_t foe) {
    if (!orders_open()) return false;
    const std::uint16_t c = current_actor();
    const Combatant* me = find_combatant(c);
    const Combatant* them = find_combatant(foe);
    // Comparing sides also rejects the fighter itself, as it shares its own side.
    if (!me || !them || me->party_side == them->party_side || !can_take_part(foe) || !actor(1)) {
        status = "Not a foe";
        return false;
    }
    if (can_attack_here(c, foe)) {
        attack(c, foe);
        return true;
    }
    if (!moved) {
        const std::int32_t spot = best_spot(c, foe, true, 0);
        if (spot >= 1 && can_attack_from(c, area.spots[static_cast<std::size_t>(spot)].stance, foe)) {
            // Remembered for after the walk and set before it starts. begin_turn and missed_turn
            // clear it, so an interrupted approach does not carry over into another turn.
            target_after_move = foe;
            log({display_name(c), " closes in on ", display_name(foe)});
            walk_to_spot(spot);
            return true;
        }
    }
    status = "Out of reach";
    return false;
}

bool TurnCombat::command_cast(const CastOption& option, std::uint16_t target) {
    return orders_open() && cast(current_actor(), option, target);
}

bool TurnCombat::command_use(std::uint16_t item) {
    if (!orders_open()) return false;
    const std::uint16_t b = current_actor();
    Actor* user = actor(b);
    Item* it = objects.objects.find(item);
    if (!user || !it) return false;
    if (b == avatar_id) {
        std::string quiet;
        if (item_powers::cooling_text(objects, features, item, quiet)) {
            status = quiet;
            return false;
        }
    }
    mark = processes.kernel.last_sequence;
    // The name is read before the use, because the item may no longer exist afterwards.
    std::string name = objects.game_data.usecode.class_name(it->shape);
    if (b == avatar_id) {
        wait_pid = objects.call_usecode_event(item, 1);
    } else if (it->shape == potion_shape) {
        const std::int32_t top = max_hp(b);
        const std::int32_t before = user->hit_points;
        // Heals a third of the maximum but at least 5, up to the maximum. With a top of 40, 10
        // becomes 23 (40 / 3 is 13); with a top of 12, 9 plus 5 is cut to 12.
        const std::int32_t after = std::min(top, before + std::max(5, top / 3));
        // Someone already above the maximum keeps the surplus: 50 of 40 stays 50 instead of
        // falling to 40.
        user->hit_points = static_cast<std::uint16_t>(std::max(before, after));
        MessageFeed::narrate_heal(objects, features, save, b, b, user->hit_points - before, "potion");
        const std::uint8_t family = objects.game_data.type_flags.lookup(it->shape).family();
        // For family 2 the quality serves as a count, so 3 becomes 2 and the item stays; at 1 or
        // below, or in another family, the item itself is destroyed.
        if (it->quality >= 2 && family == 2)
            --it->quality;
        else
            objects.destroy_item_keep_contents(item, true);
    }
    // A power's name tells its cooldown, which the use has just started.
    if (const Item* still = objects.objects.find(item))
        if (std::string power = item_powers::describe(features, *still); !power.empty())
            name = std::move(power);
    log({display_name(b), " uses ", name});
    set_turn_state(turn_acting);
    return true;
}

bool TurnCombat::command_defend() {
    if (!orders_open()) return false;
    defend(current_actor());
    return true;
}

// Moves the current fighter to the end of this round's order. It works once per round, as
// new_round resets waited, and is refused to the last in line, who would have nobody to let pass.
bool TurnCombat::command_wait() {
    if (phase != phase_rounds || turn_state != turn_player) return false;
    if (current < 0 || current >= static_cast<std::int32_t>(order.size())) return false;
    // A copy, because the erase below would leave a reference to this slot pointing at another
    // fighter.
    Combatant entry = order[static_cast<std::size_t>(current)];
    if (entry.waited || current == static_cast<std::int32_t>(order.size()) - 1) {
        status = "Nobody left to wait for";
        return false;
    }
    order.erase(order.begin() + current);
    entry.waited = 1;
    order.push_back(entry);
    log({display_name(entry.objid), " waits"});
    // Makes up for the increment in next_turn. With A, B, C and B waiting at index 1, the order
    // becomes A, C, B; current drops to 0 and next_turn brings it back to 1, which is now C.
    --current;
    next_turn();
    return true;
}

// With keep the fighter's auto setting is switched as well; without it the AI takes just this
// turn, and turn_begin decides afresh next time.
bool TurnCombat::command_toggle_auto(bool keep) {
    if (phase != phase_rounds || turn_state != turn_player) return false;
    if (keep) toggle_auto(current_actor());
    set_turn_state(turn_ai);
    return true;
}

bool TurnCombat::command_end_turn() {
    if (phase != phase_rounds || turn_state != turn_player) return false;
    log({display_name(current_actor()), " ends the turn"});
    end_action();
    return true;
}

// Only the flag changes here. Switched on, it is picked up by the next tick that finds the turn
// waiting for the player; switched off, it matters when the next turn_begin chooses who controls
// the fighter.
void TurnCombat::toggle_party_auto() {
    party_auto = !party_auto;
    log(party_auto ? "Party Auto: on" : "Party Auto: off (you take the next party turn)");
}

}  // namespace vr
