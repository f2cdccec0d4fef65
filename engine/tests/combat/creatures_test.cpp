// The new creatures: creatures.json read into kinds and records, creatures appearing at their places
// on the pond map, surfacing, drawing, striking, answering hits and bait, taking turns and being saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat/combat_tables.h"
#include "combat/creatures.h"
#include "combat/turn_combat.h"
#include "game/game_world.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/settings.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "kit/golden.h"
#include "kit/loaded_sample.h"
#include "party/party.h"
#include "samples/sample_creatures.h"
#include "samples/sample_fight.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/option_registry.h"
#include "world/world.h"

namespace vr {
namespace {

using namespace kit::creatures;

// Runs the creature code in real worlds made from one sample game, which is loaded once and shared
// by every test. Most tests build a CreatureGame, which starts a new game and parses a creature
// text into it, then move the Avatar to the pond map and step the world once so that the place
// there spawns its creature. From then on they set fields of the CreatureState by hand and call
// one method directly, or let world steps drive it. Results are read from the creatures' event
// log, the message feed, the actors and the saved bytes. Parsed kinds also reach creature records
// and levelling entries, and settings and the data folder outlive a single world, so tests that
// change those put them back.
const GameData& loaded_creatures_game() {
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = kit::load_kept_game_files(dir, kit::game_files(kit::sample_creatures()), data);
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// One water kind whose place is the middle of the pond, drawn with the serpent's frames.
std::string eel_text(const std::string& extra = "") {
    // The extra text lands inside the creature object after its places, so it must begin with a
    // comma. A key repeated there replaces the earlier one, which is how a test gives the eel
    // another damage or attack. A draw list holds shape, first frame, last frame and steps per
    // frame.
    return R"({"creatures": [{"id": "eel", "name": "pond eel", "kind": "water", "body": 135,
        "hp": [20, 20], "damage": [4, 4], "attack": {"reach": 128, "every": 20},
        "surface": {"up_frames": 40, "down_frames": 30, "bait_frames": 200},
        "draw": {"hidden": [135, 48, 49, 8], "rising": [135, 40, 43, 2], "up": "own", "sinking": [135, 44, 47, 2]},
        "places": [{"map": 4, "x": )" +
           std::to_string(water_x) + R"(, "y": )" + std::to_string(water_y) + R"(, "z": 0}])" + extra + "}]}";
}

// A new game of the creatures game with the Avatar on the start map and the creatures switched on.
struct CreatureGame {
    // Declared before the reference below because members are initialised in this order, and the
    // reference is taken from the finished world.
    std::unique_ptr<World> world = build_world(loaded_creatures_game());
    Creatures& creatures = *creatures_of(*world);
    std::string log;

    explicit CreatureGame(const std::string& text = eel_text()) {
        world->skip_opening = true;
        world->new_game();
        std::string error;
        // A faulty text is reported but does not stop the constructor, so a test that goes on
        // would find other kinds than it expects. Switching on comes last, once the kinds are
        // there.
        EXPECT_TRUE(creatures.parse(text, error)) << error;
        creatures.enabled = true;
    }
    Actor* actor(std::uint16_t id) {
        // Gives null for an id that is gone or is not an actor. Tests that dereference the result
        // directly have made sure of the actor first.
        Item* item = world->objects.find(id);
        return item ? item->as_actor() : nullptr;
    }
    void to_pond(std::int32_t x = shore_x, std::int32_t y = shore_y) {
        world->teleport_npc(1, x, y, 0, pond_map);
    }
    // World steps with the log kept.
    void steps(int n) {
        // The test library allows one stderr capture at a time, so this must not be called while
        // another capture is open. The text is appended, so log holds the output of all earlier
        // calls too.
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) world->tick();
        log += testing::internal::GetCapturedStderr();
    }
    std::uint16_t only_creature() const {
        // Returns 0 both for no creature and for several, so an ASSERT_NE against 0 proves that
        // there is exactly one.
        return creatures.states.size() == 1 ? creatures.states.begin()->first : 0;
    }
    bool logged(const std::string& line) const {
        // Compares whole lines: "arc 4" would not be found in "arc 40".
        return std::find(creatures.event_log.begin(), creatures.event_log.end(), line) !=
               creatures.event_log.end();
    }
    std::vector<std::uint8_t> saved() {
        SaveWriter out;
        creatures.save(out);
        return out.take();
    }
};

// ---- creatures.json ----

TEST(CreatureData, KeysReadWithTheirDefaultsAndChecks) {
    // Kind a gives the bare minimum and shows the defaults, b gives values below or above the
    // limits, and c gives a reversed pair, a huge duration and the short forms of some keys.
    CreatureGame g(R"({"magic_weapons": [540], "metal_armour": [[64, -1]], "spell_tags": {"bolt": ["fire"]},
        "creatures": [
          {"id": "a", "name": "plain", "body": 135},
          {"id": "b", "name": "odd", "body": 136, "level": 0, "hp": [0, 5000], "dex": [300, 2],
           "attack": {"every": 3}, "weakened_by": {}, "speed": 100000, "damage_type": 65538,
           "draw": {"up": "own", "rising": [300, 0], "sinking": [300, 0, 3, 0], "hidden": [1, 2, 3, 1.5]}},
          {"id": "c", "name": "big", "body": 137, "level": 12, "hp": [50, 20], "weakened_by": {"seconds": 1000000000},
           "arc": {"range": 300}, "rules": [{"when": "fire", "pct": 0}]}
        ]})");
    Creatures& c = g.creatures;
    ASSERT_EQ(c.kinds.size(), 3u);
    const CreatureKind &a = c.kinds[0], &b = c.kinds[1], &k = c.kinds[2];
    // Without a look text the name is used for looking.
    EXPECT_EQ(a.look, "plain");
    EXPECT_EQ(a.kind, "walker");
    EXPECT_EQ(std::make_pair(a.hp_min, a.hp_max), std::make_pair(1, 1));
    // No weakened_by key at all means the creature cannot be weakened, while the empty object of
    // kind b brings the defaults of 600 steps and 3 rounds.
    EXPECT_EQ(std::make_pair(a.weakened_ticks, a.weakened_rounds), std::make_pair(0, 0));
    EXPECT_EQ(b.level, 1);
    EXPECT_EQ(k.level, 8);
    EXPECT_EQ(std::make_pair(b.hp_min, b.hp_max), std::make_pair(1, 999));
    // A pair whose maximum lies below its minimum is raised to the minimum, so [50, 20] becomes 50
    // to 50.
    EXPECT_EQ(std::make_pair(k.hp_min, k.hp_max), std::make_pair(50, 50));
    EXPECT_EQ(b.attack_every, 10);
    EXPECT_EQ(std::make_pair(b.weakened_ticks, b.weakened_rounds), std::make_pair(600, 3));
    EXPECT_EQ(k.weakened_ticks, 2147483647) << "seconds times 30 is worked out without overflow";
    EXPECT_EQ(b.speed, 256) << "the walk loop is bounded";
    // Only the low 16 bits are kept: 65538 is 65536 + 2.
    EXPECT_EQ(b.damage_type, 2);
    EXPECT_TRUE(b.draw_up.own && b.draw_up.set);
    // A list of two numbers is too short for a frame range and leaves the spec unset, while four
    // numbers with 0 steps per frame are accepted and the 0 becomes 1.
    EXPECT_FALSE(b.draw_rising.set);
    EXPECT_TRUE(b.draw_sinking.set);
    EXPECT_EQ(b.draw_sinking.ticks, 1);
    // The fraction is cut off: 1.5 steps per frame become 1.
    EXPECT_EQ(b.draw_hidden.ticks, 1);
    // With no metal_range of its own, an arc reaches as far to metal as its plain range.
    EXPECT_EQ(k.arc_metal_range, 300);
    ASSERT_EQ(k.rules.size(), 1u);
    // A single text is accepted where a list of tags is meant, and is read as a list of one.
    EXPECT_EQ(k.rules[0].when, std::vector<std::string>{"fire"});
    EXPECT_EQ(c.magic_weapons.count(540), 1u);
    EXPECT_EQ(c.metal_armour, (std::vector<std::pair<std::int32_t, std::int32_t>>{{64, -1}}));
    EXPECT_EQ(c.spell_tags["bolt"], std::vector<std::string>{"fire"});

    // Parsing also writes a creature record for each body. The record's hit points stop at 255, so
    // kind b has 999 as its maximum in the kind but 255 here.
    const auto rb = creature_record(136), rk = creature_record(137);
    ASSERT_TRUE(rb && rk);
    EXPECT_EQ(rb->hit_points_min, 1);
    EXPECT_EQ(rb->hit_points_max, 255);
    EXPECT_EQ(rk->hit_points_min, 50);
    EXPECT_EQ(rk->hit_points_max, 50);
    EXPECT_EQ(rb->dexterity_min, 255) << "a dexterity of 300 is capped, not wrapped to 44";
    EXPECT_EQ(rb->alignment(), 4);
    // The same kinds are entered in the levelling table under their body shape, with the level
    // already limited from 12 to 8.
    const Leveling* levels = leveling_of(*g.world);
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->monsters.count(137), 1u);
    EXPECT_EQ(levels->monsters.at(137).level, 8);
    EXPECT_EQ(levels->monsters.at(137).variants.at(0).hp_min, 50);
}

TEST(CreatureData, FaultsGiveTheirErrorTexts) {
    // The message has to open with error_start, while error_holds may stand anywhere in it.
    struct Case {
        const char* text;
        const char* error_start;
        const char* error_holds;
        bool kinds_kept;  // the earlier kinds stay (nothing changes)
    };
    const std::vector<Case> cases = {
        {"not json", "creatures.json: not valid JSON", "", true},
        {"[1, 2]", "creatures.json: not valid JSON", "", true},
        {R"({"creatures": [{"id": "x", "name": "n", "body": 135, "places": [{"map": 4, "x": 1, "y": 2}]}]})",
         "creatures.json: x: z: missing", "", false},
        {R"({"creatures": [{"id": "x", "body": 135}]})", "creatures.json: x: name: missing", "", false},
        {R"({"nothing": 1})", "creatures.json: creatures: missing", "", false},
        {R"({"creatures": [{"id": "x", "name": "n", "body": 30000000000}]})",
         "creatures.json: x: ", "out of range", false},
        {R"({"creatures": [{"id": "x", "name": "n", "body": 135, "hp": [5]}]})",
         "creatures.json: x: hp: expected a [min, max] pair, found a list", "", false},
        {R"({"creatures": [{"id": "x", "name": "n", "body": "big"}]})",
         "creatures.json: x: body: expected a number, found text", "", false},
        {R"({"creatures": [{"id": 7}]})", "creatures.json: id: expected text, found a number", "", false},
        {R"({"creatures": ["x"]})", "creatures.json: an entry of creatures: expected an object, found text", "",
         false},
        {R"({"spell_tags": {"bolt": [1]}, "creatures": []})",
         "creatures.json: spell_tags: bolt: expected a list of tags, found a number", "", false},
        {R"({"creatures": [{"id": "x", "name": "n", "body": 135, "rules": [{"pct": 5}]}]})",
         "creatures.json: x: when: missing", "", false},
    };
    for (const Case& c : cases) {
        // Each case starts with the eel already parsed, so the number of kinds afterwards tells
        // whether the old ones survived.
        CreatureGame g;
        std::string error;
        EXPECT_FALSE(g.creatures.parse(c.text, error)) << c.text;
        // A reverse search that may only begin at position 0 is a test for a prefix.
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
        EXPECT_NE(error.find(c.error_holds), std::string::npos) << error;
        // A text that is no JSON object leaves the eel in place. A fault found later, inside the
        // object, leaves no kinds at all, neither the old ones nor those read before the fault.
        EXPECT_EQ(g.creatures.kinds.size(), c.kinds_kept ? 1u : 0u) << c.text;
    }
    CreatureGame g;
    std::string error;
    EXPECT_FALSE(g.creatures.load("/nonexistent-folder", error));
    EXPECT_EQ(error, "/nonexistent-folder/creatures.json not found");
    // An empty list is valid and is the way to clear the kinds: the eel from the constructor goes.
    EXPECT_TRUE(g.creatures.parse(R"({"creatures": []})", error));
    EXPECT_TRUE(g.creatures.kinds.empty());
}

TEST(CreatureData, TwoKindsOfOneBodyLeaveTheLaterRecord) {
    CreatureGame g(R"({"creatures": [{"id": "a", "name": "first", "body": 140, "armour": 3},
                                     {"id": "b", "name": "second", "body": 140, "armour": 9}]})");
    EXPECT_EQ(g.creatures.kinds.size(), 2u);
    const auto r = creature_record(140);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->armour, 9);
    // The second kind replaced the record of the first. Two records for shape 140 would make the
    // result of a lookup depend on their order.
    EXPECT_EQ(std::count_if(added_creature_records().begin(), added_creature_records().end(),
                            [](const CreatureRecord& x) { return x.shape == 140; }),
              1);
}

