#include <cstdio>

#include "shell/data_paths.h"
#include "shell/one_shot_tools.h"

namespace vr {

// The layout and atlas tools need the atlas library; until that exists each says so and fails,
// rather than ending as if it had written its file.
std::optional<int> run_data_tool(const GameData& game_data, const RunOptions& options, const std::string&,
                                 const std::string& program_dir) {
    const char* tool = nullptr;
    if (!options.atlas_layout_out.empty())
        tool = "--write-atlas-layout";
    else if (!options.world_layout_out.empty())
        tool = "--write-world-layout";
    else if (!options.export_atlas.empty())
        tool = "--export-atlas";
    else if (!options.export_sound.empty())
        return run_export_sound(game_data, options.export_sound,
                                options.soundfont.empty() ? default_soundfont_path(program_dir) : options.soundfont);
    if (!tool) return std::nullopt;
    std::fprintf(stderr, "%s: this tool is not built yet\n", tool);
    return 1;
}

}  // namespace vr
