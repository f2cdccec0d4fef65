/*
 * Holds background processes that act in small steps, keeping their place in counters between
 * runs. Healing counts runs, the scheduler walks through the character ids once per game hour, the
 * start-up picks between the opening scene and an immediate start, and loitering cycles through
 * walk, rest and round count. Where a step starts a script, walk or animation that must finish
 * first, the process waits for its pid; a pid of 0 means nothing started and the next run simply
 * goes on. Counters are moved on before such a wait, so a step is not repeated on waking.
 */
#include "processes/game_processes.h"

#include <algorithm>
#include <array>
#include <memory>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/world_ids.h"
#include "processes/wait_and_service_processes.h"
#include "world/menu_page.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_settings.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// In units of game time, which advances by one every two kernel frames, so an hour is 54000
// frames.
constexpr std::uint32_t steps_per_hour = 27000;
// An hour holds 27000 / 1800 = 15 of these units.
constexpr std::uint32_t schedule_time_unit = 1800;
constexpr std::uint32_t schedule_event = 0x08;
constexpr std::int32_t last_character = 255;

// The start-up's eggs: the first egg runs the opening scene, the music egg starts the music.
constexpr std::uint16_t first_egg_shape = 73;
constexpr std::int32_t first_egg_quality = 36;
constexpr std::int32_t first_egg_x = 16188;
constexpr std::int32_t first_egg_y = 7500;
constexpr std::uint16_t music_egg_shape = 562;
constexpr std::int32_t music_egg_x = 11551;
constexpr std::int32_t music_egg_y = 2079;
constexpr std::int32_t egg_search_range = 256;
constexpr std::uint32_t event_cache_in = 0x04;
constexpr std::uint32_t event_hatch = 0x07;
constexpr std::int32_t stand_action = 2;

// Loitering: points on a 32-unit grid up to 320 away, pauses of 120 to 210 runs, idle actions 47, 48.
constexpr std::int32_t loiter_grid = 32;
// Cells 0 to 20 times 32, less the reach of 320, give offsets from -320 to 320 with the actor's
// own place in the middle.
constexpr std::int32_t loiter_cells = 21;
constexpr std::int32_t loiter_reach = 320;
constexpr std::int32_t pause_unit = 30;
constexpr std::int32_t pause_base = 120;
constexpr std::int32_t idle_action = 47;

// Null for an unknown id, an item that is not an actor, and a dead actor alike, so callers need a
// single test.
Actor* live_actor(WorldObjects& world, std::uint16_t id) {
    Item* item = world.objects.find(id);
    Actor* actor = item ? item->as_actor() : nullptr;
    return actor && !(actor->actor_flags & actor_flag::dead) ? actor : nullptr;
}

std::uint32_t game_time(const WorldProcesses& world) {
    // The sum is made in 64 bits and only then cut to 32, so adding the offset cannot overflow on
    // the way.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(world.kernel.frame / 2) + world.clock_offset);
}

}  // namespace

void HealProcess::run() {
    Actor* avatar = live_actor(world, avatar_id);
    if (!avatar) {
        terminate();
        return;
    }
    ++counter;
    // Mana comes at the half-way mark of 900 runs, hit points at 1800, where the counter restarts:
    // each gains at most one point per 1800 runs.
    if (counter == mana_step) {
        // The ceiling is twice the attribute, so an intelligence of 20 regenerates up to 40. A
        // value already above it is left there, not lowered.
        if (avatar->mana < 2 * avatar->intelligence) ++avatar->mana;
    } else if (counter >= heal_step) {
        if (avatar->hit_points < 2 * avatar->strength) ++avatar->hit_points;
        counter = 0;
        // Hunger grows with each full cycle, whether or not a hit point was gained, and stops at
        // 200.
        hunger = std::min(hunger + 1, max_hunger);
    }
}

void HealProcess::save(SaveWriter& out) const {
    out.put_u32(hunger);
    out.put_u32(static_cast<std::uint32_t>(counter));
}

void HealProcess::load(SaveReader& in) {
    hunger = in.read_u32();
    counter = static_cast<std::int32_t>(in.read_u32());
}

void SchedulerProcess::run() {
    if (next == 0) {
        const std::uint32_t hour = game_time(processes) / steps_per_hour;
        // Only a later hour starts a round. Hours missed meanwhile are not made up: going from
        // hour 5 to hour 8 gives one round, and a clock set back gives none until it passes the
        // last hour again.
        if (hour <= last_hour) return;
        last_hour = hour;
        next = 1;
    }
    // A round ends by resetting next below, so this catches an out-of-range number, such as a
    // loaded one.
    if (next > last_character) {
        next = 0;
        return;
    }
    // Missing and dead characters are passed over within the same run; the loop stops after the
    // first live one, so each run sends at most one event.
    while (next <= last_character) {
        const auto id = static_cast<std::uint16_t>(next++);
        if (!live_actor(objects, id)) continue;
        const std::uint32_t time = game_time(processes) / schedule_time_unit;
        // The time goes to the script as bytes, lowest first: at game time 540000 the unit is 300,
        // or 0x12C, sent as 0x2C, 0x01, 0, 0. It is worked out anew for each character, so later
        // ones in a round may get a later time.
        const std::array<std::uint8_t, 4> arg = {static_cast<std::uint8_t>(time),
                                                 static_cast<std::uint8_t>(time >> 8),
                                                 static_cast<std::uint8_t>(time >> 16), 0};
        // With no script to wait for, the next run goes straight on to the next character.
        if (const std::uint16_t script = objects.call_usecode_event(id, schedule_event, arg))
            wait_for(script);
        break;
    }
    if (next > last_character) next = 0;
}

