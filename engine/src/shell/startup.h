#pragma once
#include <optional>
#include <string>

#include "shell/app.h"

namespace vr {

// The whole run: start-up, the main loop and shutdown. `argv[0]` is the program. Returns the exit
// code: 0 after a normal run, help, version or a tool that succeeded; 1 when the game folder, the
// game data, the window or a tool fails; 2 for a bad argument.
int run_program(int argc, const char* const* argv);

// Start-up up to the main loop, in order: the command line, the settings, the game folder, the game
// data, --write-known-table, the engine's data files, the other tools, the platform, audio and music,
// and the mode. Returns the exit code when the run ends here (help, a fault, a tool, a mode that is
// not built), or nothing when the main loop is to run.
std::optional<int> start_up(App& app, int argc, const char* const* argv);

// Where the game folder was found, or the error text that ends start-up.
struct GameFolderChoice {
    std::string folder;
    std::string error;
};

// --game DIR (searched three levels down; nothing else is tried), else the setting game_dir (three
// levels; a miss is logged and the search goes on), else the automatic candidates around
// `program_dir`. Logs "the game is in %s" when --game found the game below DIR. A DIR that does not
// exist or is a file gets an error saying so rather than that it holds no game.
GameFolderChoice choose_game_folder(const std::string& game_option, const std::string& program_dir);

// The error text for game data that did not load from `folder`: the missing files, one a line, or
// the damaged one.
std::string game_data_failure_text(const std::string& folder, const GameData& game_data);

// Sizes the window for the side panel (16:9 around the picture) when the run is interactive, no
// window size, fullscreen, viewer map, editor or atlas was asked for, and the HUD is the side panel.
void size_window_for_panel(RunOptions& options);

// Looks up and loads the engine's data files that every mode needs, and sets the atlas layout path.
void load_engine_data_files(App& app);

// Opens the audio device (when audio is on) and loads the SoundFont, logging the music line; a
// SoundFont found nowhere joins the missing data files.
void set_up_audio(App& app);

// Logs the data files set-up did not find in one line, "data files: NAME (what runs without it),
// ... not found in <folders>", and forgets them; nothing when none is missing.
void report_missing_data_files(App& app);

// Creates the world editor when there is none.
void ensure_edit_mode(App& app);

// Sets up the mode the options choose: the editor, the map viewer or the game mode. Returns the exit
// code when the run ends here.
std::optional<int> set_up_mode(App& app);

}  // namespace vr
