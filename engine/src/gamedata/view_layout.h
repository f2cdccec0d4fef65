#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vr {

// How the game picture is scaled into the output. Any other value acts as `fit`.
enum class ScaleMode : std::int32_t { integer = 0, fit = 1, stretch = 2 };

// A point in game pixels, not rounded.
struct GamePointF {
    double x = 0;
    double y = 0;
};

// Where the game picture and the side panel sit in the output (window) pixels.
struct ViewLayout {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t panel_x = 0, panel_y = 0, panel_w = 0, panel_h = 0;
    // The side panel's width in game pixels; 0 when there is no panel (all panel fields are then 0).
    std::int32_t panel_columns = 0;

    // The output point (px, py) in game pixels of a game picture of game_w × game_h.
    GamePointF to_game(std::int32_t game_w, std::int32_t game_h, double px, double py) const;
    bool operator==(const ViewLayout&) const = default;
};

// Places a game picture of game_w × game_h in an output of out_w × out_h, with 4:3 aspect correction
// (game height × 1.2) when asked, and with the side panel to its right when `side_panel` is set: the
// panel gets the room left over, at least `panel_min` and at most `panel_max` game pixels wide; room
// the panel leaves over is shared on both sides of the two.
// Output and game sizes below 1 (below 2 for the output) count as 1.
ViewLayout compute_view_layout(std::int32_t out_w, std::int32_t out_h, std::int32_t game_w,
                               std::int32_t game_h, bool aspect_correction, ScaleMode mode, bool side_panel,
                               std::int32_t panel_min, std::int32_t panel_max);

// Builds the out_w × out_h window picture (0xAARRGGBB) from the layout: opaque black, the game
// picture scaled into its rectangle and the panel picture into its own, nearest pixel. A picture
// that is empty or smaller than its stated size is left out. False, with `out` empty and the reason
// in `error`, for a negative or absurd output size.
bool compose_window_image(const ViewLayout& layout, std::int32_t out_w, std::int32_t out_h,
                          std::span<const std::uint32_t> game, std::int32_t game_w, std::int32_t game_h,
                          std::span<const std::uint32_t> panel, std::int32_t panel_w, std::int32_t panel_h,
                          std::vector<std::uint32_t>& out, std::string* error = nullptr);

// Where a layer lies in the output, in fractions of output pixels.
struct LayerPlace {
    double x = 0, y = 0, w = 0, h = 0;
};
// The place of a layer of layer_w × layer_h pixels whose pixels are those of a picture of
// picture_w × picture_h in the layout's game rectangle, moved `shift_x` and `shift_y` of them left
// and up. A renderer that samples at pixel centres then shows, in the game rectangle, what it shows
// of the picture itself enlarged (sides below 1 count as 1).
LayerPlace layer_place(const ViewLayout& layout, std::int32_t picture_w, std::int32_t picture_h,
                       std::int32_t layer_w, std::int32_t layer_h, double shift_x, double shift_y);

// Whether a renderer's nearest-pixel stretch of a row of `length` pixels to `out` pixels shows the
// same pixels as its stretch of that row with each pixel first repeated `repeat` times. Sampling at
// pixel centres always does; SDL's software renderer steps through the source in 16.16 fixed point,
// whose rounding parts the two at some lengths, so its rule is the one checked.
bool stretch_agrees(std::int32_t length, std::int32_t repeat, std::int32_t out);

}  // namespace vr
