// The generator's first two phases: cell themes with styles, and the interior marks.
#include <gtest/gtest.h>

#include "editor/dresser/dresser_fixture.h"
#include "editor/dresser/generator.h"

namespace vr {
namespace {

using dresser_test::area_of;

// Runs the generator's first two phases on tiny areas and checks what they leave in the context.
// The first phase gives each cell a pointer to a theme, which is the kit's own or, when the area
// has styles, a copy with those styles applied. The fixture runs that phase and keeps its warnings
// and counts, because the context with its copies is gone once the helper returns. The second
// phase marks interior cells, which the tests compare as strings of digits.
class CellThemes : public testing::Test {
protected:
    // Returns one name per cell, row by row, with a dash for a cell that has no theme. The
    // warnings and counts hold the latest run only, so check them before calling this again.
    std::vector<std::string> themes_of(const DresserArea& area) {
        DressContext context(area, kit, 1, {});
        dresser::assign_cell_themes(context);
        warnings = context.result.warnings;
        styled = context.styled_themes.size();
        std::vector<std::string> names;
        for (const KitTheme* theme : context.cell_themes) names.push_back(theme ? theme->name : "-");
        copies = 0;
        // Compares addresses, not contents: a copy keeps its theme's name but lives outside the
        // kit. This counts cells, while styled counts the distinct copies they share.
        for (const KitTheme* theme : context.cell_themes)
            if (theme && theme != &kit.themes.at(theme->name)) ++copies;
        return names;
    }

    TileKit kit = dresser_test::test_kit();
    std::vector<std::string> warnings;
    std::size_t styled = 0;
    std::size_t copies = 0;
};

TEST_F(CellThemes, WithoutStylesCellsUseTheKitsThemes) {
    EXPECT_EQ(themes_of(area_of({"..", ".."})), (std::vector<std::string>{"cave", "cave", "cave", "cave"}));
    EXPECT_EQ(copies, 0u);
    EXPECT_EQ(styled, 0u);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CellThemes, UnknownNamesFallBackAndWarnOnce) {
    // The short second row is padded to three columns, which makes six cells. Five of them take
    // the area's unknown theme, yet it is reported once. The cell with its own known theme is
    // unaffected.
    DresserArea area = area_of({"...", "."}, {}, "forest2");
    area.cells[1].theme = "dungeon";
    EXPECT_EQ(themes_of(area),
              (std::vector<std::string>{"forest", "dungeon", "forest", "forest", "forest", "forest"}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"unknown theme 'forest2', using forest"}));

    // With no theme left to fall back on, the cells get null pointers, shown as dashes.
    kit.themes.clear();
    EXPECT_EQ(themes_of(area_of({".."})), (std::vector<std::string>{"-", "-"}));
    EXPECT_EQ(warnings, (std::vector<std::string>{"unknown theme 'cave', using none"}));
}

TEST_F(CellThemes, StylesMakeOneCopyPerThemeAndWarnForWhatTheKitLacks) {
    // The value is checked before the key: lava with the known value sand complains about the key,
    // while lava with an unknown value complains about the value. A style that cannot be applied
    // leaves the rest in force.
    const struct {
        std::map<std::string, std::string> styles;
        std::vector<std::string> warnings;
    } cases[] = {
        {{{"floor", "sand"}, {"wall", "sand"}}, {"styles: unknown wall 'sand'"}},
        {{{"lava", "sand"}}, {"styles: unknown key 'lava'"}},
        {{{"lava", "nothing"}}, {"styles: unknown lava 'nothing'"}},
        {{{"ledge", "rock"}, {"roof", "bare"}, {"water", "grass"}, {"interior_floor", "small"}}, {}},
    };
    for (const auto& c : cases) {
        DresserArea area = area_of({".."});
        area.styles = c.styles;
        EXPECT_EQ(themes_of(area), (std::vector<std::string>{"cave", "cave"}));
        EXPECT_EQ(warnings, c.warnings);
        // One copy serves both cells, and it is made even when none of the styles could be
        // applied.
        EXPECT_EQ(styled, 1u);
        EXPECT_EQ(copies, 2u);
    }
    DresserArea area = area_of({".."});
    area.styles = {{"floor", "sand"}, {"wall", "sand"}, {"ledge", "rock"}, {"interior_floor", "small"}};
    // Built directly because the helper discards its context, and the copied theme has to be
    // inspected here.
    DressContext context(area, kit, 1, {});
    dresser::assign_cell_themes(context);
    const KitTheme& copy = context.styled_themes.at("cave");
    EXPECT_EQ(copy.floor, "sand");
    EXPECT_EQ(copy.wall, "rock");  // kept: the kit has no wall style sand
    EXPECT_EQ(copy.ledge, "rock");
    EXPECT_EQ(copy.interior_floor, "small");
    // Styles must change the copy only, since the kit's themes are shared with other areas and
    // runs.
    EXPECT_EQ(kit.themes.at("cave").floor, "stone");
}

TEST_F(CellThemes, EachDistinctThemeReportsABadStyle) {
    // Styles are applied once per distinct theme, so two themes give the same warning twice.
    DresserArea area = area_of({".."});
    area.cells[1].theme = "forest";
    area.styles = {{"wall", "nothing"}};
    EXPECT_EQ(themes_of(area), (std::vector<std::string>{"cave", "forest"}));
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"styles: unknown wall 'nothing'", "styles: unknown wall 'nothing'"}));
}

// The interior marks of an area, one digit a cell, rows joined by '|'.
std::string marks_of(const std::vector<std::string>& rows) {
    // An empty kit will do, because the marks depend on the cell kinds alone.
    const TileKit kit;
    const DresserArea area = area_of(rows);
    DressContext context(area, kit, 1, {});
    dresser::mark_interior(context);
    std::string out;
    for (std::int32_t r = 0; r < area.rows; ++r) {
        if (r) out += '|';
        // Marks are single digits from 0 to 2, so adding one to the character 0 gives its text.
        for (std::int32_t c = 0; c < area.columns; ++c)
            out += static_cast<char>('0' + context.interior[context.index(c, r)]);
    }
    return out;
}

TEST(MarkInterior, WallsAndEntrancesCloseRoomsAndPassagesOpenThem) {
    // Mark 1 is an open cell in a closed room. Mark 2 is a wall or + with interior on both sides,
    // so #.#.# gives 01210, while outer walls stay 0. A + closes a room like a wall, but a / lets
    // the outside in, and so #./ has no interior. The pillar in the middle of the ring room also
    // gets 2.
    const struct {
        std::vector<std::string> rows;
        std::string marks;
    } cases[] = {
        {{"###", "#.#", "###"}, "000|010|000"},
        {{"###", "#.+", "###"}, "000|010|000"},
        {{"###", "#./", "###"}, "000|000|000"},
        {{"#####", "#.#.#", "#####"}, "00000|01210|00000"},
        {{"#####", "#.+.#", "#####"}, "00000|01210|00000"},
        {{"...", "~=.", "..."}, "000|000|000"},
        {{"####", "# x#", "####"}, "0000|0000|0000"},
        {{"#####", "#...#", "#.#.#", "#...#", "#####"}, "00000|01110|01210|01110|00000"},
        {{}, ""},
    };
    // The area without rows must give an empty string rather than fail.
    for (const auto& c : cases) EXPECT_EQ(marks_of(c.rows), c.marks) << testing::PrintToString(c.rows);
}

}  // namespace
}  // namespace vr
