/*
 * Plays out what follows a death in two separate processes that share no state. The Avatar's one
 * moves through its stages, setting the next stage before it waits, so that each waking carries on
 * where the last left off, and finally marks the game as over. The other counts down its runs and
 * then turns a dead actor back into a live, fighting one.
 */
#include "processes/death_processes.h"

#include <memory>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "processes/wait_and_service_processes.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_screen.h"

namespace vr {

namespace {

constexpr std::int32_t grave_stone_reader = 2;
constexpr std::uint16_t grave_stone_gump = 27;
constexpr const char* epitaph_text = "HERE LIES*THE AVATAR*REST IN PEACE";
constexpr std::int32_t stand_up_action = 4;
// The mark of a body: set at death, cleared when it rises.
constexpr std::uint16_t body_flag = 0x8000;

}  // namespace

void AvatarDeathProcess::run() {
    switch (stage) {
        case dying: {
            // Polls instead of waiting on a pid: the stage stays at dying until no animation
            // process is left on the Avatar.
            if (processes.kernel.count_exact(avatar_id, process_type::actor_anim) != 0) return;
            stage = pausing;
            std::unique_ptr<Process> pause = std::make_unique<DelayProcess>(pause_runs);
            // If the pause cannot be added, nothing is waited for and the epitaph follows on the
            // next run.
            if (const std::uint16_t pid = processes.kernel.add_process(pause)) wait_for(pid);
            return;
        }
        case pausing: {
            stage = epitaph;
            // Resets the fade to its default before the epitaph opens.
            screen.fade.current = PaletteTransform{};
            if (const std::uint16_t pid =
                    screen.open_reader_gump(grave_stone_reader, 0, grave_stone_gump, epitaph_text))
                wait_for(pid);
            return;
        }
        default:
            // Reached once the epitaph is closed, or on the next run if it could not be opened.
            if (features.sound) features.sound->stop_music();
            world_save.game_over = true;
            terminate();
            return;
    }
}

void AvatarDeathProcess::save(SaveWriter& out) const {
    out.put_i32(stage);
}

void AvatarDeathProcess::load(SaveReader& in) {
    stage = in.read_i32();
    if (stage < dying || stage > epitaph) in.set_bad();
}

void ResurrectProcess::run() {
    // Compares the value before the decrement: a countdown of 3 lets two runs pass and raises the
    // body on the third, while 1, 0 or less acts on the first run.
    const std::int32_t before = countdown--;
    if (before >= 2) return;
    Item* item_record = objects.objects.find(item);
    Actor* actor = item_record ? item_record->as_actor() : nullptr;
    // A body that is gone, or is no longer dead, is left alone and the process just ends.
    if (actor && (actor->actor_flags & actor_flag::dead)) {
        actor->flags &= static_cast<std::uint16_t>(~(item_flag::gump_open | body_flag));
        actor->actor_flags &= ~(actor_flag::dead | actor_flag::withstands_death);
        // Without a creature record the hit points and dexterity stay as they were at this point.
        if (const auto record = features.creatures ? features.creatures->record(actor->shape) : nullptr) {
            // Both ends are included: 10 to 14 gives 10 + random(5). An equal or reversed range
            // gives the low value and draws no random number.
            auto draw = [this](std::int32_t low, std::int32_t high) {
                return high > low ? low + processes.random(high - low + 1) : low;
            };
            actor->hit_points =
                static_cast<std::uint16_t>(draw(record->hit_points_min, record->hit_points_max));
            actor->dexterity = static_cast<std::uint16_t>(draw(record->dexterity_min, record->dexterity_max));
        }
        if (features.leveling) features.leveling->reroll_stats(item);
        processes.set_in_combat(item);
        processes.start_actor_anim(item, stand_up_action, -1, 0);
    }
    terminate();
}

void ResurrectProcess::save(SaveWriter& out) const {
    out.put_i32(countdown);
}

void ResurrectProcess::load(SaveReader& in) {
    countdown = in.read_i32();
}

}  // namespace vr
