// Choosing and setting up the run's mode: the world editor, the map viewer or the game mode.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "atlas/atlas_derivation.h"
#include "combat/creatures.h"
#include "combat/item_powers.h"
#include "audio/sound_player.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/place_dressed.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "gamedata/file_read.h"
#include "gamedata/fix_switches.h"
#include "gamedata/log_line.h"
#include "layout/atlas_layout_file.h"
#include "gamedata/settings.h"
#include "growth/leveling.h"
#include "combat/turn_combat.h"
#include "growth/virtues.h"
#include "party/party.h"
#include "processes/servant.h"
#include "shell/data_paths.h"
#include "shell/startup.h"
#include "story/npc_dialog.h"
#include "story/variant_options.h"
#include "story/world_stages.h"
#include "world/feature_of.h"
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
// How long the start's "F1: help" shows: five seconds.
constexpr std::int32_t kHelpHintFrames = 150;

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

// The empty map that a dressed area is shown on when no map is named.
constexpr std::uint32_t kEmptyMap = 254;

// A dressed file whose origin is 0, 0 is shown here, clear of the map's edges.
constexpr std::int32_t kDefaultAreaCorner = 4096;

// Why a file gave no bytes to read: the system's word for a missing or closed file, else what
// stands at the path.
std::string unread_reason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (info.st_size == 0) return "the file is empty";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::strerror(errno);
    std::fclose(file);
    return "it could not be read whole";
}

// Places the items of a dressed file on the viewer's map and, without --at, looks at their middle.
// Gives an exit code when the file cannot be read or is not a dressed file.
std::optional<int> show_dressed_area(MapViewer& viewer, std::uint32_t map, const RunOptions& o) {
    std::vector<std::uint8_t> bytes;
    if (!read_file_bytes(o.view_area, bytes)) {
        log_line("--view-area %s: cannot read: %s", o.view_area.c_str(), unread_reason(o.view_area).c_str());
        return 1;
    }
    std::vector<MapRecord> items;
    std::array<std::int32_t, 3> origin{};
    std::string error;
    if (!read_dressed(std::string(bytes.begin(), bytes.end()), items, origin, error)) {
        const char* why = error.empty() ? "cannot read" : error.c_str();
        log_line("--view-area %s: %s", o.view_area.c_str(), why);
        return 1;
    }
    if (origin[0] == 0 && origin[1] == 0) origin[0] = origin[1] = kDefaultAreaCorner;
    place_dressed_items(viewer.current_map(), items, origin[0], origin[1], origin[2]);
    if (o.at_given) return std::nullopt;
    std::uint16_t far_x = 0, far_y = 0;
    for (const MapRecord& item : items) {
        far_x = std::max(far_x, item.x);
        far_y = std::max(far_y, item.y);
    }
    const auto middle = [](std::int32_t corner, std::uint16_t far) {
        const std::int64_t at = std::int64_t{corner} + far / 2;
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(at, std::numeric_limits<std::int32_t>::max()));
    };
    // Changing the map empties it, so the items are placed again.
    viewer.go_to_map(map, WorldPoint{middle(origin[0], far_x), middle(origin[1], far_y), origin[2]});
    place_dressed_items(viewer.current_map(), items, origin[0], origin[1], origin[2]);
    return std::nullopt;
}

std::optional<int> set_up_viewer(App& app) {
    const RunOptions& o = app.options;
    apply_fix_switch_options(o);
    app.viewer = std::make_unique<MapViewer>(app.game_data);
    MapViewer& viewer = *app.viewer;

    std::uint32_t map = avatar_start_map(app.game_data);
    if (o.view_map >= 0)
        map = static_cast<std::uint32_t>(o.view_map);
    else if (!o.view_area.empty())
        map = kEmptyMap;
    std::optional<WorldPoint> at;
    if (o.at_given) at = WorldPoint{o.at_x, o.at_y, o.at_z};
    viewer.go_to_map(map, at);

    if (!o.view_area.empty())
        if (std::optional<int> failed = show_dressed_area(viewer, map, o)) return failed;

    viewer.test_pattern = o.test_pattern;
    if (o.no_roof) viewer.options.hide_roofs = false;
    if (o.show_editor) viewer.options.show_editor_items = true;
    if (o.mouse_given) {
        viewer.pointer_x = o.mouse_x;
        viewer.pointer_y = o.mouse_y;
    }
    viewer.atlas_layout_path = app.atlas_layout_path;
    viewer.atlas_save_path = app.atlas_save_path;
    viewer.atlas_make_folder = app.make_edit_folder;
    if (o.platform_config.headless) viewer.tile_budget = -1;
    if (o.zoom_shift >= 1) viewer.set_zoom(o.zoom_shift, 160, 100);
    if (o.atlas) viewer.open_atlas(o.view_map < 0 && !o.at_given);
    return std::nullopt;
}

