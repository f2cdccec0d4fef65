// Screen effects, sound effects and music, process control, number texts and the spells. None
// takes an item argument: arguments start at offset 0.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "combat/grant_peace.h"
#include "game/intrinsics.h"
#include "gamedata/screen_looks.h"
#include "gamedata/settings.h"
#include "processes/sprite_start.h"
#include "usecode/uc_process.h"
#include "world/intrinsic_support.h"
#include "world/world.h"

namespace vr {

namespace {

using namespace intrinsic;

// What the plain sound-effect calls pass the sound player.
constexpr std::int32_t sfx_priority = 96;
constexpr std::int32_t sfx_volume = 128;
// Music tracks are numbered in 7 bits; a direct request's higher bits are not part of the track.
constexpr std::uint16_t music_track_mask = 0x7F;
// ignite_chaos lights every chaos brazier within this range of the point.
constexpr std::uint16_t chaos_shape = 592;
constexpr std::int32_t chaos_range = 160;
// Fades: the plain fades to and from black or white, the look fade, and the lightning flash, which
// gives way to any running fade of strength 0 or more.
constexpr std::int32_t plain_fade_runs = 30;
// The largest signed 16-bit value, so a look fade, whose strength a script gives as a signed word,
// can equal it but never exceed it.
constexpr std::int32_t plain_fade_strength = 0x7FFF;
constexpr std::int32_t look_fade_runs = 45;
constexpr std::int32_t flash_runs = 10;
constexpr std::int32_t flash_strength = -1;
// The look whose transform follows the world's stage on the current map.
constexpr std::uint16_t stage_look = 3;

// A fade towards `target` from `start`, or from what the screen shows now when null.
std::uint16_t fade(World& world, const PaletteTransform& target, std::int32_t runs, std::int32_t strength,
                   const PaletteTransform* start) {
    return world.start_fade(target, runs, strength, start);
}

// Starts at the given colour and ends at `world.fade.base`, the look currently in force, so the
// screen returns to whatever look was chosen last rather than to a fixed palette.
std::uint16_t fade_from(World& world, const PaletteTransform& start) {
    return fade(world, world.fade.base, plain_fade_runs, plain_fade_strength, &start);
}

// Takes the look at offset 0 and a signed strength at offset 2. The base is rewritten before the
// fade starts because it is also the target of later fades from black or white and of the
// lightning flash; if it kept the old look, those would bring the old colours back.
std::uint16_t fade_to_look(World& world, IntrinsicArgs& args) {
    const std::uint16_t look = u16(args, 0);
    world.fade.look_index = look;
    world.fade.base.build(look);
    // This must follow `build`, as it adjusts or replaces what was built in the base. Without a
    // stage object the built transform stands as it is.
    if (look == stage_look && world.stages) world.stages->look_transform(world.fade.base);
    return fade(world, world.fade.base, look_fade_runs, i16(args, 2), nullptr);
}

// The flash is only the starting point and the base is the target, so the look in force is
// unchanged afterwards. The stage may refuse the flash according to the calling process's class,
// with 0 passed when there is no process; the script then gets 0 and no fade is started.
std::uint16_t lightning_flash(World& world, IntrinsicArgs& args) {
    if (world.stages && world.stages->skip_lightning(args.process ? args.process->code_class : 0)) return 0;
    const PaletteTransform flash = screen_look::flash();
    return fade(world, world.fade.base, flash_runs, flash_strength, &flash);
}

std::uint16_t play_endgame(WorldScreen& world, IntrinsicArgs&) {
    Settings& settings = Settings::instance();
    settings.set_string("endgame_seen", "1");
    settings.set_string("quotes_seen", "1");
    settings.save();
    // Drops any look set by `fade_to_look`, so a later fade from black or white ends at the
    // default transform.
    world.fade.base = PaletteTransform{};
    world.fade.current = PaletteTransform{};
    world.play_movie(World::movie_endgame, false);
    return 0;
}

// Shared by the one-shot sound calls, which pass item 0 when the sound belongs to no item. Without
// a sound player nothing happens and the script still gets 0.
std::uint16_t play(WorldFeatures& world, std::int32_t sound, std::int32_t priority, std::uint16_t item) {
    if (world.sound) world.sound->play_sfx(sound, priority, item, 0, sfx_volume, SoundHooks::pitch_normal, 0);
    return 0;
}

std::uint16_t loop(WorldFeatures& world, std::int32_t sound, std::int32_t priority, std::uint16_t item) {
    if (world.sound) world.sound->start_loop(sound, priority, item);
    return 0;
}

// Serves two intrinsic numbers, 0xCB and 0xCD. It reads the same two words, at offsets 0 and 2,
// that `proc_count` uses to choose what it counts.
std::uint16_t kill_processes(WorldProcesses& world, IntrinsicArgs& args) {
    world.kernel.kill_processes(u16(args, 0), u16(args, 2));
    return 0;
}

std::uint16_t ignite_chaos(World& world, IntrinsicArgs& args) {
    std::vector<std::uint16_t> found;
    // The ids are collected once, before any script runs, so a brazier that a script creates or
    // brings into range during the loop is not lit by this call.
    world.area_search(u16(args, 0), u16(args, 2), chaos_range, false, found);
    for (std::uint16_t id : found) {
        // An earlier brazier's script may have destroyed a later one.
        const Item* item = object(world, id);
        if (item && item->shape == chaos_shape) world.call_usecode_event(id, World::event_use);
    }
    return 0;
}

}  // namespace

// Binds each script call number to its body. Argument offsets count bytes, so consecutive words
// lie two apart. The sound and music bodies test `w.sound` at the time of the call, so the table
// can be filled whether or not a player exists.
void register_screen_sound_intrinsics(IntrinsicTable& table) {
    // Processes and text.
    add(table, 0xCA, "proc_count", [](World& w, IntrinsicArgs& a) {
        return static_cast<std::uint16_t>(w.kernel.count_processes(u16(a, 0), u16(a, 2)));
    });
    add(table, 0xCB, "proc_kill", kill_processes);
    add(table, 0xCD, "proc_kill_2", kill_processes);
    // The word is read as signed: 0xFFFF becomes "-1" and 40000 becomes "-25536". The script
    // receives what `new_string` returns for the text, not the text itself.
    add(table, 0xB9, "num_to_string",
        [](World& w, IntrinsicArgs& a) { return w.usecode.new_string(std::to_string(i16(a, 0))); });

    // Sprites and the screen.
    add(table, 0xD6, "sprite_create", [](World& w, IntrinsicArgs& a) {
        return start_sprite(w, w, u16(a, 0), u16(a, 2), u16(a, 4), 1, u16(a, 6), u16(a, 8), u16(a, 10),
                            u8(a, 12));
    });
    // Differs from `sprite_create` in taking from offset 8 the value that call fixes at 1. The
    // word at offset 6 is not read, so the remaining arguments sit four bytes later than there,
    // the last byte at 16 instead of 12.
    add(table, 0xD5, "sprite_create_ex", [](World& w, IntrinsicArgs& a) {
        return start_sprite(w, w, u16(a, 0), u16(a, 2), u16(a, 4), u16(a, 8), u16(a, 10), u16(a, 12), u16(a, 14),
                            u8(a, 16));
    });
    add(table, 0xC8, "screen_invert", [](World& w, IntrinsicArgs& a) {
        // The count is tested before the word is read, so a call without the argument passes 0.
        // Any nonzero word is passed as 1.
        return w.upkeep.screen_invert(a.count >= 2 && u16(a, 0) != 0 ? 1 : 0);
    });

    // Fades to a plain colour leave the base alone, which is how the matching fade from that
    // colour finds its way back to the same look.
    add(table, 0xDE, "fade_to_black", [](World& w, IntrinsicArgs&) {
        return fade(w, screen_look::black(), plain_fade_runs, plain_fade_strength, nullptr);
    });
    add(table, 0xDF, "fade_from_black",
        [](World& w, IntrinsicArgs&) { return fade_from(w, screen_look::black()); });
    add(table, 0xE2, "fade_to_white", [](World& w, IntrinsicArgs&) {
        return fade(w, screen_look::white(), plain_fade_runs, plain_fade_strength, nullptr);
    });
    add(table, 0xE3, "fade_from_white",
        [](World& w, IntrinsicArgs&) { return fade_from(w, screen_look::white()); });
    add(table, 0xE0, "fade_to_transform", fade_to_look);
    add(table, 0xE1, "lightning_flash", lightning_flash);
    add(table, 0xE4, "play_endgame", play_endgame);

    // Sound effects.
    add(table, 0xEC, "sfx_play",
        [](World& w, IntrinsicArgs& a) { return play(w, i16(a, 0), sfx_priority, 0); });
    // The priority here is a single byte, while `sfx_play_at` reads a whole word and so can pass
    // values above 255.
    add(table, 0xED, "sfx_play_pri",
        [](World& w, IntrinsicArgs& a) { return play(w, i16(a, 0), u8(a, 2), 0); });
    add(table, 0xEE, "sfx_play_at",
        [](World& w, IntrinsicArgs& a) { return play(w, i16(a, 0), u16(a, 2), u16(a, 4)); });
    add(table, 0xEF, "sfx_loop",
        [](World& w, IntrinsicArgs& a) { return loop(w, i16(a, 0), sfx_priority, 0); });
    add(table, 0xF0, "sfx_loop_pri",
        [](World& w, IntrinsicArgs& a) { return loop(w, i16(a, 0), u8(a, 2), 0); });
    // The item is read as a signed word but names an object id, as the other sound calls do.
    add(table, 0xF1, "sfx_loop_at",
        [](World& w, IntrinsicArgs& a) { return loop(w, i16(a, 0), u16(a, 2), u16(a, 4)); });
    // Answers 0 when there is no sound player, so a script that waits for a sound to end does not
    // wait forever.
    add(table, 0xF2, "sfx_is_playing", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        return w.sound && w.sound->is_playing(i16(a, 0)) ? 1 : 0;
    });
    add(table, 0xF3, "sfx_set_volume", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        if (w.sound) w.sound->set_sound_volume(i16(a, 0), u8(a, 2));
        return 0;
    });
    add(table, 0xF4, "sfx_stop", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        if (w.sound) w.sound->stop_sound(i16(a, 0));
        return 0;
    });
    // No priority is passed, so the item follows the sound number directly at offset 2, not at
    // offset 4 as in `sfx_play_at`.
    add(table, 0xF5, "sfx_stop_at", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        if (w.sound) w.sound->stop_item_sound(i16(a, 0), u16(a, 2));
        return 0;
    });
    add(table, 0xF6, "sound_init", [](World&, IntrinsicArgs&) -> std::uint16_t { return 0; });
    add(table, 0xF7, "sound_deinit", [](World&, IntrinsicArgs&) -> std::uint16_t { return 0; });

    // Music.
    add(table, 0xBB, "music_play", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        if (w.sound) w.sound->set_map_music(u8(a, 0));
        return 0;
    });
    add(table, 0xFA, "music_play_direct", [](World& w, IntrinsicArgs& a) -> std::uint16_t {
        // A request of 0x85, for example, plays track 5.
        if (w.sound) w.sound->play_music_now(u16(a, 0) & music_track_mask);
        return 0;
    });
    add(table, 0xF8, "music_stop", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        if (w.sound) w.sound->stop_music();
        return 0;
    });
    add(table, 0xF9, "music_stop_slow", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        if (w.sound) w.sound->fade_out_music();
        return 0;
    });

    // Other.
    add(table, 0xFB, "mirtos_balls", [](World&, IntrinsicArgs&) -> std::uint16_t { return 0; });
    add(table, 0xFC, "cheats_enabled", [](World& w, IntrinsicArgs&) -> std::uint16_t { return w.cheats_on; });
    // Only sets the mark; no call registered here clears it again.
    add(table, 0xFD, "mark_cheater", [](World& w, IntrinsicArgs&) -> std::uint16_t {
        w.cheater_marked = true;
        return 0;
    });
    add(table, 0xFE, "is_game_running", [](World&, IntrinsicArgs&) -> std::uint16_t { return 1; });

    // Spells.
    add(table, 0xB8, "cast_grant_peace",
        [](World& w, IntrinsicArgs&) { return start_grant_peace(w, w, w, w, w); });
    add(table, 0xBD, "ignite_chaos", ignite_chaos);
}

}  // namespace vr
