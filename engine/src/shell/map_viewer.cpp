/*
 * Drives the map viewer's view: it loads a map, turns input events into scrolling, zooming,
 * picking and toggles, and hands events to the world atlas while that is open. The view has two
 * forms. At zoom 0 the world point m_x, m_y, m_z decides what is seen; from zoom 1 on the screen
 * centre m_centre_sx, m_centre_sy does, and set_zoom converts between the two. Arrow events record
 * held keys and speed, and tick does the scrolling. At zoom 0 a moved point must reach
 * move_fast_area, or the map's fast area stays behind the camera.
 */
#include "shell/map_viewer.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "gamedata/game_data.h"
#include "world/current_map_view.h"
#include "world/object_table.h"

namespace vr {

namespace {

// The shape and frame that marks a map's entry point when there is no Avatar on it.
constexpr std::uint16_t kEntryMarkerShape = 508;
constexpr std::uint16_t kEntryMarkerFrame = 1;
// Where an empty map is looked at: the middle of the map grid.
constexpr std::int32_t kGridMiddle = 16384;
// Heights are held to 0..kMaxZ by go_to_map and by the Page Up and Page Down keys.
constexpr std::int32_t kMaxZ = 255;
// Page Up and Page Down change the height by this much.
constexpr std::int32_t kHeightStep = 8;
// Scrolling a step at zoom 0 (world units), slow and with Shift.
constexpr std::int32_t kScrollSlow = 16, kScrollFast = 64;
// Scrolling a step when zoomed out (screen units at zoom 1; doubled with each further shift).
constexpr std::int64_t kZoomedScrollSlow = 8, kZoomedScrollFast = 32;
// The normal view's size and middle in game pixels.
constexpr std::int32_t kViewWidth = 320, kViewHeight = 200;
constexpr std::int32_t kViewMiddleX = kViewWidth / 2, kViewMiddleY = kViewHeight / 2;

// The atlas zoom when it opens over the normal view.
constexpr std::int32_t kAtlasZoom = 4;

// Scrolling while zoomed out does not bound the 64-bit centre, so coordinates worked out from it
// are clamped here rather than wrapped.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::int32_t clamp_grid(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, CurrentMap::max_grid_coordinate));
}

// 2^shift for the zoom arithmetic; multiplying keeps negative offsets well-defined.
std::int64_t zoom_factor(std::int32_t shift) {
    return std::int64_t{1} << shift;
}

}  // namespace

// The division drops the remainder, so neighbouring points share a screen column: x - y from -3 to
// 3 gives 0. The exact point cannot be worked back from the result, which is why set_zoom saves
// it.
std::int64_t view_centre_sx(std::int32_t x, std::int32_t y) {
    return (std::int64_t{x} - y) / 4;
}

// For the point (16384, 16384, 0) this is 32768 / 8 - 0 - 20 = 4076. Raising z moves the centre up
// the screen by the same amount.
std::int64_t view_centre_sy(std::int32_t x, std::int32_t y, std::int32_t z) {
    return (std::int64_t{x} + y) / 8 - z - MapViewer::camera_height;
}

WorldPoint map_start_point(const CurrentMap& map) {
    if (const Item* avatar = map.actor_of(1)) return {avatar->x, avatar->y, avatar->z};
    std::vector<std::int32_t> xs, ys, zs;
    for (std::uint32_t id = 1; id < map.table.size(); ++id) {
        const Item* item = map.table.find(id);
        if (!item || item->parent != 0) continue;
        if (item->shape == kEntryMarkerShape && item->frame == kEntryMarkerFrame)
            return {item->x, item->y, item->z};
        xs.push_back(item->x);
        ys.push_back(item->y);
        zs.push_back(item->z);
    }
    if (xs.empty()) return {kGridMiddle, kGridMiddle, 0};
    const auto median = [](std::vector<std::int32_t>& v) {
        // An even count takes the upper of the two middle values: 10, 20, 30, 40 gives index 2, so
        // 30. There must be at least one value, which the check for an empty list above ensures.
        const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        return *mid;
    };
    return {median(xs), median(ys), median(zs)};
}

