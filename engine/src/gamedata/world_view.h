#pragma once
#include "gamedata/item_sorter.h"
#include "gamedata/kept_picture.h"
#include "gamedata/palette.h"
#include "gamedata/shape_archive.h"
#include "gamedata/surface8.h"
#include "gamedata/type_flags.h"
#include "gamedata/view_item.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vr {

// The game data a world view draws with. Everything referred to must outlive the view.
struct WorldViewData {
    const ShapeArchive& shapes;
    const TypeFlags& type_flags;
    const PaletteColours& palette;  // 8-bit colours, for the blend table
    const XformTables& xform;       // the translucency tables
};

// Draws a map's items into an 8-bit surface in isometric paint order and answers which item lies
// under a surface pixel. Each owner (game view, map viewer, editor, tile renderer) keeps its own.
class WorldView {
public:
    // The roof cut-off that cuts nothing.
    static constexpr std::int32_t no_roof = 0x10000;

    // How a character is drawn, as the appearance hook may change it.
    struct Appearance {
        std::uint16_t shape = 0;
        std::uint16_t frame = 0;
        bool hidden = false;
        bool see_through = false;
        const RemapTable* remap = nullptr;
        // Drawn lying on the ground: the frame turned a quarter, resting on the item's point (a
        // body whose shape has no frames of its own for lying down).
        bool fallen = false;
    };

    // What one render draws and how. The default draws the map plainly.
    struct Options {
        bool hide_roofs = false;         // cut off what lies at or above the roof over the roof point
        bool show_editor_items = false;  // also draw shapes with the editor type flag
        bool show_invisible = false;     // draw invisible items normally
        bool list_items = false;         // print one line per painted record on the standard output
        std::uint16_t hidden_id = 0;     // an object that is not drawn; 0 for none
        // Called after each record is drawn, with the surface pixel of its anchor (sxbot, sybot).
        std::function<void(Surface8&, const SortRecord&, std::int32_t x, std::int32_t y)> post_paint;
        bool camera_is_screen = false;  // the camera is the screen point below, not the camera point
        std::int32_t camera_screen_x = 0;
        std::int32_t camera_screen_y = 0;
        // May move the drawn position of objects with ids 0 to 255.
        std::function<void(std::uint16_t objid, std::int32_t& x, std::int32_t& y, std::int32_t& z)>
            position_hook;
        // A colour remap for objects with ids 0 to 255, or null.
        std::function<const RemapTable*(std::uint16_t objid)> remap_hook;
        // May change how characters (ids 1 to 255) are drawn; counts only when it returns true.
        std::function<bool(std::uint16_t objid, Appearance&)> appearance_hook;
        // Items outside the map that are drawn and sorted with it; must outlive the render.
        const std::vector<PlacedItem>* extra_sprites = nullptr;
        // The surface holds only index 0 when the render starts: a render draws from the last such
        // render's picture, moved with the camera, and draws again only where sprites came into
        // view, left, moved or changed (`KeptPicture`).
        bool cleared_surface = false;
        // The render clears the surface to index 0 itself before it draws, and then counts as over a
        // cleared one: a render that takes the last one's pixels only writes them over the old ones.
        bool clear_first = false;
    };

    explicit WorldView(const WorldViewData& data);

    // Collects the map's items (and the extra sprites), sorts and paints them over `surface`, which is
    // not cleared first. The roof cut-off is the map's over `roof_point` when `hide_roofs` is set.
    void render(const ViewMap& map, Surface8& surface, const ViewPoint& camera, const ViewPoint& roof_point,
                const Options& options);
    // The same over a list of items (key = object id) with the roof cut-off given.
    void render_items(std::span<const PlacedItem> items, Surface8& surface, const ViewPoint& camera,
                      std::int32_t roof_z, const Options& options);

    // The three steps of a render, for callers that collect items their own way. `begin` takes the
    // surface's size, the camera and the roof cut-off and empties the sorter; `add_item` adds one item
    // under `key` (object id, or extra sprite index | SortRecord::extra_sprite_key) and tells whether
    // it gets a record; `paint` draws the records in paint order.
    void begin(const Surface8& surface, const ViewPoint& camera, std::int32_t roof_z, const Options& options);
    bool add_item(const PlacedItem& item, std::uint32_t key, const Options& options);
    void paint(Surface8& surface, const Options& options);

    // The record `item` would get, without inserting it: null when the item is not drawn (cut off by
    // the roof, an editor item, hidden, invisible, no such shape or frame, wholly off the surface),
    // else the frame that will be drawn. Uses the state set by `begin`.
    const ShapeFrame* make_record(const PlacedItem& item, std::uint32_t key, const Options& options,
                                  SortRecord& out) const;

    // Where the anchors of the items that this render can show lie (what `render` collects through);
    // uses the state set by `begin`.
    ViewWindow window(const Options& options) const;

    // The object id of the topmost painted item whose outline and opaque sprite pixel hold the surface
    // pixel (x, y) of the last render; 0 when there is none.
    std::uint16_t pick(std::int32_t x, std::int32_t y);

