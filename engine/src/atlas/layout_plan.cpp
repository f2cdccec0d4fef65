// The plan's content. The rows follow the cloth map; where a teleporter pair joins two maps the row
// takes their averaged exact offset, and a place moved to free ground says by how many chunks.
#include "atlas/layout_plan.h"

namespace vr::layout_plan {

namespace {

// The second maps of these pairs (50, 26 and 25) have no entry in plan_rows: the row of the first
// map places the group that holds both. Taking a pair out here therefore leaves its second map
// without a place in the plan.
constexpr FixedGroup fixed[] = {{49, 50}, {16, 26}, {24, 25}};

// Rows with this text also set unplaced_note, which says what the map holds, and they stay on
// layer 0 with trim 0, so their dz is 0.
constexpr const char* unplaced =
    "unplaced: no link in the game data or the usecode reaches this map, so it is parked in the Unplaced row "
    "south of the island (in the sea beyond Fisherman's Reef), a movable group of its own";

// The four plane texts differ only in the distance to the free spot. Nothing computes that number,
// so moving the row of map 44, 45, 46 or 47 means changing its text as well.
constexpr const char* plane_44 =
    "an elemental plane beside the Ethereal Plane (map 43), from the offset of its teleporter there, then "
    "the nearest free spot (11 chunks off)";
constexpr const char* plane_45 =
    "an elemental plane beside the Ethereal Plane (map 43), from the offset of its teleporter there, then "
    "the nearest free spot (20 chunks off)";
constexpr const char* plane_46 =
    "an elemental plane beside the Ethereal Plane (map 43), from the offset of its teleporter there, then "
    "the nearest free spot (18 chunks off)";
constexpr const char* plane_47 =
    "an elemental plane beside the Ethereal Plane (map 43), from the offset of its teleporter there, then "
    "the nearest free spot (33 chunks off)";

// Map 40 at 0, 0 keeps its own coordinates, and the other offsets are relative to it. Row 6 shows
// the sum: its teleporters give 2048, -18880 and 2049, -19103 relative to map 5, on average
// 2048.5, -18991.5; rounded to 2049, -18992 and added to map 5's 19456, -12288 this makes 21505,
// -31280. The values are final, so a map placed from another one does not follow when that other
// row changes.
constexpr Row plan_rows[] = {
    {40, 0, 0, 0, 0, "root: original coordinates (Central Tenebrae)"},
    {39, -8192, -512, 0, 0},
    {41, 2048, 0, 0, 0},
    {3, 2048, 12800, 0, 0},
    {4, -14336, 3072, 0, 0},
    {5, 19456, -12288, 0, 0},
    {7, -2025, -24057, 0, 40,
     "seam with map 40: Herdsman's Valley is the fields beyond Tenebrae's north wall, placed at the averaged "
     "exact offset of the two gate teleporters (map 40 egg id 0 at 13054,2322 -> map 7 at 15071,26239; map 7 "
     "egg id 3 at 15103,26815 -> map 40 at 13070,2618); its ground (z 8) trimmed up 40 to the city's (z 48)"},
    {6, 21505, -31280, 0, 40,
     "seam with map 5: the Cemetery is the far end of the East Road, at the averaged exact offset of the 5 "
     "<-> 6 teleporters (map 5 egg id 1 at 7423,10943 -> map 6 at 5375,29823; map 6 egg id 1 at 5375,30367 "
     "-> map 5 at 7424,11264); its ground (z 8) trimmed up 40 to the road's (z 48)"},
    {8, -41344, -1920, 0, 0,
     "the Plateau west of Fisherman's Reef (map 4) as on the fan map, then the nearest free spot (20 chunks "
     "off); the 7 <-> 8 mountain path stays a teleport"},
    {16, 25408, -82624, 0, 0, "Carthax Lake, centred where the fan map shows it; linked by its teleports"},
    {21, 43136, -19328, 0, 0,
     "Stone Cove, centred where the fan map shows it, then the nearest free spot (1 chunk off)"},
    {37, 50112, -58432, 0, 0,
     "Argentrock Isle, centred where the fan map shows it, then the nearest free spot (4 chunks off)"},
    {12, 5504, -104768, 0, 0, "Daemon's Crag, centred where the fan map shows it"},
    {49, 19008, -47104, -1, 0, "the Upper Catacombs, centred under the fan map's grey maze (layer -1)"},
    {63, -5097, -26521, -1, 0,
     "the ghost armour area under Herdsman's Valley (map 7), at the exact offset of the 7 <-> 63 "
     "teleporters"},
    {15, 15017, -7019, -1, 0,
     "Treasure Cove under the East Road (map 5), at the exact offset of its way out"},
    {14, -6528, -88384, -1, 0,
     "the Obsidian Fortress inside the volcano under Daemon's Crag (map 12), at the exact offset of the 12 "
     "<-> 14 teleporters"},
    {24, 6464, -122208, -1, 0,
     "the Lava River tunnel under Daemon's Crag (map 12), at the exact offset of the MAPTELE egg there; its "
     "other end leads to the catacombs"},
    {28, 28192, -72608, -1, 0,
     "Carthax Lake's breaking ground under Carthax Lake (map 16), at the exact offset of the 16 -> 28 "
     "teleporter"},
    {31, -13056, -62784, -1, 0,
     "the Hall of the Mountain King, centred where the fan map shows it, then the nearest free spot (1 chunk "
     "off)"},
    {54, 14482, -50626, -2, 0,
     "the Shrine of the Ancient Ones under the Upper Catacombs, at the exact offset of the 50 -> 54 "
     "teleporter"},
    {62, 41792, -58976, -2, 0,
     "the Ancient Necromancers under the Upper Catacombs, at the exact offset of the 50 -> 62 teleporter"},
    {51, -4794, -38390, -2, 0,
     "the Lower Catacombs from the offset of the 50 -> 51 teleporter, then the nearest free spot (12 chunks "
     "off), placed together with its seam partner 57"},
    {57, -2746, -41974, -2, 0},
    {43, -45056, -45056, 1, 0,
     "the Ethereal Plane, reached by the Ethereal Travel spell and the blackrock, above Tenebrae"},
    {44, -58784, -65760, 1, 0, plane_44},
    {45, -61843, -35211, 1, 0, plane_45},
    {46, -35021, -42049, 1, 0, plane_46},
    {47, -68553, -44829, 1, 0, plane_47},
    {20, -40960, 45568, 0, 0, unplaced, "unused test map (596 fixed items: a stone floor and ruins)"},
    {29, -17408, 46080, 0, 0, unplaced, "unused test map (150 fixed items)"},
    {33, -10240, 21504, 0, 0, unplaced, "unused test map (131 fixed items)"},
    {56, -7168, 44032, 0, 0, unplaced, "unused test map (182 fixed items)"},
    {159, 15872, 45056, 0, 0, unplaced, "leftover map (a couple of stray items)"},
    {200, 24064, 46080, 0, 0, unplaced, "leftover map (a few items)"},
    {222, 31232, 46080, 0, 0, unplaced, "leftover map (scattered items)"},
    {223, 67072, 46080, 0, 0, unplaced, "unused test map (a big walled green field)"},
    {243, 89600, 32256, 0, 0, unplaced, "leftover map (a few items)"},
    {255, 109568, 46080, 0, 0, unplaced, "unused test map (a garden square)"},
};

// Both maps of a pair keep their own row, so moving one of them alone pulls the walkable join
// apart. Trims matter too: maps 7 and 6 have their ground at z 8 and need the 40 to meet their
// neighbour's z 48. For 5 and 6 the way there gives y -18880 and the way back -19103, hence the
// 223 units in the text.
constexpr DeclaredSeam seams[] = {
    {7, 40,
     "declared seam: Herdsman's Valley (7) is Tenebrae beyond its north wall; the two gate teleporters (map "
     "40 egg id 0 at 13054,2322 -> map 7 at 15071,26239; map 7 egg id 3 at 15103,26815 -> map 40 at "
     "13070,2618) agree on the offset within 16 units, map 7's copy of the north wall lines up with the "
     "city's (the fan map shows them as one town), so walking out of the north gate walks on into the "
     "valley."},
    {5, 6,
     "declared seam: the Cemetery (6) is the far end of the East Road (5); the two teleporters (map 5 egg id "
     "1 at 7423,10943 -> map 6 at 5375,29823; map 6 egg id 1 at 5375,30367 -> map 5 at 7424,11264) agree on "
     "the offset within 223 units, and the road's coast wall runs on into the Cemetery's (one coast on the "
     "fan map), so walking up the road walks on into the Cemetery."},
};

// The first map of an entry, shown while the global is 0, is the one with a row; the second gets
// the same offset through its pair in fixed. Both tables therefore have to name the same pairs, or
// there is no shared slot to switch in.
constexpr Variant plan_variants[] = {
    {16, 26,
     "one place in two states: the usecode (CARTHAXH, MAPTELE and RECALL) uses map 16 while the usecode "
     "global G[52:2] (offset 52, width 2) is 0 and map 26 once it is set; the two maps share this group's "
     "slot at the same offset"},
    {24, 25,
     "one place in two states: the usecode (CARTHAXH, MAPTELE and RECALL) uses map 24 while the usecode "
     "global G[52:2] (offset 52, width 2) is 0 and map 25 once it is set; the two maps share this group's "
     "slot at the same offset"},
};

// Each entry carries its layer number, so the order is free. The numbers are the ones plan_rows
// uses: layer -2 gives dz -512 and layer 1 gives 256, before the trim. The texts name places, so a
// row moved to another layer needs the texts here changed too.
constexpr LayerText layers[] = {
    {-2,
     "deep levels (the Shrine of the Ancient Ones, the Ancient Necromancers, the Lower Catacombs and the Pit "
     "of the Dead)"},
    {-1,
     "underground: caves, catacombs and interiors under where they are entered (Upper Catacombs, Treasure "
     "Cove, the ghost armour area, the Obsidian Fortress, the lava tunnel, Carthax's breaking ground, the "
     "Hall of the Mountain King)"},
    {0,
     "the surface, as on the whole-island fan map (Tenebrae with Herdsman's Valley, the docks, Fisherman's "
     "Reef, the East Road, the Cemetery, the Plateau, Stone Cove, Carthax Lake, Argentrock Isle, Daemon's "
     "Crag) and the Unplaced row south of the island"},
    {1, "the planes (ethereal, fire, water, air, earth): reached by spells, above the island"},
};

struct PlaceName {
    std::uint32_t map;
    const char* name;
};

// Maps 25 and 26 carry the same names as their partners 24 and 16, while 49 and 50 differ; as a
// group shows the name of its lowest map, 49 decides there. The parked test and leftover maps have
// no entry.
constexpr PlaceName place_names[] = {
    {3, "Tenebrae docks and shore"},
    {4, "Fisherman's Reef"},
    {5, "East Road"},
    {6, "Cemetery"},
    {7, "Herdsman's Valley"},
    {8, "Plateau"},
    {12, "Daemon's Crag"},
    {14, "Obsidian Fortress"},
    {15, "Treasure Cove"},
    {16, "Carthax Lake"},
    {21, "Stone Cove"},
    {24, "Lava River tunnel"},
    {25, "Lava River tunnel"},
    {26, "Carthax Lake"},
    {28, "Carthax Lake breaking ground"},
    {31, "Hall of the Mountain King"},
    {37, "Argentrock Isle"},
    {39, "West Tenebrae"},
    {40, "Central Tenebrae"},
    {41, "East Tenebrae"},
    {43, "Ethereal Plane"},
    {44, "Plane of Fire"},
    {45, "Plane of Water"},
    {46, "Plane of Air"},
    {47, "Plane of Earth"},
    {49, "Catacombs level"},
    {50, "Upper Catacombs"},
    {51, "Lower Catacombs"},
    {54, "Shrine of the Ancient Ones"},
    {57, "Pit of the Dead"},
    {62, "Ancient Necromancers"},
    {63, "Ghost armour area"},
};

// The text states the rule for dz that the rows follow, so the two have to change together. The
// pieces are joined without a separator, which is why each one but the last ends in a blank.
constexpr const char* layout_comment =
    "Voren stitched world layout. Each group's maps are placed in one world space: the group's offset [dx, "
    "dy, dz] (world units, dz = 256 x layer plus a small trim) is added to every item of its maps. 'derived' "
    "says how each group, seam and link was found. Seams are walkable joins between maps; links are kept as "
    "teleports. Edit this file freely, also in the editor, and regenerate it with: voren "
    "--write-world-layout FILE, which keeps the areas and unknown fields.";

}  // namespace

// The spans returned here and below view constant arrays with static storage, so they stay valid
// for the whole run.
std::span<const FixedGroup> fixed_groups() {
    return fixed;
}

std::span<const Row> rows() {
    return plan_rows;
}

std::span<const DeclaredSeam> declared_seams() {
    return seams;
}

std::span<const Variant> variants() {
    return plan_variants;
}

std::span<const LayerText> layer_texts() {
    return layers;
}

// Returns the first match, so a map listed twice would show the earlier name. Map 20, for one,
// gives null, which a caller has to test before using the result as a string.
const char* place_name(std::uint32_t map) {
    for (const PlaceName& p : place_names)
        if (p.map == map) return p.name;
    return nullptr;
}

const char* comment() {
    return layout_comment;
}

}  // namespace vr::layout_plan
