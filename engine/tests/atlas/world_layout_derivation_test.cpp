// The stitched layout derivation on made-up inputs: the plan's own consistency, the vote threshold,
// teleporters as portals or links, maps outside the plan, map_links.json entries, variants, heights and
// seam strips.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "atlas/layout_plan.h"
#include "atlas/world_layout_derivation.h"

namespace vr {
namespace {

// A single item is enough to make the map exist for the derivation; its position plays no part in
// the expected values.
MapFootprint footprint(std::uint32_t map) {
    MapFootprint fp(map);
    fp.add(100, 100, 0);
    return fp;
}

// Both ends get height 0, which is why the expected texts end their coordinates in ",0".
EggLink egg(std::uint32_t from, std::uint32_t to, std::uint32_t id, std::uint32_t fx, std::uint32_t fy,
            std::uint32_t tx, std::uint32_t ty) {
    return {from, to, id, fx, fy, 0, tx, ty, 0};
}

// Holds the made-up inputs of one derivation. A test fills only what it needs: pairs without an
// entry get 0 votes and maps without cells get default ones.
struct Fixture {
    std::set<std::uint32_t> maps;
    std::vector<EggLink> links;
    // Votes by map pair, with the offset they find.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::array<std::int32_t, 3>> votes;
    std::map<std::uint32_t, MapCells> cells;

