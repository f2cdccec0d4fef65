#include "growth/leveling.h"

#include "gamedata/game_copy.h"
#include "world/world.h"

namespace vr {

namespace {
constexpr std::uint16_t chest_trap_class = 0x583;
constexpr std::uint16_t chest_trap_entry = 0x233D;
// The trap's script keeps the opener's id in its first local, right under the stack's end.
constexpr std::size_t chest_trap_opener_offset = 4090;
}  // namespace

bool StatGrowth::on_item_event(StatGrowth&, std::uint16_t, std::uint32_t) {
    return false;
}

std::uint16_t Leveling::chest_trap_item(std::uint16_t entry_class, std::uint16_t entry_offset,
                                        std::span<const std::uint8_t> stack) const {
    if (entry_class != chest_trap_class || entry_offset != chest_trap_entry) return 0;
    if (!GameCopy::class_unchanged(chest_trap_class)) return 0;
    if (stack.size() < chest_trap_opener_offset + 2) return 0;
    const auto id = static_cast<std::uint16_t>(stack[chest_trap_opener_offset] |
                                               (stack[chest_trap_opener_offset + 1] << 8));
    const Item* item = world.objects.find(id);
    return item && item->as_actor() ? id : 0;
}

void Leveling::on_actor_created(std::uint16_t) {}

void Leveling::on_kill(std::uint16_t, std::uint16_t) {}

void Leveling::tick() {}

void Leveling::warn_heavy_weapon(std::uint16_t, std::uint16_t) {}

void Leveling::register_options() {}

std::int32_t stat_scaled(std::int32_t value, std::int32_t stat) {
    const std::int64_t factor = stat < 11 ? 20 : static_cast<std::int64_t>(stat) + 10;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(value) * factor + 10) / 20);
}

}  // namespace vr
