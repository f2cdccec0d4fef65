// The world atlas over the running game: opened by M or Tab, centred on the Avatar, closed by M, Tab
// or Esc. While it is open the world stands still and the input goes to the atlas.
#include <algorithm>
#include <cstdio>

#include "atlas/atlas_view.h"
#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "gamemode/game_mode.h"
#include "gamemode/key_bindings.h"
#include "world/world.h"

namespace vr {

namespace {

// The Avatar's object id, and the zoom the atlas opens at around him.
constexpr std::int32_t kOpenZoom = 3;
constexpr const char* kFallbackLayout = "data/atlas_layout.json";
constexpr std::int32_t kAtlasWidth = AtlasView::width, kAtlasHeight = AtlasView::height;

}  // namespace

void GameMode::open_atlas() {
    if (atlas_open) return;
    std::string path = atlas_layout_path.empty() ? kFallbackLayout : atlas_layout_path;
    if (world->stitch.stitched && !world->stitch.layout_path.empty()) path = world->stitch.layout_path;
    if (atlas && atlas_path != path) atlas.reset();
    if (!atlas) {
        if (atlas_fonts.empty()) {
            atlas_fonts.resize(m_game_data.fonts.count());
            for (std::uint32_t n = 0; n < m_game_data.fonts.count(); ++n)
                atlas_fonts[n].init(m_game_data.fonts.shape(n), static_cast<std::int32_t>(n));
        }
        atlas = std::make_unique<AtlasView>(m_game_data, atlas_fonts);
        atlas->set_layout_file(path);
        atlas_path = path;
        atlas->browse_only = true;
    }
    const WorldPoint at = world->item_position(avatar_id).value_or(WorldPoint{});
    const std::uint32_t map = world->map.map_number;
    atlas->centre_on(map, at.x, at.y, at.z, kOpenZoom);
    atlas->marker_on = true;
    atlas->marker_map = map;
    atlas->marker_x = at.x;
    atlas->marker_y = at.y;
    atlas->marker_z = at.z;
    atlas->pointer_x = pointer_x;
    atlas->pointer_y = pointer_y;
    // Nothing the player held carries over into the atlas.
    for (ButtonPress& b : buttons) {
        b.down = false;
        b.handled = true;
    }
    SteeringState& s = world->steering;
    s.left_down = s.right_down = false;
    s.key_up = s.key_down = s.key_left = s.key_right = s.key_jump = false;
    s.jump_held = false;
    atlas_open = true;
    std::fprintf(stderr, "atlas opened from the game (map %u at %d,%d,%d)\n", map, at.x, at.y, at.z);
}

void GameMode::close_atlas() {
    if (!atlas_open) return;
    atlas_open = false;
    std::fprintf(stderr, "atlas closed\n");
}

void GameMode::atlas_event(const InputEvent& e) {
    if (!atlas) return;
    if (e.type == kInputKeyDown)
        if (const KeyBinding* binding = running_key_binding(atlas_keys(), e)) {
            run_key_command(binding->command, e);
            return;
        }
    AtlasInput in = atlas_input(e);
    if (e.x == kNoPosition || e.y == kNoPosition) {
        in.x = pointer_x;
        in.y = pointer_y;
    } else if (e.type >= kInputPointerMove && e.type <= kInputButtonUp) {
        pointer_x = e.x;
        pointer_y = e.y;
    }
    atlas->handle_event(in);
    // A pick is only used by an armed debug warp; otherwise clicks pick nothing in the game's atlas.
    if (const std::optional<AtlasPick> pick = atlas->take_pick())
        if (debug_tools.on_atlas_pick(pick->map, WorldPoint{pick->x, pick->y, pick->z})) {
            close_atlas();
            return;
        }
    if (atlas->close_requested) {
        atlas->close_requested = false;
        close_atlas();
    }
}

void GameMode::atlas_tick() {
    if (!atlas) return;
    controller_tick();
    atlas->pointer_x = pointer_x;
    atlas->pointer_y = pointer_y;
    atlas->tick();
}

void GameMode::draw_atlas(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height) {
    atlas->draw(m_atlas_frame, atlas_budget_ms);
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The atlas is drawn at 640 x 400; other frame sizes take its nearest pixels.
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int64_t sy = std::int64_t{y} * kAtlasHeight / height;
        for (std::int32_t x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                m_atlas_frame[static_cast<std::size_t>(sy * kAtlasWidth + std::int64_t{x} * kAtlasWidth / width)];
    }
}

}  // namespace vr