    // The callbacks capture this, so they read the fixture as it is at the time of the call, and a
    // test may change it and derive again.
    WorldLayoutFile derive(const std::string& map_links = "") const {
        StitchInputs in;
        for (std::uint32_t m : maps) in.footprints.push_back(footprint(m));
        in.links = links;
        // The lookup uses the pair in the order asked, so an entry for {39, 41} does not answer a
        // request for (41, 39). With 0 votes dx and dy are left untouched.
        in.vote = [this](std::uint32_t a, std::uint32_t b, std::int32_t, std::int32_t, std::int32_t& dx,
                         std::int32_t& dy) {
            const auto it = votes.find({a, b});
            if (it == votes.end()) return 0;
            dx = it->second[1];
            dy = it->second[2];
            return it->second[0];
        };
        in.walk_cells = [this](std::uint32_t map) {
            const auto it = cells.find(map);
            return it == cells.end() ? MapCells{} : it->second;
        };
        return derive_stitched_layout(in, map_links);
    }
};

const MapGroup& group_with(const WorldLayoutFile& layout, std::uint32_t map) {
    // EXPECT_GE does not stop the test, so a missing map (-1) falls back to group 0 instead of
    // indexing far outside the vector.
    const std::int32_t g = layout.group_of_map(map);
    EXPECT_GE(g, 0) << map;
    return layout.groups[static_cast<std::size_t>(std::max(g, 0))];
}

TEST(LayoutPlan, RowsAreWholeAndTheDeclaredSeamsFollowFromThem) {
    std::set<std::uint32_t> seen;
    for (const layout_plan::Row& row : layout_plan::rows()) {
        // The second member of insert's result is false when the map was already in the set, which
        // reveals a duplicate row.
        EXPECT_TRUE(seen.insert(row.map).second) << "map " << row.map << " has two rows";
        // Map 50 has no row of its own because it shares a group with map 49.
        EXPECT_NE(row.map, 50u);
        EXPECT_TRUE(row.unplaced_note == nullptr || row.derived != nullptr) << row.map;
    }
    EXPECT_EQ(seen.size(), 39u);

    Fixture f;
    // Two pairs with a declared seam, 5 with 6 and 7 with 40. There are no links and no votes, so
    // both seams can only come from the plan.
    f.maps = {5, 6, 7, 40};
    const WorldLayoutFile layout = f.derive();
    ASSERT_EQ(layout.seams.size(), 2u);
    const LayoutSeam& road = layout.seams[0];  // sorted by maps
    // Comparing the five values as one vector shows them all together when a check fails; the map
    // numbers are cast because the offsets are signed.
    EXPECT_EQ(std::vector<std::int32_t>({static_cast<std::int32_t>(road.a), static_cast<std::int32_t>(road.b),
                                         road.dx, road.dy, road.dz}),
              std::vector<std::int32_t>({5, 6, 2049, -18992, 40}));
    const LayoutSeam& gate = layout.seams[1];
    EXPECT_EQ(std::vector<std::int32_t>({static_cast<std::int32_t>(gate.a), static_cast<std::int32_t>(gate.b),
                                         gate.dx, gate.dy, gate.dz}),
              std::vector<std::int32_t>({7, 40, 2025, 24057, -40}));
    for (const LayoutSeam& s : layout.seams) {
        EXPECT_EQ(s.basis, "teleport edge");
        EXPECT_EQ(s.votes, 0);
        // rfind with position 0 can match only at the start, so it works as a prefix test without
        // searching the rest of the string.
        EXPECT_EQ(s.derived.rfind("declared seam: ", 0), 0u);
        EXPECT_NE(s.derived.find(
                      " Crossing points (the original teleporters, now walked through without a jump): 0."),
                  std::string::npos);
    }
    // These heights agree with the seams, whose dz is the second map's height minus the first's:
    // 40 - 0 for 5 and 6, and 0 - 40 for 7 and 40.
    EXPECT_EQ(group_with(layout, 7).dz, 40);
    EXPECT_EQ(group_with(layout, 6).dz, 40);
    EXPECT_EQ(group_with(layout, 40).derived, "root: original coordinates (Central Tenebrae)");
    EXPECT_EQ(group_with(layout, 5).derived, "plan");
    EXPECT_EQ(group_with(layout, 5).label, "Map 5 East Road");
    EXPECT_EQ(layout.layout_revision, 2);
    EXPECT_EQ(layout.layers.size(), 4u);
    EXPECT_TRUE(layout.walk_seams.empty());
    EXPECT_EQ(layout.comment.rfind("Voren stitched world layout.", 0), 0u);
}

TEST(StitchedDerivation, FixedGroupsVariantsAndHeights) {
    Fixture f;
    // Maps 49 and 50 form one group, as do 16 and 26, so six maps give four groups.
    f.maps = {16, 26, 43, 49, 50, 57};
    const WorldLayoutFile layout = f.derive();
    const MapGroup& catacombs = group_with(layout, 50);
    EXPECT_EQ(catacombs.name, "map49_50");
    EXPECT_EQ(catacombs.label, "Maps 49, 50 Catacombs level");
    // The height follows the layer in steps of 256: layer -1 lies at -256 here, and layer 1 at 256
    // for map 43 below.
    EXPECT_EQ(std::vector<std::int32_t>({catacombs.dx, catacombs.dy, catacombs.layer, catacombs.dz}),
              std::vector<std::int32_t>({19008, -47104, -1, -256}));
    EXPECT_TRUE(catacombs.from_data);
    const MapGroup& lake = group_with(layout, 26);
    EXPECT_EQ(lake.name, "map16_26");
    EXPECT_EQ(lake.label, "Maps 16, 26 Carthax Lake");
    EXPECT_EQ(group_with(layout, 43).layer, 1);
    EXPECT_EQ(group_with(layout, 43).dz, 256);
    EXPECT_EQ(group_with(layout, 57).derived, "plan");
    ASSERT_EQ(layout.variants.size(), 1u) << "maps 24 and 25 have no data";
    const LayoutVariant& v = layout.variants[0];
    EXPECT_EQ(v.group, "map16_26");
    EXPECT_EQ(v.global, (std::array<std::uint32_t, 2>{52, 2}));
    // Both maps occupy the same place in the layout, and the value of the global decides which of
    // the two stands there.
    EXPECT_EQ(v.when_zero, 16u);
    EXPECT_EQ(v.when_nonzero, 26u);
    EXPECT_NE(v.derived.find("CARTHAXH"), std::string::npos);
    std::vector<std::uint32_t> firsts;
    // The front of each group is its lowest map, so 26 and 50 do not appear in the list.
    for (const MapGroup& g : layout.groups) firsts.push_back(g.maps.front());
    EXPECT_EQ(firsts, (std::vector<std::uint32_t>{16, 43, 49, 57})) << "sorted by lowest map";
}

TEST(StitchedDerivation, MapsOutsideThePlanAndUnplacedRows) {
    Fixture f;
    // One map of each kind: 20 has a row marked unplaced, 40 has a real place and 99 has no row at
    // all.
    f.maps = {20, 40, 99};
    const WorldLayoutFile layout = f.derive();
    const MapGroup& unlisted = group_with(layout, 99);
    EXPECT_EQ(unlisted.label, "Map 99 (unplaced)");
    EXPECT_FALSE(unlisted.from_data);
    // Each group before it moves an unlisted map 4096 further left. Maps 20 and 40 come first, so
    // 99 lands at -40960 - 8192 = -49152.
    EXPECT_EQ(unlisted.dx, -40960 - 4096 * 2) << "the third plan group";
    EXPECT_EQ(unlisted.dy, 90112);
    EXPECT_EQ(unlisted.derived, "unplaced: not in the layout plan");
    EXPECT_EQ(unlisted.extra, R"({"note":"not in the layout plan","unplaced":true})");
    const MapGroup& test_map = group_with(layout, 20);
    EXPECT_EQ(test_map.label, "Map 20 (unplaced)");
    EXPECT_FALSE(test_map.from_data);
    EXPECT_EQ(test_map.dx, -40960);
    EXPECT_EQ(test_map.dy, 45568);
    // The delimiter x is needed because the text contains a closing parenthesis followed by a
    // quote, which would end a plain raw string early.
    EXPECT_EQ(test_map.extra,
              R"x({"note":"unused test map (596 fixed items: a stone floor and ruins)","unplaced":true})x");
    EXPECT_TRUE(group_with(layout, 40).from_data);
}

TEST(StitchedDerivation, VotesMakeSeamsFrom40AndTeleportersBecomePortalsOrLinks) {
    struct Case {
        std::int32_t votes;
        bool both_ways;
    };
    // Covers both sides of the threshold, 40 votes and 39, each with a teleporter one way and with
    // one in each direction.
    for (const Case c : {Case{40, false}, {39, false}, {40, true}, {39, true}}) {
        Fixture f;
        // By the plan map 41 lies at 2048 + 8192 = 10240 and 0 + 512 = 512 from map 39, the same
        // offset the vote reports below.
        f.maps = {39, 41};  // plan (-8192, -512) and (2048, 0)
        f.links = {egg(39, 41, 5, 10000, 10000, 20000, 10500)};
        // The way back gives 10050 - 20100 = -10050 and 9950 - 10400 = -450. Averaged with the way
        // out, (-10000, -500), that is the (-10025, -475) expected in the seam's text.
        if (c.both_ways) f.links.push_back(egg(41, 39, 6, 20100, 10400, 10050, 9950));
        f.votes[{39, 41}] = {c.votes, 10240, 512};
        const WorldLayoutFile layout = f.derive();
        const std::string what = std::to_string(c.votes) + (c.both_ways ? " both ways" : " one way");
        if (c.votes == 40) {
            ASSERT_EQ(layout.seams.size(), 1u) << what;
            const LayoutSeam& s = layout.seams[0];
            EXPECT_EQ(s.basis, "votes");
            EXPECT_EQ(s.votes, 40);
            EXPECT_EQ(s.dx, 10240);
            // A seam takes over the teleporters between its two maps: each becomes a portal, and
            // none may remain as a link as well.
            EXPECT_EQ(s.portals.size(), c.both_ways ? 2u : 1u) << what;
            EXPECT_TRUE(layout.links.empty()) << what;
            const std::string teleport =
                c.both_ways ? "(teleport offset -10025,-475); " : "(teleport offset -10000,-500); ";
            EXPECT_EQ(
                s.derived.rfind(
                    "seam votes: 40 identical fixed items (same shape, frame and z) of map 41 line up "
                    "with map 39 at offset 10240,512 " +
                        teleport + "teleporter id 5: map 39 at 10000,10000,0 -> map 41 at 20000,10500,0",
                    0),
                0u)
                << s.derived;
            // Plan offset of 41 from 39 is (10240, 512): the vote is exact.
            EXPECT_EQ(group_with(layout, 39)
                          .derived.rfind("seam with map 41 (walkable; same layer, exact vote offset): "
                                         "link map 39 <-> map 41 (teleporter id 5",
                                         0),
                      0u)
                << group_with(layout, 39).derived;
        } else {
            // One vote short, the same offset and teleporters make no seam. Each teleporter then
            // stays a link of its own, and the group's text falls back to the plan.
            EXPECT_TRUE(layout.seams.empty()) << what;
            ASSERT_EQ(layout.links.size(), c.both_ways ? 2u : 1u) << what;
            EXPECT_EQ(layout.links[0].derived,
                      "teleporter egg (shape 508, id 5) in map 39 -> arrival egg in map 41; both on layer 0; "
                      "kept as a teleport (not a seam: fewer than 40 identical border items)");
            EXPECT_EQ(group_with(layout, 39).derived, "plan");
        }
    }
}

TEST(StitchedDerivation, AVoteOffTheplanSaysSoAndLinksAcrossLayers) {
    Fixture f;
    f.maps = {5, 15, 39, 41};
    // The first teleporter is absorbed by the voted seam. The second leads to another layer and
    // the third to map 77, which is not among the maps, so two links remain.
    f.links = {egg(39, 41, 1, 100, 100, 200, 200), egg(5, 15, 2, 300, 300, 400, 400),
               egg(5, 77, 3, 1, 2, 3, 4)};
    // 50 votes are enough for a seam, but the plan puts map 41 at (10240, 512) from map 39, so the
    // text must mention the difference.
    f.votes[{39, 41}] = {50, 10000, 0};
    const WorldLayoutFile layout = f.derive();
    // A group's text names its own map first, so here the pair reads 41 then 39, although the seam
    // was voted as 39 and 41.
    EXPECT_EQ(group_with(layout, 41)
                  .derived.rfind("seam with map 39 (walkable; same layer, offset from the plan): "
                                 "link map 41 <-> map 39 (",
                                 0),
              0u);
    ASSERT_EQ(layout.links.size(), 2u);
    EXPECT_NE(layout.links[0].derived.find("; layer 0 -> layer -1; "), std::string::npos)
        << layout.links[0].derived;
    EXPECT_NE(layout.links[1].derived.find("; both on layer 0; "), std::string::npos)
        << "a map in no group is layer 0";
}

TEST(StitchedDerivation, MapLinksEntries) {
    Fixture f;
    f.maps = {40};
    // Only the first two entries become links. The others each break one rule: no kind, a kind
    // other than usecode, the same map at both ends, no target map, and an element that is not an
    // object. Map 3 is not among the fixture's maps, yet its entry is kept.
    const std::string text = R"({"links": [
        {"to_map": 40, "kind": "usecode", "note": "Mordea's recall"},
        {"from_map": 3, "to_map": 40, "x": 10, "y": 20, "z": 2, "to_x": 7, "to_y": 8, "to_z": 9, "egg_id": 4,
         "kind": "usecode", "condition": {"global": [52, 2], "is": 1}, "note": "n"},
        {"from_map": 3, "to_map": 41, "note": "no kind"},
        {"from_map": 3, "to_map": 42, "kind": "egg"},
        {"from_map": 40, "to_map": 40, "kind": "usecode"},
        {"from_map": 3, "kind": "usecode"},
        7
    ]})";
    const WorldLayoutFile layout = f.derive(text);
    ASSERT_EQ(layout.links.size(), 2u);
    const LayoutLink& any = layout.links[0];
    // The 0 here is only a filler; has_from tells an entry that works from any map apart from one
    // that starts in map 0.
    EXPECT_EQ(any.from_map, 0u);
    EXPECT_FALSE(any.has_from);
    EXPECT_EQ(any.id, -1);
    EXPECT_EQ(any.derived,
              "usecode (critical path map_links.json): from any map: Mordea's recall; kept as a teleport");
    const LayoutLink& full = layout.links[1];
    EXPECT_TRUE(full.has_from);
    EXPECT_EQ(full.from, (std::array<std::int32_t, 3>{10, 20, 2}));
    EXPECT_EQ(full.to, (std::array<std::int32_t, 3>{7, 8, 9}));
    EXPECT_EQ(full.id, 4);
    EXPECT_EQ(full.kind, "usecode");
    EXPECT_EQ(full.mode, "teleport");
    // The condition is kept as JSON text and written out again without the spaces of the input, so
    // the comparison is with the compact form.
    EXPECT_EQ(full.condition, R"({"global":[52,2],"is":1})");

    const WorldLayoutFile empty = f.derive("");
    // None of these texts yields an entry, and neither broken JSON nor links of the wrong type may
    // stop the derivation, so the layout equals the one without links.
    for (const char* same : {"{}", "// nothing here\n/* at all */", "not json", R"({"links": {}})"})
        EXPECT_EQ(f.derive(same), empty) << same;
    EXPECT_EQ(f.derive("// the recall\n" + text), layout) << "comments change nothing";
}

