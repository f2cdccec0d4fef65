// A companion's fight decisions: which foe it fights, healing the most hurt, casting, backing off,
// retreating when badly hurt, striking in melee and closing in.
#include <algorithm>
#include <cmath>

#include "combat/combat_rules.h"
#include "combat/combat_tables.h"
#include "gamedata/game_data.h"
#include "party/actor_state.h"
#include "party/party.h"
#include "processes/anim_tracker.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/combat_hooks.h"
#include "world/current_map.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// Picks and carries out one fight action per step for a companion. fight_step drops dead or lost
// targets, asks choose_foe for a foe, then tries healing, retreat, casting, melee and closing in,
// in that order, stopping at the first that takes the step. Its result tells combat_step whether
// the step was used; false lets a follower go on following. The act_due and cast_due ticks in the
// member's record pace the actions, and actors are looked up again after calls that may have
// changed them.
constexpr std::int32_t stand_action = 2;
constexpr std::int32_t attack_action = 7;
constexpr std::uint8_t hit_frame_bits = 0x1C;

// Works in doubles because squared coordinate differences could overflow 32 bits; the result is
// rounded down.
std::int32_t distance_2d(const Actor& a, const Actor& b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy));
}

std::int64_t squared_2d(const Actor& a, const Actor& b) {
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x, dy = static_cast<std::int64_t>(b.y) - a.y;
    return dx * dx + dy * dy;
}

// How far the lower end of one span lies beyond the upper end of the other; 0 when they overlap.
std::int32_t span_gap(std::int32_t hi_a, std::int32_t len_a, std::int32_t hi_b, std::int32_t len_b) {
    // Each span is given by its upper end and length. Upper ends 100 and 180 with length 32 cover
    // 68 to 100 and 148 to 180, leaving a gap of 48.
    return std::max({0, (hi_b - len_b) - hi_a, (hi_a - len_a) - hi_b});
}

bool is_spell_kind(const CompanionSpell& s, std::initializer_list<const char*> kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return s.kind == k; });
}

}  // namespace

// Tells whether the shape's attack animation marks frames that hit. If not, fight_step has to
// queue the blow itself through strike_target.
bool Party::attack_has_hit_frames(std::uint32_t shape) const {
    const ActionRecord* record = objects.game_data.anim.action(shape, attack_action);
    if (!record) return false;
    return std::any_of(record->frames.begin(), record->frames.end(),
                       [](const ActionFrame& f) { return (f.frame_flags & hit_frame_bits) != 0; });
}

bool Party::within_reach(std::uint16_t a, std::uint16_t b, std::int32_t distance) const {
    const Actor* x = find_actor(a);
    const Actor* y = find_actor(b);
    if (!x || !y || x->mapnum != y->mapnum) return false;
    const ItemBox p = motion.collision.item_box(a), q = motion.collision.item_box(b);
    // The gap is taken between box edges on each axis separately, so large figures reach as far
    // from their sides as small ones do.
    if (span_gap(p.x, p.dx, q.x, q.dx) > distance || span_gap(p.y, p.dy, q.y, q.dy) > distance) return false;
    // The height ranges must overlap, with less than 8 units of gap forgiven.
    return p.z < q.z + q.dz + 8 && q.z < p.z + p.dz + 8;
}

bool Party::attack_would_hit(std::uint16_t attacker, std::uint16_t target) const {
    const Actor* a = find_actor(attacker);
    const Actor* t = find_actor(target);
    if (!a || !t || distance_2d(*a, *t) > 200) return false;
    const ItemBox ab = motion.collision.item_box(attacker), tb = motion.collision.item_box(target);
    // A box's x and y are its upper edges, so half the size is taken off to aim from centre to
    // centre: x 100 with dx 32 gives 84.
    const std::int32_t dir = direction_of((tb.x - tb.dx / 2) - (ab.x - ab.dx / 2), (tb.y - tb.dy / 2) - (ab.y - ab.dy / 2));
    AnimTracker tracker(motion.collision, features.party);
    if (!tracker.init(attacker, attack_action, static_cast<std::uint32_t>(dir), nullptr, 0)) return false;
    // Plays the attack through in a tracker, without starting it, and judges the first thing
    // struck. An ally or wall in the way therefore makes the answer false.
    while (tracker.step())
        if (tracker.hit_target != 0) return tracker.hit_target == target;
    return false;
}

