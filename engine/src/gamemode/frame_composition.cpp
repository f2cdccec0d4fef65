// The picture of a frame: the world view, and the windows, texts and marks of the interface over it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gamedata/world_view.h"
#include "gamemode/frame_composer.h"
#include "gamemode/game_mode.h"
#include "gamemode/turn_combat_ui.h"
#include "growth/virtues.h"
#include "party/party.h"
#include "processes/rock_flesh.h"
#include "story/world_stages.h"
#include "world/actor.h"
#include "world/current_map_view.h"
#include "world/neighbour_cache.h"
#include "world/stitched_world.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kScreenW = 320, kScreenH = 200;
// From this inversion value on, the screen shows upside down.
constexpr std::int32_t kInvertedFrom = 16384;
// The window layers below the barks and the answer menu, and above them.
constexpr std::int32_t kLowestLayer = -100, kBelowTexts = 7, kAboveTexts = 8, kHighestLayer = 100;
constexpr std::int32_t kStatusFont = 0;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename Pixel>
void flip_rows(Pixel* data, std::int32_t width, std::int32_t height) {
    for (std::int32_t i = 0; i < height / 2; ++i)
        std::swap_ranges(data + static_cast<std::size_t>(i) * width, data + static_cast<std::size_t>(i + 1) * width,
                         data + static_cast<std::size_t>(height - 1 - i) * width);
}

void flip_surface(Surface8& s) { flip_rows(s.pixels().data(), s.width(), s.height()); }

// A stretch of output columns showing one view column: the column and the count.
using ColumnRun = std::pair<std::int32_t, std::int32_t>;

// One world row at the output's width from its view row: a run of `M` columns (the whole
// magnification) is the common case and is stored without a loop.
template <std::int32_t M>
void expand_runs(const std::vector<ColumnRun>& runs, const std::uint8_t* row, const ArgbColours& colours,
                 std::uint32_t* out) {
    for (const auto& [column, count] : runs) {
        const std::uint32_t colour = colours[row[column]];
        if (count == M) {
            for (std::int32_t k = 0; k < M; ++k) out[k] = colour;
            out += M;
        } else {
            out = std::fill_n(out, count, colour);
        }
    }
}

void expand_row(std::int32_t magnification, const std::vector<ColumnRun>& runs, const std::uint8_t* row,
                const ArgbColours& colours, std::uint32_t* out) {
    switch (magnification) {
        case 1: return expand_runs<1>(runs, row, colours, out);
        case 2: return expand_runs<2>(runs, row, colours, out);
        case 3: return expand_runs<3>(runs, row, colours, out);
        default: return expand_runs<4>(runs, row, colours, out);
    }
}

// The first and last columns of a mask row that are set, eight at a time; first above last for none.
std::pair<std::int32_t, std::int32_t> set_span(const std::uint8_t* mask, std::int32_t width) {
    constexpr std::int32_t word = 8;
    std::int32_t first = 0, last = width - 1;
    const auto clear_word = [mask](std::int32_t at) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, mask + at, sizeof bits);
        return bits == 0;
    };
    while (first + word <= width && clear_word(first)) first += word;
    while (first < width && !mask[first]) ++first;
    if (first == width) return {width, -1};
    while (last - word + 1 > first && clear_word(last - word + 1)) last -= word;
    while (!mask[last]) --last;
    return {first, last};
}

// The flash washes the whole frame towards a bright blue-white.
void wash_with_flash(std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t& p : pixels) {
        const std::uint32_t r = (3 * (p >> 16 & 0xff) + 1680) / 10, g = (3 * (p >> 8 & 0xff) + 1708) / 10,
                            b = (3 * (p & 0xff) + 1785) / 10;
        p = 0xff000000u | r << 16 | g << 8 | b;
    }
}

}  // namespace

