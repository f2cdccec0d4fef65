#include "world/current_map_view.h"

#include "gamedata/game_data.h"
#include "world/current_map.h"
#include "world/object_table.h"

namespace vr {

void CurrentMapView::collect(std::vector<PlacedItem>& out) const {
    // The chunk lists lie row by row from chunk y 0, each row from chunk x 0: the order to collect in.
    for (const std::vector<std::uint16_t>& chunk : m_map.chunks) {
        for (std::uint16_t id : chunk) {
            const Item* item = m_map.table.find(id);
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

std::int32_t CurrentMapView::roof_cutoff(const ViewPoint& point) const {
    return m_map.roof_cutoff(point.x, point.y, point.z);
}

WorldViewData world_view_data(const GameData& game_data) {
    return WorldViewData{game_data.shapes, game_data.type_flags, game_data.palette8, game_data.xform_tables};
}

}  // namespace vr
