// The atlas derivation over footprints and links made in the test: shared coordinates, seams, the
// data rule's limits, the root, the labels and the trace; then over the layout sample's game data.
#include <gtest/gtest.h>

#include <cstdlib>

#include "atlas/atlas_derivation.h"
#include "kit/loaded_sample.h"
#include "layout_sample_data.h"
#include "samples/layout_sample.h"

namespace vr {
namespace {

// A footprint with `items` items in each listed chunk.
MapFootprint footprint(std::uint32_t map, std::initializer_list<std::pair<std::int32_t, std::int32_t>> cells,
                       std::uint32_t items = 3) {
    MapFootprint fp(map);
    // The items of a chunk all land on one point, 5 units in from its corner: chunk (2, 2) gives
    // 1029, 1029. The item count therefore changes how crowded a chunk is, not which chunks are
    // covered.
    for (auto [cx, cy] : cells)
        for (std::uint32_t i = 0; i < items; ++i)
            fp.add(static_cast<std::uint32_t>(cx * 512 + 5), static_cast<std::uint32_t>(cy * 512 + 5), 0);
    return fp;
}

// A teleporter on `from` at (x, y) to the egg on `to` at (tx, ty).
EggLink link(std::uint32_t from, std::uint32_t to, std::uint32_t x, std::uint32_t y, std::uint32_t tx,
             std::uint32_t ty, std::uint32_t egg = 3) {
    // The third coordinate of both ends is 0, which is why the derived texts below read
    // "20000,1000,0".
    return {from, to, egg, x, y, 0, tx, ty, 0};
}

// A vote that finds `votes` at the expected shift moved by (ox, oy), for every pair of maps.
MapVote fixed_vote(std::int32_t votes, std::int32_t ox = 0, std::int32_t oy = 0) {
    // Captures by value, because the returned vote is called after this function's parameters are
    // gone.
    return [=](std::uint32_t, std::uint32_t, std::int32_t edx, std::int32_t edy, std::int32_t& dx, std::int32_t& dy) {
        dx = edx + ox;
        dy = edy + oy;
        return votes;
    };
}

// Derives with VOREN_ATLAS_DEBUG set or unset, keeping what went to the standard error stream.
AtlasLayout derive(const AtlasInputs& in, std::string* trace = nullptr) {
    // Both branches write the variable, so a value inherited from the shell cannot change what a
    // test sees.
    if (trace)
        setenv("VOREN_ATLAS_DEBUG", "", 1);
    else
        unsetenv("VOREN_ATLAS_DEBUG");
    // The capture encloses just the derivation, so the text compared below holds nothing from the
    // test's own setup.
    testing::internal::CaptureStderr();
    AtlasLayout layout = derive_atlas_layout(in);
    const std::string err = testing::internal::GetCapturedStderr();
    // The environment belongs to the whole process. Left set, the variable would still be there
    // for later tests that call the generator without this helper.
    unsetenv("VOREN_ATLAS_DEBUG");
    if (trace)
        *trace = err;
    else
        EXPECT_EQ(err, "") << "nothing is printed without the trace";
    return layout;
}

const MapGroup& group_with(const AtlasLayout& layout, std::uint32_t map) {
    const std::int32_t g = layout.group_of_map(map);
    EXPECT_GE(g, 0) << map;
    // EXPECT_GE does not stop the function, so a missing map arrives here as a negative index. It
    // is raised to 0 to avoid a huge unsigned index, and at() throws if there are no groups at
    // all.
    return layout.groups.at(static_cast<std::size_t>(std::max(g, 0)));
}

// The limit is inclusive and applies to each axis by itself: a shift of 300,-300 joins the maps
// although its diagonal length is about 424, while 301 on one axis alone keeps them apart.
TEST(AtlasDerivation, TeleportsWithin300UnitsShareCoordinates) {
    struct Case {
        std::int32_t shift_x, shift_y;
        std::size_t groups;
    };
    for (const Case& c : {Case{300, -300, 1}, {-300, 300, 1}, {301, 0, 2}, {0, -301, 2}}) {
        AtlasInputs in;
        // Chunk (3, 2) is the one both maps fill, which gives the "1 common chunks" in the
        // expected text. Changing these cells changes that count.
        in.footprints = {footprint(1, {{2, 2}, {3, 2}}), footprint(2, {{3, 2}, {20, 20}})};
        // The shift is the teleporter's place less the egg's, so the case's numbers come back
        // unchanged in the derived text.
        in.links = {link(1, 2, 5000 + c.shift_x, 5000 + c.shift_y, 5000, 5000)};
        const AtlasLayout layout = derive(in);
        ASSERT_EQ(layout.groups.size(), c.groups) << c.shift_x << "," << c.shift_y;
        if (c.groups == 1) {
            EXPECT_EQ(layout.groups[0].name, "map1_2");
            EXPECT_EQ(layout.groups[0].label, "Maps 1, 2");
            EXPECT_EQ(layout.groups[0].derived,
                      "root: original coordinates; maps 1 and 2 share coordinates (teleport offset " +
                          std::to_string(c.shift_x) + "," + std::to_string(c.shift_y) + ", 1 common chunks)");
        }
    }
}

// Runs the same link with votes on both sides of the threshold: 40 identical items count as a seam
// and 39 do not.
TEST(AtlasDerivation, FortyIdenticalItemsMakeASeamThatMovesTheOffset) {
    for (std::int32_t votes : {40, 39}) {
        AtlasInputs in;
        in.footprints = {footprint(1, {{2, 2}}), footprint(2, {{40, 2}})};
        in.links = {link(2, 1, 20000, 1000, 1000, 1100, 9)};  // map 2 lies at (-19000, 100) from map 1
        // The vote reports its match 7,-3 away from the expected shift. An accepted seam is thus
        // visible in the offset: -19000 + 7 = -18993 and 100 - 3 = 97.
        in.vote = fixed_vote(votes, 7, -3);
        const AtlasLayout layout = derive(in);
        ASSERT_EQ(layout.groups.size(), 2u);
        const MapGroup& moved = layout.groups[1];
        // The parenthesis is left open on purpose, since a seam is described inside it while the
        // count of shared chunks follows after it closes.
        const std::string teleports = "data: teleport link map 1 <-> map 2 (id 9: map 2 egg at 20000,1000,0 -> map 1 "
                                      "at 1000,1100,0";
        EXPECT_TRUE(moved.from_data);
        if (votes == 40) {
            EXPECT_EQ(moved.dx, -19000 + 7);
            EXPECT_EQ(moved.dy, 100 - 3);
            EXPECT_EQ(moved.derived, teleports + "; seam: 40 identical border items line up at offset -18993,97)");
        } else {
            // With 39 votes the position found by the vote is dropped as well, and the group stays
            // at the plain teleport offset.
            EXPECT_EQ(moved.dx, -19000);
            EXPECT_EQ(moved.dy, 100);
            EXPECT_EQ(moved.derived, teleports + ") [0 content chunks shared]");
        }
    }
}

TEST(AtlasDerivation, MeanShiftsRoundHalvesAwayFromZero) {
    AtlasInputs in;
    in.footprints = {footprint(1, {{2, 2}}), footprint(2, {{40, 40}})};
    // Two links whose shifts average to (-10000.5, 10000.5).
    in.links = {link(1, 2, 5000, 15000, 15000, 5000), link(2, 1, 15001, 5000, 5000, 15001)};
    // Written as map 1 less map 2, the first link gives -10000,10000 and the second, which runs
    // the other way, -10001,10001. The mean has a half of each sign, so truncation (-10000,10000)
    // and rounding halves up (-10000,10001) would both fail the checks.
    const AtlasLayout layout = derive(in);
    EXPECT_EQ(group_with(layout, 2).dx, -10001);
    EXPECT_EQ(group_with(layout, 2).dy, 10001);
}

TEST(AtlasDerivation, TheDataRuleRefusesCrowdedOrCoveredGround) {
    // Map 1, the root, holds a row of crowded chunks 10..18 (or 10..19); map 2's row 30..44 lands on
    // 10..24 at its teleport offset of 20 chunks west.
    struct Case {
        const char* what;
        std::int32_t root_last;
        std::vector<std::int32_t> sparse;  // map 2's chunks with a single item
        bool by_data;
    };
    // Each refused case breaks one limit and keeps the other. With the root ending at 18, 9 of map
    // 2's 15 chunks are covered; making chunk 30 sparse lowers the dense count from 9 to 8, which
    // passes. With the root ending at 19, two sparse chunks hold the dense count at 8, but 10 of
    // 15 are covered.
    const Case cases[] = {
        {"8 dense, overlap 9 of 15 (60 %)", 18, {30}, true},
        {"9 dense", 18, {}, false},
        {"8 dense, overlap 10 of 15", 19, {30, 31}, false},
    };
    for (const Case& c : cases) {
        MapFootprint root(1);
        for (std::int32_t x = 10; x <= c.root_last; ++x)
            for (int i = 0; i < 3; ++i) root.add(static_cast<std::uint32_t>(x * 512), 10 * 512, 0);
        MapFootprint u(2);
        for (std::int32_t x = 30; x <= 44; ++x) {
            // A sparse chunk gets one item where the others get three. It still counts as covered
            // ground but not as dense, which lets the table vary the two limits separately.
            const bool sparse = std::find(c.sparse.begin(), c.sparse.end(), x) != c.sparse.end();
            for (int i = 0; i < (sparse ? 1 : 3); ++i) u.add(static_cast<std::uint32_t>(x * 512), 10 * 512, 0);
        }
        AtlasInputs in;
        in.footprints = {root, u};
        // Joins chunk 10 of the root (5120 / 512) to chunk 30 of map 2 (15360 / 512), hence the
        // offset of -10240.
        in.links = {link(1, 2, 5120, 5120, 15360, 5120)};
        const AtlasLayout layout = derive(in);
        const MapGroup& placed = group_with(layout, 2);
        EXPECT_EQ(placed.from_data, c.by_data) << c.what;
        if (c.by_data) {
            EXPECT_EQ(placed.dx, -10240) << c.what;
            // The expected ending is 26 characters long, and substr takes exactly that many from
            // the end. A count with two digits would need a different length.
            EXPECT_EQ(placed.derived.substr(placed.derived.size() - 26), " [8 content chunks shared]");
        } else {
            // A refused map is still placed, beside its entrance, but is no longer marked as
            // coming from the data. The distance moved is left out of the comparison.
            EXPECT_EQ(placed.derived.rfind("rule: beside its entrance, moved ", 0), 0u) << placed.derived;
            EXPECT_NE(placed.derived.find(" chunks off the teleport offset; teleport link map 1 <-> map 2 (id 3"),
                      std::string::npos)
                << placed.derived;
        }
    }
}

TEST(AtlasDerivation, SeamsWinByTheirVotes) {
    // Maps 2 and 3 both lie 20 chunks east of the root; map 3's link is a seam with more votes than
    // map 2's, so it is placed first and map 2, examined again alone, is the last candidate traced.
    AtlasInputs in;
    in.footprints = {footprint(1, {{1, 1}}), footprint(2, {{1, 1}}), footprint(3, {{1, 1}}), footprint(4, {{1, 1}})};
    // By these links maps 2 and 3 both get the shift -10240,0, so their chunk (1, 1) lands on
    // (-19, 1) in the root's coordinates. Map 4 gets 0,-10240 and lands on (1, -19), clear of the
    // others.
    in.links = {link(2, 1, 10240, 0, 0, 0), link(3, 1, 10240, 0, 0, 0), link(4, 1, 0, 10240, 0, 0)};
    in.vote = [](std::uint32_t a, std::uint32_t b, std::int32_t edx, std::int32_t edy, std::int32_t& dx,
                 std::int32_t& dy) {
        dx = edx;
        dy = edy;
        // Both seams pass the threshold of 40, so the order between them rests on 45 against 41.
        // Map 4 gets no votes and has just its teleport link.
        return a == 1 && b == 2 ? 41 : a == 1 && b == 3 ? 45 : 0;
    };
    std::string trace;
    const AtlasLayout layout = derive(in, &trace);
    // The trace shows three rounds. The first examines all three maps and places map 3; the second
    // finds map 2 now covered by it (1 of 1) and places it as a seam anyway; the third has map 4
    // left.
    EXPECT_EQ(trace,
              "candidate map 2 from map 1: dense 0, overlap 0 of 1\n"
              "candidate map 3 from map 1: dense 0, overlap 0 of 1\n"
              "candidate map 4 from map 1: dense 0, overlap 0 of 1\n"
              "candidate map 2 from map 1: dense 1, overlap 1 of 1\n"
              "candidate map 4 from map 1: dense 0, overlap 0 of 1\n"
              "candidate map 4 from map 1: dense 0, overlap 0 of 1\n");
    // Every candidate is placed by the data rule: seams even on covered ground.
    for (const MapGroup& g : layout.groups) EXPECT_TRUE(g.from_data) << g.name;
    EXPECT_EQ(group_with(layout, 4).derived.rfind("data: ", 0), 0u);
    // Map 4 is placed by the data rule through its link alone, so its text must not claim a seam.
    EXPECT_EQ(group_with(layout, 4).derived.find("seam"), std::string::npos);
}

TEST(AtlasDerivation, TheRootIsMap40OrTheSmallestMap) {
    AtlasInputs in;
    // Map 7 fills more chunks than map 5, so a root chosen by size instead of by number would show
    // here.
    in.footprints = {footprint(5, {{1, 1}}), footprint(7, {{2, 2}, {3, 3}})};
    AtlasLayout layout = derive(in);
    ASSERT_EQ(layout.groups.size(), 2u);
    EXPECT_EQ(layout.groups[0].derived, "root: original coordinates");
    EXPECT_TRUE(layout.groups[0].from_data);
    EXPECT_EQ(layout.groups[1].derived,
              "guess: no teleport link to the placed maps; packed at the nearest free spot");
    // A packed position is a guess, and from_data is what tells it apart from one supported by a
    // link.
    EXPECT_FALSE(layout.groups[1].from_data);

    // Once map 40 has items it becomes the root although 5 is smaller, and map 5 falls back to
    // being a guess.
    in.footprints.push_back(footprint(40, {{30, 30}}));
    layout = derive(in);
    EXPECT_EQ(group_with(layout, 40).derived, "root: original coordinates");
    EXPECT_EQ(group_with(layout, 40).label, "Map 40 Central Tenebrae");
    EXPECT_EQ(group_with(layout, 40).dx, 0);
    // The largest of the unlinked maps is packed first.
    for (std::uint32_t map : {5u, 7u}) EXPECT_EQ(group_with(layout, map).derived.rfind("guess: ", 0), 0u);
}

TEST(AtlasDerivation, GroupsAreNamedAndLabelledByTheirMaps) {
    AtlasInputs in;
    in.footprints = {footprint(6, {{1, 1}}), footprint(38, {{5, 5}}), footprint(40, {{5, 5}}),
                     footprint(50, {{9, 9}})};
    // The shift is -100,-100, within the 300 units, so maps 38 and 40 become one group.
    in.links = {link(40, 38, 1000, 1000, 1100, 1100)};
    const AtlasLayout layout = derive(in);
    ASSERT_EQ(layout.groups.size(), 3u);
    // Groups come in order of their map numbers, not root first: map 6 precedes the group that
    // holds the root, map 40. A single map's label carries its name, while a joined group's label
    // lists numbers.
    EXPECT_EQ(layout.groups[0].label, "Map 6 Cemetery");
    EXPECT_EQ(layout.groups[1].name, "map38_40");
    EXPECT_EQ(layout.groups[1].label, "Maps 38, 40");
    EXPECT_EQ(layout.groups[2].label, "Map 50 Upper catacombs");
    // A derived layout leaves height, layer and extra data at their empty values and lists no walk
    // seams.
    for (const MapGroup& g : layout.groups) {
        EXPECT_EQ(g.dz, 0);
        EXPECT_EQ(g.layer, 0);
        EXPECT_TRUE(g.extra.empty());
    }
    EXPECT_TRUE(layout.walk_seams.empty());
    EXPECT_EQ(layout.comment.rfind("Voren world atlas layout. Each group's maps", 0), 0u);
}

TEST(AtlasDerivation, NoMapWithItemsGivesNoGroups) {
    AtlasInputs in;
    // A link by itself does not bring a map into the layout; a map needs items. The comment text
    // is written even when there are no groups.
    in.links = {link(1, 2, 5, 5, 5, 5)};
    const AtlasLayout layout = derive(in);
    EXPECT_TRUE(layout.groups.empty());
    EXPECT_FALSE(layout.comment.empty());
}

using test::layout_sample_data;

TEST(AtlasDerivation, TheLayoutSampleJoinsItsMaps) {
    namespace ls = kit::layout_sample;
    // One item fewer along the border turns the seam off, and the same two maps then fall back to
    // their teleport offset.
    for (std::uint32_t seam_items : {40u, 39u}) {
        const AtlasLayout layout = generate_atlas_layout(layout_sample_data(seam_items));
        ASSERT_EQ(layout.groups.size(), 5u);  // 3, 7, 8, 12 and 40 with 41
        const MapGroup& root = group_with(layout, ls::root_map);
        EXPECT_EQ(root.maps, (std::vector<std::uint32_t>{ls::root_map, ls::shared_map}));
        EXPECT_EQ(root.dx, 0);
        const MapGroup& west = group_with(layout, ls::seam_west);
        const MapGroup& east = group_with(layout, ls::seam_east);
        EXPECT_EQ(west.derived.rfind("data: teleport link map 7 <-> map 40 (", 0), 0u) << west.derived;
        const bool seam = east.derived.find("seam: 40 identical border items") != std::string::npos;
        EXPECT_EQ(seam, seam_items == 40) << east.derived;
        // The difference between the two groups is compared because the western map has an offset
        // of its own from the root; subtracting it leaves just the shift between the pair.
        EXPECT_EQ(east.dx - west.dx, seam ? ls::seam_dx : ls::teleport_dx);
        EXPECT_EQ(east.dy - west.dy, seam ? ls::seam_dy : ls::teleport_dy);
        EXPECT_EQ(group_with(layout, ls::lonely_map).derived.rfind("guess: ", 0), 0u);
        EXPECT_EQ(generate_atlas_layout(layout_sample_data(seam_items)), layout) << "the same data, the same layout";
    }
}

}  // namespace
}  // namespace vr
