/*
 * Checks the debug page that shows and edits bit fields of the usecode globals, and the search
 * that finds which fields a critical path reads. Most tests drive the open page by keys through
 * the fixture, then compare three views of one state: the tools' offset and width, the stored bits
 * read back from the world, and the text of the value row. Critical paths are given as inline
 * JSON, loaded into the tools and followed by a refresh. Within a test, key presses build on one
 * another, so their order matters.
 */
#include <gtest/gtest.h>

#include "debug/debug_crit_globals.h"
#include "debug_page_fixture.h"

namespace vr {
namespace {

using Pairs = std::set<std::pair<std::int32_t, std::int32_t>>;

// A parse failure is reported with its error text but does not stop the test, because EXPECT_TRUE
// is not fatal; the caller then gets the path as parse left it.
CritPath path_of(const std::string& text) {
    CritPath path;
    std::string error;
    EXPECT_TRUE(path.parse(text, error)) << error;
    return path;
}

// Opens the page in the constructor, so a test body starts with the menu in place and the offset
// and width at their defaults, 89 and 1.
class GlobalsPage : public test::DebugPageGame {
protected:
    GlobalsPage() { open(tools.globals_page()); }
    // Reads the stored bits straight from the world, so a test can tell a wrong write from a row
    // that merely shows the wrong text.
    std::uint32_t global(std::uint32_t offset, std::uint32_t width) const {
        return world.usecode.get_globals(offset, width);
    }
    // Loads the path into the tools and shows the page afresh.
    void use_path(const std::string& text) {
        // The path goes in before the refresh, so the rows rebuilt by it list the new path's
        // globals.
        tools.crit_path = path_of(text);
        menu->refresh();
    }
};

TEST(CritPathGlobals, EachGlobalReadAnywhereIsListedOnce) {
    struct Case {
        const char* what;
        const char* path;
        Pairs expected;
    };
    // The expected values are sets of (offset, width) pairs, so 58, [58, 1] and [58, 0] have to
    // fold into the single pair (58, 1), while [-3, 40] must come through without clamping.
    const Case cases[] = {
        {"no data", R"({"steps": []})", {}},
        {"a width below 2 counts as 1",
         R"({"steps": [{"id": "a", "done_when": {"global": 58}}, {"id": "b", "done_when": {"global": [58, 1]}},
                       {"id": "c", "done_when": {"global": [58, 0]}}]})",
         {{58, 1}}},
        {"nested under all, any and not, and in links",
         R"({"steps": [{"id": "a", "done_when": {"all": [{"global": [112, 4]}, {"not": {"any": [{"global": [7, 2]}]}}]}}],
             "links": [{"from_map": 3, "to_map": 4, "condition": {"global": [5, 3]}}]})",
         {{5, 3}, {7, 2}, {112, 4}}},
        {"out of bounds kept as read", R"({"steps": [{"id": "a", "done_when": {"global": [-3, 40]}}]})", {{-3, 40}}},
    };
    for (const Case& c : cases) EXPECT_EQ(crit_path_globals(path_of(c.path)), c.expected) << c.what;
}

TEST_F(GlobalsPage, RowsReadAndWriteTheGlobalAtTheOffsetAndWidth) {
    EXPECT_EQ(menu->pages.back().title, "Global flags (usecode G[offset:width])");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Offset (bit position)", "Width (bits)",
                                                  "Value (Left/Right or digits + Enter sets)", "Print to the log",
                                                  "Flags the critical path reads (Enter selects)"}));
    EXPECT_EQ(value("Offset (bit position)"), "89");
    EXPECT_EQ(value("Width (bits)"), "1");

    struct Case {
        const char* what;
        const char* row;
        std::int32_t key;
        const char* digits;
        std::int32_t offset, width;
        std::uint32_t global;  // G[offset:width] afterwards
    };
    // These cases are a sequence on one page: each starts from the offset, width and bits the one
    // before left. Typing 300 at width 8 keeps 300 - 256 = 44, and Right then gives 45. Widening
    // to 16 still reads 45 because the eight bits above are 0. Moving or inserting a case changes
    // the expected values after it.
    const Case cases[] = {
        {"a 1-bit flag set", "Value", kKeyEnter, "1", 89, 1, 1},
        {"a typed number below 1 writes 0", "Value", kKeyEnter, "-5", 89, 1, 0},
        {"set again", "Value", kKeyEnter, "1", 89, 1, 1},
        {"Right on 1 writes 2: the low bit 0", "Value", kKeyRight, "", 89, 1, 0},
        {"Left at 0 writes 0", "Value", kKeyLeft, "", 89, 1, 0},
        {"offset typed beyond the last bit", "Offset", kKeyEnter, "5000", 4095, 1, 0},
        {"offset typed", "Offset", kKeyEnter, "200", 200, 1, 0},
        {"width 0 is 1", "Width", kKeyEnter, "0", 200, 1, 0},
        {"width typed", "Width", kKeyEnter, "8", 200, 8, 0},
        {"300 wraps to its low 8 bits", "Value", kKeyEnter, "300", 200, 8, 44},
        {"Right adds one", "Value", kKeyRight, "", 200, 8, 45},
        {"width typed above 16", "Width", kKeyEnter, "99", 200, 16, 45},
        {"width Right at 16", "Width", kKeyRight, "", 200, 16, 45},
    };
    for (const Case& c : cases) {
        // press matches the beginning of a label, so the short row names are enough here; value
        // further down needs the whole label and answers "?" when no such row has text.
        press(c.row, c.key, c.digits);
        EXPECT_EQ(tools.global_offset, c.offset) << c.what;
        EXPECT_EQ(tools.global_width, c.width) << c.what;
        EXPECT_EQ(global(static_cast<std::uint32_t>(c.offset), static_cast<std::uint32_t>(c.width)), c.global) << c.what;
        EXPECT_EQ(value("Value (Left/Right or digits + Enter sets)"), std::to_string(c.global)) << c.what;
    }
}

