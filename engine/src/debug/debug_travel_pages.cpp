// The warp, NPC and companion pages of the debug menu.
#include <array>
#include <cstdio>

#include "atlas/atlas_view.h"
#include "atlas/egg_links.h"
#include "atlas/map_footprint.h"
#include "debug/debug_tools.h"
#include "gamedata/game_data.h"
#include "party/party.h"
#include "story/crit_path.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// The maps that have a place name, in the order of the place-name table.
constexpr std::array<std::uint32_t, 32> kWarpMaps = {3,  4,  5,  6,  7,  8,  12, 14, 15, 16, 21,
                                                    24, 25, 26, 28, 31, 37, 39, 40, 41, 43, 44,
                                                    45, 46, 47, 49, 50, 51, 54, 57, 62, 63};
constexpr std::int32_t kAtlasZoom = 2;
// Object ids that can be characters other than the Avatar.
constexpr std::uint16_t kFirstNpc = 2, kLastNpc = 255;
// In bytes, with the id prefix and the "(dead)" suffix counted in.
constexpr std::size_t kNpcLabelMax = 95;

// The middle of the footprint's box of chunks at its median height; for an empty footprint the
// middle of the map grid at height 0.
WorldPoint footprint_middle(const MapFootprint& footprint) {
    // Equals (min + max + 1) * chunk_size / 2, since the last chunk's far edge counts too. With a
    // chunk size of 512 and chunks 2 to 5, the box runs from 1024 to 3072 and the result is 7 *
    // 256 + 256 = 2048.
    const std::int32_t half = MapFootprint::chunk_size / 2;
    return WorldPoint{(footprint.min_cx + footprint.max_cx) * half + half,
                      (footprint.min_cy + footprint.max_cy) * half + half, footprint.median_z};
}

}  // namespace

// The page carries a function that builds its rows, not the rows themselves. That function and the
// row actions capture `this`, so the page must not be used after the tools are gone.
DebugPage DebugTools::maps_page() {
    return DebugPage{"Warp to map (Enter: entry point, Right: pick in atlas)", [this] {
        std::vector<DebugRow> rows;
        for (const std::uint32_t m : kWarpMaps) {
            char label[96];
            std::snprintf(label, sizeof label, "%3u  %s", m, map_name(m).c_str());
            DebugRow row;
            row.label = label;
            row.text = [] { return std::string(); };
            // A `delta` of 0 is Enter and warps at once, a positive one is Right and goes to the
            // atlas, and a negative one does nothing.
            row.act = [this, m](std::int32_t delta) {
                if (delta < 0) return;
                if (delta == 0) {
                    // A teleporter's landing point is where a player arrives; the footprint's
                    // middle may lie in rock.
                    bool linked = false;
                    // The first link found that leads to this map decides the landing point; later
                    // ones are not compared.
                    for (const EggLink& link : collect_map_eggs(objects.game_data))
                        if (link.to_map == m) {
                            warp(m, static_cast<std::int32_t>(link.to_x), static_cast<std::int32_t>(link.to_y),
                                 static_cast<std::int32_t>(link.to_z));
                            linked = true;
                            break;
                        }
                    // No teleporter leads here, so the middle of the footprint has to do; warp()
                    // then looks for a free spot near it.
                    if (!linked) {
                        const WorldPoint at = footprint_middle(MapFootprint(objects.game_data, m));
                        warp(m, at.x, at.y, at.z);
                    }
                    close_menu();
                    return;
                }
                close_menu();
                // The command runs before the atlas is asked for and centred, so the centring
                // below has the last word on what the view shows.
                command("warp_atlas");
                const MapFootprint footprint(objects.game_data, m);
                AtlasView* atlas = game.atlas_view();
                // The atlas may be null, and a map without chunks has no real middle; in both
                // cases the view is left where it is.
                if (atlas && footprint.chunk_count > 0) {
                    const WorldPoint at = footprint_middle(footprint);
                    atlas->centre_on(m, at.x, at.y, at.z, kAtlasZoom);
                }
            };
            rows.push_back(std::move(row));
        }
        return rows;
    }};
}

DebugPage DebugTools::npcs_page() {
    return DebugPage{"Teleport to NPC", [this] {
        std::vector<DebugRow> rows;
        // The 16-bit counter matters: an 8-bit one would wrap from 255 to 0 and the loop would not
        // end.
        for (std::uint16_t id = kFirstNpc; id <= kLastNpc; ++id) {
            const Item* item = objects.objects.find(id);
            const Actor* actor = item ? item->as_actor() : nullptr;
            // This `map` hides the member of the same name until the end of the loop body.
            std::int32_t map = 0, x = 0, y = 0, z = 0;
            // Ids that are free, belong to something other than an actor, or have no position to
            // be found get no row, so the list can have gaps in its numbers.
            if (!actor || !crit_ctx.item_position(id, map, x, y, z)) continue;
            DebugRow row;
            char number[8];
            std::snprintf(number, sizeof number, "%3u  ", static_cast<unsigned>(id));
            row.label = number + actor->name + ((actor->actor_flags & actor_flag::dead) ? " (dead)" : "");
            // The cut is made at the end, so a very long name loses its "(dead)" mark first.
            if (row.label.size() > kNpcLabelMax) row.label.resize(kNpcLabelMax);
            row.hint = "map " + std::to_string(map);
            // Keeps the id instead of the actor's pointer, so the row holds nothing that could
            // dangle if the actor goes away while the page is open.
            row.act = [this, id](std::int32_t) { teleport_to_npc(id); };
            row.close_after_enter = true;
            rows.push_back(std::move(row));
        }
        return rows;
    }};
}

DebugPage DebugTools::companions_page() {
    return DebugPage{"Where the companions are", [this] {
        std::vector<DebugRow> rows;
        const Party* party = party_of(features);
        // A world without a party feature gives an empty page.
        if (!party) return rows;
        for (std::size_t i = 0; i < party->definitions.size(); ++i) {
            const CompanionDef& def = party->definitions[i];
            // Each companion takes two rows, the present state and the home below it. Neither sets
            // an action, so they only inform.
            DebugRow where;
            where.label = def.name;
            where.text = [status = party->status_text(static_cast<std::int32_t>(i))] { return status; };
            rows.push_back(std::move(where));
            DebugRow home;
            home.label = "  home: " + (def.home_place.empty() ? std::string("the beach") : def.home_place);
            rows.push_back(std::move(home));
        }
        return rows;
    }};
}

}  // namespace vr
