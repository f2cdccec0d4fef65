/*
 * Turns a loot text into items inside a body. fill_with_loot cuts the text into entries; the name
 * "weapon" goes to add_weapon, other names are looked up in the kinds table and go to add_kind,
 * and both make their items through put_into. Rolls are drawn in entry order from the generator in
 * WorldProcesses, so moving an entry or a roll changes what later ones give.
 */
#include "combat/loot.h"

#include <array>
#include <cstdio>
#include <string>

#include "combat/combat_tables.h"
#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

constexpr std::uint16_t made_in_play = 0x0002;
constexpr std::uint32_t new_stack_event = 0x0C;
// Families whose quality is a count: one item carries the whole stack.
constexpr std::uint8_t two_look_frame = 4;  // kinds that come in frames 0 and 4 only

// The columns follow LootKind: name, shape, first and last frame, chance, least and most. Several
// names may share a shape and differ only in frames, so the name is the key and must stay unique:
// loot_kind returns the first match.
constexpr std::array<LootKind, 10> kinds = {{
    {"obsidian", 143, 0, 0, 500, 1, 1},
    {"potion", 766, 0, 7, 500, 1, 1},
    {"firegem", 592, 0, 4, 330, 1, 1},
    {"oilflask", 579, 0, 4, 330, 1, 1},
    {"meat", 537, 2, 2, 1000, 1, 1},
    {"sorcreag1", 398, 0, 13, 1000, 0, 9},
    {"sorcreag2", 398, 14, 20, 1000, 0, 5},
    {"demon1", 398, 18, 18, 800, 1, 1},
    {"demon2", 398, 19, 19, 600, 1, 1},
    {"demon3", 398, 20, 20, 750, 0, 2},
}};

// Weapons in the order of their rolls; each roll is fresh.
constexpr std::array<std::uint16_t, 7> weapon_cascade = {540, 541, 542, 420, 419, 418, 417};

// Flags and quality are set before the move, and the event goes out last, so the item's script
// finds the item in the body with its final count. An item the body does not take is destroyed
// rather than left without a place.
void put_into(WorldObjects& world, std::uint16_t body, std::uint16_t shape, std::uint16_t frame,
              std::uint16_t quality, bool new_stack) {
    const std::uint16_t id = world.create_item(shape, frame);
    Item* item = world.objects.find(id);
    if (!item) return;
    item->flags |= made_in_play;
    item->quality = quality;
    // Loot lies in the body whatever it weighs: the body is no chest the player packed.
    if (!world.move_to_container(id, body, false, true)) {
        world.destroy_item(id);
        return;
    }
    if (new_stack) world.call_usecode_event(id, new_stack_event);
}

// Gives at most one weapon. A shape gets its roll only when the ones before it failed: with
// chances of 10 and 20 percent, the second falls in 18 of 100 cases. A shape without a weapon
// record draws no random number.
void add_weapon(WorldObjects& objects, WorldProcesses& processes, std::uint16_t body) {
    for (std::uint16_t shape : weapon_cascade) {
        const std::optional<WeaponRecord> weapon = weapon_record(shape);
        if (weapon && processes.random(100) < weapon->loot_chance) {
            put_into(objects, body, shape, 0, 1, false);
            return;
        }
    }
}

void add_kind(WorldObjects& objects, WorldProcesses& processes, std::uint16_t body, const LootKind& kind,
              std::int32_t least, std::int32_t most) {
    if (kind.chance < 1000 && processes.random(1001) > kind.chance) return;
    // A count the loot text left at -1 falls back to the kind's own. "demon1*2" sets only the
    // least, so low is 2 and high is 1, and the count is exactly 2.
    const std::int32_t low = least >= 0 ? least : kind.least;
    const std::int32_t high = most >= 0 ? most : kind.most;
    const std::int32_t count = high > low ? low + processes.random(high - low + 1) : low;
    if (count < 1) return;
    const std::uint8_t family = objects.game_data.type_flags.lookup(kind.shape).family();
    // For these families the count becomes the quality of a single item in the first frame; the
    // frame range is not rolled.
    if (family == item_family::quantity || family == item_family::reagent) {
        put_into(objects, body, kind.shape, kind.first_frame, static_cast<std::uint16_t>(count), true);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t frame = kind.first_frame;
        if (kind.last_frame == two_look_frame)
            frame = processes.random(2) != 0 ? two_look_frame : 0;
        else if (kind.last_frame != kind.first_frame)
            frame = kind.first_frame + processes.random(kind.last_frame - kind.first_frame + 1);
        put_into(objects, body, kind.shape, static_cast<std::uint16_t>(frame), 0, false);
    }
}

}  // namespace

std::optional<LootKind> loot_kind(std::string_view name) {
    for (const LootKind& k : kinds)
        if (name == k.name) return k;
    return std::nullopt;
}

void fill_with_loot(WorldObjects& objects, WorldProcesses& processes, std::uint16_t body,
                    std::string_view loot) {
    while (!loot.empty()) {
        const std::size_t end = loot.find(';');
        const std::string_view piece = loot.substr(0, end);
        // The rest of the text is taken before the entry is handled, so each continue below moves
        // on to the next entry.
        loot = end == std::string_view::npos ? std::string_view{} : loot.substr(end + 1);
        if (piece.empty()) continue;
        const std::size_t star = piece.find('*');
        const std::string_view name = piece.substr(0, star);
        int least = -1;
        int most = -1;
        if (star != std::string_view::npos) {
            const std::string counts(piece.substr(star + 1));
            // sscanf needs a terminated string, hence the copy. A number it cannot read leaves its
            // -1 in place.
            std::sscanf(counts.c_str(), "%d-%d", &least, &most);
        }
        if (name == "weapon") {
            add_weapon(objects, processes, body);
            continue;
        }
        if (const std::optional<LootKind> kind = loot_kind(name))
            add_kind(objects, processes, body, *kind, least, most);
    }
}

}  // namespace vr
