// The stitched layout derivation: plan groups, teleport pairs and their votes, placements from the
// plan, then the output records with their derived texts.
#include "atlas/world_layout_derivation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "atlas/layout_plan.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/json_text.h"
#include "layout/layout_text.h"

namespace vr {

namespace {

using json = OrderedJson;

// This many identical border items lining up make a seam rather than a chance match.
constexpr std::int32_t seam_min_votes = 40;
constexpr std::int32_t layer_height = 256;
constexpr std::int32_t layout_revision = 2;
// Where maps outside the plan are parked: a row south of the island, one group every 4096 units.
constexpr std::int64_t parked_x = -40960;
// The step is multiplied by the plan group's own index, not by a count of parked groups, so group
// 3 lands at x = -40960 - 3 * 4096 = -53248 and placed groups leave gaps in the row.
constexpr std::int64_t parked_step = 4096;
constexpr std::int32_t parked_y = 90112;
constexpr std::array<std::uint32_t, 2> variant_global{52, 2};

// One seam a plan group takes part in, seen from that group.
struct SeamNote {
    // Index into m_plan_groups, m_placements and m_notes, not into the layout's groups, which are
    // sorted later.
    std::size_t other = 0;
    // Offset from this group to the other: own x + dx should equal the other's x. The partner
    // group holds the same seam with the signs turned round.
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint32_t own_map = 0;
    std::uint32_t other_map = 0;
    std::string text;
};

// Where one plan group goes. Placements are filled by place_groups and share their index with
// m_plan_groups.
struct Placement {
    bool placed = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t layer = 0;
    std::int32_t trim = 0;
    // Empty until a reason is known; place_groups uses emptiness to pick the groups whose text
    // still has to come from their seams.
    std::string derived;
    // True only for a plan row without an unplaced note; it becomes the group's from_data.
    bool on_plan = false;
    std::string extra;
};

// Narrows by clamping instead of wrapping: 3000000000 becomes 2147483647. Callers do their sums in
// 64 bits first, so the arithmetic cannot overflow before it gets here.
std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The "unplaced" key has a second use: build_groups searches this text for that word to decide on
// the label's suffix, so renaming the key would change labels.
std::string unplaced_extra(const std::string& note) {
    nlohmann::json extra = nlohmann::json::object();
    extra["note"] = note;
    extra["unplaced"] = true;
    return json_one_line(extra);
}

// An integer member within 64 bits, or `fallback` when it is missing or no such integer.
std::int64_t integer_or(const json& object, const char* key, std::int64_t fallback) {
    const json* v = json_find(object, key);
    if (!v) return fallback;
    // Unsigned values are tested first because is_number_integer is true for them as well, and
    // reading one above the 64-bit signed maximum as signed would turn it negative.
    if (v->is_number_unsigned())
        return v->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(v->get<std::uint64_t>())
                   : fallback;
    return v->is_number_integer() ? v->get<std::int64_t>() : fallback;
}

// A missing member and a real 0 look the same here; has_i32 tells them apart where that matters.
std::int32_t i32_or_zero(const json& object, const char* key) {
    const json* v = json_find(object, key);
    return v && json_is_i32(*v) ? json_as_i32(*v) : 0;
}

bool has_i32(const json& object, const char* key) {
    const json* v = json_find(object, key);
    return v && json_is_i32(*v);
}

std::string text_or_empty(const json& object, const char* key) {
    const json* v = json_find(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Holds the working state of one derivation and is meant for a single run(): the stages fill the
// members in turn, and finish_seams moves the seams out at the end. The inputs are held by
// reference and must outlive it.
class StitchDerivation {
public:
    StitchDerivation(const StitchInputs& inputs, const std::string& map_links_text)
        : m_in(inputs), m_usecode_links(read_usecode_links(map_links_text)) {
        for (const MapFootprint& fp : inputs.footprints) m_has_data.insert(fp.map);
    }

    // The order matters. Pairs need the group lookup, votes need the pairs, placement texts need
    // the seam notes, and declared seams need final placements. Groups must be in the layout
    // before strips are measured, and seams before build_links, which leaves out the pairs that
    // have one.
    WorldLayoutFile run() {
        build_plan_groups();
        collect_pairs();
        vote_seams();
        place_groups();
        add_declared_seams();
        WorldLayoutFile layout;
        build_groups(layout);
        finish_seams(layout);
        build_links(layout);
        // A variant hangs on the group that holds its when_zero map; without such a group it is
        // dropped.
        for (const layout_plan::Variant& v : layout_plan::variants()) {
            const std::int32_t g = layout.group_of_map(v.when_zero);
            if (g < 0) continue;
            layout.variants.push_back({layout.groups[static_cast<std::size_t>(g)].name, variant_global,
                                       v.when_zero, v.when_nonzero, v.derived});
        }
        for (const layout_plan::LayerText& l : layout_plan::layer_texts()) layout.layers[l.layer] = l.text;
        // Runs after the plan's texts are in, so a layer the plan describes keeps its text and
        // only layers that groups use without one get the overflow wording.
        for (const MapGroup& g : layout.groups)
            if (!layout.layers.count(g.layer))
                layout.layers[g.layer] = format_piece("overflow layer %d (moved off a taken layer)", g.layer);
        layout.comment = layout_plan::comment();
        layout.layout_revision = layout_revision;
        return layout;
    }

private:
    // Makes one plan group of the offered maps that have data and are in no group yet. The first
    // offer to claim a map wins, and an offer with nothing left adds no group.
    void offer_group(std::initializer_list<std::uint32_t> maps) {
        std::vector<std::uint32_t> kept;
        for (std::uint32_t m : maps)
            if (m_has_data.count(m) && !m_plan_group_of.count(m)) kept.push_back(m);
        if (kept.empty()) return;
        // The size before the push is the index the new group is about to get, so this has to come
        // before push_back.
        for (std::uint32_t m : kept) m_plan_group_of[m] = m_plan_groups.size();
        m_plan_groups.push_back(std::move(kept));
    }

    // Fixed groups go first so that their maps are taken when the single maps are offered. With
    // data for maps 1, 2 and 3 and a fixed group of 1 and 2, group 0 is {1, 2} and group 1 is {3}.
    // Afterwards each map with data has a group, which the later at() lookups rely on.
    void build_plan_groups() {
        for (const layout_plan::FixedGroup& f : layout_plan::fixed_groups()) offer_group({f.first, f.second});
        for (std::uint32_t m : m_has_data) offer_group({m});
        m_notes.resize(m_plan_groups.size());
        m_placements.resize(m_plan_groups.size());
    }

    // The data checks must stay in front: at() throws for a map that has no group.
    bool joins_groups(std::uint32_t a, std::uint32_t b) const {
        return m_has_data.count(a) && m_has_data.count(b) && m_plan_group_of.at(a) != m_plan_group_of.at(b);
    }

    void collect_pairs() {
        // The first callback admits only links between two different plan groups, so teleports
        // within a group never come up for a vote; the second words a link for the derived texts.
        m_pairs = collect_teleport_pairs(
            m_in.links, [this](const EggLink& link) { return joins_groups(link.from_map, link.to_map); },
            [](const EggLink& link) {
                return format_piece("teleporter id %u: map %u at %d,%d,%d -> map %u at %d,%d,%d", link.egg,
                                    link.from_map, static_cast<int>(link.from_x), static_cast<int>(link.from_y),
                                    static_cast<int>(link.from_z), link.to_map, static_cast<int>(link.to_x),
                                    static_cast<int>(link.to_y), static_cast<int>(link.to_z));
            });
    }

    // Turns teleport pairs into seams. The mean teleport offset is only the starting estimate
    // handed to the vote; the offset the vote writes back is the one the seam keeps. Two links
    // whose dx sum to 8200 give an estimate of 4100.
    void vote_seams() {
        for (const auto& [maps, pair] : m_pairs) {
            const auto [a, b] = maps;
            const double mean_x = pair.sum_dx / pair.count;
            const double mean_y = pair.sum_dy / pair.count;
            std::int32_t vx = 0;
            std::int32_t vy = 0;
            // With no vote function the count is 0, so no pair passes the threshold and the layout
            // has no voted seams.
            const std::int32_t votes = m_in.vote ? m_in.vote(a, b, saturate(std::lround(mean_x)),
                                                             saturate(std::lround(mean_y)), vx, vy)
                                                 : 0;
            // 39 votes leave the pair as plain teleports, 40 make it a seam.
            if (votes < seam_min_votes) continue;
            LayoutSeam seam;
            seam.a = a;
            seam.b = b;
            seam.dx = vx;
            seam.dy = vy;
            seam.votes = votes;
            seam.basis = "votes";
            seam.derived =
                format_piece(
                    "seam votes: %d identical fixed items (same shape, frame and z) of map %u line "
                    "up with map %u at offset %d,%d (teleport offset %.0f,%.0f); ",
                    votes, b, a, vx, vy, mean_x, mean_y) +
                pair.text;
            m_seams.push_back(std::move(seam));
            const std::string text =
                pair.text +
                format_piece("; seam: %d identical border items line up at offset %d,%d", votes, vx, vy);
            const std::size_t ga = m_plan_group_of.at(a);
            const std::size_t gb = m_plan_group_of.at(b);
            m_notes[ga].push_back({gb, vx, vy, a, b, text});
            // The same seam seen from b, so an offset of 4096 becomes -4096. Negating in 64 bits
            // matters for the lowest 32-bit value, whose negation does not fit in 32.
            m_notes[gb].push_back({ga, saturate(-std::int64_t{vx}), saturate(-std::int64_t{vy}), b, a, text});
        }
    }

    // Works in three passes: plan rows, parking of what the plan left out, then texts. The text
    // pass compares positions of two groups, so it can only start once every group has one.
    void place_groups() {
        // Rows name a map but move its whole group. If two rows hit the same group, the later one
        // sets the position, while an earlier text survives when the later row brings none.
        for (const layout_plan::Row& row : layout_plan::rows()) {
            if (!m_has_data.count(row.map)) continue;
            Placement& p = m_placements[m_plan_group_of.at(row.map)];
            p.placed = true;
            p.x = row.x;
            p.y = row.y;
            p.layer = row.layer;
            p.trim = row.trim;
            if (row.derived) p.derived = row.derived;
            p.on_plan = !row.unplaced_note;
            p.extra = row.unplaced_note ? unplaced_extra(row.unplaced_note) : std::string();
        }
        for (std::size_t i = 0; i < m_placements.size(); ++i) {
            Placement& p = m_placements[i];
            if (p.placed) continue;
            p = Placement{true,     saturate(parked_x - parked_step * static_cast<std::int64_t>(i)),
                          parked_y, 0,
                          0,        "unplaced: not in the layout plan",
                          false,    unplaced_extra("not in the layout plan")};
        }
        for (std::size_t i = 0; i < m_placements.size(); ++i) {
            Placement& p = m_placements[i];
            // Texts from the plan and from parking stay; only groups without one are explained by
            // their seams, or by "plan" when they have none.
            if (!p.derived.empty()) continue;
            if (m_notes[i].empty()) {
                p.derived = "plan";
                continue;
            }
            // Each note overwrites the text of the one before, so the first exact match wins
            // through the break, and without an exact match the last note remains.
            for (const SeamNote& note : m_notes[i]) {
                const Placement& other = m_placements[note.other];
                // Exact means the plan put both groups just where the vote wants them: x 1000 with
                // dx 4096 needs the other group at 5096, and y must agree too.
                const bool exact =
                    std::int64_t{p.x} + note.dx == other.x && std::int64_t{p.y} + note.dy == other.y;
                p.derived = format_piece("seam with map %u (walkable; same layer, %s): ", note.other_map,
                                         exact ? "exact vote offset" : "offset from the plan") +
                            format_piece("link map %u <-> map %u (", note.own_map, note.other_map) +
                            note.text + ")";
                if (exact) break;
            }
        }
    }

    // Adds seams the plan states outright. Their offsets are the difference between the two
    // placements rather than a vote result, hence 0 votes, and both maps must have data.
    void add_declared_seams() {
        for (const layout_plan::DeclaredSeam& d : layout_plan::declared_seams()) {
            if (!m_has_data.count(d.a) || !m_has_data.count(d.b)) continue;
            const Placement& pa = m_placements[m_plan_group_of.at(d.a)];
            const Placement& pb = m_placements[m_plan_group_of.at(d.b)];
            LayoutSeam seam;
            seam.a = d.a;
            seam.b = d.b;
            seam.dx = saturate(std::int64_t{pb.x} - pa.x);
            seam.dy = saturate(std::int64_t{pb.y} - pa.y);
            // Only the trims count here, not the layers: trims of 8 and 24 give a dz of 16.
            seam.dz = saturate(std::int64_t{pb.trim} - pa.trim);
            seam.votes = 0;
            seam.basis = "teleport edge";
            seam.derived = d.derived;
            m_seams.push_back(std::move(seam));
        }
    }

    // Writes one output group per plan group, pairing them with placements by index.
    void build_groups(WorldLayoutFile& layout) const {
        for (std::size_t i = 0; i < m_plan_groups.size(); ++i) {
            const Placement& p = m_placements[i];
            MapGroup g;
            g.maps = m_plan_groups[i];
            // Sorting gives a stable name and puts the smallest map in front, which the place name
            // and the final sort both use. Maps 7 and 3 become "map3_7" with the label "Maps 3,
            // 7".
            std::sort(g.maps.begin(), g.maps.end());
            std::string name = "map";
            std::string label = g.maps.size() > 1 ? "Maps " : "Map ";
            for (std::size_t k = 0; k < g.maps.size(); ++k) {
                name.append(k ? "_" : "").append(std::to_string(g.maps[k]));
                label.append(k ? ", " : "").append(std::to_string(g.maps[k]));
            }
            if (const char* place = layout_plan::place_name(g.maps.front()))
                label += std::string(" ") + place;
            if (!p.on_plan && p.extra.find("unplaced") != std::string::npos) label += " (unplaced)";
            g.name = std::move(name);
            g.label = std::move(label);
            g.dx = p.x;
            g.dy = p.y;
            // Layer 2 with a trim of -16 gives 2 * 256 - 16 = 496.
            g.dz = saturate(std::int64_t{layer_height} * p.layer + p.trim);
            g.layer = p.layer;
            g.derived = p.derived;
            g.from_data = p.on_plan;
            g.extra = p.extra;
            layout.groups.push_back(std::move(g));
        }
        // From here on a layout index no longer matches a plan group index, so later stages find
        // groups through group_of_map.
        std::stable_sort(
            layout.groups.begin(), layout.groups.end(),
            [](const MapGroup& a, const MapGroup& b) { return a.maps.front() < b.maps.front(); });
    }

    // Fetches a map's cells once and keeps them, since several seams can touch the same map.
    // References into a std::map survive later insertions, so strip_of can hold two of them at
    // once.
    const MapCells& cells_of(std::uint32_t map) {
        auto it = m_cells.find(map);
        if (it == m_cells.end())
            it = m_cells.emplace(map, m_in.walk_cells ? m_in.walk_cells(map) : MapCells{}).first;
        return it->second;
    }

    // The stretch of ground, in world coordinates, that both maps of the seam share at its offset.
    std::array<std::int32_t, 4> strip_of(const LayoutSeam& seam, const MapGroup& group_a) {
        const MapCells& a = cells_of(seam.a);
        const MapCells& b = cells_of(seam.b);
        constexpr std::int64_t size = MapCells::cell_size;
        constexpr std::int64_t last = 0x7FFF;
        std::int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
        bool any = false;
        for (std::int64_t r = 0; r < MapCells::side; ++r)
            for (std::int64_t c = 0; c < MapCells::side; ++c) {
                const std::size_t index = static_cast<std::size_t>(r * MapCells::side + c);
                // The size test lets an empty cell set, as used when there is no walk_cells
                // function, count as no ground.
                if (index >= a.cells.size() || !(a.cells[index] & MapCells::ground)) continue;
                const std::int64_t x = size * c;
                const std::int64_t y = size * r;
                // Moves the cell into b's coordinates and aims at its centre, so that an offset
                // which is no multiple of the cell size still picks the cell b covers most. With
                // dx 4096, a cell at x 6144 is looked up at 2048 plus half a cell.
                const std::int64_t bx = x - seam.dx + size / 2;
                const std::int64_t by = y - seam.dy + size / 2;
                if (bx < 0 || by < 0 || bx > last || by > last) continue;
                if (!(b.at(static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)) & MapCells::ground))
                    continue;
                // The first shared cell sets the bounds outright; taking the minimum with the
                // initial 0 would stretch the strip back to the map's origin.
                min_x = any ? std::min(min_x, x) : x;
                min_y = any ? std::min(min_y, y) : y;
                max_x = any ? std::max(max_x, x) : x;
                max_y = any ? std::max(max_y, y) : y;
                any = true;
            }
        if (!any) return {0, 0, 0, 0};
        // The maxima are origins of the last cells, so one cell size is added to reach their far
        // edge. Adding group a's offset turns map coordinates into world ones.
        return {saturate(min_x + group_a.dx), saturate(min_y + group_a.dy),
                saturate(max_x + size + group_a.dx), saturate(max_y + size + group_a.dy)};
    }

    void finish_seams(WorldLayoutFile& layout) {
        for (LayoutSeam& seam : m_seams) {
            const std::int32_t ga = layout.group_of_map(seam.a);
            if (ga >= 0) seam.strip = strip_of(seam, layout.groups[static_cast<std::size_t>(ga)]);
            // Teleporters of both directions count as crossing points, in the order of the input
            // links.
            for (const EggLink& link : m_in.links)
                if ((link.from_map == seam.a && link.to_map == seam.b) ||
                    (link.from_map == seam.b && link.to_map == seam.a))
                    seam.portals.push_back(
                        {link.from_map, link.to_map, link.egg, static_cast<std::int32_t>(link.from_x),
                         static_cast<std::int32_t>(link.from_y), static_cast<std::int32_t>(link.from_z)});
            seam.derived += format_piece(
                " Crossing points (the original teleporters, now walked through without a jump): %zu.",
                seam.portals.size());
        }
        // Being stable, the sort keeps a voted seam ahead of a declared one for the same a and b,
        // because the voted ones were added first.
        std::stable_sort(m_seams.begin(), m_seams.end(), [](const LayoutSeam& x, const LayoutSeam& y) {
            return std::tie(x.a, x.b) < std::tie(y.a, y.b);
        });
        layout.seams = std::move(m_seams);
    }

    // A map without a group counts as layer 0, so links to such maps still get a text.
    static std::int32_t layer_of(const WorldLayoutFile& layout, std::uint32_t map) {
        const std::int32_t g = layout.group_of_map(map);
        return g < 0 ? 0 : layout.groups[static_cast<std::size_t>(g)].layer;
    }

    void build_links(WorldLayoutFile& layout) const {
        for (const EggLink& e : m_in.links) {
            // Reads layout.seams, so finish_seams must have run. Links between two maps of one
            // group are kept unless a seam joins them.
            if (e.from_map == e.to_map || layout.find_seam(e.from_map, e.to_map)) continue;
            LayoutLink link;
            link.from_map = e.from_map;
            link.to_map = e.to_map;
            link.kind = "egg";
            link.id = static_cast<std::int32_t>(e.egg);
            link.has_from = true;
            link.from = {static_cast<std::int32_t>(e.from_x), static_cast<std::int32_t>(e.from_y),
                         static_cast<std::int32_t>(e.from_z)};
            link.to = {static_cast<std::int32_t>(e.to_x), static_cast<std::int32_t>(e.to_y),
                       static_cast<std::int32_t>(e.to_z)};
            const std::int32_t from_layer = layer_of(layout, e.from_map);
            const std::int32_t to_layer = layer_of(layout, e.to_map);
            // The 40 in this text is a literal that mirrors seam_min_votes; change both together.
            link.derived =
                format_piece("teleporter egg (shape 508, id %u) in map %u -> arrival egg in map %u; ", e.egg,
                             e.from_map, e.to_map) +
                (from_layer == to_layer ? format_piece("both on layer %d", from_layer)
                                        : format_piece("layer %d -> layer %d", from_layer, to_layer)) +
                "; kept as a teleport (not a seam: fewer than 40 identical border items)";
            layout.links.push_back(std::move(link));
        }
        for (const LayoutLink& usecode : m_usecode_links) {
            if (usecode.kind == "egg") continue;  // the egg teleporters come from the game data
            LayoutLink link = usecode;
            link.derived = cut_at_character("usecode (critical path map_links.json): " + usecode.derived +
                                            "; kept as a teleport");
            layout.links.push_back(std::move(link));
        }
    }

    const StitchInputs& m_in;
    const std::vector<LayoutLink> m_usecode_links;
    std::set<std::uint32_t> m_has_data;
    // Index-aligned with m_notes and m_placements; m_plan_group_of is the reverse lookup from map
    // to index.
    std::vector<std::vector<std::uint32_t>> m_plan_groups;
    std::map<std::uint32_t, std::size_t> m_plan_group_of;
    TeleportPairs m_pairs;
    std::vector<std::vector<SeamNote>> m_notes;
    std::vector<Placement> m_placements;
    std::vector<LayoutSeam> m_seams;
    std::map<std::uint32_t, MapCells> m_cells;
};

}  // namespace

std::vector<LayoutLink> read_usecode_links(const std::string& map_links_text) {
    std::vector<LayoutLink> out;
    const json root = parse_json_with_comments(map_links_text);
    if (root.is_discarded() || !root.is_object()) return out;
    const json* links = json_find(root, "links");
    if (!links || !links->is_array()) return out;
    constexpr std::int64_t last_map = std::numeric_limits<std::uint32_t>::max();
    for (const json& e : *links) {
        if (!e.is_object()) continue;
        // The fallback of -1 puts a missing or non-integer from_map in the same case as a negative
        // one: a link from any map.
        const std::int64_t from = integer_or(e, "from_map", -1);
        const std::int64_t to = integer_or(e, "to_map", -1);
        // Values above the 32-bit range are dropped because the casts below would wrap them onto
        // some other map. A from of -1 passes here, while a to of -1 does not.
        if (to < 0 || from == to || to > last_map || from > last_map) continue;
        LayoutLink link;
        link.from_map = from > 0 ? static_cast<std::uint32_t>(from) : 0;
        link.to_map = static_cast<std::uint32_t>(to);
        if (const json* kind = json_find(e, "kind"); kind && kind->is_string())
            link.kind = kind->get<std::string>();
        link.id = has_i32(e, "egg_id") ? i32_or_zero(e, "egg_id") : -1;
        link.mode = "teleport";
        if (const json* condition = json_find(e, "condition")) link.condition = json_one_line(*condition);
        // x alone decides whether there is a position; a missing y or z then reads as 0. The
        // target below follows the same rule with to_x.
        link.has_from = from >= 0 && has_i32(e, "x");
        if (link.has_from) link.from = {i32_or_zero(e, "x"), i32_or_zero(e, "y"), i32_or_zero(e, "z")};
        if (has_i32(e, "to_x"))
            link.to = {i32_or_zero(e, "to_x"), i32_or_zero(e, "to_y"), i32_or_zero(e, "to_z")};
        const std::string note = text_or_empty(e, "note");
        // Since from any map is stored as map 0, this prefix is what sets it apart from a real
        // link out of map 0.
        link.derived = from < 0 ? "from any map: " + note : note;
        out.push_back(std::move(link));
    }
    return out;
}

WorldLayoutFile derive_stitched_layout(const StitchInputs& inputs, const std::string& map_links_text) {
    return StitchDerivation(inputs, map_links_text).run();
}

WorldLayoutFile derive_world_layout(const GameData& game_data, const std::string& map_links_text) {
    StitchInputs inputs;
    inputs.footprints = all_map_footprints(game_data);
    inputs.links = collect_map_eggs(game_data);
    // The callbacks borrow game_data by reference, which holds because they are used only while
    // this call runs.
    inputs.vote = [&game_data](std::uint32_t a, std::uint32_t b, std::int32_t edx, std::int32_t edy,
                               std::int32_t& dx, std::int32_t& dy) {
        return vote_map_offset(game_data, a, b, edx, edy, dx, dy);
    };
    inputs.walk_cells = [&game_data](std::uint32_t map) { return StitchedWorld::place_map(game_data, map); };
    return derive_stitched_layout(inputs, map_links_text);
}

}  // namespace vr
