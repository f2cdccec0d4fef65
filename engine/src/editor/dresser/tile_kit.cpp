/*
 * Turns names and ids into the kit's roles and records. Roles go through one table whose index is
 * the role's number, used in both directions. Record lookups walk the vectors in file order and
 * hand back pointers into the kit, while the theme lookup tries ever looser matches before it
 * settles for a default.
 */
#include "editor/dresser/tile_kit.h"

namespace vr {

namespace {

// Must keep the order of PieceRole, since a role's number is its index here.
constexpr std::string_view kRoleNames[] = {
    "none",       "floor",   "water",     "lava",      "roof",  "wall_ew", "wall_ns",
    "post",       "door",    "trim",      "stairs",    "light", "plant",   "tree",
    "decoration", "clutter", "furniture", "container", "egg",   "npc",     "effect",
};
constexpr std::size_t kRoleCount = sizeof kRoleNames / sizeof kRoleNames[0];

// The first record in file order whose id is exactly `id`.
template <typename Record>
const Record* find_by_id(const std::vector<Record>& records, std::string_view id) {
    for (const Record& r : records)
        if (r.id == id) return &r;
    return nullptr;
}

}  // namespace

std::string_view role_name(PieceRole role) {
    const auto n = static_cast<std::size_t>(role);
    return n < kRoleCount ? kRoleNames[n] : kRoleNames[0];
}

PieceRole role_from_name(std::string_view name) {
    for (std::size_t n = 0; n < kRoleCount; ++n)
        if (kRoleNames[n] == name) return static_cast<PieceRole>(n);
    return PieceRole::none;
}

const KitFloor* TileKit::find_floor(std::string_view id) const {
    return find_by_id(floors, id);
}

const KitWall* TileKit::find_wall(std::string_view id) const {
    return find_by_id(walls, id);
}

const KitPrefab* TileKit::find_prefab(std::string_view id) const {
    return find_by_id(prefabs, id);
}

const KitTheme* TileKit::find_theme(std::string_view name) const {
    if (themes.empty()) return nullptr;
    if (auto exact = themes.find(std::string(name)); exact != themes.end()) return &exact->second;
    // An empty name is contained in any text and would match the first theme, so it goes straight
    // to the defaults.
    if (!name.empty()) {
        for (const auto& [theme_name, theme] : themes)
            if (theme_name.find(name) != std::string::npos || name.find(theme_name) != std::string_view::npos)
                return &theme;
    }
    if (auto cave = themes.find("cave"); cave != themes.end()) return &cave->second;
    return &themes.begin()->second;
}

}  // namespace vr
