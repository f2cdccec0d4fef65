#include "gamedata/text_layout.h"

#include "gamedata/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vr {
namespace {

using Lines = std::vector<std::string>;

// Every byte of a font without a shape is 7 pixels wide, which keeps the widths below easy to follow.
struct LineCase {
    const char* text;
    std::int32_t max_width;
    Lines lines;
};

TEST(TextLayout, BreaksLinesAtBlanksControlsAndWideWords) {
    Font plain;
    plain.init(nullptr, 0);
    const LineCase cases[] = {
        {"a b", 100, {"a b"}},
        {"a  b", 100, {"a  b"}},  // inner blanks are kept
        {" a", 100, {"a"}},       // a leading blank is dropped
        {"a\tb%c^d\re", 200, {"a    b    c d e"}},
        {"\t%^b", 100, {"b"}},  // blanks at the start of a line count for nothing
        {"a\n\nb", 100, {"a", "", "b"}},
        {"one~two", 100, {"one", "two"}},
        {"a bcd", 21, {"a", "bcd"}},  // the blank before a wrapped word goes
        {"a \nb", 100, {"a ", "b"}},  // a blank before a newline stays
        {"abcdefgh", 21, {"abc", "def", "gh"}},
        {"xy z", 3, {"x", "y", "z"}},  // a byte wider than the line still makes a line
        {"ab cdefgh ij", 28, {"ab", "cdef", "gh", "ij"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto pages = layout_text(plain, c.text, c.max_width, 0, true);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].lines, c.lines);
        EXPECT_EQ(pages[0].length, static_cast<std::int32_t>(std::string(c.text).size()));
    }
}

TEST(TextLayout, StarStartsAPageOrEndsALine) {
    Font plain;
    plain.init(nullptr, 0);
    auto pages = layout_text(plain, "one*two", 100, 0, true);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines, Lines{"one"});
    EXPECT_EQ(pages[0].length, 4);
    EXPECT_EQ(pages[1].lines, Lines{"two"});
    EXPECT_EQ(pages[1].length, 3);

    pages = layout_text(plain, "one*two", 100, 0, false);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines, (Lines{"one", "two"}));

    pages = layout_text(plain, "one*", 100, 0, true);  // an empty page at the end goes
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].length, 4);
}

TEST(TextLayout, EmptyTextGivesOneEmptyPage) {
    Font plain;
    plain.init(nullptr, 0);
    auto pages = layout_text(plain, "", 100, 0, true);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].lines.empty());
    EXPECT_EQ(pages[0].length, 0);
    EXPECT_EQ(pages[0].width, 0);
    EXPECT_EQ(pages[0].height, 0);
}

TEST(Font, WithoutAShapeMeasuresSevenPerByteAndDrawsNothing) {
    Font plain;
    plain.init(nullptr, 3);
    EXPECT_EQ(plain.text_width("abc"), 21);
    EXPECT_EQ(plain.text_width(""), 0);
    EXPECT_EQ(plain.line_adjustment(), 0);
    Surface8 s(4, 4);
    EXPECT_EQ(plain.draw_text(s, 2, 2, "abc"), 2);
    EXPECT_EQ(std::vector<std::uint8_t>(s.pixels().begin(), s.pixels().end()),
              std::vector<std::uint8_t>(16, 0));
}

}  // namespace
}  // namespace vr
