// The rock-flesh cast: caught at the reagent's use, then the Avatar's gestures, the target pick, the
// price in mana and the stoning with its sparkle.
#include <algorithm>
#include <memory>

#include "gamedata/fix_switches.h"
#include "processes/rock_flesh.h"
#include "processes/sprite_start.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr::rock_flesh {

namespace {

// The necromancy reagent that stands for the spell.
constexpr std::uint16_t reagent_shape = 746;
constexpr std::uint16_t reagent_frame = 2;
// The spell's key in the book.
constexpr std::int32_t spell_key = 2;
constexpr std::uint16_t mana_cost = 2;
// Intelligence practice of a cast: a base and a random part.
constexpr std::int32_t practice_base = 5;
constexpr std::int32_t practice_spread = 6;
constexpr std::int32_t stat_intelligence = 1;
// The Avatar's actions: raising the hands, pointing at the target, and letting go.
constexpr std::int32_t action_raise = 27;
constexpr std::int32_t action_release = 28;
constexpr std::int32_t action_point = 29;
constexpr std::int32_t sound_cast = 54;
constexpr std::int32_t sound_stone = 57;
constexpr std::int32_t sound_fizzle = 124;
constexpr std::int32_t sound_priority = 96;
constexpr std::int32_t sound_volume = 128;
// The sparkle over the target.
constexpr std::uint16_t sparkle_shape = 578;
constexpr std::int32_t sparkle_first = 66, sparkle_last = 80;
// The step after which the process only ends.
constexpr std::int32_t step_end = 4;

Actor* living_actor(WorldObjects& world, std::uint16_t id) {
    Item* item = world.objects.find(id);
    Actor* actor = item ? item->as_actor() : nullptr;
    return actor && !(actor->actor_flags & actor_flag::dead) ? actor : nullptr;
}

}  // namespace

std::uint16_t on_use(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                     WorldTalk& talk, std::uint16_t id) {
    const Item* used = objects.objects.find(id);
    if (!used || !fix_switches().bug_fixes || used->shape != reagent_shape || used->frame != reagent_frame)
        return 0;
    if (!living_actor(objects, avatar_id)) return 0;
    const bool learn = !(features.spells && features.spells->casting_from_book);
    std::unique_ptr<Process> cast =
        std::make_unique<RockFleshProcess>(objects, processes, features, talk, id, learn);
    return processes.kernel.add_process(cast);
}

RockFleshProcess::RockFleshProcess(WorldObjects& o, WorldProcesses& p, WorldFeatures& f, WorldTalk& t,
                                   std::uint16_t reagent_id, bool learn_spell)
    : objects(o), processes(p), features(f), talk(t), reagent(reagent_id), learn(learn_spell) {
    item = avatar_id;
    type = 0;
    // The player waits for the cast like for any other spell.
    blocks_player = true;
}

void RockFleshProcess::gesture(std::int32_t action) {
    const std::uint16_t anim = processes.start_actor_anim(avatar_id, action, -1, 0);
    if (anim != 0) wait_for(anim);
}

void RockFleshProcess::sound(std::int32_t number) {
    if (features.sound)
        features.sound->play_sfx(number, sound_priority, 0, 0, sound_volume, SoundHooks::pitch_normal, 0);
}

void RockFleshProcess::run() {
    Item* avatar_item = objects.objects.avatar_item();
    Actor* avatar = avatar_item ? avatar_item->as_actor() : nullptr;
    if (!avatar) {
        terminate();
        return;
    }
    switch (step++) {
        case 0:
            if (avatar->mana > 1) {
                sound(sound_cast);
                talk.item_bark(avatar_id, "Rel Sanct Ylem");
                gesture(action_raise);
            } else {
                sound(sound_fizzle);
                objects.destroy_item_keep_contents(reagent, false);
                gesture(action_release);
                step = step_end;
            }
            return;
        case 1: {
            const std::uint16_t pick = processes.notify();
            result = 0;
            // Without a cursor nothing would wake the cast; it goes on as if nothing was picked.
            if (pick != 0) wait_for(pick);
            return;
        }
        case 2:
            cast_on(static_cast<std::uint16_t>(result));
            return;
        case 3:
            if (const Item* stoned = objects.objects.find(target); stoned && stoned->as_actor()) {
                start_sprite(objects, processes, sparkle_shape, sparkle_first, sparkle_last, 1, 1, stoned->x,
                             stoned->y, stoned->z);
                sound(sound_stone);
                turn_to_stone(objects, features, target);
            }
            gesture(action_release);
            return;
        default:
            result = 0;
            terminate();
    }
}

void RockFleshProcess::cast_on(std::uint16_t picked) {
    if (picked == 0) {
        gesture(action_release);
        step = step_end;
        return;
    }
    Item* picked_item = objects.objects.find(picked);
    const bool is_actor = picked_item && picked_item->as_actor();
    if (living_actor(objects, picked) && (picked == avatar_id || features.in_same_party(avatar_id, picked))) {
        target = picked;
        Actor& avatar = *objects.objects.avatar();
        avatar.mana = static_cast<std::uint16_t>(avatar.mana - std::min<std::uint16_t>(avatar.mana, mana_cost));
        features.train_stat(stat_intelligence, practice_base + processes.random(practice_spread));
        objects.destroy_item_keep_contents(reagent, false);
        if (learn && features.spells) features.spells->learn(spell_key);
        gesture(action_point);
        return;
    }
    sound(sound_fizzle);
    talk.item_bark(avatar_id, is_actor ? "Not on a foe!" : "That has no flesh to harden.");
    gesture(action_release);
    step = step_end;
}

}  // namespace vr::rock_flesh
