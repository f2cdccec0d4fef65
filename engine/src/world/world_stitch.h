#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/current_map.h"
#include "world/world_state.h"

namespace vr {

class Item;
class NeighbourCache;
class StitchedWorld;
class WorldFeatures;
class WorldMap;
class WorldMotion;
class WorldObjects;
class WorldProcesses;
class WorldScreen;
class WorldTalk;

// The stitched world: the maps joined at their seams into one plane, the crossings between them and
// the teleports that lead across a seam. The world holds one, built over the parts of the world a
// crossing moves through: the objects (the Avatar and the eggs), the maps (the change of map), the
// motion (where the Avatar may land), the processes (the teleport a refused crossing falls back to),
// the features (a fight in turns that a crossing ends), the screen (the view the neighbours stream
// around) and the talk (whose stasis holds the Avatar). Those outlive it.
class WorldStitch {
public:
    WorldStitch(WorldObjects& objects, WorldMap& map, const WorldMotion& motion, WorldProcesses& processes,
                WorldFeatures& features, const WorldScreen& screen, const WorldTalk& talk);
    ~WorldStitch();
    WorldStitch(const WorldStitch&) = delete;
    WorldStitch& operator=(const WorldStitch&) = delete;

    std::unique_ptr<StitchedWorld> stitched;
    std::unique_ptr<NeighbourCache> neighbour_cache;
    std::string layout_path;
    CrossingState crossing;
    PendingSeamTeleport pending_seam_teleport;
    InsidePosition last_inside;

    // Switches the world mode: with `stitched_mode` loads the layout file (`path`, else
    // `layout_path`) into a new model and an empty neighbour cache; without it drops both. False when
    // the stitched world was asked for and could not be loaded (one log line says why).
    bool load_world_layout(bool stitched_mode, const std::string& path);
    // Appends the "World:" row to the option registry on the first call in the process.
    static void register_world_options();
    // The world step's turn of the stitched world.
    void stitch_frame();
    // Takes the Avatar across the seam into map n, landing next to the same world point; `egg` is the
    // egg number of a crossing asked for by a teleport egg, -1 on foot. False, with the old map and
    // position restored, when no seam joins the maps or no landing place is found.
    bool cross_seam(std::int32_t target_map, std::int32_t egg);
    // Hatches the eggs around the arrival egg that the egg hatcher would not (the Avatar is not in
    // their range); the arrival egg is the nearest destination egg numbered `egg`, or any of
    // `numbers` when `egg` is below 0.
    void hatch_arrival_egg(const std::vector<std::uint8_t>& numbers, std::int32_t egg);
    // Whether the teleport egg leads across a seam of the stitched world from the current map.
    bool is_seam_teleport(const Item& egg) const;
    // The Avatar's position, in world coordinates in the stitched world; (0, 0, 0) without an Avatar.
    WorldPoint avatar_world_position() const;

private:
    WorldObjects& m_objects;
    WorldMap& m_map;
    const WorldMotion& m_motion;
    WorldProcesses& m_processes;
    WorldFeatures& m_features;
    const WorldScreen& m_screen;
    const WorldTalk& m_talk;
};

}  // namespace vr
