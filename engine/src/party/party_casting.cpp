// Companions casting: whether a cast is allowed, what it costs, the caster's gesture and sound, and
// how the spell travels: at once, as a missile, or as a bolt of lightning that strikes three steps
// later.
#include <algorithm>
#include <cmath>

#include "gamedata/game_data.h"
#include "party/actor_state.h"
#include "party/party.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/growth_hooks.h"
#include "world/sound_hooks.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

constexpr std::uint16_t pathfind_type = 0x204;
constexpr std::int32_t fallback_cast_action = 7;
// The casting gestures a shape may have, the first one it has wins.
constexpr std::int32_t cast_actions[] = {27, 28, 29, 30, 31};
// A bolt of lightning strikes this many world steps after its cast.
constexpr std::int32_t lightning_steps = 3;
// Missiles fly 28 world units a step, and never in less than 4 steps.
constexpr std::int32_t missile_speed = 28;
constexpr std::int32_t missile_min_steps = 4;
constexpr std::int32_t missile_launch_height = 32;
// Missiles and bolts aim at the target's middle rather than its feet.
constexpr std::int32_t aim_height = 24;
constexpr std::int32_t lightning_seed_range = 0x100000;
// Casting in a game without levelling trains the mind a little, up to this.
constexpr std::uint16_t max_trained_intelligence = 30;

}  // namespace

void Party::play_sound_at(std::int32_t sound, std::uint16_t item) {
    constexpr std::int32_t priority = 96, volume = 128;
    if (sound >= 0 && features.sound)
        features.sound->play_sfx(sound, priority, item, 0, volume, SoundHooks::pitch_normal, 0);
}

bool Party::levelling_active() const {
    return features.leveling && features.leveling->active();
}

bool Party::knows_spell(std::int32_t index, std::string_view spell_id) const {
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return false;
    const std::vector<std::string>& known = definitions[static_cast<std::size_t>(index)].spells;
    return std::find(known.begin(), known.end(), spell_id) != known.end();
}

bool Party::magic_permits(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) const {
    if (spell < 0 || static_cast<std::size_t>(spell) >= spells.size()) return true;
    return magic_allows(member, spells[static_cast<std::size_t>(spell)].id, target, reason);
}

// Companion magic has the last word: a spell locked or out of reagents since it was chosen is not
// paid for; otherwise its dose goes with the mana.
bool Party::pay_for_cast(std::int32_t member, const CompanionSpell& spell, Actor& caster) {
    if (!magic_spend(member, spell.id)) return false;
    caster.mana = static_cast<std::uint16_t>(caster.mana - spell.mana);
    return true;
}

bool Party::can_cast(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) const {
    if (member < 0 || static_cast<std::size_t>(member) >= records.size() || spell < 0 ||
        static_cast<std::size_t>(spell) >= spells.size()) {
        reason = "no such spell";
        return false;
    }
    if (!levelling_active()) return true;
    return magic_permits(member, spell, target, reason);
}

