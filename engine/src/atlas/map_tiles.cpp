/*
 * Draws maps as screen tiles in zoom levels and caches their pixels. draw asks ensure_tile for
 * missing tiles; zooms 0 and 1 come from render_block, which renders a block of the map through a
 * private CurrentMap, and coarser zooms from compose, which shrinks four tiles of the next finer
 * zoom. Blank tiles are cached as empty, so they are not worked out twice. map_info holds the
 * coverage that tells which tiles need work, and m_bytes has to follow the stored pixels, as evict
 * steers by it. When the hidden chunks change, the map's info, tiles and loaded copy go stale
 * together.
 */
#include "atlas/map_tiles.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "atlas/map_footprint.h"
#include "gamedata/game_data.h"
#include "world/current_map.h"
#include "world/current_map_view.h"

namespace vr {

namespace {

constexpr std::int32_t kTile = MapTiles::tile_size;
constexpr std::size_t kTilePixels = static_cast<std::size_t>(kTile) * kTile;
constexpr std::int64_t kBias = std::int64_t{1} << 23;
constexpr std::uint64_t kCoordMask = (std::uint64_t{1} << 24) - 1;
// How far around a chunk's top corner its items may reach on the screen: half a chunk's width plus
// a wide item either side, and the full item height above the floor.
constexpr std::int32_t kChunkReachX = 320, kChunkReachUp = 575, kChunkReachDown = 192;
// The view a block render makes live, larger than the block so that tall items are loaded.
constexpr std::int32_t kBlockViewWidth = 768, kBlockViewHeight = 1024;
// How many coarser zooms may stand in for a missing tile.
constexpr std::int32_t kStandInLevels = 4;

// Rounds towards minus infinity, where plain division rounds towards zero: -1 over 256 gives -1,
// not 0. Screen and tile coordinates go negative, and plain division would give the tiles on both
// sides of 0 the same number.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int32_t zoom_of_key(std::uint64_t key) {
    return static_cast<std::int32_t>(key >> 48 & 0xFF);
}

std::uint32_t channel(std::uint32_t p, int shift) {
    return p >> shift & 0xFF;
}

// The channel-by-channel average of four pixels, each rounded down.
std::uint32_t average4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Alpha is averaged like the colours, so the result stays premultiplied: three opaque white
    // pixels and a transparent one give 191 in all four channels, which over can blend as it is.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((channel(a, shift) + channel(b, shift) + channel(c, shift) + channel(d, shift)) / 4) << shift;
    return out;
}

// Puts the premultiplied pixel over the target pixel.
std::uint32_t over(std::uint32_t p, std::uint32_t t) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return t;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The target is weighted by what the pixel leaves uncovered: alpha and colour 128 over a
        // channel of 255 give 128 + (127 x 255 + 128) / 256 = 255. The limit on the next line
        // keeps a channel from spilling into its neighbour.
        const std::uint32_t v = channel(p, shift) + ((255 - a) * channel(t, shift) + 128) / 256;
        out |= std::min<std::uint32_t>(v, 255) << shift;
    }
    return out;
}

// The coverage cells that a screen span touches, cut to the grid; first > last when none.
std::pair<std::int64_t, std::int64_t> cell_span(std::int64_t from, std::int64_t to_inclusive, std::int64_t origin,
                                                std::int64_t count) {
    const std::int64_t first = std::max<std::int64_t>(floor_div(from - origin, MapTileInfo::cell), 0);
    const std::int64_t last = std::min<std::int64_t>(floor_div(to_inclusive - origin, MapTileInfo::cell), count - 1);
    return {first, last};
}

// The ends x1 and y1 are exclusive, hence the - 1 for cell_span. The answer is coarse: true means
// that a chunk may reach the area, and the render can still turn out blank.
bool any_coverage(const MapTileInfo& info, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (!info.has_content || x1 <= x0 || y1 <= y0) return false;
    const auto [c0, c1] = cell_span(x0, x1 - 1, MapTileInfo::grid_left, MapTileInfo::grid_columns);
    const auto [r0, r1] = cell_span(y0, y1 - 1, MapTileInfo::grid_top, MapTileInfo::grid_rows);
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c)
            if (info.coverage[static_cast<std::size_t>(r * MapTileInfo::grid_columns + c)]) return true;
    return false;
}

}  // namespace