// ---- spawning and the driver ----

TEST(CreatureSpawn, APlaceSpawnsInTheStepTheAvatarArrivesAndOncePerGame) {
    CreatureGame g;
    // More than one game second passes, so the check of places has run at least once and turned
    // this one down.
    g.steps(40);
    EXPECT_TRUE(g.creatures.states.empty()) << "the place lies on another map";
    g.to_pond();
    // One step is enough after a change of map; the check that otherwise runs once a second does
    // not have to come round.
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    EXPECT_NE(g.log.find("creatures: eel (actor " + std::to_string(eel) + ") at " + std::to_string(water_x) +
                         "," + std::to_string(water_y) + ",0 map 4\n"),
              std::string::npos)
        << g.log;
    EXPECT_TRUE(g.logged("spawn eel " + std::to_string(eel)));
    // A used place is remembered as the kind's id and the index of the place, so the key does not
    // depend on the actor's id.
    EXPECT_EQ(g.creatures.spawned, std::set<std::string>{"eel:0"});
    const CreatureState& s = g.creatures.states.at(eel);
    EXPECT_EQ(s.place, 0);
    EXPECT_EQ(std::make_pair(s.home_x, s.home_y), std::make_pair(water_x, water_y));
    EXPECT_EQ(g.creatures.display_name(eel), "pond eel");
    EXPECT_EQ(display_name(*g.world, *g.world, *g.world, eel, true), "the pond eel");

    // Killed, it lies 45 steps and goes; the place stays used across a save and load.
    g.world->kill_actor(eel, 0);
    g.actor(eel)->actor_flags |= actor_flag::dead;
    // One step short of the time it lies dead; the two steps after it carry the count past 45.
    g.steps(44);
    EXPECT_TRUE(g.creatures.has_state(eel));
    g.steps(2);
    EXPECT_FALSE(g.creatures.has_state(eel));
    const std::vector<std::uint8_t> image = g.saved();
    g.creatures.reset();
    SaveReader in(image);
    ASSERT_TRUE(g.creatures.load_state(in));
    // Two seconds on the creature's own map are enough for the place to be checked again, so an
    // empty result means the loaded section still marks it as used.
    g.steps(60);
    EXPECT_TRUE(g.creatures.states.empty());
}

TEST(CreatureSpawn, AnAfterStepThatIsUnknownNeverSpawns) {
    // The six characters replaced are exactly the text "z": 0 of the place. The position comes
    // from another copy of the same text, which works because it is an index and not an iterator.
    CreatureGame g(eel_text().replace(eel_text().find("\"z\": 0"), 6, R"("z": 0, "after": "no-such-step")"));
    g.to_pond();
    // Long enough for the arrival check and for two checks a second apart.
    g.steps(61);
    EXPECT_TRUE(g.creatures.states.empty());
}

