#pragma once
#include <cstdint>

namespace vr {

// The player's settings as the world holds them, and the switches of the run.
class WorldSettings {
public:
    bool controls_responsive = false;
    bool smooth_scroll = false;
    bool click_text = true;
    std::int32_t zoom_step = 0;
    bool movement_assist = true;
    bool easy_ledges = true;
    bool music = true;
    bool sfx = true;
    bool steps = true;
    bool animations = true;
    std::int32_t text_speed = 5;
    bool frame_skip = false;
    bool speed_limit = true;
    std::int32_t music_volume = 255;
    std::int32_t sfx_volume = 255;
    bool debug_assist = false;
    bool noclip = false;
    // Walk planning ignores the wall clock (headless runs): a script then gives the same frames on
    // any machine.
    bool untimed_planning = false;
    bool name_entry_at_start = false;
    bool auto_ui = false;
    bool skip_opening = false;

    // Reads every world key from the settings store, then the story variants' and the item powers'
    // keys, and applies the volumes.
    virtual void load_settings() = 0;
    // Writes every world key but "bug_fixes", saves the file when the store has a path, and applies
    // the volumes.
    virtual void save_settings() = 0;
    // Appends the "Original bug fixes:" row to the option registry on the first call in the process.
    static void register_bugfix_option();

protected:
    WorldSettings() = default;
    ~WorldSettings() = default;
};

}  // namespace vr
