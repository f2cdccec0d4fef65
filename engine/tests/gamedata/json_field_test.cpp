// The JSON readers every data file shares: the texts of their errors, whole numbers at the edges of
// their ranges, the readers that never throw, and the guards against deep nesting.
#include "gamedata/json_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "gamedata/json_number.h"
#include "gamedata/json_text.h"

namespace vr {
namespace {

using nlohmann::json;

// The text of the JsonFieldError that `read` raises, or "no error".
template <typename Read>
std::string error_of(Read&& read) {
    // Only JsonFieldError is turned into text. Any other exception leaves the helper and fails the
    // test that called it, so a reader that raises the wrong type cannot pass for a matching
    // message.
    try {
        read();
    } catch (const JsonFieldError& e) {
        return e.what();
    }
    return "no error";
}

TEST(JsonField, WronglyShapedMembersNameTheKeyAndTheKindWanted) {
    const json doc = json::parse(R"({"hp": "ten", "on": 1, "name": 5, "box": [], "list": 3})");
    struct Case {
        const char* label;
        std::string error;
        const char* expected;
    };
    // The readers run while this array is being filled, so the loop below only compares finished
    // strings. The "within" case shows how context stacks up: the inner error starts with "name: "
    // and json_within puts "floors 2: " in front of it.
    const Case cases[] = {
        {"number", error_of([&] { json_i32_or(doc, "hp", 0); }), "hp: expected a number, found text"},
        {"float", error_of([&] { json_float_or(doc, "hp", 0); }), "hp: expected a number, found text"},
        {"flag", error_of([&] { json_flag_or(doc, "on", false); }),
         "on: expected true or false, found a number"},
        {"text", error_of([&] { json_text_or(doc, "name", ""); }), "name: expected text, found a number"},
        {"object", error_of([&] { json_object_member(doc, "box"); }),
         "box: expected an object, found a list"},
        {"list", error_of([&] { json_elements(doc["list"], "list"); }),
         "list: expected a list, found a number"},
        {"missing", error_of([&] { json_required(doc, "id"); }), "id: missing"},
        {"no object", error_of([&] { json_text_or(json::array(), "id", ""); }),
         "the value holding id: expected an object, found a list"},
        {"within", error_of([&] { json_within("floors 2", [&] { return json_text_or(doc, "name", ""); }); }),
         "floors 2: name: expected text, found a number"},
        {"whole", error_of([&] { json_whole_number(doc["hp"], "seed"); }),
         "seed: expected a number, found text"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error, c.expected) << c.label;
    // A member that is absent gives the fallback; one that is there gives its value.
    EXPECT_EQ(json_i32_or(doc, "absent", 7), 7);
    EXPECT_EQ(json_text_or(doc, "hp", "x"), "ten");
    EXPECT_EQ(json_find(json::array({1}), "hp"), nullptr);  // the lenient lookup never throws
}

TEST(JsonNumber, WholeNumbersAtTheEdgesOfTheirRange) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> whole;   // json_whole_number
        std::optional<std::int64_t> in_i32;  // json_whole_in the signed 32-bit range
    };
    // An empty optional is the expected answer for a number outside the range, as opposed to the
    // error thrown for a value of the wrong kind.
    const std::optional<std::int64_t> none;
    // Fractions are cut toward zero before the range is checked: -2.9 gives -2, and 2147483647.9
    // becomes 2147483647, which still fits 32 bits, while 2147483648 does not. Booleans count as 1
    // and 0.
    const Case cases[] = {
        {"true", 1, 1},
        {"false", 0, 0},
        {"-2.9", -2, -2},
        {"2147483647.9", 2147483647, 2147483647},
        {"2147483648", 2147483648, none},
        {"-2147483649", -2147483649, none},
        {"9223372036854775807", 9223372036854775807, none},
        {"9223372036854775808", none, none},  // one past the signed 64-bit range
        {"9.3e18", none, none},
        {"-9.3e18", none, none},
    };
    for (const Case& c : cases) {
        const json plain = json::parse(c.text);
        const OrderedJson ordered = OrderedJson::parse(c.text);
        EXPECT_EQ(json_whole_number(plain, "n"), c.whole) << c.text;
        EXPECT_EQ(json_whole_number(ordered, "n"), c.whole) << c.text;
        EXPECT_EQ(json_whole_in(plain, INT32_MIN, INT32_MAX, "n"), c.in_i32) << c.text;
    }
}

TEST(JsonNumber, ReadersThatNeverThrowRefuseWhatIsNoWholeNumberOfTheirRange) {
    const OrderedJson doc = OrderedJson::parse(
        R"({"neg": -5, "top": 4294967295, "over": 4294967296, "frac": 1.5, "flag": true, "text": 3, "name": "a"})");
    struct Case {
        const char* key;
        bool i32_ok;
        bool u32_ok;
    };
    // A missing key reports success; only a value that is present and unfit is refused. 4294967295
    // is the last u32 and too big for an i32, and true is refused here although json_whole_number
    // reads it as 1.
    const Case cases[] = {
        {"neg", true, false},   {"top", false, true},   {"over", false, false},
        {"frac", false, false}, {"flag", false, false}, {"missing", true, true},
    };
    for (const Case& c : cases) {
        std::int32_t i = 11;
        std::uint32_t u = 11;
        EXPECT_EQ(json_read_i32(doc, c.key, i), c.i32_ok) << c.key;
        EXPECT_EQ(json_read_u32(doc, c.key, u), c.u32_ok) << c.key;
    }
    std::int32_t i = 11;
    std::uint32_t u = 11;
    ASSERT_TRUE(json_read_i32(doc, "neg", i) && json_read_u32(doc, "top", u));
    EXPECT_EQ(i, -5);
    EXPECT_EQ(u, 4294967295u);
    // The caller's text has to survive both a refused value and a missing key, so "kept" is
    // checked after those two calls and before a good read replaces it.
    std::string text = "kept";
    EXPECT_FALSE(json_read_text(doc, "text", text));
    EXPECT_TRUE(json_read_text(doc, "missing", text));
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(json_read_text(doc, "name", text));
    EXPECT_EQ(text, "a");
}

TEST(JsonText, NestingIsRefusedJustPastTheLimit) {
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    const json at_limit = json::parse(nested(json_nesting_limit));
    const json past_limit = json::parse(nested(json_nesting_limit + 1));
    EXPECT_TRUE(json_depth_within(at_limit, json_nesting_limit));
    EXPECT_FALSE(json_depth_within(past_limit, json_nesting_limit));
    EXPECT_EQ(json_one_line_capped(at_limit), nested(json_nesting_limit));
    // One level too many replaces the whole output with a fixed text, not just the part beyond the
    // limit.
    EXPECT_EQ(json_one_line_capped(past_limit), "[nested too deep]");

    // The parser counts the levels below the top.
    bool deep = false;
    // Here limit + 1 arrays have only limit levels below the outermost, so the parser accepts what
    // json_depth_within just refused. One more pair of brackets is discarded and sets the flag.
    EXPECT_FALSE(parse_json_with_comments(nested(json_nesting_limit + 1), &deep).is_discarded());
    EXPECT_FALSE(deep);
    EXPECT_TRUE(parse_json_with_comments(nested(json_nesting_limit + 2), &deep).is_discarded());
    EXPECT_TRUE(deep);
}

TEST(JsonText, ParsersReportBadTextWithoutThrowing) {
    OrderedJson commented = parse_json_with_comments("// a note\n{\"b\": 1, \"a\": [2, 3]}");
    ASSERT_TRUE(commented.is_object());
    commented["c"] = "\xff";  // a byte that is no UTF-8 is replaced, not thrown
    EXPECT_EQ(json_one_line(commented), "{\"b\":1,\"a\":[2,3],\"c\":\"\xEF\xBF\xBD\"}");
    // Starts as true so that the check below shows the parser clearing it: the cut-off text is
    // discarded for its syntax, not its depth.
    bool deep = true;
    EXPECT_TRUE(parse_json_with_comments("{\"a\": ", &deep).is_discarded());
    EXPECT_FALSE(deep);

    OrderedJson doc;
    std::string error;
    EXPECT_FALSE(parse_json_text("// a note\n{}", "tilekit", doc, error));  // no comments here
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // check; the wording that follows the prefix is left open.
    EXPECT_EQ(error.rfind("tilekit: bad JSON: ", 0), 0u) << error;
    EXPECT_TRUE(parse_json_text("{\"z\": 1, \"a\": 2}", "tilekit", doc, error));
    // OrderedJson keeps the keys in the order of the text, whereas plain json would sort "a" to
    // the front.
    EXPECT_EQ(doc.begin().key(), "z");
}

}  // namespace
}  // namespace vr
