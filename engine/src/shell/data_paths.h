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

// The places to look for data file `name` (a path relative to the data folder), in order:
// <program_dir>/data/<name> and <program_dir>/../../data/<name> (only when `program_dir` is not
// empty), then data/<name> and engine/data/<name> under the working folder.
std::vector<std::string> data_file_candidates(const std::string& program_dir, std::string_view name);

// The first candidate that opens for reading as a regular file; "" when none does.
std::string find_data_file(const std::string& program_dir, std::string_view name);

// The first candidate of "atlas_layout.json" that opens; when none does, the first candidate anyway
// (the file the atlas would be saved to).
std::string default_atlas_layout_path(const std::string& program_dir);

// The SoundFont "soundfont/u8_gm.sf2" when found, else "".
std::string default_soundfont_path(const std::string& program_dir);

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
