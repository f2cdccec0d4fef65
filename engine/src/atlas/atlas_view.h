#pragma once
// The world atlas: every map of the game drawn at once, each map group moved by its offset, so that
// one sees how the maps join. Pans, zooms, steps through layers, drags groups to new offsets, derives
// the layout again and saves it; draws 640 x 400 frames and exports the whole atlas as one picture.
// Owned by whoever shows it: the game, the map viewer, the export tool.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "atlas/hidden_chunks.h"
#include "atlas/map_footprint.h"
#include "atlas/map_tiles.h"
#include "gamedata/font.h"
#include "layout/world_layout.h"

namespace vr {

class GameData;
class RgbCanvas;

// The part of an input event the atlas reads. The numbers are those of the program's input events:
// type 0 key down, 1 key up, 2 pointer move, 3 button down, 4 button up, 5 wheel; keys are the
// program's key codes; positions are game pixels (320 x 200).
struct AtlasInput {
    std::int32_t type = 0;
    std::int32_t key = 0;
    std::int32_t mods = 0;
    bool repeat = false;
    std::int32_t x = 0, y = 0;
    std::int32_t button = 0;
    std::int32_t wheel = 0;
};

// The atlas's view of a host's input event, which carries these fields under the same names.
template <typename Event>
AtlasInput atlas_input(const Event& e) {
    return {e.type, e.key, e.mods, e.repeat, e.x, e.y, e.button, e.wheel};
}

// A map found under a screen point: its group, the map and the world position in the map.
struct AtlasPick {
    std::int32_t group = -1;
    std::uint32_t map = 0;
    std::int32_t x = 0, y = 0, z = 0;
};

// The screen box of a group in full-scale screen pixels.
struct ScreenBox {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

class AtlasView {
public:
    static constexpr std::int32_t width = 640;
    static constexpr std::int32_t height = 400;
    static constexpr std::int32_t max_zoom = 10;
    static constexpr std::uint32_t background = 0xFF0A0B12;
    // The frame budget of the game, in milliseconds.
    static constexpr double game_budget_ms = 8;

    // Builds the tile renderer and every map's footprint; zoom 5, labels on, centre (0, 0), no layout.
    // The fonts are the caller's and must outlive the view.
    AtlasView(const GameData& game_data, const std::vector<Font>& fonts);
    AtlasView(const AtlasView&) = delete;
    AtlasView& operator=(const AtlasView&) = delete;

    // Loads the layout file, or derives the layout when the path is empty or the file does not read,
    // and logs which ("atlas: ..."). S saves to `save_path`, or to `path` when that is empty: the
    // layout read may be one the engine ships, which is never written.
    void set_layout_file(const std::string& path, const std::string& save_path = {});
    // Centres on all groups of the current layer and picks the zoom that shows them.
    void fit_all();
    // Centres on a map's world point at the zoom (the map's layer becomes current); fits all when the
    // map is in no group.
    void centre_on(std::uint32_t map, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t zoom);
    // Changes the zoom keeping the full-scale point under the canvas point in place.
    void zoom_at(std::int32_t zoom, std::int32_t cx, std::int32_t cy);
    void handle_event(const AtlasInput& event);
    // Once after a click picked a map: that map and position; clears the pick.
    std::optional<AtlasPick> take_pick();
    // One game tick: pans by the held arrows and counts the message down; returns the ticks left.
    std::int32_t tick();
    // The map under a full-scale screen point, the last group first.
    std::optional<AtlasPick> pick(std::int64_t nx, std::int64_t ny) const;

    // The status bar's text: the scale, the groups, the layer, unsaved changes and pending tiles.
    std::string status_line() const;
    // Draws one 640 x 400 frame into `pixels` (resized); tiles not made within the budget (negative:
    // none) come in later frames.
    void draw(std::vector<std::uint32_t>& pixels, double budget_ms);
    // Renders the groups of the current layer into one picture at 2^shift full-scale pixels a pixel and
    // writes it as a PNG; with `plain` without outlines and labels. False when the size is bad or the
    // file could not be written.
    bool export_image(const std::string& path, std::int32_t shift, bool plain);
    // Outlines and labels of the groups over a canvas whose top-left corner is the full-scale point
    // (ox, oy), at the zoom shift.
    void draw_overlay(RgbCanvas& canvas, std::int64_t ox, std::int64_t oy, std::int32_t shift, bool labels);

