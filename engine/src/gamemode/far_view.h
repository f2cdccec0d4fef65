#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vr {

class GameMode;
class MapTiles;
struct ShapeFrame;

// The far view's sprites: the live items shrunk by a power of two with nearest-neighbour sampling
// over the map's cached tiles, drawn back to front by a simple key, and the list of what was drawn
// so that clicks still find items. Pure drawing and picking, so the game mode and its tests share it.

// One item to draw, for sorting: by key (x + y + 4z), then by object id, both ascending.
struct FarSprite {
    std::int32_t key = 0;
    std::uint16_t id = 0;
    std::int32_t x = 0, y = 0, z = 0;
    bool operator<(const FarSprite& other) const {
        return key != other.key ? key < other.key : id < other.id;
    }
};

// One sprite drawn by the last far frame, in output pixels.
struct FarPick {
    std::uint16_t id = 0;
    const ShapeFrame* frame = nullptr;
    bool mirrored = false;
    double left = 0, top = 0, width = 0, height = 0;
    double shrink = 1;  // t = 2^k source pixels per output pixel
};

// Where the frame of an item at (x, y, z) lands in a width × height picture whose centre shows the
// screen point (origin_x, origin_y), shrunk by `shrink`; false when it lies wholly outside.
bool place_far_sprite(const ShapeFrame& frame, bool mirrored, std::int32_t x, std::int32_t y, std::int32_t z,
                      std::int32_t origin_x, std::int32_t origin_y, std::int32_t shrink, std::int32_t width,
                      std::int32_t height, std::uint16_t id, FarPick& out);

// Draws a placed sprite: each output pixel samples the source pixel near the middle of the block it
// stands for (255 is transparent), taken from the right edge when mirrored.
void draw_far_sprite(const FarPick& pick, std::span<std::uint32_t> pixels, std::int32_t width, std::int32_t height,
                     const std::uint32_t (&colours)[256]);

// The object id of the topmost sprite whose sampled source pixel under the output point is opaque;
// 0 for none.
std::uint16_t far_pick_at(const std::vector<FarPick>& picks, double x, double y);

// Past the whole zoom levels the map's cached tiles stand for the ground and scenery, with the live
// items over them as sprites shrunk by 2^k; `picks` keeps those sprites for picking.
class FarView {
public:
    explicit FarView(GameMode& game);
    FarView(const FarView&) = delete;
    FarView& operator=(const FarView&) = delete;
    ~FarView();

    // Draws the world picture of one frame at `scale` into `pixels`, replacing all of it.
    void draw(std::vector<std::uint32_t>& pixels, std::int32_t scale, std::int32_t k, bool smooth_all);
    // The item drawn topmost at a game-screen point in the last far frame; 0 for none.
    std::uint16_t pick(double x, double y) const;

    // The time one frame may spend making missing tiles; negative: no limit (headless runs).
    double budget_ms = 6.0;
    std::vector<FarPick> picks;

private:
    GameMode& m_game;
    std::unique_ptr<MapTiles> m_tiles;
    // The items of the frame being drawn, kept so that a steady frame reuses the storage.
    std::vector<FarSprite> m_sprites;
};

}  // namespace vr