void GameMode::render_world(Surface8& surface, const WorldPoint& centre, bool fixed_origin, bool clear) {
    WorldView::Options options;
    options.hide_roofs = hide_roofs;
    options.show_editor_items = show_editor_items;
    options.list_items = list_frame;
    options.cleared_surface = !clear;
    options.clear_first = clear;
    // An item carried out of the world by the pointer is not drawn where it lay.
    if (drag.state == kDragItem && !drag.source) options.hidden_id = drag.item;
    // A companion turned to stone shows the stone; otherwise its own colours while the feature is on.
    options.remap_hook = [this](std::uint16_t id) -> const RemapTable* {
        if (const RemapTable* stone = rock_flesh::stone_remap(*world, *world, id)) return stone;
        const Party* party = party_of(*world);
        return party && party->enabled ? party->world_recolour(id) : nullptr;
    };
    // New creatures draw with their own frames for their surfacing, translucent or darkened; a
    // body with no frames for lying down is drawn fallen.
    const bool creature_looks = world->creatures && world->creatures->any_state();
    const bool fallen_bodies = any_drawn_fallen();
    if (creature_looks || fallen_bodies) {
        options.appearance_hook = [this, creature_looks, fallen_bodies](std::uint16_t id,
                                                                        WorldView::Appearance& look) {
            bool changed = false;
            CreatureDrawOverride o{look.shape, look.frame};
            if (creature_looks && world->creatures->draw_tint(id, o)) {
                look.shape = o.shape;
                look.frame = o.frame;
                look.hidden = o.hide;
                look.see_through = o.ghost;
                look.remap = o.remap;
                changed = true;
            }
            if (fallen_bodies && drawn_fallen(id)) {
                look.fallen = true;
                changed = true;
            }
            return changed;
        };
    }
    if (fixed_origin) {
        options.camera_is_screen = true;
        options.camera_screen_x = view_geometry.origin_x;
        options.camera_screen_y = view_geometry.origin_y;
        // Between world steps the characters are drawn where their last move has brought them: all
        // of them with responsive controls, else the one the smooth camera follows.
        const bool all = world->controls_responsive;
        const std::uint16_t followed = world->camera_position();
        if (all || (world->smooth_scroll && followed != 0)) {
            options.position_hook = [this, all, followed](std::uint16_t id, std::int32_t& x, std::int32_t& y,
                                                         std::int32_t& z) {
                WorldPoint p;
                if ((all || id == followed) && camera.smoothed_position(id, p)) {
                    x = p.x;
                    y = p.y;
                    z = p.z;
                }
            };
        }
    }
    // In the stitched world the neighbouring maps' edges show beyond the current map's own.
    m_ghosts.clear();
    if (world->stitch.neighbour_cache)
        for (const Item* ghost : world->stitch.neighbour_cache->visible)
            m_ghosts.push_back({0, ghost->shape, ghost->frame, ghost->flags, ghost->ext_flags, ghost->x, ghost->y, ghost->z});
    if (!m_ghosts.empty()) options.extra_sprites = &m_ghosts;
    const ViewPoint c = view_point_of(centre);
    m_view->render(CurrentMapView(world->map), surface, c, c, options);
}

void GameMode::render_frame(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                            std::int32_t scale, double alpha, double dt) {
    if (draw_frame(pixels, width, height, scale, alpha, dt)) composer.compose(pixels);
}

bool GameMode::draw_frame(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                          std::int32_t scale, double alpha, double dt) {
    const Clock::time_point start = Clock::now();
    scale = clamp_scale(scale);
    if (atlas.shown && atlas.view) {
        width = kScreenW * scale;
        height = kScreenH * scale;
        atlas.draw(pixels, width, height);
        return false;
    }
    camera.place(scale, alpha, dt);
    const ViewGeometry& v = view_geometry;
    const bool far = v.far_levels > 0;
    if (!composer.view_surface) composer.view_surface = std::make_unique<Surface8>();
    const Clock::time_point world_start = Clock::now();
    if (far) {
        far_view.draw(pixels, scale, v.far_levels, world->controls_responsive);
    } else {
        composer.view_surface->resize(v.width, v.height);
        render_world(*composer.view_surface, world->view_center(), true);
    }
    world_ms = ms_since(world_start);
    world->screen_position_hook = [this](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx,
                                         std::int32_t& sy) {
        const ScreenPoint p = world_to_screen(view_geometry, WorldPoint{x, y, z});
        sx = p.x;
        sy = p.y;
    };

    if (!composer.interface_surface)
        composer.interface_surface = std::make_unique<Surface8>(kScreenW, kScreenH);
    Surface8& overlay = *composer.interface_surface;
    overlay.fill(0);
    overlay.set_clip(0, 0, kScreenW, kScreenH);
    composer.interface_mask.assign(static_cast<std::size_t>(kScreenW * kScreenH), 0);
    overlay.attach_mask(composer.interface_mask);
    debug_tools.draw_overlays(overlay);
    draw_windows_and_texts(overlay);
    const bool inverted = world->inversion >= kInvertedFrom;
    if (inverted) {
        if (far)
            flip_rows(pixels.data(), kScreenW * view_geometry.scale, kScreenH * view_geometry.scale);
        else
            flip_surface(*composer.view_surface);
        flip_surface(overlay);
        flip_rows(composer.interface_mask.data(), kScreenW, kScreenH);
    }
    // The status line is no window: it waits while a modal window covers the screen.
    if (debug_info && !world->gumps.top_modal()) draw_debug_line(overlay, true);
    overlays.draw_hud(overlay);
    turn_combat_ui->draw(overlay);
    debug_tools.draw_status(overlay);
    if (help.page >= 0) help.draw(overlay);
    overlays.draw_cursor(overlay);
    overlay.attach_mask({});

    // The looks move on with every frame drawn, whether or not its colours are made.
    if (WorldStages* stages = stages_of(*world)) stages->update_drift(dt);
    // Companion magic's flash washes one frame: this one.
    composer.drawn_flash = world->flash;
    world->flash = false;
    composer.drawn_scale = scale;
    width = kScreenW * scale;
    height = kScreenH * scale;
    compose_ms = std::max(0.0, ms_since(start) - world_ms);
    return true;
}

