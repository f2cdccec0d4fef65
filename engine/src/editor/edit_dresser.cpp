// The dresser preview: the selected area dressed with the process-wide tile kit, its items rendered
// once into a picture lying where they would stand in the world, kept in step with the area while it
// is edited, and the dresser's report over the bottom bar.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "editor/area_file.h"
#include "editor/dresser/dress.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/dresser_area.h"
#include "editor/dresser/place_dressed.h"
#include "editor/dresser/tilekit_file.h"
#include "editor/edit_mode.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/world_view.h"
#include "world/current_map.h"
#include "world/current_map_view.h"

namespace vr {

namespace {

constexpr std::int32_t kDressedTicks = 240;
// How the kit reader says that there is no file to read.
constexpr const char* kCannotOpenKit = "tilekit: cannot open ";
// The preview's own map: a number no game map uses, with the items placed this far in, clear of the
// map's edges; the picture's place takes the offset out again.
constexpr std::uint32_t kPreviewMap = 255;
constexpr std::int32_t kPlaceAt = 4096;
// Blank pixels around the items' bounds, in all.
constexpr std::int32_t kPictureMargin = 16;
constexpr std::size_t kReportLineBytes = 256;
constexpr std::uint8_t kReportAlpha = 190;
constexpr std::uint32_t kReportFill = 0xFF000000u;
constexpr std::uint32_t kPassedEdge = 0xFF60C060u;
constexpr std::uint32_t kProblemEdge = 0xFFE06040u;

// One report line, cut as the fixed line buffer cuts it.
template <typename... Args>
std::string report_line(const char* format, Args... args) {
    char line[kReportLineBytes];
    // The arguments go through C varargs, so strings must be passed as c_str(), and sizes need
    // %zu. The result holds at most 255 characters plus the closing zero.
    std::snprintf(line, sizeof line, format, args...);
    return line;
}

const char* yes_no(bool v) {
    return v ? "yes" : "NO";
}

// Doors, posts and jambs count as well as plain walls, so an area whose only wall pieces are
// around an opening still gets its walls reported.
bool any_wall_piece(const DressResult& result) {
    return std::any_of(result.items.begin(), result.items.end(), [](const DressItem& item) {
        return item.role == "wall" || item.role == "post" || item.role == "door" || item.role == "jamb";
    });
}

// Builds the report from general to particular: the verdict, the checks, the counts, then markers,
// warnings and problems. The order matters because dresser_report_panel shows just the first
// lines, while dress_selected logs the whole list.
std::vector<std::string> dress_report(const DressResult& result, std::size_t item_count, bool passed) {
    const DressValidation& v = result.validation;
    std::vector<std::string> lines;
    lines.push_back(report_line("Dresser checks: %s  (%zu items, seed %u)", passed ? "passed" : "PROBLEMS",
                                item_count, static_cast<unsigned>(result.seed)));
    // An area painted without wall cells has nothing to close: saying its walls are closed would
    // promise walls that neither the preview nor the dressed file holds.
    const std::string walls =
        any_wall_piece(result) || v.wall_gaps > 0
            ? report_line("walls closed %s (%d gaps)", yes_no(v.walls_closed), v.wall_gaps)
            : std::string("no walls (paint # cells for them)");
    lines.push_back(report_line("floor covered %s (%d of %d cells uncovered), %s, walkable %s (%d of %d spots)",
                                yes_no(v.floor_covered), v.uncovered_cells, v.floor_cells, walls.c_str(),
                                yes_no(v.walkable), v.reachable, v.positions));
    lines.push_back(report_line("overlaps %d, unsupported %d, entrances %zu", v.overlaps, v.unsupported,
                                result.entrances.size()));
    if (!v.unreachable_pois.empty()) {
        std::string ids = "unreachable markers:";
        for (const std::string& id : v.unreachable_pois) ids += " " + id;
        // The text goes in as an argument to "%s", not as the format, so a percent sign in a
        // marker id is printed as it is.
        lines.push_back(report_line("%s", ids.c_str()));
    }
    for (const PlacedPoi& poi : result.pois) {
        const std::string label = poi.label.empty() ? std::string() : " (" + poi.label + ")";
        lines.push_back(report_line("marker %s: %s%s%s", poi.id.c_str(), poi.placed ? "" : "NOT PLACED ",
                                    poi.prefab.empty() ? "no prefab" : poi.prefab.c_str(), label.c_str()));
    }
    for (const std::string& w : result.warnings) lines.push_back(report_line("warning: %s", w.c_str()));
    for (const std::string& p : v.problems) lines.push_back(report_line("problem: %s", p.c_str()));
    return lines;
}

// The screen box of the placed items' sprites, at scale 1 with the map's own origin.
struct SpriteBounds {
    // The limits start inside out, so the first sprite's edges replace them in the min and max
    // calls. While any is false they are not a box and must not be subtracted.
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    std::int64_t top = std::numeric_limits<std::int64_t>::max();
    std::int64_t right = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    bool any = false;
};

// Joins the boxes of the placed items' frames. An item that is gone, or whose shape or frame is
// not in the data, adds nothing, so the result can stay empty even when ids is not.
SpriteBounds sprite_bounds(const GameData& data, const CurrentMap& map,
                           const std::vector<std::uint16_t>& ids) {
    SpriteBounds b;
    for (const std::uint16_t id : ids) {
        const Item* item = map.get_item(id);
        const Shape* shape = item ? data.shapes.shape(item->shape) : nullptr;
        const ShapeFrame* frame = shape ? shape->frame(item->frame) : nullptr;
        if (!frame) continue;
        // World to screen: x is (x - y) / 4 and y is (x + y) / 8 - z. An item at (4352, 4096) with
        // z 40 lies at screen x 1088 - 1024 = 64 and y 544 + 512 - 40 = 1016, from which the
        // frame's own offset is then taken.
        const std::int64_t sx = item->x / 4 - item->y / 4;
        const std::int64_t top = item->x / 8 + item->y / 8 - item->z - frame->y_offset;
        // The wider side of the frame's origin is used on both sides, so the box also holds the
        // frame if it is mirrored. A frame 40 wide with its origin at 10 gives 30 each way.
        const std::int64_t half = std::max(frame->x_offset, frame->width - frame->x_offset);
        b.left = std::min(b.left, sx - half);
        b.right = std::max(b.right, sx + half);
        b.top = std::min(b.top, top);
        b.bottom = std::max(b.bottom, top + frame->height);
        b.any = true;
    }
    return b;
}

// A picture side: the span with its margin, at most kMaxPreviewSide, even.
std::int32_t picture_side(std::int64_t span) {
    // A span of 101 becomes 117 with the margin and then 116. An even side makes the halving in
    // dress_selected exact. A span over the limit is cropped, evenly on both sides since the
    // camera looks at the middle of the bounds.
    const std::int64_t side = std::min<std::int64_t>(span + kPictureMargin, kMaxPreviewSide);
    return static_cast<std::int32_t>(side - side % 2);
}

}  // namespace

// The area as text, used both as the dresser's input and to tell whether the area has changed
// since. The revision is set to 0 on a copy, so a new revision number alone does not count as an
// edit.
std::string dressing_text(const Area& area) {
    Area copy = area;
    copy.revision = 0;
    return write_area(copy);
}

// The static is built on the first call and lives as long as the process. It holds either the kit
// or the reason why reading it failed.
SharedTileKit& shared_tile_kit() {
    static SharedTileKit shared;
    return shared;
}

// A linear congruential step in 32-bit unsigned arithmetic, where overflow simply wraps. The shift
// drops the low bits, which repeat soonest in such generators. The result lies in 1 to 100000:
// seed 0 gives 12345 >> 8 = 48 and so 49, and seed 1 gives 10655.
std::uint32_t next_dresser_seed(std::uint32_t old) {
    const std::uint32_t step = old * 1103515245u + 12345u;
    return (step >> 8) % 100000u + 1u;
}

// Tells whether a kit is ready, reading it on the first call that has a path. A failure is kept
// and ends later calls at once, so a missing file is not opened again at every frame. An empty
// path is not recorded as a failure.
bool EditMode::ensure_tilekit() {
    SharedTileKit& shared = shared_tile_kit();
    if (shared.kit) return true;
    if (tilekit_path.empty() || !shared.failure.empty()) return false;
    auto kit = std::make_unique<TileKit>();
    std::string error;
    // The kit is read into an object of its own and shared after success, so a half-read kit is
    // never seen by the dresser.
    if (load_tilekit(tilekit_path, *kit, error)) {
        shared.kit = std::move(kit);
        log_line("editor: tile kit %s", tilekit_path.c_str());
        for (const std::string& warning : shared.kit->warnings)
            log_line("editor: %s", warning.c_str());
        return true;
    }
    // An empty failure text means that no attempt has failed yet. A reader that gives no reason
    // therefore gets a text here, or the file would be read again at each call.
    shared.failure = error.empty() ? "no tile kit" : error;
    log_line("editor: no tile kit (%s): Dress is off", shared.failure.c_str());
    return false;
}

// Tells apart three cases: no path to look in, no file at the path, and a file that does not read.
// The second is recognised by the start of the reader's message, so kCannotOpenKit must match that
// wording; otherwise a missing file is reported as unreadable.
std::string EditMode::no_tilekit_text() const {
    const std::string& failure = shared_tile_kit().failure;
    if (tilekit_path.empty()) return "Dress: no tile kit found (no data folder to look in)";
    if (failure.empty() || failure.rfind(kCannotOpenKit, 0) == 0)
        return "Dress: no tile kit found at " + tilekit_path;
    return "Dress: the tile kit " + tilekit_path + " does not read (" + failure + ")";
}

// Builds a complete new preview on the side and puts it in place in the last line. Each early
// return leaves the preview that was there before untouched, and draw_dresser_preview relies on
// this to notice a failed attempt.
void EditMode::dress_selected() {
    const std::int32_t index = doc.find_area(selected_area);
    if (index < 0) {
        show_status("Select an area to dress");
        return;
    }
    if (!ensure_tilekit()) {
        show_status(no_tilekit_text());
        return;
    }
    const Area& area = doc.areas[static_cast<std::size_t>(index)];
    auto preview = std::make_unique<DresserPreview>();
    preview->area_id = area.id;
    preview->seed = area.seed;
    // The dresser reads this text and not the Area itself, and the same text is kept for the later
    // comparison. The picture is thus tied to exactly the input it was made from.
    preview->area_text = dressing_text(area);

    DresserArea read;
    std::string error;
    if (!read_dresser_area(preview->area_text, read, error)) {
        show_status("Dress: " + error);
        return;
    }
    const DressResult result = dress_area(read, *shared_tile_kit().kit, area.seed, DressOptions{1, 1, 1});
    const std::vector<MapRecord> items = dressed_items(result, false);
    preview->item_count = items.size();
    preview->passed = result.validation.ok;
    preview->dressed_text = write_dressed(read, result);
    preview->report = dress_report(result, preview->item_count, preview->passed);
    // What the kit's reading held back stays in view while that kit dresses.
    for (const std::string& warning : shared_tile_kit().kit->warnings)
        preview->report.push_back(report_line("warning: %s", warning.c_str()));
    for (const std::string& line : preview->report)
        log_line("editor: dress %s: %s", area.id.c_str(), line.c_str());

    // The items go into a map that exists just for this call, so the current game map is not
    // touched. The ids in placed mean something in this map alone.
    CurrentMap map(data);
    map.clear(kPreviewMap);
    const std::vector<std::uint16_t> placed = place_dressed_items(map, items, kPlaceAt, kPlaceAt, 0);
    const SpriteBounds b = sprite_bounds(data, map, placed);
    // Without a single drawable sprite the bounds still hold their starting limits, and a picture
    // size worked out from them would be meaningless.
    if (!b.any) {
        show_status("Dress: nothing to place");
        return;
    }

    preview->width = picture_side(b.right - b.left);
    preview->height = picture_side(b.bottom - b.top);
    // The middle of the bounds in screen pixels. The camera looks at it, so it falls in the middle
    // of the picture.
    const std::int64_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    Surface8 surface(preview->width, preview->height);
    surface.fill(0);
    WorldView view(world_view_data(data));
    WorldView::Options options;
    options.camera_is_screen = true;
    options.camera_screen_x = static_cast<std::int32_t>(cx);
    options.camera_screen_y = static_cast<std::int32_t>(cy);
    // The projection turned round, at z 0. For cx 64 and cy 1000 it gives x 4128 and y 3872, and
    // back again (4128 - 3872) / 4 = 64 and (4128 + 3872) / 8 = 1000.
    const ViewPoint camera{static_cast<std::int32_t>(4 * cy + 2 * cx),
                           static_cast<std::int32_t>(4 * cy - 2 * cx), 0};
    view.render(CurrentMapView(map), surface, camera, camera, options);
    preview->pixels.assign(surface.pixels().size(), 0);
    for (std::size_t i = 0; i < preview->pixels.size(); ++i) {
        const std::uint8_t index8 = surface.pixels()[i];
        // Index 0 is what the surface was filled with, so it stands for background and the pixel
        // stays 0, which the drawing skips. A drawn black keeps its full alpha, is therefore not
        // 0, and does show.
        if (index8 == 0) continue;
        const Rgb& c = data.palette8[index8];
        preview->pixels[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    // Moves the picture from the preview map to the area's place. Equal offsets in x and y cancel
    // in screen x but add up in screen y, to 2 * 4096 / 8 = 1024. For an origin of (8192, 4096)
    // the shifts are 1024 across and (12288 - 8192) / 8 = 512 down, before the middle and half the
    // size are applied.
    const std::int64_t ox = read.origin[0], oy = read.origin[1];
    preview->image_x = (ox - oy) / 4 + cx - preview->width / 2;
    preview->image_y = (ox + oy - 2 * kPlaceAt) / 8 + cy - preview->height / 2;

    show_status("Dressed " + area.name + ": " + std::to_string(preview->item_count) + " items, seed " +
                    std::to_string(area.seed) +
                    (preview->passed ? ", checks passed" : ", the dresser found problems (see the report)") +
                    ". Undress: back to the paint",
                kDressedTicks);
    dresser_preview = std::move(preview);
}

// Undressing drops the picture and its report. The document is not involved, since dressing reads
// the area without changing it.
void EditMode::toggle_dress() {
    if (!dresser_preview) {
        dress_selected();
        return;
    }
    dresser_preview.reset();
    show_status("Back to the paint");
}

// The seed is set through the document, then an open preview is dressed again at once so that
// picture and seed agree. The selected area is the one dressed, so a preview that showed another
// area moves over to this one.
void EditMode::new_seed() {
    const std::int32_t index = doc.find_area(selected_area);
    if (index < 0) {
        show_status("Select an area first");
        return;
    }
    const std::uint32_t seed = next_dresser_seed(doc.areas[static_cast<std::size_t>(index)].seed);
    doc.set_area_seed(selected_area, seed);
    if (dresser_preview)
        dress_selected();
    else
        show_status("Seed " + std::to_string(seed));
}

// The seed is compared first because that is cheap; the area is written out as text just when the
// seeds agree. Without a preview there is nothing that could be stale.
bool EditMode::preview_stale(const Area& area) const {
    if (!dresser_preview) return false;
    return area.seed != dresser_preview->seed || dressing_text(area) != dresser_preview->area_text;
}

// Keeps the preview in step with the document, then copies its picture to the canvas. A preview
// whose area has been deleted is dropped here. One on another layer is kept but not drawn, so it
// is back when that layer is chosen again.
void EditMode::draw_dresser_preview(RgbCanvas& canvas) {
    if (!dresser_preview) return;
    const std::int32_t index = doc.find_area(dresser_preview->area_id);
    if (index < 0) {
        dresser_preview.reset();
        return;
    }
    const Area& area = doc.areas[static_cast<std::size_t>(index)];
    // This return comes before the comparison, so an area edited while its layer is out of view is
    // dressed again when the layer is next shown.
    if (area.layer != current_layer) return;
    const std::string text = dressing_text(area);
    DresserPreview* shown = dresser_preview.get();
    if (area.seed != shown->seed || text != shown->area_text) {
        // A drag changes the area at every motion; it is dressed again once the drag is over.
        if (drag != DragMode::none) return;
        // A seed and text that could not be dressed are remembered, so the same failure is not
        // repeated, with its status message, at every frame. The next edit makes them differ and
        // allows another attempt.
        if (area.seed != shown->failed_seed || text != shown->failed_text) {
            // dress_selected works on the selected area, which need not be the one in the preview.
            // The previewed area is selected for the call and the user's selection put back
            // afterwards.
            const std::string kept = selected_area;
            selected_area = area.id;
            dress_selected();
            selected_area = kept;
            if (!dresser_preview) return;
            // An unchanged pointer means that the attempt returned early. A new preview cannot
            // have the same address, because it is allocated while the old one still exists. After
            // a failure the older picture goes on being drawn.
            if (dresser_preview.get() == shown) {
                shown->failed_seed = area.seed;
                shown->failed_text = text;
            }
        }
    }
    const DresserPreview& p = *dresser_preview;
    // The loops below index pixels by width and height, so a buffer of another size must not get
    // past this point.
    if (p.pixels.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height)) return;
    // World pixels per view pixel, a power of two: zoom 1 gives 2, half size, and zoom -1 gives
    // 0.5, double size.
    const double s = std::ldexp(1.0, zoom);
    const double half_w = view_w * 0.5, half_h = view_h * 0.5;
    // Clamps while the value is still a double, because converting one that does not fit into 32
    // bits is undefined. A picture far from the camera at a close zoom could give such a value.
    const auto clamp_to = [](double v, std::int32_t lo, std::int32_t hi) {
        return static_cast<std::int32_t>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    // The picture's edges in view pixels: with image_x 300, cam_x 100, a scale of 2 and a view 640
    // wide, the left edge is 200 / 2 + 320 = 420. Rows are clamped to the work band instead of the
    // view, which keeps the picture off the bars.
    const std::int32_t x0 = clamp_to(std::floor((p.image_x - cam_x) / s + half_w), 0, view_w);
    const std::int32_t x1 = clamp_to(std::ceil((p.image_x + p.width - cam_x) / s + half_w), 0, view_w);
    const std::int32_t y0 = clamp_to(std::floor((p.image_y - cam_y) / s + half_h), work_top, work_bottom);
    const std::int32_t y1 =
        clamp_to(std::ceil((p.image_y + p.height - cam_y) / s + half_h), work_top, work_bottom);
    const std::span<std::uint32_t> out = canvas.pixels();
    for (std::int32_t row = y0; row < y1 && row < canvas.height(); ++row) {
        // Works back from the view pixel to the picture row under it, so the result has no holes
        // at any zoom. The edges were rounded outward, so the first or last row and column can
        // fall just outside the picture, and the range checks skip them.
        const std::int64_t pr = static_cast<std::int64_t>(std::floor((row - half_h) * s + cam_y)) - p.image_y;
        if (pr < 0 || pr >= p.height) continue;
        for (std::int32_t column = x0; column < x1 && column < canvas.width(); ++column) {
            const std::int64_t pc =
                static_cast<std::int64_t>(std::floor((column - half_w) * s + cam_x)) - p.image_x;
            if (pc < 0 || pc >= p.width) continue;
            const std::uint32_t pixel = p.pixels[static_cast<std::size_t>(pr * p.width + pc)];
            if (pixel != 0)
                out[static_cast<std::size_t>(row) * static_cast<std::size_t>(canvas.width()) +
                    static_cast<std::size_t>(column)] = pixel;
        }
    }
}

// Measures the report box and cuts its lines to fit, without drawing. A preview must exist, and
// the layout must have run, since work_bottom and panel_left come from it.
DresserReportPanel EditMode::dresser_report_panel() const {
    const std::vector<std::string>& report = dresser_preview->report;
    const std::int32_t u = ui_scale;
    const Font& font = ui_font();
    const std::int32_t glyph = font.line_spacing();
    DresserReportPanel panel;
    panel.line_height = u * (glyph + 3);
    const std::size_t shown = std::min(report.size(), kReportPanelLines);
    const std::int32_t available = (areas_panel ? panel_left : view_w) - 12 * u;
    std::int32_t widest = 0;
    // The 10 units are padding, 5 on either side of the text. The cutting loop below uses the same
    // sum, so lines are shortened just when the box was limited by the available width.
    for (std::size_t j = 0; j < shown; ++j) widest = std::max(widest, u * (font.text_width(report[j]) + 10));
    panel.w = std::min(available, widest);
    panel.h = static_cast<std::int32_t>(shown) * panel.line_height + 6 * u;
    // The rest of the report is counted on one extra line: with 3 lines over, it reads "... 3 more
    // in the log". The box grows by that line, which draw_dresser_report puts under the last one
    // shown.
    if (report.size() > shown) {
        panel.more = "... " + std::to_string(report.size() - shown) + " more in the log";
        panel.h += panel.line_height;
    }
    panel.x = 4 * u;
    // The box is placed by its lower edge, a text line and 8 units above the bottom bar, so a
    // longer report grows upward.
    panel.y = work_bottom - u * (glyph + 8) - panel.h;
    for (std::size_t j = 0; j < shown; ++j) {
        std::string line = report[j];
        while (!line.empty() && u * (font.text_width(line) + 10) > panel.w) line.pop_back();
        panel.lines.push_back(std::move(line));
    }
    return panel;
}

// Drawn over the map while a preview exists, but not while a dialog or the help is open. The edge
// colour follows the validation's verdict, so warnings alone do not change it.
void EditMode::draw_dresser_report(RgbCanvas& canvas) {
    if (!dresser_preview || dialog || help_shown || dresser_preview->report.empty()) return;
    const DresserReportPanel panel = dresser_report_panel();
    const std::int32_t u = ui_scale;
    canvas.blend_rect(panel.x, panel.y, panel.w, panel.h, kReportFill, kReportAlpha);
    const std::uint32_t edge = dresser_preview->passed ? kPassedEdge : kProblemEdge;
    // The last column and row inside the box, hence the minus one: a box at x 8 that is 100 wide
    // ends at 107.
    const std::int32_t right = panel.x + panel.w - 1, bottom = panel.y + panel.h - 1;
    canvas.draw_line(panel.x, panel.y, right, panel.y, edge);
    canvas.draw_line(panel.x, bottom, right, bottom, edge);
    canvas.draw_line(panel.x, panel.y, panel.x, bottom, edge);
    canvas.draw_line(right, panel.y, right, bottom, edge);
    // The box starts at 4 units, so 9 leaves the 5 units of left padding counted in its width. The
    // 3 units on top are half of the 6 added to its height.
    const std::int32_t text_x = 9 * u, text_y = panel.y + 3 * u;
    for (std::size_t j = 0; j < panel.lines.size(); ++j)
        canvas.draw_text(ui_font(), text_x, text_y + static_cast<std::int32_t>(j) * panel.line_height,
                         panel.lines[j], u);
    if (!panel.more.empty())
        canvas.draw_text(ui_font(), text_x,
                         text_y + static_cast<std::int32_t>(panel.lines.size()) * panel.line_height,
                         panel.more, u);
}

}  // namespace vr
