#include "samples/layout_sample.h"

namespace vr::kit {

namespace {

using namespace sample;
using namespace layout_sample;

constexpr std::uint8_t teleporter_frame = 0;
constexpr std::uint8_t destination_frame = 1;

MapItemDesc egg_at(std::int32_t x, std::int32_t y, std::uint8_t frame, std::uint8_t number, std::uint32_t to_map) {
    MapItemDesc d = map_item_at(teleport_egg, x, y);
    d.frame = frame;
    d.quality = number;
    d.mapnum = static_cast<std::uint8_t>(to_map);
    d.npcnum = 0x11;  // hatches within 32 units in x and y
    return d;
}

// A teleporter on `from_map` at (x, y) sending to the destination egg of `number` on `to_map` at (tx, ty).
void join(SampleGameDesc& g, std::uint32_t from_map, std::int32_t x, std::int32_t y, std::uint8_t number,
          std::uint32_t to_map, std::int32_t tx, std::int32_t ty) {
    g.fixed[from_map].push_back(egg_at(x, y, teleporter_frame, number, to_map));
    g.fixed[to_map].push_back(egg_at(tx, ty, destination_frame, number, to_map));
}

void add_floor(std::vector<MapItemDesc>& items, std::uint16_t shape, std::int32_t x0, std::int32_t y0, std::int32_t n,
               std::int32_t z = 0) {
    constexpr std::int32_t tile = 128;
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < n; ++i)
            items.push_back(map_item_at(shape, x0 + tile * (i + 1), y0 + tile * (j + 1), z));
}

constexpr std::uint32_t east_road = 5;
constexpr std::uint32_t cemetery = 6;

void add_plan_maps(SampleGameDesc& g) {
    // The road's floor and the cemetery's lie on one another at the declared seam's offset, at
    // heights 40 apart as the plan's trim has it, so that no identical items vote for a seam.
    add_floor(g.fixed[east_road], floor_tile, 8192, 4096, 8, 48);
    add_floor(g.fixed[cemetery], floor_tile, 8192 - road_to_cemetery_dx, 4096 - road_to_cemetery_dy, 8, 8);
    join(g, east_road, 8300, 4200, 1, cemetery, 8300 - road_to_cemetery_dx, 4200 - road_to_cemetery_dy);
    join(g, cemetery, 6300, 23200, 2, east_road, 6300 + road_to_cemetery_dx, 23200 + road_to_cemetery_dy);
    join(g, root_map, 9200, 8600, 6, east_road, 8900, 4300);
    add_floor(g.fixed[16], crate, 12288, 12288, 3);
    add_floor(g.fixed[26], crate, 12288, 12288, 2);
    add_floor(g.fixed[49], floor_tile, 4096, 4096, 4);
    add_floor(g.fixed[50], pillar, 6144, 4096, 4);
    join(g, root_map, 9300, 8600, 7, 49, 4200, 4200);
    join(g, 50, 6200, 4200, 8, 16, 12400, 12400);
}

}  // namespace

void add_layout_sample(SampleGameDesc& g, const LayoutSampleDesc& desc) {
    add_floor(g.fixed[root_map], floor_tile, 8192, 8192, 8);
    add_floor(g.fixed[shared_map], pillar, 9216, 9216, 4);
    add_floor(g.fixed[lonely_map], crate, 2048, 2048, 3);
    // Maps 40 and 41 use one coordinate space: their teleports shift by about 100 units.
    join(g, root_map, 9000, 9000, 2, shared_map, 9100, 9050);
    join(g, shared_map, 9150, 9100, 4, root_map, 9050, 9040);
    // Map 40 leads to the sample room of map 3, whose door egg is destination 1, and on to map 7.
    g.fixed[root_map].push_back(egg_at(8300, 8300, teleporter_frame, 1, start_map));
    join(g, root_map, 9100, 8300, 3, seam_west, 17000, 16500);
    // Maps 7 and 8: a row of rocks on each, map 8's moved by the seam offset; the teleporter's shift
    // misses that offset by a little, as the game's teleporters do.
    for (std::uint32_t i = 0; i < desc.seam_items; ++i) {
        const std::int32_t x = 18000 + 64 * static_cast<std::int32_t>(i);
        g.fixed[seam_west].push_back(map_item_at(rock, x, 17000));
        g.fixed[seam_east].push_back(map_item_at(rock, x - seam_dx, 17000 - seam_dy));
    }
    join(g, seam_west, 18000, 17100, 5, seam_east, 18000 - teleport_dx, 17100 - teleport_dy);
    // Most of map 8 lies away from the seam, so that most of it finds free ground beside map 7 also
    // where the seam is not recognised.
    for (std::int32_t x = 8192; x < 8192 + 12 * 512; x += 512) g.fixed[seam_east].push_back(map_item_at(crate, x, 20000));
    if (desc.plan_maps) add_plan_maps(g);
}

}  // namespace vr::kit