void GameMode::render(Surface8& surface) {
    view_geometry = ViewGeometry{};
    world->screen_position_hook = nullptr;
    world->view_width = kScreenW;
    world->view_height = kScreenH;
    surface.set_clip(0, 0, surface.width(), surface.height());
    const WorldPoint c = world->view_center();
    view_geometry.origin_x = (c.x - c.y) / 4;
    view_geometry.origin_y = (c.x + c.y) / 8 - c.z;
    // The world view clears the surface, unless a steady scene's last picture covers it whole.
    render_world(surface, c, false, true);
    debug_tools.draw_overlays(surface);
    render_8bit(surface, false);
}

void GameMode::render_8bit(Surface8& surface, bool no_invert) {
    draw_windows_and_texts(surface);
    if (!no_invert && world->inversion >= kInvertedFrom) flip_surface(surface);
    if (debug_info && !world->gumps.top_modal()) draw_debug_line(surface, false);
    overlays.draw_hud(surface);
    turn_combat_ui->draw(surface);
    debug_tools.draw_status(surface);
    if (help.page >= 0) help.draw(surface);
    overlays.draw_cursor(surface);
    if (world->flash) {
        world->flash = false;
        turn_combat_ui->flash_tint(surface);
    }
}

void GameMode::draw_windows_and_texts(Surface8& surface) {
    turn_combat_ui->draw_world_markers(surface);
    world->gumps.paint(surface, kLowestLayer, kBelowTexts);
    overlays.draw_barks(surface);
    // The labels of virtue gains rise over the world, above the barks and under the windows on top.
    if (Virtues* virtues = virtues_of(*world)) virtues->draw_hud(surface);
    overlays.draw_answer_menu(surface);
    world->gumps.paint(surface, kAboveTexts, kHighestLayer);
}