double steady_ms() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<double>(ns.count()) / 1e6;
}

MapTiles::MapTiles(const GameData& game_data) : m_game_data(game_data), m_view(world_view_data(game_data)) {
    m_options.hide_roofs = false;
    m_surface.resize(block_size, block_size);
    // Colour 0 is skipped: render_block clears the surface to 0, so that index stands for no
    // pixel, while the others become opaque.
    for (std::size_t i = 1; i < m_colours.size(); ++i) {
        const Rgb& c = game_data.palette8[i];
        m_colours[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.b};
    }
}

MapTiles::~MapTiles() = default;

// Packs the map into bits 56 to 63, the zoom into 48 to 55 and the coordinates into 24 bits each.
// The bias makes negative coordinates fit: tx -1 is stored as 8388607. Coordinates from -8388608
// to 8388607 stay distinct and wrap beyond that, and map numbers have to fit eight bits. drop_map
// and zoom_of_key rely on these positions.
std::uint64_t MapTiles::tile_key(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty) {
    return (std::uint64_t{map & 0xFF} << 56) | (std::uint64_t(static_cast<std::uint32_t>(zoom) & 0xFF) << 48) |
           ((static_cast<std::uint64_t>(tx + kBias) & kCoordMask) << 24) |
           (static_cast<std::uint64_t>(ty + kBias) & kCoordMask);
}

void MapTiles::clear() {
    m_tiles.clear();
    m_bytes = 0;
}

void MapTiles::set_footprint(std::uint32_t map, const ChunkMask& hidden) {
    MapTileInfo& info = m_infos[map];
    if (info.hidden == hidden) return;
    info.hidden = hidden;
    info.valid = false;
    drop_map(map);
}

