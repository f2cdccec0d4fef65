// The atlas view's state: its layout, the mapping between the canvas and the world, and its input.
#include "atlas/atlas_view.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "atlas/atlas_derivation.h"
#include "gamedata/file_write.h"
#include "gamedata/log_line.h"
#include "gamedata/write_failure.h"
#include "layout/atlas_layout_file.h"

namespace vr {

namespace {

// Input numbers shared with the program's input events.
constexpr std::int32_t kKeyDown = 0, kKeyUp = 1, kPointerMove = 2, kButtonDown = 3, kButtonUp = 4, kWheel = 5;
// These start at 256, above the character codes that key_down compares with in the same field.
constexpr std::int32_t kUp = 256, kDown = 257, kLeft = 258, kRight = 259, kPageUp = 260, kPageDown = 261,
                       kHome = 262;
// Bits of one mask, tested with &, so they may be set together.
constexpr std::int32_t kShift = 1, kCtrl = 2;
constexpr std::int32_t kLeftButton = 1, kRightButton = 3;

// A pointer that moved at most this far (game pixels, |dx| + |dy|) since the press still clicks.
constexpr std::int32_t kClickSlack = 2;
// Room above a group's box for tall items.
constexpr std::int64_t kTallItems = 160;
// The widest and tallest box, in canvas pixels, that fit_all still fits at a zoom.
constexpr std::int64_t kFitWidth = 625, kFitHeight = 361;
// The zoom for a layout that has nothing to show.
constexpr std::int32_t kFitNothingZoom = 6;
// Canvas pixels per tick; tick scales them by the zoom.
constexpr std::int64_t kPanSlow = 8, kPanFast = 32;

// How long a message stays, counted in calls of tick.
constexpr std::int32_t kLayerTicks = 60, kRegenerateTicks = 90, kMessageTicks = 120;
constexpr const char* kWorldFileMessage =
    "the stitched world layout is edited in the editor (--edit / ?edit) or regenerated with --write-world-layout";

constexpr std::size_t kTextFont = 6;

// Widens `into` to hold `box`; the first box is taken as it is.
void join(std::optional<ScreenBox>& into, const ScreenBox& box) {
    if (!into) {
        into = box;
        return;
    }
    into->left = std::min(into->left, box.left);
    into->top = std::min(into->top, box.top);
    into->right = std::max(into->right, box.right);
    into->bottom = std::max(into->bottom, box.bottom);
}

}  // namespace

// The footprints are gathered once here and serve drawing, picking and bounds alike. The layout
// comes with set_layout_file.
AtlasView::AtlasView(const GameData& game_data, const std::vector<Font>& fonts)
    : m_game_data(game_data), m_fonts(fonts), m_tiles(game_data), m_footprints(all_map_footprints(game_data)) {}

// Falls back to the first font and then to an empty one, so callers need no check.
const Font& AtlasView::text_font() const {
    if (m_fonts.size() > kTextFont) return m_fonts[kTextFont];
    if (!m_fonts.empty()) return m_fonts[0];
    return m_empty_font;
}

// Null for a map without a footprint; the callers then skip that map.
const MapFootprint* AtlasView::footprint(std::uint32_t map) const {
    for (const MapFootprint& f : m_footprints)
        if (f.map == map) return &f;
    return nullptr;
}

// Null means that nothing of the map is hidden. The pointer leads into m_hidden, which
// refresh_hidden replaces, so it must not be kept across a change of layout.
const ChunkMask* AtlasView::hidden_mask(std::uint32_t map) const {
    for (const HiddenChunks& h : m_hidden)
        if (h.map == map) return &h.mask;
    return nullptr;
}

// Ends with a layout in either case: the file's if it loads, otherwise one derived from the game
// data, with the load error added to the status.
void AtlasView::set_layout_file(const std::string& path, const std::string& save_path) {
    m_path = path;
    m_save_path = save_path.empty() ? path : save_path;
    std::string error;
    AtlasLayout loaded;
    // Loading into a local keeps a half-read file out of m_layout.
    if (!path.empty() && load_atlas_layout(loaded, path, error)) {
        m_layout = std::move(loaded);
        m_status = "layout " + path;
    } else {
        m_layout = generate_atlas_layout(m_game_data);
        m_status = "layout derived from the data";
        if (!path.empty()) m_status += " (" + error + ")";
    }
    // The whole text is searched: a marker may lie anywhere in it.
    m_world_file = false;
    // The file is read a second time as plain text, whether or not it loaded as a layout. Either
    // marker bars saving and regenerating from this view, so that a file with more than groups is
    // not overwritten.
    std::string text, ignored;
    if (!path.empty() && read_layout_text(path, text, ignored))
        m_world_file = text.find("\"voren-world-layout\"") != std::string::npos ||
                       text.find("\"seams\"") != std::string::npos;
    // One group off layer 0 is enough to switch the view to showing a single layer at a time.
    m_layered = std::any_of(m_layout.groups.begin(), m_layout.groups.end(),
                            [](const MapGroup& g) { return g.layer != 0; });
    m_layer = 0;
    log_line("atlas: %s, %zu groups%s", m_status.c_str(), m_layout.groups.size(),
             m_layered ? " on layers" : "");
    refresh_hidden();
}

// Has to run after a change of the groups or their offsets: the masks come from the layout, and
// both pick and the tiles use them.
void AtlasView::refresh_hidden() {
    m_hidden = hidden_chunks(m_layout, m_footprints);
    std::set<std::uint32_t> maps;
    for (const MapGroup& g : m_layout.groups) maps.insert(g.maps.begin(), g.maps.end());
    for (std::uint32_t map : maps) {
        const ChunkMask* mask = hidden_mask(map);
        // Maps without a mask are passed an empty one, which replaces whatever mask an earlier
        // layout gave them.
        m_tiles.set_footprint(map, mask ? *mask : ChunkMask{});
    }
}

std::optional<ScreenBox> AtlasView::group_bounds(const MapGroup& group) const {
    std::optional<ScreenBox> box;
    for (std::uint32_t map : group.maps) {
        const MapFootprint* f = footprint(map);
        if (!f) continue;
        const std::int64_t x0 = std::int64_t{f->min_cx} * 512 + group.dx, y0 = std::int64_t{f->min_cy} * 512 + group.dy;
        const std::int64_t x1 = std::int64_t{f->max_cx} * 512 + 512 + group.dx;
        const std::int64_t y1 = std::int64_t{f->max_cy} * 512 + 512 + group.dy;
        // The projection turns the rectangle into a diamond: its left tip is (x0, y1), its top
        // (x0, y0), its right (x1, y0) and its bottom (x1, y1). Chunk 0,0 without an offset gives
        // left -128, top -160, right 128 and bottom 128.
        join(box, {(x0 - y1) / 4, (x0 + y0) / 8 - kTallItems, (x1 - y0) / 4, (x1 + y1) / 8});
    }
    return box;
}

// The joint box of the groups in the viewed layer, in full-scale pixels, each widened by the
// margin. It is empty if none of them has a footprint.
std::optional<ScreenBox> AtlasView::view_bounds(std::int64_t margin) const {
    std::optional<ScreenBox> all;
    for (const MapGroup& g : m_layout.groups) {
        if (!in_view_layer(g)) continue;
        const std::optional<ScreenBox> b = group_bounds(g);
        if (!b) continue;
        join(all, {b->left - margin, b->top - margin, b->right + margin, b->bottom + margin});
    }
    return all;
}

void AtlasView::fit_all() {
    const std::optional<ScreenBox> all = view_bounds(0);
    if (!all) {
        set_centre(0, 0);
        m_zoom = kFitNothingZoom;
        return;
    }
    set_centre((all->left + all->right) / 2, (all->top + all->bottom) / 2);
    const std::int64_t w = all->right - all->left, h = all->bottom - all->top;
    m_zoom = max_zoom;
    // Takes the closest zoom at which both sides fit, or max_zoom if none does. A box of 2000 by
    // 1000 is too wide for 625 and 1250 but fits 2500 by 1444, so the zoom is 2.
    for (std::int32_t s = 0; s < max_zoom; ++s)
        if (w < kFitWidth << s && h < kFitHeight << s) {
            m_zoom = s;
            break;
        }
}

void AtlasView::centre_on(std::uint32_t map, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t zoom) {
    m_zoom = std::clamp(zoom, 0, max_zoom);
    const std::int32_t g = m_layout.group_of_map(map);
    if (g < 0) {
        // A map outside the layout shows the whole atlas instead, and fit_all then replaces the
        // zoom set above.
        fit_all();
        return;
    }
    const MapGroup& group = m_layout.groups[static_cast<std::size_t>(g)];
    // The view switches to the map's layer, as the map would otherwise not be drawn.
    m_layer = group.layer;
    const std::int64_t dx = group.dx, dy = group.dy;
    // The projection used by draw_marker, so the given point lands in the middle of the canvas.
    set_centre(x / 4 + (dx - dy) / 4 - y / 4, x / 8 + y / 8 + (dx + dy) / 8 - z);
}

// Zooms about the canvas point (cx, cy): the full-scale point beneath it stays put. For a point
// 100 pixels right of the middle, going from zoom 3 to 2 moves the centre by 800 - 400 = 400. At
// the limits of the zoom nothing moves.
void AtlasView::zoom_at(std::int32_t zoom, std::int32_t cx, std::int32_t cy) {
    zoom = std::clamp(zoom, 0, max_zoom);
    const std::int64_t ox = std::int64_t{cx} - width / 2, oy = std::int64_t{cy} - height / 2;
    m_centre_x += ox * (std::int64_t{1} << m_zoom) - ox * (std::int64_t{1} << zoom);
    m_centre_y += oy * (std::int64_t{1} << m_zoom) - oy * (std::int64_t{1} << zoom);
    m_zoom = zoom;
}

// Finds the map under a full-scale point. Groups and maps are walked backwards, the reverse of the
// order in which placements lists them for the tiles, and the first occupied, visible chunk wins.
std::optional<AtlasPick> AtlasView::pick(std::int64_t nx, std::int64_t ny) const {
    for (std::size_t gi = m_layout.groups.size(); gi-- > 0;) {
        const MapGroup& g = m_layout.groups[gi];
        if (!in_view_layer(g)) continue;
        const std::int64_t u = ny - (std::int64_t{g.dx} + g.dy) / 8;
        const std::int64_t v = nx - (std::int64_t{g.dx} - g.dy) / 4;
        for (std::size_t mi = g.maps.size(); mi-- > 0;) {
            const std::uint32_t map = g.maps[mi];
            const MapFootprint* f = footprint(map);
            if (!f) continue;
            const ChunkMask* hidden = hidden_mask(map);
            // One point on the screen matches a different world position at each height, so the
            // map's median height is tried first and then three fixed ones.
            for (std::int64_t z : {std::int64_t{f->median_z}, std::int64_t{0}, std::int64_t{48}, std::int64_t{96}}) {
                // Inverts the projection: x - y = 4v and x + y = 8(u + z). For u = 192, v = 128
                // and z = 0 this gives x = 1024 and y = 512.
                const std::int64_t x = 2 * v + 4 * (u + z), y = 4 * (u + z) - 2 * v;
                // Has to come before the division, which rounds towards zero and would put -100
                // into chunk 0. The upper limit keeps chunk numbers at 63 or below.
                if (x < 0 || y < 0 || x > 32767 || y > 32767) continue;
                const auto cx = static_cast<std::int32_t>(x / 512), cy = static_cast<std::int32_t>(y / 512);
                if (!f->occupied_at(cx, cy)) continue;
                // The mask has one row per cy with one bit per cx. A hidden chunk does not end the
                // search: other heights and maps are still tried.
                if (hidden && ((*hidden)[static_cast<std::size_t>(cy)] >> cx & 1)) continue;
                return AtlasPick{static_cast<std::int32_t>(gi), map, static_cast<std::int32_t>(x),
                                 static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
            }
        }
    }
    return std::nullopt;
}

// Hands a click's result out once; the next call is empty until another click hits.
std::optional<AtlasPick> AtlasView::take_pick() {
    std::optional<AtlasPick> out = m_pick;
    m_pick.reset();
    return out;
}

void AtlasView::set_message(std::string text, std::int32_t ticks) {
    m_message = std::move(text);
    m_message_ticks = ticks;
}

std::int32_t AtlasView::tick() {
    // Scaling by the zoom keeps the speed on the canvas constant: the slow step at zoom 3 is 8 * 8
    // = 64 full-scale pixels.
    const std::int64_t step = (m_fast ? kPanFast : kPanSlow) << m_zoom;
    if (m_up) m_centre_y -= step;
    if (m_down) m_centre_y += step;
    if (m_left) m_centre_x -= step;
    if (m_right) m_centre_x += step;
    if (m_message_ticks > 0) --m_message_ticks;
    return m_message_ticks;
}

// A press starts a drag, moves either pan the view or shift the grabbed group, and the release
// goes to end_drag, which tells a click from a move.
void AtlasView::handle_event(const AtlasInput& e) {
    // The full-scale point of a game-pixel position.
    auto full_x = [&](std::int32_t px) { return (2 * std::int64_t{px} - width / 2) * (std::int64_t{1} << m_zoom) + m_centre_x; };
    auto full_y = [&](std::int32_t py) { return (2 * std::int64_t{py} - height / 2) * (std::int64_t{1} << m_zoom) + m_centre_y; };
    switch (e.type) {
    case kKeyDown:
        key_down(e);
        break;
    case kKeyUp:
        if (e.key == kUp) m_up = false;
        if (e.key == kDown) m_down = false;
        if (e.key == kLeft) m_left = false;
        if (e.key == kRight) m_right = false;
        m_fast = (e.mods & kShift) != 0;
        break;
    case kPointerMove: {
        pointer_x = e.x;
        pointer_y = e.y;
        if (!m_dragging) break;
        // Once set, this stays set until the next press, so coming back to the starting point does
        // not turn a drag into a click. A move of 2 across and 1 down makes 3 and already counts.
        if (std::abs(e.x - m_press_x) + std::abs(e.y - m_press_y) > kClickSlack) m_moved = true;
        const std::int64_t ex = 2 * std::int64_t{e.x - m_last_x} << m_zoom;
        const std::int64_t ey = 2 * std::int64_t{e.y - m_last_y} << m_zoom;
        m_last_x = e.x;
        m_last_y = e.y;
        if (m_grabbed < 0) {
            // The centre goes against the pointer, so that the atlas follows it.
            m_centre_x -= ex;
            m_centre_y -= ey;
        } else {
            MapGroup& g = m_layout.groups[static_cast<std::size_t>(m_grabbed)];
            // The inverse projection for a shift: dx - dy changes by 4 * ex and dx + dy by 8 * ey,
            // so the group follows the pointer. Moving 8 full-scale pixels right adds 16 to dx and
            // takes 16 from dy.
            g.dx = static_cast<std::int32_t>(g.dx + 4 * ey + 2 * ex);
            g.dy = static_cast<std::int32_t>(g.dy + 4 * ey - 2 * ex);
        }
        break;
    }
    case kButtonDown: {
        pointer_x = e.x;
        pointer_y = e.y;
        m_dragging = true;
        m_moved = false;
        m_press_x = m_last_x = e.x;
        m_press_y = m_last_y = e.y;
        m_grabbed = -1;
        m_drag_button = e.button;
        const bool grab = e.button == kRightButton || (e.button == kLeftButton && (e.mods & kCtrl));
        // A right press beside the groups starts no drag at all, while a left press with Ctrl
        // there still pans.
        if (grab) {
            if (const std::optional<AtlasPick> hit = pick(full_x(e.x), full_y(e.y)))
                m_grabbed = hit->group;
            else if (e.button != kLeftButton)
                m_dragging = false;
        }
        break;
    }
    case kButtonUp:
        pointer_x = e.x;
        pointer_y = e.y;
        if (m_dragging) end_drag(e);
        break;
    case kWheel:
        // The doubled pointer position is its canvas position, so zooming keeps the spot under the
        // pointer.
        if (e.wheel > 0) zoom_at(m_zoom - 1, 2 * pointer_x, 2 * pointer_y);
        if (e.wheel < 0) zoom_at(m_zoom + 1, 2 * pointer_x, 2 * pointer_y);
        break;
    default:
        break;
    }
}

void AtlasView::end_drag(const AtlasInput& e) {
    m_dragging = false;
    if (m_grabbed >= 0 && m_moved) {
        MapGroup& g = m_layout.groups[static_cast<std::size_t>(m_grabbed)];
        // The old note is wrapped once; dragging the same group again does not nest it further.
        if (g.derived.find("moved by hand") == std::string::npos || g.from_data)
            g.derived = "manual: moved by hand in atlas mode (was: " + g.derived + ")";
        g.from_data = false;
        // The masks were left alone during the drag and are brought up to date here, at the final
        // offset.
        refresh_hidden();
        m_unsaved = true;
        set_message(g.label + " moved to " + std::to_string(g.dx) + "," + std::to_string(g.dy) + " (S saves)",
                    kMessageTicks);
    } else if (!m_moved && e.button == kLeftButton && !browse_only) {
        // A left press that hardly moved counts as a click, unless the view is for browsing only.
        // A click that hits nothing leaves an earlier pick in place.
        const std::int64_t nx = (2 * std::int64_t{e.x} - width / 2) * (std::int64_t{1} << m_zoom) + m_centre_x;
        const std::int64_t ny = (2 * std::int64_t{e.y} - height / 2) * (std::int64_t{1} << m_zoom) + m_centre_y;
        if (const std::optional<AtlasPick> hit = pick(nx, ny)) m_pick = hit;
    }
    m_grabbed = -1;
}

void AtlasView::key_down(const AtlasInput& e) {
    if (e.key == kUp) m_up = true;
    if (e.key == kDown) m_down = true;
    if (e.key == kLeft) m_left = true;
    if (e.key == kRight) m_right = true;
    m_fast = (e.mods & kShift) != 0;
    if (e.key == '+' || e.key == '=' || e.key == ']') m_zoom = std::max(m_zoom - 1, 0);
    if (e.key == '-' || e.key == '[') m_zoom = std::min(m_zoom + 1, max_zoom);
    // Panning and zooming above also act on repeated key events; the actions below are once per
    // press, or holding a key would toggle the labels back and forth.
    if (e.repeat) return;
    switch (e.key) {
    case kHome:
        fit_all();
        break;
    case 'm':
        close_requested = true;
        break;
    case 'l':
        m_labels = !m_labels;
        break;
    case kPageUp:
    case kPageDown:
        if (m_layered) step_layer(e.key == kPageUp);
        break;
    case 's':
    case 'g':
        save_or_regenerate(e.key == 's');
        break;
    default:
        break;
    }
}

// Steps through the layer numbers that exist, not by one: with layers -1, 0 and 2, up from 0 goes
// to 2. At either end the layer stays, and a current layer that no group has is replaced by the
// lowest.
void AtlasView::step_layer(bool up) {
    std::set<std::int32_t> layers;
    for (const MapGroup& g : m_layout.groups) layers.insert(g.layer);
    if (!layers.contains(m_layer)) {
        m_layer = *layers.begin();
    } else if (up) {
        const auto next = layers.upper_bound(m_layer);
        if (next != layers.end()) m_layer = *next;
    } else {
        const auto at = layers.find(m_layer);
        if (at != layers.begin()) m_layer = *std::prev(at);
    }
    set_message("layer " + std::to_string(m_layer), kLayerTicks);
}

void AtlasView::save_or_regenerate(bool save) {
    // A world layout file holds more than groups: only the editor and its own tool write it.
    if (m_world_file) {
        set_message(kWorldFileMessage, kMessageTicks);
        return;
    }
    if (!save) {
        m_layout = generate_atlas_layout(m_game_data);
        m_status = "layout derived from the data";
        refresh_hidden();
        // The new layout exists only in memory until it is saved.
        m_unsaved = true;
        set_message("layout regenerated from the data (S saves)", kRegenerateTicks);
        return;
    }
    // This text is shown when there is no save path, because the condition below then stops before
    // a call can fill in an error.
    std::string error = "no layout file to save to";
    const std::string folder = std::filesystem::path(m_save_path).parent_path().string();
    // The checks run in this order so that the folder exists before the file is written; it is
    // created only when make_save_folder asks for it. After a failure the unsaved mark stays.
    if (!m_save_path.empty() && (!make_save_folder || make_folders(folder, &error)) &&
        save_atlas_layout(m_layout, m_save_path, &error)) {
        set_message("saved " + m_save_path, kMessageTicks);
        m_unsaved = false;
    } else {
        set_message(could_not_save(m_save_path.empty() ? "the atlas layout" : m_save_path, error), kMessageTicks);
    }
    log_line("atlas: %s", m_message.c_str());
}

// One entry per map, in layout order, with the group's offset projected to full-scale pixels. The
// difference and sum are made in 64 bits because they can exceed 32 before the division brings
// them back in range.
std::vector<TilePlacement> AtlasView::placements() const {
    std::vector<TilePlacement> out;
    for (const MapGroup& g : m_layout.groups) {
        if (!in_view_layer(g)) continue;
        const auto ox = static_cast<std::int32_t>((std::int64_t{g.dx} - g.dy) / 4);
        const auto oy = static_cast<std::int32_t>((std::int64_t{g.dx} + g.dy) / 8);
        for (std::uint32_t map : g.maps) out.push_back({map, ox, oy});
    }
    return out;
}

}  // namespace vr