TEST_F(GlobalsPage, PrintWritesTheGlobalToTheLog) {
    world.usecode.set_globals(89, 1, 1);
    const std::string log = press("Print to the log", kKeyEnter);
    EXPECT_NE(log.find("debug: G[89:1] = 1\n"), std::string::npos) << log;
    EXPECT_EQ(tools.status_text, "G[89:1] = 1");
    EXPECT_EQ(tools.status_frames, 90);
    EXPECT_FALSE(menu->closed);
}

TEST_F(GlobalsPage, EnterOnACritPathGlobalSelectsItForChange) {
    use_path(R"({"steps": [{"id": "a", "done_when": {"global": [112, 4]}}, {"id": "b", "done_when": {"global": 58}}],
                 "links": [{"from_map": 3, "to_map": 4, "condition": {"global": [58, 1]}}]})");
    world.usecode.set_globals(112, 4, 9);
    const std::vector<std::string> l = labels();
    // Skips the five fixed rows. The rest are sorted by offset, so 58 comes before 112 although
    // the path reads 112 first, and the step's 58 and the link's [58, 1] share one row.
    EXPECT_EQ(std::vector<std::string>(l.begin() + 5, l.end()), (std::vector<std::string>{"G[58:1]", "G[112:4]"}));
    EXPECT_EQ(value("G[112:4]"), "9");

    press("G[112:4]", kKeyRight);
    // 89 is the offset the page opened with, so the arrow press has selected nothing.
    EXPECT_EQ(tools.global_offset, 89) << "the arrows do nothing on such a row";
    press("G[112:4]", kKeyEnter);
    EXPECT_EQ(tools.global_offset, 112);
    EXPECT_EQ(tools.global_width, 4);
    // Enter also moves the selection to the value row, where the chosen global can be changed
    // straight away.
    EXPECT_EQ(menu->rows[static_cast<std::size_t>(menu->selection)].label,
              "Value (Left/Right or digits + Enter sets)");
    press("Value", kKeyRight);
    EXPECT_EQ(global(112, 4), 10u);
}

TEST_F(GlobalsPage, AGlobalOutsideTheBoundsShowsZeroAndSelectsTheNearest) {
    // Fills the first and the last 16 of the 4096 bits with ones, so a shown 0 must come from the
    // bounds check and not from bits that happen to be clear.
    world.usecode.set_globals(0, 16, 0xFFFF);
    world.usecode.set_globals(4080, 16, 0xFFFF);
    use_path(R"({"steps": [{"id": "a", "done_when": {"global": [-3, 40]}}, {"id": "b", "done_when": {"global": [5000, 2]}},
                           {"id": "c", "done_when": {"global": [4090, 40]}}]})");
    EXPECT_EQ(value("G[-3:40]"), "0");
    EXPECT_EQ(value("G[5000:2]"), "0");
    // Bits 4090 to 4095 remain, all set: 2^6 - 1 = 63. A start inside the range is cut at the end,
    // whereas a start outside it, as with -3, gives 0 for the whole field.
    EXPECT_EQ(value("G[4090:40]"), "63") << "the six bits left before the end";
    struct Case {
        const char* row;
        std::int32_t offset, width;
    };
    // Offset and width are clamped separately, to 0..4095 and at most 16. So 4095 keeps its width
    // of 2 although only one bit is left there.
    for (const Case& c : {Case{"G[-3:40]", 0, 16}, Case{"G[5000:2]", 4095, 2}, Case{"G[4090:40]", 4090, 16}}) {
        press(c.row, kKeyEnter);
        EXPECT_EQ(tools.global_offset, c.offset) << c.row;
        EXPECT_EQ(tools.global_width, c.width) << c.row;
        EXPECT_EQ(value("Offset (bit position)"), std::to_string(c.offset));
    }
}

}  // namespace
}  // namespace vr
