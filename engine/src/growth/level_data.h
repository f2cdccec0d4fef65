#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// A monster's stat block and kill XP at one level.
struct LevelVariant {
    std::int32_t level = 1;  // 1 to 8
    std::int32_t xp = 0;
    bool has_ranges = false;  // the file gave all three of hp, dex and damage
    std::int32_t hp_min = 1, hp_max = 1;
    std::int32_t dex_min = 1, dex_max = 1;
    std::int32_t str = 0;
    std::int32_t int_ = 0;
    std::int32_t damage_min = 1, damage_max = 1;
};

// The levels of one monster shape, from monster_levels.json.
struct MonsterLevel {
    std::string name;
    std::int32_t level = 1;                      // the default level, 1 to 8
    std::int32_t xp = 0;                         // kill XP at the default level
    std::vector<LevelVariant> variants;          // by rising level; never empty for a loaded entry
    std::map<std::uint32_t, std::int32_t> maps;  // the level on particular maps
    std::string weak_prefix;                     // put before the name when weaker than the default level

    // The last block at or below the level; the first when all lie above; none for no blocks.
    std::optional<LevelVariant> variant_for(std::int32_t level) const;
    std::int32_t level_on_map(std::uint32_t map) const;
};

// A level held to 1..8.
std::int32_t clamp_level(std::int32_t level);

// One [min, max] pair of a monster object; false (outputs untouched) unless the member is an array of
// exactly two numbers. min below 0 becomes 0, max below min becomes min.
bool read_range(const nlohmann::json& object, std::string_view key, std::int32_t& min, std::int32_t& max);

// One stat block, its level and XP defaulting to the given ones.
LevelVariant parse_level_variant(const nlohmann::json& object, std::int32_t level, std::int32_t xp);

// The whole file as bytes; false when it cannot be opened.
bool read_text_file(const std::string& path, std::string& text);

// A roll in [lo, hi] from the world's generator, computed in 64 bits (a range may span the whole
// 32-bit range), then held to the 16-bit signed range the actor fields keep.
class WorldProcesses;
std::int16_t roll_stat(WorldProcesses& world, std::int32_t lo, std::int32_t hi);

}  // namespace vr
