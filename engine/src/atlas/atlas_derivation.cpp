// The atlas derivation: teleport pairs, maps sharing coordinates, components and their edges, then
// placement passes until every component lies somewhere. Each pass places one component, preferring
// what the data says (a seam or a teleport shift that lands on free ground) over the rules of thumb.
#include "atlas/atlas_derivation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "atlas/placement_grid.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"

namespace vr {

namespace {

// Teleports whose mean shift stays within this many units on both axes join maps that already use
// one coordinate space.
constexpr double shared_coordinates_limit = 300;
// This many identical border items lining up make a seam rather than a chance match.
constexpr std::int32_t seam_min_votes = 40;
// The component holding this map is placed first, at offset 0,0; when no footprint has the map,
// component 0 takes that place.
constexpr std::uint32_t root_map = 40;
// The data rule's limits: a candidate that lands on this many crowded chunks, or on occupied ground
// for more than 6 of every 10 of its chunks, is no place for the component.
constexpr std::int32_t crowded_count = 3;
// Exclusive bound: 8 crowded chunks still pass, 9 are refused. A seam is tested against neither
// this limit nor the overlap limit.
constexpr std::int32_t max_dense = 9;
// Larger than the score of any candidate, so the first one that passes the limits replaces it;
// place_by_guess also uses it, with both signs, as the start of its bounding box.
constexpr std::int32_t no_score = 1 << 30;

constexpr const char* atlas_comment =
    "Voren world atlas layout. Each group's maps are drawn with every item moved by offset [dx, dy] (world "
    "units; +x is screen right-down, +y is screen left-down). Edit offsets freely; 'derived' says where each "
    "came from. Regenerate with: voren --write-atlas-layout FILE";

// One teleport connection between two components, held by each end: where the other lies.
struct AtlasEdge {
    // Index into m_components, and so into m_edges as well.
    std::size_t other = 0;
    // World units to add to the holder's own offset to get the other component's offset; the copy
    // held at the other end has both signs turned.
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::string text;
    std::int32_t votes = 0;  // 0 unless the pair is a seam
};

// snprintf into a buffer of N bytes: longer texts are cut, as the notes have always been.
template <std::size_t N, typename... Args>
std::string format(const char* pattern, Args... args) {
    // The result holds at most N - 1 characters, since snprintf keeps the last byte for the
    // terminator. The arguments pass through C varargs, so they must match the pattern's types
    // exactly.
    char buffer[N];
    std::snprintf(buffer, N, pattern, args...);
    return buffer;
}

void append_note(std::string& note, const std::string& text) {
    if (!note.empty()) note += "; ";
    note += text;
}

// Disjoint sets of footprint indexes. An index that is its own parent is the root of its set, and
// each index starts as a set of its own.
class UnionFind {
public:
    explicit UnionFind(std::size_t n) : m_parent(n) {
        for (std::size_t i = 0; i < n; ++i) m_parent[i] = i;
    }
    std::size_t find(std::size_t i) {
        // Two walks: the first climbs to the root, the second points each index passed on the way
        // straight at it, so later lookups are short. With 3 -> 2 -> 1, find(3) returns 1 and
        // leaves both 3 and 2 directly under 1.
        std::size_t root = i;
        while (m_parent[root] != root) root = m_parent[root];
        while (m_parent[i] != root) i = std::exchange(m_parent[i], root);
        return root;
    }
    // Both arguments must be roots as find returns them; passing an inner index as the child would
    // cut it out of the set it belongs to.
    void attach(std::size_t child_root, std::size_t root) { m_parent[child_root] = root; }

private:
    std::vector<std::size_t> m_parent;
};

// Compares the maps chunk for chunk in their own coordinates, with no shift, by counting the bits
// set in both row masks. The number only goes into the note; it does not decide whether the maps
// are joined.
std::int32_t common_chunks(const MapFootprint& a, const MapFootprint& b) {
    std::int32_t n = 0;
    for (std::size_t row = 0; row < a.occupied.size(); ++row) n += std::popcount(a.occupied[row] & b.occupied[row]);
    return n;
}

// The chunk count is recounted from the merged bits rather than added up, so a chunk that both
// maps occupy counts once. Item counts are added in 32 bits and then capped at max_count, so the
// sum cannot wrap around in 16 bits.
void merge_footprint(MapFootprint& into, const MapFootprint& from) {
    into.chunk_count = 0;
    for (std::size_t row = 0; row < into.occupied.size(); ++row) {
        into.occupied[row] |= from.occupied[row];
        into.chunk_count += std::popcount(into.occupied[row]);
    }
    into.min_cx = std::min(into.min_cx, from.min_cx);
    into.min_cy = std::min(into.min_cy, from.min_cy);
    into.max_cx = std::max(into.max_cx, from.max_cx);
    into.max_cy = std::max(into.max_cy, from.max_cy);
    for (std::size_t i = 0; i < into.counts.size(); ++i)
        into.counts[i] = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(std::uint32_t{into.counts[i]} + from.counts[i], MapFootprint::max_count));
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t rounded(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

// The derivation's working state over one set of inputs.
class Derivation {
public:
    // The grid is handed m_components here, so that member must stay declared above m_grid:
    // members are built in order of declaration. The inputs are kept by reference and must outlive
    // this object. If two footprints carry the same map number, the later index wins.
    explicit Derivation(const AtlasInputs& inputs) : m_in(inputs), m_grid(m_components) {
        for (std::size_t i = 0; i < inputs.footprints.size(); ++i) m_index_of_map[inputs.footprints[i].map] = i;
    }

    AtlasLayout run() {
        AtlasLayout layout;
        // Set before anything can return, so that even an empty layout carries the comment.
        layout.comment = atlas_comment;
        collect_pairs();
        build_components();
        // Without any map that holds items there is nothing to place, not even a root.
        if (m_components.empty()) return layout;
        // Needs the component numbers from build_components, and must come before the first
        // placement pass, which reads the edges.
        build_edges();
        const auto root = m_component_of_map.find(root_map);
        // The root has to lie somewhere before the loop starts: the first two rules only follow
        // edges out of placed components, and the guess measures the box around them.
        m_grid.place_component(root != m_component_of_map.end() ? root->second : 0, 0, 0,
                               "root: original coordinates", PlacementSource::data);
        // The rules are tried in this order again after every placement, so a component set down
        // by guess can open edges that the data rule then follows. The loop ends when
        // place_by_guess finds nothing left unplaced.
        while (place_by_data() || place_beside_entrance() || place_by_guess()) {
        }
        for (const AtlasComponent& c : m_components) layout.groups.push_back(group_of(c));
        // group_of has sorted each group's maps, so front() is the lowest map number of the group.
        std::stable_sort(layout.groups.begin(), layout.groups.end(),
                         [](const MapGroup& a, const MapGroup& b) { return a.maps.front() < b.maps.front(); });
        return layout;
    }

private:
    void collect_pairs() {
        // Links are kept only when both maps have a footprint; the at() lookups in
        // build_components and build_edges depend on this.
        m_pairs = collect_teleport_pairs(
            m_in.links,
            [this](const EggLink& link) {
                return m_index_of_map.count(link.from_map) && m_index_of_map.count(link.to_map);
            },
            [](const EggLink& link) {
                return format<160>("id %u: map %u egg at %d,%d,%d -> map %u at %d,%d,%d", link.egg, link.from_map,
                                   static_cast<int>(link.from_x), static_cast<int>(link.from_y),
                                   static_cast<int>(link.from_z), link.to_map, static_cast<int>(link.to_x),
                                   static_cast<int>(link.to_y), static_cast<int>(link.to_z));
            });
    }

    void build_components() {
        const std::vector<MapFootprint>& fps = m_in.footprints;
        UnionFind sets(fps.size());
        std::map<std::size_t, std::string> share_notes;
        for (const auto& [maps, pair] : m_pairs) {
            const double mean_dx = pair.sum_dx / pair.count;
            const double mean_dy = pair.sum_dy / pair.count;
            // The limit itself still counts as shared: a mean shift of 300 joins the maps, 301 on
            // either axis does not.
            if (std::fabs(mean_dx) > shared_coordinates_limit || std::fabs(mean_dy) > shared_coordinates_limit)
                continue;
            const std::size_t ia = m_index_of_map.at(maps.first);
            const std::size_t ib = m_index_of_map.at(maps.second);
            const std::int32_t common = common_chunks(fps[ia], fps[ib]);
            const std::size_t ra = sets.find(ia);
            const std::size_t rb = sets.find(ib);
            if (ra != rb) sets.attach(rb, ra);
            append_note(share_notes[ra],
                        format<200>("maps %u and %u share coordinates (teleport offset %.0f,%.0f, %d common chunks)",
                                    maps.first, maps.second, mean_dx, mean_dy, common));
        }
        std::map<std::size_t, std::size_t> component_of_root;
        for (std::size_t i = 0; i < fps.size(); ++i) {
            const std::size_t root = sets.find(i);
            // The next free component number is offered for each root and is taken only the first
            // time the root is seen. If footprints 0 and 2 form one set and 1 stands alone, 0
            // opens component 0, 1 opens component 1, and 2 is merged into component 0.
            const auto [it, opened] = component_of_root.try_emplace(root, m_components.size());
            if (opened) {
                AtlasComponent c;
                c.footprint = fps[i];
                const auto note = share_notes.find(root);
                if (note != share_notes.end()) c.note = note->second;
                m_components.push_back(std::move(c));
            } else {
                merge_footprint(m_components[it->second].footprint, fps[i]);
            }
            m_components[it->second].maps.push_back(fps[i].map);
            m_component_of_map[fps[i].map] = it->second;
        }
        // One edge list for each component, empty for those without links; build_edges indexes it
        // without growing it.
        m_edges.resize(m_components.size());
    }

    void build_edges() {
        for (const auto& [maps, pair] : m_pairs) {
            const std::size_t ca = m_component_of_map.at(maps.first);
            const std::size_t cb = m_component_of_map.at(maps.second);
            // Maps of one component move together, so a link between them says nothing about
            // placement. This also drops pairs with a large shift whose maps were joined through
            // other maps.
            if (ca == cb) continue;
            std::int32_t dx = rounded(pair.sum_dx / pair.count);
            std::int32_t dy = rounded(pair.sum_dy / pair.count);
            std::string text = pair.text;
            std::int32_t votes = 0;
            std::int32_t voted_dx = dx;
            std::int32_t voted_dy = dy;
            // The vote is given the rounded mean shift as its expectation and as the starting
            // value of its results. Without a vote function the count is 0 and the mean shift
            // stands.
            const std::int32_t found =
                m_in.vote ? m_in.vote(maps.first, maps.second, dx, dy, voted_dx, voted_dy) : 0;
            // At 40 votes the voted shift replaces the mean; at 39 it is ignored and votes stays
            // 0, which marks the edge as no seam.
            if (found >= seam_min_votes) {
                dx = voted_dx;
                dy = voted_dy;
                votes = found;
                text += format<128>("; seam: %d identical border items line up at offset %d,%d", found, dx, dy);
            }
            // Only the short prefix goes through the fixed buffer; the text is joined on as a
            // string, so it is not cut here.
            const std::string edge_text =
                format<64>("teleport link map %u <-> map %u (", maps.first, maps.second) + text + ")";
            // Held at both ends so that the link can be followed whichever side is placed first.
            // With dx 200, a component at 1000 puts the other at 1200, and from 1200 the turned
            // sign leads back to 1000.
            m_edges[ca].push_back({cb, dx, dy, edge_text, votes});
            m_edges[cb].push_back({ca, -dx, -dy, edge_text, votes});
        }
    }

    // The data rule: of every edge from a placed to an unplaced component, the candidate with the
    // lowest score: a seam scores minus its votes, any other the crowded chunks it lands on.
    bool place_by_data() {
        // Setting the variable to any value, even an empty one, logs each candidate. It causes
        // extra overlap counts but does not change which candidate wins.
        const bool trace = std::getenv("VOREN_ATLAS_DEBUG") != nullptr;
        std::int32_t best = no_score;
        // Points into m_edges, which stays unchanged after build_edges, so the pointer holds
        // through the whole search.
        const AtlasEdge* winner = nullptr;
        std::int32_t win_x = 0;
        std::int32_t win_y = 0;
        for (std::size_t p = 0; p < m_components.size(); ++p) {
            const AtlasComponent& from = m_components[p];
            if (!from.placed) continue;
            for (const AtlasEdge& edge : m_edges[p]) {
                const AtlasComponent& u = m_components[edge.other];
                if (u.placed) continue;
                const std::int32_t x = from.dx + edge.dx;
                const std::int32_t y = from.dy + edge.dy;
                const std::int32_t cx = chunk_offset(x);
                const std::int32_t cy = chunk_offset(y);
                const std::int32_t dense = dense_chunks(u.footprint, cx, cy);
                const bool seam = edge.votes > 0;
                // The overlap is counted only where it can matter: a seam ignores it, and too many
                // crowded chunks have already ruled the candidate out.
                const bool need_overlap = trace || (!seam && dense < max_dense);
                const std::int32_t overlap = need_overlap ? overlap_chunks(u.footprint, cx, cy) : 0;
                if (trace)
                    log_line("candidate map %u from map %u: dense %d, overlap %d of %d", u.maps.front(),
                             from.maps.front(), dense, overlap, u.footprint.chunk_count);
                // The more votes, the lower the score: seams with 40 and 55 votes score -40 and
                // -55, so the second wins. Every seam goes below zero and thus beats every other
                // candidate, whose score is 0 or more.
                std::int32_t score = -edge.votes;
                if (!seam) {
                    if (dense >= max_dense) continue;
                    // Whole numbers instead of a fraction: of 10 chunks, 6 on occupied ground pass
                    // (60 > 60 is false) and 7 are refused.
                    if (std::int64_t{overlap} * 10 > std::int64_t{u.footprint.chunk_count} * 6) continue;
                    score = dense;
                }
                // Strictly lower, so on a tie the first candidate in component and edge order
                // stays.
                if (score < best) {
                    best = score;
                    winner = &edge;
                    win_x = x;
                    win_y = y;
                }
            }
        }
        if (!winner) return false;
        std::string note = "data: " + winner->text;
        // A score of 0 or more means that no seam won, and the score is then the number of crowded
        // chunks shared.
        if (best >= 0) note += format<64>(" [%d content chunks shared]", best);
        m_grid.place_component(winner->other, win_x, win_y, note, PlacementSource::data);
        return true;
    }

    // The rule of the entrance: beside the first edge's teleport offset, moved to free ground.
    bool place_beside_entrance() {
        // Reached only after place_by_data has refused every open edge. A seam is never refused
        // there, so the edges still open here are plain teleport links that failed one of the
        // limits.
        for (std::size_t p = 0; p < m_components.size(); ++p) {
            if (!m_components[p].placed) continue;
            for (const AtlasEdge& edge : m_edges[p]) {
                const AtlasComponent& u = m_components[edge.other];
                if (u.placed) continue;
                const std::int32_t x = m_components[p].dx + edge.dx;
                const std::int32_t y = m_components[p].dy + edge.dy;
                const std::int32_t start_x = chunk_offset(x);
                const std::int32_t start_y = chunk_offset(y);
                std::int32_t cx = start_x;
                std::int32_t cy = start_y;
                // Moves cx and cy to the spot it finds; the start is kept apart so that the
                // distance moved can be worked out and noted.
                m_grid.find_free_spot(u.footprint, cx, cy);
                const std::int32_t mx = cx - start_x;
                const std::int32_t my = cy - start_y;
                // The move is added to the exact offset in whole chunks, so the part of the
                // teleport shift finer than a chunk is kept. From chunk 5 to chunk 7, x grows by
                // two chunk sizes.
                m_grid.place_component(
                    edge.other, x + mx * MapFootprint::chunk_size, y + my * MapFootprint::chunk_size,
                    format<96>("rule: beside its entrance, moved %d,%d chunks off the teleport offset; ", mx, my) +
                        edge.text,
                    PlacementSource::manual);
                return true;
            }
        }
        return false;
    }

    // The packing guess: the largest unreachable component, at the free spot nearest the middle of
    // everything placed.
    bool place_by_guess() {
        // The list's size stands for "none yet". Among components of equal chunk count the lowest
        // index is taken.
        std::size_t pick = m_components.size();
        for (std::size_t i = 0; i < m_components.size(); ++i)
            if (!m_components[i].placed &&
                (pick == m_components.size() ||
                 m_components[i].footprint.chunk_count > m_components[pick].footprint.chunk_count))
                pick = i;
        if (pick == m_components.size()) return false;
        // The box around all placed components, in atlas chunks. It starts inside out, and the
        // root, which is already placed, makes it a real one.
        std::int32_t min_x = no_score, min_y = no_score, max_x = -no_score, max_y = -no_score;
        for (const AtlasComponent& c : m_components) {
            if (!c.placed) continue;
            const std::int32_t cdx = chunk_offset(c.dx);
            const std::int32_t cdy = chunk_offset(c.dy);
            min_x = std::min(min_x, c.footprint.min_cx + cdx);
            min_y = std::min(min_y, c.footprint.min_cy + cdy);
            max_x = std::max(max_x, c.footprint.max_cx + cdx);
            max_y = std::max(max_y, c.footprint.max_cy + cdy);
        }
        const MapFootprint& u = m_components[pick].footprint;
        // Starts with the component's middle on the middle of the box. If the placed maps span -4
        // to 20 (middle 8) and the component 10 to 14 (middle 12), cx is -4 and it would land on 6
        // to 10.
        std::int32_t cx = (min_x + max_x) / 2 - (u.min_cx + u.max_cx) / 2;
        std::int32_t cy = (min_y + max_y) / 2 - (u.min_cy + u.max_cy) / 2;
        m_grid.find_free_spot(u, cx, cy);
        m_grid.place_component(pick, cx * MapFootprint::chunk_size, cy * MapFootprint::chunk_size,
                               "guess: no teleport link to the placed maps; packed at the nearest free spot",
                               PlacementSource::manual);
        return true;
    }

    // The component's crowded chunks that land on crowded atlas chunks.
    std::int32_t dense_chunks(const MapFootprint& fp, std::int32_t cx, std::int32_t cy) const {
        std::int32_t n = 0;
        // The clamp keeps x and y within 0 to 63 on the map's own side; the shifted atlas position
        // may lie outside that range.
        for (std::int32_t y = std::max(fp.min_cy, 0); y <= std::min(fp.max_cy, 63); ++y)
            for (std::int32_t x = std::max(fp.min_cx, 0); x <= std::min(fp.max_cx, 63); ++x)
                if (fp.count_at(x, y) >= crowded_count && m_grid.density(chunk_key(x + cx, y + cy)) >= crowded_count)
                    ++n;
        return n;
    }

    // Unlike dense_chunks, this counts every occupied chunk of the component that lands on a chunk
    // with a density of 0 or more, however few items either holds.
    std::int32_t overlap_chunks(const MapFootprint& fp, std::int32_t cx, std::int32_t cy) const {
        std::int32_t n = 0;
        for_each_occupied(fp, [&](std::int32_t x, std::int32_t y) {
            if (m_grid.density(chunk_key(x + cx, y + cy)) >= 0) ++n;
        });
        return n;
    }

    // Works on a sorted copy of the maps, so name and label do not depend on the order of the
    // footprints. Maps 50 and 49 give "map49_50" and "Maps 49, 50 Upper catacombs". The component
    // must hold at least one map, as build_components ensures.
    static MapGroup group_of(const AtlasComponent& c) {
        MapGroup g;
        g.maps = c.maps;
        std::sort(g.maps.begin(), g.maps.end());
        std::string numbers_name;
        std::string numbers_label;
        for (std::size_t i = 0; i < g.maps.size(); ++i) {
            if (i) {
                numbers_name += '_';
                numbers_label += ", ";
            }
            numbers_name += std::to_string(g.maps[i]);
            numbers_label += std::to_string(g.maps[i]);
        }
        g.name = "map" + numbers_name;
        g.label = (g.maps.size() == 1 ? "Map " : "Maps ") + numbers_label;
        // Only the lowest map number is looked up; a group without a known place keeps the bare
        // numbers.
        if (const char* place = place_name(g.maps.front())) g.label.append(" ").append(place);
        g.dx = c.dx;
        g.dy = c.dy;
        g.derived = c.note;
        // True for the root and for what place_by_data placed, false for the entrance rule and the
        // guess.
        g.from_data = c.source == PlacementSource::data;
        return g;
    }

    static const char* place_name(std::uint32_t map) {
        switch (map) {
        case 3: return "Tenebrae docks";
        case 6: return "Cemetery";
        case 40: return "Central Tenebrae";
        case 46: return "Plane of Air";
        case 49:
        case 50: return "Upper catacombs";
        default: return nullptr;
        }
    }

    const AtlasInputs& m_in;
    // From map number to index in m_in.footprints, not to a component; m_component_of_map gives
    // that.
    std::map<std::uint32_t, std::size_t> m_index_of_map;
    TeleportPairs m_pairs;
    std::vector<AtlasComponent> m_components;
    std::map<std::uint32_t, std::size_t> m_component_of_map;
    std::vector<std::vector<AtlasEdge>> m_edges;
    PlacementGrid m_grid;
};

}  // namespace

// Takes plain inputs instead of game data, and the vote may be left empty, in which case no link
// becomes a seam.
AtlasLayout derive_atlas_layout(const AtlasInputs& inputs) {
    return Derivation(inputs).run();
}

AtlasLayout generate_atlas_layout(const GameData& game_data) {
    AtlasInputs inputs;
    inputs.footprints = all_map_footprints(game_data);
    inputs.links = collect_map_eggs(game_data);
    // Captures game_data by reference, which is enough because the inputs live only as long as
    // this call. The values edx and edy are the expected shift; dx and dy take the voted one.
    inputs.vote = [&game_data](std::uint32_t a, std::uint32_t b, std::int32_t edx, std::int32_t edy, std::int32_t& dx,
                               std::int32_t& dy) { return vote_map_offset(game_data, a, b, edx, edy, dx, dy); };
    return derive_atlas_layout(inputs);
}

}  // namespace vr
