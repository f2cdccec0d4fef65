/*
 * Shows the Avatar's hit points and mana as two small upright bars, over the frame picture or,
 * where there is none, over a plain box. Two static helpers scale the current figures to bar
 * heights of at most bar_max pixels, and both painting and the hover text read the Avatar afresh
 * each time. A left double click closes the box.
 */
#include "gumps/ministats_gump.h"

#include <algorithm>
#include <array>
#include <string>

#include "gamedata/surface8.h"
#include "gumps/container_gump.h"
#include "gumps/ui_colours.h"
#include "world/actor.h"
#include "world/world_objects.h"
#include "world/world_screen.h"

namespace vr {
namespace {

constexpr std::int32_t bar_base = 20;  // the row below the bars
// One palette index for each pixel column, left to right, so a bar is as wide as its array is
// long.
constexpr std::array<std::uint8_t, 3> hit_point_colours{41, 39, 37};
constexpr std::array<std::uint8_t, 3> mana_colours{138, 139, 141};
// The plain box drawn where the game has no picture for it: a grey edge and a dark panel.
constexpr Rgb plain_edge{92, 88, 84}, plain_panel{22, 18, 14};

}  // namespace

MiniStatsGump::MiniStatsGump(WorldObjects& objects, WorldScreen& screen) : Gump(objects, screen) {
    shape = stats_shape;
    draggable = true;
    if (!gump_shape_size(objects, stats_shape, w, h)) {
        // No picture: the whole box takes the pointer.
        shape = 0;
        w = 22;
        h = 26;
    }
    // Placed by the right and lower edges, which stay at 315 and 195 whatever the size: the plain
    // 22 by 26 box starts at 293, 169.
    x = 315 - w;
    y = 195 - h;
}

std::int32_t MiniStatsGump::hit_point_bar(std::uint16_t hit_points, std::uint16_t strength) {
    // A strength of 0 would divide by zero, so it counts as a divisor of 1. With 30 hit points and
    // strength 20 the bar is 420 / 40 = 10 pixels.
    const std::uint32_t divisor = strength < 1 ? 1u : 2u * strength;
    return static_cast<std::int32_t>(std::min<std::uint32_t>(hit_points * 14u / divisor, bar_max));
}

std::int32_t MiniStatsGump::mana_bar(std::uint16_t mana, std::uint16_t intelligence) {
    // Read as signed, so values from 0x8000 up are negative and, like 0, give an empty bar instead
    // of a bad divisor.
    const auto in = static_cast<std::int16_t>(intelligence);
    if (in <= 0) return 0;
    return std::clamp(static_cast<std::int32_t>(mana) * 14 / (2 * in), 0, bar_max);
}

void MiniStatsGump::paint(Surface8& surface) {
    // Without its picture the box is still a box: a dark panel with a light edge under the bars.
    if (!draw_gump_frame(surface, stats_shape, 0, 0, 0)) {
        surface.fill_rect(x, y, w, h, ui_colour(objects, plain_edge, kDrawableIndices));
        surface.fill_rect(x + 1, y + 1, w - 2, h - 2, ui_colour(objects, plain_panel, kDrawableIndices));
    }
    const Item* item = objects.objects.avatar_item();
    const Actor* avatar = item ? item->as_actor() : nullptr;
    // With no Avatar the frame stands alone, without bars.
    if (!avatar) return;
    const std::int32_t hp = hit_point_bar(avatar->hit_points, avatar->strength);
    const std::int32_t mp = mana_bar(avatar->mana, avatar->intelligence);
    for (std::int32_t i = 0; i < 3; ++i) {
        // The bars grow upwards from a fixed foot: a height of 10 fills rows 10 to 19, ending just
        // above bar_base.
        surface.fill_rect(x + 6 + i, y + bar_base - hp, 1, hp,
                          hit_point_colours[static_cast<std::size_t>(i)]);
        surface.fill_rect(x + 13 + i, y + bar_base - mp, 1, mp, mana_colours[static_cast<std::size_t>(i)]);
    }
}

std::string MiniStatsGump::hover_text(std::int32_t, std::int32_t) {
    const Item* item = objects.objects.avatar_item();
    const Actor* avatar = item ? item->as_actor() : nullptr;
    if (!avatar) return "Hit points and mana";
    return "Hit points " + std::to_string(avatar->hit_points) + ", mana " + std::to_string(avatar->mana);
}

bool MiniStatsGump::mouse_down(std::int32_t, std::int32_t, std::int32_t) {
    return true;
}

void MiniStatsGump::double_click(std::int32_t button, std::int32_t, std::int32_t) {
    if (button != 1) return;
    if (!screen.gumps.container_gump_for(avatar_id))
        objects.call_usecode_event(avatar_id, WorldObjects::event_use);
    closed = true;
}

}  // namespace vr
