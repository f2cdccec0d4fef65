#pragma once
// What a slain monster's body holds.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vr {

class WorldObjects;
class WorldProcesses;

// A kind of loot a creature record may name.
struct LootKind {
    const char* name = "";
    std::uint16_t shape = 0;
    std::uint8_t first_frame = 0;
    std::uint8_t last_frame = 0;
    std::int32_t chance = 0;  // per mille; 1000 and more always
    std::int32_t least = 0;
    std::int32_t most = 0;
};

std::optional<LootKind> loot_kind(std::string_view name);

// Fills the body from a loot text: entries "name" or "name*least-most" separated by ";". Names
// it does not know are skipped, as are items that cannot be made.
void fill_with_loot(WorldObjects& objects, WorldProcesses& processes, std::uint16_t body,
                    std::string_view loot);

}  // namespace vr
