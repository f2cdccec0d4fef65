/*
 * Runs the undead invasion as a small state machine whose story state is one bit of the usecode
 * globals, so nothing about it is remembered here. On each step tick checks the switch and the
 * usecode, lets story_check set or clear the bit from what the Avatar carries, and then lets
 * earthquake start or count down a shake. The shake lives in the screen's strength and countdown,
 * which other code may change too, so a strength that is no longer this feature's own is left
 * alone.
 */
#include "story/invasion.h"

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "world/item.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr::invasion {

namespace {

constexpr std::uint32_t invasion_flag = 58;  // G[58:1]: the undead walk Tenebrae
constexpr std::uint32_t lithos_done = 569;   // G[569:1]: one mark that the invasion is over
constexpr std::uint16_t heart_shape = 442, heart_frame = 1;
constexpr std::uint16_t placed_shape = 793, placed_frame = 1;  // the other mark that it is over
constexpr std::uint32_t first_tenebrae_map = 39, last_tenebrae_map = 41;

// Times are in game steps. With this period and phase a quake can start at steps 1350, 4050, 6750
// and so on.
constexpr std::int64_t story_check_steps = 15;
constexpr std::int64_t quake_period = 2700;
constexpr std::int64_t quake_phase = 1350;
constexpr std::int32_t quake_strength = 2;
constexpr std::int32_t quake_steps = 75;
// The Avatar's own contents are level 0; deeper containers are not searched.
constexpr int deepest_level = 8;

// Searches depth first through nested containers. The level limit also bounds the recursion if
// containers should ever hold each other.
bool contents_have(const WorldObjects& world, const Item& holder, std::uint16_t shape, std::uint16_t frame,
                   int level) {
    // What lies in a container at level 7 is looked at as level 8; a container found there is not
    // opened, as its contents would be level 9.
    if (level > deepest_level) return false;
    for (std::uint16_t id : holder.contents) {
        const Item* item = world.objects.find(id);
        if (!item) continue;
        if (item->shape == shape && item->frame == frame) return true;
        if (!item->contents.empty() && contents_have(world, *item, shape, frame, level + 1)) return true;
    }
    return false;
}

bool global_set(const WorldProcesses& world, std::uint32_t bit) {
    return world.usecode.get_globals(bit, 1) != 0;
}

bool in_tenebrae(const WorldMap& world) {
    const std::uint32_t m = world.map.map_number;
    return m >= first_tenebrae_map && m <= last_tenebrae_map;
}

void stop_quake(WorldScreen& world) {
    // A shake without a running countdown was not started by earthquake, so its strength stays as
    // it is.
    if (world.quake_countdown <= 0) return;
    world.quake_strength = 0;
    world.quake_countdown = 0;
}

void story_check(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldScreen& screen) {
    const bool invaded = flag_set(processes);
    const bool over = global_set(processes, lithos_done);
    // Either mark ends the invasion. Setting the flag below requires both to be absent; otherwise
    // the flag would be set and cleared in turn at successive checks.
    if (invaded && (over || avatar_has(objects, placed_shape, placed_frame))) {
        clear_flag(processes);
        stop_quake(screen);
        log_line("invasion: Lithos absorbed or the Heart placed: G[58:1] cleared");
    } else if (!invaded && !over && avatar_has(objects, heart_shape, heart_frame) &&
               !avatar_has(objects, placed_shape, placed_frame)) {
        processes.usecode.set_globals(invasion_flag, 1, 1);
        log_line("invasion: the Heart of Earth is in the Avatar's inventory: G[58:1] set (map %u)",
                 map.map.map_number);
    }
}

void earthquake(const WorldMap& map, const WorldProcesses& processes, const WorldTalk& talk,
                WorldScreen& screen, std::int64_t t) {
    // A quake begun at step 1350 with a count of 75 is counted down once per call, and the 75th
    // call after the start brings it to 0 and clears the strength.
    if (screen.quake_countdown > 0) {
        --screen.quake_countdown;
        // Someone else changed the shake (a script's quake, a change of map): ours is over.
        if (screen.quake_countdown > 0 && screen.quake_strength == quake_strength) return;
        // The strength is reset only while it is still this quake's own value; a different one
        // belongs to another shake, which goes on.
        if (screen.quake_strength == quake_strength) screen.quake_strength = 0;
        screen.quake_countdown = 0;
        return;
    }
    // A start that is refused here is not made up for later: a quake blocked at step 1350 has its
    // next chance at step 4050.
    if (t % quake_period != quake_phase || !flag_set(processes) || !in_tenebrae(map) ||
        screen.quake_strength != 0 || talk.avatar_stasis)
        return;
    screen.quake_strength = quake_strength;
    screen.quake_countdown = quake_steps;
    log_line("invasion: an earthquake in Tenebrae (map %u)", map.map.map_number);
}

}  // namespace

// The Avatar's direct contents are searched as level 0. A world with fewer than two objects, or
// without an Avatar that is an actor, counts as not having the item.
bool avatar_has(const WorldObjects& world, std::uint16_t shape, std::uint16_t frame) {
    if (world.objects.size() < 2) return false;
    const Item* avatar = world.objects.avatar_item();
    if (!avatar || !avatar->as_actor()) return false;
    return contents_have(world, *avatar, shape, frame, 0);
}

bool flag_set(const WorldProcesses& world) {
    return global_set(world, invasion_flag);
}

void clear_flag(WorldProcesses& world) {
    world.usecode.set_globals(invasion_flag, 1, 0);
}

void tick(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldTalk& talk,
          WorldScreen& screen) {
    if (!fix_switches().restore_invasion) return;
    if (!GameCopy::usecode_unchanged()) {
        GameCopy::switch_off("the Undead invasion", "this copy's usecode differs");
        return;
    }
    const std::int64_t t = processes.game_time();
    // The story check goes first, so a flag set on this step already counts for the quake. Both
    // can fall together: 1350 is a multiple of 15.
    if (t % story_check_steps == 0) story_check(objects, map, processes, screen);
    earthquake(map, processes, talk, screen, t);
}

// The shake must be stopped here because tick returns before its countdown once the switch is off.
// That happens before the flag is tested, so a shake also ends when the flag is already clear.
void switch_off(WorldProcesses& processes, WorldScreen& screen) {
    stop_quake(screen);
    if (!flag_set(processes)) return;
    clear_flag(processes);
    log_line("invasion: option switched Off, G[58:1] cleared");
}

}  // namespace vr::invasion
