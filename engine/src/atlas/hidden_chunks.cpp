/*
 * Lays the occupied chunks of all placed maps on a common plane and marks, for each map, the
 * chunks it must leave to another. visit_chunks lists the chunks in layout order, and
 * hidden_chunks goes through that list once to gather the competitors of each spot and again to
 * hide the losers. The layout's walk seams select which of two rules decides.
 */
#include "atlas/hidden_chunks.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace vr {

namespace {

// A chunk of the atlas plane: layer and chunk position, kept apart so that no layer or offset, however
// large, can make two different chunks meet.
using PlaneKey = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

// cx and cy are the chunk's place within its own map, which is what the masks use; key is where it
// lands on the plane.
struct Visit {
    std::uint32_t map;
    std::int32_t cx, cy;
    std::uint16_t count;
    PlaneKey key;
};

// The pointer leads into the caller's vector; null means that the map has no footprint.
const MapFootprint* footprint_of(const std::vector<MapFootprint>& footprints, std::uint32_t map) {
    for (const MapFootprint& f : footprints)
        if (f.map == map) return &f;
    return nullptr;
}

std::vector<Visit> visit_chunks(const AtlasLayout& layout, const std::vector<MapFootprint>& footprints) {
    std::vector<Visit> visits;
    for (const MapGroup& group : layout.groups) {
        const std::int64_t ox = chunk_offset(group.dx), oy = chunk_offset(group.dy);
        for (std::uint32_t map : group.maps) {
            const MapFootprint* f = footprint_of(footprints, map);
            if (!f) continue;
            for (std::int32_t cy = 0; cy < MapFootprint::chunks_per_side; ++cy)
                for (std::int32_t cx = 0; cx < MapFootprint::chunks_per_side; ++cx)
                    if (f->occupied_at(cx, cy))
                        visits.push_back({map, cx, cy, f->count_at(cx, cy), {group.layer, cx + ox, cy + oy}});
        }
    }
    return visits;
}

}  // namespace

std::int64_t chunk_offset(std::int64_t offset) {
    const std::int64_t size = MapFootprint::chunk_size;
    // Integer division cuts toward zero, so negative offsets are rounded by their magnitude: 255
    // gives 0, 256 gives 1, -256 gives -1.
    return offset >= 0 ? (offset + size / 2) / size : -((-offset + size / 2) / size);
}

std::vector<HiddenChunks> hidden_chunks(const AtlasLayout& layout, const std::vector<MapFootprint>& footprints) {
    const std::vector<Visit> visits = visit_chunks(layout, footprints);
    std::map<std::uint32_t, ChunkMask> masks;
    auto hide = [&](const Visit& v) {
        masks[v.map][static_cast<std::size_t>(v.cy)] |= std::uint64_t{1} << v.cx;
    };

    if (layout.walk_seams.empty()) {
        std::map<PlaneKey, std::pair<std::int32_t, std::uint32_t>> owner;  // count, map
        for (const Visit& v : visits) {
            auto [it, fresh] = owner.try_emplace(v.key, v.count, v.map);
            // Strictly greater, so that the earlier visit keeps the chunk when counts are equal.
            if (!fresh && v.count > it->second.first) it->second = {v.count, v.map};
        }
        // A separate pass, because an owner is final only after every visit has been seen.
        for (const Visit& v : visits)
            if (owner.at(v.key).second != v.map) hide(v);
    } else {
        // Both orders are stored, so one lookup answers for either partner.
        std::set<std::pair<std::uint32_t, std::uint32_t>> pairs;
        for (const auto& [a, b] : layout.walk_seams) {
            pairs.emplace(a, b);
            pairs.emplace(b, a);
        }
        std::map<PlaneKey, std::vector<std::pair<std::uint32_t, std::uint16_t>>> lists;
        for (const Visit& v : visits) lists[v.key].emplace_back(v.map, v.count);
        for (const Visit& v : visits) {
            const auto& list = lists.at(v.key);
            // Each partner is compared directly, even one that is hidden itself. With seams A-B
            // and B-C and counts 9, 5 and 3 on one spot, A hides B and B hides C.
            const bool beaten = std::any_of(list.begin(), list.end(), [&](const auto& other) {
                const auto [l, m] = other;
                return l != v.map && pairs.contains({v.map, l}) && (m > v.count || (m == v.count && l < v.map));
            });
            if (beaten) hide(v);
        }
    }

    std::vector<HiddenChunks> out;
    // Only hide creates a mask, so no entry is empty.
    for (const auto& [map, mask] : masks) out.push_back({map, mask});
    return out;
}

}  // namespace vr
