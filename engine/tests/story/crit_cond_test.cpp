/*
 * Turns conditions written as JSON into CritCond nodes and evaluates them against a made-up game,
 * checking the kind a text becomes and the verdict it gives. A test fills the tables of a
 * FakeContext first, then calls parse and eval, and eval puts its questions to that context. Text
 * that can't be read becomes an unreadable node that answers false, while from_json throws on a
 * wrongly typed global. The JsonFields tests cover json_int and json_text, which read single
 * members of a JSON object.
 */
#include "story/crit_cond.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"

namespace vr {
namespace {

// Answers from plain tables and counts the questions asked.
struct FakeContext : CritContext {
    // The same offset with other bits is another entry: (7, 1) can hold 1 while (7, 4) holds 3. A
    // missing entry answers 0.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> globals;  // (offset, bits) -> value
    // (shape, frame, quality) -> count. The -1 of a frame or quality left out is matched
    // literally, not as a wildcard, so an entry for {100, -1, -1} says nothing about {100, 3, -1}.
    std::map<std::tuple<std::uint32_t, std::int32_t, std::int32_t>, std::int32_t> counts;
    std::int32_t map = 3;
    std::int32_t gone_answer = 1;
    // Raised by global_value alone, so tests that measure early stopping must build their
    // conditions from globals and set this back to 0 between evaluations.
    int asked = 0;

