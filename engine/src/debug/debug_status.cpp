// The debug texts over the game view: "Autosaved", the story guide with its walking route, the line
// of active debug states and the latest debug message.
#include <algorithm>

#include "debug/debug_tools.h"
#include "gamedata/font.h"
#include "gamedata/surface8.h"
#include "layout/world_layout.h"
#include "world/stitched_world.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kRouteFound = RouteResult::found, kRouteNear = RouteResult::near,
                       kRouteFailed = RouteResult::failed;

// A text on a box of palette index 0, its top at `top`.
void boxed_text(Surface8& s, const Font& font, std::int32_t x, std::int32_t top, std::int32_t w,
                const std::string& text) {
    s.fill_rect(x - 2, top - 1, w + 4, font.height() + 2, 0);
    font.draw_text(s, x, top + font.y_offset(), text);
}

}  // namespace

std::string DebugTools::flags_text() const {
    std::string text;
    if (paused) text += "PAUSED  ";
    if (world_speed >= 2) text += std::to_string(world_speed) + "x  ";
    if (world.noclip) text += "NOCLIP  ";
    if (god) text += "GOD  ";
    return text;
}

std::string DebugTools::route_text() const {
    if (!crit_route_on() || !guide.has_point || !route_planner->active()) return {};
    if (!route_planner->has_current_result())
        return route_planner->is_searching() ? "Finding the walking route..." : std::string();
    const RouteResult& result = route_planner->result();
    if (result.status == kRouteFailed) return "No walking route found - " + result.text;
    const Actor* a = avatar();
    if (!a) return {};
    const ItemBox box = world.item_box(1);
    const NearestPoint near = route_planner->nearest_point(box.x - box.dx / 2, box.y - box.dy / 2, box.z);
    std::string directions = route_planner->describe(static_cast<std::size_t>(std::max<std::int64_t>(near.segment, 0)));
    if (!near.teleporter_ahead && guide.link >= 0 && guide.link < static_cast<std::int32_t>(crit_path.links.size())) {
        const CritLink& link = crit_path.links[static_cast<std::size_t>(guide.link)];
        const auto to = static_cast<std::uint32_t>(link.to_map);
        std::string last;
        if (world.stitched && world.stitched->layout().find_seam(world.map.map_number, to))
            last = "walk on into " + map_name(to);
        else if (link.kind == "egg")
            last = "take the teleporter";
        else if (link.has_from_point)
            last = "use the way into " + map_name(to);
        if (!last.empty()) directions = directions.empty() ? last : directions + ", then " + last;
    }
    std::string text = "Walk " + std::to_string(near.remaining);
    if (!directions.empty()) text += ": " + directions;
    if (result.status == kRouteNear && !result.text.empty()) text += " (" + result.text + ")";
    return text;
}

void DebugTools::draw_status(Surface8& s) {
    const Font& font = world.font(0);
    const std::int32_t h = font.height();
    if (autosaved_frames > 0) {
        const std::string word = "Autosaved";
        const std::int32_t w = font.text_width(word);
        boxed_text(s, font, std::max(318 - w, 1), 198 - h, w, word);
    }
    if (!enabled()) return;
    const bool menu_open = find_menu() != nullptr;

    if (show_crit && !menu_open) {
        std::vector<std::string> paragraphs;
        if (!guide.text.empty())
            paragraphs.push_back(guide.text);
        else
            paragraphs.push_back(crit_path.steps.empty() ? "No critical path data" : "...");
        if (!guide.detail.empty()) paragraphs.push_back(guide.detail);
        if (std::string route = route_text(); !route.empty()) paragraphs.push_back(std::move(route));
        std::vector<std::string> lines;
        for (const std::string& p : paragraphs)
            for (std::string& line : wrap_status_text(p, font)) lines.push_back(std::move(line));
        const std::int32_t pitch = h + font.line_adjustment() + 2;
        const auto count = static_cast<std::int32_t>(lines.size());
        const std::int32_t raise = autosaved_frames > 0 ? pitch : 0;
        for (std::int32_t j = 0; j < count; ++j) {
            const std::string& line = lines[static_cast<std::size_t>(j)];
            const std::int32_t w = font.text_width(line);
            boxed_text(s, font, std::max(160 - w / 2, 1), pitch * j - pitch * count - raise + 198, w, line);
        }
    }

    if (const std::string flags = flags_text(); !flags.empty()) {
        const std::int32_t w = font.text_width(flags);
        boxed_text(s, font, std::max(318 - w, 1), 24, w, flags);
    }
    if (status_frames > 0 && !status_text.empty() && !menu_open) {
        const std::int32_t w = font.text_width(status_text);
        boxed_text(s, font, std::max(160 - w / 2, 1), 34, w, status_text);
    }
}

}  // namespace vr