TEST(StitchedDerivation, NotesAreCutAtACharacterBoundary) {
    std::string note;
    for (int i = 0; i < 300; ++i) note += "\xE2\x80\x94";  // 900 bytes of em dashes
    // The reader alone accepts the long note; the cut is checked on the derived text further down.
    const std::vector<LayoutLink> links = read_usecode_links(
        R"({"links": [{"from_map": 3, "to_map": 4, "kind": "usecode", "note": ")" + note + "\"}]}");
    ASSERT_EQ(links.size(), 1u);
    Fixture f;
    f.maps = {40};
    const WorldLayoutFile layout =
        f.derive(R"({"links": [{"from_map": 3, "to_map": 4, "kind": "usecode", "note": ")" + note + "\"}]}");
    ASSERT_EQ(layout.links.size(), 1u);
    const std::string& derived = layout.links[0].derived;
    // The text holds at most 511 bytes. Stepping back to the start of a 3-byte character gives up
    // at most 2 of them, hence the lower bound of 509.
    EXPECT_LE(derived.size(), 511u);
    EXPECT_GE(derived.size(), 509u);
    const std::string prefix = "usecode (critical path map_links.json): ";
    // The prefix takes 40 bytes, which leaves 471 for the note: 157 dashes of 3 bytes each. A
    // remainder would mean that a dash was split.
    EXPECT_EQ((derived.size() - prefix.size()) % 3, 0u) << "whole characters only";
}

