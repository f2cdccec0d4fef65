/*
 * Proposes how much of a pile to hand over, falling back to the full count whenever a condition
 * for the obsidian case fails. With a restock cost of 30 and 12 carried, 18 are lacking: a pile of
 * 50 proposes 18, a pile of 10 proposes 10.
 */
#include "gamemode/obsidian_offer.h"

#include "party/party.h"
#include "world/companion_magic_hooks.h"
#include "world/growth_hooks.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::uint16_t obsidian_shape = 143;

}  // namespace

std::int32_t obsidian_offer(World& world, std::uint16_t item, std::uint16_t target, std::int32_t count) {
    const Item* pile = world.objects.find(item);
    const Party* party = party_of(world);
    if (!pile || pile->shape != obsidian_shape || !party || !world.leveling) return count;
    const std::int32_t member = party->member_index(target);
    const CompanionMagicHooks* magic = world.leveling->companion_magic();
    if (member < 0 || !magic) return count;
    // Widened before the subtraction, and narrowed again only once the value is known to lie
    // between 0 and count.
    const std::int64_t lacking = std::int64_t{magic->restock_cost(member)} - world.leveling->obsidian(target);
    return lacking > 0 && lacking < count ? static_cast<std::int32_t>(lacking) : count;
}

}  // namespace vr
