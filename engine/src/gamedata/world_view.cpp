/*
 * Draws placed items around a camera into a surface and finds the item under a surface point. A
 * render first fixes size, camera and roof height, then turns the items into sort records, and
 * last paints them in the order the sorter gives. The list of drawn items runs parallel to the
 * sorter's records, so the two must be added to and cleared together. Items that did not change
 * since the last render reuse their old record, shifted by the camera's move. Picking reads the
 * records the latest render left behind.
 */
#include "gamedata/world_view.h"

#include "gamedata/blend_table.h"
#include "gamedata/text_draw_log.h"
#include "gamedata/world_ids.h"

#include <algorithm>
#include <cstdio>

namespace vr {

namespace {

// Object ids up to this are characters (and the Avatar, 1): the hooks apply to them only.
constexpr std::uint16_t last_character_id = 255;

// The camera's projection is formed in 64 bits and kept in 32, as an item's (`screen_x_of`).
std::int32_t narrow(std::int64_t v) {
    // A value outside 32 bits wraps; it is not clamped.
    return static_cast<std::int32_t>(v);
}

// The hooks' answers for a character, out of line: a record made without them keeps its values in
// registers.
[[gnu::noinline]] WorldView::Appearance hooked_appearance(const PlacedItem& item,
                                                          const WorldView::Options& options) {
    WorldView::Appearance look{item.shape, item.frame, false, false, nullptr};
    // When the hook returns false, whatever it wrote into `look` is dropped and the item's own
    // appearance is built anew.
    if (options.appearance_hook(item.objid, look)) return look;
    return {item.shape, item.frame, false, false, nullptr};
}

[[gnu::noinline]] ViewPoint hooked_position(const PlacedItem& item, const WorldView::Options& options) {
    ViewPoint p{item.x, item.y, item.z};
    options.position_hook(item.objid, p.x, p.y, p.z);
    return p;
}

}  // namespace

std::string list_item_line(const SortRecord& r, std::int32_t paint_number, std::int32_t sx, std::int32_t sy) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "paint %4d id %5u shape %4u frame %3u at %5d,%5d,%3d screen %4d,%4d%s%s\n", paint_number,
                  unsigned{r.objid}, unsigned{r.shape}, unsigned{r.frame}, r.x, r.y, r.z, sx, sy,
                  r.flipped ? " flipped" : "", r.translucent ? " transl" : "");
    return line;
}

WorldView::WorldView(const WorldViewData& data) : m_data(data) {}

void WorldView::render(const ViewMap& map, Surface8& surface, const ViewPoint& camera,
                       const ViewPoint& roof_point, const Options& options) {
    const std::int32_t roof_z = options.hide_roofs ? map.roof_cutoff(roof_point) : no_roof;
    // This has to come before window(), which reads the camera and surface size it stores.
    begin(surface, camera, roof_z, options);
    // The map expects an empty list; clearing keeps the memory from the last render.
    m_collected.clear();
    map.collect_in(m_collected, window(options));
    add_items(m_collected, options);
    paint(surface, options);
}

void WorldView::render_items(std::span<const PlacedItem> items, Surface8& surface, const ViewPoint& camera,
                             std::int32_t roof_z, const Options& options) {
    // The caller's list is taken as it is: no window narrows it beforehand, and items off the
    // surface drop out when their records are made.
    begin(surface, camera, roof_z, options);
    add_items(items, options);
    paint(surface, options);
}

void WorldView::add_items(std::span<const PlacedItem> items, const Options& options) {
    for (const PlacedItem& item : items) add_one(item, item.objid, options);
    if (options.extra_sprites) {
        const std::vector<PlacedItem>& extra = *options.extra_sprites;
        for (std::size_t i = 0; i < extra.size(); ++i) {
            // The position in the list, marked with extra_sprite_key, serves as the key in place
            // of an object id. A sprite that changes its place in the list therefore finds another
            // sprite's old record, which add_as_before notices by comparing the items.
            add_item(extra[i], static_cast<std::uint32_t>(i) | SortRecord::extra_sprite_key, options);
        }
    }
}