    // The number of records painted by the last render.
    std::size_t drawn() const { return static_cast<std::size_t>(m_sorter.painted_count()); }
    // The roof cut-off z of the last render; `no_roof` when nothing was cut off.
    std::int32_t roof_z() const { return m_roof_z; }
    const ItemSorter& sorter() const { return m_sorter; }

private:
    // What painting needs of a record's item beyond its sort record, by record index.
    struct DrawnItem {
        std::uint16_t shape = 0;  // the item's own shape and frame, before any appearance change
        std::uint16_t frame = 0;
        std::uint16_t flags = 0;
        std::uint16_t ext_flags = 0;
        const ShapeFrame* sprite = nullptr;  // owned by the shape archive
    };

    // What a record takes from its shape's type flags, read once per shape and render: a render's
    // thousands of items share a few shapes. Read anew each render, so that an edit of the type
    // flags shows in the next one.
    struct ShapeTraits {
        std::uint32_t render = 0;  // the render (`m_render`) it was read in; 0 for none
        std::int32_t fx = 0, fy = 0, fz = 0;  // the footprint, not flipped
        bool draw = false, editor = false, translucent = false, occludes = false, solid = false;
        bool roof = false, land = false, fixed = false, noisy = false, animated = false;
        // Read in the render before too, with the same values: that render's records of the shape
        // hold what this one's would.
        bool as_before = false;
        bool operator==(const ShapeTraits&) const = default;
    };
    const ShapeTraits& traits_of(std::uint16_t shape) const;
    const ShapeTraits& read_traits(std::uint16_t shape) const;  // `traits_of` when not read yet
    // `make_record` and `add_item`, made inline where a render adds every item collected.
    const ShapeFrame* record_of(const PlacedItem& item, std::uint32_t key, const Options& options,
                                SortRecord& out) const;
    bool add_one(const PlacedItem& item, std::uint32_t key, const Options& options);
    // Adds `item` as a copy of its record last render, moved by the camera's shift, when nothing it
    // was made from has changed: true when it did so or found the item not drawn, false when the
    // record must be made.
    bool add_as_before(const PlacedItem& item, std::uint32_t key, const Options& options, bool& drawn);
    // Adds `items` (key = object id), then the extra sprites.
    void add_items(std::span<const PlacedItem> items, const Options& options);
    void paint_one(Surface8& surface, const Options& options, std::int32_t index, const SortRecord& record);
    SpriteDraw draw_call(const Options& options, std::int32_t index, const SortRecord& record);
    bool opaque_at(const SortRecord& record, std::int32_t px, std::int32_t py) const;
    // The frame turned a quarter, made on first use and kept.
    const ShapeFrame& fallen_frame(std::uint16_t shape, std::uint16_t frame, const ShapeFrame& upright) const;

    WorldViewData m_data;
    ItemSorter m_sorter;
    std::vector<DrawnItem> m_drawn;
    std::vector<DrawnItem> m_drawn_before;  // last render's, by its record index
    // Last render's records can be copied: it drew with the same shapes. Not those of characters
    // when a hook could move or reshape them, in either render.
    bool m_copy_records = false;
    bool m_character_hooks = true;
    std::uint64_t m_shapes_before = 0;
    bool m_hooks_before = true;
    std::vector<PlacedItem> m_collected;  // the map's items of the current render
    std::int32_t m_roof_z = no_roof;
    mutable std::vector<ShapeTraits> m_traits;  // by shape number
    std::uint32_t m_render = 1;                 // counts the renders begun
    std::int32_t m_half_width = 160;
    std::int32_t m_half_height = 100;
    std::int32_t m_width = 320;
    std::int32_t m_height = 200;
    std::int32_t m_camera_sx = 0;
    std::int32_t m_camera_sy = 0;
    // The camera's screen point of the last render, from which the sorter's records were placed.
    std::int32_t m_sorted_camera_sx = 0;
    std::int32_t m_sorted_camera_sy = 0;
    // How far the camera's move since the last render moves a record on the screen.
    std::int32_t m_camera_shift_x = 0;
    std::int32_t m_camera_shift_y = 0;
    std::unique_ptr<BlendTable> m_blend;  // built when first needed
    // The last render over a cleared surface, which the next one draws from.
    KeptPicture m_picture;
    // The fallen frames made so far, by shape << 16 | frame; a node keeps its frame where it is.
    mutable std::map<std::uint32_t, ShapeFrame> m_fallen;
};

// The world point (x, y, z) on the screen, before the camera is taken off: x/4 - y/4 and
// x/8 + y/8 - z, each quotient truncated toward zero. World positions are small in the game's maps,
// but extra sprites may come from anywhere: the sums are formed in 64 bits and kept in 32 as the
// records hold them.
inline std::int32_t screen_x_of(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>(std::int64_t{x / 4} - y / 4);
}
inline std::int32_t screen_y_of(std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::int32_t>(std::int64_t{x / 8} + y / 8 - z);
}

// The line that listing prints for a painted record (ending in a newline): its paint number, object
// id, shape, frame, position, the surface pixel (sx, sy) of its anchor, and " flipped", " transl".
std::string list_item_line(const SortRecord& record, std::int32_t paint_number, std::int32_t sx,
                           std::int32_t sy);

}  // namespace vr
