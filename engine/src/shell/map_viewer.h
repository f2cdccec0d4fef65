#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atlas/atlas_view.h"
#include "atlas/map_tiles.h"
#include "gamedata/font.h"
#include "gamedata/world_view.h"
#include "platform/input_event.h"
#include "world/current_map.h"

namespace vr {

class GameData;
class Shape;
class Surface8;

// Shows any of the game's maps without running the game: the map's items in the isometric view, a
// status line, the game's pointer and, on request, a test pattern of every pointer frame and font.
// Needs no World: it owns a stand-alone map over its own object table. Zoomed out it draws from map
// tiles of its own; the world atlas shows every map and opens the one clicked.
class MapViewer {
public:
    static constexpr std::int32_t max_zoom = 7;
    static constexpr std::int32_t zoomed_out_width = 640;
    static constexpr std::int32_t zoomed_out_height = 400;
    // The camera looks from this far above the point in view.
    static constexpr std::int32_t camera_height = 20;

    // Builds the map, the view and the lists of maps and fonts; no map is loaded yet.
    explicit MapViewer(const GameData& game_data);
    MapViewer(const MapViewer&) = delete;
    MapViewer& operator=(const MapViewer&) = delete;

    // Loads the map and looks at `point`, or at the map's start point without one; the point becomes
    // the start point that Home returns to.
    void go_to_map(std::uint32_t map, std::optional<WorldPoint> point = std::nullopt);
    // Changes the zoom shift (clamped to 0..7) keeping the screen point under the pointer in place.
    // Zooming out and back in without scrolling between restores the exact point and height.
    void set_zoom(std::int32_t zoom, std::int32_t pointer_x, std::int32_t pointer_y);
    // Switches to the world atlas, with all maps fitted into view or centred on the current view.
    void open_atlas(bool fit_all);
    // The viewer's atlas, made and loaded from `atlas_layout_path` on first use.
    AtlasView& atlas_view();

    void handle_event(const InputEvent& event);
    // One step of 30 a second: scrolls by the held arrows and moves the fast area along.
    void tick();
    // Draws the normal view (zoom 0) into a 320 × 200 surface.
    void render(Surface8& surface);
    // Whether the frame is drawn by `render_zoomed_out` rather than `render`.
    bool zoomed_out_path() const { return m_zoom >= 1 || m_atlas_mode; }
    // Draws the zoomed-out picture as 0xAARRGGBB pixels and sets the frame size to 640 × 400.
    void render_zoomed_out(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height);

    // How the view draws: roofs hidden (on at construction), eggs and editor markers, item listing.
    WorldView::Options options;
    bool test_pattern = false;
    // The pointer in game pixels.
    std::int32_t pointer_x = 200;
    std::int32_t pointer_y = 60;
    // Milliseconds a frame for building zoomed-out tiles; negative for no limit (headless runs).
    double tile_budget = 10;
    std::string atlas_layout_path;
    // Where the atlas's S saves (atlas_layout_path when empty), and whether it makes the folder.
    std::string atlas_save_path;
    bool atlas_make_folder = false;

    std::uint32_t map() const { return m_map.map_number; }
    WorldPoint point() const { return {m_x, m_y, m_z}; }
    WorldPoint start_point() const { return {m_start_x, m_start_y, m_start_z}; }
    std::int32_t zoom() const { return m_zoom; }
    std::int64_t centre_sx() const { return m_centre_sx; }
    std::int64_t centre_sy() const { return m_centre_sy; }
    bool atlas_mode() const { return m_atlas_mode; }
    std::int32_t tiles_pending() const { return m_tiles_pending; }
    // The object under the pointer at the last button press; 0 for none.
    std::uint16_t picked() const { return m_picked; }
    // The maps with items, in ascending order.
    const std::vector<std::uint32_t>& maps() const { return m_maps; }
    const CurrentMap& current_map() const { return m_map; }
    // The map itself, for placing items that are not in the game's data (a dressed area).
    CurrentMap& current_map() { return m_map; }
    const WorldView& view() const { return m_view; }

    // The pointer frame for a pointer position: its direction from (160, 114), and whether it lies
    // near the middle (frames 0..7), at the edge (16..23) or between (8..15).
    static std::uint32_t pointer_frame(std::int32_t x, std::int32_t y);

private:
    void look_at(std::int32_t x, std::int32_t y, std::int32_t z);
    void step_map(std::int32_t direction);
    void go_home();
    void move_fast_area();
    void handle_key_down(const InputEvent& event);
    void set_arrow(std::int32_t key, bool held);
    const Font* status_font() const;
    const Shape* pointer_shape() const;
    void draw_test_pattern(Surface8& surface) const;
    void draw_pointer(Surface8& surface) const;
    void atlas_event(const InputEvent& event);

    const GameData& m_game_data;
    CurrentMap m_map;
    WorldView m_view;
    std::vector<std::uint32_t> m_maps;
    std::vector<Font> m_fonts;

    std::int32_t m_x = 0, m_y = 0, m_z = 0;
    std::int32_t m_start_x = 0, m_start_y = 0, m_start_z = 0;
    WorldPoint m_camera;

    bool m_up = false, m_down = false, m_left = false, m_right = false, m_fast = false;
    std::uint16_t m_picked = 0;

    std::int32_t m_zoom = 0;
    std::int64_t m_centre_sx = 0, m_centre_sy = 0;
    // What zoom 0 looked at when it was left, so that coming straight back restores it exactly.
    WorldPoint m_saved_point;
    std::int64_t m_saved_sx = 0, m_saved_sy = 0;

    std::int32_t m_tiles_pending = 0;
    bool m_atlas_mode = false;
    std::unique_ptr<MapTiles> m_tiles;
    std::unique_ptr<AtlasView> m_atlas;
};

// The point a viewer first looks at on a loaded map: the Avatar when listed on it, else the first
// object of shape 508 frame 1, else the median of the objects' coordinates (each axis on its own),
// else (16384, 16384, 0) when the map holds nothing. Objects inside containers do not count.
WorldPoint map_start_point(const CurrentMap& map);

// The map of the Avatar's character record at the game's start (the last record of object 1); 0
// when there is none.
std::uint32_t avatar_start_map(const GameData& game_data);

// The camera's screen point, in isometric screen units, for a view of the world point (x, y, z).
std::int64_t view_centre_sx(std::int32_t x, std::int32_t y);
std::int64_t view_centre_sy(std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace vr
