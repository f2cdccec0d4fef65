// The editor's view: the game's projection from world units to frame pixels and back, zooming,
// centring on a game position, and the backdrop of the game's maps drawn from cached tiles, the
// current layer opaque and its neighbours faint.
#include <algorithm>
#include <cmath>

#include "editor/edit_mode.h"
#include "layout/atlas_layout_file.h"

namespace vr {

namespace {

constexpr double kViewCentreV = 4096;
// Layer strengths are out of 256, so 80 lets just under a third of the layer below through, and
// 256 keeps the current layer at full strength.
constexpr std::int32_t kBelowAlpha = 80;
constexpr std::int32_t kCurrentAlpha = 256;
constexpr std::int32_t kAboveAlpha = 56;

// The last spot text parsed and its layout, for the whole run: a view switches between at most two.
struct SpotCache {
    std::string text;
    AtlasLayout layout;
    bool filled = false;
};

// One cache serves all EditMode objects, and group_spot refills it when the text differs.
SpotCache& spot_cache() {
    static SpotCache cache;
    return cache;
}

// Lays s over d, with the colours of s already multiplied by their alpha, and scales s by a out of
// 256. For an opaque s with a = 80, t is 20400 and inv 176, so a channel of 200 over 100 gives 62
// + 69 = 131.
std::uint32_t blend_pixel(std::uint32_t s, std::uint32_t d, std::int32_t a) {
    const std::uint32_t t = (s >> 24) * static_cast<std::uint32_t>(a);
    // Less than one alpha level would remain, so the pixel below is returned unchanged. This also
    // covers fully transparent pixels.
    if (t < 256) return d;
    const std::uint32_t inv = 255 - (t >> 8);
    std::uint32_t out = 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const std::uint64_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
        // Multiplying by 32897 and shifting right by 23 divides by 255 without a division.
        const std::uint64_t c = ((sc * static_cast<std::uint64_t>(a)) >> 8) + ((dc * inv * 32897) >> 23);
        out |= static_cast<std::uint32_t>(std::min<std::uint64_t>(c, 255)) << shift;
    }
    return out;
}

}  // namespace

// x - y runs across the screen and x + y down it, while height lifts a point straight up. At zoom
// 1 with the camera at 0, the world point 800,0 at height 0 lands 100 pixels right of the centre
// and 50 below it.
void EditMode::to_screen(double x, double y, double z, double& sx, double& sy) const {
    const double s = std::ldexp(1.0, -zoom);
    sx = ((x - y) * 0.25 - cam_x) * s + view_w * 0.5;
    sy = ((x + y) * 0.125 - z - cam_y) * s + view_h * 0.5;
}

// Undoes to_screen for a height the caller must supply. Here a is half of x - y and b half of x +
// y, so their sum and difference give the coordinates back. Any change to one function has to be
// mirrored in the other, and in pointer_move.
void EditMode::to_world(double sx, double sy, double z, double& x, double& y) const {
    const double d = std::ldexp(1.0, zoom);
    const double a = ((sx - view_w * 0.5) * d + cam_x) * 2;
    const double b = ((sy - view_h * 0.5) * d + cam_y + z) * 4;
    x = a + b;
    y = b - a;
}

// Keeps the world point under px,py in place by shifting the camera by the change in its distance
// from the centre. Going from zoom 3 to 2 at 100 pixels right of centre moves cam_x by 800 - 400 =
// 400.
void EditMode::zoom_about(std::int32_t new_zoom, double px, double py) {
    // Clamped before the camera is moved, so zooming on at a limit leaves the view still.
    const std::int32_t n = std::clamp(new_zoom, min_zoom, max_zoom);
    const double dx = px - view_w / 2, dy = py - view_h / 2;
    cam_x += std::ldexp(1.0, zoom) * dx - std::ldexp(1.0, n) * dx;
    cam_y += std::ldexp(1.0, zoom) * dy - std::ldexp(1.0, n) * dy;
    zoom = n;
}

void EditMode::centre_on(std::int32_t map, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t new_zoom) {
    // A negative map number means no map. That case and a map found in no group both fall through
    // to the default position, with the current layer unchanged.
    const std::int32_t g = map < 0 ? -1 : doc.file.layout.group_of_map(static_cast<std::uint32_t>(map));
    if (g >= 0) {
        const MapGroup& group = doc.file.layout.groups[static_cast<std::size_t>(g)];
        current_layer = group.layer;
        // Sums in 32 bits, wrapping as the game's own positions would.
        const std::int32_t wx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(group.dx));
        const std::int32_t wy = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(group.dy));
        const std::int32_t diff = static_cast<std::int32_t>(static_cast<std::uint32_t>(wx) - static_cast<std::uint32_t>(wy));
        const std::int32_t sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(wx) + static_cast<std::uint32_t>(wy));
        cam_x = diff * 0.25;
        // Height is subtracted as in to_screen, so the point itself and not the ground below it is
        // centred.
        cam_y = sum * 0.125 - z;
    } else {
        cam_x = 0;
        cam_y = kViewCentreV;
    }
    zoom = std::clamp(new_zoom, min_zoom, max_zoom);
}

