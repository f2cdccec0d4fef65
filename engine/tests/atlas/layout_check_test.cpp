// The layout check on made-up footprints: each message from a fixture that shows it, and the rules
// that decide what counts as an overlap.
#include <gtest/gtest.h>

#include <algorithm>

#include "atlas/layout_check.h"

namespace vr {
namespace {

// A footprint of the map with one item in each chunk given as (cx, cy).
MapFootprint footprint(std::uint32_t map,
                       std::initializer_list<std::pair<std::int32_t, std::int32_t>> chunks) {
    // Each item sits 100 units inside its chunk, so a chunk is occupied by exactly one item and
    // the group offset alone decides which world chunks it covers.
    MapFootprint fp(map);
    for (const auto& [cx, cy] : chunks)
        fp.add(static_cast<std::uint32_t>(cx * 512 + 100), static_cast<std::uint32_t>(cy * 512 + 100), 0);
    return fp;
}

// Fills side x side chunks from the map's origin, so two squares at the same offset share as many
// chunks as the smaller one holds.
MapFootprint square(std::uint32_t map, std::int32_t side) {
    MapFootprint fp(map);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            fp.add(static_cast<std::uint32_t>(x * 512 + 10), static_cast<std::uint32_t>(y * 512 + 10), 0);
    return fp;
}

MapGroup group(const std::string& name, std::vector<std::uint32_t> maps, std::int32_t dx = 0,
               std::int32_t dy = 0, std::int32_t layer = 0, std::int32_t dz = 0) {
    MapGroup g;
    g.name = name;
    g.maps = std::move(maps);
    g.dx = dx;
    g.dy = dy;
    g.layer = layer;
    g.dz = dz;
    return g;
}

// The default 40 votes and the basis "votes" both pass the check, so a test sees only the problems
// it sets up itself. One vote fewer is already reported.
LayoutSeam seam(std::uint32_t a, std::uint32_t b, std::int32_t dx, std::int32_t dy, std::int32_t votes = 40,
                const std::string& basis = "votes", std::int32_t dz = 0) {
    LayoutSeam s;
    s.a = a;
    s.b = b;
    s.dx = dx;
    s.dy = dy;
    s.dz = dz;
    s.votes = votes;
    s.basis = basis;
    return s;
}

using Problems = std::vector<std::string>;

// The whole list is compared, so the order of the messages is tested as well: unplaced maps first,
// then the groups, then seams and links. Each group is checked for its own height and then against
// the groups before it, which is why the height message of c stands ahead of its clashes with a
// and b.
TEST(LayoutCheck, EveryMessageFromASmallFixture) {
    WorldLayoutFile layout;
    // Group b is shifted by half a chunk and covers world chunks 0 and 1, of which a and c each
    // hold only chunk 0. Group d breaks the height rule too, but its map 4 has no footprint below,
    // so it can't overlap anything.
    layout.groups = {group("a", {1}), group("b", {2}, 256, 0), group("c", {3}, 0, 0, 1, 0),
                     group("d", {4}, 0, 0, -1)};
    // Each seam breaks different rules. Map 9 is in no group, so the first seam gets that one
    // message. The third has both a wrong offset and too few votes, and yields two. The last has
    // the right offset of 256 and fails on its empty basis alone.
    layout.seams = {seam(1, 9, 0, 0), seam(1, 3, 0, 0, 40, "teleport edge", 5), seam(1, 2, 0, 0, 39),
                    seam(1, 2, 256, 0, 40, "")};
    LayoutLink link;
    link.from_map = 9;
    link.to_map = 1;
    // The from map is checked only when the link has a from position, so this flag is what brings
    // out the message about map 9.
    link.has_from = true;
    layout.links = {link};
    const std::vector<MapFootprint> fps = {footprint(1, {{0, 0}}), footprint(2, {{0, 0}}),
                                           footprint(3, {{0, 0}}), footprint(8, {{5, 5}})};
    const Problems expected = {
        "map 8 is in no group",
        "groups a and b overlap on layer 0 (1 chunks)",
        "group c: dz 0 is not 256 x layer 1 (+/- a trim up to 64)",
        "groups a (layer 0, dz 0) and c (layer 1, dz 0) share z and 1 chunks",
        "groups b (layer 0, dz 0) and c (layer 1, dz 0) share z and 1 chunks",
        "group d: dz 0 is not 256 x layer -1 (+/- a trim up to 64)",
        "seam 1/9: a map is not placed",
        "seam 1/3: not on one layer",
        "seam 1/3: group heights differ by 0, the seam says 5",
        "seam 1/2: group offsets differ by 256,0, the seam says 0,0",
        "seam 1/2: only 39 votes",
        "seam 1/2: unknown basis ",
        "link 9 -> 1: a map is not placed",
    };
    // The seams 1/2 join a and b, so their overlap shows only without those seams.
    WorldLayoutFile unjoined = layout;
    // Leaves out both seams between maps 1 and 2, so nothing joins a and b any more.
    unjoined.seams = {seam(1, 9, 0, 0), seam(1, 3, 0, 0, 40, "teleport edge", 5)};
    const Problems unjoined_problems = check_world_layout(unjoined, fps);
    // Stops the test before index 1 is read from a list that is too short.
    ASSERT_GE(unjoined_problems.size(), 2u);
    EXPECT_EQ(unjoined_problems[1], expected[1]);

    Problems got = check_world_layout(layout, fps);
    Problems want = expected;
    // Removes the overlap of a and b, since the full layout joins them by seams.
    want.erase(want.begin() + 1);
    EXPECT_EQ(got, want);
}

// A group passes when dz differs from 256 x layer by at most 64. On layer -1 the target is -256:
// -216 is 40 off and passes, while -191 and -321 are each 65 off and fail.
TEST(LayoutCheck, HeightRuleAllowsATrimOf64) {
    struct Case {
        std::int32_t layer, dz;
        bool passes;
    };
    for (const Case c : {Case{-1, -216, true},
                         {-1, -191, false},
                         {-1, -321, false},
                         {0, 64, true},
                         {0, -64, true},
                         {1, 256 + 65, false},
                         {-64, -64 * 256, true},
                         // 256 x layer beyond 32 bits is compared whole, not wrapped.
                         {10'000'000, 2'147'483'647, false},
                         {-10'000'000, -2'147'483'647 - 1, false}}) {
        WorldLayoutFile layout;
        layout.groups = {group("g", {1}, 0, 0, c.layer, c.dz)};
        // Without footprints no overlap can be reported, so an empty result depends on the height
        // rule alone.
        EXPECT_EQ(check_world_layout(layout, {}).empty(), c.passes) << c.layer << " " << c.dz;
    }
}

TEST(LayoutCheck, SeamJoinedGroupsNeverOverlapButOthersCountDistinctWorldChunks) {
    WorldLayoutFile layout;
    layout.groups = {group("A", {1}), group("B", {2}), group("C", {3}), group("D", {4})};
    // No seam names maps 1 and 3 together; A and C are joined only through B. Their nine shared
    // chunks still go unreported, so joining has to carry over from seam to seam. D has no seam
    // and clashes with all three.
    layout.seams = {seam(1, 2, 0, 0), seam(2, 3, 0, 0)};
    const std::vector<MapFootprint> fps = {square(1, 3), square(2, 3), square(3, 3), square(4, 2)};
    EXPECT_EQ(check_world_layout(layout, fps), (Problems{"groups A and D overlap on layer 0 (4 chunks)",
                                                         "groups B and D overlap on layer 0 (4 chunks)",
                                                         "groups C and D overlap on layer 0 (4 chunks)"}));
}

TEST(LayoutCheck, AnOffsetOffTheChunkGridSpreadsOverTwoColumns) {
    WorldLayoutFile layout;
    layout.groups = {group("fixed", {1}), group("shifted", {2}, 100, 0)};
    const std::vector<MapFootprint> fps = {footprint(1, {{0, 0}, {1, 0}, {2, 0}}), footprint(2, {{0, 0}})};
    // Chunk 0 of "shifted" covers world x 100..611: world chunks 0 and 1.
    EXPECT_EQ(check_world_layout(layout, fps),
              (Problems{"groups fixed and shifted overlap on layer 0 (2 chunks)"}));
    // The left edge has to be rounded down: division that cuts toward zero would put world x -100
    // in chunk 0 and miss chunk -1. Only chunk 0 is shared with "fixed", hence one chunk instead
    // of two.
    layout.groups[1].dx = -100;  // world x -100..411: chunks -1 and 0
    EXPECT_EQ(check_world_layout(layout, fps),
              (Problems{"groups fixed and shifted overlap on layer 0 (1 chunks)"}));
}

TEST(LayoutCheck, GroupsOnOtherLayersClashOnlyWithin255Units) {
    const std::vector<MapFootprint> fps = {footprint(1, {{0, 0}}), footprint(2, {{0, 0}})};
    WorldLayoutFile layout;
    // A dz of 255 is one unit off the target for layer 1, well within the trim, so the height rule
    // stays silent and the clash is the only message.
    layout.groups = {group("low", {1}, 0, 0, 0, 0), group("high", {2}, 0, 0, 1, 255)};
    EXPECT_EQ(check_world_layout(layout, fps),
              (Problems{"groups low (layer 0, dz 0) and high (layer 1, dz 255) share z and 1 chunks"}));
    // At 256 units apart, one full layer step, the same chunks no longer clash.
    layout.groups[1].dz = 256;
    EXPECT_TRUE(check_world_layout(layout, fps).empty());
}

TEST(LayoutCheck, FarLayersAndChunksKeepApart) {
    // Packed into ((layer + 64) << 40) ^ ((cx + 100000) << 20) ^ (cy + 100000), world chunk (1, 1048576)
    // would meet chunk (0, 0) of the same layer, and layers below -64 would shift a negative number.
    const std::vector<MapFootprint> fps = {footprint(1, {{0, 0}}), footprint(2, {{0, 0}}),
                                           footprint(3, {{0, 0}})};
    WorldLayoutFile layout;
    // All three keep the height rule exactly. "deep" and "deeper" cover the same chunk (0, 0), but
    // their heights are 256 apart, just outside the clash range.
    layout.groups = {group("deep", {1}, 0, 0, -65, -65 * 256),
                     group("far", {2}, 512, 1048576 * 512, -65, -65 * 256),
                     group("deeper", {3}, 0, 0, -66, -66 * 256)};
    EXPECT_TRUE(check_world_layout(layout, fps).empty());
    // These are the largest and smallest layers whose 256 x layer still fits in 32 bits. "top" and
    // "bottom" share a chunk, and their height difference of 4,294,967,040 does not fit, so it
    // needs wider arithmetic. The same holds for "edge", where adding a chunk's width to the
    // largest dx would overflow.
    layout.groups = {group("top", {1}, 0, 0, 8'388'607, 2'147'483'392),
                     group("bottom", {2}, 0, 0, -8'388'608, -2'147'483'647 - 1),
                     group("edge", {3}, 2'147'483'647, -2'147'483'647 - 1, 0, 0)};
    EXPECT_TRUE(check_world_layout(layout, fps).empty());
}

TEST(LayoutCheck, SeamAndLinkRulesAndAPassingLayout) {
    const std::vector<MapFootprint> fps = {footprint(1, {{0, 0}}), footprint(2, {{4, 0}})};
    WorldLayoutFile layout;
    layout.groups = {group("one", {1}), group("two", {2}, 512, 0)};
    // The seam's offset must equal the difference between the two group offsets, here 512 - 0.
    layout.seams = {seam(1, 2, 512, 0, 40)};
    LayoutLink anywhere;
    anywhere.from_map = 7;  // no from position: the from map is not checked
    anywhere.to_map = 2;
    layout.links = {anywhere};
    EXPECT_TRUE(check_world_layout(layout, fps).empty());

    // The seam also has a wrong offset, 3 votes and an unknown basis, but a map without a group
    // ends its check after the first message.
    layout.seams = {seam(1, 5, 1, 2, 3, "whatever")};
    // The target map is checked even though the link has no from position.
    layout.links[0].to_map = 6;
    EXPECT_EQ(check_world_layout(layout, fps),
              (Problems{"seam 1/5: a map is not placed", "link 7 -> 6: a map is not placed"}));
}

TEST(LayoutCheck, LongNamesAreCutAtACharacterBoundary) {
    WorldLayoutFile layout;
    std::string name;
    for (int i = 0; i < 300; ++i) name += "\xC3\xA9";  // 600 bytes of 'é'
    // Layer 1 with dz 0 breaks the height rule, which gives a message that starts with the group's
    // name.
    layout.groups = {group(name, {1}, 0, 0, 1, 0)};
    const Problems problems = check_world_layout(layout, {});
    ASSERT_EQ(problems.size(), 1u);
    // "group " is 6 bytes, then the name's two-byte characters: 511 would split one.
    EXPECT_EQ(problems[0].size(), 510u);
    // 504 bytes are 252 whole characters. The name alone uses up the room, so the text that would
    // follow it is cut off as well.
    EXPECT_EQ(problems[0].substr(6), name.substr(0, 504));
}

}  // namespace
}  // namespace vr
