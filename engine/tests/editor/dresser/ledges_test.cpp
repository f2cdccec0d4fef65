// Ledges: stacks of wall pieces closing the side of every drop between open cells.
#include <gtest/gtest.h>

#include "editor/dresser/dress.h"
#include "editor/dresser/dresser_fixture.h"

namespace vr {
namespace {

using dresser_test::phases_only;
using dresser_test::with_roles;

// An aggregate with a defaulted comparison, so the cases can list expected ledges in braces and
// compare whole vectors, order included.
struct Ledge {
    std::uint16_t shape;
    std::int32_t x, y, z;
    CellPos cell;

    bool operator==(const Ledge&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable values, not raw bytes,
// when a comparison fails.
void PrintTo(const Ledge& l, std::ostream* os) {
    *os << l.shape << " @" << l.x << "," << l.y << "," << l.z << " cell " << l.cell.column << ","
        << l.cell.row;
}

std::vector<Ledge> ledges(const DressResult& result) {
    std::vector<Ledge> out;
    for (const DressItem& i : with_roles(result, {"ledge"})) out.push_back({i.shape, i.x, i.y, i.z, i.cell});
    return out;
}

// The kit's styles of heights 40 (stone) and 24 (low), or, with `only_forty`, stone alone.
TileKit ledge_kit(bool only_forty) {
    // The kit comes fresh from the file on each call, so cutting its wall list does not reach the
    // other cases.
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    if (only_forty) kit.walls.resize(2);  // stone and brick; brick has no 4-step pieces
    return kit;
}

TEST(PlaceLedges, DropsAreFilledExactlyOrAsFarAsTheyGo) {
    // Heights count in steps of level_z: "5" over "0" at 8 units a step is a drop of 40. Stacks
    // are built from the top down, so a drop of 64 has its 40 piece at z 24 and the 24 piece below
    // it at z 0. A drop of 48 leaves 8 units open under a piece at z 8, which is worth a warning,
    // while 50 would leave 10 and gets no piece.
    const struct {
        const char* name;
        bool only_forty;
        std::int32_t level_z;
        std::vector<std::string> rows;
        std::vector<std::string> heights;
        std::vector<Ledge> ledges;
        std::vector<std::string> warnings;
    } cases[] = {
        {"a drop of 8 is a step", false, 8, {".", "."}, {"1", "0"}, {}, {}},
        {"a drop of 40 on the south edge: one east-west piece",
         false,
         8,
         {".", "."},
         {"5", "0"},
         {{213, 127, 127, 0, {0, 0}}},
         {}},
        {"a drop of 64: the 40 on top, then the 24",
         false,
         8,
         {".", "."},
         {"8", "0"},
         {{213, 127, 127, 24, {0, 0}}, {240, 127, 127, 0, {0, 0}}},
         {}},
        {"a drop of 48 with only 40: one piece and a warning",
         true,
         8,
         {".", "."},
         {"6", "0"},
         {{213, 127, 127, 8, {0, 0}}},
         {"drop at 0,0 only partly filled"}},
        {"a drop of 50 with only 40: nothing made, nothing said", true, 10, {".", "."}, {"5", "0"}, {}, {}},
        {"40 above the west neighbour: one north-south piece in the higher cell",
         false,
         8,
         {".."},
         {"05"},
         {{217, 159, 127, 0, {1, 0}}},
         {}},
        {"stairs on either side never get a ledge", false, 8, {"=.", ".="}, {"05", "50"}, {}, {}},
        {"two cells above the one between them: a stack each, facing it",
         false,
         8,
         {"..."},
         {"505"},
         {{217, 127, 127, 0, {0, 0}}, {217, 287, 127, 0, {2, 0}}},
         {}},
        {"a drop beyond any table is skipped", false, 100000000, {".", "."}, {"z", "0"}, {}, {}},
    };
    // A piece's x and y are its far corner. In cell 0 the south or east edge ends at 127; a piece
    // on the west edge of cell 1 is 32 units wide and ends at 128 + 31 = 159, and in cell 2 at 256
    // + 31 = 287.
    for (const auto& c : cases) {
        DresserArea area = dresser_test::area_of(c.rows, c.heights, "hall");
        area.level_z = c.level_z;
        const DressResult result = dress_area(area, ledge_kit(c.only_forty), 1, phases_only);
        EXPECT_EQ(ledges(result), c.ledges) << c.name;
        EXPECT_EQ(result.warnings, c.warnings) << c.name;
    }
}

TEST(PlaceLedges, AStyleOfNoHeightNeverFills) {
    for (const std::int32_t height : {0, -40}) {
        TileKit kit = dresser_test::test_kit("phases_kit.json");
        // Only the changed style is left, so no other one can fill the drop in its place.
        kit.walls.resize(1);
        // A piece of height 0 or less would never bring the stack nearer to the bottom of the
        // drop, so such a style must not be used at all.
        kit.walls[0].height = height;
        const DressResult result =
            dress_area(dresser_test::area_of({".", "."}, {"5", "0"}, "hall"), kit, 1, phases_only);
        EXPECT_TRUE(ledges(result).empty()) << height;
        EXPECT_TRUE(result.warnings.empty()) << height;
    }
}

}  // namespace
}  // namespace vr