std::uint32_t avatar_start_map(const GameData& game_data) {
    std::uint32_t map = 0;
    for (const NpcRecord& npc : game_data.npcs)
        if (npc.number == 1) map = npc.map_num;
    return map;
}

MapViewer::MapViewer(const GameData& game_data)
    : m_game_data(game_data),
      m_map(game_data),
      m_view(world_view_data(game_data)),
      m_maps(maps_with_items(game_data)) {
    options.hide_roofs = true;
    // Font n is built from font shape n, so m_fonts keeps the numbering of the game data.
    m_fonts.resize(game_data.fonts.count());
    for (std::uint32_t n = 0; n < game_data.fonts.count(); ++n)
        m_fonts[n].init(game_data.fonts.shape(n), static_cast<std::int32_t>(n));
}

void MapViewer::go_to_map(std::uint32_t map, std::optional<WorldPoint> point) {
    m_map.load_map(map);
    WorldPoint p = point ? *point : map_start_point(m_map);
    // The view's arithmetic assumes the map grid; a point given from outside is held to it.
    p.x = clamp_grid(p.x);
    p.y = clamp_grid(p.y);
    p.z = std::clamp(p.z, 0, kMaxZ);
    // Stored after the clamping, so go_home can look at the start point without checking it again.
    m_start_x = p.x;
    m_start_y = p.y;
    m_start_z = p.z;
    look_at(p.x, p.y, p.z);
    // The new camera is passed as both the old and the new one, so the camera of the map shown
    // before plays no part in the first update.
    m_camera = {m_x, m_y, m_z + camera_height};
    m_map.update_fast_area(m_camera, m_camera, kViewWidth, kViewHeight);
}

// Sets the point as given, so callers must hold it to the grid first. When zoomed out the screen
// centre has to be set too, since the picture is drawn from it. The fast area is left to the
// caller or to the next tick at zoom 0.
void MapViewer::look_at(std::int32_t x, std::int32_t y, std::int32_t z) {
    m_x = x;
    m_y = y;
    m_z = z;
    if (m_zoom >= 1) {
        m_centre_sx = view_centre_sx(x, y);
        m_centre_sy = view_centre_sy(x, y, z);
    }
}

void MapViewer::go_home() {
    look_at(m_start_x, m_start_y, m_start_z);
}

void MapViewer::step_map(std::int32_t direction) {
    if (m_maps.empty()) return;
    const auto n = static_cast<std::int64_t>(m_maps.size());
    const auto here = std::find(m_maps.begin(), m_maps.end(), m_map.map_number);
    // A map that is not in the list counts as index 0, so stepping forward from it goes to the
    // second map and stepping back to the last.
    const std::int64_t index = here == m_maps.end() ? 0 : here - m_maps.begin();
    // Adding n before the second remainder keeps the index from going negative: with 3 maps, index
    // 0 and direction -1, this is (-1 + 3) % 3 = 2, the last map.
    const std::int64_t next = ((index + direction) % n + n) % n;
    go_to_map(m_maps[static_cast<std::size_t>(next)]);
}

// Finds the screen point under the pointer at the old zoom, then chooses the centre that puts it
// under the pointer at the new one. px and py are game pixels, while the zoomed-out picture is
// twice as large, so 2 * px - 320 is the distance from its middle. From zoom 0 to 1 with px = 240,
// the point is 80 right of the old centre and must be 160 right of the new one, so the centre
// moves 80 left.
void MapViewer::set_zoom(std::int32_t zoom, std::int32_t px, std::int32_t py) {
    zoom = std::clamp(zoom, 0, max_zoom);
    if (zoom == m_zoom) return;
    // The screen point under the pointer before the change.
    std::int64_t sx = 0, sy = 0;
    if (m_zoom == 0) {
        m_saved_point = {m_x, m_y, m_z};
        m_saved_sx = view_centre_sx(m_x, m_y);
        m_saved_sy = view_centre_sy(m_x, m_y, m_z);
        sx = m_saved_sx + px - kViewMiddleX;
        sy = m_saved_sy + py - kViewMiddleY;
    } else {
        sx = m_centre_sx + (2 * std::int64_t{px} - kViewWidth) * zoom_factor(m_zoom - 1);
        sy = m_centre_sy + (2 * std::int64_t{py} - kViewHeight) * zoom_factor(m_zoom - 1);
    }
    m_zoom = zoom;
    if (zoom >= 1) {
        m_centre_sx = sx - (2 * std::int64_t{px} - kViewWidth) * zoom_factor(zoom - 1);
        m_centre_sy = sy - (2 * std::int64_t{py} - kViewHeight) * zoom_factor(zoom - 1);
        return;
    }
    const std::int64_t cx = sx - (px - kViewMiddleX);
    const std::int64_t cy = sy - (py - kViewMiddleY);
    // An unchanged centre means no net scrolling, so the saved point is restored with the
    // remainders that the screen formulas dropped, and with its height.
    if (cx == m_saved_sx && cy == m_saved_sy) {
        m_x = m_saved_point.x;
        m_y = m_saved_point.y;
        m_z = m_saved_point.z;
    } else {
        // Solves the two screen formulas for x and y at the current height. A centre of (0, 4076)
        // at height 0 gives 4 * 4076 + 80 = 16384 on both axes.
        m_x = clamp_grid(2 * cx + 4 * (cy + m_z) + 4 * camera_height);
        m_y = clamp_grid(4 * (cy + m_z) - 2 * cx + 4 * camera_height);
    }
    move_fast_area();
}

