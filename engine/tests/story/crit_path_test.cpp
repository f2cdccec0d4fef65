/*
 * Loads a story path of steps, chains and map links from JSON and checks which steps count as
 * done, how maps connect and what guidance the player gets. Tests build a CritPath through parsed
 * or load_file and put it to a FakeContext, which supplies the globals and positions the path asks
 * for. Progress runs in stages: done_steps evaluates the conditions, settled_steps spreads a
 * finished milestone backwards, and first_open_step picks the step to do next. The PathGuide tests
 * then follow links between maps up to the finished guide text.
 */
#include "story/crit_path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "samples/temp_dir.h"

namespace vr {
namespace {

// A game seen through the story's questions: globals by offset, the Avatar's place and the places
// of characters.
struct FakeContext : CritContext {
    // The bits of a question are ignored here, so an offset has one value whatever width a
    // condition names. A missing offset reads 0.
    std::map<std::int32_t, std::int32_t> globals;
    bool has_avatar = true;
    // The Avatar's place, with map also answering current_map. Guide tests build their links from
    // map 5 because of this default.
    std::int32_t map = 5, x = 1000, y = 1000, z = 0;
    std::map<std::int32_t, std::array<std::int32_t, 4>> npcs;  // id -> map, x, y, z

    std::int32_t global_value(std::int32_t offset, std::int32_t) override {
        const auto it = globals.find(offset);
        return it == globals.end() ? 0 : it->second;
    }
    std::int32_t item_count(std::uint32_t, std::int32_t, std::int32_t) const override { return 0; }
    bool has_equipped(std::int32_t) override { return false; }
    std::int32_t current_map() override { return map; }
    bool visited_map(std::int32_t) override { return false; }
    bool npc_dead(std::int32_t) override { return false; }
    std::int32_t item_gone(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return 0;
    }
    bool spell_known(std::int32_t) override { return false; }
    // Fails for an id not in npcs and leaves the outputs untouched, which is how a test gets a
    // character that can't be found.
    bool item_position(std::int32_t id, std::int32_t& m, std::int32_t& px, std::int32_t& py,
                       std::int32_t& pz) override {
        const auto it = npcs.find(id);
        if (it == npcs.end()) return false;
        m = it->second[0];
        px = it->second[1];
        py = it->second[2];
        pz = it->second[3];
        return true;
    }
    bool avatar_position(std::int32_t& m, std::int32_t& px, std::int32_t& py, std::int32_t& pz) override {
        if (!has_avatar) return false;
        m = map;
        px = x;
        py = y;
        pz = z;
        return true;
    }
};

// Parses text that is meant to be good. The check is an EXPECT because a fatal ASSERT can't be
// used in a function that returns a value, so after a failure the test goes on with whatever was
// read.
CritPath parsed(const std::string& text) {
    CritPath path;
    std::string error;
    EXPECT_TRUE(path.parse(text, error)) << error;
    return path;
}

// Lets the expected step flags be written as rows of 0 and 1, one for each step in order.
std::vector<bool> bits(std::initializer_list<int> values) {
    std::vector<bool> out;
    for (int v : values) out.push_back(v != 0);
    return out;
}

TEST(CritPath, LoadsFilesAndReportsWhatFails) {
    kit::TempDir dir;
    // Path files may hold both kinds of comment, although a condition's own text may not. The
    // second id is a number on purpose.
    const std::string steps = dir.write_text("critpath.json",
                                             "// the story\n{\"steps\": [{\"id\": \"a\"}, {\"id\": 12}], "
                                             "/* links */ \"links\": [{\"to_map\": 4, \"to_x\": 1}]}")
                                  .string();
    // Only the name is made; nothing is written there, so opening it must fail.
    const std::string missing = (dir.path() / "map_links.json").string();
    const std::string broken = dir.write_text("bad.json", "{\"steps\": [").string();
    const std::string chains_only =
        dir.write_text("chains.json", "{\"chains\": {\"b\": {\"after\": [\"a\"]}}}").string();
    CritPath path;
    std::string error;
    EXPECT_FALSE(path.load_file(missing, error));
    EXPECT_EQ(error, "cannot open " + missing);
    ASSERT_TRUE(path.load_file(steps, error)) << error;
    // The failed load before this one added nothing, so these are the two steps of the file alone.
    EXPECT_EQ(path.steps.size(), 2u);
    EXPECT_EQ(path.steps[1].id, "12") << "a number id reads as its text";
    EXPECT_EQ(path.steps[1].title, "12") << "no title: the id";
    EXPECT_EQ(path.links.size(), 1u);
    EXPECT_FALSE(path.load_file(broken, error));
    // Only the start is compared, as the rest of the message is the parser's own wording.
    EXPECT_EQ(error.rfind(broken + ": ", 0), 0u) << error;
    EXPECT_FALSE(path.load_file(chains_only, error));
    EXPECT_EQ(error, chains_only + ": no \"steps\" or \"links\" array");
    EXPECT_EQ(path.chains.count("b"), 1u) << "the chains of a failed file stay";
    ASSERT_TRUE(path.load_file(steps, error));
    // Loading appends to what is already there, two steps and two more, which lets several files
    // build one path. A caller that wants a fresh start needs a new CritPath.
    EXPECT_EQ(path.steps.size(), 4u) << "loading twice doubles the steps";
    EXPECT_EQ(path.find_step("12"), 1) << "the first copy";
    // Only files that loaded in full are listed, once per load, so the broken file and the one
    // with chains alone are absent.
    EXPECT_EQ(path.loaded_files, (std::vector<std::string>{steps, steps}));
    EXPECT_EQ(path.step_id(0), "a");
    // An index past the last step gives an empty id instead of reading out of range.
    EXPECT_EQ(path.step_id(9), "");
}

// A wrongly typed part of a condition names the step or link, the key and the type wanted.
TEST(CritPath, AWronglyTypedConditionIsNamedWhereItLies) {
    // Positions in the messages count from 1. The third case says link 3 because the bare 3 in the
    // list, though no link, still takes up position 2; likewise "global 2" is the null in [1,
    // null].
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"steps": [{"id": "lamp", "done_when": {"global": ["x", 1]}}]})",
         "step lamp: done_when: global 1: expected a number or true or false, found text"},
        {R"({"steps": [{"id": "s", "alt_targets": [{"target": {}, "when": {"all": [{"global": [1, null]}]}}]}]})",
         "step s: alt_targets: when: global 2: expected a number or true or false, found null"},
        {R"({"links": [{"to_map": 4}, 3, {"to_map": 4, "condition": {"not": {"global": [[1], 1]}}}]})",
         "link 3: condition: global 1: expected a number or true or false, found a list"},
    };
    for (const auto& c : cases) {
        CritPath path;
        std::string error;
        EXPECT_FALSE(path.parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(CritPath, ReadsStepsTargetsAndLinks) {
    const CritPath empty = parsed("{\"steps\": []}");
    EXPECT_TRUE(empty.steps.empty());
    EXPECT_EQ(empty.find_step("x"), -1);

    // A list at the top level is read as links, without an object around it.
    const CritPath links = parsed(R"([
        {"to_map": 4},
        {"to_map": 4, "to_x": 1, "dead": true},
        {"from_map": -1, "to_map": 6, "to_x": 1, "x": 10, "trigger_range": [2, 3]},
        {"to_map": 7, "to_x": 1, "trigger_range": [2, 3, 4]},
        {"to_map": 7, "to_x": 1, "trigger_range": [2, "x"], "condition": {"global": [5, 1]}}])");
    ASSERT_EQ(links.links.size(), 5u);
    EXPECT_TRUE(links.links[0].dead) << "no to_x";
    EXPECT_TRUE(links.links[1].dead);
    EXPECT_FALSE(links.links[2].dead);
    EXPECT_TRUE(links.links[2].from_anywhere);
    // A from_map of -1 is not kept as a number: it sets from_anywhere and leaves from_map at 0.
    // Code that compares from_map must look at from_anywhere first.
    EXPECT_EQ(links.links[2].from_map, 0);
    // An x alone is enough for a starting point; y is not given here.
    EXPECT_TRUE(links.links[2].has_from_point);
    EXPECT_EQ(links.links[2].trigger_range[0], 2);
    EXPECT_EQ(links.links[2].trigger_range[1], 3);
    // A range must have exactly two entries. With three, even the first is not taken and stays at
    // -1.
    EXPECT_EQ(links.links[3].trigger_range[0], -1);
    EXPECT_EQ(links.links[4].trigger_range[1], -1);
    EXPECT_TRUE(links.links[4].has_condition);
    EXPECT_FALSE(links.links[3].has_condition);

    const CritPath steps = parsed(R"({"steps": [
        {"id": "p", "milestone": "no", "target": {"map": 5, "x": 100, "y": 200}},
        {"id": "n", "milestone": false, "target": {"type": "npc", "npc": 4}},
        {"id": "d", "target": {"type": "door"}, "alt_targets": [{"target": {"map": 1}}, 3, {"when": true}]}]})");
    ASSERT_EQ(steps.steps.size(), 3u);
    // "no" is text, not a boolean, so the step keeps the default of being a milestone and does not
    // count as having declared it.
    EXPECT_TRUE(steps.steps[0].milestone);
    EXPECT_FALSE(steps.steps[0].milestone_declared);
    // A target with a map and a position but no type is taken as a point.
    EXPECT_EQ(steps.steps[0].target.type, CritTarget::point);
    EXPECT_FALSE(steps.steps[1].milestone);
    // One step with a real true or false is enough, here the second one.
    EXPECT_TRUE(steps.declares_milestones());
    EXPECT_EQ(steps.steps[1].target.type, CritTarget::npc);
    EXPECT_EQ(steps.steps[1].target.npc_id, 4);
    // An unknown type gives a target of no kind; the step itself still loads.
    EXPECT_EQ(steps.steps[2].target.type, CritTarget::none);
    // The bare 3 and the entry without a target are dropped, leaving one of three.
    ASSERT_EQ(steps.steps[2].alt_targets.size(), 1u);
    EXPECT_EQ(steps.steps[2].alt_targets[0].when.kind, CritCond::always) << "no when: always";
    EXPECT_FALSE(parsed("{\"steps\": [{\"id\": \"a\"}]}").declares_milestones());
}

