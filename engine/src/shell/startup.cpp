#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/file_read.h"
#include "gamedata/game_folder_search.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "shell/data_paths.h"
#include "shell/interrupt.h"
#include "shell/main_loop.h"
#include "shell/message_box.h"
#include "shell/one_shot_tools.h"
#include "usecode/story_patches.h"
#include "world/map_patches.h"

namespace vr {

namespace {

constexpr std::string_view kFolderHelp =
    "Tell it where the game folder is (the one holding STATIC, GAMEDAT and USECODE):\n"
    "  --game PATH on the command line,\n"
    "  game_dir=PATH in the settings file ~/.voren/voren.cfg,\n"
    "  the environment variable VOREN_GAME,\n"
    "  or put the folder next to the program as game or ultima8.";

constexpr int kGameSearchDepth = 3;
// As deep as the automatic candidates are searched.
constexpr int kEnvironmentSearchDepth = 2;
constexpr std::int32_t kAudioRate = 44100;
constexpr std::int32_t kOfflineAudioRate = 22050;

// The game data's reason for a damaged file, without the verb in front of the file's name.
std::string damaged_file_name(const std::string& error) {
    for (std::string_view prefix : {std::string_view("missing "), std::string_view("cannot parse ")})
        if (error.rfind(prefix, 0) == 0) return error.substr(prefix.size());
    return error;
}

// What is wrong with a --game path under which no game was found, as the rest of a sentence that
// starts with the path.
std::string not_a_game_folder(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return " does not exist.";
    if (!ec && status.type() != std::filesystem::file_type::directory) return " is a file, not a folder.";
    return " holds no Ultima VIII game folder (no STATIC/U8PAL.PAL in it or in the folders below it).";
}

// The game folder at or below a folder the user named; a game found below it is named in one line,
// with how many the level it was found on holds when there are more, as only the first is run.
std::string named_game_folder(const std::string& named, int depth) {
    const std::vector<std::string> games = search_game_folders(named, depth);
    if (games.empty()) return {};
    if (games.size() > 1)
        log_line("the game is in %s, the first of %zu game folders in %s (name one of them to choose)",
                 games.front().c_str(), games.size(), named.c_str());
    else if (games.front() != named)
        log_line("the game is in %s", games.front().c_str());
    return games.front();
}

// A failure that ends start-up: the text on the error stream and, unless headless or switched off,
// in an error box.
int fail_start(const App& app, const std::string& text) {
    report_startup_failure(text, app.options.platform_config.headless);
    return 1;
}

// A --data folder that is not there would be searched in vain and its edits lost: the run is
// refused like a bad value.
std::optional<int> refuse_missing_data_folder(const RunOptions& o) {
    std::error_code ec;
    if (o.data_dir.empty() || std::filesystem::is_directory(o.data_dir, ec)) return std::nullopt;
    std::fprintf(stderr, "bad value for --data: %s (%s)\n%s\n", o.data_dir.c_str(),
                 std::filesystem::exists(o.data_dir, ec) ? "not a folder" : "no such folder", kHelpPointer);
    return 2;
}

// The viewer on a map the game does not have would show an empty black picture; a dressed area
// may be shown on an empty map, and the editor paints new areas on any.
std::optional<int> refuse_missing_map(const RunOptions& o, const GameData& data) {
    if (o.view_map < 0 || o.edit || !o.view_area.empty()) return std::nullopt;
    const auto map = static_cast<std::uint32_t>(o.view_map);
    if (data.has_map(map)) return std::nullopt;
    std::fprintf(stderr, "bad value for --view-map: %d (the game has no map %d; --atlas shows its maps)\n%s\n",
                 o.view_map, o.view_map, kHelpPointer);
    return 2;
}

bool side_panel_hud(const RunOptions& options) {
    if (options.hud_mode >= 0) return options.hud_mode == 1;
    return GameMode::hud_panel_enabled();
}

// Story patches mend the game's scripts and texts; the game runs on its own usecode when they fail.
void load_story_patches(App& app) {
    UsecodeFile& usecode = app.game_data.usecode;
    const std::string path = find_data_file(app.data_places(), "patches/usecode.json");
    if (path.empty()) {
        app.missing_data_files.push_back("patches/usecode.json (no story patches)");
        return;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::string error;
    if (!apply_story_patches(usecode, folder, error))
        log_line("story patches: %s", in_data_folder(folder, error).c_str());
}

// Custom shapes add shapes from the engine's data to the game's shape archive.
void load_custom_shapes(GameData& data, const std::string& path) {
    if (path.empty()) return;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::string error;
    const std::int32_t loaded = data.load_custom_shapes(folder, error);
    if (!error.empty())
        log_line("custom shapes: %s", in_data_folder(folder, error).c_str());
    else
        log_line("custom shapes: %d loaded", loaded);
}

}  // namespace

void report_missing_data_files(App& app) {
    if (app.missing_data_files.empty()) return;
    std::string names;
    for (const std::string& name : app.missing_data_files) names += (names.empty() ? "" : ", ") + name;
    log_line("data files: %s", data_file_not_found(app.data_places(), names).c_str());
    app.missing_data_files.clear();
}

GameFolderChoice choose_game_folder(const std::string& game_option, const std::string& program_dir) {
    GameFolderChoice choice;
    if (!game_option.empty()) {
        choice.folder = named_game_folder(game_option, kGameSearchDepth);
        if (choice.folder.empty())
            choice.error = "U8 Lumen Arch: " + game_option + not_a_game_folder(game_option) + "\n\n" +
                           std::string(kFolderHelp);
        return choice;
    }
    const std::string setting = Settings::instance().get_string("game_dir", "");
    if (!setting.empty()) {
        choice.folder = search_game_folder(setting, kGameSearchDepth);
        if (!choice.folder.empty()) return choice;
        log_line("the setting game_dir=%s is not a game folder; looking elsewhere",
                 setting.c_str());
    }
    // A folder the environment names is the user's word, as --game is: a miss there is said, not
    // passed over for some other folder.
    if (const char* env = std::getenv("VOREN_GAME"); env && *env) {
        choice.folder = named_game_folder(env, kEnvironmentSearchDepth);
        if (choice.folder.empty())
            choice.error = "U8 Lumen Arch: " + std::string(env) + " (from VOREN_GAME)" + not_a_game_folder(env) +
                           "\n\n" + std::string(kFolderHelp);
        return choice;
    }
    choice.folder = find_game_folder(program_dir);
    if (choice.folder.empty())
        choice.error =
            "U8 Lumen Arch is an engine for Ultima VIII: Voren and needs your own copy of the game. It could "
            "not find one.\n\n" +
            std::string(kFolderHelp) +
            "\n\nTo try the engine without the game, write its small sample game into a folder and run it:\n"
            "  make_sample_game DIR\n"
            "  voren --game DIR";
    return choice;
}

std::string game_data_failure_text(const std::string& folder, const GameData& game_data) {
    std::string text = "U8 Lumen Arch cannot start from the game folder " + folder + ".\n\n";
    if (!game_data.missing.empty()) {
        text += "These files of Ultima VIII are missing, and the game cannot run without them:\n";
        for (const std::string& name : game_data.missing) text += "  " + name + "\n";
    } else {
        text += "A required file is damaged or is not the file it should be: " +
                damaged_file_name(game_data.error) + "\n";
    }
    return text;
}

void size_window_for_panel(RunOptions& options) {
    PlatformConfig& pc = options.platform_config;
    if (pc.headless || pc.window_width >= 1 || pc.fullscreen || options.view_map >= 0 || options.edit ||
        options.atlas || !side_panel_hud(options))
        return;
    const double height = static_cast<double>(pc.scale) * pc.game_height * (pc.aspect_correction ? 1.2 : 1.0);
    pc.window_height = static_cast<std::int32_t>(height);
    pc.window_width = pc.window_height * 16 / 9;
}

void load_engine_data_files(App& app) {
    const RunOptions& o = app.options;
    load_custom_shapes(app.game_data, find_data_file(app.data_places(), "shapes/shapes.json"));
    load_story_patches(app);
    const std::string map_patch_file = find_data_file(app.data_places(), "patches/map_content.json");
    if (!map_patch_file.empty()) {
        std::string error;
        if (!load_map_patches(map_patch_file, error))
            log_line("map patches: %s: %s", map_patch_file.c_str(), error.c_str());
    }
    app.atlas_layout_path =
        o.atlas_layout.empty() ? default_atlas_layout_path(app.data_places()) : o.atlas_layout;
    app.atlas_save_path = o.atlas_layout.empty() ? atlas_layout_save_path(app.data_places()) : o.atlas_layout;
    app.make_edit_folder = o.atlas_layout.empty();
    if (o.world == 1 && o.atlas_layout.empty()) {
        const std::string world_layout =
            o.world_layout.empty() ? find_data_file(app.data_places(), "world_layout.json") : o.world_layout;
        if (!world_layout.empty()) app.atlas_layout_path = world_layout;
    }
}

void set_up_audio(App& app) {
    const RunOptions& o = app.options;
    std::int32_t rate = kOfflineAudioRate;
    std::string note = " (offline)";
    if (o.platform_config.audio) {
        AudioMixer& mixer = app.mixer;
        if (app.platform.open_audio(kAudioRate, [&mixer](std::int16_t* samples, std::int32_t frames) {
                mixer.mix(samples, frames);
            })) {
            rate = app.platform.audio_rate();
            note.clear();
        } else {
            // A machine without a sound device runs as --mute would.
            log_line("audio: no sound device (%s); running muted", app.platform.audio_error().c_str());
            if (o.record_audio.empty()) return;
        }
    } else if (o.record_audio.empty()) {
        return;
    }
    app.mixer_attached = true;
    app.mixer.set_output_rate(rate);

    const std::string path = o.soundfont.empty() ? default_soundfont_path(app.data_places()) : o.soundfont;
    std::vector<std::uint8_t> bytes;
    if (!path.empty() && read_file_bytes(path, bytes) && app.mixer.load_soundfont(bytes)) {
        log_line("music: SoundFont %s (%zu KB), output %d Hz%s", path.c_str(),
                 bytes.size() / 1024, app.mixer.output_rate(), note.c_str());
    } else if (path.empty()) {
        app.missing_data_files.push_back("soundfont/u8_gm.sf2 (silent music; or give --soundfont)");
    } else {
        log_line("music: no SoundFont found (%s is not a usable SoundFont): music is silent",
                 path.c_str());
    }
}

std::optional<int> start_up(App& app, int argc, const char* const* argv) {
    ParseResult parsed = parse_run_options(argc, argv);
    if (parsed.outcome != ParseOutcome::run) return report_parse_result(parsed);
    app.options = std::move(parsed.options);
    RunOptions& o = app.options;
    // A test may stand the program in another folder (a build's or an installed program's).
    if (app.program_dir.empty()) app.program_dir = program_folder(argc > 0 ? argv[0] : nullptr);
    if (std::optional<int> refused = refuse_missing_data_folder(o)) return refused;

    Settings::instance().load(o.config.empty() ? settings_file_path() : o.config);
    if (home_folder().empty())
        log_line("%s",
                 no_home_note(saves_folder(o.saves_dir), o.config.empty() ? settings_file_path() : o.config,
                                  edit_data_folder(app.data_places()))
                         .c_str());

    const GameFolderChoice choice = choose_game_folder(o.game_dir, app.program_dir);
    if (!choice.error.empty()) return fail_start(app, choice.error);
    GameFolder folder;
    if (!folder.open(choice.folder))
        return fail_start(app, "U8 Lumen Arch: the game folder could not be opened.");
    if (!folder.start_save_fault.empty())
        log_line("game folder: SAVEGAME/U8SAVE.000 skipped (%s); new games start from GAMEDAT/",
                 folder.start_save_fault.c_str());

    app.game_data.digest_cache_path = digest_cache_file(o.config);
    if (!app.game_data.load(std::move(folder)))
        return fail_start(app, game_data_failure_text(choice.folder, app.game_data));
    log_line("game data loaded from %s", choice.folder.c_str());
    if (std::optional<int> refused = refuse_missing_map(o, app.game_data)) return refused;

    if (!o.known_table_out.empty()) return run_write_known_table(app.game_data, o.known_table_out);

    load_engine_data_files(app);
    if (std::optional<int> tool = run_data_tool(app.game_data, o, app.atlas_layout_path, app.data_places())) return tool;

    size_window_for_panel(o);
    install_interrupt_handler();
    if (!app.platform.init(o.platform_config)) return 1;
    set_up_audio(app);

    app.data_folder = o.atlas_layout.empty() ? edit_data_folder(app.data_places()) : data_folder_of(o.atlas_layout);
    const std::optional<int> mode = set_up_mode(app);
    report_missing_data_files(app);
    return mode;
}

int run_program(int argc, const char* const* argv) {
    auto app = std::make_unique<App>();
    if (std::optional<int> early = start_up(*app, argc, argv)) {
        restore_interrupt_handler();
        return *early;
    }
    run_main_loop(*app);
    const int exit_code = app->exit_code;
    app.reset();
    restore_interrupt_handler();
    return exit_code;
}

}  // namespace vr
