#pragma once
// The editor's preview of a dressed area: the dresser's items rendered once into a picture that lies
// over the area in the editor's view, the dresser's report, and the process-wide tile kit it dresses
// with.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/area.h"
#include "editor/dresser/tile_kit.h"

namespace vr {

// One dressed area as the editor shows it.
struct DresserPreview {
    std::string area_id;
    std::uint32_t seed = 0;  // the area's seed when it was dressed
    std::string area_text;   // the area's file text when it was dressed, with revision 0
    // The picture's top-left corner in view units (zoom 0 screen coordinates of the world).
    std::int64_t image_x = 0, image_y = 0;
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // width x height 0xAARRGGBB row by row; 0 is transparent
    std::size_t item_count = 0;         // the items in the picture
    bool passed = false;                // the dresser's checks passed
    std::vector<std::string> report;    // the lines of the report panel, each also logged
    std::string dressed_text;           // the dresser's "voren-dressed" text of the result
    bool stored = false;                // a save has put dressed_text beside the stored area
    // The area as a redress of this stale preview last failed, so that the same state is not dressed
    // and logged again every frame.
    std::uint32_t failed_seed = 0;
    std::string failed_text;
};

// The report panel of a preview as the editor's frame lays it out: its box in frame pixels, the first
// report lines, each shortened from its end until it fits, the note on the lines left to the log
// (empty when every line is shown) and the distance between lines.
struct DresserReportPanel {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::vector<std::string> lines;
    std::string more;
    std::int32_t line_height = 0;
};

// The tile kit every editor of the process dresses with. It is loaded at most once: after a failed
// load the failure text stays and no load is tried again until the process ends.
struct SharedTileKit {
    std::unique_ptr<TileKit> kit;  // none until loaded
    std::string failure;           // empty until a load failed
};
SharedTileKit& shared_tile_kit();

// The area's file text as the dresser reads it, with revision 0: a save changes the stored revision
// but not the dressing, so it leaves a preview current.
std::string dressing_text(const Area& area);

// The dresser seed that follows `old`: a step of the classic linear congruential generator, cut to
// 1..100000, so never 0.
std::uint32_t next_dresser_seed(std::uint32_t old);

// Report lines the panel shows; the rest are counted below them ("... N more in the log").
inline constexpr std::size_t kReportPanelLines = 9;
// The largest preview picture, per side, in pixels.
inline constexpr std::int32_t kMaxPreviewSide = 4096;

}  // namespace vr