// The stitched world: its option row, the layout file and whether this run stitches the maps.
void set_up_world_layout(const App& app, WorldStitch& stitch) {
    const RunOptions& o = app.options;
    WorldStitch::register_world_options();
    const std::string path =
        o.world_layout.empty() ? find_data_file(app.data_places(), "world_layout.json") : o.world_layout;
    const bool stitched =
        o.world >= 0 ? o.world == 1 : Settings::instance().get_string("world_mode", "original") == "stitched";
    stitch.load_world_layout(stitched, path);
}

// The item powers: their option row, then items/abilities.json; without the file the built-in
// Skull of Quakes stays, without a word.
void set_up_item_powers(const App& app) {
    item_powers::register_options();
    const std::string path = find_data_file(app.data_places(), "items/abilities.json");
    std::string error;
    if (!path.empty() && !item_powers::read_file(path, error))
        log_line("item powers: %s: %s", path.c_str(), error.c_str());
}

// The companions: their option rows, companions.json and the switches (--companions wins).
void set_up_party(App& app, World& world) {
    Party* party = party_of(world);
    if (!party) return;
    Party::register_options();
    const std::string path = find_data_file(app.data_places(), "companions.json");
    if (path.empty()) app.missing_data_files.push_back("companions.json (no companions)");
    party->start_up(path, app.options.companions);
}

// The folder of a found data file, "." for a bare name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A feature's switch: the command line's on (1) or off (0) when given (-1: not), else the setting,
// on by default.
bool feature_switch(std::int32_t forced, const char* setting) {
    return forced >= 0 ? forced == 1 : Settings::instance().get_bool(setting, true);
}

// The virtues: their option row, virtues.json from its folder, and whether they are on. A missing or
// rejected file leaves them on the built-in tuning; only the switch and the setting turn them off.
void set_up_virtues(App& app, World& world) {
    Virtues::register_options();
    Virtues* virtues = virtues_of(world);
    if (!virtues) return;
    const std::string path = find_data_file(app.data_places(), "virtues.json");
    if (path.empty()) {
        app.missing_data_files.push_back("virtues.json (built-in virtues, maximum " +
                                         std::to_string(virtues->maximum) + ")");
    } else {
        const std::string folder = folder_of(path);
        std::string error;
        if (!virtues->load(folder, error)) log_line("virtues: %s", in_data_folder(folder, error).c_str());
    }
    virtues->enabled = feature_switch(app.options.virtues, "virtues");
}

// Levelling: its option row, its data files, and whether it is on. The folder is the first data
// folder that holds any of the files, so that one file alone (companion_magic.json, say) is still
// read; each file missing there is logged by the loader. Missing or bad data leaves levelling running
// on the built-in thresholds; only the switch and the setting turn it off.
void set_up_leveling(App& app, World& world) {
    Leveling::register_options();
    Leveling* leveling = leveling_of(world);
    if (!leveling) return;
    std::string path;
    for (const char* name :
         {"monster_levels.json", "quest_xp.json", "stat_growth.json", "quest_stats.json", "companion_magic.json"}) {
        path = find_data_file(app.data_places(), name);
        if (!path.empty()) break;
    }
    if (path.empty()) {
        app.missing_data_files.push_back("monster_levels.json (built-in leveling)");
    } else {
        std::string error;
        leveling->load_data(folder_of(path), error);  // each fault is logged as it is met
    }
    leveling->enabled = feature_switch(app.options.leveling, "leveling");
}

// The new creatures: their option row, creatures.json from its folder, and whether they are on. A
// missing or bad file leaves them without kinds; only the switch and the setting turn them off.
void set_up_creatures(App& app, World& world) {
    Creatures::register_options();
    Creatures* creatures = creatures_of(world);
    if (!creatures) return;
    const std::string path = find_data_file(app.data_places(), "creatures.json");
    if (path.empty()) {
        app.missing_data_files.push_back("creatures.json (no new creatures)");
    } else {
        std::string error;
        if (!creatures->load(folder_of(path), error))
            log_line("creatures: %s", in_data_folder(folder_of(path), error).c_str());
    }
    creatures->enabled = feature_switch(app.options.creatures, "new_creatures");
}

