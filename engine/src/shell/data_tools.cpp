#include <cstdio>

#include "shell/one_shot_tools.h"

namespace vr {

// The layout, atlas and sound tools need the atlas and audio libraries; until those exist each
// says so and fails, rather than ending as if it had written its file.
std::optional<int> run_data_tool(const GameData&, const RunOptions& options, const std::string&) {
    const char* tool = nullptr;
    if (!options.atlas_layout_out.empty())
        tool = "--write-atlas-layout";
    else if (!options.world_layout_out.empty())
        tool = "--write-world-layout";
    else if (!options.export_atlas.empty())
        tool = "--export-atlas";
    else if (!options.export_sound.empty())
        tool = "--export-sound";
    if (!tool) return std::nullopt;
    std::fprintf(stderr, "%s: this tool is not built yet\n", tool);
    return 1;
}

}  // namespace vr