void Party::regenerate(std::int32_t index) {
    Actor* a = member_actor_of(index);
    if (!a) return;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    const auto tick = static_cast<std::int32_t>(now());
    if (tick < m.regen_due) return;
    // The next tick is set before the combat check, so time spent fighting is not made up
    // afterwards.
    m.regen_due = tick + 150;
    if (a->actor_flags & actor_flag::in_combat) return;
    if (a->mana < max_mana(a->objid)) ++a->mana;
    // Hit points return only in every other block of 300 kernel frames: frames 0 to 299 allow it,
    // 300 to 599 do not. Mana has no such limit.
    if (a->hit_points < max_hp(a->objid) && (processes.kernel.frame / 300) % 2 == 0) ++a->hit_points;
}

// The index must be valid, as it is not checked here; choose_foe checks it first.
bool Party::is_valid_foe(std::int32_t index, std::uint16_t candidate) const {
    const Actor* me = find_actor(records[static_cast<std::size_t>(index)].actor);
    const Actor* avatar = find_actor(avatar_id);
    const Actor* c = find_actor(candidate);
    if (!me || !avatar || !c || !is_alive(*c) || are_allies(me->objid, candidate)) return false;
    if (c->mapnum != me->mapnum) return false;
    if (features.creatures && features.creatures->is_submerged(candidate)) return false;
    // When the map has a fast area, foes outside it are left alone.
    if (world_map.map.fast.any() && !(c->flags & item_flag::fast_area)) return false;
    // Measured from the Avatar rather than the companion, so a chase cannot draw the party far
    // apart.
    return distance_2d(*c, *avatar) <= 900;
}

std::uint16_t Party::choose_foe(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return 0;
    const PartyMember& m = records[static_cast<std::size_t>(index)];
    const Actor* me = find_actor(m.actor);
    const Actor* avatar = find_actor(avatar_id);
    if (!me || !avatar) return 0;
    // A valid current target is kept, so companions do not switch foes each step. It may be up to
    // 900 from the Avatar, though new foes are sought only within 640.
    if (m.target != 0 && is_valid_foe(index, m.target)) return m.target;
    const bool avatar_fights = (avatar->actor_flags & actor_flag::in_combat) != 0;
    if (party_foe != 0 && avatar_fights && is_valid_foe(index, party_foe)) return party_foe;
    auto found = objects.search_lists.lend();
    objects.area_search(avatar->x, avatar->y, 640, false, *found);
    std::uint16_t best = 0;
    std::int64_t best_d2 = 0;
    for (std::uint16_t id : *found) {
        const Actor* c = find_actor(id);
        if (!c || !is_valid_foe(index, id)) continue;
        const bool fighting = (c->actor_flags & actor_flag::in_combat) != 0;
        const bool hates_avatar = is_enemy(*c, *avatar);
        // A foe qualifies if it is fighting the Avatar or a party member. While the Avatar fights,
        // a hostile actor also qualifies if it is in combat, or if it has a creature record and is
        // no npc.
        const bool wants = (fighting && (c->target == avatar_id || in_party(c->target))) ||
                           (avatar_fights && hates_avatar && fighting) ||
                           (avatar_fights && hates_avatar && creature_record(static_cast<std::uint16_t>(c->shape)) &&
                            !(c->ext_flags & item_ext_flag::npc));
        if (!wants) continue;
        const std::int64_t d2 = squared_2d(*me, *c);
        if (best == 0 || d2 < best_d2) {
            best = id;
            best_d2 = d2;
        }
    }
    return best;
}