// Gives the place where a group is drawn. It starts from the document's own values, which stand
// unless a spots view is on, has a text and knows the group.
void EditMode::group_spot(std::size_t i, std::int32_t& x, std::int32_t& y, std::int32_t& layer) const {
    const MapGroup& group = doc.file.layout.groups[i];
    x = group.dx;
    y = group.dy;
    layer = group.layer;
    if (spots_view < 1 || spots_view > 2 || spot_texts[static_cast<std::size_t>(spots_view)].empty() ||
        group.maps.empty())
        return;
    SpotCache& cache = spot_cache();
    const std::string& text = spot_texts[static_cast<std::size_t>(spots_view)];
    // This runs for each group on each layer drawn, so the text is parsed only when it differs
    // from the cached one.
    if (!cache.filled || cache.text != text) {
        cache.layout = AtlasLayout{};
        std::string error;
        // A text that cannot be read is cached as an empty layout, so it is not parsed again for
        // every group.
        if (!read_atlas_layout(cache.layout, text, error)) cache.layout = AtlasLayout{};
        cache.text = text;
        cache.filled = true;
    }
    // The group is matched through its first map, not its index, since the two layouts may order
    // their groups differently.
    const std::int32_t found = cache.layout.group_of_map(group.maps.front());
    if (found < 0) return;
    const MapGroup& spot = cache.layout.groups[static_cast<std::size_t>(found)];
    x = spot.dx;
    y = spot.dy;
    // View 1 takes only the position from the spot and keeps the document's layer; view 2 takes
    // the layer too.
    if (spots_view == 2) layer = spot.layer;
}

// Selected and dragged groups go to the end of the list, with the order otherwise kept. The layer
// compared is the one from group_spot, so a spots view can move a group to another layer.
std::vector<TilePlacement> EditMode::maps_on_layer(std::int32_t layer) const {
    std::vector<TilePlacement> placed, raised;
    const std::vector<MapGroup>& groups = doc.file.layout.groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        std::int32_t dx = 0, dy = 0, spot_layer = 0;
        group_spot(i, dx, dy, spot_layer);
        if (spot_layer != layer) continue;
        const std::int32_t g = static_cast<std::int32_t>(i);
        const bool up = g == selected_group || extra_selection.count(g) ||
                        std::find(drag_groups.begin(), drag_groups.end(), g) != drag_groups.end();
        // Integer division truncating toward zero, as the tiles were placed when they were made.
        const std::int32_t u = static_cast<std::int32_t>((std::int64_t{dx} - dy) / 4);
        // Both sums are made in 64 bits before dividing. A dx of -10 with a dy of 0 gives u = -2
        // and v = -1, where flooring would give -3 and -2.
        const std::int32_t v = static_cast<std::int32_t>((std::int64_t{dx} + dy) / 8);
        for (const std::uint32_t map : groups[i].maps) (up ? raised : placed).push_back({map, u, v});
    }
    placed.insert(placed.end(), raised.begin(), raised.end());
    return placed;
}

void EditMode::draw_maps(std::vector<std::uint32_t>& frame) {
    // One deadline covers all three layers, so time spent on the first is not available to the
    // later ones.
    const double deadline = deadline_after(tiles.clock(), tile_budget_ms);
    std::fill(frame.begin(), frame.end(), clear_colour);
    std::int64_t missing = 0;
    // Drawn from the bottom up, since each layer is blended over what the frame already holds.
    missing += draw_layer_maps(frame, current_layer - 1, kBelowAlpha, deadline);
    missing += draw_layer_maps(frame, current_layer, kCurrentAlpha, deadline);
    missing += draw_layer_maps(frame, current_layer + 1, kAboveAlpha, deadline);
    tiles_missing = missing;
}

std::int32_t EditMode::draw_layer_maps(std::vector<std::uint32_t>& frame, std::int32_t layer, std::int32_t alpha,
                                       double deadline) {
    if (hidden_layers.count(layer)) return 0;
    const std::vector<TilePlacement> placements = maps_on_layer(layer);
    if (placements.empty()) return 0;
    const std::int64_t cx = std::llround(cam_x), cy = std::llround(cam_y);
    if (zoom >= 0) {
        // The layer is first drawn alone into a buffer that starts fully transparent and is then
        // blended once. Overlapping maps thus do not add up their faintness, and pixels without a
        // tile leave the frame as it is.
        std::vector<std::uint32_t> scratch(static_cast<std::size_t>(view_w) * static_cast<std::size_t>(view_h));
        const std::int32_t missing = tiles.draw(placements, zoom, cx, cy, scratch, deadline, view_w, view_h, 0);
        for (std::size_t i = 0; i < scratch.size() && i < frame.size(); ++i)
            frame[i] = blend_pixel(scratch[i], frame[i], alpha);
        return missing;
    }
    // Below zoom 0 the tiles are drawn at zoom 0 into a smaller buffer and enlarged. At zoom -2 a
    // view 1000 wide needs a buffer 250 wide, each of its pixels filling a 4 by 4 block.
    const std::int32_t k = -zoom;
    const std::int32_t bw = std::max(view_w >> k, 1), bh = std::max(view_h >> k, 1);
    std::vector<std::uint32_t> small(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh));
    const std::int32_t missing = tiles.draw(placements, 0, cx, cy, small, deadline, bw, bh, 0);
    for (std::int32_t i = 0; i < view_h; ++i) {
        // The cap matters when the view is not a multiple of the block size: with a height of 1001
        // and k = 2, bh is 250 and the last line would ask for row 250, so it repeats row 249.
        // Columns are capped likewise.
        const std::size_t row = static_cast<std::size_t>(std::min(i >> k, bh - 1)) * static_cast<std::size_t>(bw);
        for (std::int32_t j = 0; j < view_w; ++j) {
            std::uint32_t& d = frame[static_cast<std::size_t>(i) * static_cast<std::size_t>(view_w) +
                                     static_cast<std::size_t>(j)];
            d = blend_pixel(small[row + static_cast<std::size_t>(std::min(j >> k, bw - 1))], d, alpha);
        }
    }
    return missing;
}

}  // namespace vr
