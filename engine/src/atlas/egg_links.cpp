/*
 * Pairs teleporter eggs with destination eggs on other maps, folds the resulting links into sums
 * per pair of maps, and finds by voting the shift at which two item lists coincide. The links of
 * collect_map_eggs are the input that collect_teleport_pairs takes; the caller filters and words
 * them through its two callbacks. The vote works separately from the eggs: it needs an expected
 * shift from its caller and refines it. No state outlives a call.
 */
#include "atlas/egg_links.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "atlas/map_footprint.h"
#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/item_list.h"

namespace vr {

namespace {

constexpr std::uint8_t destination_frame = 1;
// The window is inclusive and applies to each axis by itself, so a shift exactly 768 away from the
// expected one still votes.
constexpr std::int32_t vote_window = 768;

// The record is borrowed from the item lists inside collect_map_eggs, so a MapEgg must not outlive
// them.
struct MapEgg {
    std::uint32_t map = 0;
    const MapRecord* record = nullptr;
};

// Identical items share shape, frame and z: one 32-bit key for all three.
std::uint32_t identity_key(const MapRecord& r) {
    // Shape 0x0123, frame 2 and z 5 give 0x01230205.
    return (static_cast<std::uint32_t>(r.shape) << 16) | (static_cast<std::uint32_t>(r.frame) << 8) | r.z;
}

// The casts to 32 bits stop a negative dy from sign-extending into the half of dx: (-1, 2) becomes
// 0xFFFFFFFF00000002. vote_item_offset takes the key apart again with the same halves.
std::uint64_t offset_key(std::int32_t dx, std::int32_t dy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(dx)) << 32) | static_cast<std::uint32_t>(dy);
}

}  // namespace

std::vector<EggLink> collect_map_eggs(const GameData& game_data) {
    std::vector<std::vector<MapRecord>> items;
    std::vector<MapEgg> teleporters;
    std::vector<MapEgg> destinations;
    const std::vector<std::uint32_t> maps = footprint_maps(game_data);
    items.reserve(maps.size());  // the eggs point into these lists
    for (std::uint32_t map : maps) {
        items.push_back(map_items(game_data, map));
        for (const MapRecord& r : items.back()) {
            if (game_data.type_flags.lookup(r.shape).family() != item_family::teleport_egg) continue;
            (r.frame == destination_frame ? destinations : teleporters).push_back({map, &r});
        }
    }
    std::vector<EggLink> links;
    if (teleporters.empty() || destinations.empty()) return links;
    for (const MapEgg& t : teleporters) {
        const MapRecord& from = *t.record;
        if (from.mapnum == t.map) continue;
        // Only the low byte counts, here and at the destination: qualities 0x0105 and 0x0205 both
        // carry number 5 and match.
        const std::uint32_t number = from.quality & 0xFF;
        const auto to = std::find_if(destinations.begin(), destinations.end(), [&](const MapEgg& d) {
            return d.map == from.mapnum && (d.record->quality & 0xFF) == number;
        });
        if (to == destinations.end()) continue;
        links.push_back({t.map, from.mapnum, number, from.x, from.y, from.z, to->record->x, to->record->y,
                         to->record->z});
    }
    return links;
}

// Each pair of identical items votes for the position in A minus the position in B. An item at
// (1000, 500) in A and its twin at (400, 450) in B vote for (600, 50), which is accepted with an
// expected shift of (512, 0).
std::int32_t vote_item_offset(std::span<const MapRecord> a, std::span<const MapRecord> b, std::int32_t expected_dx,
                              std::int32_t expected_dy, std::int32_t& dx, std::int32_t& dy) {
    // The items of A by identity, each list sorted by x, so that only those within the window in x
    // are visited.
    std::unordered_map<std::uint32_t, std::vector<const MapRecord*>> index;
    for (const MapRecord& r : a) index[identity_key(r)].push_back(&r);
    for (auto& [key, list] : index)
        std::stable_sort(list.begin(), list.end(), [](const MapRecord* p, const MapRecord* q) { return p->x < q->x; });

    std::unordered_map<std::uint64_t, std::int32_t> votes;
    for (const MapRecord& item : b) {
        const auto found = index.find(identity_key(item));
        if (found == index.end()) continue;
        const std::vector<const MapRecord*>& list = found->second;
        // Signed 64-bit arithmetic lets the bound fall below zero for items near the map's edge
        // instead of wrapping.
        const std::int64_t low_x = std::int64_t{item.x} + expected_dx - vote_window;
        auto it = std::lower_bound(list.begin(), list.end(), low_x,
                                   [](const MapRecord* p, std::int64_t x) { return p->x < x; });
        for (; it != list.end(); ++it) {
            const std::int32_t vx = (*it)->x - item.x;
            // The list ascends in x, so the first item beyond the window ends the scan; y is
            // unsorted and has to be tested for each item.
            if (vx - static_cast<std::int64_t>(expected_dx) > vote_window) break;
            const std::int32_t vy = (*it)->y - item.y;
            if (std::abs(static_cast<std::int64_t>(expected_dy) - vy) <= vote_window) ++votes[offset_key(vx, vy)];
        }
    }
    std::int32_t best = 0;
    std::int32_t best_dx = 0;
    std::int32_t best_dy = 0;
    // The hash table's order is unspecified, so the tie rule is what makes the result repeatable:
    // with equal votes for (10, 3) and (10, -2), the second wins.
    for (const auto& [key, count] : votes) {
        const auto vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32));
        const auto vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
        if (count > best || (count == best && (vx < best_dx || (vx == best_dx && vy < best_dy)))) {
            best = count;
            best_dx = vx;
            best_dy = vy;
        }
    }
    if (best > 0) {
        dx = best_dx;
        dy = best_dy;
    }
    return best;
}

std::int32_t vote_map_offset(const GameData& game_data, std::uint32_t map_a, std::uint32_t map_b,
                             std::int32_t expected_dx, std::int32_t expected_dy, std::int32_t& dx, std::int32_t& dy) {
    const std::vector<MapRecord> a = read_item_list(game_data.fixed, map_a);
    const std::vector<MapRecord> b = read_item_list(game_data.fixed, map_b);
    return vote_item_offset(a, b, expected_dx, expected_dy, dx, dy);
}

// A rejected link creates no entry, so every pair returned has a count of at least one and its
// sums can be divided by it.
TeleportPairs collect_teleport_pairs(std::span<const EggLink> links,
                                     const std::function<bool(const EggLink&)>& keep,
                                     const std::function<std::string(const EggLink&)>& note) {
    TeleportPairs pairs;
    for (const EggLink& link : links) {
        if (!keep(link)) continue;
        const std::uint32_t a = std::min(link.from_map, link.to_map);
        const std::uint32_t b = std::max(link.from_map, link.to_map);
        // Widened before subtracting because the coordinates are unsigned and a negative shift
        // would wrap.
        const std::int64_t sx = std::int64_t{link.from_x} - link.to_x;
        const std::int64_t sy = std::int64_t{link.from_y} - link.to_y;
        const bool from_a = link.from_map == a;
        TeleportPair& pair = pairs[{a, b}];
        // Links in both directions must add up in one sense, a minus b. A link from map 7 at (100,
        // 50) to map 3 at (900, 40) has a = 3 and raw shift (-800, 10), and so adds (800, -10).
        pair.sum_dx += static_cast<double>(from_a ? sx : -sx);
        pair.sum_dy += static_cast<double>(from_a ? sy : -sy);
        ++pair.count;
        if (!pair.text.empty()) pair.text += "; ";
        pair.text += note(link);
    }
    return pairs;
}

}  // namespace vr