TEST(CreatureSpawn, SwitchingOffTakesEveryCreatureOutAndOnBringsBackTheLivingOnes) {
    const std::string two = R"({"creatures": [{"id": "a", "name": "lurker", "body": 135, "kind": "water",
        "places": [{"map": 4, "x": )" +
                            std::to_string(water_x) + R"(, "y": )" + std::to_string(water_y) +
                            R"(, "z": 0}, {"map": 4, "x": )" + std::to_string(water_x - 128) + R"(, "y": )" +
                            std::to_string(water_y - 128) + R"(, "z": 0}]}]})";
    CreatureGame g(two);
    g.to_pond();
    g.steps(1);
    ASSERT_EQ(g.creatures.states.size(), 2u);
    // Which of the two is marked dead does not matter; the highest actor id is simply easy to
    // reach.
    const std::uint16_t dead = g.creatures.states.rbegin()->first;
    g.actor(dead)->actor_flags |= actor_flag::dead;
    // Switching off is acted on in the next step. The living one's place is released so that it
    // can return, and the dead one's is kept, which stops a switch off and on from reviving it.
    g.creatures.enabled = false;
    g.steps(1);
    EXPECT_TRUE(g.creatures.states.empty());
    EXPECT_EQ(g.creatures.spawned.size(), 1u) << "only the dead one's place stays used";
    g.creatures.enabled = true;
    g.steps(30);  // the places are checked once a game second
    // Only the released place spawns again, yet both keys are in the set once more.
    EXPECT_EQ(g.creatures.states.size(), 1u);
    EXPECT_EQ(g.creatures.spawned.size(), 2u);
}

TEST(CreatureSpawn, NoRealTimeStepsDuringATurnFightNorWhileTheAvatarIsDead) {
    CreatureGame g;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    CreatureState& s = g.creatures.states.at(eel);
    s.weakened_ticks = 5;
    auto* turns = turn_combat_of(*g.world);
    ASSERT_NE(turns, nullptr);
    // Setting the phase by hand stands for a turn fight without having to start one. In this phase
    // a tick must leave every timer of the creature alone.
    turns->phase = TurnCombat::phase_rounds;
    const std::int32_t phase = s.phase_timer;
    // Calls the creatures' own tick rather than a world step, so nothing else can change the state
    // between the two readings.
    g.creatures.tick();
    EXPECT_EQ(s.weakened_ticks, 5);
    EXPECT_EQ(s.phase_timer, phase);
    turns->phase = TurnCombat::phase_none;
    g.creatures.tick();
    EXPECT_EQ(s.weakened_ticks, 4);
    EXPECT_EQ(s.phase_timer, phase - 1);

    CreatureGame h;
    // Set before the Avatar arrives, so neither the arrival check nor the one a second later may
    // spawn.
    h.world->avatar_dead = true;
    h.to_pond();
    h.steps(31);
    EXPECT_TRUE(h.creatures.states.empty());
}

// ---- looks and drawing ----

TEST(CreatureDraw, ModesPickTheirFramesAndFallBackToUp) {
    CreatureGame g;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    CreatureState& s = g.creatures.states.at(eel);
    const CreatureKind& kind = g.creatures.kinds[0];
    // Rising plays frames 40..43 at 2 steps a frame over a phase that counts down from 8.
    EXPECT_EQ(g.creatures.phase_length(CreatureMode::rising, kind), 8);
    // The mode is forced and no world step runs here, so the timer set in the loop is the only
    // thing that selects the frame.
    s.mode = CreatureMode::rising;
    std::vector<std::uint16_t> frames;
    for (std::int32_t timer = 8; timer >= 1; --timer) {
        // The frame follows from the steps gone by: timer 5 means 8 - 5 = 3 gone, 3 / 2 = 1, so
        // frame 41. Timer 1 means 7 gone and frame 43, the last of the range.
        s.phase_timer = timer;
        CreatureDrawOverride o{serpent, 0};
        ASSERT_TRUE(g.creatures.draw_tint(eel, o));
        EXPECT_EQ(o.shape, serpent);
        frames.push_back(o.frame);
    }
    EXPECT_EQ(frames, (std::vector<std::uint16_t>{40, 40, 41, 41, 42, 42, 43, 43}));
    // Up is the body's own standing frame for its direction.
    s.mode = CreatureMode::up;
    g.actor(eel)->direction = 3;
    CreatureDrawOverride up{serpent, 0};
    ASSERT_TRUE(g.creatures.draw_tint(eel, up));
    // The standing frames lie five apart for each direction, so direction 3 gives frame 15.
    EXPECT_EQ(up.frame, 3 * 5);
    // Hidden loops the ripples by the clock.
    s.mode = CreatureMode::hidden;
    CreatureDrawOverride hidden{serpent, 0};
    ASSERT_TRUE(g.creatures.draw_tint(eel, hidden));
    // Either end is accepted because the clock that drives the loop is not set by the test.
    EXPECT_TRUE(hidden.frame == ripple_first || hidden.frame == ripple_last);

    // With only an up spec every mode shows the up frames; with no spec nothing changes.
    g.creatures.kinds[0].draw_hidden = g.creatures.kinds[0].draw_rising =
        g.creatures.kinds[0].draw_sinking = {};
    // In order: shape, first frame, last frame, steps per frame, own, set. With own false and set
    // true the range itself is drawn, here the single frame 44.
    g.creatures.kinds[0].draw_up = {serpent, 44, 44, 4, false, true};
    for (CreatureMode m :
         {CreatureMode::hidden, CreatureMode::rising, CreatureMode::up, CreatureMode::sinking}) {
        s.mode = m;
        CreatureDrawOverride o{serpent, 0};
        EXPECT_TRUE(g.creatures.draw_tint(eel, o));
        EXPECT_EQ(o.frame, 44);
    }
    g.creatures.kinds[0].draw_up = {};
    g.creatures.kinds[0].ghost = true;
    // Starts at frame 7, and the false result means the caller draws the actor as it is, even with
    // the ghost flag on.
    CreatureDrawOverride plain{serpent, 7};
    EXPECT_FALSE(g.creatures.draw_tint(eel, plain)) << "no spec: drawn as the body, ghost or not";
}

TEST(CreatureDraw, ADeadCreatureSinksOrFadesThenHides) {
    struct Case {
        CreatureDrawSpec sinking;
        std::int32_t dead_ticks;
        bool drawn;  // the hook answers at all
        bool hide;
        bool ghost;
        std::uint16_t frame;
    };
    // Without a range of its own the dead body fades as a ghost through step 10 and is hidden from
    // step 11. The range below has 4 frames of 2 steps, so it shows frame 44 + 3 / 2 = 45 at step
    // 3 and hides at step 8.
    const CreatureDrawSpec own{0, 0, 0, 4, true, true};
    const CreatureDrawSpec range{serpent, 44, 47, 2, false, true};
    const std::vector<Case> cases = {
        {own, 0, true, false, true, 0},     {own, 10, true, false, true, 0},
        {own, 11, true, true, false, 0},    {range, 0, true, false, false, 44},
        {range, 3, true, false, false, 45}, {range, 7, true, false, false, 47},
        {range, 8, true, true, false, 0},   {{}, 0, false, false, false, 0},
        {{}, 20, false, false, false, 0},
    };
    CreatureGame g;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    g.actor(eel)->actor_flags |= actor_flag::dead;
    // Taken away so that an empty sinking spec has no up spec to fall back on and the hook gives
    // no answer.
    g.creatures.kinds[0].draw_up = {};
    for (const Case& c : cases) {
        g.creatures.kinds[0].draw_sinking = c.sinking;
        g.creatures.states.at(eel).dead_ticks = c.dead_ticks;
        CreatureDrawOverride o{serpent, 0};
        EXPECT_EQ(g.creatures.draw_tint(eel, o), c.drawn) << c.dead_ticks;
        // An unanswered hook says nothing about the override, so its fields are compared only
        // where it did answer.
        if (!c.drawn) continue;
        EXPECT_EQ(o.hide, c.hide) << c.dead_ticks;
        EXPECT_EQ(o.ghost, c.ghost) << c.dead_ticks;
        // The frame counts only when something is drawn from a range; a body that fades keeps its
        // own frame.
        if (!c.hide && !c.sinking.own) {
            EXPECT_EQ(o.frame, c.frame) << c.dead_ticks;
        }
    }
}

TEST(CreatureDraw, TheDarkTableKeepsZeroAndSkipsTheCyclingColours) {
    CreatureGame g(R"({"creatures": [{"id": "d", "name": "shade", "body": 135, "draw": {"tint": "dark"}}]})");
    const std::vector<std::uint8_t>& dark = g.creatures.dark_table;
    ASSERT_EQ(dark.size(), 256u);
    // Entry 0 must map to itself.
    EXPECT_EQ(dark[0], 0);
    // No colour may be replaced by one of 8 to 15. Those entries change while the game runs, and a
    // shade mapped to them would flicker.
    for (std::size_t i = 1; i < dark.size(); ++i) EXPECT_TRUE(dark[i] < 8 || dark[i] > 15) << i;
    // Darker than the colour it replaces: white maps to something dimmer.
    const PaletteColours& p = g.world->game_data.palette8;
    // A weighted sum of the three parts with green counting most, so equal parts of 10 give 30 +
    // 40 + 20 = 90.
    auto light = [&](std::uint8_t i) { return 3 * p[i].r + 4 * p[i].g + 2 * p[i].b; };
    EXPECT_LT(light(dark[15]), light(15));
}

TEST(CreatureLook, LookingBarksTheLookTextInsteadOfTheUsecode) {
    CreatureGame g(R"({"creatures": [{"id": "a", "name": "plain", "body": 135, "places": [{"map": 4, "x": )" +
                   std::to_string(shore_x + 256) + R"(, "y": )" + std::to_string(shore_y) + R"(, "z": 0}]},
        {"id": "b", "name": "named", "look": "A slick thing.", "body": 136}]})");
    g.to_pond();
    g.steps(1);
    const std::uint16_t a = g.only_creature();
    ASSERT_NE(a, 0);
    EXPECT_TRUE(g.creatures.look(a));
    // Pointing the state at the other kind lets one actor stand for both, which is why kind b
    // needs no place.
    g.creatures.states.at(a).kind = 1;
    EXPECT_TRUE(g.creatures.look(a));
    const auto& speech = g.world->messages.channels[feed_channel::messages];
    // Guards the index size() - 2 below, which would wrap round with fewer than two entries.
    ASSERT_GE(speech.size(), 2u);
    EXPECT_NE(speech[speech.size() - 2].text.find("plain"), std::string::npos);
    EXPECT_NE(speech.back().text.find("A slick thing."), std::string::npos);
    // The call must leave actors without a creature name alone and say so with false, so that the
    // ordinary look can go on.
    EXPECT_FALSE(g.creatures.look(1)) << "the Avatar has no creature name";
    EXPECT_EQ(g.creatures.display_name(1), "");
}

