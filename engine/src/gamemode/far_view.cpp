// The far view: zoom levels past the whole magnifications, where the world painter would have to
// draw far more of the map than a frame allows. The ground and fixed scenery come from the cached
// map tiles; the live items are laid over them as shrunk sprites.
#include "gamemode/far_view.h"

#include <algorithm>
#include <cmath>

#include "atlas/map_tiles.h"
#include "gamedata/game_data.h"
#include "gamedata/shape.h"
#include "gamedata/world_ids.h"
#include "gamemode/game_mode.h"
#include "world/world.h"

namespace vr {

namespace {

// The tile cache may hold this many bytes of pixels.
constexpr std::int64_t kFarTileBudget = 100663296;
// Ids up to this one may be drawn at the camera's smoothed position; higher ids are drawn where
// the item itself stands.
constexpr std::uint16_t kLastActor = 255;
constexpr std::int32_t kChunks = 64;

}  // namespace

// Projects the world point with (x - y) / 4 across and (x + y) / 8 - z down, takes off the origin
// and the frame's offsets in source pixels, and only then divides by the shrink and adds half the
// picture.
bool place_far_sprite(const ShapeFrame& frame, bool mirrored, std::int32_t x, std::int32_t y, std::int32_t z,
                      std::int32_t origin_x, std::int32_t origin_y, std::int32_t shrink, std::int32_t width,
                      std::int32_t height, std::uint16_t id, FarPick& out) {
    const double t = std::max(shrink, 1);
    std::int32_t left0 = (x - y) / 4 - origin_x;
    // Mirroring keeps the anchor column in place and swaps the sides: with a width of 10 and an
    // offset of 3 the frame spans -3 to 6 around the anchor, mirrored -6 to 3.
    if (mirrored)
        left0 += frame.x_offset - frame.width + 1;
    else
        left0 -= frame.x_offset;
    // Rounded up so that a partial block still gets a pixel: a width of 10 shrunk by 4 gives 3,
    // and small frames never vanish.
    const double dw = std::max(1.0, std::ceil(frame.width / t)), dh = std::max(1.0, std::ceil(frame.height / t));
    const double left = left0 / t + width / 2;
    const double top = ((x + y) / 8 - origin_y - z - frame.y_offset) / t + height / 2;
    if (left + dw < 0 || left >= width || top + dh < 0 || top >= height) return false;
    out = FarPick{id, &frame, mirrored, left, top, dw, dh, t};
    return true;
}

void draw_far_sprite(const FarPick& pick, std::span<std::uint32_t> pixels, std::int32_t width, std::int32_t height,
                     const std::uint32_t (&colours)[256]) {
    const ShapeFrame& f = *pick.frame;
    // The loops below index both buffers without further checks, so an empty frame or a short
    // buffer is refused here.
    if (f.width < 1 || f.height < 1 ||
        f.pixels.size() < static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    const auto t = static_cast<std::int32_t>(pick.shrink);
    const auto x0 = static_cast<std::int32_t>(std::floor(pick.left)), y0 = static_cast<std::int32_t>(std::floor(pick.top));
    const auto dw = static_cast<std::int32_t>(pick.width), dh = static_cast<std::int32_t>(pick.height);
    for (std::int32_t i = std::max(0, -y0); i < dh && y0 + i < height; ++i) {
        // With a shrink of 4 and a height of 10 the three rows sampled are 2, 6 and 9, the last
        // clamped from 10.
        const std::int32_t row = std::min(t / 2 + i * t, f.height - 1);
        const std::uint8_t* source = f.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.width);
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y0 + i) * static_cast<std::size_t>(width);
        for (std::int32_t j = std::max(0, -x0); j < dw && x0 + j < width; ++j) {
            std::int32_t column = std::min(t / 2 + j * t, f.width - 1);
            if (pick.mirrored) column = f.width - 1 - column;
            const std::uint8_t v = source[column];
            if (v != ShapeFrame::transparent) out[x0 + j] = colours[v];
        }
    }
}

// Walks the list from its end, because the sprites were added back to front and the last one drawn
// lies on top.
std::uint16_t far_pick_at(const std::vector<FarPick>& picks, double x, double y) {
    for (auto it = picks.rbegin(); it != picks.rend(); ++it) {
        const FarPick& p = *it;
        if (!(p.left <= x && x < p.left + p.width && p.top <= y && y < p.top + p.height)) continue;
        const ShapeFrame& f = *p.frame;
        auto column = static_cast<std::int32_t>((x - p.left) * p.shrink);
        const auto row = static_cast<std::int32_t>((y - p.top) * p.shrink);
        if (p.mirrored) column = f.width - 1 - column;
        // The last output pixel may stand for a block that runs past the frame: 3 pixels at a
        // shrink of 4 cover 12 columns of a frame 10 wide. Such a point falls through to the
        // sprites beneath.
        if (column < 0 || column >= f.width || row < 0 || row >= f.height) continue;
        const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(f.width) +
                               static_cast<std::size_t>(column);
        if (at < f.pixels.size() && f.pixels[at] != ShapeFrame::transparent) return p.id;
    }
    return 0;
}