void GameMode::draw_debug_line(Surface8& surface, bool composed) {
    const Font& font = world->font(kStatusFont);
    const Item* avatar = world->objects.avatar_item();
    const Actor* actor = avatar ? avatar->as_actor() : nullptr;
    const std::int32_t ax = avatar ? avatar->x : 0, ay = avatar ? avatar->y : 0, az = avatar ? avatar->z : 0;
    const char* stasis = world->talk.avatar_stasis ? "stasis " : "";
    const char* combat = actor && (actor->actor_flags & actor_flag::in_combat) ? "combat" : "";
    const unsigned frame_number = world->kernel.frame / 2;
    char line[256];
    if (composed) {
        const ZoomLevel zoom = effective_zoom(world->zoom_step, view_geometry.scale, debug_tools.enabled());
        const ZoomFraction f = zoom_fraction(zoom.level, view_geometry.scale);
        char timing[32] = "";
        if (show_timings) std::snprintf(timing, sizeof timing, "world %.1f ms  ", world_ms);
        std::snprintf(line, sizeof line, "map %u  %d,%d,%d  procs %zu  frame %u  zoom %d%%  %s%s%s",
                      world->map.map_number, ax, ay, az, world->kernel.process_count(), frame_number,
                      f.num * 100 / f.den, timing, stasis, combat);
    } else {
        std::snprintf(line, sizeof line, "map %u  %d,%d,%d  procs %zu  frame %u  %s%s", world->map.map_number,
                      ax, ay, az, world->kernel.process_count(), frame_number, stasis, combat);
    }
    // The lines follow one another down the left edge, each wrapped within the screen.
    std::int32_t top = 1;
    const auto put = [&](const char* text) {
        top += draw_text_box(surface, font, text, {2, top, kScreenW - 4, kScreenH - top}) + 2;
    };
    put(line);
    if (composed) return;
    if (actor) {
        std::snprintf(line, sizeof line, "HP %u/%d  STR %d DEX %d INT %d  mana %d  anim %u dir %u",
                      unsigned{actor->hit_points}, 2 * actor->strength, actor->strength, actor->dexterity,
                      actor->intelligence, actor->mana, unsigned{actor->last_anim},
                      unsigned{actor->direction});
        put(line);
    }
    if (mouse.selected_object != 0) {
        const Item* item = world->objects.find(mouse.selected_object);
        const Actor* a = item ? item->as_actor() : nullptr;
        const std::string hp = a ? std::to_string(a->hit_points) : "";
        std::snprintf(line, sizeof line, "object %u shape %u frame %u%s%s", unsigned{mouse.selected_object},
                      item ? unsigned{item->shape} : 0u, item ? unsigned{item->frame} : 0u, a ? "  hp " : "",
                      hp.c_str());
        put(line);
    }
    if (world->stitch.stitched) {
        const WorldPoint at = world->stitch.avatar_world_position();
        const std::uint32_t map = world->map.map_number;
        const std::int32_t layer = map <= StitchedWorld::max_map ? world->stitch.stitched->entry(map).layer : 0;
        const unsigned chunks =
            world->stitch.neighbour_cache ? static_cast<unsigned>(world->stitch.neighbour_cache->live) : 0u;
        std::snprintf(line, sizeof line, "world %d,%d,%d  layer %d  neighbour chunks %u", at.x, at.y, at.z,
                      layer, chunks);
        put(line);
    }
}

FrameComposer::FrameComposer(GameMode& game) : m_game(game) {}

FrameComposer::~FrameComposer() = default;

const ArgbColours& FrameComposer::faded_palette() {
    return m_frame_colours.colours(m_game.game_data().palette8, m_game.world->fade.current);
}

void FrameComposer::compose(std::vector<std::uint32_t>& pixels) {
    const Clock::time_point start = Clock::now();
    compose_pixels(pixels, drawn_scale);
    if (drawn_flash) wash_with_flash(pixels);
    m_game.compose_ms += ms_since(start);
}