bool Party::cast_spell(std::int32_t member, std::int32_t spell, std::uint16_t target) {
    if (spell < 0 || static_cast<std::size_t>(spell) >= spells.size()) return false;
    if (member < 0 || static_cast<std::size_t>(member) >= records.size()) return false;
    const CompanionSpell& s = spells[static_cast<std::size_t>(spell)];
    Actor* caster = member_actor_of(member);
    const std::optional<WorldPoint> point = objects.item_position(target);
    if (!caster || !is_alive(*caster) || !point || static_cast<std::int32_t>(caster->mana) < s.mana) return false;
    if (!pay_for_cast(member, s, *caster)) return false;

    PartyMember& m = records[static_cast<std::size_t>(member)];
    const auto tick = static_cast<std::int32_t>(now());
    m.cast_due = tick + 60 + processes.random(60);
    m.act_due = tick + 20;

    const std::uint16_t id = caster->objid;
    const bool on_self = target == id;
    const std::int32_t dir = on_self ? caster->direction : direction_of(point->x - caster->x, point->y - caster->y);
    std::int32_t gesture = fallback_cast_action;
    for (const std::int32_t a : cast_actions) {
        if (objects.game_data.anim.action(caster->shape, static_cast<std::uint32_t>(a))) {
            gesture = a;
            break;
        }
    }
    processes.kernel.kill_processes(id, pathfind_type);
    processes.start_actor_gesture(id, gesture, dir);
    play_sound_at(s.cast_sound, id);
    if (!features.leveling || !features.leveling->enabled) {
        if (processes.random(30) == 0 && caster->intelligence < max_trained_intelligence)
            ++caster->intelligence;
    }

    if (s.kind == "lightning" && !on_self) {
        SpellMissile bolt;
        bolt.caster = id;
        bolt.target = target;
        bolt.spell = spell;
        bolt.from_x = point->x;
        bolt.from_y = point->y;
        bolt.from_z = point->z + aim_height;
        bolt.duration = lightning_steps;
        missiles.push_back(bolt);
        features.lightning.push_back(LightningBolt{target, point->x, point->y, point->z,
                                                   processes.random(lightning_seed_range), lightning_steps});
        return true;
    }
    if (s.missile_shape != 0 && !on_self) {
        const std::uint16_t item = objects.create_item(static_cast<std::uint16_t>(s.missile_shape),
                                                       static_cast<std::uint16_t>(s.missile_frame));
        if (Item* flying = objects.objects.find(item)) {
            flying->flags |= item_flag::glob_part | item_flag::transient;
            flying->ext_flags |= item_ext_flag::sprite;
            const std::int32_t from_z = caster->z + missile_launch_height;
            SpellMissile shot;
            shot.missile = item;
            shot.caster = id;
            shot.target = target;
            shot.spell = spell;
            shot.from_x = caster->x;
            shot.from_y = caster->y;
            shot.from_z = from_z;
            const double dx = static_cast<double>(point->x) - caster->x, dy = static_cast<double>(point->y) - caster->y;
            shot.duration = std::max(missile_min_steps, static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy)) / missile_speed);
            objects.move_item(item, caster->x, caster->y, from_z, false);
            missiles.push_back(shot);
            return true;
        }
    }
    spell_effect(spell, id, target, point->x, point->y, point->z);
    return true;
}

void Party::timed_effects() {
    std::erase_if(features.lightning, [](LightningBolt& b) { return b.countdown-- <= 1; });
    // An effect may kill and so change the party's lists: the record is copied out before it lands.
    for (std::size_t i = 0; i < missiles.size();) {
        SpellMissile& r = missiles[i];
        ++r.elapsed;
        std::int32_t ax = r.from_x, ay = r.from_y, az = r.from_z;
        if (objects.objects.find(r.target)) {
            if (const std::optional<WorldPoint> p = objects.item_position(r.target)) {
                ax = p->x;
                ay = p->y;
                az = p->z + aim_height;
            }
        }
        const bool item_gone = r.missile != 0 && !objects.objects.find(r.missile);
        if (r.elapsed >= r.duration || item_gone) {
            const SpellMissile done = r;
            missiles.erase(missiles.begin() + static_cast<std::ptrdiff_t>(i));
            if (done.missile != 0 && objects.objects.find(done.missile)) objects.destroy_item(done.missile);
            spell_effect(done.spell, done.caster, done.target, ax, ay, az - aim_height);
            continue;
        }
        if (r.missile != 0) {
            const auto along = [&](std::int32_t from, std::int32_t to) {
                return static_cast<std::int32_t>(from + static_cast<std::int64_t>(r.elapsed) * (to - from) / r.duration);
            };
            objects.move_item(r.missile, along(r.from_x, ax), along(r.from_y, ay), along(r.from_z, az),
                              false);
        }
        ++i;
    }
}

}  // namespace vr