void SchedulerProcess::save(SaveWriter& out) const {
    out.put_u32(last_hour);
    // Saving the position lets a round that was under way continue after loading instead of
    // starting over.
    out.put_u32(static_cast<std::uint32_t>(next));
}

void SchedulerProcess::load(SaveReader& in) {
    last_hour = in.read_u32();
    next = static_cast<std::int32_t>(in.read_u32());
}

void StartupProcess::run() {
    if (processes.intro_now && !intro_started && !settings.skip_opening) {
        // Set before the movie starts, so that waking after it passes this block instead of
        // playing it again. If no movie starts, the same run goes on below.
        intro_started = 1;
        if (const std::uint16_t movie = screen.play_movie(WorldScreen::movie_intro, false)) {
            wait_for(movie);
            return;
        }
    }
    if (settings.skip_opening) {
        start_without_opening();
        map.startup_done = 1;
        terminate();
        return;
    }
    Item* first = map.map.find_shape_near(first_egg_shape, first_egg_quality, first_egg_x, first_egg_y,
                                          egg_search_range);
    if (!first) {
        // Nothing would ever free the Avatar: the game goes on as if the opening had been skipped,
        // and the player is told why there was none.
        log_line("startup: FIRST egg not found; the opening is skipped");
        if (screen.toast_hook) screen.toast_hook(no_opening_toast);
        start_without_opening();
        map.startup_done = 99;
        terminate();
        return;
    }
    // The id is kept because the script call below may change the world, after which the item
    // pointer should not be relied on.
    const std::uint16_t egg = first->objid;
    processes.camera_move_to(first->x, first->y, first->z);
    // Marked before the event is sent, so the egg already counts as hatched while its script runs.
    first->hatched = 1;
    const std::uint16_t hatch_pid = objects.call_usecode_event(egg, event_hatch);
    log_line("startup: hatched FIRST egg %u (pid %u)", unsigned{egg}, unsigned{hatch_pid});
    // The music egg is optional: without it the start goes on in silence and nothing is reported.
    if (Item* music =
            map.map.find_shape_near(music_egg_shape, -1, music_egg_x, music_egg_y, egg_search_range)) {
        const std::uint16_t music_id = music->objid;
        const std::uint16_t music_pid = objects.call_usecode_event(music_id, event_cache_in);
        log_line("startup: MUSIC egg %u cachein (pid %u)", unsigned{music_id},
                 unsigned{music_pid});
    }
    if (settings.name_entry_at_start) screen.open_menu(MenuPage::name_entry);
    map.startup_done = 1;
    terminate();
}

void StartupProcess::start_without_opening() {
    if (Item* music =
            map.map.find_shape_near(music_egg_shape, -1, music_egg_x, music_egg_y, egg_search_range))
        objects.call_usecode_event(music->objid, event_cache_in);
    // No opening script runs on this path to release the Avatar, so the stasis is lifted here.
    talk.avatar_stasis = false;
    processes.start_actor_anim(avatar_id, stand_action, -1, 0);
}

LoiterProcess::LoiterProcess(WorldObjects& o, WorldProcesses& p, std::uint16_t actor, std::int32_t count)
    : objects(o), processes(p), rounds(count) {
    item = actor;
    type = process_type::loiter;
}

void LoiterProcess::run() {
    Actor* actor = live_actor(objects, item);
    // Zero rounds ends at once, also for a count of 0 given at the start. A negative count never
    // reaches zero, because only positive ones are lowered.
    if (!actor || rounds == 0) {
        terminate();
        return;
    }
    switch (phase) {
        case 0: {
            const std::int32_t x = actor->x + loiter_grid * processes.random(loiter_cells) - loiter_reach;
            const std::int32_t y = actor->y + loiter_grid * processes.random(loiter_cells) - loiter_reach;
            // Moved on before the walk is tried: if no path is started, the actor rests where it
            // is instead of trying new points run after run.
            phase = 1;
            if (const std::uint16_t walk = processes.pathfind_to(item, x, y, actor->z, 0)) wait_for(walk);
            return;
        }
        case 1: {
            phase = 2;
            const bool has_idle = objects.game_data.anim.action(actor->shape, idle_action) != nullptr;
            // A shape with the idle action plays it one time in three and pauses otherwise; a
            // shape without it always pauses.
            if (!has_idle || processes.random(3) != 0) {
                std::unique_ptr<Process> pause =
                    std::make_unique<DelayProcess>(pause_unit * processes.random(4) + pause_base);
                if (const std::uint16_t pid = processes.kernel.add_process(pause)) wait_for(pid);
                return;
            }
            const std::int32_t idle = idle_action + processes.random(2);
            if (const std::uint16_t anim = processes.start_actor_anim(item, idle, actor->direction, 0))
                wait_for(anim);
            return;
        }
        // Closes the round after the rest has ended. A loaded phase outside 0 and 1 also lands
        // here and goes back to 0.
        default:
            phase = 0;
            if (rounds > 0) --rounds;
            return;
    }
}

void LoiterProcess::save(SaveWriter& out) const {
    out.put_u32(static_cast<std::uint32_t>(rounds));
    out.put_u32(static_cast<std::uint32_t>(phase));
}

void LoiterProcess::load(SaveReader& in) {
    rounds = static_cast<std::int32_t>(in.read_u32());
    phase = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace vr