ViewWindow WorldView::window(const Options& options) const {
    // A sprite shows when it meets the surface; it lies within the shapes' reach of its anchor.
    const SpriteReach& reach = m_data.shapes.sprite_reach();
    ViewWindow w;
    // With a width of 320, a camera at 1000 and a side reach of 50 the window runs from 790 to
    // 1210. Above the surface the reach downwards counts, and below it the reach upwards, since
    // that is how far a sprite out there can extend into view.
    w.x0 = std::int64_t{m_camera_sx} - m_half_width - reach.side;
    w.x1 = std::int64_t{m_camera_sx} + (m_width - m_half_width) + reach.side;
    w.y0 = std::int64_t{m_camera_sy} - m_half_height - reach.down;
    w.y1 = std::int64_t{m_camera_sy} + (m_height - m_half_height) + reach.up;
    w.all_characters = static_cast<bool>(options.position_hook) || static_cast<bool>(options.appearance_hook);
    return w;
}

void WorldView::begin(const Surface8& surface, const ViewPoint& camera, std::int32_t roof_z,
                      const Options& options) {
    m_width = surface.width();
    m_height = surface.height();
    // For an odd size the half is rounded down and the right or lower part gets the extra pixel,
    // hence the `m_width - m_half_width` in the edge tests.
    m_half_width = m_width / 2;
    m_half_height = m_height / 2;
    if (options.camera_is_screen) {
        m_camera_sx = options.camera_screen_x;
        m_camera_sy = options.camera_screen_y;
    } else {
        // One quotient of the difference and of the sum, unlike an item's projection.
        m_camera_sx = narrow((std::int64_t{camera.x} - camera.y) / 4);
        m_camera_sy = narrow((std::int64_t{camera.x} + camera.y) / 8 - camera.z);
    }
    m_roof_z = roof_z;
    const bool hooks = options.position_hook || options.appearance_hook;
    // Old entries hold pointers to sprites, so they may be reused only while the shapes are of the
    // same generation as in the last render.
    m_copy_records = m_shapes_before == m_data.shapes.generation();
    // Reads m_hooks_before before the next line overwrites it: a character's old record may still
    // carry what last render's hooks answered, even if there are none now.
    m_character_hooks = hooks || m_hooks_before;
    m_hooks_before = hooks;
    m_shapes_before = m_data.shapes.generation();
    // The stamp tells traits_of which entries belong to this render, so the table needs no
    // clearing between renders.
    if (++m_render == 0) {
        // After four billion renders, the stamps start again.
        for (ShapeTraits& t : m_traits) t.render = 0;
        m_render = 1;
        // An entry reset to 0 would pass for one read in the render just before stamp 1, however
        // old it is, so this render makes its records afresh.
        m_copy_records = false;
    }
    // A moved camera moves every record on the screen alike: the sorter finds its records again.
    m_camera_shift_x = m_sorted_camera_sx - m_camera_sx;
    // Old camera minus new: a camera that moves from 100 to 110 gives -10, the way things on the
    // screen move.
    m_camera_shift_y = m_sorted_camera_sy - m_camera_sy;
    m_sorter.clear(m_camera_shift_x, m_camera_shift_y);
    m_sorted_camera_sx = m_camera_sx;
    m_sorted_camera_sy = m_camera_sy;
    // Goes with the sorter's clear above: an index into the sorter's previous records is also an
    // index into m_drawn_before.
    m_drawn.swap(m_drawn_before);
    m_drawn.clear();
}

[[gnu::always_inline]] inline const WorldView::ShapeTraits& WorldView::traits_of(std::uint16_t shape) const {
    // The type flags are looked up at a shape's first use in a render; later items of that shape
    // take this short way.
    if (shape < m_traits.size() && m_traits[shape].render == m_render) return m_traits[shape];
    return read_traits(shape);
}

const WorldView::ShapeTraits& WorldView::read_traits(std::uint16_t shape) const {
    // Growing may move the table, so a reference to one shape's traits must not be held while
    // another shape's are read.
    if (shape >= m_traits.size()) m_traits.resize(std::size_t{shape} + 1);
    ShapeTraits& t = m_traits[shape];
    const TypeFlagRecord& r = m_data.type_flags.lookup(shape);
    // Kept unmirrored; record_of swaps x and y itself for a flipped item.
    const Footprint fp = r.footprint(Flipped::no);
    const ShapeTraits before = t;
    t = {m_render,  fp.x,       fp.y,     fp.z,      r.draw(),  r.editor(), r.translucent(),
         r.occludes(), r.solid(), r.roof(), r.land(), r.fixed(), r.noisy(), r.anim_type() != 0};
    // The stamp and as_before are made equal first, so the comparison sees just the properties.
    // as_before then holds only if the shape was also read in the render before this one and
    // nothing in it changed.
    ShapeTraits last = before;
    last.render = t.render;
    last.as_before = t.as_before;
    t.as_before = before.render + 1 == m_render && last == t;
    return t;
}