    // The maps to draw: the groups of the current layer, each map at its group's screen offset.
    std::vector<TilePlacement> placements() const;
    // A group's screen box; none when none of its maps has a footprint.
    std::optional<ScreenBox> group_bounds(const MapGroup& group) const;
    // The joined boxes of the groups of the current layer, each widened by `margin`; none without any.
    std::optional<ScreenBox> view_bounds(std::int64_t margin) const;
    // The font for texts: the seventh when there are seven, else the first, else an empty one.
    const Font& text_font() const;

    const AtlasLayout& layout() const { return m_layout; }
    AtlasLayout& layout() { return m_layout; }
    const std::vector<HiddenChunks>& hidden() const { return m_hidden; }
    const std::string& status() const { return m_status; }
    const std::string& message() const { return m_message; }
    std::int32_t message_ticks() const { return m_message_ticks; }
    std::int64_t centre_x() const { return m_centre_x; }
    std::int64_t centre_y() const { return m_centre_y; }
    std::int32_t zoom() const { return m_zoom; }
    std::int32_t layer() const { return m_layer; }
    bool layered() const { return m_layered; }
    bool world_file() const { return m_world_file; }
    bool unsaved() const { return m_unsaved; }
    bool labels() const { return m_labels; }
    std::int32_t hovered() const { return m_hovered; }
    std::int32_t grabbed() const { return m_grabbed; }
    std::int32_t tiles_pending() const { return m_tiles_pending; }
    MapTiles& tiles() { return m_tiles; }

    void set_centre(std::int64_t x, std::int64_t y) {
        m_centre_x = x;
        m_centre_y = y;
    }

    // Written by the host.
    std::int32_t pointer_x = 160;
    std::int32_t pointer_y = 100;
    bool marker_on = false;
    std::uint32_t marker_map = 0;
    std::int32_t marker_x = 0, marker_y = 0, marker_z = 0;
    // Clicks pick nothing and the help line shows (the game's atlas).
    bool browse_only = false;
    // S makes the folders of the save path first (the user's own data folder, made on first need).
    bool make_save_folder = false;
    // Set by the M key; the host reads and clears it.
    bool close_requested = false;

private:
    void refresh_hidden();
    void set_message(std::string text, std::int32_t ticks);
    void key_down(const AtlasInput& e);
    void step_layer(bool up);
    void save_or_regenerate(bool save);
    void end_drag(const AtlasInput& e);
    bool in_view_layer(const MapGroup& group) const { return !m_layered || group.layer == m_layer; }
    const ChunkMask* hidden_mask(std::uint32_t map) const;
    const MapFootprint* footprint(std::uint32_t map) const;
    void draw_marker(RgbCanvas& canvas);
    void draw_bar_text(RgbCanvas& canvas, std::int32_t y, const std::string& text);

    const GameData& m_game_data;
    const std::vector<Font>& m_fonts;
    MapTiles m_tiles;
    AtlasLayout m_layout;
    std::vector<MapFootprint> m_footprints;
    std::vector<HiddenChunks> m_hidden;
    std::string m_path;
    std::string m_save_path;
    std::string m_status;
    std::int64_t m_centre_x = 0, m_centre_y = 0;
    std::int32_t m_zoom = 5;
    bool m_up = false, m_down = false, m_left = false, m_right = false, m_fast = false;
    bool m_labels = true;
    // Where this picture's texts lie (map labels and bars), for the Avatar's label to keep clear of.
    std::vector<ClipRect> m_label_boxes;
    bool m_dragging = false, m_moved = false;
    std::int32_t m_grabbed = -1;
    std::int32_t m_press_x = 0, m_press_y = 0, m_last_x = 0, m_last_y = 0;
    std::int32_t m_drag_button = 0;
    std::int32_t m_hovered = -1;
    AtlasPick m_hover;
    bool m_unsaved = false;
    std::optional<AtlasPick> m_pick;
    std::int32_t m_tiles_pending = 0;
    std::string m_message;
    std::int32_t m_message_ticks = 0;
    std::uint32_t m_blink = 0;
    bool m_layered = false;
    bool m_world_file = false;
    std::int32_t m_layer = 0;
    Font m_empty_font;
};

}  // namespace vr
