#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "story/crit_cond.h"

namespace vr {

class WorldMap;
class WorldObjects;
class WorldProcesses;

// The running game's answers to story conditions. Features make a short-lived one per question; the
// debug tools keep one for the run, whose memory of placed items then outlasts a visit to a map.
class WorldCritContext : public CritContext {
public:
    // The roles must outlive the context.
    WorldCritContext(WorldObjects& objects, WorldMap& map, WorldProcesses& processes);

    // The global's low 16 bits, unsigned.
    std::int32_t global_value(std::int32_t offset, std::int32_t bits) override;
    // Counts the Avatar's contents to any depth, each object once (a damaged save may hold a
    // contents cycle); a stack of a quantity or reagent shape counts its quality (at least 1).
    std::int32_t item_count(std::uint32_t shape, std::int32_t frame, std::int32_t quality) const override;
    bool has_equipped(std::int32_t shape) override;
    std::int32_t current_map() override;
    bool visited_map(std::int32_t map) override;
    // Of the object named by the id's low 16 bits; false for no actor.
    bool npc_dead(std::int32_t id) override;
    // On the current map: whether an item of the shape lies in the map grid within 32 units in x and
    // y (fresh, and remembered). Elsewhere: the remembered state, else the map's saved list, else
    // its fixed items (remembered).
    std::int32_t item_gone(std::int32_t shape, std::int32_t map, std::int32_t x, std::int32_t y,
                           std::int32_t z) override;
    // Spells are never known to the story yet.
    bool spell_known(std::int32_t) override { return false; }
    bool item_position(std::int32_t id, std::int32_t& map, std::int32_t& x, std::int32_t& y,
                       std::int32_t& z) override;
    bool avatar_position(std::int32_t& map, std::int32_t& x, std::int32_t& y, std::int32_t& z) override;

    // Records the current map as visited.
    void mark_visited();

    WorldObjects& objects;
    WorldMap& world_map;
    WorldProcesses& processes;
    // The last state of each placed item asked about, by "shape/map/x/y/z"; the owner may clear it.
    std::map<std::string, std::int32_t> item_memory;
};

}  // namespace vr