// All zooms of the map go, since coarser tiles are made from finer ones. The reload mark is needed
// because load_own_map takes the items of hidden chunks out of the loaded map, and a fresh
// load_map has to bring them back when a chunk is shown again.
void MapTiles::drop_map(std::uint32_t map) {
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if ((it->first >> 56) == (map & 0xFF)) {
            m_bytes -= static_cast<std::int64_t>(it->second.pixels.size());
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    if (m_map && m_map->map_number == map) m_reload = true;
}

void MapTiles::set_render_flag(bool on) {
    if (m_options.show_editor_items == on) return;
    m_options.show_editor_items = on;
    clear();
}

std::int32_t MapTiles::hidden_chunk_count(std::uint32_t map) const {
    const auto it = m_infos.find(map);
    if (it == m_infos.end()) return 0;
    std::int32_t n = 0;
    for (std::uint64_t row : it->second.hidden) n += std::popcount(row);
    return n;
}

// Works out a map's info once and keeps it until set_footprint clears valid. It reads the
// footprint from the game data, so no map is loaded just to learn what lies where. Without a
// visible chunk min stays above max, so the bounds mean something only when has_content is set.
const MapTileInfo& MapTiles::map_info(std::uint32_t map) {
    MapTileInfo& info = m_infos[map];
    if (info.valid) return info;
    info.valid = true;
    std::fill(info.coverage.begin(), info.coverage.end(), 0);
    info.min_x = info.min_y = 1 << 30;
    info.max_x = info.max_y = -(1 << 30);
    info.has_content = false;

    const MapFootprint footprint(m_game_data, map);
    for (std::int32_t cy = std::max(footprint.min_cy, 0); cy <= std::min(footprint.max_cy, 63); ++cy)
        for (std::int32_t cx = std::max(footprint.min_cx, 0); cx <= std::min(footprint.max_cx, 63); ++cx) {
            if (!footprint.occupied_at(cx, cy) || (info.hidden[static_cast<std::size_t>(cy)] >> cx & 1)) continue;
            // The chunk's top corner on the screen. For chunk 10, 4 it is 768, 896, and with the
            // reaches the chunk covers 448 to 1088 across and 321 to 1088 down.
            const std::int32_t u = 128 * (cx - cy), v = 64 * (cx + cy);
            const std::int32_t x0 = u - kChunkReachX, x1 = u + kChunkReachX;
            const std::int32_t y0 = v - kChunkReachUp, y1 = v + kChunkReachDown;
            info.min_x = std::min(info.min_x, x0);
            info.min_y = std::min(info.min_y, y0);
            info.max_x = std::max(info.max_x, x1);
            info.max_y = std::max(info.max_y, y1);
            info.has_content = true;
            const auto [c0, c1] = cell_span(x0, x1, MapTileInfo::grid_left, MapTileInfo::grid_columns);
            const auto [r0, r1] = cell_span(y0, y1, MapTileInfo::grid_top, MapTileInfo::grid_rows);
            for (std::int64_t r = r0; r <= r1; ++r)
                for (std::int64_t c = c0; c <= c1; ++c)
                    info.coverage[static_cast<std::size_t>(r * MapTileInfo::grid_columns + c)] = 1;
        }
    return info;
}

MapBounds MapTiles::map_bounds(std::uint32_t map) {
    const MapTileInfo& info = map_info(map);
    return {info.min_x, info.min_y, info.max_x, info.max_y, info.has_content};
}

bool MapTiles::has_content_in(std::uint32_t map, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return any_coverage(map_info(map), x, y, std::int64_t{x} + w, std::int64_t{y} + h);
}

// Null means not worked out yet, while a tile with empty set is a known blank. A find also counts
// as a use, which puts off the tile's eviction.
const MapTile* MapTiles::find_tile(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty) {
    const auto it = m_tiles.find(tile_key(map, zoom, tx, ty));
    if (it == m_tiles.end()) return nullptr;
    stamp(it->second);
    return &it->second;
}

// Makes the tile or strips an existing one, taking its old pixels off m_bytes. store_pixels only
// adds, so a tile has to pass through here before it gets new pixels, or the old ones stay
// counted.
MapTile& MapTiles::reset_tile(std::uint64_t key) {
    MapTile& tile = m_tiles[key];
    m_bytes -= static_cast<std::int64_t>(tile.pixels.size());
    tile.pixels = {};
    tile.empty = true;
    stamp(tile);
    return tile;
}

void MapTiles::store_pixels(MapTile& tile, std::vector<std::uint32_t>&& pixels) {
    tile.empty = false;
    tile.pixels = std::move(pixels);
    m_bytes += static_cast<std::int64_t>(tile.pixels.size());
}

void MapTiles::load_own_map(std::uint32_t map) {
    if (!m_map) m_map = std::make_unique<CurrentMap>(m_game_data);
    if (m_map->map_number == map && !m_reload) return;
    m_map->load_map(map);
    m_reload = false;
    auto unlist_where = [&](std::int32_t cx, std::int32_t cy, auto&& drop) {
        // Copied first, so that unlisting items cannot disturb the loop over them.
        const std::vector<std::uint16_t> ids = m_map->chunk(cx, cy);
        for (std::uint16_t id : ids)
            if (drop(id)) m_map->unlist_item(id);
    };
    if (fixed_only)
        for (std::int32_t cy = 0; cy < CurrentMap::chunks_per_side; ++cy)
            for (std::int32_t cx = 0; cx < CurrentMap::chunks_per_side; ++cx)
                unlist_where(cx, cy, [&](std::uint16_t id) {
                    const std::uint8_t origin = m_map->item_or_empty(id).origin;
                    return origin != item_origin::fixed_data && origin != item_origin::glob;
                });
    const ChunkMask& hidden = m_infos[map].hidden;
    for (std::int32_t cy = 0; cy < CurrentMap::chunks_per_side; ++cy)
        for (std::int32_t cx = 0; cx < CurrentMap::chunks_per_side; ++cx)
            if (hidden[static_cast<std::size_t>(cy)] >> cx & 1) unlist_where(cx, cy, [](std::uint16_t) { return true; });
}

void MapTiles::render_block(std::uint32_t map, std::int32_t bx, std::int32_t by) {
    const double start = clock();
    load_own_map(map);

    // The world point in the middle of the block. At z 0 a point shows at (x - y) / 4 across and
    // (x + y) / 8 down, so block 1, 0 is centred on 2560, -512, which is 768, 256 on the screen:
    // the middle of 512 to 1023 and 0 to 511.
    const std::int32_t wx = 1024 * bx + 2048 * by + 1536;
    const std::int32_t wy = 2048 * by - 1024 * bx + 512;
    const WorldPoint centre{wx, wy, 0};
    m_map->update_fast_area(centre, centre, kBlockViewWidth, kBlockViewHeight);

    m_surface.set_clip(0, 0, m_surface.width(), m_surface.height());
    m_surface.fill(0);
    const ViewPoint camera{wx, wy, 0};
    m_view.render(CurrentMapView(*m_map), m_surface, camera, camera, m_options);
    ++renders;

    const std::span<const std::uint8_t> src = m_surface.pixels();
    const bool blank = std::all_of(src.begin(), src.end(), [](std::uint8_t p) { return p == 0; });
    auto colour = [&](std::int32_t x, std::int32_t y) {
        return m_colours[src[static_cast<std::size_t>(y) * block_size + static_cast<std::size_t>(x)]];
    };

    // The reset comes before the blank test, so a blank block is still recorded, as an empty tile,
    // and is not rendered again.
    MapTile& half = reset_tile(tile_key(map, 1, bx, by));
    if (!blank) {
        std::vector<std::uint32_t> pixels(kTilePixels);
        for (std::int32_t y = 0; y < kTile; ++y)
            for (std::int32_t x = 0; x < kTile; ++x)
                pixels[static_cast<std::size_t>(y * kTile + x)] =
                    average4(colour(2 * x, 2 * y), colour(2 * x + 1, 2 * y), colour(2 * x, 2 * y + 1),
                             colour(2 * x + 1, 2 * y + 1));
        store_pixels(half, std::move(pixels));
    }

    // ensure_tile sets this just for a zoom 0 request; otherwise each block would add up to four
    // more tiles of pixels to the cache. The quarters go row by row, so q 3 is the lower right
    // one.
    if (m_keep_zoom0) {
        for (std::int32_t q = 0; q < 4; ++q) {
            const std::int32_t qx = q % 2, qy = q / 2;
            MapTile& full = reset_tile(tile_key(map, 0, 2 * bx + qx, 2 * by + qy));
            if (blank) continue;
            std::vector<std::uint32_t> pixels(kTilePixels);
            bool any = false;
            for (std::int32_t y = 0; y < kTile; ++y)
                for (std::int32_t x = 0; x < kTile; ++x) {
                    const std::uint32_t p = colour(qx * kTile + x, qy * kTile + y);
                    any = any || p != 0;
                    pixels[static_cast<std::size_t>(y * kTile + x)] = p;
                }
            if (any) store_pixels(full, std::move(pixels));
        }
    }
    render_ms += clock() - start;
    evict();
}

// Asks for the four finer tiles it covers, which recurses down to rendered blocks; tile 3, -1
// needs 6, -2 to 7, -1. When the deadline cuts it short it returns false, but finished children
// stay in the cache, so a later call can have less left to do.
bool MapTiles::compose(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty, double deadline) {
    const std::int32_t cx[4] = {2 * tx, 2 * tx + 1, 2 * tx, 2 * tx + 1};
    const std::int32_t cy[4] = {2 * ty, 2 * ty, 2 * ty + 1, 2 * ty + 1};
    for (std::int32_t i = 0; i < 4; ++i)
        if (!ensure_tile(map, zoom - 1, cx[i], cy[i], deadline)) return false;
    const MapTile* children[4];
    // Making a later child may evict an earlier one, so all four are checked again before a
    // pointer is taken. evict has to stay behind the last read of the children, as it could erase
    // them.
    for (std::int32_t i = 0; i < 4; ++i)
        if (!m_tiles.contains(tile_key(map, zoom - 1, cx[i], cy[i]))) return false;
    for (std::int32_t i = 0; i < 4; ++i) children[i] = find_tile(map, zoom - 1, cx[i], cy[i]);

    MapTile& tile = reset_tile(tile_key(map, zoom, tx, ty));
    if (std::all_of(children, children + 4, [](const MapTile* c) { return c->empty; })) {
        evict();
        return true;
    }
    std::vector<std::uint32_t> pixels(kTilePixels, 0);
    constexpr std::int32_t half = kTile / 2;
    for (std::int32_t i = 0; i < 4; ++i) {
        if (children[i]->empty) continue;
        const std::vector<std::uint32_t>& c = children[i]->pixels;
        const std::int32_t ox = (i % 2) * half, oy = (i / 2) * half;
        auto at = [&](std::int32_t x, std::int32_t y) { return c[static_cast<std::size_t>(y * kTile + x)]; };
        for (std::int32_t y = 0; y < half; ++y)
            for (std::int32_t x = 0; x < half; ++x)
                pixels[static_cast<std::size_t>((oy + y) * kTile + ox + x)] =
                    average4(at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1));
    }
    store_pixels(tile, std::move(pixels));
    evict();
    return true;
}

