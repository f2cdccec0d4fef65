// A World taken back to what the game's set-up built, without building it again.
#include "world/world.h"

namespace vr {

void World::reset() {
    reset_for_load();
    if (item_powers) item_powers->reset();
    if (party) party->reset();
    if (creatures) creatures->reset();
    if (virtues) virtues->reset();
    if (spells) spells->reset();
    if (stages) stages->reset();
    if (leveling) leveling->clear();
    talk.clear_ask_menu();

    // The counters and the generator, which a new game carries on from the last one.
    kernel.run_count = 0;
    kernel.last_sequence = 0;
    events_spawned = 0;
    rng.seed(rng_seed);

    // The scalar state of the roles, as their members start.
    notify_pid = 0;
    avatar_mover_pid = 0;
    talk.stasis_pid = 0;
    talk.stasis_class = 0;
    talk.avatar_stasis = false;
    avatar_name = "Avatar";
    cheats_on = false;
    cheater_marked = false;
    clock_offset = 0;
    quake_strength = 0;
    quake_countdown = 0;
    quake_value = 0;
    shake_x = 0;
    shake_y = 0;
    practice = {};
    game_over = false;
    death_pid = 0;
    avatar_dead = false;
    fade = FadeState{};
    fade_target = PaletteTransform{};
    transform_type = 0;
    inversion = 0;
    refusal_cursor_time = 0;
    mode_value = 0;
    mode_text.clear();
    arrived_by_teleport = false;
    startup_done = 0;
    startup_list.clear();
    fast_center = WorldPoint{};
    fast_center_valid = false;
    visited_maps.clear();
    for (std::vector<NestedRecord>& items : saved_items) items.clear();

    // The settings a save records, at their defaults.
    text_speed = 5;
    music = true;
    sfx = true;
    steps = true;
    animations = true;
    frame_skip = false;
    speed_limit = true;
}

}  // namespace vr
