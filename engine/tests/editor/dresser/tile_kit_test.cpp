// The kit's roles and lookups.
#include <gtest/gtest.h>

#include "editor/dresser/dresser_fixture.h"
#include "editor/dresser/tile_kit.h"

namespace vr {
namespace {

// Pins down the text names of piece roles, the lookups of a tile kit and the default values of its
// records. Role names must map to numbers and back without loss, and unknown input on either side
// ends at "none". Themes are looked up loosely, with several fallbacks, while floors, walls and
// prefabs need their exact id. The kits are either built in memory from a few theme names or read
// through the shared fixture.
TEST(TileKitRoles, NamesAndTextsMapBothWays) {
    EXPECT_EQ(role_name(PieceRole::effect), "effect");
    EXPECT_EQ(role_name(static_cast<PieceRole>(21)), "none");
    EXPECT_EQ(role_name(static_cast<PieceRole>(255)), "none");
    for (const char* text : {"Floor", "", "decorations", "Wall"})
        EXPECT_EQ(role_from_name(text), PieceRole::none) << text;
    EXPECT_EQ(role_from_name("egg"), PieceRole::egg);
    EXPECT_EQ(static_cast<int>(role_from_name("egg")), 18);
    EXPECT_EQ(role_from_name("decoration"), PieceRole::decoration);
    for (int n = 0; n <= 20; ++n)
        EXPECT_EQ(role_from_name(role_name(static_cast<PieceRole>(n))), static_cast<PieceRole>(n)) << n;
}

// Themes are held under their name as the key, so the order of the arguments does not matter to
// the lookups.
TileKit kit_with_themes(std::initializer_list<const char*> names) {
    TileKit kit;
    for (const char* name : names) kit.themes[name].name = name;
    return kit;
}

// The fallbacks in turn: the exact name, a theme whose name lies in the asked text, a theme whose
// name contains the asked text, and at last the first theme by name.
TEST(TileKitLookups, ThemesFallBackInTheirOrder) {
    const TileKit kit = kit_with_themes({"cave", "dungeon", "forest"});
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {{"dungeon", "dungeon"},
                 {"dungeon_deep", "dungeon"},
                 {"for", "forest"},
                 {"swamp", "cave"},
                 {"", "cave"}};
    for (const auto& c : cases) {
        const KitTheme* theme = kit.find_theme(c.asked);
        ASSERT_NE(theme, nullptr) << c.asked;
        EXPECT_EQ(theme->name, c.found) << c.asked;
    }
    // Crypt wins although it was added last: first means first in sorted order.
    EXPECT_EQ(kit_with_themes({"dungeon", "crypt"}).find_theme("swamp")->name, "crypt");
    // An empty kit is the case that gives a null pointer, so callers must check for it.
    EXPECT_EQ(TileKit{}.find_theme("cave"), nullptr);
    EXPECT_EQ(TileKit{}.find_theme(""), nullptr);
    // A nameless theme sorts first and lies in every name.
    const TileKit nameless = kit_with_themes({"", "cave", "forest"});
    EXPECT_EQ(nameless.find_theme("swamp")->name, "");
    // The exact match is tried first, otherwise the nameless theme would win here too.
    EXPECT_EQ(nameless.find_theme("forest")->name, "forest");
}

TEST(TileKitLookups, IdsFindTheFirstRecordInFileOrder) {
    const TileKit kit = dresser_test::test_kit();
    const KitFloor* sand = kit.find_floor("sand");
    ASSERT_NE(sand, nullptr);
    EXPECT_EQ(sand->label, "Sand");
    // Compares addresses, so it tells which record was found. The pointer leads into the kit's own
    // list and lasts only as long as that list is unchanged.
    EXPECT_EQ(sand, &kit.floors[0]);
    // Unlike themes, an id matches neither by a part of it nor by a longer text.
    EXPECT_EQ(kit.find_floor("san"), nullptr);
    EXPECT_EQ(kit.find_floor("sandy"), nullptr);
    ASSERT_NE(kit.find_wall("rock"), nullptr);
    // Floors and walls are searched apart, so a floor's id is unknown among the walls.
    EXPECT_EQ(kit.find_wall("sand"), nullptr);
    ASSERT_NE(kit.find_prefab("altar"), nullptr);
    EXPECT_EQ(kit.find_prefab("Altar"), nullptr);
}

TEST(TileKitLookups, DefaultsOfTheRecords) {
    const KitWall wall;
    EXPECT_EQ(wall.height, 40);
    EXPECT_EQ(wall.door_ew, (KitPiece{0, 0, 1.0}));
    EXPECT_EQ(wall.door_ns, (KitPiece{0, 0, 1.0}));
    for (std::size_t n = 0; n < wall_lengths; ++n) EXPECT_TRUE(wall.ew[n].empty() && wall.ns[n].empty());
    EXPECT_EQ(KitTheme{}.scatter, 0.05);
    EXPECT_EQ(KitFloor{}.kind, "floor");
    EXPECT_EQ(KitFloor{}.footprint, 128);
    EXPECT_EQ(TileKit{}.version, 1);
    EXPECT_EQ(TileKit{}.cell, 128);
}

}  // namespace
}  // namespace vr
