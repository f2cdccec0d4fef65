// Reading banter.json and banter_points.json: defaults, the string-or-list values, the fixed error
// texts, and a failed read that keeps what was there.
#include <gtest/gtest.h>

#include <string>

#include "party/party_fixture.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// The smallest points file that reads without error, used where only the pair file matters.
constexpr const char* one_point = R"({"points": [{"id": "p1", "map": 3}]})";

// A pair file around one pair object.
std::string pairs_with(const std::string& pair) {
    return R"({"pairs": [)" + pair + "]}";
}

// Three reads go into the same object one after the other, so the later ones also show that each
// good read replaces the pairs and points.
TEST(BanterData, ReadsPairsExchangesAndPointsWithTheirDefaults) {
    kit::PartyWorld p;
    Banter& b = p.party.banter;
    std::string error;
    // The 5 inside "pair" and the 3 inside "step_not_done" are there to be skipped: only the texts
    // in these lists count, so the pair still has its two companions.
    const std::string banter = pairs_with(R"({"pair": ["mira", 5, "bram"], "mood": "wry", "extra": 1,
        "exchanges": [{"id": "e1", "when": {"step_done": "s1", "step_not_done": ["s2", 3, "s3"]},
                       "lines": [{"mira": "Hello, {avatar}."}, {"bram": "Hm."}]},
                      {"id": "e2", "when": "later", "lines": [{"bram": "Again?"}, {"mira": "Again."}]}]})");
    const char* points = R"({"points": [{"id": "p1", "place": "Room", "map": 3, "x": 10, "y": 20, "z": 4},
                                        {"id": "p2", "map": 26, "r": 64}]})";
    ASSERT_TRUE(b.parse(banter, points, error)) << error;
    ASSERT_EQ(b.pairs.size(), 1u);
    const BanterPair& pair = b.pairs[0];
    EXPECT_EQ(pair.first, "mira");
    EXPECT_EQ(pair.second, "bram");
    EXPECT_EQ(pair.mood, "wry");
    ASSERT_EQ(pair.exchanges.size(), 2u);
    // A condition may be a single text or a list of them; the single one becomes a list of one.
    EXPECT_EQ(pair.exchanges[0].step_done, (std::vector<std::string>{"s1"}));
    EXPECT_EQ(pair.exchanges[0].step_not_done, (std::vector<std::string>{"s2", "s3"}));
    EXPECT_EQ(pair.exchanges[0].lines[0].speaker, "mira");
    // The reader leaves the {avatar} placeholder in the text as it stands.
    EXPECT_EQ(pair.exchanges[0].lines[0].text, "Hello, {avatar}.");
    EXPECT_TRUE(pair.exchanges[1].step_done.empty()) << "a \"when\" that is no object adds no condition";
    EXPECT_TRUE(pair.repeat.lines.empty()) << "no repeat exchange given";
    EXPECT_FALSE(pair.repeat.repeatable);
    ASSERT_EQ(b.points.size(), 2u);
    EXPECT_EQ(b.points[0].place, "Room");
    EXPECT_EQ(b.points[0].x, 10);
    EXPECT_EQ(b.points[0].r, 192) << "the default radius";
    EXPECT_EQ(b.points[1].r, 64);

    // An empty exchange list is accepted, and an exchange given under "repeat" is marked
    // repeatable by its place, not by a key of its own.
    ASSERT_TRUE(b.parse(pairs_with(R"({"pair": ["a", "b"], "exchanges": [],
        "repeat": {"id": "r", "lines": [{"a": "x"}, {"b": "y"}]}})"), "{}", error)) << error;
    EXPECT_TRUE(b.pairs[0].repeat.repeatable);
    EXPECT_TRUE(b.points.empty()) << "no \"points\": no points";
    ASSERT_TRUE(b.parse(R"({"pairs": []})", one_point, error)) << error;
    EXPECT_TRUE(b.pairs.empty());
}

