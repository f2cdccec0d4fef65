#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// Where the engine's own files live: the program's folder, the places its data files are looked up
// in, the settings file, the saves folder, and whole-file reading. Plain functions without state.

// The folder of the running program's file as the system reports it (trailing '/' and '\' removed
// while the path is longer than one character), else `argv0` up to its last '/', else "".
std::string program_folder(const char* argv0);
// The same rule with the base path given (null for none); the base path is not released here.
std::string program_folder_of(const char* base_path, std::string_view argv0);

// What the data files are looked up by: the program's folder ("" when unknown) and the --data folder
// ("" when not given).
struct DataPlaces {
    std::string program_dir;
    std::string data_option;
};

// The folder every user edit is written to (the editor's files, the atlas's layout): the --data
// folder; else <home>/.voren/data; else "data" in the working folder. Never a folder the engine
// ships its data in: that data is only read.
std::string edit_data_folder(const DataPlaces& places);

// Whether the program runs from an install: <program_dir>/../share/voren/data is a folder.
bool installed_program(const std::string& program_dir);

// The folders data files are looked up in, in order: the edit folder first, so that what was saved
// there takes the place of the shipped file; then for an installed program its own
// <program_dir>/../share/voren/data and nothing else; for any other (a build) <program_dir>/data and
// <program_dir>/../../data when the program folder is known, then data and engine/data under the
// working folder. A relative folder is made whole against the working folder, and a folder already
// listed is not listed again.
std::vector<std::string> data_folders(const DataPlaces& places);

// The places to look for data file `name` (a path relative to the data folder): each data folder +
// "/" + name, in order.
std::vector<std::string> data_file_candidates(const DataPlaces& places, std::string_view name);

// The first candidate that opens for reading as a regular file; "" when none does.
std::string find_data_file(const DataPlaces& places, std::string_view name);

// The text for a data file that no folder holds: "<name> not found in <folder>, <folder>, ...".
std::string data_file_not_found(const DataPlaces& places, std::string_view name);

// The first candidate of "atlas_layout.json" that opens; when none does, the edit folder's (the file
// the atlas would be saved to).
std::string default_atlas_layout_path(const DataPlaces& places);
// Where the atlas saves its layout without --atlas-layout: the edit folder's "atlas_layout.json".
std::string atlas_layout_save_path(const DataPlaces& places);

// The SoundFont "soundfont/u8_gm.sf2" when found, else "".
std::string default_soundfont_path(const DataPlaces& places);

// The user's home folder: $HOME, or "" when it is unset or empty. An empty HOME counts as unset, so
// that nothing is ever placed at the file-system root.
std::string home_folder();

// The one line said when HOME is unset or empty: where the saves, the settings and the edits go
// instead (folders in the working folder unless the options name others).
std::string no_home_note(const std::string& saves, const std::string& settings, const std::string& edits);

// The settings file used without --config: <home>/.voren/voren.cfg, or "voren.cfg" in the working
// folder without a home folder.
std::string settings_file_path();

// Where the digests of the game's files are kept between runs: "digests" beside the settings file
// that `config_option` names, else <home>/.voren/digests (creating <home>/.voren as saves_folder
// does); empty, so nothing is kept, without either.
std::string digest_cache_file(const std::string& config_option);

// The saves folder: a non-empty `saves_option` as given; else <home>/.voren/saves, creating
// <home>/.voren (mode 0755, failures ignored; the saves folder itself is left to saving); else
// "saves" in the working folder.
std::string saves_folder(const std::string& saves_option);

// Where one game's saves are kept. `folder` is written to: a non-empty `saves_option` as given
// (a folder of the user's choice, which may hold several games' saves); else saves_folder("") +
// "/game-" + the first 12 digits of the game's identity. `old_folder` is the shared folder every
// game saved into before saves were kept per game (saves_folder("")), read only, and empty with
// --saves.
struct GameSaves {
    std::string folder;
    std::string old_folder;
};
GameSaves game_saves_folder(const std::string& saves_option, const std::string& identity);

// Replaces `bytes` with the whole file. False (and `bytes` empty) when it cannot be opened, is not
// a regular file, cannot be read in full, or is empty.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// The folder a layout file sits in: `path` before its last '/', or "data" when it has none.
std::string data_folder_of(const std::string& path);

}  // namespace vr
