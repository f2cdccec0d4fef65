// Death: the body, its loot and pieces, the Avatar's epitaph, and the countdown to rising again.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "combat/combat_rules.h"
#include "combat/hits.h"
#include "combat/loot.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "processes/actor_anim_process.h"
#include "processes/death_processes.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

constexpr std::int32_t die_action = 14;
constexpr std::int32_t knocked_down_action = 44;
// Belongs to the item's general flags; the dead mark sits in actor_flags, and a killed actor gets
// both.
constexpr std::uint16_t body_flag = 0x8000;
constexpr std::int32_t piece_count = 5;
constexpr std::int32_t piece_scatter_steps = 9;  // 32-unit steps from -128 to +128
constexpr std::int32_t piece_gravity = 4;
constexpr std::int32_t rise_least_runs = 150;
constexpr std::int32_t rise_run_steps = 26;  // 30-run steps up to 900

// Ends everything the actor was doing but its death animation; true when that one was found.
bool stop_all_but_dying(WorldProcesses& world, std::uint16_t id) {
    // Pids are gathered first and ended afterwards, so the run list is not walked while processes
    // terminate. Each pid is looked up again because ending one process may already have removed
    // another.
    std::vector<std::uint16_t> doomed;
    bool dying = false;
    for (const auto& p : world.kernel.run_list) {
        if (!p->live() || p->item != id) continue;
        const auto* anim = process_as<ActorAnimProcess>(p.get());
        if (anim && anim->action == die_action) {
            // A death animation already under way is spared, and the caller is told so that it
            // does not start a second one.
            dying = true;
            continue;
        }
        doomed.push_back(p->pid);
    }
    for (std::uint16_t pid : doomed)
        if (Process* p = world.kernel.get_process(pid)) p->terminate();
    return dying;
}

// The by-value parameter gives a temporary from make_unique a name, so that it can be handed to
// add_process.
void add(WorldProcesses& world, std::unique_ptr<Process> process) {
    world.kernel.add_process(process);
}

void burst(WorldObjects& objects, WorldMotion& motion, WorldProcesses& processes, std::uint16_t id,
           std::uint16_t piece_shape) {
    const Shape* shape = objects.game_data.shapes.shape(piece_shape);
    // A missing shape counts as having no frames; the max(1, frames) below then keeps the random
    // bound at 1, which picks frame 0.
    const auto frames = static_cast<std::int32_t>(shape ? shape->frame_count() : 0);
    for (std::int32_t i = 0; i < piece_count; ++i) {
        // Looked up again for each piece, since creating and throwing items changes the world; the
        // burst stops once the body is gone.
        const Item* body = objects.objects.find(id);
        if (!body) return;
        // A roll of 0 gives x - 128, a roll of 4 gives x itself and a roll of 8 gives x + 128.
        const std::int64_t x = std::int64_t{body->x} + 32 * processes.random(piece_scatter_steps) - 128;
        const std::int64_t y = std::int64_t{body->y} + 32 * processes.random(piece_scatter_steps) - 128;
        const std::int64_t z = std::int64_t{body->z} + processes.random(8);
        const std::uint16_t piece = objects.create_item(
            piece_shape, static_cast<std::uint16_t>(processes.random(std::max(1, frames))));
        Item* made = objects.objects.find(piece);
        if (!made) continue;
        made->flags |= item_flag::transient;
        // move_item clamps to the map; the sums above cannot wrap on the way there.
        objects.move_item(piece, static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, 65535)),
                          static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, 65535)),
                          static_cast<std::int32_t>(std::clamp<std::int64_t>(z, 0, 255)), true);
        // Sideways speeds run from -25 to 25 and the vertical one from 10 to 20, so a piece may go
        // any way across but has an upward start.
        const std::int32_t dx = processes.random(51) - 25;
        const std::int32_t dy = processes.random(51) - 25;
        const std::int32_t dz = processes.random(11) + 10;
        motion.hurl_item(piece, dx, dy, dz, piece_gravity);
    }
}

}  // namespace

