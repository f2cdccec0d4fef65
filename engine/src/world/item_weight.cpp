/*
 * Computes what items weigh, how much room they take and what an actor can carry.
 * item_total_weight walks an item and its contents through the object table and applies a weight
 * rule to each, item_weight unless the caller passes another. With that default the sum is in the
 * same tenths as carry_limit, so the two can be compared directly.
 */
#include "world/item_weight.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "gamedata/type_flags.h"
#include "world/actor.h"
#include "world/object_table.h"

namespace vr {

namespace {
// A shape whose contents the game never weighs with it.
constexpr std::uint16_t weightless_holder_shape = 79;
constexpr std::int64_t load_per_strength = 40;
}  // namespace

std::int32_t item_weight(const Item& item, const TypeFlags& types) {
    const std::int32_t w = types.lookup(item.shape).weight();
    const std::int32_t q = item.quality;
    switch (types.lookup(item.shape).family()) {
        case item_family::reagent:
            return w * q;
        case item_family::quantity:
            // Adding 9 rounds up: weight 1 with quality 3 gives 12 / 10 = 1, not 0.
            return (w * q + 9) / 10;
        default:
            return w * 10;
    }
}

std::uint32_t item_total_weight(const ObjectTable& table, std::uint16_t id, const TypeFlags& types,
                                WeightRule weigh) {
    std::uint32_t total = 0;
    std::bitset<ObjectTable::slot_count> seen;
    std::vector<std::uint16_t> pending{id};
    while (!pending.empty()) {
        const std::uint16_t at = pending.back();
        pending.pop_back();
        const Item* item = table.find(at);
        // An id can be queued more than once before it is visited, so the duplicate test belongs
        // here and not at the push. An id without an object adds nothing.
        if (!item || seen.test(at)) continue;
        seen.set(at);
        total += static_cast<std::uint32_t>(weigh(*item, types));
        if (item->shape == weightless_holder_shape) continue;
        for (std::uint16_t content : item->contents)
            if (content < ObjectTable::slot_count) pending.push_back(content);
    }
    return total;
}

std::int64_t carry_limit(const Actor& actor) {
    // Strength is kept unsigned; a value past 32767 is a negative one a script wrote.
    const std::int64_t strength = static_cast<std::int16_t>(actor.strength);
    // Strength 20 gives 800; a stored 0xFFFF reads as -1 and gives 0.
    return std::max<std::int64_t>(strength, 0) * load_per_strength;
}

std::int32_t item_bulk(const Item& item, const TypeFlags& types) {
    if (item.flags & item_flag::invisible) return 0;
    const std::int32_t v = types.lookup(item.shape).volume();
    const std::int32_t q = item.quality;
    switch (types.lookup(item.shape).family()) {
        case item_family::quantity:
            // Rounded up per hundred: volume 5 with quality 30 gives 249 / 100 = 2.
            return (v * q + 99) / 100;
        case item_family::container:
            return v == 0 ? 1 : v;
        case item_family::reagent:
            return (v * q + 9) / 10;
        default:
            return v;
    }
}

}  // namespace vr
