// The World's settings keys and the bug-fix option.
#include <algorithm>
#include <cstdio>

#include "gamedata/fix_switches.h"
#include "gamedata/settings.h"
#include "gamedata/store_setting.h"
#include "world/option_registry.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t max_text_speed = 9;
constexpr std::int32_t max_volume = 255;
constexpr std::int32_t max_zoom_step = 6;
// The words stored under the "controls" key; load_settings and save_settings must agree on them.
constexpr const char* classic_controls = "classic";
constexpr const char* responsive_controls = "responsive";

// The fallback is clamped as well as the stored number: with a maximum of 9, a stored 12 becomes 9
// and -3 becomes 0.
std::int32_t clamped(const Settings& settings, const char* key, std::int32_t fallback, std::int32_t max) {
    return std::clamp(settings.get_int(key, fallback), 0, max);
}


OptionRow bugfix_row(const WorldRoles&) {
    OptionRow row;
    row.label = "Original bug fixes:";
    row.section = "Game";
    row.kind = 0;
    row.value = [] { return std::string(fix_switches().bug_fixes ? "On" : "Off"); };
    // The direction is ignored, as either way flips the two-state switch. The choice is stored at
    // once, because save_settings does not write this key.
    row.change = [](std::int32_t) {
        bool& on = fix_switches().bug_fixes;
        on = !on;
        store_switch("bug_fixes", on);
    };
    return row;
}

}  // namespace

// Down to the volumes, a missing key keeps the field's present value; from the controls on, it
// sets a fixed default instead. A second load can therefore change those later fields even when
// their keys are absent.
void World::load_settings() {
    const Settings& s = Settings::instance();
    music = s.get_bool("music", music);
    sfx = s.get_bool("sfx", sfx);
    steps = s.get_bool("steps", steps);
    animations = s.get_bool("animations", animations);
    text_speed = clamped(s, "text_speed", text_speed, max_text_speed);
    frame_skip = s.get_bool("frame_skip", frame_skip);
    speed_limit = s.get_bool("speed_limit", speed_limit);
    music_volume = clamped(s, "music_volume", music_volume, max_volume);
    sfx_volume = clamped(s, "sfx_volume", sfx_volume, max_volume);
    // Any word other than "classic" selects the responsive controls, an unknown one included.
    controls_responsive = s.get_string("controls", responsive_controls) != classic_controls;
    smooth_scroll = s.get_bool("smooth_scroll", true);
    click_text = s.get_bool("click_text", true);
    zoom_step = clamped(s, "zoom_step", 0, max_zoom_step);
    movement_assist = s.get_bool("movement_assist", true);
    easy_ledges = s.get_bool("easy_ledges", true);
    fix_switches().bug_fixes = s.get_bool("bug_fixes", true);
    if (story_services) story_services->load_variant_settings();
    if (item_powers) item_powers->load_setting();
    // Comes last, once both volumes and the sfx and music switches have been read; a world without
    // sound skips it.
    if (sound) sound->apply_volumes();
}

void World::save_settings() {
    Settings& s = Settings::instance();
    s.set_bool("music", music);
    s.set_bool("sfx", sfx);
    s.set_bool("steps", steps);
    s.set_bool("animations", animations);
    s.set_int("text_speed", text_speed);
    s.set_bool("frame_skip", frame_skip);
    s.set_bool("speed_limit", speed_limit);
    s.set_int("music_volume", music_volume);
    s.set_int("sfx_volume", sfx_volume);
    // The flag is stored as a word, which load_settings turns back into the flag.
    s.set_string("controls", controls_responsive ? responsive_controls : classic_controls);
    s.set_bool("smooth_scroll", smooth_scroll);
    s.set_bool("click_text", click_text);
    s.set_int("zoom_step", zoom_step);
    s.set_bool("movement_assist", movement_assist);
    s.set_bool("easy_ledges", easy_ledges);
    // A failure says so itself; the values stay set for the run.
    s.save();
    // Runs whether or not the file could be written, so the volumes heard follow the fields.
    if (sound) sound->apply_volumes();
}

void WorldSettings::register_bugfix_option() {
    // One flag for the whole process, handed on by reference, so later calls, from another world
    // too, do not add the row again.
    static bool registered = false;
    register_options_once(registered, {bugfix_row});
}

}  // namespace vr