// An actor already marked dead is left alone, so a second call rolls no further loot and starts no
// second resurrection. The pointer is fetched again after calls that may change the world, and the
// work stops if the actor has gone.
void CombatHits::kill_actor(std::uint16_t id, std::uint16_t damage_type) {
    Actor* actor = actor_of(objects, id);
    if (!actor || (actor->actor_flags & actor_flag::dead)) return;
    // Named as the feed names it: a creature of the game's data has no name of its own.
    log_line("actor %u (%s, shape %u) dies", id,
             actor->name.empty() ? display_name(objects, features, save, id, false).c_str() : actor->name.c_str(),
             actor->shape);
    MessageFeed::narrate_death(objects, features, save, id);
    actor = actor_of(objects, id);
    if (!actor) return;
    const Actor* avatar = actor_of(objects, avatar_id);
    // Judged before the combat flag is cleared and the processes are ended; the answer is only
    // needed further down, for the music.
    const bool hostile = avatar && is_enemy(*actor, *avatar);

    // The dead mark is set before the processes are stopped, so whatever their ending triggers
    // already sees a dead actor, and a nested kill returns at once.
    actor->hit_points = 0;
    actor->flags |= body_flag;
    actor->actor_flags = (actor->actor_flags & ~actor_flag::in_combat) | actor_flag::dead;
    const bool dying = stop_all_but_dying(processes, id);

    actor = actor_of(objects, id);
    if (!actor) return;
    if (dying) {
        actor->actor_flags |= actor_flag::animating;
    } else {
        actor->actor_flags &= ~actor_flag::animating;
        const bool driven = features.creatures && features.creatures->has_state(id);
        // An actor whose last animation was dying or being knocked down does not fall again, and
        // one with creature state gets no fall from here.
        if (actor->last_anim != die_action && actor->last_anim != knocked_down_action && !driven) {
            // A shape drawn without a death of its own falls as it does when knocked down; the view
            // draws one that has neither lying down.
            const AnimData& anim = objects.game_data.anim;
            // Action 14 wins when the shape has it, otherwise 44 is played; with neither, no
            // animation starts.
            const bool has_death = anim.action(actor->shape, die_action) != nullptr;
            if (has_death || anim.action(actor->shape, knocked_down_action))
                processes.start_actor_anim(id, has_death ? die_action : knocked_down_action, -1, 0);
        }
    }

    if (id == avatar_id) {
        save.avatar_dead = true;
        if (features.sound) features.sound->play_avatar_death_music();
        // A nonzero pid means the countdown has been started, so a second one is not added.
        if (save.death_pid == 0) {
            std::unique_ptr<Process> death =
                std::make_unique<AvatarDeathProcess>(processes, features, save, screen);
            save.death_pid = processes.kernel.add_process(death);
        }
        // The Avatar's death stops here, before loot, resurrection and pieces.
        return;
    }

    avatar = actor_of(objects, avatar_id);
    if (hostile && avatar && (avatar->actor_flags & actor_flag::in_combat) && features.sound)
        features.sound->play_foe_death_music();
    actor = actor_of(objects, id);
    if (!actor) return;
    // Old contents go before the loot is added; the other way round the new loot would be
    // destroyed with them.
    if (actor->flags & item_flag::transient) objects.destroy_contents(id);
    // Party members get no loot roll, do not resurrect and do not burst.
    if (actor->ext_flags & item_ext_flag::party_member) return;
    const CreatureRecord* record = creature_record(actor->shape);
    if (!record) return;

    fill_with_loot(objects, processes, id, record->loot);
    // A final blow with the armour_piercing bit keeps the body down for good. Otherwise the delay
    // is 150 plus 30 per roll: a roll of 10 waits 450 runs, and the top roll of 25 waits 900.
    if (!(damage_type & damage_bit::armour_piercing) && record->resurrects)
        add(processes,
            std::make_unique<ResurrectProcess>(objects, processes, features, id,
                                               rise_least_runs + 30 * processes.random(rise_run_steps)));
    if (record->body_part_shape != 0) burst(objects, motion, processes, id, record->body_part_shape);
}

// Makes a bare process for a tag. The resurrect one gets item 0 and delay 0, because the tag alone
// tells neither; an unknown tag gives null.
std::unique_ptr<Process> CombatHits::saved_process(std::string_view tag) {
    if (tag == "death") return std::make_unique<AvatarDeathProcess>(processes, features, save, screen);
    if (tag == "resurrect") return std::make_unique<ResurrectProcess>(objects, processes, features, 0, 0);
    return nullptr;
}

}  // namespace vr
