#include "editor/edit_mode.h"

#include <algorithm>
#include <cstdio>

namespace vr {

namespace {
constexpr std::int32_t kMinZoom = -2, kMaxZoom = 10;
constexpr std::int32_t kFrameWidth = 320, kFrameHeight = 200;
constexpr std::uint32_t kBlack = 0xFF000000u;
}  // namespace

EditMode::EditMode(const GameData& game_data) : m_game_data(game_data) {}

void EditMode::load_all() {
    std::fprintf(stderr, "editor: the world editor is not built yet\n");
    loaded = true;
    close_requested = true;
}

void EditMode::set_paths(const std::string& folder) {
    data_folder = folder;
    tilekit_path = folder + "/tilekit.json";
}

void EditMode::centre_on(std::int32_t map, std::int32_t x, std::int32_t y, std::int32_t z,
                         std::int32_t zoom) {
    m_map = map;
    m_x = x;
    m_y = y;
    m_z = z;
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
}

void EditMode::handle_event(const InputEvent&) {}

void EditMode::tick() {}

void EditMode::render(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                      std::int32_t scale) {
    const std::int32_t s = std::clamp(scale, 1, 4);
    width = kFrameWidth * s;
    height = kFrameHeight * s;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kBlack);
}

}  // namespace vr