TEST(StitchedDerivation, SeamStripsTakeTheGroundBothMapsShare) {
    Fixture f;
    f.maps = {5, 6};
    MapCells road;
    MapCells cemetery;
    // Cells lie row by row, and the value replaces the whole flag byte, so a cell needing two
    // flags must get them in one call.
    const auto set = [](MapCells& m, std::int32_t column, std::int32_t row, std::uint8_t v) {
        m.cells[static_cast<std::size_t>(row * MapCells::side + column)] = v;
    };
    // Seam 5/6 lies at (2049, -18992): map 5's cell corner (x, y) looks at map 6's (x - 2049 + 32, y + 18992
    // + 32).
    set(road, 40, 10, MapCells::covered | MapCells::ground);  // (2560, 640) -> (543, 19664): cell (8, 307)
    set(cemetery, 8, 307, MapCells::ground);
    set(road, 41, 10, MapCells::ground);  // -> (607, 19664): cell (9, 307), not ground
    set(cemetery, 9, 307, MapCells::covered);
    set(road, 42, 11, MapCells::covered);  // no ground on map 5's side
    set(cemetery, 10, 308, MapCells::ground);
    // Of the three pairs set above only the first has ground on both sides; in the second map 6
    // lacks it and in the third map 5 does.
    f.cells = {{5, road}, {6, cemetery}};
    WorldLayoutFile layout = f.derive();
    ASSERT_EQ(layout.seams.size(), 1u);
    // The strip is the box of map 5's cell (40, 10), 64 units wide, moved by that map's place
    // (19456, -12288): from (22016, -11648) to (22080, -11584).
    EXPECT_EQ(layout.seams[0].strip,
              (std::array<std::int32_t, 4>{2560 + 19456, 640 - 12288, 2624 + 19456, 704 - 12288}));

    // Without cells for map 6 no ground is shared. The seam itself stays, since it is declared,
    // and its strip is all zeros.
    f.cells.erase(6);
    layout = f.derive();
    EXPECT_EQ(layout.seams[0].strip, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace vr