TEST(CritPath, DoneSettledAndFirstOpenSteps) {
    FakeContext context;
    CritPath forced =
        parsed(R"({"steps": [{"id": "0"}, {"id": "1"}, {"id": "2"}, {"id": "3"}, {"id": "4"}]})");
    EXPECT_EQ(forced.done_steps(context), bits({0, 0, 0, 0, 0})) << "no done_when: never done";
    // done_through is an end, not a last index: 3 marks steps 0, 1 and 2 as done and leaves step 3
    // as the first open one.
    forced.done_through = 3;
    EXPECT_EQ(forced.done_steps(context), bits({1, 1, 1, 0, 0}));
    EXPECT_EQ(forced.first_open_step(forced.done_steps(context)), 3);
    // With 3 and 4 no longer milestones, marking step 4 done says nothing about the steps before
    // it. Setting done_through to -1 first takes away the forced steps, so marked_done works
    // alone.
    forced.steps[3].milestone = forced.steps[4].milestone = false;
    forced.done_through = -1;
    forced.marked_done = {4};
    EXPECT_EQ(forced.done_steps(context), bits({0, 0, 0, 0, 1}));
    EXPECT_EQ(forced.first_open_step(forced.done_steps(context)), 0)
        << "a done non-milestone settles nothing";

    // s0, s1 (no milestone), s2 (milestone) in one chain.
    const CritPath one_chain = parsed(R"({"steps": [
        {"id": "s0", "milestone": false}, {"id": "s1", "milestone": false}, {"id": "s2"}]})");
    // A done milestone settles the earlier steps of its chain, so s2 carries s0 and s1 with it. In
    // the next check s1 is done but is no milestone, and s0 stays open.
    EXPECT_EQ(one_chain.settled_steps(bits({0, 0, 1})), bits({1, 1, 1}));
    EXPECT_EQ(one_chain.settled_steps(bits({0, 1, 0})), bits({0, 1, 0}));
    EXPECT_EQ(one_chain.settled_steps(bits({0, 0, 1, 0, 1})), bits({1, 1, 1, 0, 1}))
        << "bits past the steps copied";

    // Chain b comes after chain a: its milestone settles every step of a.
    const CritPath chains = parsed(R"({"chains": {"b": {"after": ["a"]}, "a": {"after": ["b"]}, "c": 5},
        "steps": [{"id": "a1", "chain": "a", "done_when": {"global": [1, 1]}}, {"id": "a2", "chain": "a"},
                  {"id": "b1", "chain": "b", "done_when": {"global": [2, 1]}}]})");
    // A chain whose value is not an object is still entered, with nothing it comes after.
    EXPECT_EQ(chains.chains.at("c"), std::vector<std::string>{});
    // Only b1 becomes done: global 1 still reads 0 for a1, and a2 has no done_when.
    context.globals[2] = 1;
    const std::vector<bool> done = chains.done_steps(context);
    EXPECT_EQ(done, bits({0, 0, 1}));
    EXPECT_EQ(chains.settled_steps(done), bits({1, 1, 1}));
    // first_open_step looks at settled steps, not just done ones. a1 and a2 are not done, but b1
    // settles them, so nothing is open and the answer is -1.
    EXPECT_EQ(chains.first_open_step(done), -1);
    // The two chains name each other, so the search has to stop at chains it has already seen or
    // it would go round forever.
    EXPECT_TRUE(chains.chain_after("b", "a"));
    EXPECT_TRUE(chains.chain_after("a", "a")) << "through the cycle a -> b -> a";
    EXPECT_FALSE(chains.chain_after("c", "a"));
    // A chain counts as after itself only through a cycle; an unknown name has none.
    EXPECT_FALSE(chains.chain_after("x", "x"));
    EXPECT_EQ(CritPath().first_open_step({}), -1);
}