// ---- movement and behaviour ----

TEST(CreatureMoves, EachKindStandsOnlyOnItsGround) {
    // None of these kinds has a place, so nothing spawns and each is only asked where it could
    // stand.
    CreatureGame g(R"({"creatures": [{"id": "w", "name": "w", "body": 135, "kind": "water"},
        {"id": "l", "name": "l", "body": 135, "kind": "lava"}, {"id": "k", "name": "k", "body": 135},
        {"id": "h", "name": "h", "body": 135, "lava_ok": true}]})");
    g.to_pond();
    g.steps(1);
    struct Case {
        std::int32_t kind;
        std::int32_t x, y;
        bool stands;
    };
    const std::int32_t grass_x = pond_x + 128 * 6, grass_y = pond_y + 128 * 2;
    // The first number is the kind's index: 0 water, 1 lava, 2 a plain walker, 3 a walker that may
    // enter lava. The third differs from the fourth only on the lava.
    const std::vector<Case> cases = {
        {0, water_x, water_y, true},  {0, water_x, water_y + 128, true}, {0, grass_x, grass_y, false},
        {0, lava_x, lava_y, false},   {1, lava_x, lava_y, true},         {1, water_x, water_y, false},
        {1, grass_x, grass_y, false}, {2, grass_x, grass_y, true},       {2, water_x, water_y, false},
        {2, lava_x, lava_y, false},   {3, lava_x, lava_y, true},         {3, grass_x, grass_y, true},
    };
    for (const Case& c : cases) {
        // Starts at a height that is no valid answer, so a 0 afterwards was really written by the
        // call.
        std::int32_t z = -1;
        EXPECT_EQ(g.creatures.find_footing(g.creatures.kinds[static_cast<std::size_t>(c.kind)], c.x - 16,
                                           c.y - 16, 0, 0, z),
                  c.stands)
            << c.kind << " at " << c.x << "," << c.y;
        // The height is checked only after a success; a refusal makes no promise about it.
        if (c.stands) {
            EXPECT_EQ(z, 0);
        }
    }
}

TEST(CreatureMoves, StepsStayOnTheWaterAndOnTheLeash) {
    CreatureGame g;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    const CreatureKind& kind = g.creatures.kinds[0];
    // Toward the far grass it swims to the pool's edge and no farther.
    EXPECT_TRUE(g.creatures.step_toward(eel, kind, pond_x + 128 * 8, water_y, 1000, 0));
    const Actor& a = *g.actor(eel);
    // An actor's position is the far corner of its box, so the middle of a box 64 wide lies 32
    // back from it.
    EXPECT_LE(a.x - 32, pond_x + 128 * 5) << "its middle stays over the water";
    EXPECT_GT(a.x, water_x);
    // A leash around a home far off keeps it within 1400 of home.
    CreatureState& s = g.creatures.states.at(eel);
    // Home is placed exactly 1400 away, so the eel stands at the very end of its leash and a step
    // of 50 to the other side would make 1450.
    s.home_x = a.x - 1400;
    s.home_y = a.y;
    // Copied by value, since a refers to the live actor and would show any move.
    const std::int32_t before = a.x;
    EXPECT_FALSE(g.creatures.step_toward(eel, kind, a.x + 100, a.y, 50, 0));
    EXPECT_EQ(a.x, before);
    EXPECT_FALSE(g.creatures.step_toward(eel, kind, a.x - 100, a.y, 0, 0)) << "no distance, no move";
}

TEST(CreatureMoves, TheSurfacingCycleInRealTime) {
    CreatureGame g;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    const CreatureState& s = g.creatures.states.at(eel);
    std::vector<CreatureMode> seen{s.mode};
    // Stops at the fifth distinct mode. The limit of 400 steps is well above one cycle, with 40
    // steps up, 30 down and 8 rising, and keeps a stuck creature from hanging the test.
    for (int i = 0; i < 400 && seen.size() < 5; ++i) {
        g.steps(1);
        // Checked first because at() throws when the creature is gone.
        if (!g.creatures.has_state(eel)) break;
        if (g.creatures.states.at(eel).mode != seen.back()) seen.push_back(g.creatures.states.at(eel).mode);
    }
    EXPECT_EQ(seen, (std::vector<CreatureMode>{CreatureMode::hidden, CreatureMode::rising, CreatureMode::up,
                                               CreatureMode::sinking, CreatureMode::hidden}));
    EXPECT_TRUE(g.logged("strike 1")) << "up at the shore it strikes the Avatar";
}

TEST(CreatureMoves, NoTargetWhenTheAvatarIsDeadOrAway) {
    CreatureGame g;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    const CreatureKind& kind = g.creatures.kinds[0];
    EXPECT_EQ(g.creatures.pick_target(eel, kind, 640), 1);
    // The range is the caller's to give, and 0 stands for no target, which no actor id may be
    // confused with.
    EXPECT_EQ(g.creatures.pick_target(eel, kind, 10), 0) << "beyond the range";
    g.actor(1)->actor_flags |= actor_flag::dead;
    EXPECT_EQ(g.creatures.pick_target(eel, kind, 640), 0);
    // The dead flag is cleared again so that the height alone decides the last check.
    g.actor(1)->actor_flags &= ~actor_flag::dead;
    g.actor(1)->z += 200;
    EXPECT_EQ(g.creatures.pick_target(eel, kind, 640), 0) << "beyond the height window";
}

TEST(CreatureTurns, ATurnSurfacesToStrikeDivesOrStaysCalm) {
    struct Case {
        CreatureMode mode;
        bool calmed;
        std::int32_t bait;
        std::int32_t roll;
        CreatureMode after;
        const char* event;  // the last event line of the turn
    };
    // A roll of 0 brings a hidden creature up to strike, while 1 leaves it under. A creature that
    // starts the turn up goes down without a roll mattering, and a calmed one goes down without
    // leaving an event.
    const std::vector<Case> cases = {
        {CreatureMode::up, false, 0, 0, CreatureMode::hidden, "dives"},
        {CreatureMode::hidden, false, 0, 0, CreatureMode::up, "strike 1"},
        {CreatureMode::hidden, false, 0, 1, CreatureMode::hidden, "dives"},
        {CreatureMode::hidden, false, 130, 0, CreatureMode::up, "feeds"},
        {CreatureMode::up, true, 0, 0, CreatureMode::hidden, ""},
    };
    for (const Case& c : cases) {
        CreatureGame g;
        g.to_pond(water_x - 128 * 2 - 40, water_y);
        g.steps(1);
        const std::uint16_t eel = g.only_creature();
        ASSERT_NE(eel, 0);
        CreatureState& s = g.creatures.states.at(eel);
        s.mode = c.mode;
        // The state is complete before the turn is taken, because take_turn chooses between calm,
        // bait and target from these fields.
        s.calmed = c.calmed;
        s.bait_ticks = c.bait;
        s.bait_x = water_x;
        s.bait_y = water_y;
        const std::size_t events = g.creatures.event_log.size();
        // Every roll of the turn gets the same number, whatever range was asked for.
        g.world->scripted_random = [roll = c.roll](std::int32_t) { return roll; };
        EXPECT_TRUE(g.creatures.take_turn(eel));
        EXPECT_EQ(s.mode, c.after) << c.event;
        if (*c.event)
            EXPECT_EQ(g.creatures.event_log.back(), c.event);
        else
            EXPECT_EQ(g.creatures.event_log.size(), events);
        // One turn uses up 120 steps of the bait: 130 - 120 = 10.
        if (c.bait) {
            EXPECT_EQ(s.bait_ticks, 10);
        }
    }
    CreatureGame g;
    EXPECT_FALSE(g.creatures.take_turn(1)) << "the Avatar is no creature";
}

TEST(CreatureTurns, ThreeIdleTurnsLoseInterest) {
    CreatureGame g;
    g.to_pond(pond_x + 128 * 8 - 10, pond_y + 128 * 8 - 10);
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    g.actor(1)->z += 300;  // out of every creature's reach
    // Each turn finds no target and counts as idle, and the third makes the creature withdraw. The
    // line is expected once, so the withdrawal must not be announced on each idle turn.
    for (int i = 0; i < 3; ++i) g.creatures.take_turn(eel);
    EXPECT_TRUE(g.creatures.states.at(eel).withdrawn);
    EXPECT_TRUE(g.creatures.is_peaceful(eel));
    EXPECT_EQ(std::count(g.creatures.event_log.begin(), g.creatures.event_log.end(), "withdraws"), 1);
    EXPECT_EQ(g.world->messages.channels[feed_channel::combat].back().text, "The pond eel loses interest.");
}