    std::int32_t global_value(std::int32_t offset, std::int32_t bits) override {
        ++asked;
        const auto it = globals.find({offset, bits});
        return it == globals.end() ? 0 : it->second;
    }
    std::int32_t item_count(std::uint32_t shape, std::int32_t frame, std::int32_t quality) const override {
        const auto it = counts.find({shape, frame, quality});
        return it == counts.end() ? 0 : it->second;
    }
    bool has_equipped(std::int32_t shape) override { return shape == 6; }
    std::int32_t current_map() override { return map; }
    // Map 3 is not listed as visited, so a true answer for it can come only from current_map.
    bool visited_map(std::int32_t m) override { return m == 9; }
    bool npc_dead(std::int32_t id) override { return id == 0; }
    std::int32_t item_gone(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return gone_answer;
    }
    bool spell_known(std::int32_t) override { return true; }
    bool item_position(std::int32_t, std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&) override {
        return false;
    }
    bool avatar_position(std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&) override { return false; }
};

TEST(CritCond, KindsAndVerdictsOfTheDataForms) {
    struct Case {
        const char* json;
        std::int32_t kind;
        bool holds;
    };
    FakeContext ctx;
    ctx.globals[{7, 1}] = 1;
    ctx.globals[{7, 4}] = 3;
    ctx.globals[{0, 1}] = 0;
    ctx.counts[{100, -1, -1}] = 1;
    ctx.counts[{100, 3, -1}] = 0;
    // Where a text has several known keys, one decides the kind: "all" goes before "any", "not"
    // before "global", "global" before "has_item" and "has_item" before "equipped". An empty "all"
    // holds and an empty "any" does not, and {"not": []} is false because its bare list is an
    // empty "all". A global without bits is read with 1. With (7, 4) holding 3, "ge" 3 passes,
    // "ge" 4 fails, and "eq" 2 fails although "ge" 1 would pass.
    const Case cases[] = {
        {"null", CritCond::none, false},
        {"true", CritCond::always, true},
        {"false", CritCond::never, false},
        {R"({"all": []})", CritCond::all, true},
        {R"({"any": []})", CritCond::any, false},
        {R"({"not": []})", CritCond::negation, false},
        {R"({"not": null})", CritCond::negation, true},
        {R"([true, false])", CritCond::all, false},
        {R"({"all": true})", CritCond::all, true},
        {R"({"all": [true], "any": [false]})", CritCond::all, true},
        {R"({"not": false, "global": 7})", CritCond::negation, true},
        {R"({"global": 7, "has_item": 100})", CritCond::global, true},
        {R"({"has_item": 100, "equipped": 6})", CritCond::has_item, true},
        {R"({"global": 7})", CritCond::global, true},
        {R"({"global": [7]})", CritCond::global, true},
        {R"({"global": []})", CritCond::global, false},
        {R"({"global": [7, 4], "ge": 3})", CritCond::global, true},
        {R"({"global": [7, 4], "ge": 4})", CritCond::global, false},
        {R"({"global": [7, 4], "eq": 2, "ge": 1})", CritCond::global, false},
        {R"({"global": [7, 4], "ne": 2})", CritCond::global, true},
        {R"({"global": 7, "bits": 4, "eq": 3})", CritCond::global, true},
        {R"({"has_item": 100})", CritCond::has_item, true},
        {R"({"has_item": 100, "qty": 0})", CritCond::has_item, true},
        {R"({"has_item": 100, "qty": -5})", CritCond::has_item, true},
        {R"({"has_item": 100, "qty": 2})", CritCond::has_item, false},
        {R"({"has_item": {"shape": 100}, "frame": 3})", CritCond::has_item, false},
        {R"({"equipped": 6})", CritCond::equipped, true},
        {R"({"on_map": {"map": 3}})", CritCond::on_map, true},
        {R"({"on_map": 3})", CritCond::on_map, true},
        {R"({"visited_map": 9})", CritCond::visited_map, true},
        {R"({"visited_map": 3})", CritCond::visited_map, true},  // the current map counts
        {R"({"visited_map": 4})", CritCond::visited_map, false},
        {R"({"npc_dead": "x"})", CritCond::npc_dead, true},  // object 0
        {R"({"item_gone": {"shape": 5, "map": 3, "x": 1, "y": 2, "z": 3}})", CritCond::item_gone, true},
        {R"({"spell_known": 4})", CritCond::spell_known, true},
        {R"({"item": 1})", CritCond::unreadable, false},
        {R"("text")", CritCond::unreadable, false},
        {"12", CritCond::unreadable, false},
    };
    for (const Case& c : cases) {
        const CritCond cond = CritCond::parse(c.json);
        // The kind is checked as well as the verdict, since never, none and unreadable all answer
        // false.
        EXPECT_EQ(cond.kind, c.kind) << c.json;
        EXPECT_EQ(cond.eval(ctx), c.holds) << c.json;
    }
}

TEST(CritCond, FieldsAndTextsOfParsedNodes) {
    const CritCond item = CritCond::parse(R"({"has_item": {"shape": 100}, "frame": 3, "quality": 7})");
    EXPECT_EQ(item.number, 100);
    EXPECT_EQ(item.frame, 3);
    EXPECT_EQ(item.qty, 1);
    EXPECT_EQ(item.quality, 7);
    const CritCond gone = CritCond::parse(R"({"item_gone": {"shape": 5, "map": 3, "x": 1, "y": 2, "z": -3}})");
    EXPECT_EQ(std::tie(gone.number, gone.map, gone.x, gone.y, gone.z), std::make_tuple(5, 3, 1, 2, -3));
    // A bare number is not taken as the shape here, unlike has_item, where 100 and {"shape": 100}
    // mean the same.
    EXPECT_EQ(CritCond::parse(R"({"item_gone": 4})").number, 0);
    EXPECT_EQ(CritCond::parse(R"({"npc_dead": {"npc": 9, "map": 2}})").number, 9);
    // Valid JSON with no known key keeps its text in compact form, so the space after the colon is
    // gone.
    EXPECT_EQ(CritCond::parse(R"({"item": 1})").text, R"({"item":1})");
    EXPECT_EQ(CritCond::parse(R"( "text" )").text, R"("text")");
    // A single object in place of a list becomes the one child.
    EXPECT_EQ(CritCond::parse(R"({"all": {"on_map": 1}})").children.size(), 1u);

    // Texts that do not parse, comments and type errors of a global all keep the input text.
    for (const char* bad : {"{not json", "true // yes", R"({"global": ["x", 1]})", ""}) {
        const CritCond c = CritCond::parse(bad);
        EXPECT_EQ(c.kind, CritCond::unreadable) << bad;
        EXPECT_EQ(c.text, bad);
        EXPECT_EQ(c.frame, -1);
        EXPECT_EQ(c.qty, 1);
    }
    // parse turns this same global into an unreadable node, but from_json lets the error out, so
    // its callers must be ready for the exception.
    EXPECT_THROW(CritCond::from_json(nlohmann::json::parse(R"({"global": ["x", 1]})")), JsonFieldError);
    EXPECT_EQ(CritCond::from_json(nlohmann::json::parse(R"({"global": [true, 3]})")).bits, 3);
}

TEST(CritCond, EvaluationStopsAtTheDecidingChild) {
    FakeContext ctx;
    ctx.globals[{1, 1}] = 1;
    // Global 2 has no entry and reads 0, which settles the "all" at its first child. Without the
    // early stop, asked would be 3.
    EXPECT_FALSE(CritCond::parse(R"({"all": [{"global": 2}, {"global": 1}, {"global": 1}]})").eval(ctx));
    EXPECT_EQ(ctx.asked, 1);
    ctx.asked = 0;
    EXPECT_TRUE(CritCond::parse(R"({"any": [{"global": 1}, {"global": 2}]})").eval(ctx));
    EXPECT_EQ(ctx.asked, 1);
    // A chain of nots flips once per level.
    EXPECT_TRUE(CritCond::parse(R"({"not": {"not": {"not": false}}})").eval(ctx));
    ctx.gone_answer = 2;  // only 1 means gone
    EXPECT_FALSE(CritCond::parse(R"({"item_gone": {"shape": 5}})").eval(ctx));
    EXPECT_FALSE(CritCond{}.eval(ctx));
}

TEST(CritCond, DeepNestingLoadsAsUnreadableWithoutACrash) {
    constexpr int depth = 100000;
    // The brackets balance, so the text is valid JSON and only its depth can make it unreadable.
    const std::string deep_array = std::string(depth, '[') + std::string(depth, ']');
    const CritCond arrays = CritCond::parse(deep_array);
    EXPECT_EQ(arrays.kind, CritCond::unreadable);
    FakeContext ctx;
    EXPECT_FALSE(arrays.eval(ctx));

    std::string nots;
    for (int i = 0; i < depth; ++i) nots += R"({"not":)";
    nots += "false";
    nots += std::string(depth, '}');
    // An even number of nots over false would answer false anyway, so it is the kind that shows
    // the limit was applied.
    EXPECT_EQ(CritCond::parse(nots).kind, CritCond::unreadable);
    EXPECT_FALSE(CritCond::parse(nots).eval(ctx));

    // Real data stays far below the limit.
    const std::string shallow = std::string(200, '[') + std::string(200, ']');
    // Each list is an "all" and the innermost one is empty, so its true passes up through the 200
    // levels.
    EXPECT_EQ(CritCond::parse(shallow).kind, CritCond::all);
    EXPECT_TRUE(CritCond::parse(shallow).eval(ctx));
}

TEST(JsonFields, NumbersAreClampedToThe32BitRange) {
    const auto doc = nlohmann::json::parse(R"({
        "int": -12, "frac": 12.9, "negfrac": -12.9, "big": 3000000000, "small": -3000000000,
        "huge": 18446744073709551615, "float_big": 1e300, "float_small": -1e300,
        "text": "5", "flag": true, "none": null, "list": [1], "object": {"a": 1}})");
    struct Case {
        const char* key;
        std::int32_t expected;
    };
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const Case cases[] = {
        {"int", -12},       {"frac", 12},          {"negfrac", -12},      {"big", max},  {"small", min},
        {"huge", max},      {"float_big", max},    {"float_small", min},  {"text", 77},  {"flag", 77},
        {"none", 77},       {"list", 77},          {"object", 77},        {"missing", 77},
    };
    // 77 is the fallback for a missing key or a value that is not a number; text "5" and true are
    // not converted. Fractions are cut toward zero, so -12.9 gives -12. The huge value is the
    // largest unsigned 64-bit number, which would turn into -1 if it were read as signed before
    // clamping.
    for (const Case& c : cases) EXPECT_EQ(json_int(doc, c.key, 77), c.expected) << c.key;
    EXPECT_EQ(json_int(nlohmann::json::array({1}), "int", 5), 5);
    EXPECT_EQ(CritCond::parse(R"({"global": 3000000000})").number, max);
}

TEST(JsonFields, TextsOfMembers) {
    const auto doc = nlohmann::json::parse(R"({"s": "hi", "n": null, "i": 5, "o": {"b": 1, "a": [true]}})");
    EXPECT_EQ(json_text(doc, "s"), "hi");
    EXPECT_EQ(json_text(doc, "n"), "");
    EXPECT_EQ(json_text(doc, "i"), "5");
    // An object comes back as compact JSON with its keys sorted, so "a" precedes "b" whatever the
    // order in the input.
    EXPECT_EQ(json_text(doc, "o"), R"({"a":[true],"b":1})");
    EXPECT_EQ(json_text(doc, "missing"), "");
    EXPECT_EQ(json_text(nlohmann::json("s"), "s"), "");
}

}  // namespace
}  // namespace vr
