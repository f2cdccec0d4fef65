// The searches the scripts' loops run and the area and surface searches other features use.
#include "gamedata/game_data.h"
#include "world/containment.h"
#include "world/loop_script.h"
#include "world/map_search.h"
#include "world/world.h"

namespace vr {

namespace {
// Kind 6 with b = this looks for the items on top of item a; any other b for those under item b.
constexpr std::uint16_t on_top_marker = 0xFFFF;
}  // namespace

void World::area_search(std::int32_t x, std::int32_t y, std::int32_t range, bool recursive,
                        std::vector<std::uint16_t>& out, std::int32_t xe, std::int32_t ye) const {
    vr::area_search(map, x, y, range, recursive, out, xe, ye);
}

void World::surface_search(std::uint16_t id, bool above, std::vector<std::uint16_t>& out) const {
    vr::surface_search(map, id, above, out);
}

bool World::loop_script_test(std::uint16_t id, std::span<const std::uint8_t> script) const {
    const Item* item = objects.find(id);
    return item && vr::loop_script_test(*item, game_data.type_flags, script);
}

void World::loop_search(int kind, std::uint16_t a, std::uint16_t b, std::span<const std::uint8_t> script,
                        std::vector<std::uint16_t>& out) {
    std::vector<std::uint16_t> candidates;
    switch (kind) {
        case 2:
        case 3: {
            const Item* root = objects.find(root_container(a));
            if (!root) break;
            const Footprint fp = item_footprint(root->objid);
            area_search(root->x, root->y, b, kind == 3, candidates, fp.x, fp.y);
            break;
        }
        case 4:
            if (const Item* holder = objects.find(b)) candidates = holder->contents;
            break;
        case 5:
            append_contents(objects, b, candidates);
            break;
        case 6:
            if (b == on_top_marker)
                surface_search(a, true, candidates);
            else
                surface_search(b, false, candidates);
            break;
        default:
            break;
    }
    for (std::uint16_t id : candidates)
        if (loop_script_test(id, script)) out.push_back(id);
}

}  // namespace vr
