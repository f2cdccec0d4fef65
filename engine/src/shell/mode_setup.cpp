// Choosing and setting up the run's mode: the world editor, the map viewer or the game mode.
#include <cstdio>

#include "gamedata/fix_switches.h"
#include "shell/startup.h"
#include "world/world.h"

namespace vr {

namespace {

// Where the editor looks first without --view-map: the start of the game on map 40.
constexpr std::int32_t kEditorStartMap = 40;
constexpr std::int32_t kEditorStartX = 13038, kEditorStartY = 15042, kEditorStartZ = 48;
// Without --at, an editor on --view-map N looks at the middle of the map grid.
constexpr std::int32_t kEditorMapMiddle = 16384;
constexpr std::int32_t kEditorDefaultZoom = 2;

// The first slot of the diary; --load values below it mean none.
constexpr std::int32_t kFirstDiarySlot = 2;

void apply_fix_switch_options(const RunOptions& o) {
    if (o.bug_fixes >= 0) fix_switches().bug_fixes = o.bug_fixes == 1;
    if (o.underworld_entrance >= 0) fix_switches().underworld_entrance = o.underworld_entrance == 1;
}

std::optional<int> set_up_editor(App& app) {
    const RunOptions& o = app.options;
    ensure_edit_mode(app);
    app.editing = true;
    app.edit_mode->load_all();
    const std::int32_t zoom = o.zoom_shift >= 1 ? o.zoom_shift : kEditorDefaultZoom;
    if (o.view_map < 0) {
        app.edit_mode->centre_on(kEditorStartMap, kEditorStartX, kEditorStartY, kEditorStartZ, zoom);
    } else if (o.at_given) {
        app.edit_mode->centre_on(o.view_map, o.at_x, o.at_y, o.at_z, zoom);
    } else {
        app.edit_mode->centre_on(o.view_map, kEditorMapMiddle, kEditorMapMiddle, 0, zoom);
    }
    return std::nullopt;
}

// The map viewer belongs to a later part of the shell; until then the viewer mode says so and the
// run ends without a fault.
std::optional<int> set_up_viewer(App& app) {
    apply_fix_switch_options(app.options);
    std::fprintf(stderr, "viewer: the map viewer is not built yet\n");
    return 0;
}

// Whether the game starts at the menu over the newest save.
bool start_menu_wanted(const RunOptions& o) {
    if (o.start_menu >= 0) return o.start_menu == 1;
    return !(o.load_slot >= kFirstDiarySlot || o.intro == 1 || o.platform_config.headless || o.skip_opening ||
             o.warp_given || !o.play_script.empty());
}

std::optional<int> set_up_game_mode(App& app) {
    const RunOptions& o = app.options;
    app.game_mode = std::make_unique<GameMode>(app.game_data);
    GameMode& game = *app.game_mode;
    World& world = *game.world;
    world.auto_ui = o.auto_ui;
    world.trace_events = o.trace_events;
    world.skip_opening = o.skip_opening;
    world.name_entry_at_start = !o.no_name && !o.skip_opening;
    World::register_bugfix_option();
    world.load_settings();
    apply_fix_switch_options(o);  // the command line wins over the settings for this run
    world.debug_assist = o.debug_assist;
    game.debug_tools.forced_on = o.debug;

    const bool start_menu = start_menu_wanted(o) && o.load_slot < kFirstDiarySlot;
    app.game_start = [&game, start_menu] { game.start(start_menu); };
    app.game_start();
    app.game_start = nullptr;
    return std::nullopt;
}

}  // namespace

void ensure_edit_mode(App& app) {
    if (app.edit_mode) return;
    app.edit_mode = std::make_unique<EditMode>(app.game_data);
    app.edit_mode->set_paths(app.data_folder);
    if (app.options.platform_config.headless) app.edit_mode->tile_budget_ms = -1;
}

std::optional<int> set_up_mode(App& app) {
    const RunOptions& o = app.options;
    if (o.edit) return set_up_editor(app);
    if (o.view_map < 0 && !o.test_pattern && !o.atlas && o.zoom_shift < 1 && o.view_area.empty())
        return set_up_game_mode(app);
    return set_up_viewer(app);
}

}  // namespace vr
