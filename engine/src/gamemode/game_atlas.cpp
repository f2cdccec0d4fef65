/*
 * Shows the atlas over the running game, opened at the Avatar's place and fed with the game's
 * input. Opening picks a layout file, makes or reuses the view, and sets the shown flag, on which
 * the game's frame drawing hands the whole picture over to the atlas. Events and ticks pass
 * through to the view, which shares the game's pointer position. Closing only lowers the flag, so
 * the view outlives it and serves the next opening.
 */
#include "gamemode/game_atlas.h"

#include <algorithm>

#include "atlas/atlas_view.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "gamemode/command_executor.h"
#include "gamemode/game_mode.h"
#include "gamemode/key_bindings.h"
#include "world/world.h"

namespace vr {

namespace {

// The Avatar's object id, and the zoom the atlas opens at around him.
constexpr std::int32_t kOpenZoom = 3;
constexpr const char* kFallbackLayout = "data/atlas_layout.json";
constexpr std::int32_t kAtlasWidth = AtlasView::width, kAtlasHeight = AtlasView::height;

// The order up, down, left, right is also the index order of the stick directions wanted and held.
constexpr std::int32_t kArrowKeys[4] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};

}  // namespace

GameAtlas::GameAtlas(GameMode& game) : m_game(game) {}

// Defaulted here because destroying the owned view needs AtlasView to be a complete type.
GameAtlas::~GameAtlas() = default;

void GameAtlas::open() {
    if (shown) return;
    std::string path = layout_path.empty() ? kFallbackLayout : layout_path;
    // A stitched world's own layout wins over both the configured path and the fallback.
    if (m_game.world->stitch.stitched && !m_game.world->stitch.layout_path.empty()) path = m_game.world->stitch.layout_path;
    // A view is tied to the layout it was made with, so another path means a new one.
    if (view && m_path != path) view.reset();
    if (!view) {
        // The fonts are filled once and kept when the view is made again for another layout.
        if (m_fonts.empty()) {
            m_fonts.resize(m_game.game_data().fonts.count());
            for (std::uint32_t n = 0; n < m_game.game_data().fonts.count(); ++n)
                m_fonts[n].init(m_game.game_data().fonts.shape(n), static_cast<std::int32_t>(n));
        }
        view = std::make_unique<AtlasView>(m_game.game_data(), m_fonts);
        view->set_layout_file(path);
        m_path = path;
        view->browse_only = true;
    }
    // Without an Avatar item the atlas centres on a default point of the current map.
    const WorldPoint at = m_game.world->item_position(avatar_id).value_or(WorldPoint{});
    const std::uint32_t map = m_game.world->map.map_number;
    view->centre_on(map, at.x, at.y, at.z, kOpenZoom);
    view->marker_on = true;
    view->marker_map = map;
    view->marker_x = at.x;
    view->marker_y = at.y;
    view->marker_z = at.z;
    view->pointer_x = m_game.pointer_x;
    view->pointer_y = m_game.pointer_y;
    // Nothing the player held carries over into the atlas.
    for (ButtonPress& b : m_game.mouse.buttons) {
        b.down = false;
        b.handled = true;
    }
    SteeringState& s = m_game.world->steering;
    s.left_down = s.right_down = false;
    s.key_up = s.key_down = s.key_left = s.key_right = s.key_jump = false;
    s.jump_held = false;
    shown = true;
    log_line("atlas opened from the game (map %u at %d,%d,%d)", map, at.x, at.y, at.z);
}

void GameAtlas::close() {
    if (!shown) return;
    shown = false;
    log_line("atlas closed");
}

void GameAtlas::event(const InputEvent& e) {
    if (!view) return;
    if (e.type == kInputKeyDown)
        if (const KeyBinding* binding = running_key_binding(atlas_keys(), e)) {
            // A bound key runs its command and never reaches the view.
            CommandExecutor(m_game).run(binding->command, {.key = &e});
            return;
        }
    AtlasInput in = atlas_input(e);
    // An event without a position, such as a key press, happens where the pointer last was.
    if (e.x == kNoPosition || e.y == kNoPosition) {
        in.x = m_game.pointer_x;
        in.y = m_game.pointer_y;
    } else if (e.type >= kInputPointerMove && e.type <= kInputButtonUp) {
        m_game.pointer_x = e.x;
        m_game.pointer_y = e.y;
    }
    view->handle_event(in);
    // A pick is only used by an armed debug warp; otherwise clicks pick nothing in the game's atlas.
    if (const std::optional<AtlasPick> pick = view->take_pick())
        if (m_game.debug_tools.on_atlas_pick(pick->map, WorldPoint{pick->x, pick->y, pick->z})) {
            close();
            return;
        }
    // The request is lowered before closing because the view is kept: left standing, it would
    // close the next opening at its first event.
    if (view->close_requested) {
        view->close_requested = false;
        close();
    }
}

void GameAtlas::tick() {
    if (!view) return;
    // The controller goes first, so a pointer it moves reaches the view in the same tick.
    m_game.controller_tick();
    view->pointer_x = m_game.pointer_x;
    view->pointer_y = m_game.pointer_y;
    view->tick();
}

void GameAtlas::draw(std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height) {
    view->draw(m_frame, budget_ms);
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // The atlas is drawn at 640 x 400; other frame sizes take its nearest pixels.
    for (std::int32_t y = 0; y < height; ++y) {
        // The division rounds down, so the last row stays inside the atlas: with 400 atlas rows
        // and a frame of 600, row 4 takes row 2 and row 599 takes row 399.
        const std::int64_t sy = std::int64_t{y} * kAtlasHeight / height;
        for (std::int32_t x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                m_frame[static_cast<std::size_t>(sy * kAtlasWidth + std::int64_t{x} * kAtlasWidth / width)];
    }
}

// Turns the stick's state into arrow key events, sent only on a change: a direction held over ten
// calls gives one key down, and letting go one key up. With no view nothing is recorded, so a
// direction still held is sent once there is one.
void GameAtlas::hold_stick_keys(const bool want[4]) {
    for (int i = 0; i < 4; ++i) {
        if (want[i] == m_stick_keys[i] || !view) continue;
        m_stick_keys[i] = want[i];
        AtlasInput key;
        key.type = want[i] ? kInputKeyDown : kInputKeyUp;
        key.key = kArrowKeys[i];
        view->handle_event(key);
    }
}

void GameAtlas::release_stick_keys() {
    if (view && shown) {
        for (int i = 0; i < 4; ++i) {
            if (!m_stick_keys[i]) continue;
            AtlasInput up;
            up.type = kInputKeyUp;
            up.key = kArrowKeys[i];
            view->handle_event(up);
        }
    }
    // Cleared even when no key up was sent, so a direction still wanted later counts as a new
    // press.
    std::fill(std::begin(m_stick_keys), std::end(m_stick_keys), false);
}

}  // namespace vr