// The layout and save paths are handed over only when the atlas is made, so they must be set
// before the first call.
AtlasView& MapViewer::atlas_view() {
    if (!m_atlas) {
        m_atlas = std::make_unique<AtlasView>(m_game_data, m_fonts);
        m_atlas->set_layout_file(atlas_layout_path, atlas_save_path);
        m_atlas->make_save_folder = atlas_make_folder;
    }
    return *m_atlas;
}

void MapViewer::open_atlas(bool fit_all) {
    AtlasView& atlas = atlas_view();
    m_atlas_mode = true;
    atlas.pointer_x = pointer_x;
    atlas.pointer_y = pointer_y;
    if (fit_all)
        atlas.fit_all();
    else if (m_zoom == 0)
        atlas.centre_on(m_map.map_number, m_x, m_y, m_z, kAtlasZoom);
    else
        atlas.centre_on(m_map.map_number, clamp32(2 * m_centre_sx + 4 * m_centre_sy),
                        clamp32(4 * m_centre_sy - 2 * m_centre_sx), 0, m_zoom - 1);
}

// m_atlas exists here because m_atlas_mode is set only by open_atlas, which makes the atlas first.
// A pick returns to zoom 0 on the chosen map; closing without one keeps the earlier zoom and
// point.
void MapViewer::atlas_event(const InputEvent& e) {
    AtlasInput in = atlas_input(e);
    // Scripted events without a position leave the pointer where it is.
    if (e.x == kNoPosition || e.y == kNoPosition) {
        in.x = m_atlas->pointer_x;
        in.y = m_atlas->pointer_y;
    }
    m_atlas->handle_event(in);
    pointer_x = m_atlas->pointer_x;
    pointer_y = m_atlas->pointer_y;
    if (const std::optional<AtlasPick> pick = m_atlas->take_pick()) {
        m_atlas_mode = false;
        m_zoom = 0;
        go_to_map(pick->map, WorldPoint{pick->x, pick->y, pick->z});
    } else if (m_atlas->close_requested) {
        m_atlas->close_requested = false;
        m_atlas_mode = false;
    }
}

void MapViewer::set_arrow(std::int32_t key, bool held) {
    switch (key) {
        case kKeyUp:
            m_up = held;
            break;
        case kKeyDown:
            m_down = held;
            break;
        case kKeyLeft:
            m_left = held;
            break;
        case kKeyRight:
            m_right = held;
            break;
        default:
            return;
    }
}