bool Party::heal_step(std::int32_t index, const Actor& me) {
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    std::uint16_t patient = 0;
    // Only those below 50 percent are treated. With a maximum of 40, 19 points make 47 percent and
    // qualify; 20 make 50 and do not. On a tie the first one considered stays, and the Avatar
    // comes first.
    std::int64_t lowest = 50;
    const auto consider = [&](std::uint16_t id, std::int32_t maximum) {
        const Actor* p = find_actor(id);
        if (!p || !is_alive(*p) || p->mapnum != me.mapnum || distance_2d(me, *p) > 768) return;
        const std::int64_t health = static_cast<std::int64_t>(p->hit_points) * 100 / std::max(1, maximum);
        if (health < lowest) {
            lowest = health;
            patient = id;
        }
    };
    if (const Actor* avatar = find_actor(avatar_id)) consider(avatar_id, 2 * avatar->strength);
    for (std::uint32_t j : joined)
        if (j < records.size() && records[j].actor != 0) consider(records[j].actor, max_hp(records[j].actor));
    if (patient == 0) return false;
    // Heal spells are tried in the order of the definition until one is really cast, since
    // cast_spell can still refuse after can_cast agreed.
    for (const std::string& id : def.spells) {
        const std::int32_t spell = spell_index(id);
        if (spell < 0) continue;
        const CompanionSpell& s = spells[static_cast<std::size_t>(spell)];
        if (s.kind != "heal" || s.mana > me.mana) continue;
        std::string reason;
        if (can_cast(index, spell, patient, reason) && cast_spell(index, spell, patient)) return true;
    }
    return false;
}

bool Party::fight_step(std::int32_t index) {
    Actor* a = member_actor_of(index);
    if (!a) return false;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    const std::uint16_t id = a->objid;
    const auto tick = static_cast<std::int32_t>(now());
    const bool in_joined = find_joined(index).has_value();
    // Noted before a dead target is cleared, so a companion that has just won may pick its next
    // foe even if the Avatar is not in combat.
    const bool had_target = m.target != 0;
    if (m.target != 0) {
        const Actor* t = find_actor(m.target);
        if (!t || t->mapnum != a->mapnum) {
            m.target = 0;
        } else if (!is_alive(*t)) {
            if (in_joined && processes.random(3) == 0) bark(index, "kill", false);
            m.target = 0;
        }
    }
    if (!avatar_in_combat() && !had_target) return false;
    const std::uint16_t foe = choose_foe(index);
    // Healing comes before the check for a foe, so the hurt are tended even when none is found.
    if (def.healer && !is_busy(id) && tick >= m.cast_due && heal_step(index, *a)) return true;
    a = member_actor_of(index);
    if (!a) return true;
    if (foe == 0) {
        // The combat stance is dropped only when the Avatar has left combat too and no animation
        // is running.
        if (!avatar_in_combat() && (a->actor_flags & actor_flag::in_combat) && !is_busy(id)) {
            a->actor_flags &= ~actor_flag::in_combat;
            processes.start_actor_anim(id, stand_action, a->direction, 0);
        }
        return false;
    }
    if (!(a->actor_flags & actor_flag::in_combat)) {
        a->actor_flags |= actor_flag::in_combat;
        if (in_joined) bark(index, "combat", false);
    }
    m.target = foe;
    if (is_busy(id) || tick < m.act_due) return true;
    const Actor* f = find_actor(foe);
    if (!f) return true;
    const std::int32_t dist = distance_2d(*a, *f);
    const std::int32_t dir = direction_of(f->x - a->x, f->y - a->y);
    const Actor* avatar = find_actor(avatar_id);
    // Badly hurt: away from the foe and half-way back to the Avatar.
    if (static_cast<std::int64_t>(a->hit_points) * 4 < max_hp(id) && avatar && dist <= 319) {
        // Mirrors the foe's position through the companion, then adds half the way to the Avatar.
        // At 100 with the foe at 160 and the Avatar at 40, this is 40 - 30 = 10.
        const std::int32_t tx = 2 * a->x - f->x + (avatar->x - a->x) / 2;
        const std::int32_t ty = 2 * a->y - f->y + (avatar->y - a->y) / 2;
        if (step_toward(index, tx, ty, true)) return true;
    }
    // True also covers backing off or walking into range; false leaves the step to melee.
    if (def.caster && tick >= m.cast_due && cast_step(index, *a, *f, dist)) return true;
    a = member_actor_of(index);
    f = find_actor(foe);
    if (!a || !f) return true;
    const bool hit_frames = attack_has_hit_frames(a->shape);
    bool attacked = false;
    if (hit_frames) {
        if (attack_would_hit(id, foe)) {
            processes.start_actor_anim(id, attack_action, dir, 0);
            attacked = true;
        }
    } else if (within_reach(id, foe, 32)) {
        processes.start_actor_anim(id, attack_action, dir, 0);
        std::int32_t d = 2;
        // The blow falls about half-way through the swing: frame_repeat 1 and 10 frames give 20 /
        // 2 = 10, so it is due at tick + 11.
        if (const ActionRecord* r = objects.game_data.anim.action(a->shape, attack_action))
            d = std::max<std::int32_t>(2, static_cast<std::int32_t>((r->frame_repeat + 1) * r->frames_per_dir)) / 2;
        m.strike_target = foe;
        m.strike_due = static_cast<std::uint32_t>(tick + d + 1);
        attacked = true;
    }
    if (attacked) {
        // Dexterity shortens the pause: 10 gives 30 ticks, 20 gives 10, and from 23 up it stays at
        // 4.
        m.act_due = tick + std::max(4, 50 - 2 * static_cast<std::int32_t>(a->dexterity));
        if (features.leveling) m.act_due += features.leveling->heavy_weapon_delay(id);
        return true;
    }
    if (def.caster && a->mana >= 2 && dist <= 447) {
        // A caster near enough waits for its next spell instead of walking into melee. With
        // levelling active it does so only if can_cast allows one of its attack spells on this
        // foe.
        bool hold = !(features.leveling && features.leveling->active());
        for (const std::string& sid : def.spells) {
            if (hold) break;
            const std::int32_t spell = spell_index(sid);
            if (spell < 0) continue;
            const CompanionSpell& s = spells[static_cast<std::size_t>(spell)];
            std::string reason;
            if (s.combat && !is_spell_kind(s, {"heal", "raise", "cure"}) && can_cast(index, spell, foe, reason)) hold = true;
        }
        if (hold) {
            m.act_due = tick + 10;
            return true;
        }
    }
    // When the direct step is blocked, a path to the foe is sought and given 20 ticks before the
    // next decision.
    if (!step_toward(index, f->x, f->y, dist >= 201)) {
        m.act_due = tick + 20;
        processes.pathfind_to(id, 0, 0, 0, foe);
    }
    return true;
}