TEST(PathGuide, MapNamesAndRoutes) {
    // Several map numbers share a name, so a name can be shown but can't identify a map. Numbers
    // without a name read as "map" and the number.
    EXPECT_EQ(map_name(16), "Carthax Lake");
    EXPECT_EQ(map_name(26), "Carthax Lake");
    EXPECT_EQ(map_name(24), map_name(25));
    EXPECT_EQ(map_name(0), "map 0");
    EXPECT_EQ(map_name(64), "map 64");

    FakeContext context;
    const CritPath none = parsed("[]");
    // Start and goal are the same, so the route is that one map and needs no links.
    EXPECT_EQ(none.route_between_maps(context, 5, 5), std::vector<std::int32_t>{5});
    const CritPath path = parsed(R"([
        {"from_map": 5, "to_map": 7, "to_x": 1, "note": "first"},
        {"from_map": 5, "to_map": 7, "to_x": 2, "note": "second"},
        {"from_map": 7, "to_map": 9, "to_x": 1},
        {"from_map": 9, "to_map": 5, "to_x": 1, "dead": true},
        {"from_map": 9, "to_map": 5, "to_x": 1, "condition": {"global": [3, 1]}},
        {"from_map": 9, "to_map": 9, "x": 10, "y": 20, "to_x": 30, "trigger_range": [1, 2]},
        {"from_map": -1, "to_map": 9, "x": 10, "to_x": 30}])");
    // The link from anywhere leads straight to 9, which beats the way through 7 by one map.
    EXPECT_EQ(path.route_between_maps(context, 5, 9), (std::vector<std::int32_t>{5, 9})) << "anywhere link";
    const CritPath no_anywhere = parsed(R"([{"from_map": 5, "to_map": 7, "to_x": 1},
        {"from_map": 7, "to_map": 9, "to_x": 1}])");
    EXPECT_EQ(no_anywhere.route_between_maps(context, 5, 9), (std::vector<std::int32_t>{5, 7, 9}));
    // Links lead one way only: 7 to 9 does not open a way back.
    EXPECT_TRUE(no_anywhere.route_between_maps(context, 9, 5).empty());
    EXPECT_EQ(path.route_between_maps(context, 9, 5), std::vector<std::int32_t>{})
        << "dead link and false condition are never taken";
    // This makes the condition on the second link from 9 to 5 true. The dead link beside it stays
    // closed, so the route can come only from the conditional one.
    context.globals[3] = 1;
    EXPECT_EQ(path.route_between_maps(context, 9, 5), (std::vector<std::int32_t>{9, 5}));
    // Links from a map to itself are no use in a route between maps and are collected here
    // instead. The second number of trigger_range comes out as trigger_y.
    const std::vector<CritInMapLink> inside = path.links_within_map(context, 9);
    ASSERT_EQ(inside.size(), 1u) << "the anywhere link is never inside a map";
    EXPECT_EQ(inside[0].x, 10);
    EXPECT_EQ(inside[0].trigger_y, 2);
    EXPECT_EQ(inside[0].to_x, 30);
}

