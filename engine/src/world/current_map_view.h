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
    // The same, from the chunks whose items may have their anchors in the window, and the chunks of
    // the characters when the window asks for all of them. Takes the items' z to lie between
    // `lowest_z` and `highest_z`, as every way onto the map leaves it.
    void collect_in(std::vector<PlacedItem>& out, const ViewWindow& window) const override;
    // The map's roof cut-off over the point; 0x10000 when nothing roofs it.
    std::int32_t roof_cutoff(const ViewPoint& point) const override;

    // Moves clamp z to 0 to 255; a glob's items lie up to 255 above its egg.
    static constexpr std::int32_t lowest_z = 0;
    static constexpr std::int32_t highest_z = 255 + 255;

private:
    // Appends the items of one chunk's list.
    void collect_chunk(const std::vector<std::uint16_t>& chunk, std::vector<PlacedItem>& out) const;

    const CurrentMap& m_map;
};

// What a world view draws with, taken from loaded game data (its 8-bit palette for blending).
WorldViewData world_view_data(const GameData& game_data);

// The world view's point for a world point.
inline ViewPoint view_point_of(const WorldPoint& p) {
    return ViewPoint{p.x, p.y, p.z};
}

}  // namespace vr
