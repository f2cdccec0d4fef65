// The path guide: the next story step, where its target lies and the way there over the map links.
#include <deque>
#include <limits>
#include <map>
#include <optional>

#include "story/crit_path.h"

namespace vr {

namespace {

// Built on the first call and kept for the rest of the run, so handing out a reference is fine.
// Numbers absent from the table are expected; map_name supplies a fallback for them.
const std::map<std::uint32_t, std::string>& map_names() {
    static const std::map<std::uint32_t, std::string> names = {
        {3, "the Tenebrae docks and shore"},
        {4, "Fisherman's Reef"},
        {5, "the East Road"},
        {6, "the Cemetery"},
        {7, "Herdsman's Valley"},
        {8, "the Plateau"},
        {12, "Daemon's Crag"},
        {14, "the Obsidian Fortress"},
        {15, "Treasure Cove"},
        {16, "Carthax Lake"},
        {21, "Stone Cove"},
        {24, "the Lava River tunnel"},
        {25, "the Lava River tunnel"},
        {26, "Carthax Lake"},
        {28, "Carthax Lake (breaking ground)"},
        {31, "the Hall of the Mountain King"},
        {37, "Argentrock Isle"},
        {39, "West Tenebrae"},
        {40, "Central Tenebrae"},
        {41, "East Tenebrae"},
        {43, "the Ethereal Plane"},
        {44, "the Plane of Fire"},
        {45, "the Plane of Water"},
        {46, "the Plane of Air"},
        {47, "the Plane of Earth"},
        {49, "the Catacombs"},
        {50, "the Upper Catacombs"},
        {51, "the Lower Catacombs"},
        {54, "the Shrine of the Ancient Ones"},
        {57, "the Pit of the Dead"},
        {62, "the Ancient Necromancers' catacombs"},
        {63, "the ghost area"},
    };
    return names;
}

// The link's wording in the guide: its note up to the first "(", ";" or ":", trailing blanks gone;
// teleport eggs and magic teleporters have fixed words.
std::string link_wording(const CritLink& link) {
    if (link.kind == "egg") return "the teleporter";
    if (link.kind == "maptele") return "the magic teleporter";
    // Without a separator find_first_of gives npos and substr keeps the whole note. "north gate
    // (locked)" is cut to "north gate " and then trimmed to "north gate". The result may be empty,
    // which guide checks before adding it.
    std::string words = link.note.substr(0, link.note.find_first_of("(;:"));
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// Squared distance over x and y; coordinates reach 65535, so the squares need 64 bits.
std::int64_t distance_squared(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    // Widening one operand before subtracting keeps the difference itself from overflowing 32
    // bits, not just the square.
    const std::int64_t dx = static_cast<std::int64_t>(ax) - bx;
    const std::int64_t dy = static_cast<std::int64_t>(ay) - by;
    return dx * dx + dy * dy;
}

}  // namespace

std::string map_name(std::uint32_t map) {
    const auto& names = map_names();
    const auto it = names.find(map);
    return it != names.end() ? it->second : "map " + std::to_string(map);
}

// Conditions are evaluated now, so the list reflects the game state at the time of the call.
std::vector<CritInMapLink> CritPath::links_within_map(CritContext& context, std::int32_t map) const {
    std::vector<CritInMapLink> out;
    for (const CritLink& l : links) {
        // Links usable from anywhere are stored with from_map 0, so without the first test they
        // could pass for links starting on map 0.
        if (l.from_anywhere || !l.has_from_point || l.from_map != map || l.to_map != map) continue;
        if (!link_usable(context, l)) continue;
        out.push_back({l.x, l.y, l.z, l.trigger_range[0], l.trigger_range[1], l.to_x, l.to_y, l.to_z});
    }
    return out;
}

// Breadth-first search over the links, so the route found has the fewest links. With usable links
// 3 to 40 and 40 to 41, going from 3 to 41 records 40's parent as 3 and 41's as 40, and walking
// back gives {3, 40, 41}.
std::vector<std::int32_t> CritPath::route_between_maps(CritContext& context, std::int32_t from,
                                                       std::int32_t to) const {
    if (from == to) return {from};
    std::deque<std::int32_t> queue{from};
    // Also serves as the set of maps already reached, which keeps loops of links from running
    // forever. The start is its own parent so that it is never entered again.
    std::map<std::int32_t, std::int32_t> parent{{from, from}};
    while (!queue.empty()) {
        const std::int32_t current = queue.front();
        queue.pop_front();
        for (const CritLink& l : links) {
            if (!l.from_anywhere && l.from_map != current) continue;
            // The cheap lookup comes first, so no link condition is evaluated for a map already
            // reached.
            if (parent.count(l.to_map) || !link_usable(context, l)) continue;
            parent[l.to_map] = current;
            if (l.to_map == to) {
                std::vector<std::int32_t> route{to};
                // The walk back ends at the start, which differs from the target because equal
                // maps returned at the top.
                for (std::int32_t m = to; m != from;) {
                    m = parent[m];
                    route.insert(route.begin(), m);
                }
                return route;
            }
            queue.push_back(l.to_map);
        }
    }
    return {};
}

// Narrows down in stages, each returning once it can give directions: the open step, its target, a
// target on the Avatar's own map, a via point on this map, and last the best link out.
CritGuide CritPath::guide(CritContext& context) const {
    CritGuide g;
    g.step = first_open_step(done_steps(context));
    if (g.step < 0) {
        // Both cases have no open step; complete tells a finished story from a path with no steps
        // loaded.
        g.complete = !steps.empty();
        g.text = steps.empty() ? "No critical path data" : "The critical path is complete";
        return g;
    }
    const CritStep& step = steps[static_cast<std::size_t>(g.step)];
    g.state = 1;
    g.text = "Next: " + step.title;

    std::int32_t avatar_map = 0, ax = 0, ay = 0, az = 0;
    // The headline is already set, so without an Avatar the guide still names the next step but
    // gives no directions.
    if (!context.avatar_position(avatar_map, ax, ay, az)) return g;

    const CritTarget* target = &step.target;
    // The first alternative whose condition holds wins, so their order in the file matters. One
    // without a "when" always holds and ends the search.
    for (const CritAltTarget& alt : step.alt_targets)
        if (alt.when.eval(context)) {
            target = &alt.target;
            break;
        }
    std::int32_t tmap = -1, tx = 0, ty = 0, tz = 0;
    bool found = false;
    if ((target->type == CritTarget::point || target->type == CritTarget::item) && target->map >= 0) {
        tmap = target->map;
        tx = target->x;
        ty = target->y;
        tz = target->z;
        found = true;
    } else if (target->type == CritTarget::npc) {
        // Characters move, so their place is asked for on each call instead of being taken from
        // the target's own map and coordinates.
        found = context.item_position(target->npc_id, tmap, tx, ty, tz);
    }
    if (!found) {
        g.detail = step.hint;
        return g;
    }
    g.target_map = tmap;
    if (tmap == avatar_map) {
        g.has_point = true;
        g.x = tx;
        g.y = ty;
        g.z = tz;
        g.route = {avatar_map};
        g.detail = step.hint;
        return g;
    }
    // A via point for the current map takes precedence over choosing a link. Its directions do not
    // depend on the links, which supply just the route here.
    for (const CritViaPoint& via : target->via) {
        if (via.map < 0 || via.map != avatar_map) continue;
        g.has_point = true;
        g.x = via.x;
        g.y = via.y;
        g.z = via.z;
        g.route = route_between_maps(context, avatar_map, tmap);
        g.detail = "Go to " + map_name(static_cast<std::uint32_t>(tmap));
        if (!via.note.empty()) g.detail += " via " + via.note;
        return g;
    }

    // Each map a usable link leads to, rated by the links still needed from there.
    std::map<std::int32_t, std::optional<std::size_t>> rating;
    // A link straight to the target map rates 0, since a route from a map to itself is one entry
    // long. If the target is 41 and a link leads to 40, from where another goes to 41, the route
    // {40, 41} rates 40 as 1. Maps without a way on are stored as nullopt so that they are not
    // searched again.
    for (const CritLink& l : links) {
        if (rating.count(l.to_map) || !link_usable(context, l)) continue;
        const std::vector<std::int32_t> route = route_between_maps(context, l.to_map, tmap);
        rating[l.to_map] = route.empty() ? std::nullopt : std::optional<std::size_t>(route.size() - 1);
    }
    std::int32_t best = -1;
    std::size_t best_rating = 0;
    std::int64_t best_distance = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const CritLink& l = links[i];
        if (!l.from_anywhere && l.from_map != avatar_map) continue;
        // A link that ends on the Avatar's own map brings the target map no closer.
        if (l.to_map == avatar_map || !link_usable(context, l)) continue;
        const auto r = rating.find(l.to_map);
        if (r == rating.end() || !r->second) continue;
        // A link without an entry point gets the largest distance, so among equally rated links
        // one with a known point is preferred.
        const std::int64_t distance =
            l.has_from_point ? distance_squared(l.x, l.y, ax, ay) : std::numeric_limits<std::int64_t>::max();
        // Fewer remaining links beat a shorter walk, and distance decides between equals. On a
        // full tie the strict comparisons keep the earlier link.
        if (best < 0 || *r->second < best_rating || (*r->second == best_rating && distance < best_distance)) {
            best = static_cast<std::int32_t>(i);
            best_rating = *r->second;
            best_distance = distance;
        }
    }
    if (best < 0) {
        g.no_way = true;
        g.detail = "Target in " + map_name(static_cast<std::uint32_t>(tmap)) + " (no known way from here)";
        return g;
    }
    const CritLink& link = links[static_cast<std::size_t>(best)];
    g.link = best;
    g.has_point = link.has_from_point;
    g.x = link.x;
    g.y = link.y;
    g.z = link.z;
    g.route = route_between_maps(context, avatar_map, tmap);
    g.detail = "Go to " + map_name(static_cast<std::uint32_t>(link.to_map));
    // Names the final map as well when the chosen link leads to a map in between.
    if (link.to_map != tmap)
        g.detail += " (on the way to " + map_name(static_cast<std::uint32_t>(tmap)) + ")";
    const std::string wording = link_wording(link);
    if (link.has_from_point) {
        if (!wording.empty()) g.detail += " via " + wording;
    } else if (link.kind == "egg" || link.kind == "maptele") {
        // The fixed wordings already begin with "the"; wording taken from a note gets the article
        // added below.
        g.detail += " - use " + wording;
    } else if (!wording.empty()) {
        g.detail += " - use the " + wording;
    }
    return g;
}

}  // namespace vr
