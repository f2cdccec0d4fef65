#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "shell/data_paths.h"
#include "shell/run_options.h"

namespace vr {

class GameData;

// `--write-known-table FILE`: writes the known-copies table of the loaded game folder to FILE
// (through a temporary file and a rename, so a failure leaves an existing FILE as it was). Logs "wrote %s"
// and gives 0, or logs "Could not save FILE: REASON" and gives 1.
int run_write_known_table(const GameData& game_data, const std::string& file);

// `--write-atlas-layout FILE`: derives the atlas layout from the game data and writes it to FILE
// (through a temporary file and a rename). Logs "wrote FILE: N groups, K placed from data" and gives 0, or
// "Could not save FILE: REASON" and gives 1.
int run_write_atlas_layout(const GameData& game_data, const std::string& file);

// `--write-world-layout FILE`: derives the stitched world layout (with map_links.json from the data
// folders, when there is one) and merges it into FILE: the groups and the stitched keys are replaced,
// while the areas, the revision and every other member stay. A FILE that opens but does not read is
// replaced by a fresh document after "FILE: ERROR (not merged)", its old bytes first copied to
// "FILE.bak". Logs each "layout check: ..." problem and "wrote FILE: N groups (per layer L:n ...), S
// seams, T teleport links, V variants, P problems". Gives 1 when FILE (or the backup) cannot be
// written, which leaves the old FILE whole, when FILE was replaced without being merged (after a line
// saying so), or when there were problems; else 0.
int run_write_world_layout(const GameData& game_data, const std::string& file,
                           const DataPlaces& places);

// `--export-atlas FILE`: the atlas of the layout at `atlas_layout_path` (derived when it does not read)
// as one PNG at 1 / 2^shift of the native size, with outlines and labels unless `plain`. Logs
// "exported FILE" and gives 0, or "could not export FILE" and gives 1.
int run_export_atlas(const GameData& game_data, const std::string& atlas_layout_path, const std::string& file,
                     std::int32_t shift, bool plain);

// The tools that run after the engine's data files: the first of --write-atlas-layout,
// --write-world-layout, --export-atlas and --export-sound that was given runs, and its exit code is
// returned; nothing when none was given. `atlas_layout_path` is start-up's atlas layout, and
// `places` finds the default SoundFont.
std::optional<int> run_data_tool(const GameData& game_data, const RunOptions& options,
                                 const std::string& atlas_layout_path, const DataPlaces& places);

// `--export-sound SPEC`: "N:FILE" writes sound effect N of SOUND.FLX as a mono WAV at the sound's
// rate; "mT:SECS:FILE" (or "mT:FILE", 30 s) renders SECS seconds of music track T through the
// SoundFont at `soundfont` as a 22050 Hz stereo WAV. The exit code: 0 only when the file was written;
// a file that cannot be written logs "sound: Could not save FILE: REASON" (or "music: ...").
int run_export_sound(const GameData& game_data, const std::string& spec, const std::string& soundfont);

}  // namespace vr
