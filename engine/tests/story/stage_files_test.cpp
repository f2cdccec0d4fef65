// The world stages' tuning: the built-in tables, stages.json and greetings.json section by section,
// and every fault with what it leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "kit/world_fixture.h"
#include "samples/temp_dir.h"
#include "story/world_stages.h"

namespace vr {
namespace {

class StageFiles : public testing::Test {
protected:
    // The world must be declared before `stages`: members are built in this order, and the
    // reference below points into this world.
    kit::TestWorld w;
    WorldStages& stages = *stages_of(*w.world);
    std::string error;

    // Only the error text is reset. The tables keep what earlier calls in the same test left in
    // them, and several tests depend on that to tell a kept value from a replaced one.
    bool parse(const std::string& text, const std::string& greetings = {}) {
        error.clear();
        return stages.parse(text, greetings, error);
    }
};

TEST_F(StageFiles, WithoutFilesTheBuiltInTuningHolds) {
    // Three thresholds part four stages, 0 to 3, and the tables below hold one value for each of
    // them. A forced stage of -1 lies outside that range, so none is forced.
    EXPECT_EQ(stages.thresholds, (std::vector<std::int32_t>{20, 40, 60}));
    EXPECT_EQ(stages.forced_stage, -1);
    EXPECT_TRUE(stages.looks.empty());
    EXPECT_TRUE(stages.lamps.shapes.empty());
    EXPECT_TRUE(stages.lamps.maps.empty());
    EXPECT_TRUE(stages.ambience.empty());
    EXPECT_TRUE(stages.music_swaps.empty());
    EXPECT_TRUE(stages.life.empty());
    EXPECT_TRUE(stages.greeting.lines.empty());
    // Every table here starts with 0 for stage 0. The chances, weights and rebates then rise with
    // the stage, while one_in falls from 4 to 2, because one in two is more often than one in
    // four.
    EXPECT_EQ(stages.rays.chance, (StageFloats{0.0f, 0.3f, 0.5f, 0.75f}));
    EXPECT_EQ(stages.heartland.one_in, (StageInts{0, 4, 3, 2}));
    EXPECT_EQ(stages.weather.clear, (StageFloats{0.0f, 0.35f, 0.6f, 0.85f}));
    EXPECT_EQ(stages.weather.skip_flash, (StageFloats{0.0f, 0.3f, 0.5f, 0.7f}));
    EXPECT_EQ(stages.lamps.by_stage, (StageFloats{0.0f, 0.6f, 0.8f, 1.0f}));
    EXPECT_EQ(stages.greeting.chance, (StageFloats{0.0f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(stages.market.rebate_pct, (StageInts{0, 5, 10, 15}));
    EXPECT_EQ(stages.night_periods, (NumberSet{0, 5}));
    EXPECT_EQ(stages.morning_periods, (NumberSet{1}));
    EXPECT_EQ(stages.weather.thunder, (NumberSet{89, 91, 94, 96}));

    kit::TempDir empty;
    // An empty folder makes load return false with a message, but the tables stay as they were, so
    // the game can go on with the built-in tuning.
    EXPECT_FALSE(stages.load(empty.path().string(), error));
    EXPECT_EQ(error, empty.path().string() + "/stages.json not found");
    EXPECT_EQ(stages.thresholds, (std::vector<std::int32_t>{20, 40, 60}));
}

TEST_F(StageFiles, TheShippedFilesHoldTheBuiltInTuning) {
    // After a failed load the built-in values could still be in place, and the comparisons below
    // would then pass without proving anything.
    ASSERT_TRUE(stages.load(VOREN_DATA_DIR, error)) << error;
    kit::TestWorld other;
    // The second world never loads a file, so it supplies the built-in side of each comparison. A
    // default changed in the code must be changed in the shipped files as well, or this test
    // fails.
    const WorldStages& b = *stages_of(*other.world);
    const WorldStages& a = stages;
    EXPECT_EQ(a.thresholds, b.thresholds);
    // std::tie compares the members one by one and exactly, floats included, so a number in the
    // file must turn into the very same float as the built-in one.
    EXPECT_EQ(std::tie(a.palette.bright, a.palette.warm, a.palette.saturation, a.palette.lift),
              std::tie(b.palette.bright, b.palette.warm, b.palette.saturation, b.palette.lift));
    EXPECT_EQ(std::tie(a.rays.episode, a.rays.fade, a.rays.chance, a.rays.slant, a.rays.spacing,
                       a.rays.width_min, a.rays.width_max, a.rays.drift, a.rays.strength, a.rays.colour),
              std::tie(b.rays.episode, b.rays.fade, b.rays.chance, b.rays.slant, b.rays.spacing,
                       b.rays.width_min, b.rays.width_max, b.rays.drift, b.rays.strength, b.rays.colour));
    EXPECT_EQ(a.heartland.one_in, b.heartland.one_in);
    EXPECT_EQ(std::tie(a.night_periods, a.morning_periods), std::tie(b.night_periods, b.morning_periods));
    EXPECT_EQ(
        std::tie(a.weather.clear, a.weather.skip_flash, a.weather.clear_mornings_from, a.weather.thunder),
        std::tie(b.weather.clear, b.weather.skip_flash, b.weather.clear_mornings_from, b.weather.thunder));
    EXPECT_EQ(std::tie(a.lamps.by_stage, a.lamps.colour), std::tie(b.lamps.by_stage, b.lamps.colour));
    EXPECT_EQ(a.market.rebate_pct, b.market.rebate_pct);
    EXPECT_EQ(std::tie(a.frontier.share, a.frontier.cap), std::tie(b.frontier.share, b.frontier.cap));
    EXPECT_EQ(std::tie(a.greeting.range, a.greeting.check, a.greeting.wait, a.greeting.person_wait,
                       a.greeting.chance),
              std::tie(b.greeting.range, b.greeting.check, b.greeting.wait, b.greeting.person_wait,
                       b.greeting.chance));
    // No map, shape or sound takes part in any rule.
    EXPECT_TRUE(a.looks.empty() && a.lamps.maps.empty() && a.lamps.shapes.empty() && a.weather.maps.empty());
    EXPECT_TRUE(a.ambience.empty() && a.music_swaps.empty() && a.life.empty() && a.greeting.lines.empty());
    EXPECT_TRUE(a.hush.maps.empty() && a.peace.maps.empty() && a.frontier.maps.empty() &&
                a.heartland.areas.empty());
}

TEST_F(StageFiles, LoadReadsBothFilesOfTheFolder) {
    kit::TempDir dir;
    // Only the greetings exist for the first load: one file of the two is enough for success, and
    // only a folder with neither is refused.
    dir.write_text("greetings.json", R"({"range": 300})");
    EXPECT_TRUE(stages.load(dir.path().string(), error)) << error;
    EXPECT_EQ(stages.greeting.range, 300) << "a greetings.json without a stages.json is applied";
    dir.write_text("stages.json", R"({"thresholds": [1, 2, 3]})");
    EXPECT_TRUE(stages.load(dir.path().string(), error)) << error;
    // The second load finds both files, and the thresholds prove that the stages text is now read
    // too.
    EXPECT_EQ(stages.thresholds, (std::vector<std::int32_t>{1, 2, 3}));
}

// Every fault's message, with a text that reaches it.
TEST_F(StageFiles, EachFaultHasItsMessage) {
    // The two texts are passed to parse as if read from the files, and the message is compared
    // whole, including the file name in front.
    struct Case {
        const char* stages;
        const char* greetings;
        const char* message;
    };
    // A list at the top level is valid JSON but gets the same message as broken text, because an
    // object is needed. A map written as 3.0 is not a whole number in a look. Track 0, shape 0 and
    // an empty list of maps count as absent. In the tables by stage, one entry of the wrong kind,
    // such as null, true or "x", spoils the whole list.
    const Case cases[] = {
        {"[1, 2]", "", "stages.json: not valid JSON"},
        {"{\"thresholds\": ", "", "stages.json: not valid JSON"},
        {R"({"thresholds": [60, 40, 20]})", "",
         R"(stages.json: "thresholds" must be three rising whole numbers)"},
        {R"({"looks": [{"map": 3.0}]})", "", R"(stages.json: a look needs "map")"},
        {R"({"rays": {"chance": 0.5}})", "", R"(stages.json: rays "chance" must be numbers)"},
        {R"({"heartland": {"one_in": ["x"]}})", "", R"(stages.json: heartland "one_in" must be numbers)"},
        {R"({"heartland": {"areas": [{"map": 1, "rect": [1, 2, 3]}]}})", "",
         R"(stages.json: a heartland area needs "map" and "rect")"},
        {R"({"music": [{"maps": [1], "track": 0, "to": 3}]})", "",
         "stages.json: a music swap needs maps, track and to"},
        {R"({"weather": {"skip_flash": [0, "x"]}})", "",
         R"(stages.json: weather "clear" and "skip_flash" must be numbers)"},
        {R"({"lamps": {"by_stage": {}}})", "", R"(stages.json: lamps "by_stage" must be numbers)"},
        {R"({"ambience": [{"maps": [1], "sfx": [2], "chance": [null]}]})", "",
         R"(stages.json: ambience "chance" must be numbers)"},
        {R"({"ambience": [{"maps": [], "sfx": [2]}]})", "", "stages.json: an ambience needs maps and sfx"},
        {R"({"market": {"rebate_pct": "5"}})", "", R"(stages.json: market "rebate_pct" must be numbers)"},
        {R"({"life": [{"id": "a", "shape": 3, "count": [true], "spots": [[1, 2, 3, 4]]}]})", "",
         R"(stages.json: life "count" must be numbers)"},
        {R"({"life": [{"id": "a", "shape": 3, "spots": [[1, 2, 3]]}]})", "",
         "stages.json: a life spot is [map, x, y, z]"},
        {R"({"life": [{"id": "a", "shape": 0, "spots": [[1, 2, 3, 4]]}]})", "",
         "stages.json: a life entry needs id, shape and spots"},
        {"", "nope", "greetings.json: not valid JSON"},
        {"", R"({"chance": [0.1, "x"]})", R"(greetings.json: "chance" must be numbers)"},
        {"", R"({"lines": [{"key": "k"}]})", R"(greetings.json: a line needs "text")"},
    };
    for (const Case& c : cases) {
        // A fault keeps what was read before it, so each case starts from an untouched world.
        kit::TestWorld fresh;
        std::string message;
        EXPECT_FALSE(stages_of(*fresh.world)->parse(c.stages, c.greetings, message))
            << c.stages << c.greetings;
        EXPECT_EQ(message, c.message) << c.stages << c.greetings;
    }
    kit::TempDir dir;
    // This message comes from load and not from parse, so it cannot be reached through the table
    // above.
    EXPECT_FALSE(stages.load(dir.path().string(), error));
    EXPECT_EQ(error, dir.path().string() + "/stages.json not found");
}

TEST_F(StageFiles, ThresholdsAndLooks) {
    // Equal neighbours are allowed: "rising" here means never falling.
    EXPECT_TRUE(parse(R"({"thresholds": [20, 20, 60]})"));
    EXPECT_EQ(stages.thresholds, (std::vector<std::int32_t>{20, 20, 60}));
    // 40.5 is skipped, which leaves two numbers where three are needed. The old thresholds have
    // been replaced by then, so the failed call leaves 20 and 60 behind.
    EXPECT_FALSE(parse(R"({"thresholds": [20, 40.5, 60]})"));
    EXPECT_EQ(stages.thresholds, (std::vector<std::int32_t>{20, 60})) << "it keeps the numbers it took";
    // Both entries name map 5 and the later one wins, leaving one look. Its values are held to the
    // range 0 to 1, so 2 becomes 1 and -1 becomes 0.
    EXPECT_TRUE(parse(R"({"looks": [{"map": 5, "palette": 0.2}, {"map": 5, "palette": 2, "rays": -1}]})"));
    // The size is checked first because the [] used below would itself add a look for a map that
    // has none.
    ASSERT_EQ(stages.looks.size(), 1u);
    EXPECT_EQ(stages.looks[5].palette, 1.0f);
    EXPECT_EQ(stages.looks[5].rays, 0.0f);
    // Huge numbers are held to the range, never converted out of it.
    EXPECT_FALSE(parse(R"({"looks": [{"map": 1e30}]})")) << "not written as a whole number";
    // The thresholds end at the limits of a 32-bit integer, and the two equal upper ones still
    // pass as rising. Unlike a look, a weather map accepts 1e30 and holds it to 0x7FFFFFFF, and
    // its weight of -1e300 becomes 0.
    EXPECT_TRUE(parse(R"({"thresholds": [-99999999999, 99999999999, 99999999999],
                          "weather": {"maps": [{"map": 1e30, "weight": -1e300}]}, "rays": {"spacing": 1e300}})"));
    EXPECT_EQ(stages.thresholds, (std::vector<std::int32_t>{INT32_MIN, INT32_MAX, INT32_MAX}));
    // count comes before the [] below, which would otherwise create the entry with a weight of 0
    // and hide a missing one.
    EXPECT_EQ(stages.weather.maps.count(0x7FFFFFFFu), 1u);
    EXPECT_EQ(stages.weather.maps[0x7FFFFFFFu], 0.0f);
    // A float reaches only to about 3.4e38, so 1e300 must be limited before the conversion to stay
    // finite.
    EXPECT_TRUE(std::isfinite(stages.rays.spacing));
}

TEST_F(StageFiles, RaysAreHeldToTheirBounds) {
    // An episode of 2 is lifted to the least length, 4, and the fade then stands at 2, half of it.
    EXPECT_TRUE(parse(R"({"rays": {"episode": 2}})"));
    EXPECT_EQ(stages.rays.episode, 4.0f);
    EXPECT_EQ(stages.rays.fade, 2.0f);
    // The fade is raised to 0.5 and the strength cut to 1. The lower width 1 becomes 2, and the
    // upper width 0 ends at 2 as well, so the pair is never reversed. Colour parts are held to 0
    // to 255: 300 gives 255 and -5 gives 0.
    EXPECT_TRUE(parse(R"({"rays": {"fade": 0.1, "width": [1, 0], "colour": [300, -5, 10], "strength": 3}})"));
    EXPECT_EQ(stages.rays.fade, 0.5f);
    EXPECT_EQ(stages.rays.width_min, 2.0f);
    EXPECT_EQ(stages.rays.width_max, 2.0f);
    EXPECT_EQ(stages.rays.colour, (StageColour{255, 0, 10}));
    EXPECT_EQ(stages.rays.strength, 1.0f);
    // A colour without three parts or a width without two is ignored as a whole, and an empty
    // chance list changes nothing. None of this is a fault, so parse still succeeds.
    EXPECT_TRUE(parse(R"({"rays": {"colour": [1, 2], "width": [1, 2, 3], "chance": []}})"));
    EXPECT_EQ(stages.rays.colour, (StageColour{255, 0, 10}));
    EXPECT_EQ(stages.rays.width_max, 2.0f);
    EXPECT_EQ(stages.rays.chance, (StageFloats{0.0f, 0.3f, 0.5f, 0.75f}));
    // A short list for the rays replaces only the stages it reaches: 0.5 goes to stage 0, and the
    // other three keep their values.
    EXPECT_TRUE(parse(R"({"rays": {"chance": [0.5]}})"));
    EXPECT_EQ(stages.rays.chance, (StageFloats{0.5f, 0.3f, 0.5f, 0.75f}));
}

TEST_F(StageFiles, TablesReadOverZerosAndSets) {
    // These two tables start from zeros instead, so [3] gives 3, 0, 0, 0 and the built-in 4, 3, 2
    // are gone. The rebate is held to 0 to 50: 60 becomes 50 and -1 becomes 0.
    EXPECT_TRUE(parse(R"({"heartland": {"one_in": [3]}, "market": {"rebate_pct": [60, -1]}})"));
    EXPECT_EQ(stages.heartland.one_in, (StageInts{3, 0, 0, 0}));
    EXPECT_EQ(stages.market.rebate_pct, (StageInts{50, 0, 0, 0}));
    // A bare number is no list, so the set keeps its built-in periods.
    EXPECT_TRUE(parse(R"({"night_periods": 3})"));
    EXPECT_EQ(stages.night_periods, (NumberSet{0, 5}));
    // A list replaces the whole set. Entries that are not whole numbers are left out, so only 2
    // remains, and an empty list leaves the set empty.
    EXPECT_TRUE(parse(R"({"night_periods": [2, "x", 4.5], "morning_periods": []})"));
    EXPECT_EQ(stages.night_periods, (NumberSet{2}));
    EXPECT_TRUE(stages.morning_periods.empty());
    // The steps are put in order of their peace value, not of the file: 0 comes before 3 although
    // it was written second. Its one_in of -2 is held to 0.
    EXPECT_TRUE(parse(R"({"peace": {"steps": [{"peace": 3, "one_in": 4}, {"peace": 0, "one_in": -2}]}})"));
    ASSERT_EQ(stages.peace.steps.size(), 2u);
    EXPECT_EQ(stages.peace.steps[0].peace, 0);
    EXPECT_EQ(stages.peace.steps[0].one_in, 0);
    EXPECT_EQ(stages.peace.steps[1].one_in, 4);
    // Shape 8 is named twice, and the second entry replaces the first completely: its radius is
    // the default 40, not the one it shared with shape 7. That one was written as 1 and raised to
    // the minimum of 4.
    EXPECT_TRUE(
        parse(R"({"lamps": {"shapes": [{"shapes": [7, 8], "radius": 1}, {"shapes": [8], "dz": 9}]}})"));
    EXPECT_EQ(stages.lamps.shapes[7].radius, 4.0f);
    EXPECT_EQ(stages.lamps.shapes[8].dz, 9);
    EXPECT_EQ(stages.lamps.shapes[8].radius, 40.0f);
    // A weight above 1 is cut to 1, and a map without a weight gets 1 too.
    EXPECT_TRUE(parse(R"({"weather": {"maps": [{"map": 4, "weight": 5}, {"map": 6}]}})"));
    EXPECT_EQ(stages.weather.maps[4], 1.0f);
    EXPECT_EQ(stages.weather.maps[6], 1.0f);
}

TEST_F(StageFiles, MusicAmbienceLifeAndGreetingBounds) {
    // A swap can begin at stage 1 at the earliest and stage 3 at the latest, and without
    // from_stage it waits for stage 3. Swaps for the same map and track are all kept, so the list
    // has three.
    EXPECT_TRUE(parse(R"({"music": [{"maps": [1], "track": 2, "to": 3, "from_stage": 0},
                                    {"maps": [1], "track": 2, "to": 3, "from_stage": 7},
                                    {"maps": [1], "track": 2, "to": 3}]})"));
    ASSERT_EQ(stages.music_swaps.size(), 3u);
    EXPECT_EQ(stages.music_swaps[0].from_stage, 1);
    EXPECT_EQ(stages.music_swaps[1].from_stage, 3);
    EXPECT_EQ(stages.music_swaps[2].from_stage, 3);
    // The interval is raised from 3 to 10, and the volume is held to 1 to 255, so 0 becomes 1 and
    // 400 becomes 255. The sounds form a list and not a set, so a sound named twice stays in it
    // twice.
    EXPECT_TRUE(parse(R"({"ambience": [{"maps": [1], "sfx": [2, 2], "every": 3, "volume": 0, "when": "night"},
                                       {"maps": [1], "sfx": [2], "volume": 400, "min_peace": -3}]})"));
    ASSERT_EQ(stages.ambience.size(), 2u);
    EXPECT_EQ(stages.ambience[0].every, 10);
    EXPECT_EQ(stages.ambience[0].volume, 1);
    EXPECT_EQ(stages.ambience[0].sfx, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(stages.ambience[0].when, night_only);
    EXPECT_EQ(stages.ambience[1].volume, 255);
    EXPECT_EQ(stages.ambience[1].min_peace, 0);
    // The maps are not written out but gathered from the first number of each spot, here 4 and 5.
    // A count of -2 becomes 0, as do the stages the list does not reach, and no_xp is on unless
    // the entry says otherwise.
    EXPECT_TRUE(parse(
        R"({"life": [{"id": "deer", "shape": 3, "count": [1, -2], "spots": [[4, 1, 2, 3], [5, 0, 0, 0]]}]})"));
    ASSERT_EQ(stages.life.size(), 1u);
    EXPECT_EQ(stages.life[0].count, (StageInts{1, 0, 0, 0}));
    EXPECT_EQ(stages.life[0].maps, (NumberSet{4, 5}));
    EXPECT_TRUE(stages.life[0].no_xp);
    // A check interval of 0 becomes 1, and a line can start at stage 1 at the earliest. Only the
    // lower-case "guard" marks a guard's line; "Guard" falls back to the townsfolk.
    EXPECT_TRUE(parse("", R"({"check": 0, "lines": [{"text": "Hail, {you}!", "min_stage": 0, "who": "Guard"},
                                                    {"text": "Halt.", "who": "guard"}]})"));
    EXPECT_EQ(stages.greeting.check, 1);
    ASSERT_EQ(stages.greeting.lines.size(), 2u);
    EXPECT_EQ(stages.greeting.lines[0].min_stage, 1);
    EXPECT_EQ(stages.greeting.lines[0].who, greeter_town) << "the comparison is exact";
    EXPECT_EQ(stages.greeting.lines[1].who, greeter_guard);
}

TEST_F(StageFiles, AFaultKeepsWhatCameBeforeAndLeavesTheRest) {
    // The third ambience has no sfx and is the fault. The two before it are complete and stay,
    // while the sections after it carry values unlike the built-in ones, so any that were still
    // read would show.
    const std::string text = R"({"thresholds": [1, 2, 3],
        "ambience": [{"maps": [1], "sfx": [2]}, {"maps": [1], "sfx": [3]}, {"maps": [1]}],
        "hush": {"maps": [9], "sfx": [9]}, "market": {"merchants": [9], "rebate_pct": [1]},
        "frontier": {"share": 2, "cap": 7}, "life": [{"id": "x", "shape": 1, "spots": [[1, 1, 1, 1]]}]})";
    EXPECT_FALSE(parse(text, R"({"range": 5})"));
    EXPECT_EQ(error, "stages.json: an ambience needs maps and sfx");
    EXPECT_EQ(stages.thresholds, (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_EQ(stages.ambience.size(), 2u);
    EXPECT_TRUE(stages.hush.maps.empty());
    EXPECT_TRUE(stages.market.merchants.empty());
    // The built-in rebates are still there; had the market been read, this would be 1, 0, 0, 0.
    EXPECT_EQ(stages.market.rebate_pct, (StageInts{0, 5, 10, 15}));
    // The share of 2 in the text is within bounds, as the last test shows, so 0.5 here means it
    // was never read and not that it was cut.
    EXPECT_EQ(stages.frontier.share, 0.5f);
    EXPECT_EQ(stages.frontier.cap, 3000);
    EXPECT_TRUE(stages.life.empty());
    EXPECT_EQ(stages.greeting.range, 200) << "greetings are not applied after a fault of the stages";
}

TEST_F(StageFiles, ValuesOfTheWrongKindNeitherStopNorBreakTheTables) {
    // Single values of the wrong kind are passed over: "x" and true leave the palette as it was,
    // and sections that are not objects are skipped. This is milder than in the tables by stage,
    // where a wrong entry is a fault.
    EXPECT_TRUE(parse(
        R"({"palette": {"bright": "x", "lift": true}, "rays": [1], "heartland": {"not_shapes": ["a", 3]},
                          "lamps": 5, "frontier": {"share": 1e300}, "weather": {"maps": [7]}})"))
        << error;
    EXPECT_EQ(stages.palette.bright, 0.07f);
    EXPECT_EQ(stages.palette.lift, 1.0f);
    // The text "a" is dropped from the set and the number beside it is still taken.
    EXPECT_EQ(stages.heartland.not_shapes, (NumberSet{3}));
    // 1e300 is a number, so it is not ignored but held to the upper bound of 2.
    EXPECT_EQ(stages.frontier.share, 2.0f);
    // The bare 7 is not an object with a map and a weight, yet it still leaves one entry and does
    // not stop the parse.
    EXPECT_EQ(stages.weather.maps.size(), 1u);
}

}  // namespace
}  // namespace vr
