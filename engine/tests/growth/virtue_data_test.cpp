/*
 * Checks how virtue data is read into a world's Virtues: the maximum, the deeds with their
 * payments, the point rules, the endings and the epilogue. parse fills the object piece by piece
 * and stops at the first fault with a reason, so the tests look at the reason and at what was
 * already filled in. load reads the same data from a folder, and the last test holds the shipped
 * file against the built-in numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>

#include "growth/virtues.h"
#include "kit/world_fixture.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// v refers into t's world, so t must stay declared before it.
struct DataWorld {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    std::string error;
};

TEST(VirtueData, TheMaximumMustBeAWholeNumberUpToAThousand) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t maximum;
    };
    // The two ten-digit numbers are 2^32 + 1 and -2^32 + 1. Cut to 32 bits both would become 1 and
    // pass, so the range has to be checked before the number is narrowed.
    const Case cases[] = {
        {"{}", true, 50},           {R"({"max": null})", true, 50},   {R"({"max": 1000})", true, 1000},
        {R"({"max": 1})", true, 1}, {R"({"max": 0})", false, 50},     {R"({"max": 1001})", false, 50},
        {R"({"max": 12.5})", false, 50}, {R"({"max": "50"})", false, 50}, {R"({"max": true})", false, 50},
        {R"({"max": 4294967297})", false, 50}, {R"({"max": -4294967295})", false, 50},
    };
    for (const Case& c : cases) {
        // A fresh world for each case shows that a refused maximum leaves the built-in 50.
        DataWorld d;
        EXPECT_EQ(d.v.parse(c.text, d.error), c.ok) << c.text;
        EXPECT_EQ(d.v.maximum, c.maximum) << c.text;
        if (!c.ok) {
            EXPECT_EQ(d.error, R"(virtues.json: "max" must be a whole number 1..1000)") << c.text;
        }
    }
    DataWorld d;
    // Lowering the maximum pulls the stored values down with it: 60 becomes 20, while 5 is left
    // alone.
    d.v.values = {60, 5, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(d.v.parse(R"({"max": 20})", d.error));
    EXPECT_EQ(d.v.values[0], 20);
    EXPECT_EQ(d.v.values[1], 5);
    // Comments are refused here, unlike in the stat growth data. A list or a bare text is sound
    // JSON but gets the same answer, because the top must be an object.
    for (const char* bad : {"[1]", "{not json", "{} // note", "\"text\""}) {
        EXPECT_FALSE(d.v.parse(bad, d.error)) << bad;
        EXPECT_EQ(d.error, "virtues.json: not valid JSON");
    }
}

TEST(VirtueData, DeedsInFileOrderWithTheirPaymentsByName) {
    DataWorld d;
    // A leftover ending, to show that a file without "endings" still clears the list.
    d.v.endings.push_back({});
    ASSERT_TRUE(d.v.parse(R"({"deeds": [
        {"id": "a", "when": {"global": [5, 1]}, "pay": {"valor": 2, "Honesty": 1}, "say": "Well.", "mark": "m"},
        {"id": "b", "when": true, "pay": {}}]})",
                          d.error))
        << d.error;
    ASSERT_EQ(d.v.deeds.size(), 2u);
    const Deed& a = d.v.deeds[0];
    EXPECT_EQ(a.say, "Well.");
    EXPECT_EQ(a.mark, "m");
    EXPECT_EQ(a.when.kind, CritCond::global);
    ASSERT_EQ(a.pay.size(), 2u);
    // Honesty comes first although the file names valor first, so payments do not keep the file's
    // order. Capitals in a virtue's name do not matter.
    EXPECT_EQ(a.pay[0].virtue, 0);
    EXPECT_EQ(a.pay[0].points, 1);
    EXPECT_EQ(a.pay[1].virtue, 2);
    EXPECT_EQ(a.pay[1].points, 2);
    EXPECT_TRUE(d.v.deeds[1].pay.empty());
    EXPECT_TRUE(d.v.endings.empty());  // an absent list is emptied too

    // A single object reads as the list of its members; null as no list.
    ASSERT_TRUE(d.v.parse(R"({"deeds": {"x": {"id": "c", "when": null, "pay": {}}}, "endings": null})", d.error));
    ASSERT_EQ(d.v.deeds.size(), 1u);
    EXPECT_EQ(d.v.deeds[0].when.kind, CritCond::none);
}

TEST(VirtueData, ARejectedFileKeepsWhatWasReadBeforeTheFault) {
    struct Case {
        const char* text;
        const char* error;
        std::size_t deeds;
    };
    // The number in each case is how many deeds remain. Deeds are stored one at a time, so in the
    // first case "a" is kept when "b" fails.
    const Case cases[] = {
        {R"({"deeds": [{"id": "a", "when": 1, "pay": {}}, {"id": "b", "when": 1, "pay": {"Valour": 1}}]})",
         "virtues.json: deed b: bad pay Valour", 1},
        {R"({"deeds": [{"id": "b", "when": 1, "pay": {"valor": 1.5}}]})", "virtues.json: deed b: bad pay valor", 0},
        {R"({"deeds": [{"id": "b", "when": 1, "pay": {"valor": "1"}}]})", "virtues.json: deed b: bad pay valor", 0},
        {R"({"deeds": [{"when": 1, "pay": {}}]})", R"(virtues.json: a deed needs "id", "when" and "pay")", 0},
        {R"({"deeds": [{"id": "a", "pay": {}}]})", R"(virtues.json: a deed needs "id", "when" and "pay")", 0},
        {R"({"deeds": [{"id": "a", "when": 1, "pay": [1]}]})", R"(virtues.json: a deed needs "id", "when" and "pay")", 0},
        {R"({"deeds": [5]})", R"(virtues.json: a deed needs "id", "when" and "pay")", 0},
        {R"({"deeds": [{"id": "q", "when": {"global": ["x", 1]}, "pay": {}}]})", R"(virtues.json: deed q: bad "when": global 1: expected a number or true or false, found text)", 0},
        {R"({"deeds": [{"id": "a", "when": 1, "pay": {}, "say": 5}]})", R"(virtues.json: "say" must be text)", 0},
    };
    for (const Case& c : cases) {
        DataWorld d;
        d.v.murder_points = 9;  // the rules after the deeds stay as they were
        EXPECT_FALSE(d.v.parse(c.text, d.error)) << c.text;
        EXPECT_EQ(d.error, c.error);
        EXPECT_EQ(d.v.deeds.size(), c.deeds) << c.text;
        EXPECT_EQ(d.v.murder_points, 9);
    }
}

TEST(VirtueData, RulesEndingsAndEpilogue) {
    DataWorld d;
    ASSERT_TRUE(d.v.parse(R"({
        "valor": {"beyond_level": {"levels": 4, "points": 2.9}, "invasion": {"kills": 6}},
        "vice": {"murder": 5, "murder_times": 2, "theft": 3, "theft_times": 4, "broken_promise": 3000000000},
        "endings": [{"id": "good", "title": "Light", "min_total": 10, "mostly_bad": true, "text": ["a", 5, "b"]},
                    {"id": "plain"}],
        "epilogue": [{"key": "mark/x", "text": "X."}]})",
                          d.error))
        << d.error;
    EXPECT_EQ(d.v.beyond_levels, 4);
    // Fractions are cut, not rounded, so 2.9 gives 2. Rules the file leaves out have their
    // built-in numbers, here 3 times and, below, 5 invasion points.
    EXPECT_EQ(d.v.beyond_points, 2);
    EXPECT_EQ(d.v.beyond_times, 3);
    EXPECT_EQ(d.v.invasion_kills, 6);
    EXPECT_EQ(d.v.invasion_points, 5);
    EXPECT_EQ(d.v.murder_points, 5);
    EXPECT_EQ(d.v.murder_times, 2);
    EXPECT_EQ(d.v.theft_points, 3);
    EXPECT_EQ(d.v.theft_times, 4);
    EXPECT_EQ(d.v.broken_promise_points, std::numeric_limits<std::int32_t>::max());  // held in range
    ASSERT_EQ(d.v.endings.size(), 2u);
    // The number among the texts is skipped, not refused.
    EXPECT_EQ(d.v.endings[0].text, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(d.v.endings[0].mostly_bad);
    // An ending that gives only an id gets -1 here.
    EXPECT_EQ(d.v.endings[1].max_infamy, -1);
    ASSERT_EQ(d.v.epilogue_entries.size(), 1u);
    EXPECT_EQ(d.v.epilogue_entries[0].text, "X.");

    // A value of the wrong kind refuses the file: a list for an object, a number for an ending, a
    // flag or a key, and text for a number.
    for (const char* bad : {R"({"valor": {"beyond_level": [1]}})", R"({"endings": [1]})",
                            R"({"endings": [{"mostly_bad": 1}]})", R"({"vice": {"theft": "1"}})",
                            R"({"epilogue": [{"key": 3}]})"}) {
        EXPECT_FALSE(d.v.parse(bad, d.error)) << bad;
        EXPECT_FALSE(d.error.empty());
    }
}

TEST(VirtueData, LoadsFromTheFolderOrSaysWhatIsMissing) {
    kit::TempDir dir;
    DataWorld d;
    EXPECT_FALSE(d.v.load(dir.path().string(), d.error));
    EXPECT_EQ(d.error, dir.path().string() + "/virtues.json not found");
    // The stream is a temporary that closes at the end of this statement, so the text is fully
    // written before load opens the file.
    std::ofstream(dir.path() / "virtues.json") << R"({"max": 30, "deeds": [{"id": "d", "when": true, "pay": {"honor": 1}}]})";
    ASSERT_TRUE(d.v.load(dir.path().string(), d.error)) << d.error;
    EXPECT_EQ(d.v.maximum, 30);
    EXPECT_EQ(d.v.deeds.size(), 1u);

    // A deed condition nested past any real data loads as unreadable, without a crash.
    const std::string deep = R"({"deeds": [{"id": "deep", "pay": {"honor": 1}, "when": )" +
                             std::string(100000, '[') + std::string(100000, ']') + "}]}";
    // The text as a whole still parses, and only the condition is marked unreadable. "when" stands
    // last in the deed so that the brackets can be joined on and closed.
    ASSERT_TRUE(d.v.parse(deep, d.error)) << d.error;
    EXPECT_EQ(d.v.deeds[0].when.kind, CritCond::unreadable);
}

TEST(VirtueData, TheShippedFileHoldsTheBuiltInTuning) {
    DataWorld shipped, built_in;
    // The tuning stands in two places, the data file and the defaults of a fresh Virtues. Change a
    // number in both, or this test fails.
    ASSERT_TRUE(shipped.v.load(VOREN_DATA_DIR, shipped.error)) << shipped.error;
    const Virtues& a = shipped.v;
    const Virtues& b = built_in.v;
    EXPECT_EQ(a.maximum, b.maximum);
    // The rules are compared as one tuple, so a failure points to the group and not to the single
    // member.
    EXPECT_EQ(std::tie(a.beyond_levels, a.beyond_points, a.beyond_times, a.invasion_kills, a.invasion_points),
              std::tie(b.beyond_levels, b.beyond_points, b.beyond_times, b.invasion_kills, b.invasion_points));
    EXPECT_EQ(std::tie(a.murder_points, a.murder_times, a.theft_points, a.theft_times, a.broken_promise_points),
              std::tie(b.murder_points, b.murder_times, b.theft_points, b.theft_times, b.broken_promise_points));
    // The shipped file must also stay free of deeds, endings and epilogue entries.
    EXPECT_TRUE(a.deeds.empty() && a.endings.empty() && a.epilogue_entries.empty());
}

}  // namespace
}  // namespace vr