// ---- attacks and hits ----

TEST(CreatureHits, RulesWeakeningAndTheirLines) {
    // The first rule whose tags all apply decides: a blunt blow of 10 stays 10 because the rule
    // with 100 stands before the one with 50. The last rule has no tags and so fits whatever is
    // left, doubling 10 to 20.
    CreatureGame g(eel_text(R"(, "weakened_by": {"spell": "magic", "rounds": 2},
        "rules": [{"when": ["fire"], "pct": 0, "say": "It hisses."}, {"when": "blunt", "pct": 100},
                  {"when": "blunt", "pct": 50}, {"when": [], "pct": 200}])"));
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    CreatureState& s = g.creatures.states.at(eel);
    struct Case {
        std::int32_t damage;
        std::uint16_t type;
        bool weapon;
        std::int32_t dealt;
        const char* last_event;
    };
    const std::vector<Case> cases = {
        {10, 0x08, false, 0, "rule fire 0"},
        {10, 0x04, true, 10, "rule blunt 100"},
        {10, 0x02, true, 20, "rule - 200"},
        {10, 0x20, false, 20, "rule - 200"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.creatures.on_hit(eel, 1, c.damage, c.type, c.weapon), c.dealt) << c.last_event;
        // The rule's line is the last one, so the weakening that the fourth hit causes is logged
        // before it.
        EXPECT_EQ(g.creatures.event_log.back(), c.last_event);
    }
    EXPECT_TRUE(g.logged("weakened"));
    // The text gives only rounds, so the steps come from the default of 600.
    EXPECT_EQ(s.weakened_ticks, 600);
    EXPECT_EQ(s.weakened_rounds, 0) << "rounds only in a turn fight";
    // The fire line is said once per 60 steps.
    const auto& combat = g.world->messages.channels[feed_channel::combat];
    auto said = [&] {
        return std::count_if(combat.begin(), combat.end(),
                             [](const FeedEntry& e) { return e.text == "It hisses."; });
    };
    EXPECT_EQ(said(), 1);
    g.creatures.on_hit(eel, 1, 10, 0x08, false);
    EXPECT_EQ(said(), 1);
    // One step more than the 60 for which the line is held back after it was said.
    g.steps(61);
    g.creatures.on_hit(eel, 1, 10, 0x08, false);
    EXPECT_EQ(said(), 2);
    // A hit on a hidden creature carries "hidden"; a weapon never carries spell tags.
    s.mode = CreatureMode::hidden;
    const std::vector<std::string> tags = g.creatures.hit_tags(eel, 1, 0x08, true);
    EXPECT_EQ(tags, (std::vector<std::string>{"hidden", "weakened", "weapon", "fire"}));
}

// The hits the world hands on, with the attack name in force at each.
struct RecordedHits : HitHooks {
    struct Hit {
        std::uint16_t target;
        std::int16_t damage;
        std::uint16_t type;
        std::string label;
    };
    explicit RecordedHits(World& w) : world(w) {}
    std::uint16_t receive_hit(std::uint16_t target, std::uint16_t, std::int32_t, std::int16_t damage,
                              std::uint16_t type) override {
        // The label is copied at the moment of the hit because strike clears it from the feed
        // before it returns.
        hits.push_back({target, damage, type, world.messages.attack_label});
        // A result of 0 and the empty methods below mean that nothing in the world suffers from a
        // blow while this recorder is in place.
        return 0;
    }
    void explode_item(std::uint16_t, bool, bool) override {}
    void train_stat(std::int32_t, std::int32_t) override {}
    void kill_actor(std::uint16_t, std::uint16_t) override {}
    std::unique_ptr<Process> saved_process(std::string_view) override { return nullptr; }
    World& world;
    std::vector<Hit> hits;
};

TEST(CreatureHits, BlowsLashesAndArcs) {
    // The extra keys replace the eel's damage and attack: blows of 0 with type 8, a bite reaching
    // 200 and a lash reaching 60. With fire_protect the bite can be stopped by a shielding item.
    CreatureGame g(eel_text(R"(, "damage": [0, 0], "damage_type": 8, "fire_protect": true,
        "attack": {"name": "bite", "reach": 200}, "lash": {"name": "tail", "reach": 60, "damage_type": 4},
        "arc": {"range": 300, "pct": 0})"));
    g.to_pond(water_x - 128 * 2 - 40, water_y);
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    auto recorded = std::make_unique<RecordedHits>(*g.world);
    // Taken before the move and used afterwards; the world now owns the recorder and keeps it for
    // the rest of the test.
    RecordedHits& hits = *recorded;
    g.world->hits = std::move(recorded);
    g.creatures.strike(eel, 1);
    ASSERT_EQ(hits.hits.size(), 1u);
    EXPECT_EQ(hits.hits[0].damage, 1) << "a blow of 0 still deals 1";
    EXPECT_EQ(hits.hits[0].label, "bite");
    EXPECT_EQ(hits.hits[0].type, 8);
    EXPECT_TRUE(g.logged("strike 1"));
    EXPECT_EQ(g.actor(eel)->target, 1);
    EXPECT_TRUE(g.world->messages.attack_label.empty());

    // Close by, the lash: never shielded, even beside a shielding item.
    const std::uint16_t shield = g.world->create_item(703, 0);
    const Actor& avatar = *g.actor(1);
    g.world->move_item(shield, avatar.x + 20, avatar.y, 0, false);
    g.creatures.strike(eel, 1);
    // The count has not grown, so a shielded bite reaches neither the target nor the recorder.
    ASSERT_EQ(hits.hits.size(), 1u) << "shielded from the bite";
    EXPECT_TRUE(g.logged("shielded 1"));
    // Boxes are 64 wide, so 64 to the side puts the two edge to edge, well inside the lash's reach
    // of 60. The shielding item is still there and makes no difference.
    g.world->teleport_npc(eel, avatar.x + 64, avatar.y, 0, pond_map);
    g.creatures.strike(eel, 1);
    ASSERT_EQ(hits.hits.size(), 2u);
    EXPECT_EQ(hits.hits[1].label, "tail");
    EXPECT_EQ(hits.hits[1].type, 4);
}

TEST(CreatureHits, BaitCallsTheCreatureAndCalmsItOnceForCompassion) {
    CreatureGame g;
    Virtues* virtues = virtues_of(*g.world);
    ASSERT_NE(virtues, nullptr);
    virtues->enabled = true;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    // The hit event is raised on the water tile itself, so the test first needs the id of a water
    // item near the creature's place.
    std::uint16_t water_tile = 0;
    std::vector<std::uint16_t> near;
    g.world->area_search(water_x, water_y, 8, false, near);
    for (std::uint16_t id : near)
        if (g.world->objects.find(id)->shape == water) water_tile = id;
    ASSERT_NE(water_tile, 0);
    const std::uint16_t bait_item = g.world->create_item(bait, 0);
    g.world->move_item(bait_item, water_x - 40, water_y - 40, 8, false);
    const std::int32_t compassion = virtues->values[1];
    for (int throw_no = 0; throw_no < 2; ++throw_no) {
        // Stands for a thrown bait: the tile is hit and the bait's id is the argument. The flight
        // itself is left out here.
        g.world->call_event_u16(water_tile, World::event_got_hit, bait_item);
        // After the first throw the calm is left as it is, so the second throw meets a calm
        // creature. After the second it is cleared, so the third throw can calm it anew.
        g.creatures.states.at(eel).calmed = throw_no == 0 ? g.creatures.states.at(eel).calmed : false;
    }
    const CreatureState& s = g.creatures.states.at(eel);
    // The value is bait_frames from the text, and a repeated bait starts it again instead of
    // adding to it.
    EXPECT_EQ(s.bait_ticks, 200);
    EXPECT_EQ(
        std::count(g.creatures.event_log.begin(), g.creatures.event_log.end(), "calm " + std::to_string(eel)),
        1)
        << "calmed once per calm";
    g.world->call_event_u16(water_tile, World::event_got_hit, bait_item);
    EXPECT_EQ(
        std::count(g.creatures.event_log.begin(), g.creatures.event_log.end(), "calm " + std::to_string(eel)),
        2);
    // The creature was calmed twice, but the mark of its place is already set the second time, so
    // compassion rises by 3 and not by 6.
    EXPECT_EQ(virtues->values[1], compassion + 3) << "the deed of a place pays once per game";
    EXPECT_TRUE(virtues->has_mark(1, "calm/eel/0"));
    EXPECT_TRUE(g.creatures.is_peaceful(eel));
    // Calm does not remove the target: pick_target still names the Avatar, and whoever acts on the
    // choice has to ask for peace separately.
    EXPECT_EQ(g.creatures.pick_target(eel, g.creatures.kinds[0], 640), 1);
    g.creatures.on_hit(eel, 1, 5, 0x02, true);
    EXPECT_FALSE(g.creatures.states.at(eel).calmed) << "a hit ends the calm";
    EXPECT_TRUE(g.logged("calm ends"));
}

// ---- the saved section and the option row ----

TEST(CreatureSave, SaveLoadSaveKeepsEveryByte) {
    CreatureGame g;
    g.to_pond();
    // Fifty steps put the timers somewhere other than their starting values, so a field left out
    // of the section would show in the comparison.
    g.steps(50);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    CreatureState& s = g.creatures.states.at(eel);
    s.calmed = s.trapped = true;
    // A negative coordinate would come back changed if the section dropped the sign.
    s.bait_x = -5;
    const std::vector<std::uint8_t> first = g.saved();
    ASSERT_EQ(std::string(first.begin(), first.begin() + 4), "CRTR");
    // The version is the fifth byte, straight after the four letters of the tag.
    EXPECT_EQ(first[4], 2);
    g.creatures.reset();
    SaveReader in(first);
    ASSERT_TRUE(g.creatures.load_state(in));
    // Comparing the bytes of a second save covers every saved field without naming them, new ones
    // included.
    EXPECT_EQ(g.saved(), first);
    EXPECT_TRUE(g.creatures.states.at(eel).calmed);
    EXPECT_EQ(g.creatures.last_map, 0xFFFF);

    // The same written as version 1 (no calmed byte) loads with nobody calmed.
    std::vector<std::uint8_t> old = first;
    old[4] = 1;
    // Works because exactly one creature is saved and its calmed byte is the very last of the
    // section. A field added after it, or a second creature, would call for another cut.
    old.pop_back();
    SaveReader old_in(old);
    ASSERT_TRUE(g.creatures.load_state(old_in));
    EXPECT_FALSE(g.creatures.states.at(eel).calmed);
    // A field before the missing byte is still read correctly, so the shorter form did not shift
    // the others.
    EXPECT_TRUE(g.creatures.states.at(eel).trapped);
}

TEST(CreatureSave, DamagedSectionsFail) {
    // Writes only the head of a section: tag, version, number of places and number of states. No
    // entries follow, so any count above 0 promises data that is not there.
    auto section = [](std::uint8_t version, std::uint32_t places, std::uint32_t states) {
        SaveWriter out;
        out.put_tag("CRTR");
        out.put_u8(version);
        out.put_u32(places);
        out.put_u32(states);
        return out.take();
    };
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool ok;
    };
    std::vector<std::uint8_t> wrong_tag = section(2, 0, 0);
    wrong_tag[0] = 'X';
    // One byte less cuts into the last count.
    std::vector<std::uint8_t> short_one = section(2, 0, 0);
    short_one.pop_back();
    const std::vector<Case> cases = {
        {section(2, 0, 0), true},     {section(1, 0, 0), true},  {section(3, 0, 0), false},
        {wrong_tag, false},           {short_one, false},        {section(2, 100001, 0), false},
        {section(2, 0, 1001), false}, {section(2, 3, 0), false},
    };
    for (const Case& c : cases) {
        CreatureGame g;
        SaveReader in(c.bytes);
        EXPECT_EQ(g.creatures.load_state(in), c.ok);
    }
}

TEST(CreatureSave, AWorldImageHoldsTheSectionOnlyWithState) {
    CreatureGame g;
    // Returns the image as a string so that the tag can be searched for. The capture only keeps
    // the save's own output away from the test log.
    auto image = [&] {
        SaveWriter out;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(g.world->save_game(out, "x"));
        testing::internal::GetCapturedStderr();
        const std::vector<std::uint8_t> bytes = out.take();
        return std::string(bytes.begin(), bytes.end());
    };
    // Before anything has spawned the save carries no section at all.
    EXPECT_EQ(image().find("CRTR"), std::string::npos);
    g.to_pond();
    g.steps(1);
    const std::string with = image();
    EXPECT_NE(with.find("CRTR"), std::string::npos);
    const std::size_t states = g.creatures.states.size();
    // Emptied first, so that the states found afterwards can only have come from the image.
    g.creatures.states.clear();
    testing::internal::CaptureStderr();
    // The reader works on these bytes, so they have to stay alive until the load is done.
    const std::vector<std::uint8_t> bytes(with.begin(), with.end());
    SaveReader in(bytes);
    const bool loaded = g.world->load_game(in);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(g.creatures.states.size(), states);
    EXPECT_EQ(g.creatures.spawned, std::set<std::string>{"eel:0"});
}

TEST(CreatureOptions, TheRowFlipsTheFeatureAndItsSetting) {
    Creatures::register_options();
    CreatureGame g;
    // The settings are one object for the whole process. They are emptied here and again at the
    // end, so that neither earlier nor later tests see these values.
    Settings::instance().values.clear();
    auto row_of = [](World& w) {
        for (const OptionRow& row : build_option_rows(w))
            if (row.label == "New creatures:") return row;
        // An empty row for a missing label makes the check of its section fail before its
        // functions are called.
        return OptionRow{};
    };
    OptionRow row = row_of(*g.world);
    ASSERT_EQ(row.section, "Game");
    EXPECT_EQ(row.value(), "On");
    // The row has two values, so either direction flips it: -1 turns On to Off here, and 1 does
    // the same further down.
    row.change(-1);
    EXPECT_EQ(row.value(), "Off");
    EXPECT_FALSE(g.creatures.enabled);
    EXPECT_EQ(Settings::instance().get_string("new_creatures", ""), "0");
    kit::TempDir dir;
    const std::string file = (dir.path() / "voren.cfg").string();
    // With a path set, each change is written to the file at once, so the file can be read without
    // an explicit save.
    Settings::instance().path = file;
    row.change(1);
    EXPECT_EQ(Settings::instance().get_string("new_creatures", ""), "1");
    EXPECT_NE(kit::file_text(file).find("new_creatures=1\n"), std::string::npos);
    row.change(1);
    EXPECT_NE(kit::file_text(file).find("new_creatures=0\n"), std::string::npos);
    // Cleared while the temporary folder still exists, so that no later change tries to write
    // there.
    Settings::instance().path.clear();

    // From here on g.creatures refers to an object that is gone and must not be used. The row is
    // built again and has to cope with a world without creatures: it shows Off and a change does
    // nothing.
    g.world->creatures.reset();
    OptionRow none = row_of(*g.world);
    EXPECT_EQ(none.value(), "Off");
    none.change(1);
    EXPECT_EQ(none.value(), "Off");
    Settings::instance().values.clear();
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// The creatures game with two companions of the party in the fight: Mira and Bram, following the
// Avatar on the pond's grass, and a walker of the kinds in `text` spawned where asked.
struct CreaturesAndCompanions : CreatureGame {
    Party& party = *party_of(*world);

    explicit CreaturesAndCompanions(const std::string& text) : CreatureGame(text) {
        std::string error;
        testing::internal::CaptureStderr();
        // The companions are only defined here; none joins until companion() is called. The
        // capture is closed before steps(), which opens its own.
        const bool ok = party.parse_companions(R"({"spells": [{"id": "spark", "name": "Spark", "range": 100}],
            "companions": [{"id": "mira", "name": "Mira", "stats": {"hp": 25, "mana": 30}, "spells": "spark"},
                           {"id": "bram", "name": "Bram", "stats": {"hp": 30}}]})",
                                               error);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok) << error;
        party.enabled = true;
        to_pond(grass_x, grass_y);
        steps(1);
    }
    // Companion `index` as actor `id` at the point, following and joined.
    Actor& companion(std::int32_t index, std::uint16_t id, std::int32_t x, std::int32_t y) {
        // Builds the actor by hand instead of going through the party's own joining, so a test can
        // choose both its id and its place. The id has to be assigned before move_item, which
        // finds the actor by it.
        auto made = std::make_unique<Actor>();
        Actor& a = *made;
        a.shape = kit::fight::ghoul;
        a.hit_points = 30;
        a.mana = 20;
        a.mapnum = pond_map;
        a.name = party.definitions.at(static_cast<std::size_t>(index)).name;  // as the party names its own
        a.ext_flags |= item_ext_flag::party_member;
        world->objects.assign_id(id, std::move(made));
        world->move_item(id, x, y, 0, false);
        PartyMember& m = party.records.at(static_cast<std::size_t>(index));
        m.actor = id;
        m.state = member_state::following;
        // The order of these calls is the order of joining, which settles ties when a creature
        // picks a target.
        party.joined.push_back(static_cast<std::uint32_t>(index));
        party.members.push_back(id);
        return a;
    }
    // Puts `count` pieces of metal armour (shape 64) into slots 1 up of the actor.
    void wear_metal(std::uint16_t actor, int count) {
        for (int slot = 1; slot <= count; ++slot) {
            const std::uint16_t piece = world->create_item(kit::fight::helm, 0);
            // This ASSERT leaves only the helper, not the test that called it, so tests depending
            // on the number of pieces check metal_worn themselves.
            ASSERT_TRUE(world->move_to_container(piece, actor, false, true));
            Item* item = world->objects.find(piece);
            item->flags |= item_flag::equipped;
            // For an equipped item z holds the slot, not a height, so each piece gets a slot of
            // its own from 1 up.
            item->z = slot;
        }
    }
    static constexpr std::int32_t grass_x = pond_x + 128 * 7, grass_y = pond_y + 128 * 2;
};

