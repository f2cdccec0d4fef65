#pragma once
// The two layers a frame is drawn in, the world view at the output's density and the 320 × 200
// interface over it, and their composition into the output's colours.
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "gamedata/colour_table.h"

namespace vr {

class GameMode;
class Surface8;
class WorldStages;

// The world of a game-size frame whose camera lies between pixels, to lie under the interface:
// one pixel wider and higher than the game picture, drawn `shift_x` and `shift_y` of its pixels
// (fractions of one) left of and above the picture's place.
struct WorldLayer {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;  // 0 × 0: the picture holds the world itself
    double shift_x = 0.0, shift_y = 0.0;
    // The rectangle of the interface picture that holds every pixel drawn; outside it all are clear.
    std::int32_t drawn_x = 0, drawn_y = 0, drawn_w = 0, drawn_h = 0;
};

class FrameComposer {
public:
    explicit FrameComposer(GameMode& game);
    FrameComposer(const FrameComposer&) = delete;
    FrameComposer& operator=(const FrameComposer&) = delete;
    ~FrameComposer();

    // Turns the frame drawn last into `pixels` at its scale, washed by its flash. Only the last frame
    // drawn can be composed.
    void compose(std::vector<std::uint32_t>& pixels);
    // The last drawn frame at the game's size into `pixels`, each game pixel repeated `across` times
    // across and `down` times down (each 1 or the frame's scale): 320·across × 200·down pixels.
    // Only when the composed frame is exactly that picture enlarged to scale × scale blocks: the
    // view at a whole magnification equal to the scale and on a whole game pixel, with no stage
    // light (which changes from output pixel to output pixel). Otherwise false, `pixels` left
    // alone. A window hands this picture to its renderer to enlarge: a ninth of the colours at a
    // scale of 3 when both are 1.
    // With `world` given, a camera between pixels is no obstacle when both repeats are 1: `world`
    // then gets the world moved by the fraction and `pixels` the interface alone, its undrawn
    // pixels clear (alpha 0), to be laid over it; otherwise `world` is left 0 × 0. The flash's frame
    // is refused between pixels.
    bool compose_game_frame(std::vector<std::uint32_t>& pixels, std::int32_t across, std::int32_t down,
                            WorldLayer* world = nullptr);
    // Whether the pixels (and the world layer) `compose_game_frame` made last differ from those it
    // made the time before, in the same buffers; true when it could not tell.
    bool game_frame_changed() const { return m_game_frame_changed; }

    // The palette through the world's fade, made again only when the fade changed.
    const ArgbColours& faded_palette();

    // What the last drawn frame is composed of: the world view at the output's density (null before
    // the first frame), the 320 × 200 interface and the mask of the interface pixels drawn.
    struct Layers {
        const Surface8* view = nullptr;
        const Surface8* interface = nullptr;
        std::span<const std::uint8_t> interface_mask;
    };
    Layers layers() const { return {view_surface.get(), interface_surface.get(), interface_mask}; }

    // The layers of the frame being drawn; made on first use and reused.
    std::unique_ptr<Surface8> view_surface, interface_surface;
    std::vector<std::uint8_t> interface_mask;
    // The frame drawn last, which `compose` turns into colours: its scale, and the flash that
    // washes it.
    std::int32_t drawn_scale = 1;
    bool drawn_flash = false;

private:
    // The layered game-size frame: the world at a whole view pixel (`dx`, `dy`) moved by the
    // fractions `fx`, `fy` of a game pixel (in output pixels of the scale), the interface over it.
    void compose_layers(std::vector<std::uint32_t>& pixels, WorldLayer& world, std::int32_t dx, std::int32_t dy,
                        std::int32_t fx, std::int32_t fy, const ArgbColours& world_colours,
                        const ArgbColours& plain);
    // Turns the view and the interface into the output picture.
    void compose_pixels(std::vector<std::uint32_t>& pixels, std::int32_t scale);
    // The colours of the frame: `colours` graded by the stage's drift while it is above 0.
    const ArgbColours& world_colours(const WorldStages* stages, const ArgbColours& colours);
    // True when the world stages lay rays or lamp glow over the world.
    static bool stages_light(const WorldStages& stages);
    // The world stages' rays and lamp glow over the world's output row `r` of the composed frame.
    void add_stage_light(const WorldStages& stages, std::uint32_t* out, std::int32_t r, std::int32_t width,
                         std::int32_t height) const;

    GameMode& m_game;
    // The frame's output columns as runs that show one view column each (column, count).
    std::vector<std::pair<std::int32_t, std::int32_t>> m_column_runs;
    // The composition's scratch: one world row in colours, and each interface row's drawn span.
    std::vector<std::uint32_t> m_world_row;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_interface_spans;
    // The faded palette, and the stage's drift of it, made again only on a change.
    ColourTable m_frame_colours;
    ArgbColours m_drifted_colours{};
    std::uint64_t m_drifted_from = 0;   // the version of m_frame_colours it was made from; 0 none
    std::uint32_t m_drift_key[5] = {};  // the drift's strength and factors it was made with, as bits
    // The colours last made of the game-size shown frame, and how often its pixels repeat each game
    // pixel across and down; 0 × 0 before any.
    KeptColours m_shown_colours;
    std::pair<std::int32_t, std::int32_t> m_shown_repeats{0, 0};
    // The layered frame's world colours as made, and the interface's indices, mask and colours its
    // pixels were made from (valid while `m_interface_kept`).
    KeptColours m_layer_colours;
    std::vector<std::uint8_t> m_kept_interface, m_kept_mask;
    ArgbColours m_kept_interface_colours{};
    const std::uint32_t* m_kept_interface_out = nullptr;
    bool m_interface_kept = false;
    bool m_game_frame_changed = true;
};

}  // namespace vr