const ShapeFrame* WorldView::make_record(const PlacedItem& item, std::uint32_t key, const Options& options,
                                         SortRecord& out) const {
    return record_of(item, key, options, out);
}

// Returns the sprite to draw, or null when the item is left out. `out` is written only after the
// last test, so a rejected item leaves it untouched.
[[gnu::always_inline]] inline const ShapeFrame* WorldView::record_of(const PlacedItem& item, std::uint32_t key,
                                                                    const Options& options,
                                                                    SortRecord& out) const {
    const ShapeTraits& own = traits_of(item.shape);
    // A shape with the draw property stays visible above the roof cutoff. The item's own z
    // decides, not one changed by the position hook.
    if (item.z >= m_roof_z && !own.draw) return nullptr;
    if (own.editor && !options.show_editor_items) return nullptr;
    if (options.hidden_id != 0 && options.hidden_id == item.objid) return nullptr;
    const bool invisible = (item.flags & PlacedItem::flag_invisible) != 0;
    // An invisible Avatar still gets a record; draw_call then blends it.
    if (invisible && !options.show_invisible && item.objid != avatar_id) return nullptr;

    std::uint16_t shape = item.shape;
    std::uint16_t frame = item.frame;
    bool fallen = false;
    if (item.objid >= 1 && item.objid <= last_character_id && options.appearance_hook) {
        const Appearance look = hooked_appearance(item, options);
        if (look.hidden) return nullptr;
        shape = look.shape;
        frame = look.frame;
        fallen = look.fallen;
    }
    const Shape* drawn_shape = m_data.shapes.shape(shape);
    if (!drawn_shape) return nullptr;
    const ShapeFrame* sprite = drawn_shape->frame(frame);
    if (!sprite) return nullptr;
    // The turned sprite has its own size and offsets, so it must be in place before the rectangle
    // below is formed.
    if (fallen) sprite = &fallen_frame(shape, frame, *sprite);

    const bool flipped = (item.flags & PlacedItem::flag_flipped) != 0;
    // Mirroring exchanges the x and y sides of the box. The box and the other traits stay those of
    // the item's own shape even when the hook shows another; sprite and translucency follow the
    // shape shown.
    const Footprint fp = flipped ? Footprint{own.fy, own.fx, own.fz} : Footprint{own.fx, own.fy, own.fz};
    std::int32_t x = item.x, y = item.y, z = item.z;
    if (item.objid <= last_character_id && options.position_hook) {
        const ViewPoint moved = hooked_position(item, options);
        x = moved.x;
        y = moved.y;
        z = moved.z;
    }

    // The outline's four screen x values share two quotients each, as `screen_x_of` forms them.
    const std::int32_t x4 = x / 4, y4 = y / 4;
    const std::int32_t sxbot = narrow(std::int64_t{x4} - y4) - m_camera_sx;
    const std::int32_t sybot = screen_y_of(x, y, z) - m_camera_sy;
    // A mirrored sprite counts its offset from the other side. With the anchor at 100, an offset
    // of 10 and a width of 30 it covers 80 to 110 instead of 90 to 120.
    const std::int32_t sx0 = flipped ? sxbot + sprite->x_offset - sprite->width : sxbot - sprite->x_offset;
    const std::int32_t sx1 = sx0 + sprite->width;
    const std::int32_t sy0 = sybot - sprite->y_offset;
    const std::int32_t sy1 = sy0 + sprite->height;
    // Positions are relative to the view's centre, and the far edges are exclusive: in a view 320
    // wide, a sprite whose sx1 is -160 has no pixel on it. The single bars test all four sides
    // without branching between them.
    if ((sx1 <= -m_half_width) | (sx0 >= m_width - m_half_width) | (sy1 <= -m_half_height) |
        (sy0 >= m_height - m_half_height)) {
        return nullptr;
    }

    // A changed shape is looked up directly, because traits_of could grow the table and leave
    // `own` pointing at freed memory.
    const bool translucent = shape == item.shape ? own.translucent : m_data.type_flags.lookup(shape).translucent();
    // The item's place is the corner with the largest x and y, so the far sides are found by
    // subtracting. With x 1000, y 400 and a box 64 wide, xleft is 936 and sxleft is 234 - 100 =
    // 134 before the camera is taken off.
    const std::int32_t xleft = x - fp.x, yfar = y - fp.y, ztop = z + fp.z;
    const std::int32_t xleft4 = xleft / 4, yfar4 = yfar / 4;
    out.key = key;
    out.objid = item.objid;
    out.shape = shape;
    out.frame = frame;
    out.flipped = flipped;
    out.fallen = fallen;
    out.x = x;
    out.y = y;
    out.z = z;
    out.xleft = xleft;
    out.yfar = yfar;
    out.ztop = ztop;
    out.sxbot = sxbot;
    out.sybot = sybot;
    out.sxleft = narrow(std::int64_t{xleft4} - y4) - m_camera_sx;
    out.sxright = narrow(std::int64_t{x4} - yfar4) - m_camera_sx;
    out.sxtop = narrow(std::int64_t{xleft4} - yfar4) - m_camera_sx;
    out.sytop = screen_y_of(xleft, yfar, ztop) - m_camera_sy;
    out.sx0 = sx0;
    out.sy0 = sy0;
    out.sx1 = sx1;
    out.sy1 = sy1;
    out.flat = fp.z == 0;
    out.big_square = (fp.x == fp.y) & (fp.x >= 128);
    out.translucent = translucent;
    // An item that can be seen through in any of these ways must not count as covering what lies
    // behind it.
    out.occludes = own.occludes & !translucent & !invisible &
                   ((item.ext_flags & PlacedItem::ext_see_through) == 0);
    out.solid = own.solid;
    out.draw = own.draw;
    out.roof = own.roof;
    out.land = own.land;
    out.fixed = own.fixed;
    out.noisy = own.noisy;
    out.animated = own.animated;
    return sprite;
}

