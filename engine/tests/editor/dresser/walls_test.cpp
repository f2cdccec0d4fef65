// Walls, doors and posts: wall lines on the 32-unit steps of the cells' centre lines.
#include <gtest/gtest.h>

#include "editor/dresser/dress.h"
#include "editor/dresser/dresser_fixture.h"

namespace vr {
namespace {

using dresser_test::area_of;
using dresser_test::phases_only;
using dresser_test::with_roles;

// What a wall-pass item is, in a form a table can hold.
struct Piece {
    std::string role;
    std::uint16_t shape;
    // The point is the last unit of the piece's last step along its line, and step n ends at 32 *
    // n + 31. The centre of cell c falls on step 4 * c + 1, so a post in cell 1 stands at 191 and
    // one in cell 4 at 575.
    std::int32_t x, y, z;

    bool operator==(const Piece&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Piece's namespace for
// failed comparisons to print readable pieces.
void PrintTo(const Piece& p, std::ostream* os) {
    *os << p.role << " " << p.shape << " @" << p.x << "," << p.y << "," << p.z;
}

std::vector<Piece> wall_pieces(const DressResult& result) {
    std::vector<Piece> pieces;
    // Other roles are left out. The lists are later compared element by element, so the order of
    // the pieces counts as well as their places.
    for (const DressItem& i : with_roles(result, {"post", "wall", "jamb", "door"}))
        pieces.push_back({i.role, i.shape, i.x, i.y, i.z});
    return pieces;
}

DressResult dress(const std::vector<std::string>& rows, const TileKit& kit,
                  const std::vector<std::string>& heights = {}, const std::string& theme = "hall") {
    return dress_area(area_of(rows, heights, theme), kit, 1, phases_only);
}

// In the straight wall the posts take steps 5 and 17, which leaves steps 6 to 16, eleven in all.
// Pieces of 4, 4 and 3 steps end on steps 9, 13 and 16, hence 319, 447 and 543.
TEST(PlaceWalls, WallLinesPostsDoorsAndJambs) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    const struct {
        const char* name;
        std::vector<std::string> rows;
        // A cell of height 1 lifts its pieces by 8 units. In the stepped wall cells 3 and 4 are
        // raised, so the run is cut before step 12: steps 6 to 11 give 4 + 2 at z 0, steps 12 to
        // 16 give 4 + 1 at z 8.
        std::vector<std::string> heights;
        // A door in cell 3, which covers steps 12 to 15, has its line jamb on step 12 (415), the
        // door itself on steps 13 to 16 (543) and the far jamb on step 17 (575), where cell 4
        // would have its post. The passage leaves steps 12 to 16 open.
        std::vector<Piece> pieces;
        // Doors and passages both count as entrances, even a door that stands in no wall line and
        // places no piece.
        std::vector<CellPos> entrances;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a straight wall: posts at its ends, pieces of 4, 4 and 3 steps between",
         {"......", "......", ".####.", "......"},
         {},
         {{"post", 218, 191, 319, 0},
          {"post", 218, 575, 319, 0},
          {"wall", 213, 319, 319, 0},
          {"wall", 213, 447, 319, 0},
          {"wall", 212, 543, 319, 0}},
         {},
         {}},
        {"a lone wall cell: a post alone", {"...", ".#.", "..."}, {}, {{"post", 218, 191, 191, 0}}, {}, {}},
        {"an L: posts at the corner and both ends",
         {"#..", "#..", "##."},
         {},
         {{"post", 218, 63, 63, 0},
          {"post", 218, 63, 319, 0},
          {"post", 218, 191, 319, 0},
          {"wall", 212, 159, 319, 0},
          {"wall", 217, 63, 191, 0},
          {"wall", 216, 63, 287, 0}},
         {},
         {}},
        {"a crossing: a post where the walls cross and at the four ends",
         {".#.", "###", ".#."},
         {},
         {{"post", 218, 191, 63, 0},
          {"post", 218, 63, 191, 0},
          {"post", 218, 191, 191, 0},
          {"post", 218, 319, 191, 0},
          {"post", 218, 191, 319, 0},
          {"wall", 212, 159, 191, 0},
          {"wall", 212, 287, 191, 0},
          {"wall", 216, 191, 159, 0},
          {"wall", 216, 191, 287, 0}},
         {},
         {}},
        {"a door in a wall: a line jamb before it, a jamb post beyond it, no post in its cell",
         {"......", "......", ".##+##", "......"},
         {},
         {{"post", 218, 191, 319, 0},
          {"jamb", 219, 575, 319, 0},
          {"post", 218, 703, 319, 0},
          {"wall", 213, 319, 319, 0},
          {"wall", 211, 383, 319, 0},
          {"jamb", 219, 415, 319, 0},
          {"door", 220, 543, 319, 0},
          {"wall", 212, 671, 319, 0}},
         {{3, 2}},
         {}},
        {"a door at the wall's end: the line places the far jamb",
         {"....", "....", ".##+", "...."},
         {},
         {{"post", 218, 191, 319, 0},
          {"wall", 213, 319, 319, 0},
          {"wall", 211, 383, 319, 0},
          {"jamb", 219, 415, 319, 0},
          {"door", 220, 543, 319, 0},
          {"jamb", 219, 575, 319, 0}},
         {{3, 2}},
         {"door at 3,2 has no wall on its far side"}},
        {"a passage: no door and no jambs, posts on both sides",
         {"......", "......", ".##/##", "......"},
         {},
         {{"post", 218, 191, 319, 0},
          {"post", 218, 319, 319, 0},
          {"post", 218, 575, 319, 0},
          {"post", 218, 703, 319, 0},
          {"wall", 212, 287, 319, 0},
          {"wall", 211, 383, 319, 0},
          {"wall", 212, 671, 319, 0}},
         {{3, 2}},
         {}},
        {"an entrance with no wall beside it",
         {"...", ".+.", "..."},
         {},
         {},
         {{1, 1}},
         {"door at 1,1 is not in a wall line"}},
        {"a wall stepping up halfway: two runs cut at the cells' boundary",
         {"......", "......", ".####.", "......"},
         {"", "", "000110"},
         {{"post", 218, 191, 319, 0},
          {"post", 218, 575, 319, 8},
          {"wall", 213, 319, 319, 0},
          {"wall", 211, 383, 319, 0},
          {"wall", 213, 511, 319, 8},
          {"wall", 210, 543, 319, 8}},
         {},
         {}},
    };
    for (const auto& c : cases) {
        const DressResult result = dress(c.rows, kit, c.heights);
        EXPECT_EQ(wall_pieces(result), c.pieces) << c.name;
        EXPECT_EQ(result.entrances, c.entrances) << c.name;
        EXPECT_EQ(result.warnings, c.warnings) << c.name;
    }
}

TEST(PlaceWalls, TwoDoorsSideBySideShareAJambStep) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    // Doors that block nothing, so that the first door's long piece may reach over the line jamb.
    kit.shapes.at(220).tflags = 0;
    // Cells 3 and 4 make one opening of steps 12 to 20, before the jamb post on step 21. Jambs
    // take steps 12 and 16, so only three steps lie between them: the first four-step door ends on
    // step 15 (511) and covers step 12 too. The second has steps 17 to 20 to itself (671).
    const DressResult result = dress({"........", "........", ".##++##.", "........"}, kit);
    const std::vector<Piece> expected = {{"post", 218, 191, 319, 0}, {"jamb", 219, 703, 319, 0},
                                         {"post", 218, 831, 319, 0}, {"wall", 213, 319, 319, 0},
                                         {"wall", 211, 383, 319, 0}, {"jamb", 219, 415, 319, 0},
                                         {"door", 220, 511, 319, 0}, {"jamb", 219, 543, 319, 0},
                                         {"door", 220, 671, 319, 0}, {"wall", 212, 799, 319, 0}};
    EXPECT_EQ(wall_pieces(result), expected);
    EXPECT_EQ(result.entrances, (std::vector<CellPos>{{3, 2}, {4, 2}}));
    EXPECT_TRUE(result.warnings.empty()) << testing::PrintToString(result.warnings);
}

TEST(PlaceWalls, ShortStylesRepeatBorrowOrLeaveTheLineEmpty) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    // The cell's style lacks 4-step pieces: a style of its height lends them before its own 3-step ones.
    const DressResult borrowed = dress({".....", ".###.", "....."}, kit, {}, "brickhall");
    // Three cells leave seven steps between the posts: the lent 4-step piece 213 comes first, then
    // the style's own 3-step piece 232.
    const std::vector<DressItem> walls = with_roles(borrowed, {"wall"});
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0].shape, 213);
    EXPECT_EQ(walls[1].shape, 232);

    TileKit ones = kit;
    // The lists are indexed by length in steps, so starting at 2 spares the single-step pieces.
    // Cutting the kit to one style then removes the styles that could lend longer ones.
    for (std::size_t length = 2; length < wall_lengths; ++length) ones.walls[0].ew[length].clear();
    ones.walls.resize(1);
    ones.walls[0].ew[1] = {{210, 0, 1.0}, {210, 1, 1.0}};
    const DressResult single = dress({"......", "......", ".####.", "......"}, ones);
    const std::vector<DressItem> steps = with_roles(single, {"wall"});
    ASSERT_EQ(steps.size(), 11u);
    for (std::size_t n = 0; n < steps.size(); ++n)
        EXPECT_EQ(steps[n].x, 32 * static_cast<std::int32_t>(6 + n) + 31);
    // The repeat rule makes a run of eleven all of one frame very unlikely.
    std::size_t changes = 0;
    // Eleven steps have ten neighbouring pairs, and at least half of them must differ in frame.
    for (std::size_t n = 1; n < steps.size(); ++n) changes += steps[n].frame != steps[n - 1].frame;
    EXPECT_GE(changes, 5u);

    TileKit bare = kit;
    bare.walls = {kit.walls[3]};  // empty lists, no posts
    const DressResult empty = dress({"......", "......", ".####.", "......"}, bare);
    EXPECT_TRUE(wall_pieces(empty).empty());
    EXPECT_TRUE(empty.warnings.empty());
}

TEST(PlaceWalls, AKitWithoutWallStylesStillPlacesDoorsOfTheDefaultShapes) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    kit.walls.clear();
    const DressResult result = dress({".#.", ".+.", ".#."}, kit);
    // The line runs along y here. The door cell covers steps 4 to 7, and the door still ends on
    // step 8 (287), one step on, just as it does after a line jamb, though this kit gives no jambs
    // or posts.
    EXPECT_EQ(wall_pieces(result), (std::vector<Piece>{{"door", 68, 191, 287, 0}}));
}

}  // namespace
}  // namespace vr