struct GuideCase {
    const char* name;
    // A row may also give one bare step object, which the loop wraps in brackets.
    std::string steps;  // the "steps" array
    std::string links;  // the "links" array
    bool has_avatar;
    std::string text, detail;
    std::vector<std::int32_t> route;
    // Index into the links array of the first link to take, or -1 when the guide uses none.
    std::int32_t link;
    bool has_point, no_way, complete;
};

// Each row is a whole path with the guide expected from it. In "nearer rating wins" link 0 lies
// right at the Avatar but needs two hops, and the direct link 2 is chosen although its entry is
// far away. Notes are shortened for display: "rope; climb" becomes "rope", and the bracketed part
// of "Stone Cove teleporter (egg 12)" is dropped. A link with a point reads "via", one without
// reads "use the".
TEST(PathGuide, GuideTable) {
    // The start of a step, left open after its last comma so that a row can add the target and the
    // closing brace. Global 9 is never set, so the step stays open.
    const std::string at5 =
        R"({"id": "s", "title": "Find it", "hint": "Look around", "done_when": {"global": [9, 1]},)";
    // clang-format off
    const std::vector<GuideCase> cases = {
        {"no steps", "[]", "[]", true, "No critical path data", "", {}, -1, false, false, false},
        {"all done", R"([{"id": "s", "done_when": true}])", "[]", true, "The critical path is complete", "", {},
         -1, false, false, true},
        {"no Avatar", at5 + R"("target": {"map": 5, "x": 1}})", "[]", false, "Next: Find it", "", {}, -1,
         false, false, false},
        {"same map", at5 + R"("target": {"map": 5, "x": 1}})", "[]", true, "Next: Find it", "Look around",
         {5}, -1, true, false, false},
        {"no map: hint", at5 + R"("target": {"type": "point", "x": 1}})", "[]", true, "Next: Find it",
         "Look around", {}, -1, false, false, false},
        {"alt target wins",
         at5 + R"("target": {"map": 5}, "alt_targets": [{"when": true, "target": {"map": 6}}]})",
         R"J([{"from_map": 5, "to_map": 6, "to_x": 1, "note": "Stone Cove teleporter (egg 12)", "x": 3}])J",
         true, "Next: Find it", "Go to the Cemetery via Stone Cove teleporter", {5, 6}, 0, true, false, false},
        {"via point", at5 + R"("target": {"map": 6, "via": [{"map": 5, "x": 7, "note": "the gate"}]}})", "[]",
         true, "Next: Find it", "Go to the Cemetery via the gate", {}, -1, true, false, false},
        {"nearer rating wins", at5 + R"("target": {"map": 7}})",
         R"([{"from_map": 5, "to_map": 6, "to_x": 1, "x": 1000, "y": 1000, "note": "near"},
             {"from_map": 6, "to_map": 7, "to_x": 1},
             {"from_map": 5, "to_map": 7, "to_x": 1, "x": 60000, "y": 60000, "kind": "egg"}])",
         true, "Next: Find it", "Go to Herdsman's Valley via the teleporter", {5, 7}, 2, true, false, false},
        {"on the way", at5 + R"("target": {"map": 7}})",
         R"([{"from_map": 5, "to_map": 6, "to_x": 1, "note": "rope; climb"},
             {"from_map": 6, "to_map": 7, "to_x": 1}])",
         true, "Next: Find it", "Go to the Cemetery (on the way to Herdsman's Valley) - use the rope",
         {5, 6, 7}, 0, false, false, false},
        {"egg without point", at5 + R"("target": {"map": 6}})",
         R"([{"from_map": 5, "to_map": 6, "to_x": 1, "kind": "egg"}])", true, "Next: Find it",
         "Go to the Cemetery - use the teleporter", {5, 6}, 0, false, false, false},
        {"no way", at5 + R"("target": {"map": 7}})", R"([{"from_map": 5, "to_map": 7, "to_x": 1, "dead": true}])",
         true, "Next: Find it", "Target in Herdsman's Valley (no known way from here)", {}, -1, false, true,
         false},
        {"npc found", at5 + R"("target": {"type": "npc", "npc": 40}})", "[]", true, "Next: Find it",
         "Look around", {5}, -1, true, false, false},
        {"npc missing", at5 + R"("target": {"type": "npc", "npc": 41}})", "[]", true, "Next: Find it",
         "Look around", {}, -1, false, false, false},
    };
    // clang-format on
    for (const GuideCase& c : cases) {
        FakeContext context;
        context.has_avatar = c.has_avatar;
        // On the Avatar's own map, so the guide can point at it. Character 41 is left out and
        // falls back to the hint with no point.
        context.npcs[40] = {5, 2000, 2000, 0};
        const std::string steps = c.steps[0] == '{' ? "[" + c.steps + "]" : c.steps;
        const CritPath path = parsed("{\"steps\": " + steps + ", \"links\": " + c.links + "}");
        const CritGuide g = path.guide(context);
        EXPECT_EQ(g.text, c.text) << c.name;
        EXPECT_EQ(g.detail, c.detail) << c.name;
        EXPECT_EQ(g.route, c.route) << c.name;
        EXPECT_EQ(g.link, c.link) << c.name;
        EXPECT_EQ(g.has_point, c.has_point) << c.name;
        EXPECT_EQ(g.no_way, c.no_way) << c.name;
        EXPECT_EQ(g.complete, c.complete) << c.name;
        // State is 0 when there is nothing to do, either because the path has no steps or because
        // it is complete. It is 1 while a step is open, even with no Avatar or no way to the
        // target.
        EXPECT_EQ(g.state, path.steps.empty() || c.complete ? 0 : 1) << c.name;
    }
}

// Link entry points may lie at the far corners of the 16-bit world: the nearer one still wins.
TEST(PathGuide, FarCoordinatesCompareWithoutOverflow) {
    FakeContext context;
    context.x = 65535;
    context.y = 65535;
    // From (65535, 65535) the squared distance to (0, 0) is 8589672450, too large for 32 bits,
    // where it would wrap to -262142 and look nearer than the 1262736225 of the second link. Such
    // distances need a wider type.
    const CritPath path = parsed(R"({"steps": [{"id": "s", "target": {"map": 6}}], "links": [
        {"from_map": 5, "to_map": 6, "to_x": 1, "x": 0, "y": 0, "note": "far"},
        {"from_map": 5, "to_map": 6, "to_x": 1, "x": 65535, "y": 30000, "note": "near"}]})");
    EXPECT_EQ(path.guide(context).link, 1);
}

}  // namespace
}  // namespace vr