bool Party::cast_step(std::int32_t index, const Actor& me, const Actor& foe, std::int32_t dist) {
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    // A fallen ally still counts until its body is gone.
    const bool summon_alive = std::any_of(summoned.begin(), summoned.end(),
                                          [&](const SummonedAlly& s) { return s.actor && find_actor(s.actor); });
    std::vector<std::int32_t> usable;
    for (const std::string& sid : def.spells) {
        const std::int32_t spell = spell_index(sid);
        if (spell < 0) continue;
        const CompanionSpell& s = spells[static_cast<std::size_t>(spell)];
        if (!s.combat || s.mana > me.mana || is_spell_kind(s, {"raise", "heal", "cure"})) continue;
        // One summoned ally at a time, whoever in the party called it.
        if (s.kind == "summon" && summon_alive) continue;
        std::string reason;
        if (can_cast(index, spell, foe.objid, reason)) usable.push_back(spell);
    }
    if (usable.empty()) return false;
    // Half the time a caster that is no rogue first backs off from a close foe, to three times the
    // distance. At 100 with the foe at 140, the goal is 300 - 280 = 20.
    if (dist <= 127 && !def.rogue && processes.random(2) == 0 &&
        step_toward(index, 3 * me.x - 2 * foe.x, 3 * me.y - 2 * foe.y, false))
        return true;
    const std::int32_t pick =
        usable[static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(usable.size())))];
    const CompanionSpell& s = spells[static_cast<std::size_t>(pick)];
    // Out of reach or blocked, the companion walks closer and pays nothing; the choice is not
    // kept, so the next step draws again.
    if (s.reach < dist || !motion.can_reach(me.objid, foe.objid, s.reach + 64))
        return step_toward(index, foe.x, foe.y, true);
    return cast_spell(index, pick, foe.objid);
}

}  // namespace vr