bool WorldView::add_item(const PlacedItem& item, std::uint32_t key, const Options& options) {
    return add_one(item, key, options);
}

// Returns true when the old record settles the item, with `drawn` telling whether it is in this
// picture. False means nothing was added and add_one has to make the record.
[[gnu::always_inline]] inline bool WorldView::add_as_before(const PlacedItem& item, std::uint32_t key,
                                                          const Options& options, bool& drawn) {
    // A character's record may have been made through the hooks, last render or this.
    if (item.objid <= last_character_id && m_character_hooks) return false;
    const std::int32_t j = m_sorter.previous_index(key);
    if (j < 0) return false;
    const DrawnItem& before = m_drawn_before[static_cast<std::size_t>(j)];
    const SortRecord& last = m_sorter.previous_record(j);
    // Everything taken from the item that shapes its record is compared. The object id is included
    // because the key of an extra sprite is only its place in a list.
    if (last.objid != item.objid || before.shape != item.shape || before.frame != item.frame ||
        before.flags != item.flags || before.ext_flags != item.ext_flags || last.x != item.x || last.y != item.y ||
        last.z != item.z)
        return false;
    const ShapeTraits& own = traits_of(item.shape);
    // The item may be the same while the properties of its shape have changed.
    if (!own.as_before) return false;
    // What may leave it out this render, as making the record would find.
    drawn = false;
    // The roof height and the options can differ from last render's, so an unchanged item still
    // goes through these tests.
    if (item.z >= m_roof_z && !own.draw) return true;
    if (own.editor && !options.show_editor_items) return true;
    if (options.hidden_id != 0 && options.hidden_id == item.objid) return true;
    if ((item.flags & PlacedItem::flag_invisible) != 0 && !options.show_invisible && item.objid != avatar_id)
        return true;
    const std::int64_t dx = m_camera_shift_x, dy = m_camera_shift_y;
    // The old rectangle is moved by the camera's shift before testing: an sx1 of -150 with a shift
    // of -10 is -160, just outside a view 320 wide.
    if (last.sx1 + dx <= -m_half_width || last.sx0 + dx >= m_width - m_half_width || last.sy1 + dy <= -m_half_height ||
        last.sy0 + dy >= m_height - m_half_height)
        return true;
    // The record and its m_drawn entry are added as a pair, which keeps their indices equal.
    m_sorter.insert_as_before(j);
    m_drawn.push_back(before);
    drawn = true;
    return true;
}