// True means that the tile is in the cache, possibly as an empty one. Ground without coverage is
// settled at once, whatever the deadline; a render is refused once the deadline has passed, but
// one that has begun is finished.
bool MapTiles::ensure_tile(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty, double deadline) {
    if (find_tile(map, zoom, tx, ty)) return true;
    const MapTileInfo& info = map_info(map);
    const std::int64_t h = std::int64_t{kTile} << zoom;
    if (any_coverage(info, tx * h, ty * h, (tx + 1) * h, (ty + 1) * h)) {
        if (zoom >= 2) return compose(map, zoom, tx, ty, deadline);
        if (passed(deadline)) return false;
        if (zoom == 1) {
            render_block(map, tx, ty);
        } else {
            m_keep_zoom0 = true;
            // floor_div matches tiles to blocks below zero as well: tile -1 lies in block -1,
            // whose quarters are -2 and -1.
            render_block(map, static_cast<std::int32_t>(floor_div(tx, 2)), static_cast<std::int32_t>(floor_div(ty, 2)));
            m_keep_zoom0 = false;
        }
        // render_block ends with evict, so the new tile is looked up again instead of taken for
        // granted.
        return find_tile(map, zoom, tx, ty) != nullptr;
    }
    reset_tile(tile_key(map, zoom, tx, ty));
    return true;
}

