// Keeps the current map in line with the map patches while playing.
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "world/item_list.h"
#include "world/map_patches.h"
#include "world/stitched_world.h"
#include "world/world.h"

namespace vr {

namespace {

bool is_at(const Item& item, std::uint16_t shape, std::uint16_t frame, std::int32_t x, std::int32_t y,
           std::int32_t z) {
    return item.shape == shape && item.frame == frame && item.x == x && item.y == y && item.z == z;
}

// A patch item is one the map's fixed data brought, never one the player dropped in its place.
std::uint16_t find_patch_item(const World& world, const MapRecord& r) {
    const std::int32_t cx = r.x / CurrentMap::chunk_size, cy = r.y / CurrentMap::chunk_size;
    for (std::uint16_t id : world.map.chunk(cx, cy)) {
        const Item* item = world.objects.find(id);
        if (item && item->origin == item_origin::fixed_data && is_at(*item, r.shape, r.frame, r.x, r.y, r.z))
            return id;
    }
    return 0;
}

}  // namespace

void World::apply_map_patches() {
    const std::uint32_t m = map.map_number;
    for (const MapPatch& patch : map_patches()) {
        // A patch made for another copy of the map is neither applied nor undone.
        if (!patch.verify()) continue;
        if (stitch.stitched) stitch.stitched->forget_map(patch.map);
        if (patch.map != m) continue;

        const bool on = patch.enabled();
        int added = 0, removed = 0;
        for (const MapRecord& r : patch.items) {
            const std::uint16_t found = find_patch_item(*this, r);
            if (on && found == 0) {
                map.load_items({{r, -1}}, item_origin::fixed_data);
                ++added;
            } else if (!on && found != 0) {
                destroy_item(found);
                ++removed;
            }
        }

        const bool moved_on = patch.enabled_on_load();
        for (const MapMove& move : patch.moves) {
            const WorldPoint from =
                moved_on ? WorldPoint{move.x, move.y, move.z} : WorldPoint{move.to_x, move.to_y, move.to_z};
            const WorldPoint to =
                moved_on ? WorldPoint{move.to_x, move.to_y, move.to_z} : WorldPoint{move.x, move.y, move.z};
            // A copy: moving the item changes the chunk's list.
            const std::vector<std::uint16_t> listed =
                map.chunk(from.x / CurrentMap::chunk_size, from.y / CurrentMap::chunk_size);
            for (std::uint16_t id : listed) {
                const Item* item = objects.find(id);
                if (!item || !is_at(*item, move.shape, move.frame, from.x, from.y, from.z)) continue;
                move_item(id, to.x, to.y, to.z, false);
                break;
            }
        }

        if (added != 0 || removed != 0)
            log_line("map patch %s: %d items added, %d removed on map %u", patch.id.c_str(), added,
                     removed, m);
    }
}

}  // namespace vr