[[gnu::always_inline]] inline bool WorldView::add_one(const PlacedItem& item, std::uint32_t key,
                                                    const Options& options) {
    bool drawn = false;
    if (m_copy_records && add_as_before(item, key, options, drawn)) return drawn;
    // Made in the sorter's own slot: inserting it copies nothing.
    const ShapeFrame* sprite = record_of(item, key, options, m_sorter.next_slot());
    // Without insert_next the slot is not taken, so a rejected item needs no undoing.
    if (!sprite) return false;
    m_sorter.insert_next();
    // Keeps the item's own shape and frame, not those the hook chose: add_as_before compares
    // against them, and draw_call offers them to the hook again.
    m_drawn.push_back({item.shape, item.frame, item.flags, item.ext_flags, sprite});
    return true;
}

void WorldView::paint(Surface8& surface, const Options& options) {
    // One pointer captured, so the paint function needs no heap block.
    struct Target {
        WorldView* view;
        Surface8* surface;
        const Options* options;
    } target{this, &surface, &options};
    // The listing and the hook after each sprite see the sprites drawn one by one; a masked surface
    // learns what each drew.
    const bool cleared = options.cleared_surface || options.clear_first;
    // Drawing goes through m_picture only when the surface starts out cleared and nobody needs to
    // follow the sprites one at a time.
    if (!cleared || options.list_items || options.post_paint || surface.marks_mask()) {
        if (options.clear_first) surface.fill(0);
        // This render does not pass through m_picture, so what that holds from an earlier one must
        // not be carried into the next.
        m_picture.forget();
        m_sorter.paint([&target](std::int32_t index, const SortRecord& record) {
            target.view->paint_one(*target.surface, *target.options, index, record);
        });
        return;
    }
    m_picture.begin();
    m_sorter.paint([&target](std::int32_t index, const SortRecord& r) {
        WorldView& view = *target.view;
        // The calls are only gathered here; the surface is not touched until the whole list is
        // known.
        const SpriteDraw c = view.draw_call(*target.options, index, r);
        // The record's sprite rectangle; a mirrored sprite lands one pixel further right. Records are
        // only made of sprites that meet the surface, so the sums stay small.
        const std::int32_t left = r.sx0 + view.m_half_width + (c.flipped ? 1 : 0);
        const std::int32_t top = r.sy0 + view.m_half_height;
        view.m_picture.add(c, ClipRect{left, top, left + (r.sx1 - r.sx0), top + (r.sy1 - r.sy0)});
    });
    // Sprites that stay where the camera's move takes them are taken from the last picture.
    m_picture.paint(surface, options.clear_first, m_camera_sx - m_half_width, m_camera_sy - m_half_height,
                    m_data.shapes.generation());
}

void WorldView::paint_one(Surface8& surface, const Options& options, std::int32_t index,
                          const SortRecord& r) {
    const SpriteDraw c = draw_call(options, index, r);
    surface.draw_frame(*c.sprite, c.x, c.y, c.flipped, c.translucency, c.blend, c.remap);
    if (options.list_items) std::fputs(list_item_line(r, m_sorter.painted_count(), c.x, c.y).c_str(), stdout);
    // Runs once the sprite is on the surface, so the hook can draw over it before the next sprite
    // comes.
    if (options.post_paint) options.post_paint(surface, r, c.x, c.y);
}

SpriteDraw WorldView::draw_call(const Options& options, std::int32_t index, const SortRecord& r) {
    const DrawnItem& item = m_drawn[static_cast<std::size_t>(index)];
    // Two cases blend without a hook: a see-through item, and the invisible Avatar unless
    // invisible things are being shown plainly.
    bool blend =
        (item.ext_flags & PlacedItem::ext_see_through) != 0 ||
        ((item.flags & PlacedItem::flag_invisible) != 0 && r.objid == avatar_id && !options.show_invisible);
    const RemapTable* remap = nullptr;
    if (r.objid <= last_character_id && options.remap_hook) remap = options.remap_hook(r.objid);
    if (r.objid >= 1 && r.objid <= last_character_id && options.appearance_hook) {
        Appearance look{item.shape, item.frame, false, false, nullptr};
        // The hook is asked a second time because the record holds neither see_through nor remap.
        // Its shape and frame are ignored here, the sprite having been chosen with the record. A
        // remap it gives replaces the one from remap_hook.
        if (options.appearance_hook(r.objid, look)) {
            blend = blend || look.see_through;
            if (look.remap) remap = look.remap;
        }
    }
    // Built when the first blended sprite needs it and then kept, so renders without one never pay
    // for it.
    if (blend && !m_blend) m_blend = build_blend_table(m_data.palette);

    return {item.sprite,
            r.sxbot + m_half_width,
            r.sybot + m_half_height,
            r.flipped,
            r.translucent ? &m_data.xform : nullptr,
            blend ? m_blend.get() : nullptr,
            remap};
}