bool FrameComposer::compose_game_frame(std::vector<std::uint32_t>& pixels, std::int32_t across,
                                       std::int32_t down, WorldLayer* world) {
    const ViewGeometry& v = m_game.view_geometry;
    const std::int32_t scale = drawn_scale;
    if (world) world->width = world->height = 0;
    if (!view_surface || !interface_surface || v.far_levels > 0 || v.magnification != scale ||
        (across != 1 && across != scale) || (down != 1 && down != scale))
        return false;
    // The camera's fraction is kept in whole output pixels: `kx` of them across, `ky` down. A
    // whole game pixel of them moves the world's place; what is left is the world layer's shift.
    const auto output_pixels = [scale](double fraction) {
        return static_cast<std::int32_t>(std::lround(fraction * scale));
    };
    const std::int32_t kx = output_pixels(v.subpixel_x), ky = output_pixels(v.subpixel_y);
    const std::int32_t fx = kx % scale, fy = ky % scale;
    const bool between = fx != 0 || fy != 0;
    if (between && (!world || across != 1 || down != 1 || drawn_flash)) return false;
    const WorldStages* stages = stages_of(*m_game.world);
    if (stages && m_game.world->inversion < kInvertedFrom && stages_light(*stages)) return false;
    // On a whole game pixel, the composed frame's block of game pixel (x, y) shows view pixel
    // (x + dx, y + dy) throughout; between pixels the world layer starts there.
    const std::int32_t dx = v.width / 2 - kScreenW / 2 + kx / scale, dy = v.height / 2 - kScreenH / 2 + ky / scale;
    const Surface8& surface = *view_surface;
    const std::int32_t extra_x = fx != 0 ? 1 : 0, extra_y = fy != 0 ? 1 : 0;
    if (dx < 0 || dy < 0 || dx + kScreenW + extra_x > surface.width() || dy + kScreenH + extra_y > surface.height())
        return false;
    const Clock::time_point start = Clock::now();
    const ArgbColours& plain = m_frame_colours.colours(m_game.game_data().palette8, m_game.world->fade.current);
    const ArgbColours& colours = world_colours(stages, plain);
    if (between) {
        m_shown_colours.forget();
        compose_layers(pixels, *world, dx, dy, fx, fy, colours, plain);
        m_game.compose_ms += ms_since(start);
        return true;
    }
    m_interface_kept = false;
    m_layer_colours.forget();
    m_game_frame_changed = false;
    const std::size_t width = static_cast<std::size_t>(kScreenW * across);
    pixels.resize(width * static_cast<std::size_t>(kScreenH * down));
    const std::uint8_t* view = surface.pixels().data();
    const std::size_t view_w = static_cast<std::size_t>(surface.width());
    const std::uint8_t* overlay = interface_surface->pixels().data();
    const std::uint8_t* masks = interface_mask.data();
    m_world_row.resize(kScreenW);
    // Rows whose indices and colours are those the pixels already show are left as they are.
    if (m_shown_repeats != std::pair{across, down}) m_shown_colours.forget();
    m_shown_repeats = {across, down};
    m_shown_colours.begin(colours, kScreenW, kScreenH, pixels.data());
    for (std::int32_t y = 0; y < kScreenH; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kScreenW;
        const std::uint8_t* world_row = view + static_cast<std::size_t>(y + dy) * view_w + dx;
        // The interface covers the world wherever it was drawn, whatever colour it was drawn in: the
        // row's palette indices are chosen without a branch, then looked up.
        std::uint8_t shown[kScreenW];
        for (std::int32_t x = 0; x < kScreenW; ++x) {
            const std::uint8_t ui = static_cast<std::uint8_t>(-(masks[at + x] != 0));
            shown[x] = static_cast<std::uint8_t>((overlay[at + x] & ui) | (world_row[x] & ~ui));
        }
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y * down) * width;
        if (across == 1) {
            if (!m_shown_colours.make_row(y, shown, out)) continue;
        } else {
            if (!m_shown_colours.note_row(y, shown)) continue;
            look_up_colours(colours, shown, m_world_row.data(), kScreenW);
            for (std::int32_t x = 0; x < kScreenW; ++x) out = std::fill_n(out, across, m_world_row[static_cast<std::size_t>(x)]);
            out -= width;
        }
        m_game_frame_changed = true;
        for (std::int32_t k = 1; k < down; ++k) std::memcpy(out + k * width, out, width * sizeof *out);
    }
    if (drawn_flash) {
        wash_with_flash(pixels);
        m_shown_colours.forget();
        m_game_frame_changed = true;
    }
    m_game.compose_ms += ms_since(start);
    return true;
}