// The world stages: stages.json and greetings.json from one folder. They have no switch of their own:
// they follow the virtues, and without the files no map takes part in any of their rules.
void set_up_world_stages(App& app, World& world) {
    WorldStages* stages = stages_of(world);
    if (!stages) return;
    const std::string path = find_data_file(app.data_places(), "stages.json");
    if (path.empty()) {
        app.missing_data_files.push_back("stages.json (no world stages)");
        return;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string error;
    if (!stages->load(folder, error)) log_line("world stages: %s", in_data_folder(folder, error).c_str());
}

// The conversation topics: their option row, the dialogue folder marked by dialog/index.json, and
// whether they are on. A failed file never switches them off: what loaded is used.
void set_up_dialog(App& app, World& world) {
    NpcDialog::register_options();
    auto* dialog = feature_of(world.npc_dialog);
    if (!dialog) return;
    const std::string index = find_data_file(app.data_places(), "dialog/index.json");
    if (index.empty()) {
        app.missing_data_files.push_back("dialog/index.json (no new topics)");
    } else {
        std::string error;
        if (!dialog->load_dir(folder_of(index), error))
            log_line("dialog: %s", in_data_folder(folder_of(index), error).c_str());
    }
    dialog->enabled = feature_switch(app.options.npc_dialog, "npc_dialog");
}

// Whether the game starts at the menu over the newest save.
bool start_menu_wanted(const RunOptions& o) {
    if (o.start_menu >= 0) return o.start_menu == 1;
    return !(o.load_slot >= kFirstDiarySlot || o.intro == 1 || o.platform_config.headless || o.skip_opening ||
             o.warp_given || o.play_given);
}

// The aerial servant's make; without the file the built-in one stays, without a word.
void load_servant_config(const App& app) {
    const std::string path = find_data_file(app.data_places(), "items/servant.json");
    std::string error;
    if (!path.empty() && !servant::load_config(path, error))
        log_line("aerial servant: %s: %s", path.c_str(), error.c_str());
}

// The game's first moments: a new game, then the slot of --load, the pointer to the help pages for
// someone at the window, and the place of --warp.
void start_game(GameMode& game, const RunOptions& o, bool start_menu) {
    const std::int32_t continued = game.start(start_menu);
    if (o.load_slot >= kFirstDiarySlot && !game.load_slot(o.load_slot)) {
        log_line("--load %d failed; a new game goes on", o.load_slot);
        ++game.failed_requests;
    }
    if (continued == 0 && !o.platform_config.headless) game.toast("F1: help", kHelpHintFrames);
    if (o.warp_given) {
        if (game.warp_avatar(o.warp_x, o.warp_y, o.warp_z, o.warp_map, "--warp"))
            game.world->talk.avatar_stasis = false;
        else
            ++game.failed_requests;
    }
}

// The opening movie plays at this run's new game (now) and at new games the menu starts (later).
// By default a window has both, unless a diary entry is loaded at once; a headless run, and one
// that skips the opening, has neither.
void set_intro_flags(const RunOptions& o, World& world) {
    if (o.intro >= 0) {
        world.intro_now = world.intro_later = o.intro == 1;
        return;
    }
    const bool quiet = o.platform_config.headless || o.skip_opening;
    world.intro_later = !quiet;
    world.intro_now = !quiet && o.load_slot < kFirstDiarySlot;
}

// The debug tools' switches from the command line, then the critical path their step watch follows
// (the --critpath files, else the data folder's) and the story chapters they can jump to.
void set_up_debug_tools(App& app, DebugTools& tools) {
    const RunOptions& o = app.options;
    tools.forced = o.debug;
    tools.show_crit = o.show_crit;
    tools.no_autosave = o.no_autosave;
    std::vector<std::string> paths;
    if (!o.critpath.empty()) {
        for (std::size_t start = 0; start <= o.critpath.size();) {
            const std::size_t comma = std::min(o.critpath.find(',', start), o.critpath.size());
            if (comma > start) paths.push_back(o.critpath.substr(start, comma - start));
            start = comma + 1;
        }
    } else {
        for (const char* name : {"critpath.json", "map_links.json"})
            if (std::string path = find_data_file(app.data_places(), name); !path.empty()) paths.push_back(path);
    }
    if (paths.empty())
        app.missing_data_files.push_back("critpath.json (no critical path)");
    else
        tools.load_crit_path(paths);
    if (const std::string story = find_data_file(app.data_places(), "story_jump.json"); !story.empty())
        tools.load_story_jump(story);
}

std::optional<int> set_up_game_mode(App& app) {
    const RunOptions& o = app.options;
    load_servant_config(app);
    app.game_mode = std::make_unique<GameMode>(app.game_data);
    GameMode& game = *app.game_mode;
    World& world = *game.world;
    world.auto_ui = o.auto_ui;
    world.trace_events = o.trace_events;
    world.skip_opening = o.skip_opening;
    // Nobody can type a name into a headless run, so it starts with the Avatar's own.
    world.name_entry_at_start = !o.no_name && !o.skip_opening && !o.platform_config.headless;
    set_intro_flags(o, world);
    GameMode::register_options();
    World::register_bugfix_option();
    register_variant_options();
    world.load_settings();
    apply_fix_switch_options(o);  // the command line wins over the settings for this run
    set_up_world_layout(app, world.stitch);
    set_up_item_powers(app);
    set_up_party(app, world);
    set_up_leveling(app, world);
    set_up_creatures(app, world);
    set_up_virtues(app, world);
    set_up_world_stages(app, world);
    set_up_dialog(app, world);
    TurnCombat::register_options();
    if (TurnCombat* turns = turn_combat_of(world)) {
        turns->load_setting();
        if (o.combat >= 0) turns->turn_based = o.combat != 0;  // for this run only
    }
    // The view settings given on the command line hold for this run; the settings file keeps its own.
    if (o.controls >= 0) world.controls_responsive = o.controls == 1;
    if (o.smooth >= 0) world.smooth_scroll = o.smooth == 1;
    if (o.zoom_step >= 0) world.zoom_step = o.zoom_step;
    world.debug_assist = o.debug_assist;
    set_up_debug_tools(app, game.debug_tools);
    if (app.mixer_attached)
        if (SoundPlayer* sound = sound_player_of(world)) sound->attach_mixer(&app.mixer);

    // A zoom step is kept at once, as the menu keeps its settings.
    game.on_settings_changed = [&world] { world.save_settings(); };
    const GameSaves saves = game_saves_folder(o.saves_dir, app.game_data.identity);
    game.save_slots.folder = saves.folder;
    game.save_slots.old_folder = saves.old_folder;
    game.save_slots.game_identity = app.game_data.identity;
    game.save_slots.game_folder = app.game_data.folder.full_root();  // as the saves name theirs
    game.save_slots.scan();
    if (o.no_roof) game.hide_roofs = false;
    game.show_editor_items = o.show_editor;
    game.debug_info = o.hud_status;
    game.ask_quantity = !o.platform_config.headless;
    game.show_timings = !o.platform_config.headless;
    game.atlas.layout_path = app.atlas_layout_path;
    if (o.platform_config.headless) {
        game.atlas.budget_ms = -1;
        game.far_view.budget_ms = -1;
    }
    if (o.mouse_given) {
        game.pointer_x = o.mouse_x;
        game.pointer_y = o.mouse_y;
        game.fine_x = static_cast<float>(o.mouse_x) + 0.5f;
        game.fine_y = static_cast<float>(o.mouse_y) + 0.5f;
    }
    // The command line has parsed the script whole already; here it takes the game's pointer.
    if (o.play_given && !game.scripted_input.parse(o.play_script)) {
        log_line("bad --play script");
        return 2;
    }

    const bool start_menu = start_menu_wanted(o) && o.load_slot < kFirstDiarySlot;
    app.game_start = [&game, &o, start_menu] { start_game(game, o, start_menu); };
    app.game_start();
    app.game_start = nullptr;
    return std::nullopt;
}

}  // namespace