// There are no places, so a test spawns the creature itself and knows where it stands. Spark
// carries the tag frost, and frost is what weakens this kind, so the spell works through its tag
// and not its id. The -1 lets helms count whatever their frame.
const std::string walker_text = R"({"metal_armour": [[64, -1]], "spell_tags": {"spark": ["frost"]},
    "creatures": [{"id": "w", "name": "drainer", "body": 135, "metal_draws": true, "mana_drain": 50,
                   "damage": [5, 5], "arc": {"range": 100, "pct": 50, "metal_range": 300},
                   "weakened_by": {"spell": "frost", "say": "The drainer shivers."}}]})";

TEST(CreatureCompanions, MetalDrawsTheCreatureAndTiesGoToTheEarlier) {
    CreaturesAndCompanions g(walker_text);
    const Actor& avatar = *g.actor(1);
    // Boxes are 64 deep, so the 164 between the two positions leave a gap of 100.
    const std::uint16_t w = g.creatures.spawn(0, avatar.x, avatar.y - 100 - 64, 0);
    ASSERT_NE(w, 0);
    const std::int32_t creature_y = avatar.y - 100 - 64;
    g.companion(0, 40, avatar.x, creature_y - 64 - 400);
    g.companion(1, 41, avatar.x + 64 + 100, creature_y);
    const CreatureKind& kind = g.creatures.kinds[0];
    ASSERT_EQ(g.creatures.box_distance(w, 1), 100);
    ASSERT_EQ(g.creatures.box_distance(w, 40), 400);
    ASSERT_EQ(g.creatures.box_distance(w, 41), 100);
    // The Avatar and Bram are both 100 away, and the tie goes to the Avatar.
    EXPECT_EQ(g.creatures.pick_target(w, kind, 1400), 1)
        << "no metal worn: the nearest, the Avatar before Bram";
    // Each piece takes 160 off the distance: 400 - 3 * 160 = -80, which beats the Avatar's 100
    // although Mira stands four times as far away.
    g.wear_metal(40, 3);
    EXPECT_EQ(g.creatures.metal_worn(40), 3);
    EXPECT_EQ(g.creatures.pick_target(w, kind, 1400), 40) << "three pieces at 400 score -80 against 100";
    // The same score between companions: the one who joined first.
    g.creatures.kinds[0].metal_draws = false;
    // Lifts the Avatar out of the height window, which leaves only the two companions to compare.
    g.actor(1)->z += 300;
    // Brings Mira to the same 100 as Bram. She wins because she joined first; the metal she wears
    // no longer counts.
    g.world->move_item(40, avatar.x, creature_y - 64 - 100, 0, false);
    EXPECT_EQ(g.creatures.pick_target(w, g.creatures.kinds[0], 1400), 40);
}

