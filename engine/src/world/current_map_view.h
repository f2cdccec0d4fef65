#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/view_item.h"
#include "gamedata/world_view.h"
#include "world/current_map.h"

namespace vr {

class GameData;

// The current map as the world view sees it: its listed items in chunk order and its roofs. Holds
// the map by reference; the map must outlive it.
class CurrentMapView : public ViewMap {
public:
    explicit CurrentMapView(const CurrentMap& map) : m_map(map) {}

    // Appends the items of every non-empty chunk, rows from chunk y 0, each row from chunk x 0, each
    // chunk's ids in list order. Ids whose object is gone are skipped.
    void collect(std::vector<PlacedItem>& out) const override;
    // The map's roof cut-off over the point; 0x10000 when nothing roofs it.
    std::int32_t roof_cutoff(const ViewPoint& point) const override;

private:
    const CurrentMap& m_map;
};

// What a world view draws with, taken from loaded game data (its 8-bit palette for blending).
WorldViewData world_view_data(const GameData& game_data);

// The world view's point for a world point.
inline ViewPoint view_point_of(const WorldPoint& p) {
    return ViewPoint{p.x, p.y, p.z};
}

}  // namespace vr