void ensure_edit_mode(App& app) {
    if (app.edit_mode) return;
    app.edit_mode = std::make_unique<EditMode>(app.game_data);
    EditMode& editor = *app.edit_mode;
    std::string error;
    AtlasLayout atlas;
    if (!load_atlas_layout(atlas, app.atlas_layout_path, error)) atlas = generate_atlas_layout(app.game_data);
    editor.atlas = std::move(atlas);
    editor.set_paths(app.data_folder);
    // What the editor compares and dresses with is read wherever it is found; only its own files
    // live in the edit folder.
    std::string text;
    if (read_stored_text(app.atlas_layout_path, text)) editor.spot_texts[1] = text;
    if (const std::string baseline = find_data_file(app.data_places(), "world_layout.baseline.json");
        !baseline.empty() && read_stored_text(baseline, text))
        editor.spot_texts[2] = text;
    const std::string tilekit = find_data_file(app.data_places(), "tilekit.json");
    editor.tilekit_path = tilekit.empty() ? app.data_folder + "/tilekit.json" : tilekit;
    // A screenshot shows the whole picture, however long its tiles take.
    if (!app.options.screenshot.empty()) editor.tile_budget_ms = -1;
}

std::optional<int> set_up_mode(App& app) {
    const RunOptions& o = app.options;
    if (o.edit) return set_up_editor(app);
    if (o.view_map < 0 && !o.test_pattern && !o.atlas && o.zoom_shift < 1 && o.view_area.empty())
        return set_up_game_mode(app);
    return set_up_viewer(app);
}

}  // namespace vr
