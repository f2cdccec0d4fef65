// The turns that the game plays by itself: foes, companions on auto and the party under party auto.
#include <algorithm>
#include <cmath>

#include "combat/turn_combat.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// A foe keeps its target unless the nearest one is at least this much nearer.
constexpr std::int32_t stick_margin = 160;
// Added to a spell's range for the `can_reach` test alone. A spell of range 400 needs a straight
// distance of at most 400 and a reach within 464.
constexpr std::int32_t reach_slack = 64;
constexpr std::int32_t caster_keep_away = 128;

// Height is left out. The root is cut, not rounded, so 100.9 gives 100.
std::int32_t truncated_distance(const Actor& a, const Actor& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

// Starts at most one action per call. The party's side tries healing, then a retreat when badly
// hurt or else a spell, then a blow from here, a walk and at last defending. `walk_route` sets
// `moved` before it goes back to the AI state, so the same turn holds no second walk.
void TurnCombat::ai_act() {
    const std::uint16_t c = current_actor();
    const Actor* me = actor(c);
    const Combatant* entry = find_combatant(c);
    if (!me || !entry) {
        next_turn();
        return;
    }
    const bool ours = entry->party_side == 1;
    if (!ours && features.creatures && features.creatures->take_turn(c)) {
        status = display_name(c) + " acts";
        end_action();
        return;
    }
    auto targets_loan = objects.search_lists.lend();
    std::vector<std::uint16_t>& targets = *targets_loan;
    targets_of(c, targets);
    if (targets.empty()) {
        end_action();
        return;
    }
    std::uint16_t chosen = targets.front();
    const auto listed = [&](std::uint16_t id) { return std::find(targets.begin(), targets.end(), id) != targets.end(); };
    // With the nearest foe 200 away, a held target is kept up to a distance of 359 and dropped at
    // 360.
    if (!ours && me->target != 0 && listed(me->target)) {
        const Actor* held = actor(me->target);
        const Actor* nearest = actor(targets.front());
        if (held && nearest && truncated_distance(*me, *held) < truncated_distance(*me, *nearest) + stick_margin)
            chosen = me->target;
    }
    // A companion's own target stands however far off it is, as long as it is still listed.
    if (ours && is_companion(c) && me->target != 0 && listed(me->target)) chosen = me->target;

    bool cornered = false;
    if (ours) {
        if (companion_heal(c)) return;
        // Fetched again because `companion_heal` may have tried a cast before it returned false.
        me = actor(c);
        if (!me) return;
        // Below a quarter of full health, without the loss of a division: of 40 points, 9 counts
        // (36 < 40) and 10 does not.
        if (4 * static_cast<std::int32_t>(me->hit_points) < max_hp(c)) {
            if (!moved) {
                const std::int32_t spot = retreat_spot(c, targets.front());
                if (spot >= 1) {
                    log({display_name(c), " falls back"});
                    walk_to_spot(spot);
                    return;
                }
            }
            cornered = true;
        } else if (companion_attack_spell(c, chosen)) {
            return;
        }
    }
    if (!cornered) {
        if (can_attack_here(c, chosen)) {
            attack(c, chosen);
            return;
        }
        for (std::uint16_t t : targets)
            if (t != chosen && can_attack_here(c, t)) {
                attack(c, t);
                return;
            }
        if (!moved) {
            const std::int32_t spot = best_spot(c, chosen, true, 0);
            if (spot > 0) {
                // Only a spot that allows the blow sets `target_after_move`, which makes
                // `walk_route` strike on arrival. After a mere approach the AI chooses afresh.
                if (can_attack_from(c, area.spots[static_cast<std::size_t>(spot)].stance, chosen))
                    target_after_move = chosen;
                walk_to_spot(spot);
                return;
            }
        }
        if (!ours) {
            end_action();
            return;
        }
    }
    if (orders_open())
        defend(c);
    else
        end_action();
}

// True means that a walk or a cast has begun and the caller must stop. After a walk the next call
// picks the patient anew and can cast from the new place.
bool TurnCombat::companion_heal(std::uint16_t healer) {
    if (!party || !is_companion(healer) || !party->is_healer(healer)) return false;
    std::uint16_t patient = 0;
    // Only members strictly below half health count: 19 of 40 gives 47 and qualifies, 20 of 40
    // gives 50 and does not. On a tie the earlier one in turn order stays.
    std::int32_t lowest = 50;
    for (const Combatant& c : order) {
        const Actor* a = actor(c.objid);
        if (c.party_side != 1 || !a || (a->actor_flags & actor_flag::dead)) continue;
        const std::int32_t percent = a->hit_points * 100 / std::max(1, max_hp(c.objid));
        if (percent < lowest) {
            lowest = percent;
            patient = c.objid;
        }
    }
    if (patient == 0) return false;
    const Actor* me = actor(healer);
    const Actor* them = actor(patient);
    if (!me || !them) return false;
    for (const CastOption& option : castable_spells(healer)) {
        if (!option.heals || option.blocked || option.mana_cost > me->mana) continue;
        if (patient != healer && (truncated_distance(*me, *them) > option.range ||
                                  !motion.can_reach(healer, patient, option.range + reach_slack))) {
            if (!moved) {
                const std::int32_t spot = best_spot(healer, patient, false, 0);
                if (spot > 0) {
                    walk_to_spot(spot);
                    return true;
                }
            }
            continue;
        }
        if (cast(healer, option, patient)) return true;
    }
    return false;
}

bool TurnCombat::companion_attack_spell(std::uint16_t caster, std::uint16_t target) {
    if (!party || !is_companion(caster) || !party->is_caster(caster)) return false;
    const Actor* me = actor(caster);
    const Actor* foe = actor(target);
    if (!me || !foe) return false;
    const std::int32_t member = party->member_index(caster);
    const std::vector<FightSpell> spells = party->spells_of(caster);
    // The result points into the local `spells`, so it must not outlive this call.
    const auto spell_of = [&](const CastOption& o) -> const FightSpell* {
        for (const FightSpell& s : spells)
            if (s.index == o.companion_spell) return &s;
        return nullptr;
    };
    struct Eligible {
        CastOption option;
        const FightSpell* spell;
        std::int32_t avg;
    };
    std::vector<Eligible> eligible;
    for (const CastOption& o : castable_spells(caster)) {
        const FightSpell* s = spell_of(o);
        std::string reason;
        if (!s || o.heals || o.blocked || o.mana_cost > me->mana ||
            !party->can_cast(member, o.companion_spell, target, reason))
            continue;
        eligible.push_back({o, s, (s->damage_min + s->damage_max) / 2});
    }
    const bool summoned = !party->summoned_actors().empty();
    std::int32_t best_avg = -1;
    const Eligible* pick = nullptr;
    for (const Eligible& e : eligible) {
        if (e.spell->kind == "summon" && summoned) continue;
        best_avg = std::max(best_avg, e.avg);
        // A spell counts as a kill on its highest damage or on twice its cut average. Damage 3 to
        // 8 averages 5, so it passes against 10 hit points although 8 falls short. The cheapest
        // such spell wins.
        const bool kills = e.spell->damage_max >= foe->hit_points || 2 * e.avg >= foe->hit_points;
        if (kills && (!pick || e.option.mana_cost < pick->option.mana_cost)) pick = &e;
    }
    // With no kill in sight, the first spell of the best average is taken, leaving summons out.
    if (!pick)
        for (const Eligible& e : eligible)
            if (e.avg == best_avg && e.spell->kind != "summon") {
                pick = &e;
                break;
            }
    if (!pick) return false;
    const CastOption& option = pick->option;
    // A cast that fails returns false, which lets `ai_act` go on to a plain attack.
    if (option.untargeted || (truncated_distance(*me, *foe) <= option.range &&
                              motion.can_reach(caster, target, option.range + reach_slack)))
        return cast(caster, option, target);
    if (!moved) {
        const std::int32_t spot = best_spot(caster, target, false, caster_keep_away);
        if (spot >= 1) {
            walk_to_spot(spot);
            return true;
        }
    }
    return false;
}

}  // namespace vr
