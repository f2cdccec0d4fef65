// Monster eggs that stay empty, the frontier pool their monsters feed, and the life at spots.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "gamedata/log_line.h"
#include "story/world_stages.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// An egg's quality names its monster in the low bits.
constexpr std::uint16_t kMonsterShapeMask = 0x7FF;
// The item flags of a hatched monster, which a life creature carries too (it then goes when its
// area leaves the fast area).
constexpr std::uint16_t kHatchedFlags = 0x00C2;
// The kill-paid bit of the extended flags: killing the creature pays no kill experience.
constexpr std::uint16_t kKillPaid = 0x0100;
// No creature appears this close to the Avatar on both axes.
constexpr std::int32_t kSpawnClearance = 191;
// Where around a spot a creature may stand, in the order tried, each at three heights.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 9> kSpawnOffsets{{
    {0, 0}, {64, 0}, {0, 64}, {-64, 0}, {0, -64}, {128, 128}, {-128, -128}, {128, -128}, {-128, 128}}};
// Added to the spot's z, lowest first, which makes up to 27 places tried for one creature.
constexpr std::array<std::int32_t, 3> kSpawnHeights{0, 8, 16};

// A leading whole number of the text, held to the 32-bit range; 0 when the text starts otherwise.
std::int32_t leading_number(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    // One more than the largest 32-bit number, so that -2147483648 can still be reached; the clamp
    // below brings a positive 2147483648 down by one. Holding the value at each digit keeps a long
    // run of digits from overflowing 64 bits.
    constexpr std::int64_t most = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (const char c : text) {
        // Stops at the first other character: "12ab" gives 12, and an empty text gives 0.
        if (c < '0' || c > '9') break;
        value = std::min(value * 10 + (c - '0'), most);
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(negative ? -value : value,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Returns N when one hatch in N is to stay empty, 0 when the egg hatches as usual. The heartland
// and the peace rule each give a rate, and the smaller one above 0 wins: 4 and 3 give 3, 0 and 5
// give 5.
std::int32_t WorldStages::egg_rate(const Item& egg) const {
    if (!virtues_active() || egg.frame != 0) return 0;
    const std::uint32_t map = world_map.map.map_number;
    const std::int32_t shape = egg.quality & kMonsterShapeMask;
    std::int32_t rate = heartland.one_in[static_cast<std::size_t>(stage())];
    if (rate > 0) {
        // The edges of an area belong to it on all four sides.
        const bool inside = std::any_of(heartland.areas.begin(), heartland.areas.end(), [&](const HeartlandArea& a) {
            return a.map == map && a.x0 <= egg.x && egg.x <= a.x1 && a.y0 <= egg.y && egg.y <= a.y1;
        });
        if (heartland.not_shapes.count(shape) != 0 || !inside) rate = 0;
    }
    // A negative rate in the data counts as none; left as it is, it would win the min below.
    rate = std::max(rate, 0);
    if (in_set(peace.maps, map) && peace.shapes.count(shape) != 0 && !peace.steps.empty()) {
        const std::int32_t peace_one_in = peace_rate();
        if (peace_one_in > 0) rate = rate == 0 ? peace_one_in : std::min(rate, peace_one_in);
    }
    return rate;
}

// True tells the caller to leave the egg empty. Each call with a rate above 0 counts as one hatch,
// so ask once per hatch and not just to look.
bool WorldStages::empty_egg_hatch(const Item& egg) {
    const std::int32_t rate = egg_rate(egg);
    if (rate <= 0) return false;
    const std::uint32_t map = world_map.map.map_number;
    const std::uint32_t count = ++hatch_counts[egg_place_key(map, egg)];
    // Counted, not drawn: at a rate of 3 the hatches 3, 6 and 9 of this place stay empty. The
    // count is not reset when the rate changes with the stage.
    if (count % static_cast<std::uint32_t>(rate) != 0) return false;
    const std::uint16_t shape = egg.quality & kMonsterShapeMask;
    // The experience of the monster that did not appear goes into the pool that frontier_share
    // pays from. Without leveling the egg stays empty all the same.
    if (features.leveling) add_to_pool(features.leveling->monster_xp_on_map(shape, map));
    log_line("world stages: monster egg %u (shape %u) at %d,%d,%d stays empty (one hatch in %d)",
             egg.objid, shape, egg.x, egg.y, egg.z, rate);
    return true;
}

// Packs map, x, y and z into 16 bits each, from the top down. The mask matters for negative
// values: a z of -1 becomes 0xFFFF instead of setting the bits of the other three. The count thus
// belongs to the place, not to the object id.
std::uint64_t WorldStages::egg_place_key(std::uint32_t map, const Item& egg) {
    const auto low16 = [](std::int64_t v) { return static_cast<std::uint64_t>(v) & 0xFFFFu; };
    return low16(map) << 48 | low16(egg.x) << 32 | low16(egg.y) << 16 | low16(egg.z);
}

// The pool has no field of its own: it is a mark made of the prefix and a number, so it is saved
// with the marks. No such mark means 0.
std::int32_t WorldStages::pool_amount() const {
    if (!features.virtues) return 0;
    const auto& marks = features.virtues->marks;
    const auto it = marks.lower_bound(stage_pool_prefix);
    // lower_bound may land on an unrelated mark that sorts after the prefix.
    if (it == marks.end() || !it->starts_with(stage_pool_prefix)) return 0;
    // The mark comes from a saved game: a number too long for 32 bits must not overflow.
    return leading_number(std::string_view(*it).substr(stage_pool_prefix.size()));
}

// A negative amount takes from the pool, as frontier_share does.
void WorldStages::add_to_pool(std::int32_t amount) {
    if (!features.virtues || amount == 0) return;
    // A negative cap counts as 0, because clamp needs its upper bound not to be below its lower
    // one.
    const std::int64_t cap = std::max(frontier.cap, 0);
    // With a cap of 500, 480 plus 50 gives 500; 30 less 40 gives 0.
    const std::int64_t amount_now = std::clamp(std::int64_t{pool_amount()} + amount, std::int64_t{0}, cap);
    auto& marks = features.virtues->marks;
    // The old mark goes before the new one is written, so that only one amount is left to read. An
    // empty pool leaves no mark at all.
    auto it = marks.lower_bound(stage_pool_prefix);
    while (it != marks.end() && it->starts_with(stage_pool_prefix)) it = marks.erase(it);
    if (amount_now > 0) marks.insert(std::string(stage_pool_prefix) + std::to_string(amount_now));
}

// Taking the share spends it, so the caller must hand out what is returned. With a share of 0.5,
// 100 points ask for 50; a pool of 30 pays 30 and is then empty.
std::int32_t WorldStages::frontier_share(std::int32_t points) {
    if (points <= 0 || !in_set(frontier.maps, world_map.map.map_number)) return 0;
    // The share may be 2 and the points the largest 32-bit number: the product needs more room.
    const auto share = static_cast<std::int64_t>(std::llround(static_cast<double>(frontier.share) * points));
    const std::int64_t pay = std::min<std::int64_t>(pool_amount(), share);
    if (pay <= 0) return 0;
    add_to_pool(static_cast<std::int32_t>(-pay));
    return static_cast<std::int32_t>(pay);
}

// For entry e and spot t, life_ids holds the creature standing there (0 for none) and life_dead
// whether one was killed there. Each call first looks after the creatures it knows, then fills
// free spots.
void WorldStages::update_life() {
    const std::uint32_t map = world_map.map.map_number;
    // A change of map forgets the killed ones too, so their spots can fill again on return.
    if (map != life_map) {
        life_ids.clear();
        life_dead.clear();
        life_map = map;
    }
    const std::int32_t s = stage();
    const Actor* avatar = actor_of(objects, 1);
    if (!avatar || talk.avatar_stasis) return;
    const std::optional<WorldPoint> at = objects.item_position(1);
    if (!at) return;
    for (std::size_t e = 0; e < life.size(); ++e) {
        const LifeEntry& entry = life[e];
        if (!in_set(entry.maps, map)) continue;
        std::vector<std::uint16_t>& ids = life_ids[e];
        std::vector<bool>& dead = life_dead[e];
        // Only adds missing slots; what earlier calls stored stays.
        ids.resize(entry.spots.size(), 0);
        dead.resize(entry.spots.size(), false);
        // The first so many spots of the list are used: a count of 2 means spots 0 and 1. Below
        // stage 1 nothing new appears, but creatures already there are still followed.
        const std::int32_t wanted = s >= 1 ? entry.count[static_cast<std::size_t>(s)] : 0;
        for (std::size_t t = 0; t < entry.spots.size(); ++t) {
            const LifeSpot& spot = entry.spots[t];
            if (ids[t] != 0) {
                const Actor* creature = actor_of(objects, ids[t]);
                // The creature is gone, or its id now belongs to something else. It was not seen
                // dead, so the spot may fill again.
                if (!creature || creature->shape != entry.shape) {
                    ids[t] = 0;
                } else if (creature->actor_flags & actor_flag::dead) {
                    // A killed creature closes its spot until the map changes.
                    dead[t] = true;
                    ids[t] = 0;
                }
                // A spot freed just now is filled at the next call at the earliest.
                continue;
            }
            if (dead[t] || static_cast<std::int64_t>(t) >= wanted || spot.map < 0 ||
                static_cast<std::uint32_t>(spot.map) != map)
                continue;
            if (!day_part_holds(entry.when) || !world_map.map.in_fast_area(spot.x, spot.y)) continue;
            // Being 192 away on one axis is enough, however close the other is.
            if (std::abs(std::int64_t{spot.x} - at->x) <= kSpawnClearance &&
                std::abs(std::int64_t{spot.y} - at->y) <= kSpawnClearance)
                continue;
            const auto shape = static_cast<std::uint16_t>(entry.shape);
            std::optional<WorldPoint> place;
            for (const auto& [dx, dy] : kSpawnOffsets) {
                for (const std::int32_t dz : kSpawnHeights) {
                    const WorldPoint p{spot.x + dx, spot.y + dy, spot.z + dz};
                    const SurfaceInfo fit = motion.collision.shape_fits_at(shape, p.x, p.y, p.z, 0);
                    if (fit.free && fit.supported) {
                        place = p;
                        break;
                    }
                }
                // The break above leaves only the heights; this one ends the search of the
                // offsets.
                if (place) break;
            }
            // Nothing is stored when no place fits or no creature is made, so a later call tries
            // again.
            if (!place) continue;
            const std::uint16_t id = objects.create_monster(shape, 0);
            Actor* creature = actor_of(objects, id);
            if (!creature) continue;
            creature->flags |= kHatchedFlags;
            if (entry.no_xp) creature->ext_flags |= kKillPaid;
            objects.move_item(id, place->x, place->y, place->z, true);
            processes.set_activity(id, entry.activity);
            // From here on the spot counts as taken; without this each call would add another
            // creature.
            ids[t] = id;
            log_line("world stages: %s %u (shape %u) at %d,%d,%d", entry.id.c_str(), id, shape,
                     place->x, place->y, place->z);
        }
    }
}

}  // namespace vr