const ShapeFrame& WorldView::fallen_frame(std::uint16_t shape, std::uint16_t frame,
                                          const ShapeFrame& upright) const {
    // The shape fills the upper 16 bits and the frame the lower, so no two pairs share a key:
    // shape 1, frame 2 gives 65538.
    const std::uint32_t key = std::uint32_t{shape} << 16 | frame;
    if (const auto found = m_fallen.find(key); found != m_fallen.end()) return found->second;
    // A quarter turn clockwise: the feet (the bottom rows) go to the left, the head to the right.
    ShapeFrame turned;
    // An upright sprite of 20 × 50 becomes 50 × 20 with offsets 25 and 20, which puts the anchor
    // at the middle of its lower edge.
    turned.width = upright.height;
    turned.height = upright.width;
    turned.x_offset = turned.width / 2;
    turned.y_offset = turned.height;
    turned.pixels.assign(static_cast<std::size_t>(turned.width) * static_cast<std::size_t>(turned.height),
                         ShapeFrame::transparent);
    // A sprite with too few pixels stays wholly transparent instead of being read past its end.
    // Otherwise turned column c of row r takes upright row height - 1 - c, column r: in the 20 ×
    // 50 case the top left pixel comes from row 49, column 0.
    if (upright.pixels.size() >= static_cast<std::size_t>(upright.width) * static_cast<std::size_t>(upright.height))
        for (std::int32_t row = 0; row < turned.height; ++row)
            for (std::int32_t column = 0; column < turned.width; ++column)
                turned.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(turned.width) +
                              static_cast<std::size_t>(column)] =
                    upright.pixels[static_cast<std::size_t>(upright.height - 1 - column) *
                                       static_cast<std::size_t>(upright.width) +
                                   static_cast<std::size_t>(row)];
    // Has to follow the copying, as the runs are found from the finished pixels.
    find_opaque_runs(turned);
    return m_fallen.emplace(key, std::move(turned)).first->second;
}

std::uint16_t WorldView::pick(std::int32_t x, std::int32_t y) {
    // Surface coordinates are made relative to the centre, as the records are. The test on opaque
    // pixels lets a point in a sprite's transparent part reach another item; 0 means that nothing
    // was hit.
    const std::int32_t index = m_sorter.pick(
        x - m_half_width, y - m_half_height,
        [this](const SortRecord& r, std::int32_t px, std::int32_t py) { return opaque_at(r, px, py); });
    return index < 0 ? 0 : m_sorter.record(index).objid;
}

bool WorldView::opaque_at(const SortRecord& r, std::int32_t px, std::int32_t py) const {
    const Shape* shape = m_data.shapes.shape(r.shape);
    const ShapeFrame* f = shape ? shape->frame(r.frame) : nullptr;
    if (!f) return false;
    if (r.fallen) f = &fallen_frame(r.shape, r.frame, *f);
    // Undoes the placing of draw time. With the anchor at 100 and an offset of 10, x 105 is column
    // 15 of a plain sprite, and x 95 is column 15 of a mirrored one.
    const std::int64_t column =
        (r.flipped ? std::int64_t{r.sxbot} - px : std::int64_t{px} - r.sxbot) + f->x_offset;
    const std::int64_t row = std::int64_t{py} - r.sybot + f->y_offset;
    if (column < 0 || column >= f->width || row < 0 || row >= f->height) return false;
    const auto at = static_cast<std::size_t>(row * f->width + column);
    // The pixel list may be shorter than width × height; a missing pixel counts as transparent.
    return at < f->pixels.size() && f->pixels[at] != ShapeFrame::transparent;
}

}  // namespace vr
