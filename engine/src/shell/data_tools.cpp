/*
 * Runs at most one tool per call and turns its outcome into a process exit code. `run_data_tool`
 * tests the output options in a fixed order and the first non-empty one wins, so a second one
 * given with it is ignored. The two tools defined here log one line for success or failure and
 * return 0 or 1, while the codes of the other two are passed on unchanged.
 */
#include <algorithm>

#include "atlas/atlas_derivation.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"
#include "layout/atlas_layout_file.h"
#include "shell/data_paths.h"
#include "shell/map_viewer.h"
#include "shell/one_shot_tools.h"

namespace vr {

int run_write_atlas_layout(const GameData& game_data, const std::string& file) {
    const AtlasLayout layout = generate_atlas_layout(game_data);
    std::string error;
    // `error` carries the reason from the save to the log line. The finished text goes through
    // "%s", so a percent sign in the file name is not read as a format.
    if (!save_atlas_layout(layout, file, &error)) {
        log_line("%s", could_not_save(file, error).c_str());
        return 1;
    }
    const auto from_data =
        std::count_if(layout.groups.begin(), layout.groups.end(), [](const MapGroup& g) { return g.from_data; });
    log_line("wrote %s: %zu groups, %d placed from data", file.c_str(), layout.groups.size(),
             static_cast<int>(from_data));
    return 0;
}

int run_export_atlas(const GameData& game_data, const std::string& atlas_layout_path, const std::string& file,
                     std::int32_t shift, bool plain) {
    // The viewer exists for this one export, and its layout path is set before `atlas_view()` is
    // asked for.
    MapViewer viewer(game_data);
    viewer.atlas_layout_path = atlas_layout_path;
    const bool written = viewer.atlas_view().export_image(file, shift, plain);
    log_line("%s %s", written ? "exported" : "could not export", file.c_str());
    return written ? 0 : 1;
}

// The one-shot tool the options name, if any, and its exit code.
std::optional<int> run_data_tool(const GameData& game_data, const RunOptions& options,
                                 const std::string& atlas_layout_path, const DataPlaces& places) {
    if (!options.atlas_layout_out.empty())
        return run_write_atlas_layout(game_data, options.atlas_layout_out);
    if (!options.world_layout_out.empty())
        return run_write_world_layout(game_data, options.world_layout_out, places);
    if (!options.export_atlas.empty())
        return run_export_atlas(game_data, atlas_layout_path, options.export_atlas, options.export_scale,
                                options.export_plain);
    if (!options.export_sound.empty())
        return run_export_sound(game_data, options.export_sound,
                                options.soundfont.empty() ? default_soundfont_path(places) : options.soundfont);
    // Empty means that no tool was asked for, which differs from 0, a tool that succeeded.
    return std::nullopt;
}

}  // namespace vr
