// The Avatar's own state, the camera, the quake shake, egg teleports, the placement test, the game
// clock and random numbers. None takes an item argument: arguments start at offset 0.
#include <algorithm>
#include <memory>

#include "game/intrinsics.h"
#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/log_line.h"
#include "gamedata/usecode_file.h"
#include "processes/game_processes.h"
#include "processes/wait_and_service_processes.h"
#include "usecode/uc_process.h"
#include "world/actor.h"
#include "world/intrinsic_support.h"
#include "world/process_types.h"
#include "world/world.h"

namespace vr {

namespace {

using namespace intrinsic;

// The scroll that camera_scroll_to starts takes this many camera runs.
constexpr std::int32_t camera_scroll_steps = 25;
// The Avatar's shape; the only shape whose placement test may ignore a door.
constexpr std::uint16_t avatar_shape = 1;
// Game-clock units, in world steps.
constexpr std::uint32_t steps_per_hour = 27000;
// A minute is 60 seconds (1800 / 30), but an hour is only 15 of these minutes (27000 / 1800).
constexpr std::uint32_t steps_per_minute = 1800;
constexpr std::uint32_t steps_per_second = 30;
// The script class whose stasis call must also set global bit 0, which the game's own script forgets.
constexpr std::uint16_t stasis_fix_class = 1163;

// The game clock in world steps, wrapping in 32 bits like the scripts expect.
std::uint32_t clock_steps(const WorldProcesses& world) {
    // One step is two kernel frames. A negative offset subtracts by wrapping: frame 100 with
    // offset -10 gives 50 - 10 = 40.
    return (world.kernel.frame >> 1) + static_cast<std::uint32_t>(world.clock_offset);
}

// The whole units since clock zero, cut to 16 bits and not reduced to a time of day: 54000 steps
// are 2 hours, and also 30 minutes rather than 0.
std::uint16_t clock_in(const World& world, std::uint32_t unit) {
    return static_cast<std::uint16_t>(clock_steps(world) / unit);
}

std::uint16_t set_stasis(World& world, IntrinsicArgs& args) {
    // A call without its argument turns stasis off.
    const bool on = args.count >= 2 && u16(args, 0) != 0;
    const UCProcess* caller = args.process;
    const std::uint16_t code_class = caller ? caller->code_class : 0;
    if (world.trace_events && on != world.talk.avatar_stasis) {
        const std::string class_name = world.usecode.file ? world.usecode.file->class_name(code_class) : "";
        log_line("stasis %s by class %04X (%s) at %04X", on ? "on" : "off", code_class,
                 class_name.c_str(), caller ? caller->ip : 0);
    }
    // Only the change from off to on records who froze the Avatar. A second "on" keeps the first
    // owner, and "off" leaves the record as it was.
    if (on && !world.talk.avatar_stasis) {
        world.talk.stasis_pid = caller ? caller->pid : 0;
        world.talk.stasis_class = code_class;
    }
    world.talk.avatar_stasis = on;
    // Applies only while the fixes are on and the class still has its original script, so a
    // changed script keeps its own behaviour.
    if (fix_switches().bug_fixes && caller && code_class == stasis_fix_class &&
        GameCopy::class_unchanged(stasis_fix_class))
        world.usecode.set_globals(0, 1, 1);
    return 0;
}

// Eating lowers the heal process's hunger and gives hit points for each quarter boundary crossed.
// Without a heal process or an Avatar nothing happens.
std::uint16_t feed_avatar(World& world, IntrinsicArgs& args) {
    auto* heal = process_as<HealProcess>(world.kernel.find_process(0, process_type::heal));
    Actor* avatar = actor(world, avatar_id);
    if (!heal || !avatar) return 0;
    const std::uint32_t store = heal->hunger;
    // No more is eaten than there is hunger, so the subtraction below cannot wrap.
    const std::uint32_t eaten = std::min<std::uint32_t>(store, u16(args, 0));
    if (eaten == 0) return 0;
    heal->hunger = store - eaten;
    // The difference of the two quarters, not a quarter of the meal, so small meals add up: hunger
    // 8 eaten one at a time gives 1 point for every four, where 1 / 4 would give 0 each time.
    const std::int64_t healed = std::int64_t{avatar->hit_points} + store / 4 - (store - eaten) / 4;
    // Hit points end at no more than twice the strength: strength 20 allows 40.
    avatar->hit_points =
        static_cast<std::uint16_t>(std::min<std::int64_t>(healed, 2 * std::int64_t{avatar->strength}));
    return 0;
}

std::uint16_t can_exist_at(World& world, IntrinsicArgs& args) {
    const std::uint16_t shape = u16(args, 0);
    // Stays 0 unless both player options are on, the shape is the Avatar's and the calling
    // script's class is a door; then it is the item that script runs for.
    std::uint16_t ignore = 0;
    // A door's script asking whether the Avatar would fit must not count the door itself.
    if (world.controls_responsive && world.movement_assist && args.count >= 2 && shape == avatar_shape &&
        args.process && world.upkeep.is_door(args.process->code_class))
        ignore = args.process->item;
    const SurfaceInfo fit = world.collision.shape_fits_at(shape, u16(args, 2), u16(args, 4), u8(args, 6), ignore);
    return fit.free ? 1 : 0;
}

// Both ends are signed and included: -2 to 3 asks for one of 3 - -2 + 1 = 6 values and adds it to
// -2.
std::uint16_t rand_range(WorldProcesses& world, IntrinsicArgs& args) {
    if (args.count < 2) return 0;
    const std::int32_t low = i16(args, 0);
    const std::int32_t high = i16(args, 2);
    // Equal or reversed ends give the low one, so random is never asked for fewer than two values.
    if (low >= high) return static_cast<std::uint16_t>(low);
    return static_cast<std::uint16_t>(low + world.random(high - low + 1));
}

// The teleport is a process of its own, handed over to the kernel; the script gets back what
// add_process returns.
std::uint16_t teleport_to_egg(World& world, IntrinsicArgs& args) {
    std::unique_ptr<Process> teleport =
        std::make_unique<TeleportProcess>(world.upkeep, u16(args, 0), u16(args, 2));
    return world.kernel.add_process(teleport);
}

// The stat numbers are fixed by the callers below: 0 strength, 1 intelligence, 2 dexterity.
void train(WorldFeatures& world, std::int32_t stat, IntrinsicArgs& args) {
    world.train_stat(stat, u16(args, 0));
}

}  // namespace

// The bodies capture nothing and receive their World at the call, which lets all Worlds share one
// table.
void register_avatar_time_intrinsics(IntrinsicTable& table) {
    // The Avatar.
    add(table, 0xCF, "avatar_get_stasis",
        [](World& w, IntrinsicArgs&) -> std::uint16_t { return w.talk.avatar_stasis; });
    add(table, 0xD0, "avatar_set_stasis", set_stasis);
    add(table, 0xE5, "avatar_feed", feed_avatar);
    // The comma runs the training, which returns nothing, and then gives the script 0.
    add(table, 0xE6, "avatar_train_str",
        [](World& w, IntrinsicArgs& a) -> std::uint16_t { return train(w, 0, a), 0; });
    add(table, 0xE7, "avatar_train_int",
        [](World& w, IntrinsicArgs& a) -> std::uint16_t { return train(w, 1, a), 0; });
    add(table, 0xE8, "avatar_train_dex",
        [](World& w, IntrinsicArgs& a) -> std::uint16_t { return train(w, 2, a), 0; });
    add(table, 0xE9, "avatar_clear_combat", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        w.clear_in_combat(avatar_id);
        return 0;
    });
    add(table, 0xEA, "avatar_set_combat", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        w.set_in_combat(avatar_id);
        return 0;
    });
    add(table, 0xEB, "avatar_is_in_combat", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        const Actor* avatar = actor(w, avatar_id);
        // A missing Avatar counts as not fighting, and the flag bit is reduced to 0 or 1.
        return avatar && (avatar->actor_flags & actor_flag::in_combat) ? 1 : 0;
    });
    // Makes a new script string at each call and returns its 16-bit handle, not the text.
    add(table, 0xBC, "get_avatar_name",
        [](World& w, IntrinsicArgs&) -> std::uint16_t { return w.usecode.new_string(w.avatar_name); });

    // Camera, shake and teleport.
    add(table, 0xBE, "camera_follow_item", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        w.camera_follow(u16(a, 0));
        return 0;
    });
    add(table, 0xBF, "camera_move_to", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        w.camera_move_to(u16(a, 0), u16(a, 2), u8(a, 4));
        return 0;
    });
    // Returns the camera's process id, read after the scroll has been started, where the plain
    // move returns 0.
    add(table, 0xB5, "camera_scroll_to", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        w.camera_scroll_to(u16(a, 0), u16(a, 2), u8(a, 4), camera_scroll_steps);
        return w.camera_pid;
    });
    // Only stores the strength; quake_stop ends the shake by storing 0.
    add(table, 0xC6, "quake_start", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        w.quake_strength = u16(a, 0);
        return 0;
    });
    add(table, 0xC7, "quake_stop", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        w.quake_strength = 0;
        return 0;
    });
    add(table, 0xCC, "teleport_to_egg", teleport_to_egg);

    // Placement test.
    add(table, 0xD4, "can_exist_at", can_exist_at);

    // The game clock and random numbers.
    add(table, 0xD2, "timer_get_tick",
        [](World& w, IntrinsicArgs&) -> std::uint16_t { return static_cast<std::uint16_t>(w.kernel.frame); });
    // The hours, minutes and seconds follow clock_offset, while the tick above is the raw frame
    // count cut to 16 bits and does not.
    add(table, 0xD8, "time_get_hours", [](World& w, IntrinsicArgs&) { return clock_in(w, steps_per_hour); });
    add(table, 0xD9, "time_get_minutes",
        [](World& w, IntrinsicArgs&) { return clock_in(w, steps_per_minute); });
    add(table, 0xDA, "time_get_seconds",
        [](World& w, IntrinsicArgs&) { return clock_in(w, steps_per_second); });
    add(table, 0xDB, "time_set_hours", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        w.set_time_hours(u16(a, 0));
        return 0;
    });
    add(table, 0xB6, "rand_below",
        [](World& w, IntrinsicArgs& a) { return static_cast<std::uint16_t>(w.random(u16(a, 0))); });
    add(table, 0xB7, "rand_range", rand_range);
}

}  // namespace vr
