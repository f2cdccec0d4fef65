/*
 * Checks the generic debug menu apart from any real page: selection, scrolling, typed numbers,
 * page stacking, mouse areas, colours and row height. Each menu test builds rows by hand, wraps
 * them in a page and feeds keys, wheel steps or clicks directly to the gump. It then reads the
 * gump's public state, such as selection, scroll, typed text and the closed flag. Closing only
 * sets that flag here, so a test can go on using the same gump.
 */
#include "debug/debug_menu.h"

#include <gtest/gtest.h>

#include "debug_fixture.h"
#include "gamedata/font.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"

namespace vr {
namespace {

using test::DebugGame;

DebugRow sep(const char* label) {
    DebugRow r;
    r.label = label;
    r.separator = true;
    return r;
}

// Such a row has no value text and no setter, which makes it selectable but deaf to the arrows; a
// test that needs those adds them to the returned row.
DebugRow plain(const char* label, std::function<void(std::int32_t)> act = nullptr) {
    DebugRow r;
    r.label = label;
    r.act = std::move(act);
    return r;
}

class DebugMenu : public DebugGame {
protected:
    DebugMenuGump& open(std::vector<DebugRow> rows) {
        // The page's function holds its own copy of the rows, so the menu can ask for them again
        // after the caller's vector is gone. The world owns the gump, and the returned reference
        // is good only as long as the gump stays in its list.
        world.gumps.add(std::make_unique<DebugMenuGump>(world, world, DebugPage{"Test", [rows] { return rows; }}));
        return *tools.find_menu();
    }
};

TEST_F(DebugMenu, SelectionSkipsHeadingsWrapsAndLandsOnEndRows) {
    DebugMenuGump& m = open({sep("A"), plain("a1"), plain("a2"), sep("B"), plain("b1"), sep("C")});
    EXPECT_EQ(m.selection, 1) << "the first selectable row";
    struct Step {
        std::int32_t key;
        std::int32_t selection;
    };
    // Rows 0, 3 and 5 are headings. Up from 1 passes 0 and 5 and lands on 4, Down from 4 wraps
    // back to 1, and Down from 2 skips 3. End does stop on heading 5, while Home goes to the first
    // selectable row, 1.
    for (const Step& s : {Step{kKeyUp, 4}, Step{kKeyDown, 1}, Step{kKeyDown, 2}, Step{kKeyDown, 4}, Step{kKeyEnd, 5},
                          Step{kKeyHome, 1}, Step{kKeyPageDown, 4}, Step{kKeyPageUp, 1}}) {
        m.key_down(s.key, 0);
        EXPECT_EQ(m.selection, s.selection) << "key " << s.key;
    }
    m.key_down(kKeyEnd, 0);
    m.key_down(kKeyEnter, 0);
    EXPECT_FALSE(m.closed) << "Enter on a heading does nothing";
}

TEST_F(DebugMenu, APageOfHeadingsOnlyKeepsItsSelection) {
    DebugMenuGump& m = open({sep("A"), sep("B")});
    // With nothing selectable, the search for the next row has to give up after going round once
    // and not loop for ever.
    m.key_down(kKeyUp, 0);
    m.key_down(kKeyEnter, 0);
    EXPECT_EQ(m.selection, 0);
    EXPECT_FALSE(m.closed);
}

TEST_F(DebugMenu, TypedNumbersGoToTheSetterWithinSixCharacters) {
    std::int32_t got = 0;
    DebugRow row = plain("number");
    row.text = [] { return std::string("5"); };
    row.set = [&](std::int32_t v) { got = v; };
    DebugMenuGump& m = open({row, plain("other")});
    for (std::int32_t k : {'-', '1', '2'}) m.key_down(k, 0);
    EXPECT_EQ(m.typed, "-12");
    m.key_down(kKeyEnter, 0);
    EXPECT_EQ(got, -12);
    // Enter has emptied the typed text, so this number starts afresh; the 7 and the 8 go beyond
    // six characters and are dropped.
    for (std::int32_t k : {'1', '2', '3', '4', '5', '6', '7', '8'}) m.key_down(k, 0);
    EXPECT_EQ(m.typed, "123456");
    m.key_down(kKeyEscape, 0);
    EXPECT_TRUE(m.closed);
    // Reopens the gump by hand and preloads three characters, so the next three Backspaces just
    // empty the text.
    m.closed = false;
    m.typed = "-12";
    for (int i = 0; i < 3; ++i) m.key_down(kKeyBackspace, 0);
    EXPECT_TRUE(m.typed.empty());
    EXPECT_FALSE(m.closed);
    m.key_down(kKeyBackspace, 0);
    EXPECT_TRUE(m.closed) << "the fourth goes back, off the root page";
}

TEST_F(DebugMenu, ArrowsNeedAValueAndEnterRunsTheAction) {
    int runs = 0;
    // Enter passes 0 to the action. Any other argument would add 100, so a stray arrow call shows
    // up in the count.
    DebugMenuGump& m = open({plain("action", [&](std::int32_t d) { runs += d == 0 ? 1 : 100; })});
    m.key_down(kKeyLeft, 0);
    m.key_down(kKeyRight, 0);
    EXPECT_EQ(runs, 0);
    m.key_down(kKeyEnter, 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(DebugMenu, EscReturnsToTheRowThatOpenedThePageAndTheTitleTells) {
    DebugMenuGump& m = open({plain("a"), plain("b"), plain("c")});
    m.key_down(kKeyDown, 0);
    // Pushed while row 1 is selected; that row has to come back when the page is left.
    m.push_page(DebugPage{"Deeper", [] { return std::vector<DebugRow>{plain("x")}; }});
    EXPECT_EQ(m.pages.size(), 2u);
    m.key_down(kKeyEscape, 0);
    EXPECT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(m.selection, 1);
    m.key_down(kKeyEscape, 0);
    EXPECT_TRUE(m.closed);
}

TEST_F(DebugMenu, TheWheelStopsAtTheTopAndPullsTheSelectionAlong) {
    const std::vector<DebugRow> rows(40, plain("row"));
    DebugMenuGump& m = open(rows);
    const std::int32_t v = m.visible_rows();
    ASSERT_LT(v, 40);
    m.wheel(1);
    EXPECT_EQ(m.scroll, 0);
    // One wheel step moves three rows. Row 0 leaves the view, so the selection is pulled to row 3.
    m.wheel(-1);
    EXPECT_EQ(m.scroll, 3);
    EXPECT_EQ(m.selection, 3) << "the selection follows the view's top edge";
    m.key_down(kKeyEnd, 0);
    EXPECT_EQ(m.scroll, 40 - v);
    // From the bottom, three rows up puts the last visible row at 36, and the selection drops from
    // 39 to it.
    m.wheel(1);
    EXPECT_EQ(m.selection, m.scroll + v - 1) << "and its bottom edge";
}

TEST_F(DebugMenu, ClicksPickTheArrowAreasAndAPressOutsideCloses) {
    std::int32_t last = 9;
    DebugRow row = plain("value", [&](std::int32_t d) { last = d; });
    row.text = [] { return std::string("v"); };
    DebugMenuGump& m = open({row});
    const std::int32_t y = DebugMenuGump::title_height + 1;
    struct Case {
        std::int32_t x, delta;
    };
    // A click on the right part of a row acts like an arrow: 50 pixels from the edge gives -1 and
    // 10 pixels gives 1, while elsewhere it acts like Enter with 0.
    for (const Case& c : {Case{10, 0}, Case{m.w - 50, -1}, Case{m.w - 10, 1}}) {
        m.mouse_down(kButtonLeft, c.x, y);
        EXPECT_EQ(last, c.delta) << c.x;
    }
    m.mouse_down(kButtonLeft, 2, 2);
    EXPECT_FALSE(m.closed) << "the title bar takes the press";
    m.mouse_down(kButtonLeft, -5, 50);
    EXPECT_TRUE(m.closed);
}

TEST(DebugMenuColours, NearestEntryWithLowerIndexOnTies) {
    PaletteColours p{};
    p[0] = {40, 28, 16};  // never chosen: entry 0 is left out
    p[5] = {41, 28, 16};
    p[9] = {39, 28, 16};
    // Entries 5 and 9 both differ by 1 in red, so the lower index wins. Entry 3 then matches
    // exactly and beats both.
    EXPECT_EQ(nearest_menu_colour(p, 40, 28, 16), 5);
    p[3] = {40, 28, 16};
    EXPECT_EQ(nearest_menu_colour(p, 40, 28, 16), 3);
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// A menu font without glyph height would make a row 0 pixels high; a row is at least 1 high.
TEST_F(DebugMenu, AFontWithoutHeightStillGivesRows) {
    // Static, so the address handed to the font stays valid after the test body ends.
    static const Shape no_glyphs;
    ASSERT_FALSE(world.fonts.empty());
    std::vector<Font> fonts(world.fonts.begin(), world.fonts.end());
    fonts[0].init(&no_glyphs, 0);
    world.fonts = fonts;
    ASSERT_LT(world.font(0).height() + world.font(0).line_adjustment() + 1, 1);
    DebugMenuGump& m = open({plain("a"), plain("b")});
    EXPECT_EQ(m.row_height(), 1);
    EXPECT_EQ(m.visible_rows(), 156);
    Surface8 s(320, 200);
    m.paint(s);
    // With rows one pixel high, each pixel down is another row, and y 17 falls on the second.
    m.mouse_move(20, 17);
    EXPECT_EQ(m.selection, 1);
}

}  // namespace
}  // namespace vr
