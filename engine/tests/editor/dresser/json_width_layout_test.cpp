// The line-fitting JSON layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/dresser/json_width_layout.h"
#include "kit/text_lines.h"

namespace vr {
namespace {

using kit::lines_of;

TEST(CompactJson, WidthEightExampleTakesSixLines) {
    const OrderedJson value = OrderedJson::parse(R"({"a":[1,2,3],"b":{"c":[]}})");
    // Only the indent counts against the width, not the key: [1,2,3] is 7 bytes at indent 1, which
    // makes 8 and fits, though its line is longer. {"c":[]} is 8 bytes at indent 1, which makes 9,
    // so it spreads.
    EXPECT_EQ(json_width_layout(value, 8), "{\n \"a\": [1,2,3],\n \"b\": {\n  \"c\": []\n }\n}");
}

TEST(CompactJson, EmptyContainersAndScalarsStayWhole) {
    std::string out;
    // Starting at 500 with a width of 8 leaves no room at all, yet there is nothing to break in
    // these values. The three calls also show that text is appended to out without clearing it.
    append_json_width_layout(OrderedJson::object(), 500, 8, out);
    append_json_width_layout(OrderedJson::array(), 500, 8, out);
    append_json_width_layout(OrderedJson("a long text that does not fit"), 4, 8, out);
    EXPECT_EQ(out, "{}[]\"a long text that does not fit\"");
}

TEST(CompactJson, ExactFitStaysOnOneLineAndOneMoreByteSpreads) {
    const OrderedJson value = OrderedJson::parse("[1,2,3]");  // 7 bytes
    std::string fits;
    append_json_width_layout(value, 3, 10, fits);
    EXPECT_EQ(fits, "[1,2,3]");
    std::string spread;
    // Indent 4 plus 7 bytes is 11, one over the width of 10. The elements then go to indent 5,
    // where "1, 2," ends exactly at 10, and the closing bracket returns to indent 4.
    append_json_width_layout(value, 4, 10, spread);
    EXPECT_EQ(spread, "[\n     1, 2,\n     3\n    ]");
}

TEST(CompactJson, PackedArraysFillLinesToTheWidth) {
    OrderedJson numbers = OrderedJson::array();
    for (int n = 0; n < 40; ++n) numbers.push_back(n);
    OrderedJson doc = OrderedJson::object();
    doc["numbers"] = numbers;
    // The array takes 111 bytes on one line, so it has to spread even at indent 1.
    const std::vector<std::string> lines = lines_of(json_width_layout(doc, 110));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], " \"numbers\": [");
    // Two spaces, ten one-digit numbers at 3 bytes and 10 to 28 at 4 bytes make 108, less the
    // trailing space. Adding " 29," would give 111, over the width.
    EXPECT_EQ(lines[2].size(), 107u);
    EXPECT_EQ(lines[2].substr(0, 5), "  0, ");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 3), "28,");
    EXPECT_EQ(lines[3], "  29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39");
    EXPECT_EQ(lines[4], " ]");
    EXPECT_EQ(lines[5], "}");
}

TEST(CompactJson, ObjectsOrLongElementsGoOneALine) {
    const std::string long_text(40, 'x');  // longer than 110 / 3 with its quotes
    const struct {
        OrderedJson value;
        std::size_t lines;
    } cases[] = {
        {OrderedJson::parse(
             R"([{"a":1},2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40])"),
         42},
        {OrderedJson::array({long_text, long_text, long_text}), 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines_of(json_width_layout(c.value, 110)).size(), c.lines) << c.value.dump();
}

TEST(CompactJson, ADressedItemSpreadsWithItsCellPairWhole) {
    OrderedJson item = OrderedJson::object();
    for (const char* key : {"shape", "frame", "x", "y", "z", "flags", "quality", "npcnum", "mapnum"})
        item[key] = 1234;
    item["role"] = "decoration";
    item["cell"] = OrderedJson::array({1, 2});
    item["poi"] = "";
    OrderedJson doc = OrderedJson::object();
    doc["items"] = OrderedJson::array({item});
    doc["entrances"] = OrderedJson::parse("[[1,2],[3,4]]");
    const std::string text = json_width_layout(doc, 110);
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_EQ(lines[2], "  {");
    EXPECT_EQ(lines[3], "   \"shape\": 1234,");
    EXPECT_NE(text.find("   \"cell\": [1,2],\n"), std::string::npos) << text;
    // An array of arrays also stays whole when it fits; spreading depends on the length first and
    // on the kind of element only after that.
    EXPECT_NE(text.find(" \"entrances\": [[1,2],[3,4]]\n"), std::string::npos) << text;
    // Spreading may add only white space, so the text has to parse back to the same value.
    EXPECT_EQ(OrderedJson::parse(text), doc);
}

TEST(CompactJson, TextsAndNumbersAreTheLibrarysOwn) {
    const OrderedJson value =
        OrderedJson::parse(R"({"t":"é\"\n","f":2.0,"g":0.1,"i":-3,"u":18446744073709551615})");
    // At a width of 1000 nothing spreads, so the output must equal the library's compact dump byte
    // for byte, including 2.0 with its fraction and the largest unsigned 64-bit number.
    EXPECT_EQ(json_width_layout(value, 1000), value.dump());
    EXPECT_EQ(json_width_layout(value, 1000),
              "{\"t\":\"é\\\"\\n\",\"f\":2.0,\"g\":0.1,\"i\":-3,\"u\":18446744073709551615}");
    // The byte 0xff never occurs in valid UTF-8, so the library refuses to write it, and its
    // exception has to reach the caller.
    EXPECT_THROW(json_width_layout(OrderedJson(std::string("\xff")), 110), OrderedJson::exception);
}

}  // namespace
}  // namespace vr