// Drops the least recently used pixels down to 80 percent of the budget, so that it need not run
// again for the very next tile: a budget of 1000 leaves at most 800. Empty tiles are passed over,
// as dropping them frees nothing. So are tiles of the drawn zoom used in this frame, even if
// m_bytes then stays above the budget.
void MapTiles::evict() {
    if (m_bytes <= budget) return;
    std::vector<std::pair<std::int64_t, std::uint64_t>> order;
    for (const auto& [key, tile] : m_tiles) {
        if (tile.pixels.empty()) continue;
        if (tile.last_use >= m_frame_stamp && zoom_of_key(key) == m_frame_zoom) continue;
        order.emplace_back(tile.last_use, key);
    }
    std::sort(order.begin(), order.end());
    const std::int64_t floor = budget * 8 / 10;
    for (const auto& [use, key] : order) {
        if (m_bytes <= floor) break;
        const auto it = m_tiles.find(key);
        m_bytes -= static_cast<std::int64_t>(it->second.pixels.size());
        m_tiles.erase(it);
    }
}

// Makes missing tiles first, until the deadline, then paints the placements in the order given, so
// later ones lie on top. The result counts the requests left unmet; those places show a coarser
// tile or what lies beneath. With an empty size or too small a target it returns 0 and leaves the
// target untouched.
std::int32_t MapTiles::draw(std::span<const TilePlacement> placements, std::int32_t zoom, std::int64_t centre_x,
                            std::int64_t centre_y, std::span<std::uint32_t> target, double deadline,
                            std::int32_t width, std::int32_t height, std::uint32_t background) {
    if (width <= 0 || height <= 0 ||
        target.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return 0;
    zoom = std::clamp(zoom, 0, max_zoom);
    std::fill(target.begin(), target.begin() + std::ptrdiff_t{width} * height, background);
    m_frame_stamp = m_use_counter;
    m_frame_zoom = zoom;

    const std::int64_t s = std::int64_t{1} << zoom;
    const std::int64_t h = kTile * s;
    // s is the screen units per pixel and h those per tile. At zoom 2 a width of 800 around centre
    // 0 runs from -1600 to 1599, and with h 1024 visible gives the columns -2 to 1.
    const std::int64_t left = centre_x - (width / 2) * s;
    const std::int64_t top = centre_y - (height / 2) * s;
    struct Range {
        std::int64_t c0, c1, r0, r1;
    };
    auto visible = [&](const TilePlacement& p) {
        return Range{floor_div(left - p.x, h), floor_div(left - p.x + width * s - 1, h), floor_div(top - p.y, h),
                     floor_div(top - p.y + height * s - 1, h)};
    };

    struct Request {
        double priority;
        std::uint32_t map;
        std::int32_t tx, ty;
    };
    std::vector<Request> requests;
    for (const TilePlacement& p : placements) {
        const MapTileInfo& info = map_info(p.map);
        if (!info.has_content) continue;
        Range r = visible(p);
        r.c0 = std::max(r.c0, floor_div(info.min_x, h));
        r.c1 = std::min(r.c1, floor_div(info.max_x, h));
        r.r0 = std::max(r.r0, floor_div(info.min_y, h));
        r.r1 = std::min(r.r1, floor_div(info.max_y, h));
        for (std::int64_t ty = r.r0; ty <= r.r1; ++ty)
            for (std::int64_t tx = r.c0; tx <= r.c1; ++tx) {
                const auto tx32 = static_cast<std::int32_t>(tx), ty32 = static_cast<std::int32_t>(ty);
                // A hit also marks the tile as used in this frame, which keeps evict off it while
                // the missing ones are made.
                if (find_tile(p.map, zoom, tx32, ty32)) continue;
                // In double: far pans and large group offsets overflow a 64-bit square.
                const double dx = static_cast<double>(tx * h + h / 2 + p.x - centre_x);
                const double dy = static_cast<double>(ty * h + h / 2 + p.y - centre_y);
                requests.push_back({dx * dx + dy * dy, p.map, tx32, ty32});
            }
    }
    // Nearest to the centre first, so that running out of time costs the edges; equal distances
    // keep the order of the placements.
    std::stable_sort(requests.begin(), requests.end(),
                     [](const Request& a, const Request& b) { return a.priority < b.priority; });
    std::int32_t missing = 0;
    for (const Request& r : requests)
        if (passed(deadline) || !ensure_tile(r.map, zoom, r.tx, r.ty, deadline)) ++missing;

    for (const TilePlacement& p : placements) {
        // Tiles beyond the map's content bounds show nothing at any zoom; leaving them out keeps far
        // pans from wrapping tile coordinates onto cached tiles.
        const MapTileInfo& info = map_info(p.map);
        if (!info.has_content) continue;
        Range r = visible(p);
        r.c0 = std::max(r.c0, floor_div(info.min_x, h) - 1);
        r.c1 = std::min(r.c1, floor_div(info.max_x, h) + 1);
        r.r0 = std::max(r.r0, floor_div(info.min_y, h) - 1);
        r.r1 = std::min(r.r1, floor_div(info.max_y, h) + 1);
        for (std::int64_t ty = r.r0; ty <= r.r1; ++ty)
            for (std::int64_t tx = r.c0; tx <= r.c1; ++tx) {
                const auto tx32 = static_cast<std::int32_t>(tx), ty32 = static_cast<std::int32_t>(ty);
                const MapTile* tile = find_tile(p.map, zoom, tx32, ty32);
                std::int32_t k = 0;
                for (std::int32_t up = 1; !tile && up <= kStandInLevels && zoom + up <= max_zoom; ++up) {
                    tile = find_tile(p.map, zoom + up, static_cast<std::int32_t>(floor_div(tx, std::int64_t{1} << up)),
                                     static_cast<std::int32_t>(floor_div(ty, std::int64_t{1} << up)));
                    k = up;
                }
                if (!tile || tile->empty) continue;
                const std::int64_t part = kTile >> k;
                const std::int64_t sx0 = part * (tx - (floor_div(tx, std::int64_t{1} << k) << k));
                const std::int64_t sy0 = part * (ty - (floor_div(ty, std::int64_t{1} << k) << k));
                const std::int64_t px0 = floor_div(tx * h + p.x - left, s);
                const std::int64_t py0 = floor_div(ty * h + p.y - top, s);
                // Cuts the tile to the target: with py0 -100 the rows start at 100. The cut
                // columns matter for dst below, which starts outside its row when px0 is negative.
                const std::int64_t ya = std::max<std::int64_t>(0, -py0), yb = std::min<std::int64_t>(kTile, height - py0);
                const std::int64_t xa = std::max<std::int64_t>(0, -px0), xb = std::min<std::int64_t>(kTile, width - px0);
                for (std::int64_t y = ya; y < yb; ++y) {
                    const std::uint32_t* src = tile->pixels.data() + (sy0 + (y >> k)) * kTile + sx0;
                    std::uint32_t* dst = target.data() + (py0 + y) * width + px0;
                    for (std::int64_t x = xa; x < xb; ++x) dst[x] = over(src[x >> k], dst[x]);
                }
            }
    }
    return missing;
}

}  // namespace vr