// Both files are passed in every case, but only one of them is bad, so the message can come from
// one place only.
TEST(BanterData, EachFaultFailsWithItsTextAndKeepsTheOldData) {
    struct Case {
        std::string banter;
        std::string points;
        std::string error;  // the whole text, or its start when it ends in "*"
    };
    const std::string lines_message = R"(e1: each line is {"<companion id>": "<text>"})";
    // A line must be an object with exactly one key and a text value. An empty id counts as none,
    // and so does map 0, because a point's map has to be set. Values of the wrong type name the
    // key and what was found. An empty object is a good pair file without pairs, which leaves the
    // fault to the points. Comments are not accepted here, unlike in the layout files.
    const Case cases[] = {
        {pairs_with(R"({"pair": "a", "exchanges": []})"), one_point, "a pair needs two companion ids"},
        {pairs_with(R"({"pair": ["a", "b", "c"]})"), one_point, "a pair needs two companion ids"},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [5]})"), one_point, "an exchange is not an object"},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"lines": [{"a": "x"}]}]})"), one_point,
         "an exchange has no id"},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"id": "", "lines": [{"a": "x"}]}]})"), one_point,
         "an exchange has no id"},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"id": "e1", "lines": [{"a": "x", "b": "y"}]}]})"),
         one_point, lines_message},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"id": "e1", "lines": [{"a": 5}]}]})"), one_point,
         lines_message},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"id": "e1", "lines": ["x"]}]})"), one_point,
         lines_message},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"id": "e1"}]})"), one_point, "e1: no lines"},
        {pairs_with(R"({"pair": ["a", "b"], "repeat": {"id": "r", "lines": []}})"), one_point, "r: no lines"},
        {"{}", R"({"points": [{"id": "p", "map": 0}]})", "a point needs an id and a map"},
        {"{}", R"({"points": [{"map": 3}]})", "a point needs an id and a map"},
        {"{}", R"({"points": [{"id": "p", "map": 3, "x": "far"}]})", "x: expected a number, found text"},
        {"{}", R"({"points": [{"id": 7, "map": 3}]})", "id: expected text, found a number"},
        {"{}", R"({"points": {"id": "p"}})", "points: expected a list, found an object"},
        {pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"id": 4}]})"), one_point,
         "id: expected text, found a number"},
        {"{\"pairs\": [", one_point, "[json.exception.parse_error*"},
        {"{}", "// no comments\n{}", "[json.exception.parse_error*"},
    };
    for (const Case& c : cases) {
        // A new world for each case, so nothing left by one can hide a fault in the next.
        kit::PartyWorld p;
        Banter& b = p.party.banter;
        std::string error;
        // Good data is loaded first, because keeping the old data can only be seen when there is
        // some.
        ASSERT_TRUE(b.parse(pairs_with(R"({"pair": ["a", "b"], "exchanges": [{"id": "old", "lines": [{"a": "x"}]}]})"),
                            one_point, error));
        EXPECT_FALSE(b.parse(c.banter, c.points, error)) << c.banter << c.points;
        // The JSON library words its own parse errors, so just their start is compared.
        if (c.error.ends_with('*')) {
            EXPECT_TRUE(error.starts_with(c.error.substr(0, c.error.size() - 1))) << error;
        } else {
            EXPECT_EQ(error, c.error) << c.banter << c.points;
        }
        // In the cases where only the points are bad, the pair file "{}" would have emptied this
        // list. Finding the old pair shows that neither file is stored until both have been read.
        ASSERT_EQ(b.pairs.size(), 1u) << "a failed read keeps the pairs";
        EXPECT_EQ(b.pairs[0].exchanges[0].id, "old");
        EXPECT_EQ(b.points.size(), 1u);
    }
}

// The folder is filled step by step, so each load gets a little further than the one before and
// fails for the next reason.
TEST(BanterData, LoadNamesTheMissingFileAndLogsTheCounts) {
    kit::PartyWorld p;
    kit::TempDir dir;
    const std::string folder = dir.path().string();
    std::string error;
    EXPECT_FALSE(p.party.banter.load(folder, error));
    EXPECT_EQ(error, "cannot open " + folder + "/banter.json") << "both missing: the first is named";
    dir.write_text("banter.json", pairs_with(R"({"pair": ["mira", "bram"], "exchanges": [{"id": "e", "lines": [{"mira": "x"}]}]})"));
    EXPECT_FALSE(p.party.banter.load(folder, error));
    EXPECT_EQ(error, "cannot open " + folder + "/banter_points.json");
    // A fault is named with the path of the file it lies in.
    dir.write_text("banter_points.json", R"({"points": [{"id": "a"}]})");
    EXPECT_FALSE(p.party.banter.load(folder, error));
    EXPECT_EQ(error, folder + "/banter_points.json: a point needs an id and a map");
    dir.write_text("banter_points.json", "{");
    EXPECT_FALSE(p.party.banter.load(folder, error));
    // The rest of this message is the JSON library's own, so only the path in front of it is
    // checked.
    EXPECT_EQ(error.rfind(folder + "/banter_points.json: ", 0), 0u) << error;
    dir.write_text("banter_points.json", R"({"points": [{"id": "a", "map": 3}, {"id": "b", "map": 4}]})");
    // Capturing starts just before the load that succeeds. The comparison is exact, so a good load
    // writes this one line to stderr and nothing more.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(p.party.banter.load(folder, error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "banter: 1 pairs, 2 points\n");
}

}  // namespace
}  // namespace vr
