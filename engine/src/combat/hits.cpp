// Hits on objects and explosions.
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "combat/hits.h"
#include "processes/sprite_process.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::uint32_t got_hit_event = 0x06;
constexpr std::uint8_t breakable_family = 5;
// A hit object flies away from the blow at this speed.
constexpr std::int32_t knock_speed = 16;
constexpr std::int32_t knock_gravity = 4;

constexpr std::uint16_t explosion_shape = 578;
constexpr std::int32_t explosion_first_frame = 20;
constexpr std::int32_t explosion_last_frame = 34;
constexpr std::int32_t explosion_sound_a = 31;
constexpr std::int32_t explosion_sound_b = 158;
constexpr std::int32_t explosion_priority = 96;
constexpr std::int32_t explosion_volume = 128;
constexpr std::int32_t blast_reach = 160;
constexpr std::int32_t blast_base_damage = 6;
constexpr std::int32_t blast_damage_spread = 6;
constexpr std::uint16_t blast_damage_type = 0x0C;

// Objects on the map (not in a container) within the blast's reach of p, the exploding item aside.
std::vector<std::uint16_t> blast_victims(const World& world, const WorldPoint& p, std::uint16_t source) {
    std::vector<std::uint16_t> victims;
    const std::int32_t size = CurrentMap::chunk_size;
    for (std::int32_t cy = (p.y - blast_reach) / size - 1; cy <= (p.y + blast_reach) / size + 1; ++cy) {
        for (std::int32_t cx = (p.x - blast_reach) / size - 1; cx <= (p.x + blast_reach) / size + 1; ++cx) {
            for (std::uint16_t id : world.map.chunk(cx, cy)) {
                const Item* item = world.objects.find(id);
                if (!item || id == source || item->parent != 0 || (item->ext_flags & item_ext_flag::sprite))
                    continue;
                if (std::abs(item->x - p.x) > blast_reach || std::abs(item->y - p.y) > blast_reach ||
                    std::abs(item->z - p.z) > blast_reach)
                    continue;
                victims.push_back(id);
            }
        }
    }
    return victims;
}

}  // namespace

std::uint16_t CombatHits::receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                                      std::int16_t damage, std::uint16_t damage_type) {
    Item* item = world.objects.find(target);
    if (!item) return 0;
    direction &= 7;
    if (item->as_actor()) {
        // Hits on characters follow the combat rules, which arrive with combat.
        (void)damage;
        (void)damage_type;
        return 0;
    }
    const std::array<std::uint8_t, 4> args = {static_cast<std::uint8_t>(attacker & 0xFF),
                                              static_cast<std::uint8_t>(attacker >> 8), 0, 0};
    if (world.call_usecode_event(target, got_hit_event, args) != 0) return 0;
    const TypeFlagRecord& flags = world.type_flags_of(target);
    if (flags.explosive()) {
        world.explode_item(target, true, true);
        return 0;
    }
    if (flags.family() == breakable_family) {
        world.destroy_item_keep_contents(target, true);
        return 0;
    }
    if (flags.fixed() || flags.weight() == 0) return 0;
    const WorldPoint step = direction_step(direction);
    world.hurl_item(target, -knock_speed * step.x, -knock_speed * step.y, knock_speed, knock_gravity);
    return 0;
}

void CombatHits::explode_item(std::uint16_t id, bool destroy, bool blast) {
    const std::optional<WorldPoint> at = world.item_position(id);
    if (!at) return;
    std::unique_ptr<Process> sprite = std::make_unique<SpriteProcess>(
        world, explosion_shape, explosion_first_frame, explosion_last_frame, 1, 1, at->x, at->y, at->z);
    world.kernel.add_process(sprite);
    if (world.sound) {
        const std::int32_t sound_number =
            (world.sound->random_pitch() & 1) ? explosion_sound_a : explosion_sound_b;
        world.sound->play_sfx(sound_number, explosion_priority, id, 0, explosion_volume,
                              SoundHooks::pitch_normal, 0);
    }
    // The item leaves the world before the blast, so a chain of explosions never comes back to it.
    if (destroy) world.destroy_item_keep_contents(id, true);
    if (!blast) return;
    for (std::uint16_t victim : blast_victims(world, *at, id)) {
        const Item* item = world.objects.find(victim);
        if (!item || item->grid_cell < 0) continue;  // gone or moved by an earlier hit of this blast
        const std::int32_t direction = direction_of(at->x - item->x, at->y - item->y);
        const auto damage = static_cast<std::int16_t>(blast_base_damage + world.random(blast_damage_spread));
        world.receive_hit(victim, 0, direction, damage, blast_damage_type);
    }
}

void CombatHits::train_stat(std::int32_t, std::int32_t) {}

}  // namespace vr
