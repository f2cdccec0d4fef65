#pragma once
// Cached map tiles: each map rendered once in square blocks of its isometric projection, kept as a
// pyramid of 256 x 256 tiles at zoom levels 0 to 10 under a memory budget, and drawn from those tiles
// at any zoom. Missing tiles are made within a deadline, nearest to the view centre first, while
// coarser cached tiles stand in for them.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "gamedata/surface8.h"
#include "gamedata/world_view.h"

namespace vr {

class CurrentMap;
class GameData;

// The monotonic clock in milliseconds. Every tile-drawing deadline is a value of it.
double steady_ms();

// The deadline that never passes (headless runs, the image export).
inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// The deadline `budget_ms` after `now`; none for a negative budget.
inline double deadline_after(double now, double budget_ms) {
    return budget_ms < 0 ? kNoDeadline : now + budget_ms;
}

// One map to draw, with the screen offset of its projection in full-scale screen pixels.
struct TilePlacement {
    std::uint32_t map = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// One cached tile: 256 x 256 premultiplied 0xAARRGGBB pixels, or none when it shows nothing.
struct MapTile {
    bool empty = true;
    std::vector<std::uint32_t> pixels;
    std::int64_t last_use = 0;
};

// Which chunks are left out of one map's tiles (bit cx of row cy).
using ChunkMask = std::array<std::uint64_t, 64>;

// What a map may show and where, computed from its footprint on first use.
struct MapTileInfo {
    static constexpr std::int32_t grid_columns = 144;
    static constexpr std::int32_t grid_rows = 80;
    static constexpr std::int32_t cell = 128;  // screen pixels per coverage cell
    static constexpr std::int32_t grid_left = -9216;
    static constexpr std::int32_t grid_top = -1024;

    bool valid = false;
    ChunkMask hidden{};
    std::vector<std::uint8_t> coverage = std::vector<std::uint8_t>(grid_columns * grid_rows, 0);
    std::int32_t min_x = 1 << 30;
    std::int32_t min_y = 1 << 30;
    std::int32_t max_x = -(1 << 30);
    std::int32_t max_y = -(1 << 30);
    bool has_content = false;
};

// The content bounds of a map in screen pixels, and whether it has any.
struct MapBounds {
    std::int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool has_content = false;
};

// The renderer. Each user (atlas, editor, game's far view, map viewer) owns its own: it draws through
// a map and a world view of its own, never through the game's world.
class MapTiles {
public:
    static constexpr std::int32_t tile_size = 256;
    static constexpr std::int32_t block_size = 512;
    static constexpr std::int32_t max_zoom = 10;
    static constexpr std::int64_t tile_bytes = std::int64_t{tile_size} * tile_size * 4;

    explicit MapTiles(const GameData& game_data);
    ~MapTiles();
    MapTiles(const MapTiles&) = delete;
    MapTiles& operator=(const MapTiles&) = delete;

    // Draws the placed maps at the zoom into `target` (width x height pixels, 0xAARRGGBB) so that the
    // screen point (centre_x, centre_y) lands on pixel (width / 2, height / 2); later placements paint
    // over earlier ones. Returns how many visible tiles it could not make before the deadline (0 when
    // the picture is complete). A target smaller than width x height draws nothing and returns 0.
    std::int32_t draw(std::span<const TilePlacement> placements, std::int32_t zoom, std::int64_t centre_x,
                      std::int64_t centre_y, std::span<std::uint32_t> target, double deadline, std::int32_t width,
                      std::int32_t height, std::uint32_t background);

    // Sets the chunks the map's tiles leave out; a different mask drops the map's tiles.
    void set_footprint(std::uint32_t map, const ChunkMask& hidden);
    // Removes every cached tile of the map and reloads it before its next render.
    void drop_map(std::uint32_t map);
    // Whether eggs and editor items are drawn; a change drops every tile.
    void set_render_flag(bool on);
    // The map's info, computed when it is not valid.
    const MapTileInfo& map_info(std::uint32_t map);
    // Makes sure the tile is cached (possibly as an empty tile); false when it could not be made
    // before the deadline.
    bool ensure_tile(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty, double deadline);
    // Renders the block of 512 x 512 screen pixels at (512 bx, 512 by) and stores its tiles.
    void render_block(std::uint32_t map, std::int32_t bx, std::int32_t by);
    // Frees the least recently used tiles, down to 80 % of the budget, when over the budget; the tiles
    // used by the current draw at its zoom are spared.
    void evict();
    void clear();

    std::int32_t hidden_chunk_count(std::uint32_t map) const;
    MapBounds map_bounds(std::uint32_t map);
    // Whether the screen rectangle touches a part of the map that may show something.
    bool has_content_in(std::uint32_t map, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    // The cached tile after stamping its use, or null.
    const MapTile* find_tile(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty);

    // The cache key of a tile: the map in the top byte, then the zoom, then tx and ty biased by 2^23.
    static std::uint64_t tile_key(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty);

    std::int64_t bytes() const { return m_bytes; }
    std::size_t tile_count() const { return m_tiles.size(); }

    // The byte budget of the cached pixels.
    std::int64_t budget = 0x20000000;
    // Blocks rendered and the milliseconds spent on them.
    std::int64_t renders = 0;
    double render_ms = 0;
    // Renders keep only the map's fixed items and their glob expansions (the game's far view).
    bool fixed_only = false;
    // The clock deadlines are measured on; tests put in their own.
    std::function<double()> clock = steady_ms;

private:
    MapTile& reset_tile(std::uint64_t key);
    void stamp(MapTile& tile) { tile.last_use = m_use_counter++; }
    void store_pixels(MapTile& tile, std::vector<std::uint32_t>&& pixels);
    void load_own_map(std::uint32_t map);
    bool compose(std::uint32_t map, std::int32_t zoom, std::int32_t tx, std::int32_t ty, double deadline);
    bool passed(double deadline) const { return deadline != kNoDeadline && clock() > deadline; }

    const GameData& m_game_data;
    WorldView m_view;
    WorldView::Options m_options;
    Surface8 m_surface;
    std::array<std::uint32_t, 256> m_colours{};
    std::unordered_map<std::uint64_t, MapTile> m_tiles;
    std::unordered_map<std::uint32_t, MapTileInfo> m_infos;
    std::unique_ptr<CurrentMap> m_map;
    bool m_reload = true;
    std::int64_t m_bytes = 0;
    std::int64_t m_use_counter = 1;
    std::int64_t m_frame_stamp = 1;
    std::int32_t m_frame_zoom = 0;
    bool m_keep_zoom0 = false;
};

}  // namespace vr