void FrameComposer::compose_layers(std::vector<std::uint32_t>& pixels, WorldLayer& world, std::int32_t dx,
                                   std::int32_t dy, std::int32_t fx, std::int32_t fy,
                                   const ArgbColours& colours, const ArgbColours& plain) {
    const std::int32_t scale = drawn_scale;
    const Surface8& surface = *view_surface;
    const std::size_t view_w = static_cast<std::size_t>(surface.width());
    // The world: a pixel more along each side the fraction moves it on, rows made only where an
    // index or the colours changed (a still camera on a fraction, a world whose items stand).
    world.width = kScreenW + (fx != 0 ? 1 : 0);
    world.height = kScreenH + (fy != 0 ? 1 : 0);
    world.shift_x = static_cast<double>(fx) / scale;
    world.shift_y = static_cast<double>(fy) / scale;
    const std::size_t layer_w = static_cast<std::size_t>(world.width);
    world.pixels.resize(layer_w * static_cast<std::size_t>(world.height));
    m_game_frame_changed = false;
    m_layer_colours.begin(colours, world.width, world.height, world.pixels.data());
    const std::uint8_t* view = surface.pixels().data();
    for (std::int32_t y = 0; y < world.height; ++y)
        m_game_frame_changed |= m_layer_colours.make_row(
            y, view + static_cast<std::size_t>(y + dy) * view_w + static_cast<std::size_t>(dx),
            world.pixels.data() + static_cast<std::size_t>(y) * layer_w);

    // The interface: its colours where it was drawn, clear elsewhere. It is made again only where
    // its indices, its mask or its colours changed.
    constexpr std::size_t count = static_cast<std::size_t>(kScreenW) * kScreenH;
    pixels.resize(count);
    const bool all = !m_interface_kept || m_kept_interface_out != pixels.data() || m_kept_interface_colours != plain ||
                     m_kept_interface.size() != count;
    if (all) {
        m_kept_interface.resize(count);
        m_kept_mask.resize(count);
        m_kept_interface_colours = plain;
        m_kept_interface_out = pixels.data();
        m_interface_kept = true;
        m_game_frame_changed = true;
    }
    const std::uint8_t* overlay = interface_surface->pixels().data();
    const std::uint8_t* masks = interface_mask.data();
    std::int32_t left = kScreenW, right = -1, top = kScreenH, bottom = -1;
    for (std::int32_t y = 0; y < kScreenH; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kScreenW;
        const auto [first, last] = set_span(masks + at, kScreenW);
        if (first <= last) {
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
        if (!all && std::memcmp(m_kept_interface.data() + at, overlay + at, kScreenW) == 0 &&
            std::memcmp(m_kept_mask.data() + at, masks + at, kScreenW) == 0)
            continue;
        std::memcpy(m_kept_interface.data() + at, overlay + at, kScreenW);
        std::memcpy(m_kept_mask.data() + at, masks + at, kScreenW);
        m_game_frame_changed = true;
        std::uint32_t* out = pixels.data() + at;
        for (std::int32_t x = 0; x < kScreenW; ++x) {
            const std::uint32_t drawn = 0u - static_cast<std::uint32_t>(masks[at + x] != 0);
            out[x] = plain[overlay[at + x]] & drawn;
        }
    }
    // A renderer lays only this part over the world.
    world.drawn_x = right < left ? 0 : left;
    world.drawn_y = right < left ? 0 : top;
    world.drawn_w = right < left ? 0 : right - left + 1;
    world.drawn_h = right < left ? 0 : bottom - top + 1;
}

const ArgbColours& FrameComposer::world_colours(const WorldStages* stages, const ArgbColours& colours) {
    if (!stages || !(stages->drift_strength > 0.0f)) return colours;
    // The drift grades the 256 colours, never the pixels; the grading is made again only when the
    // colours under it or the drift change.
    std::uint32_t key[5];
    const float factors[5] = {stages->drift_strength, stages->palette.bright, stages->palette.warm,
                              stages->palette.saturation, stages->palette.lift};
    std::memcpy(key, factors, sizeof key);
    if (m_drifted_from != m_frame_colours.version() || !std::equal(key, key + 5, m_drift_key)) {
        stages->transform_palette(colours.data(), m_drifted_colours.data());
        m_drifted_from = m_frame_colours.version();
        std::copy(key, key + 5, m_drift_key);
    }
    return m_drifted_colours;
}

void FrameComposer::compose_pixels(std::vector<std::uint32_t>& pixels, std::int32_t scale) {
    const ViewGeometry& v = m_game.view_geometry;
    const bool far = v.far_levels > 0;
    // The world stages grade the palette as the Avatar's virtue grows (not in the far view).
    const WorldStages* stages = stages_of(*m_game.world);
    const ArgbColours& plain =
        m_frame_colours.colours(m_game.game_data().palette8, m_game.world->fade.current);
    const ArgbColours& colours = far ? plain : world_colours(stages, plain);
    const std::int32_t width = kScreenW * scale, height = kScreenH * scale;
    const std::size_t row_pixels = static_cast<std::size_t>(width);
    pixels.resize(row_pixels * static_cast<std::size_t>(height));
    const double m = v.magnification;
    const bool lit = !far && stages && m_game.world->inversion < kInvertedFrom && stages_light(*stages);
    if (!far) {
        // Each output pixel shows the view pixel under its centre: one column map for the frame, as
        // runs of output columns that show the same view column.
        m_column_runs.clear();
        for (std::int32_t c = 0; c < width; ++c) {
            const std::int32_t column = std::clamp(
                static_cast<std::int32_t>(std::floor((c + 0.5 - 160.0 * scale) / m + v.width / 2 + v.subpixel_x)),
                0, v.width - 1);
            if (m_column_runs.empty() || m_column_runs.back().first != column) m_column_runs.push_back({column, 0});
            ++m_column_runs.back().second;
        }
    }
    const std::uint8_t* view = far ? nullptr : view_surface->pixels().data();
    const std::uint8_t* overlay = interface_surface->pixels().data();
    // The columns each interface row drew in, first to last; first above last for none.
    m_interface_spans.resize(kScreenH);
    for (std::int32_t y = 0; y < kScreenH; ++y)
        m_interface_spans[static_cast<std::size_t>(y)] =
            set_span(interface_mask.data() + static_cast<std::size_t>(y) * kScreenW, kScreenW);
    // A magnified view repeats each of its rows over several output rows, and the interface each of
    // its rows over `scale` of them: an output row whose view row and interface row are those of the
    // row above is a copy of it, unless the stages' light, which changes from row to row, lies on it;
    // any row whose view row is that of the row above takes that row's world from a copy. The far
    // view drew its own rows.
    m_world_row.resize(row_pixels);
    std::int32_t previous_view_row = -1, previous_overlay_row = -1, world_row_of = -1;
    for (std::int32_t r = 0; r < height; ++r) {
        std::uint32_t* out = pixels.data() + static_cast<std::size_t>(r) * row_pixels;
        const std::int32_t overlay_row = r / scale;
        std::int32_t view_row = -1;
        if (!far)
            view_row = std::clamp(static_cast<std::int32_t>(std::floor((r + 0.5 - 100.0 * scale) / m +
                                                                       v.height / 2 + v.subpixel_y)),
                                  0, v.height - 1);
        const bool repeats = r > 0 && !far && !lit && view_row == previous_view_row;
        if (repeats && overlay_row == previous_overlay_row) {
            std::memcpy(out, out - row_pixels, row_pixels * sizeof *out);
            continue;
        }
        previous_view_row = view_row;
        previous_overlay_row = overlay_row;
        // The far view has drawn the world straight into the frame already.
        if (!far) {
            std::uint32_t* world_row = m_world_row.data();
            if (view_row != world_row_of) {
                const std::uint8_t* row =
                    view + static_cast<std::size_t>(view_row) * static_cast<std::size_t>(v.width);
                expand_row(v.magnification, m_column_runs, row, colours, world_row);
                world_row_of = view_row;
            }
            std::memcpy(out, world_row, row_pixels * sizeof *out);
            if (lit) add_stage_light(*stages, out, r, width, height);
        }
        // The interface covers the world wherever it was drawn, whatever colour it was drawn in.
        const auto [first, last] = m_interface_spans[static_cast<std::size_t>(overlay_row)];
        const std::size_t from = static_cast<std::size_t>(overlay_row) * kScreenW;
        for (std::int32_t j = first; j <= last; ++j) {
            if (!interface_mask[from + static_cast<std::size_t>(j)]) continue;
            std::fill_n(out + j * scale, scale, colours[overlay[from + static_cast<std::size_t>(j)]]);
        }
    }
}

bool FrameComposer::stages_light(const WorldStages& stages) {
    return stages.rays_strength > 0.0f || (stages.lamp_strength > 0.0f && !stages.visible_lamps.empty());
}

void FrameComposer::add_stage_light(const WorldStages& stages, std::uint32_t* out, std::int32_t r,
                                    std::int32_t width, std::int32_t height) const {
    // Output pixels in the world's projected screen units, as the view surface placed them.
    const ViewGeometry& v = m_game.view_geometry;
    const double m = v.magnification, scale = v.scale;
    const double x0 = (0.5 - 160.0 * scale) / m + v.subpixel_x + v.origin_x;
    const double y = (r + 0.5 - 100.0 * scale) / m + v.subpixel_y + v.origin_y;
    if (stages.rays_strength > 0.0f)
        stages.draw_rays(out, width, x0, 1.0 / m, y, static_cast<double>(r) / height);
    if (stages.lamp_strength > 0.0f && !stages.visible_lamps.empty())
        stages.lamp_light(out, width, x0, 1.0 / m, y);
}

}  // namespace vr
