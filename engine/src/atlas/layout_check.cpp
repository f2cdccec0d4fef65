// The layout check. Overlaps are counted in one pass: each group is counted against the hashed world
// chunks of the groups before it and then added, so the cost follows the occupied chunks rather than
// the number of group pairs.
#include "atlas/layout_check.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "layout/layout_text.h"

namespace vr {

namespace {

// The trim a group's height may take off 256 x layer, and the height within which groups on
// different layers still meet.
constexpr std::int64_t height_trim = 64;
// A group's dz is expected near this height times its layer.
constexpr std::int64_t layer_height = 256;
// Inclusive: heights 0 and 255 meet, 0 and 256 do not, so neighbouring layers without a trim stay
// apart.
constexpr std::int64_t shared_height = 255;
// A seam based on votes passes with 40 and is reported with 39.
constexpr std::int32_t seam_min_votes = 40;

// A world chunk on a layer. Coordinates come from offsets in a hand-edited file, so they are kept
// whole in 64 bits rather than packed into one number where far chunks would meet.
struct ChunkKey {
    std::int64_t layer = 0;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    bool operator==(const ChunkKey&) const = default;
};

// Equality compares all three fields, so a hash collision costs time but never merges two chunks.
struct ChunkKeyHash {
    std::size_t operator()(const ChunkKey& k) const {
        std::uint64_t h = static_cast<std::uint64_t>(k.layer) * 0x9E3779B97F4A7C15ULL;
        h ^= static_cast<std::uint64_t>(k.cx) + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(k.cy) + 0x94D049BB133111EBULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

using ChunkTable = std::unordered_map<ChunkKey, std::vector<std::size_t>, ChunkKeyHash>;
using ChunkSet = std::unordered_set<ChunkKey, ChunkKeyHash>;

// Plain division cuts toward zero and would put the chunks on both sides of the origin into chunk
// 0. Here -1 / 512 gives -1, while the exact -512 / 512 stays -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The merged footprint of one group: occupied chunks where any of its maps holds something.
struct GroupFootprint {
    // Bit cx of row cy, as in a ChunkMask.
    std::array<std::uint64_t, MapFootprint::chunks_per_side> occupied{};
    // The box starts inside out, with the minimum above the maximum, so loops over a group without
    // footprints run zero times.
    std::int32_t min_cx = MapFootprint::chunks_per_side;
    std::int32_t min_cy = MapFootprint::chunks_per_side;
    std::int32_t max_cx = -1;
    std::int32_t max_cy = -1;
};

// Maps without a footprint are skipped. The box is joined unclamped, so whoever loops over it must
// limit it to 0..63 again, or the shifts into the 64-bit rows would go out of range.
GroupFootprint group_footprint(const MapGroup& group,
                               const std::map<std::uint32_t, const MapFootprint*>& by_map) {
    GroupFootprint merged;
    for (std::uint32_t map : group.maps) {
        const auto it = by_map.find(map);
        if (it == by_map.end()) continue;
        const MapFootprint& fp = *it->second;
        // A chunk counts when its merged count is not zero; counts only add, so that is any map's
        // non-zero count.
        for (std::int32_t cy = std::max(fp.min_cy, 0); cy <= std::min(fp.max_cy, 63); ++cy)
            for (std::int32_t cx = std::max(fp.min_cx, 0); cx <= std::min(fp.max_cx, 63); ++cx)
                if (fp.count_at(cx, cy) != 0)
                    merged.occupied[static_cast<std::size_t>(cy)] |= std::uint64_t{1} << cx;
        merged.min_cx = std::min(merged.min_cx, fp.min_cx);
        merged.min_cy = std::min(merged.min_cy, fp.min_cy);
        merged.max_cx = std::max(merged.max_cx, fp.max_cx);
        merged.max_cy = std::max(merged.max_cy, fp.max_cy);
    }
    return merged;
}

// Calls `visit` once for every world chunk that the group's occupied chunks touch on `layer`.
void for_each_world_chunk(const GroupFootprint& fp, const MapGroup& group, std::int64_t layer,
                          const std::function<void(const ChunkKey&)>& visit) {
    constexpr std::int64_t size = MapFootprint::chunk_size;
    // Neighbouring chunks of a shifted group touch the same world chunk. With dx 100, chunk 0
    // covers 100..611 and touches world chunks 0 and 1, chunk 1 covers 612..1123 and touches 1 and
    // 2; without this set, world chunk 1 would be counted twice.
    ChunkSet seen;
    for (std::int32_t cy = std::max(fp.min_cy, 0); cy <= std::min(fp.max_cy, 63); ++cy)
        for (std::int32_t cx = std::max(fp.min_cx, 0); cx <= std::min(fp.max_cx, 63); ++cx) {
            if (!(fp.occupied[static_cast<std::size_t>(cy)] >> cx & 1)) continue;
            const std::int64_t x = cx * size + group.dx;
            const std::int64_t y = cy * size + group.dy;
            // The far edge is the last unit inside the chunk, hence size - 1: an aligned chunk
            // touches just one world chunk, one shifted off the grid on both axes touches four.
            for (std::int64_t wy = floor_div(y, size); wy <= floor_div(y + size - 1, size); ++wy)
                for (std::int64_t wx = floor_div(x, size); wx <= floor_div(x + size - 1, size); ++wx) {
                    const ChunkKey key{layer, wx, wy};
                    if (seen.insert(key).second) visit(key);
                }
        }
}

void add_to_table(ChunkTable& table, const GroupFootprint& fp, const MapGroup& group, std::int64_t layer,
                  std::size_t index) {
    for_each_world_chunk(fp, group, layer, [&](const ChunkKey& key) {
        std::vector<std::size_t>& list = table[key];
        // A group is added in one go, so looking at the last entry is enough to keep its index
        // from appearing twice.
        if (list.empty() || list.back() != index) list.push_back(index);
    });
}

// The sets of groups that seams connect, directly or through other groups. Groups in one set may
// share chunks without being reported as overlapping.
class UnionFind {
public:
    explicit UnionFind(std::size_t n) : m_parent(n) {
        for (std::size_t i = 0; i < n; ++i) m_parent[i] = i;
    }
    // The first loop climbs to the root; the second points every element on the way straight at
    // it, which shortens later lookups. The exchange reads the old parent before overwriting it.
    std::size_t root(std::size_t i) {
        std::size_t r = i;
        while (m_parent[r] != r) r = m_parent[r];
        while (m_parent[i] != r) i = std::exchange(m_parent[i], r);
        return r;
    }
    void join(std::size_t a, std::size_t b) { m_parent[root(a)] = root(b); }

private:
    // An element that is its own parent is the root of its set.
    std::vector<std::size_t> m_parent;
};

// Holds references to the layout and footprints and pointers into the latter, so both must outlive
// it. Serves a single run, which moves the problems out at the end.
class LayoutCheck {
public:
    LayoutCheck(const WorldLayoutFile& layout, const std::vector<MapFootprint>& footprints)
        : m_layout(layout), m_footprints(footprints), m_sets(layout.groups.size()) {
        // Should a map number occur twice, emplace keeps its first footprint.
        for (const MapFootprint& fp : footprints) m_by_map.emplace(fp.map, &fp);
        m_table.max_load_factor(1.0f);
    }

    std::vector<LayoutProblem> run() {
        for (const MapFootprint& fp : m_footprints)
            if (m_layout.group_of_map(fp.map) < 0)
                add(Kind::unplaced_map, format_piece("map %u is in no group", fp.map));
        // All seams are joined before any group is checked, since a seam later in the list may
        // still excuse an overlap. Seams with an unplaced map are passed over here and reported by
        // check_seam.
        for (const LayoutSeam& seam : m_layout.seams) {
            const std::int32_t ga = m_layout.group_of_map(seam.a);
            const std::int32_t gb = m_layout.group_of_map(seam.b);
            if (ga >= 0 && gb >= 0) m_sets.join(static_cast<std::size_t>(ga), static_cast<std::size_t>(gb));
        }
        m_merged.reserve(m_layout.groups.size());
        for (const MapGroup& group : m_layout.groups) m_merged.push_back(group_footprint(group, m_by_map));
        // Must go in index order: the table then holds just the groups before i, and each pair is
        // looked at once.
        for (std::size_t i = 0; i < m_layout.groups.size(); ++i) check_group(i);
        for (const LayoutSeam& seam : m_layout.seams) check_seam(seam);
        // A link without a source is judged by its target alone.
        for (const LayoutLink& link : m_layout.links)
            if ((link.has_from && m_layout.group_of_map(link.from_map) < 0) ||
                m_layout.group_of_map(link.to_map) < 0)
                add(Kind::link, format_piece("link %u -> %u: a map is not placed", link.from_map, link.to_map));
        return std::move(m_problems);
    }

private:
    void check_group(std::size_t i) {
        const MapGroup& group = m_layout.groups[i];
        const std::size_t root = m_sets.root(i);
        // Worked out once per group, so that the loop over chunks reads a flag instead of climbing
        // to a root for each entry.
        std::vector<bool> joined(m_layout.groups.size());
        for (std::size_t g = 0; g < joined.size(); ++g) joined[g] = m_sets.root(g) == root;

        // Chunks shared with each earlier group outside the set. The ordered map makes the reports
        // come out by group index.
        std::map<std::size_t, std::int32_t> shared;
        for_each_world_chunk(m_merged[i], group, group.layer, [&](const ChunkKey& key) {
            const auto it = m_table.find(key);
            if (it == m_table.end()) return;
            for (std::size_t g : it->second)
                if (!joined[g]) ++shared[g];
        });
        for (const auto& [g, count] : shared)
            add(Kind::overlap,
                format_piece("groups %s and %s overlap on layer %d (%d chunks)", m_layout.groups[g].name.c_str(),
                             group.name.c_str(), group.layer, count),
                static_cast<std::int32_t>(g), static_cast<std::int32_t>(i));
        // Added only after counting, so that later groups find this one.
        add_to_table(m_table, m_merged[i], group, group.layer, i);

        // On layer 1, dz 200 is 56 away from 256 and passes; dz 190 is 66 away and is reported.
        if (std::llabs(std::int64_t{group.dz} - layer_height * group.layer) > height_trim)
            add(Kind::height,
                format_piece("group %s: dz %d is not 256 x layer %d (+/- a trim up to %d)", group.name.c_str(),
                             group.dz, group.layer, static_cast<int>(height_trim)),
                static_cast<std::int32_t>(i));

        // Groups on different layers can still meet when their heights are close. The shared table
        // cannot show this because its keys contain the layer, so these pairs are compared one by
        // one. Seams excuse nothing here.
        for (std::size_t j = 0; j < i; ++j) {
            const MapGroup& other = m_layout.groups[j];
            if (other.layer == group.layer || std::llabs(std::int64_t{other.dz} - group.dz) > shared_height)
                continue;
            // Both groups are laid on layer 0 for this comparison; with their own layers the keys
            // would never be equal.
            ChunkTable theirs;
            theirs.max_load_factor(1.0f);
            add_to_table(theirs, m_merged[j], other, 0, j);
            std::int32_t count = 0;
            for_each_world_chunk(m_merged[i], group, 0,
                                 [&](const ChunkKey& key) { count += theirs.count(key) ? 1 : 0; });
            if (count != 0)
                add(Kind::shared_z,
                    format_piece("groups %s (layer %d, dz %d) and %s (layer %d, dz %d) share z and %d chunks",
                                 other.name.c_str(), other.layer, other.dz, group.name.c_str(), group.layer,
                                 group.dz, count),
                    static_cast<std::int32_t>(j), static_cast<std::int32_t>(i));
        }
    }

    // Only an unplaced map ends the check early, since the rest needs both groups. Otherwise one
    // seam can yield several problems.
    void check_seam(const LayoutSeam& seam) {
        const std::int32_t ia = m_layout.group_of_map(seam.a);
        const std::int32_t ib = m_layout.group_of_map(seam.b);
        if (ia < 0 || ib < 0) {
            add(Kind::seam, format_piece("seam %u/%u: a map is not placed", seam.a, seam.b));
            return;
        }
        const MapGroup& ga = m_layout.groups[static_cast<std::size_t>(ia)];
        const MapGroup& gb = m_layout.groups[static_cast<std::size_t>(ib)];
        if (ga.layer != gb.layer)
            add(Kind::seam, format_piece("seam %u/%u: not on one layer", seam.a, seam.b));
        // Differences of two 32-bit offsets need 33 bits.
        const std::int64_t ddz = std::int64_t{gb.dz} - ga.dz;
        // Differences run from a to b: with ga.dz 0 and gb.dz 256 the seam must say 256, not -256.
        // Two maps of one group need a seam of zero shift and height.
        if (ddz != seam.dz)
            add(Kind::seam, format_piece("seam %u/%u: group heights differ by %" PRId64
                                              ", the seam says %d",
                                              seam.a, seam.b, ddz, seam.dz));
        const std::int64_t ddx = std::int64_t{gb.dx} - ga.dx;
        const std::int64_t ddy = std::int64_t{gb.dy} - ga.dy;
        if (ddx != seam.dx || ddy != seam.dy)
            add(Kind::seam, format_piece("seam %u/%u: group offsets differ by %" PRId64 ",%" PRId64
                                              ", the seam says %d,%d",
                                              seam.a, seam.b, ddx, ddy, seam.dx, seam.dy));
        // The vote minimum does not apply to teleport edges; any other text, including an empty
        // one, is reported as unknown.
        if (seam.basis == "votes") {
            if (seam.votes < seam_min_votes)
                add(Kind::seam, format_piece("seam %u/%u: only %d votes", seam.a, seam.b, seam.votes));
        } else if (seam.basis != "teleport edge") {
            add(Kind::seam,
                format_piece("seam %u/%u: unknown basis %s", seam.a, seam.b, seam.basis.c_str()));
        }
    }

    using Kind = LayoutProblem::Kind;
    // a and b are group indices, the earlier group first where there are two. Height problems set
    // only a; those about maps, links and seams leave both at -1.
    void add(Kind kind, std::string text, std::int32_t a = -1, std::int32_t b = -1) {
        m_problems.push_back({std::move(text), kind, a, b});
    }

    const WorldLayoutFile& m_layout;
    const std::vector<MapFootprint>& m_footprints;
    std::map<std::uint32_t, const MapFootprint*> m_by_map;
    // Parallel to the layout's groups and filled before the first check_group, which also reads
    // the entries of earlier groups.
    std::vector<GroupFootprint> m_merged;
    UnionFind m_sets;
    // For each world chunk, the groups checked so far that touch it, in ascending order.
    ChunkTable m_table;
    std::vector<LayoutProblem> m_problems;
};

}  // namespace

std::vector<LayoutProblem> check_world_layout_problems(const WorldLayoutFile& layout,
                                                       const std::vector<MapFootprint>& footprints) {
    return LayoutCheck(layout, footprints).run();
}

std::vector<std::string> check_world_layout(const WorldLayoutFile& layout,
                                            const std::vector<MapFootprint>& footprints) {
    std::vector<std::string> texts;
    // The loop keeps the returned vector alive until it ends, so its texts can be moved out rather
    // than copied.
    for (LayoutProblem& problem : check_world_layout_problems(layout, footprints))
        texts.push_back(std::move(problem.text));
    return texts;
}

}  // namespace vr