TEST(CreatureCompanions, ArcsReachTheAlliesInMetalFartherAndManaDrains) {
    CreaturesAndCompanions g(walker_text);
    const Actor& avatar = *g.actor(1);
    const std::uint16_t w = g.creatures.spawn(0, avatar.x + 128, avatar.y, 0);
    ASSERT_NE(w, 0);
    g.companion(0, 40, avatar.x, avatar.y + 200);  // 200 from the Avatar: only an arc in metal reaches
    g.companion(1, 41, avatar.x - 90, avatar.y);   // 90 from it: reached either way
    g.wear_metal(40, 1);
    g.creatures.strike(w, 1);
    EXPECT_TRUE(g.logged("arc 40"));
    EXPECT_TRUE(g.logged("arc 41"));
    EXPECT_FALSE(g.logged("arc 1")) << "the struck target receives no arc";
    // The arcs so far are counted because the log keeps growing, so the second strike is judged by
    // the difference.
    const std::size_t arcs = std::count_if(g.creatures.event_log.begin(), g.creatures.event_log.end(),
                                           [](const std::string& l) { return l.rfind("arc ", 0) == 0; });
    // Without metal the far companion is out of the arc's range.
    g.world->destroy_contents(40);
    g.creatures.strike(w, 1);
    const std::size_t more = std::count_if(g.creatures.event_log.begin(), g.creatures.event_log.end(),
                                           [](const std::string& l) { return l.rfind("arc ", 0) == 0; });
    // The one further arc is Bram's at 90, inside the plain range of 100. Mira at 200 was reached
    // before only through the metal range of 300.
    EXPECT_EQ(more - arcs, 1u);
    // A blow that lands drains mana, named as the feed names the companion; none is left to drain then.
    const auto& combat = g.world->messages.channels[feed_channel::combat];
    // The arcs above may already have taken some mana, so it is set again. The kind drains up to
    // 50, but only the 20 that are there can go.
    g.actor(40)->mana = 20;
    g.creatures.on_hit(40, w, 5, 1, false);
    EXPECT_EQ(combat.back().text, "The drainer drains 20 mana from Mira.");
    EXPECT_EQ(g.actor(40)->mana, 0);
    EXPECT_TRUE(g.logged("drain 20"));
    const std::size_t lines = combat.size();
    // Neither hit may add a line: the first meets a companion without mana, the second does no
    // damage and so does not count as landed.
    g.creatures.on_hit(40, w, 5, 1, false);
    g.creatures.on_hit(41, w, 0, 1, false);
    EXPECT_EQ(combat.size(), lines);
}

TEST(CreatureCompanions, ACompanionSpellWeakensByItsIdOrItsTagsButAWeaponNever) {
    CreaturesAndCompanions g(walker_text);
    const Actor& avatar = *g.actor(1);
    const std::uint16_t w = g.creatures.spawn(0, avatar.x + 128, avatar.y, 0);
    ASSERT_NE(w, 0);
    // The spell is recognised by the attack name in force, so the label has to be set before the
    // hit and cleared after it.
    g.world->messages.attack_label = "Spark";
    EXPECT_EQ(g.creatures.hit_tags(w, 40, 0x20, false),
              (std::vector<std::string>{"spell", "magic", "spark", "frost"}));
    // The label still names the spell, but a weapon blow takes no tags from it; only the damage
    // type adds magic.
    EXPECT_EQ(g.creatures.hit_tags(w, 1, 0x20, true), (std::vector<std::string>{"weapon", "magic"}));
    g.creatures.on_hit(w, 1, 5, 0x20, true);
    EXPECT_FALSE(g.logged("weakened"));
    // The same damage and type as the blow before it. Only the missing weapon flag lets the tag
    // frost through, and that is what weakens the creature.
    g.creatures.on_hit(w, 40, 5, 0x20, false);
    g.world->messages.attack_label.clear();
    EXPECT_TRUE(g.logged("weakened"));
    EXPECT_EQ(g.world->messages.channels[feed_channel::combat].back().text, "The drainer shivers.");
    // Without a spell name: grant peace and lava by their damage types.
    EXPECT_EQ(g.creatures.hit_tags(w, 0, 0xA8, false).back(), "grant_peace");
    // The types are tried from the more specific one: 0xA8 also contains 0x80 but is not taken for
    // lava.
    EXPECT_EQ(g.creatures.hit_tags(w, 0, 0x80, false).back(), "lava");
}

