// The debug texts over the game view: "Autosaved", the story guide with its walking route, the line
// of active debug states and the latest debug message.
#include <algorithm>

#include "debug/debug_tools.h"
#include "gamedata/font.h"
#include "gamedata/surface8.h"
#include "layout/world_layout.h"
#include "world/stitched_world.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_screen.h"
#include "world/world_settings.h"
#include "world/world_stitch.h"

namespace vr {

namespace {

// A text on a box of palette index 0, its top at `top`.
void boxed_text(Surface8& s, const Font& font, std::int32_t x, std::int32_t top, std::int32_t w,
                const std::string& text) {
    // The box is filled first, or it would cover the text. It reaches two pixels past the text at
    // the left and right and one above and below the font height.
    s.fill_rect(x - 2, top - 1, w + 4, font.height() + 2, 0);
    font.draw_text(s, x, top + font.y_offset(), text);
}

}  // namespace

// Each active state adds its word and two blanks, so the result ends in blanks. Speed 1 counts as
// normal and is not listed; an empty string means there is nothing to show.
std::string DebugTools::flags_text() const {
    std::string text;
    if (paused) text += "PAUSED  ";
    if (world_speed >= 2) text += std::to_string(world_speed) + "x  ";
    if (settings.noclip) text += "NOCLIP  ";
    if (god) text += "GOD  ";
    return text;
}

// Works only on the facts passed in, and an empty result means no route line. A failure is
// reported before the avatar check because it needs no position. With 120 remaining, directions
// "north" and last step "take the teleporter", the text is "Walk 120: north, then take the
// teleporter"; a `near` result adds its note in brackets.
std::string route_sentence(const RouteFacts& f) {
    if (!f.setting_on || !f.has_target || !f.planner_active) return {};
    if (!f.current) return f.searching ? "Finding the walking route..." : std::string();
    if (f.status == RouteResult::failed) return "No walking route found - " + f.note;
    if (!f.has_avatar) return {};
    std::string directions = f.directions;
    if (!f.last_step.empty()) directions = directions.empty() ? f.last_step : directions + ", then " + f.last_step;
    std::string text = "Walk " + std::to_string(f.remaining);
    if (!directions.empty()) text += ": " + directions;
    if (f.status == RouteResult::near && !f.note.empty()) text += " (" + f.note + ")";
    return text;
}

// The order sets the precedence: a seam wins over the link's kind, and an egg link over its
// starting point. A link that fits none of these gives an empty string, which route_sentence
// leaves out.
std::string link_step(const CritLink& link, bool seam) {
    const auto to = static_cast<std::uint32_t>(link.to_map);
    if (seam) return "walk on into " + map_name(to);
    if (link.kind == "egg") return "take the teleporter";
    if (link.has_from_point) return "use the way into " + map_name(to);
    return {};
}

// The parts are wrapped one by one, so detail and route each begin on a line of their own. An
// empty `text` becomes "..." when steps exist, so the first paragraph is never blank.
std::vector<std::string> guide_lines(const std::string& text, const std::string& detail, bool have_steps,
                                     const std::string& route, const Font& font) {
    std::vector<std::string> paragraphs;
    paragraphs.push_back(!text.empty() ? text : have_steps ? "..." : "No critical path data");
    if (!detail.empty()) paragraphs.push_back(detail);
    if (!route.empty()) paragraphs.push_back(route);
    std::vector<std::string> lines;
    for (const std::string& p : paragraphs)
        for (std::string& line : wrap_status_text(p, font)) lines.push_back(std::move(line));
    return lines;
}

std::string DebugTools::route_text() const {
    RouteFacts f;
    f.setting_on = crit_route_on();
    f.has_target = guide.has_point;
    f.planner_active = route_planner->active();
    f.current = route_planner->has_current_result();
    f.searching = route_planner->is_searching();
    const RouteResult& result = route_planner->result();
    f.status = result.status;
    f.note = result.text;
    f.has_avatar = avatar() != nullptr;
    // This condition mirrors the early returns of route_sentence, so the position and directions
    // are worked out only when the sentence will use them. A change to one needs the same change
    // in the other.
    if (f.setting_on && f.has_target && f.planner_active && f.current && f.has_avatar &&
        f.status != RouteResult::failed) {
        const ItemBox box = motion.collision.item_box(1);
        // Half of dx and dy is taken off x and y to measure from the middle of the box's footprint
        // instead of its corner.
        const NearestPoint near = route_planner->nearest_point(box.x - box.dx / 2, box.y - box.dy / 2, box.z);
        f.remaining = near.remaining;
        // A negative segment is raised to 0 first, since the cast would turn -1 into a huge index.
        f.directions = route_planner->describe(static_cast<std::size_t>(std::max<std::int64_t>(near.segment, 0)));
        // The link's own step is added only when no teleporter is still ahead on the route. The
        // index is checked at both ends because guide.link can be negative or lie past the list.
        if (!near.teleporter_ahead && guide.link >= 0 && guide.link < static_cast<std::int32_t>(crit_path.links.size())) {
            const CritLink& link = crit_path.links[static_cast<std::size_t>(guide.link)];
            const bool seam = stitch.stitched && stitch.stitched->layout().find_seam(
                                                    map.map.map_number, static_cast<std::uint32_t>(link.to_map));
            f.last_step = link_step(link, seam);
        }
    }
    return route_sentence(f);
}

void DebugTools::draw_status(Surface8& s) {
    const Font& font = screen.font(0);
    const std::int32_t h = font.height();
    // Drawn ahead of both returns below, so this word appears with debug mode off and under a
    // modal window too.
    if (autosaved_frames > 0) {
        const std::string word = "Autosaved";
        const std::int32_t w = font.text_width(word);
        boxed_text(s, font, std::max(318 - w, 1), 198 - h, w, word);
    }
    if (!enabled()) return;
    // The guide, the flags and the messages are no windows: they wait while a modal window (the
    // debug menu among them) covers the screen, rather than lie on its texts.
    const bool modal_open = screen.gumps.top_modal() != nullptr;
    if (modal_open) return;

    if (show_crit) {
        const std::vector<std::string> lines =
            guide_lines(guide.text, guide.detail, !crit_path.steps.empty(), route_text(), font);
        const std::int32_t pitch = h + font.line_adjustment() + 2;
        const auto count = static_cast<std::int32_t>(lines.size());
        // The lines stack upward from the bottom. With a pitch of 10 and three lines, the tops are
        // 168, 178 and 188; while "Autosaved" shows, all move up one pitch to 158, 168 and 178,
        // which leaves the bottom row free for it.
        const std::int32_t raise = autosaved_frames > 0 ? pitch : 0;
        for (std::int32_t j = 0; j < count; ++j) {
            const std::string& line = lines[static_cast<std::size_t>(j)];
            const std::int32_t w = font.text_width(line);
            boxed_text(s, font, std::max(160 - w / 2, 1), pitch * j - pitch * count - raise + 198, w, line);
        }
    }

    if (std::string flags = flags_text(); !flags.empty()) {
        // The blanks that part the flags are not drawn at the end: the box ends with its last letter,
        // clear of the picture's right edge (and of a side panel beside it).
        flags.erase(flags.find_last_not_of(' ') + 1);
        const std::int32_t w = font.text_width(flags);
        boxed_text(s, font, std::max(316 - w, 3), 24, w, flags);
    }
    // Sits at 34, ten pixels below the flags' top at 24, so the two can show together. An empty
    // text is skipped even while frames remain, or a bare box would be drawn.
    if (status_frames > 0 && !status_text.empty()) {
        const std::int32_t w = font.text_width(status_text);
        boxed_text(s, font, std::max(160 - w / 2, 1), 34, w, status_text);
    }
}

}  // namespace vr
