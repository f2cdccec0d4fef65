#include "world/current_map_view.h"

#include "gamedata/game_data.h"
#include "world/current_map.h"

namespace vr {

void CurrentMapView::collect(std::vector<PlacedItem>& out) const {
    for (std::int32_t cy = 0; cy < CurrentMap::chunks_per_side; ++cy) {
        for (std::int32_t cx = 0; cx < CurrentMap::chunks_per_side; ++cx) {
            for (std::uint16_t id : m_map.chunk(cx, cy)) {
                const Item* item = m_map.get_item(id);
                if (!item) continue;
                PlacedItem placed;
                placed.objid = item->objid;
                placed.shape = item->shape;
                placed.frame = item->frame;
                placed.flags = item->flags;
                placed.ext_flags = item->ext_flags;
                placed.x = item->x;
                placed.y = item->y;
                placed.z = item->z;
                out.push_back(placed);
            }
        }
    }
}

std::int32_t CurrentMapView::roof_cutoff(const ViewPoint& point) const {
    return m_map.roof_cutoff(point.x, point.y, point.z);
}

WorldViewData world_view_data(const GameData& game_data) {
    return WorldViewData{game_data.shapes, game_data.type_flags, game_data.palette8, game_data.xform_tables};
}

}  // namespace vr