FarView::FarView(GameMode& game) : m_game(game) {}

// Defined here, where MapTiles is a complete type, as the header only declares it and the
// unique_ptr must be able to delete it.
FarView::~FarView() = default;

// Lays the tiles first, then gathers the live items near the view, sorts them and paints them in
// that order, refilling `picks` on the way.
void FarView::draw(std::vector<std::uint32_t>& pixels, std::int32_t scale, std::int32_t k, bool smooth_all) {
    scale = std::clamp(scale, 1, 4);
    k = std::max(k, 1);
    const std::int32_t width = 320 * scale, height = 200 * scale, t = 1 << k;
    const std::int32_t origin_x = m_game.view_geometry.origin_x, origin_y = m_game.view_geometry.origin_y;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xff000000u);

    if (!m_tiles) {
        m_tiles = std::make_unique<MapTiles>(m_game.game_data());
        m_tiles->budget = kFarTileBudget;
        // The tiles hold the map's own scenery; everything that lives is drawn over them as sprites.
        m_tiles->fixed_only = true;
    }
    // Eggs and markers show in the tiles exactly when they show as sprites.
    m_tiles->set_render_flag(m_game.show_editor_items);
    const TilePlacement current{m_game.world->map.map_number, 0, 0};
    m_tiles->draw({&current, 1}, k, origin_x, origin_y, pixels, deadline_after(steady_ms(), budget_ms), width,
                  height, 0xff000000u);

    // The world's fade is worked into the palette once per frame, so each sprite pixel costs only
    // a lookup.
    std::uint32_t colours[256];
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = m_game.world->fade.current.apply(m_game.game_data().palette8[i]);
        colours[i] = 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }

    // An item dragged out of the world is left out of the picture; one dragged from a window has a
    // source and hides nothing here.
    const std::uint16_t dragged =
        m_game.drag.state == kDragItem && !m_game.drag.source ? m_game.drag.item : 0;
    const std::uint16_t followed = m_game.world->camera_position();
    // Half the picture in source pixels plus a margin for sprites that reach in from chunks
    // outside it: at scale 1 and t = 2, 832 across and 840 down. It is compared with the projected
    // centre of each chunk.
    const std::int32_t reach_x = 160 * scale * t + 512, reach_y = 100 * scale * t + 640;
    std::vector<FarSprite>& sprites = m_sprites;
    sprites.clear();
    for (std::int32_t cy = 0; cy < kChunks; ++cy)
        for (std::int32_t cx = 0; cx < kChunks; ++cx) {
            const std::int32_t dx = (cx - cy) * 128 - origin_x, dy = (cx + cy) * 64 + 64 - origin_y;
            if (std::abs(dx) > reach_x || std::abs(dy) > reach_y) continue;
            for (const std::uint16_t id : m_game.world->map.chunk(cx, cy)) {
                const Item* item = m_game.world->objects.find(id);
                // The tiles already show these, so drawing them as sprites would paint them twice.
                if (!item || item->origin == item_origin::fixed_data || item->origin == item_origin::glob) continue;
                if (id == dragged) continue;
                if (m_game.game_data().type_flags.lookup(item->shape).editor() && !m_game.show_editor_items)
                    continue;
                if (id != avatar_id && (item->flags & item_flag::invisible)) continue;
                FarSprite s{0, id, item->x, item->y, item->z};
                WorldPoint smoothed;
                if (id <= kLastActor && (smooth_all || id == followed) &&
                    m_game.camera.smoothed_position(id, smoothed)) {
                    s.x = smoothed.x;
                    s.y = smoothed.y;
                    s.z = smoothed.z;
                }
                // Made from the smoothed position where there is one, so that the sorting agrees
                // with where the sprite is drawn.
                s.key = s.x + s.y + 4 * s.z;
                sprites.push_back(s);
            }
        }
    std::sort(sprites.begin(), sprites.end());

    picks.clear();
    for (const FarSprite& s : sprites) {
        // Needs no null check: each id was found in the object table while gathering, earlier in
        // this same call.
        const Item* item = m_game.world->objects.find(s.id);
        const Shape* shape = m_game.game_data().shapes.shape(item->shape);
        const ShapeFrame* frame = shape ? shape->frame(item->frame) : nullptr;
        if (!frame) continue;
        FarPick pick;
        if (!place_far_sprite(*frame, (item->flags & item_flag::flipped) != 0, s.x, s.y, s.z, origin_x, origin_y, t,
                              width, height, s.id, pick))
            continue;
        // The pick keeps a pointer to the shape's frame, which later picking reads, so the frame
        // must outlive the list.
        picks.push_back(pick);
        draw_far_sprite(pick, pixels, width, height, colours);
    }
}

// The picks are in output pixels, so the point is scaled up first; this holds while the view
// geometry's scale is the one the frame was drawn at.
std::uint16_t FarView::pick(double x, double y) const {
    const double scale = m_game.view_geometry.scale;
    return far_pick_at(picks, x * scale, y * scale);
}

}  // namespace vr