void MapViewer::handle_key_down(const InputEvent& e) {
    const bool shift = (e.mods & kModShift) != 0;
    switch (e.key) {
        case kKeyUp:
        case kKeyDown:
        case kKeyLeft:
        case kKeyRight:
            set_arrow(e.key, true);
            m_fast = shift;
            return;
        case '+':
        case '=':
        case ']':
            // The middle of the view is given as the pointer, so the keys zoom about the centre
            // and leave it where it is.
            set_zoom(m_zoom - 1, kViewMiddleX, kViewMiddleY);
            return;
        case '-':
        case '[':
            set_zoom(m_zoom + 1, kViewMiddleX, kViewMiddleY);
            return;
        case kKeyPageUp:
            // While zoomed out this leaves the picture's centre alone; the height then shows in
            // the status line and is used when zooming in works out a new point.
            m_z = std::min(m_z + kHeightStep, kMaxZ);
            return;
        case kKeyPageDown:
            m_z = std::max(m_z - kHeightStep, 0);
            return;
        case kKeyHome:
            go_home();
            return;
        case 'n':
        case kKeyTab:
            step_map(shift ? -1 : 1);
            return;
        case 'p':
            step_map(-1);
            return;
        default:
            break;
    }
    // The keys above act again while held; the toggles below must not, or holding one would flip
    // its setting with every repeat.
    if (e.repeat) return;
    switch (e.key) {
        case 'e':
            options.show_editor_items = !options.show_editor_items;
            return;
        case 'r':
            options.hide_roofs = !options.hide_roofs;
            return;
        case 't':
            test_pattern = !test_pattern;
            return;
        case 'm':
            open_atlas(false);
            return;
        default:
            return;
    }
}

void MapViewer::handle_event(const InputEvent& e) {
    if (m_atlas_mode) {
        atlas_event(e);
        return;
    }
    const bool has_position = e.x != kNoPosition && e.y != kNoPosition;
    switch (e.type) {
        case kInputKeyDown:
            handle_key_down(e);
            return;
        case kInputKeyUp:
            set_arrow(e.key, false);
            // Shift is read only when an arrow is pressed, repeated or released, so pressing Shift
            // alone does not change the speed of a scroll under way.
            if (e.key >= kKeyUp && e.key <= kKeyRight) m_fast = (e.mods & kModShift) != 0;
            return;
        case kInputPointerMove:
            if (has_position) {
                pointer_x = e.x;
                pointer_y = e.y;
            }
            return;
        case kInputButtonDown:
            if (has_position) {
                pointer_x = e.x;
                pointer_y = e.y;
            }
            // Picking works only in the normal view; while zoomed out the last picked object is
            // kept.
            if (m_zoom == 0) m_picked = m_view.pick(pointer_x, pointer_y);
            return;
        case kInputWheel:
            if (e.wheel > 0) set_zoom(m_zoom - 1, pointer_x, pointer_y);
            if (e.wheel < 0) set_zoom(m_zoom + 1, pointer_x, pointer_y);
            return;
        default:
            return;
    }
}

void MapViewer::tick() {
    if (m_atlas_mode) {
        m_atlas->tick();
        return;
    }
    if (m_zoom >= 1) {
        // One picture pixel covers 2^(zoom - 1) screen units, so a step is 16 picture pixels at
        // every zoom, or 64 with Shift.
        const std::int64_t step = (m_fast ? kZoomedScrollFast : kZoomedScrollSlow) * zoom_factor(m_zoom);
        if (m_up) m_centre_sy -= step;
        if (m_down) m_centre_sy += step;
        if (m_left) m_centre_sx -= step;
        if (m_right) m_centre_sx += step;
        return;
    }
    const std::int64_t d = m_fast ? kScrollFast : kScrollSlow;
    std::int64_t x = m_x, y = m_y;
    // Up and down change x and y together, left and right in opposite ways, which gives straight
    // movement on the isometric screen. A slow step of 16 is 32 / 4 = 8 pixels sideways or 32 / 8
    // = 4 pixels up or down.
    if (m_up) x -= d, y -= d;
    if (m_down) x += d, y += d;
    if (m_left) x -= d, y += d;
    if (m_right) x += d, y -= d;
    // Each axis is clamped on its own, so at the edge of the grid the view slides along the border
    // instead of stopping.
    m_x = clamp_grid(x);
    m_y = clamp_grid(y);
    move_fast_area();
}

// The map gets the camera of the last update along with the new one, so m_camera must be replaced
// only after the call.
void MapViewer::move_fast_area() {
    const WorldPoint camera{m_x, m_y, m_z + camera_height};
    m_map.update_fast_area(m_camera, camera, kViewWidth, kViewHeight);
    m_camera = camera;
}

}  // namespace vr
