#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// Where the engine's own files live: the program's folder, the places its data files are looked up
// in, the settings file, the saves folder, and whole-file reading. Plain functions without state.

// The program's folder as SDL reports it (trailing '/' and '\' removed while the path is longer than
// one character), else `argv0` up to its last '/', else "". SDL need not be running.
std::string program_folder(const char* argv0);
// The same rule with the base path given (null for none); the base path is not released here.
std::string program_folder_of(const char* base_path, std::string_view argv0);

// What the data files are looked up by: the program's folder ("" when unknown) and the --data folder
// ("" when not given).
struct DataPlaces {
    std::string program_dir;
    std::string data_option;
};

// The folder edits are saved to while no layout file exists yet: the --data folder; else the
// program's own "data" folder when it is a writable folder (a build links it to the source tree's
// engine/data, so edits outlive the build folder and every build sees them); else <home>/.voren/data
// (a program copied elsewhere has no data folder of its own); else "data" in the working folder.
std::string edit_data_folder(const DataPlaces& places);

// The folders data files are looked up in, in order: the --data folder when given;
// <program_dir>/data and <program_dir>/../../data (only when the program folder is known); data and
// engine/data under the working folder; last the edit folder when it is none of these, so that what
// was saved there is found again.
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

// The SoundFont "soundfont/u8_gm.sf2" when found, else "".
std::string default_soundfont_path(const DataPlaces& places);

// The user's home folder: $HOME, or "" when it is unset or empty. An empty HOME counts as unset, so
// that nothing is ever placed at the file-system root.
std::string home_folder();

// The settings file used without --config: <home>/.voren/voren.cfg, or "voren.cfg" in the working
// folder without a home folder.
std::string settings_file_path();

// The saves folder: a non-empty `saves_option` as given; else <home>/.voren/saves, creating
// <home>/.voren (mode 0755, failures ignored; the saves folder itself is left to saving); else
// "saves" in the working folder.
std::string saves_folder(const std::string& saves_option);

// Replaces `bytes` with the whole file. False (and `bytes` empty) when it cannot be opened, is not
// a regular file, cannot be read in full, or is empty.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// The folder a layout file sits in: `path` before its last '/', or "data" when it has none.
std::string data_folder_of(const std::string& path);

}  // namespace vr