TEST(CreatureCompanions, ShieldingItemsNearTheTarget) {
    CreaturesAndCompanions g(walker_text);
    struct Case {
        std::uint16_t shape;
        std::uint16_t frame;
        std::int32_t dx;
        bool shields;
    };
    // Each reach is tested at its last distance and one beyond: 90 for shape 703 and 135 for shape
    // 569. Shape 400 shields only with frames 10 to 19, so 9 and 20 fail even at 10.
    const std::vector<Case> cases = {
        {703, 0, 90, true},  {703, 0, 91, false}, {569, 0, 135, true}, {569, 0, 136, false},
        {400, 10, 67, true}, {400, 19, 67, true}, {400, 9, 10, false}, {400, 20, 10, false},
    };
    const Actor& avatar = *g.actor(1);
    for (const Case& c : cases) {
        const std::uint16_t item = g.world->create_item(c.shape, c.frame);
        g.world->move_item(item, avatar.x + c.dx, avatar.y, 0, false);
        EXPECT_EQ(g.creatures.is_shielded(1), c.shields) << c.shape << " at " << c.dx;
        // Removed before the next case, which would otherwise still be shielded by it.
        g.world->destroy_item(item);
    }
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST(CreatureLooks, ParticlesRiseOneTimeInTheirIntervalAndNotFromHiddenWater) {
    struct Case {
        const char* kind;
        CreatureMode mode;
        std::int32_t first_roll;  // World::random(particle every)
        bool sprite;
    };
    // A roll of 0 releases a particle and 1 does not. Being hidden holds back the water kind only;
    // lava gives off particles even then.
    const std::vector<Case> cases = {
        {"walker", CreatureMode::up, 0, true},   {"walker", CreatureMode::up, 1, false},
        {"water", CreatureMode::up, 0, true},    {"water", CreatureMode::hidden, 0, false},
        {"lava", CreatureMode::hidden, 0, true},
    };
    for (const Case& c : cases) {
        CreatureGame g(std::string(R"({"creatures": [{"id": "p", "name": "sparky", "body": 135, "kind": ")") +
                       c.kind + R"(", "draw": {"particle": [135, 48, 49, 4], "particle_every": 3}}]})");
        g.to_pond();
        g.steps(1);
        const std::uint16_t p = g.creatures.spawn(0, water_x, water_y, 0);
        ASSERT_NE(p, 0);
        CreatureState& s = g.creatures.states.at(p);
        s.mode = c.mode;
        // Set after the spawn, so that only the rolls of the burst are scripted.
        g.world->scripted_random = [roll = c.first_roll](std::int32_t) { return roll; };
        // A particle runs as a process of its own, so one more process means one sprite.
        const std::size_t before = g.world->kernel.process_count();
        g.creatures.particle_burst(s, *g.actor(p), g.creatures.kinds[0]);
        EXPECT_EQ(g.world->kernel.process_count() - before, c.sprite ? 1u : 0u)
            << c.kind << " " << c.first_roll;
    }
}

TEST(CreatureData, TheStepPutsTheKindsBackWhenLevellingHasLostThem) {
    CreatureGame g;
    Leveling* levels = leveling_of(*g.world);
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->monsters.count(serpent), 1u);
    // Empties the table behind the creatures' back. The next step has to notice the missing entry
    // and write it again from the parsed kinds.
    levels->monsters.clear();
    g.steps(1);
    ASSERT_EQ(levels->monsters.count(serpent), 1u);
    EXPECT_EQ(levels->monsters.at(serpent).name, "pond eel");
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST(CreatureLook, AMonsterWithALevelPrefixGoesByThePrefixedName) {
    CreatureGame g;
    g.to_pond();
    Leveling* levels = leveling_of(*g.world);
    ASSERT_NE(levels, nullptr);
    MonsterLevel young;
    young.name = "ghoul";
    young.level = 3;
    young.weak_prefix = "young";
    young.maps[pond_map] = 1;
    // Replaces any entry the shape may have, so the name depends only on the values given here.
    levels->monsters[kit::fight::ghoul] = young;
    const std::uint16_t ghoul = g.world->create_monster(kit::fight::ghoul, 0);
    ASSERT_NE(ghoul, 0);
    g.world->move_item(ghoul, shore_x + 200, shore_y, 0, false);
    g.actor(ghoul)->mapnum = pond_map;
    // The complement is worked out as an int, and the cast brings it back to the 16 bits of the
    // flags.
    g.actor(ghoul)->ext_flags &= static_cast<std::uint16_t>(~item_ext_flag::monster_level);
    EXPECT_EQ(g.creatures.display_name(ghoul), "") << "levelling is off";
    levels->enabled = levels->started = true;
    EXPECT_EQ(g.creatures.display_name(ghoul), "young ghoul");
    EXPECT_EQ(display_name(*g.world, *g.world, *g.world, ghoul, true), "the young ghoul");
    // This actor has no creature state, yet look answers for it, because a levelled name is
    // enough.
    EXPECT_TRUE(g.creatures.look(ghoul));
    EXPECT_NE(g.world->messages.channels[feed_channel::messages].back().text.find("young ghoul"),
              std::string::npos);
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST(CreatureHits, BaitThrownIntoThePoolReachesTheCreature) {
    CreatureGame g;
    virtues_of(*g.world)->enabled = true;
    g.to_pond();
    g.steps(1);
    const std::uint16_t eel = g.only_creature();
    ASSERT_NE(eel, 0);
    const std::uint16_t bait_item = g.world->create_item(bait, 0);
    // The bait starts 150 to the west and 48 up, so it has to fly and fall before it touches the
    // water.
    g.world->move_item(bait_item, water_x - 150, water_y - 40, 48, false);
    ASSERT_NE(g.world->hurl_item(bait_item, 8, 0, 0, 4), 0);
    // Unlike the test that raises the hit event by hand, this one leaves it to the flight, so the
    // steps have to cover the fall and the bounces.
    g.steps(30);
    EXPECT_TRUE(g.logged("bait " + std::to_string(eel))) << "the falling bait hit the water";
    EXPECT_TRUE(g.logged("calm " + std::to_string(eel)));
    const auto& lines = g.world->messages.channels[feed_channel::messages];
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const FeedEntry& e) { return e.text == "The pond eel grows calm."; }),
              1)
        << "a bouncing bait calms it once";
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// A critical path of two steps whose done bits the test sets.
struct SetPath : CritPathHooks {
    // Shared with the test, because the creatures own the path object and the test still has to
    // flip a bit after handing it over.
    std::shared_ptr<std::vector<bool>> done;
    explicit SetPath(std::shared_ptr<std::vector<bool>> bits) : done(std::move(bits)) {}
    bool load_file(const std::string&, std::string&) override { return true; }
    std::size_t step_count() const override { return 2; }
    std::int32_t find_step(std::string_view id) const override {
        // Gives the step's index in the bits, and -1 for an id it does not know.
        return id == "ring" ? 0 : id == "gate" ? 1 : -1;
    }
    std::vector<bool> settled_done_steps(WorldObjects&, WorldMap&, WorldProcesses&) const override {
        return *done;
    }
};

TEST(CreatureSpawn, APlaceAfterAStepSpawnsWithinASecondOfItBeingDone) {
    std::string text = eel_text();
    text.replace(text.find("\"z\": 0"), 6, R"("z": 0, "after": "gate")");
    CreatureGame g(text);
    // The folder belongs to the class and not to one world, so it is put back at the end. Only
    // EXPECTs stand in between, so no early return can skip that.
    const std::string kept = Creatures::data_folder();
    Creatures::data_folder() = "/creatures-after-a-step";  // a folder of its own: its path is read afresh
    auto done = std::make_shared<std::vector<bool>>(std::vector<bool>{true, false});
    // Set before the Avatar arrives, since the first check of the place already asks for the step.
    g.creatures.make_crit_path = [done] { return std::make_unique<SetPath>(done); };
    g.to_pond();
    // The first step is done but the place waits for the second, so a check that looked at the
    // wrong index would spawn here.
    g.steps(61);
    EXPECT_TRUE(g.creatures.states.empty()) << "the gate is not done";
    (*done)[1] = true;
    g.steps(30);
    EXPECT_EQ(g.creatures.states.size(), 1u) << "done, it spawns within a game second";
    Creatures::data_folder() = kept;
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST(CreatureMoves, AWalkerClosesInAndStrikesFromTheStepAfterItCameWithinReach) {
    CreatureGame g(R"({"creatures": [{"id": "w", "name": "stalker", "body": 135, "speed": 200,
        "attack": {"reach": 128, "every": 10}}]})");
    g.to_pond(pond_x + 128 * 7, pond_y + 128 * 2);
    g.steps(1);
    const Actor& avatar = *g.actor(1);
    // The 364 between the positions less the box of 64 leave a gap of 300, while the reach is 128.
    const std::uint16_t w = g.creatures.spawn(0, avatar.x, avatar.y + 64 + 300, 0);
    ASSERT_NE(w, 0);
    ASSERT_EQ(g.creatures.box_distance(w, 1), 300);
    CreatureState& s = g.creatures.states.at(w);
    const CreatureKind& kind = g.creatures.kinds[0];
    // Moves this creature alone by one step. A speed of 200 brings 300 down to about 100, but the
    // choice to strike used the distance from before the move.
    g.creatures.step_creature(s, *g.actor(w), kind);
    EXPECT_LE(g.creatures.box_distance(w, 1), 128) << "it came within reach";
    EXPECT_FALSE(g.logged("strike 1")) << "measured before its step, it was still too far";
    EXPECT_TRUE(g.actor(w)->actor_flags & actor_flag::in_combat);
    g.creatures.step_creature(s, *g.actor(w), kind);
    EXPECT_TRUE(g.logged("strike 1"));
    // The strike starts the wait given by "every", so the next blow is 10 steps away.
    EXPECT_EQ(s.attack_cooldown, 10);
    EXPECT_EQ(s.mode, CreatureMode::up);
}

}  // namespace
}  // namespace vr
