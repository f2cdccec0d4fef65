/*
 * Checks how stat growth reads its data texts and how strength, dexterity and intelligence then
 * rise through training, tomes, elixirs and ordeals. A test fills the fixture's world from a small
 * JSON text, drives `sg` directly or through usecode events, and compares stats, obsidian, barks
 * and messages. Object 1 is the avatar, object 7 the first companion, and stats are numbered 0
 * strength, 1 dexterity, 2 intelligence. Steps within a test build on each other, so stats and
 * stacks carry over from check to check. The last tests turn the growth state into bytes and read
 * it back.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/stat_growth.h"
#include "stat_growth_fixture.h"
#include "world/actor.h"

namespace vr {
namespace {

using kit::GrowthWorld;

// Parses a text that must be refused and hands back the reason. A text that is accepted fails here
// but does not stop the test.
std::string parse_error(StatGrowth& sg, const std::string& text) {
    std::string error;
    EXPECT_FALSE(sg.parse_stat_growth(text, error)) << text;
    return error;
}

// An empty object is a complete file, and the built-in price and cap then apply. The second text
// mixes in values out of range and names that match nothing, to show which are held, kept or
// dropped.
TEST(StatGrowthData, SettingsAndRecords) {
    GrowthWorld g;
    g.data("{}");
    EXPECT_EQ(g.sg.base, 50);
    EXPECT_EQ(g.sg.cap, 30);
    g.data(R"({"training": {"cap": -4, "price": {"base": 0, "round": -5, "growth_permille": -20, "from_stat": -7},
        "trainers": [{"npc": 9, "stats": ["str", "STR", 3, "luck"], "lines": {"poor": ["a", 1, "b"]}}]},
        "tomes": {"min_int": 12, "items": [{"id": "t1", "map": 3}, {"id": "t2", "map": 3, "text": "page"}]},
        "elixirs": {"items": [{"id": "e1", "map": 3, "stat": "dex"}]},
        /* comments are allowed */
        "ordeals": [{"id": "o", "map": 3, "box": [0, 0, 0, 10, 10, 10]}]})");
    // Base and round are raised to at least 1 and the growth to at least 0, while the starting
    // stat and the cap are taken as written, even when negative.
    EXPECT_EQ(g.sg.base, 1);
    EXPECT_EQ(g.sg.round, 1);
    EXPECT_EQ(g.sg.growth_permille, 0);
    EXPECT_EQ(g.sg.from_stat, -7);
    EXPECT_EQ(g.sg.cap, -4);
    EXPECT_EQ(g.sg.min_int, 12);
    ASSERT_EQ(g.sg.trainers.size(), 1u);
    // "STR", the number 3 and "luck" are skipped without refusing the trainer. The number between
    // "a" and "b" in the lines is dropped the same way.
    EXPECT_EQ(g.sg.trainers[0].stats, std::vector<std::int32_t>{0}) << "only the exact lower-case name";
    EXPECT_EQ(g.sg.trainers[0].lines["poor"], (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(g.sg.items.size(), 3u);
    // Qualities are dealt out from 23040 in reading order, tomes before elixirs, so one more tome
    // would shift the number of the elixir.
    EXPECT_EQ(g.sg.items[0].quality, 23040);
    EXPECT_EQ(g.sg.items[1].quality, 23041);
    EXPECT_EQ(g.sg.items[2].quality, 23042);
    EXPECT_EQ(g.sg.items[2].shape, 766);
    // A tome that names no stat gets intelligence, and a text given as one string becomes a list
    // of one page. The ordeal below has neither name nor gain, so it takes its id and 2.
    EXPECT_EQ(g.sg.items[0].stat, 2);
    EXPECT_EQ(g.sg.items[1].text, std::vector<std::string>{"page"});
    ASSERT_EQ(g.sg.ordeals.size(), 1u);
    EXPECT_EQ(g.sg.ordeals[0].name, "o");
    EXPECT_EQ(g.sg.ordeals[0].gain, 2);
}

TEST(StatGrowthData, RefusedFiles) {
    GrowthWorld g;
    // Builds a file of n elixirs with the ids e0, e1 and so on. They name no stat, which an elixir
    // may leave out.
    auto items = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i)
            list += (i ? "," : "") + std::string(R"({"id": "e)") + std::to_string(i) + R"(", "map": 1})";
        return R"({"elixirs": {"items": [)" + list + "]}}";
    };
    // 256 records still fit and take the qualities 23040 to 23295. One more refuses the whole
    // file, and the records of the parse before it are gone as well.
    g.data(items(256));
    EXPECT_EQ(g.sg.items.back().quality, 23040 + 255);
    EXPECT_EQ(parse_error(g.sg, items(257)), "too many items");
    EXPECT_TRUE(g.sg.items.empty()) << "a refused file leaves no records";
    EXPECT_EQ(parse_error(g.sg, "[1]"), "not valid JSON");
    EXPECT_EQ(parse_error(g.sg, "{"), "not valid JSON");
    // A trainer left with no stat that matches is refused, although an unknown name beside a good
    // one is only skipped.
    EXPECT_EQ(parse_error(g.sg, R"({"training": {"trainers": [{"npc": 4, "stats": ["STR"]}]}})"),
              "a trainer needs npc and stats");
    EXPECT_EQ(parse_error(g.sg, R"({"training": {"trainers": ["npc"]}})"), "a trainer needs npc and stats");
    // Map 0 counts as no map given.
    EXPECT_EQ(parse_error(g.sg, R"({"tomes": {"items": [{"id": "t", "map": 0}]}})"),
              "item t: needs id, stat and map");
    // A box is exactly six numbers, the low corner and then the high one.
    for (const char* box : {"[1, 2, 3, 4, 5]", "[1, 2, 3, 4, 5, 6, 7]", "7"})
        EXPECT_EQ(parse_error(g.sg, std::string(R"({"ordeals": [{"id": "o", "map": 2, "box": )") + box + "}]}"),
                  "ordeal o: needs id, stat, map and box");
    std::string error;
    EXPECT_FALSE(g.sg.parse_quest_stats(R"({"steps": [{"companions": 2}]})", error));
    EXPECT_EQ(error, "a step needs an id");
    // An unknown stat name is forgiven here: the step falls back to strength, and the main stat
    // entry is left out, so only Mira's remains. A step without a companions value gets 1.
    g.quests(R"({"steps": [{"step": "s", "avatar_stat": "luck"}, {"step": "t", "avatar_stat": "int"}],
                 "main_stat": {"Mira": "dex", "Bram": "luck"}})");
    EXPECT_EQ(g.sg.quest_steps[0].avatar_stat, 0);
    EXPECT_EQ(g.sg.quest_steps[0].companions, 1);
    EXPECT_EQ(g.sg.quest_steps[1].avatar_stat, 2);
    EXPECT_EQ(g.sg.main_stats.size(), 1u);
}

TEST(StatGrowthText, WordsAndAnnouncements) {
    GrowthWorld g;
    g.data(R"({"words": {"w": ["one {stat} {thing} {n}", "two {Stat}"]}})");
    // The frame counter picks the line, which makes the choice repeatable: with two lines, frames
    // 0 and 4 give the first, 2 and 6 the second. A stat of -1 leaves {stat} and {Stat} standing
    // as written.
    for (const auto& [frame, want] : std::vector<std::pair<int, std::string>>{
             {0, "one {stat} book -3"}, {2, "two {Stat}"}, {4, "one {stat} book -3"}, {6, "two {Stat}"}}) {
        g.w.kernel.frame = static_cast<std::uint32_t>(frame);
        EXPECT_EQ(g.sg.word("w", 0, "book", -1, -3), want) << frame;
    }
    g.w.kernel.frame = 0;
    // The empty thing leaves its place blank, hence two blanks between DEX and 0.
    EXPECT_EQ(g.sg.word("w", 1, "", 1, 0), "one DEX  0");
    g.avatar.strength = 12;
    // announce_rise only reports: it reads the strength of 12 already set and adds nothing, so
    // both calls name the same value. An empty reason drops the brackets.
    testing::internal::CaptureStderr();
    g.sg.announce_rise(1, 0, 1, "training");
    g.sg.announce_rise(1, 0, 1, "");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("stat growth: Avatar's STR rises to 12 (training).\n"), std::string::npos) << log;
    EXPECT_NE(log.find("stat growth: Avatar's STR rises to 12.\n"), std::string::npos) << log;
}

TEST(Obsidian, CountsNestedPouchesOnce) {
    GrowthWorld g;
    // Stacks lie at three depths, so only a count that goes all the way down reaches 25 + 15 + 20
    // = 60.
    const std::uint16_t pack = g.put_in(1, 7);
    const std::uint16_t pouch = g.put_in(pack, 8);
    const std::uint16_t inner = g.put_in(pouch, 8);
    g.obsidian(pouch, 25);
    g.obsidian(inner, 15);
    g.obsidian(pack, 20);
    EXPECT_EQ(g.sg.obsidian(1), 60);
    // A damaged image can hold a pouch inside itself; it is still walked once.
    g.w.objects.find(inner)->contents.push_back(pouch);
    // A walk that did not remember the containers it had visited would go from inner to pouch and
    // back without end.
    EXPECT_EQ(g.sg.obsidian(1), 60);
    // The loop is taken out again so that the containers are a plain tree when the world is torn
    // down.
    g.w.objects.find(inner)->contents.pop_back();
}

TEST(Obsidian, Paying) {
    GrowthWorld g;
    const std::uint16_t first = g.obsidian(1, 20);
    const std::uint16_t second = g.obsidian(1, 20);
    // Zero and negative prices are refused rather than counted as paid, and 41 is one more than
    // the two stacks hold.
    EXPECT_FALSE(g.sg.pay_own(1, 0));
    EXPECT_FALSE(g.sg.pay(1, -5));
    EXPECT_FALSE(g.sg.pay_own(1, 41));
    // 30 takes the whole first stack of 20 and 10 of the second. A stack's count is its quality,
    // and a stack that reaches zero leaves the world, as the next payment of 10 shows.
    EXPECT_TRUE(g.sg.pay_own(1, 30));
    EXPECT_EQ(g.w.objects.find(first), nullptr) << "the first stack met is spent whole";
    EXPECT_EQ(g.w.objects.find(second)->quality, 10);
    EXPECT_TRUE(g.sg.pay_own(1, 10));
    EXPECT_EQ(g.w.objects.find(second), nullptr);

    g.p.member(0, 7, member_state::following);
    g.p.join(0);
    g.obsidian(7, 10);
    g.obsidian(1, 39);
    // Unlike pay_own, pay draws on the companion and the avatar together. The total of 10 + 39 =
    // 49 has to be checked before any stack is touched, or a refusal would cost obsidian.
    EXPECT_FALSE(g.sg.pay(7, 50));
    EXPECT_EQ(g.sg.obsidian(7) + g.sg.obsidian(1), 49) << "nothing spent";
    g.obsidian(1, 1);
    EXPECT_TRUE(g.sg.pay(7, 50));
    EXPECT_EQ(g.sg.obsidian(7) + g.sg.obsidian(1), 0);
}

// The file sets no price or cap, so the built-in ones apply: a session costs 50 at a stat of 10,
// and none is sold at 30.
const char* const trainer_file = R"({"training": {"trainers": [{"npc": 9, "stats": ["str", "dex"], "lines": {
    "intro": "Who trains?", "intro_alone": "Ready, {who}?", "pick": "Then {who}.",
    "capped": "{who} can learn no more.", "poor": "{price} for {Stat}, {who}.", "done": "Done, {who}: {stat_word}."}}]}})";

TEST(Training, PricesAndUnboundedSettings) {
    GrowthWorld g;
    // Up to a stat of 10 the price stays at 50, then it climbs in multiples of 5. The 0 at the cap
    // means that no session is for sale, not that one is free.
    for (const auto& [value, want] : std::vector<std::pair<int, int>>{
             {-3, 50}, {10, 50}, {11, 55}, {12, 60}, {15, 85}, {20, 150}, {25, 255}, {29, 395}, {30, 0}})
        EXPECT_EQ(g.sg.price(value), want) << value;
    // A price past any count of obsidian is neither offered nor taken.
    g.data(R"({"training": {"cap": 1000, "price": {"growth_permille": 100000},
               "trainers": [{"npc": 9, "stats": ["dex", "str"], "lines": {"poor": "Too poor"}}]}})");
    // The huge growth counts for the points above 10, so dexterity 30 is out of reach while
    // strength 10 still costs the base price. A lone avatar is not asked who trains, and strength
    // is the one topic left.
    g.avatar.dexterity = 30;
    g.avatar.strength = 10;
    g.obsidian(1, 60000);
    EXPECT_EQ(g.sg.price(30), StatGrowth::unaffordable);
    const DialogTopicSet offer = g.sg.trainer_action(9, "train");
    ASSERT_EQ(offer.topics.size(), 1u);
    EXPECT_EQ(offer.topics[0].action, "session:1:0");
    std::string text;
    // Asking outright for the session that was not offered meets the same limit.
    EXPECT_FALSE(g.sg.train(9, 1, 1, text));
    EXPECT_EQ(text, "Too poor");
    EXPECT_EQ(g.avatar.dexterity, 30);
    EXPECT_EQ(g.sg.obsidian(1), 60000);
}

TEST(Training, TheConversationFromTrainToASession) {
    GrowthWorld g;
    g.data(trainer_file);
    Actor& mira = g.p.member(0, 7, member_state::following);
    mira.mapnum = g.avatar.mapnum;
    mira.name = "Mira";
    g.p.join(0);
    g.p.party.enabled = true;
    g.avatar.dexterity = 12;
    g.avatar.strength = 30;
    g.obsidian(1, 60);

    // Each topic's action is the input of the next call: "train" offers "trainee:" with an actor,
    // and that offers "session:" with actor and stat, which does the training. With a companion at
    // hand the trainer first asks who it is for.
    const DialogTopicSet open = g.sg.trainer_action(9, "train");
    EXPECT_EQ(open.say, std::vector<std::string>{"Who trains?"});
    ASSERT_EQ(open.topics.size(), 2u);
    EXPECT_EQ(open.topics[0].id, "trainee_1");
    EXPECT_EQ(open.topics[0].label, "Me.");
    EXPECT_EQ(open.topics[0].action, "trainee:1");
    EXPECT_EQ(open.topics[1].label, "Mira.");
    EXPECT_EQ(open.topics[1].action, "trainee:7");

    // The avatar is "Me." in the topics but "you" in the trainer's lines.
    const DialogTopicSet pick = g.sg.trainer_action(9, "trainee:1");
    EXPECT_EQ(pick.say, std::vector<std::string>{"Then you."});
    ASSERT_EQ(pick.topics.size(), 1u) << "strength is at the cap";
    EXPECT_EQ(pick.topics[0].id, "session_DEX");
    EXPECT_EQ(pick.topics[0].label, "Dexterity, 60 obsidian.");
    EXPECT_EQ(pick.topics[0].action, "session:1:1");

    testing::internal::CaptureStderr();
    const DialogTopicSet session = g.sg.trainer_action(9, "session:1:1");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(session.say, std::vector<std::string>{"Done, you: Dexterity."});
    EXPECT_EQ(g.avatar.dexterity, 13);
    EXPECT_EQ(g.sg.obsidian(1), 0);
    // The payment is reported before the rise.
    EXPECT_NE(g.messages().find("Paid 60 obsidian.\nAvatar's DEX rises to 13 (training).\n"), std::string::npos)
        << g.messages();
    EXPECT_EQ(g.sg.sessions[1][1], 1);
    // At 13 the next session costs 70 and the purse is empty, so the same action now gets the
    // "poor" line and changes nothing.
    EXPECT_EQ(g.sg.trainer_action(9, "session:1:1").say, std::vector<std::string>{"70 for Dexterity, you."});
    EXPECT_EQ(g.avatar.dexterity, 13);
}

TEST(Training, Refusals) {
    GrowthWorld g;
    g.data(trainer_file);
    g.avatar.strength = 30;
    g.avatar.dexterity = 30;
    // Without a companion the trainer uses "intro_alone". Both stats taught stand at the cap, so
    // the "capped" line follows at once.
    const DialogTopicSet capped = g.sg.trainer_action(9, "train");
    EXPECT_EQ(capped.say, (std::vector<std::string>{"Ready, you?", "you can learn no more."}));
    EXPECT_TRUE(capped.topics.empty());
    // A companion told to wait cannot train, even when an action names it outright. Incomplete and
    // unknown actions also get an empty answer.
    g.p.member(0, 7, member_state::waiting);
    g.p.join(0);
    g.p.party.enabled = true;
    for (const char* action : {"trainee:7", "trainee:", "trainee", "session:7:0", "session:1", "nonsense"})
        EXPECT_TRUE(g.sg.trainer_action(9, action).say.empty()) << action;
    EXPECT_TRUE(g.sg.trainer_action(8, "train").say.empty()) << "no trainer";
    // A session for a stat the trainer does not teach still trains it.
    g.avatar.intelligence = 10;
    // Exactly the price at intelligence 10.
    g.obsidian(1, 50);
    testing::internal::CaptureStderr();
    g.sg.trainer_action(9, "session:1:2");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.avatar.intelligence, 11);
    g.l.started = false;
    EXPECT_TRUE(g.sg.trainer_action(9, "train").say.empty()) << "levelling not running";
}

// The tome's record names dexterity, which reading it ignores. The elixir gives no gain and so
// raises its stat by 1.
const char* const items_file = R"({"tomes": {"items": [{"id": "ancient", "name": "Ancient Tome", "map": 1, "x": 100,
    "y": 200, "z": 0, "gain": 3, "stat": "dex", "text": ["Page one", "Page two"]}]},
  "elixirs": {"items": [{"id": "clarity", "name": "Clarity", "map": 1, "x": 300, "y": 300, "stat": "int"}]},
  "words": {"tome_read": "Learnt {thing}", "tome_beyond": "Beyond you", "tome_spent": "Spent",
            "tome_read_companion": "{who} learns", "elixir": "Tastes of {stat}", "elixir_companion": "{who} drinks",
            "elixir_inert": "Nothing happens"}})";

// A world where the tome and the elixir of items_file already lie on map 1, with their object ids
// looked up.
struct ItemsWorld : GrowthWorld {
    std::uint16_t tome = 0, elixir = 0;
    ItemsWorld() {
        data(items_file);
        w.map.map_number = 1;
        testing::internal::CaptureStderr();
        sg.tick();
        // Forgetting the last map makes the next tick treat map 1 as newly entered, so a second
        // placing would show in the log.
        sg.last_map = 0xffff;
        sg.tick();
        log = testing::internal::GetCapturedStderr();
        // tick does not hand back the ids it made, so they are searched for by their growth
        // records.
        for (std::uint16_t id = 2; id < 4000; ++id)
            if (const GrowthItem* r = sg.item_record_for(id)) (r->kind == "tome" ? tome : elixir) = id;
    }
    std::string log;
};

TEST(TomesAndElixirs, PlacedOnceAndUsedByTheAvatar) {
    ItemsWorld g;
    EXPECT_NE(g.log.find("stat growth: ancient placed on map 1 at (100, 200, 0)"), std::string::npos) << g.log;
    // The first and the last match are the same place only when there is a single one.
    EXPECT_EQ(g.log.find("ancient placed"), g.log.rfind("ancient placed")) << "placed once";
    ASSERT_TRUE(g.tome && g.elixir);
    g.avatar.intelligence = 29;
    // Event 1 uses an item and event 0 looks at it. The pages open whatever the outcome, which is
    // added as the last line. Intelligence 29 is one short of the built-in minimum, and the failed
    // try does not spend the tome.
    g.w.call_usecode_event(g.tome, 1, {});
    EXPECT_EQ(g.reader_text(), "Page one Page two Beyond you");
    EXPECT_EQ(g.avatar.intelligence, 29);
    g.avatar.intelligence = 30;
    testing::internal::CaptureStderr();
    g.w.call_usecode_event(g.tome, 1, {});
    // 33 is above the trainers' cap of 30, which does not bind tomes.
    EXPECT_EQ(g.avatar.intelligence, 33) << "a tome raises intelligence whatever its record names";
    EXPECT_EQ(g.reader_text(), "Page one Page two Learnt Ancient Tome");
    // A read tome stays in the world but pays only once, while the elixir is removed when drunk.
    g.w.call_usecode_event(g.tome, 1, {});
    EXPECT_EQ(g.reader_text(), "Page one Page two Spent");
    EXPECT_EQ(g.avatar.intelligence, 33);
    g.w.call_usecode_event(g.tome, 0, {});
    EXPECT_EQ(g.bark_of(g.tome), "Ancient Tome (read)");
    g.w.call_usecode_event(g.elixir, 0, {});
    EXPECT_EQ(g.bark_of(g.elixir), "Clarity");
    g.w.call_usecode_event(g.elixir, 1, {});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.avatar.intelligence, 34);
    EXPECT_EQ(g.w.objects.find(g.elixir), nullptr);
    EXPECT_EQ(g.bark_of(1), "Tastes of INT");
}

TEST(TomesAndElixirs, LevellingOffAndOtherHands) {
    ItemsWorld g;
    // With levelling off nothing is used up: the elixir stays, and the tome shows its pages with
    // no outcome line. Both still work further down because of that.
    g.l.enabled = false;
    g.w.call_usecode_event(g.elixir, 1, {});
    EXPECT_NE(g.w.objects.find(g.elixir), nullptr);
    EXPECT_EQ(g.bark_of(1), "Nothing happens");
    g.w.call_usecode_event(g.tome, 1, {});
    EXPECT_EQ(g.reader_text(), "Page one Page two");
    g.l.enabled = true;

    // Actor 40 is outside the party, so using what it carries does nothing. Once Mira holds the
    // elixir, the carrier drinks it and not the avatar.
    g.p.t.add_actor(40, 50, 1000, 1000, 0);
    ASSERT_TRUE(g.w.move_to_container(g.elixir, 40, false, true));
    g.w.call_usecode_event(g.elixir, 1, {});
    EXPECT_NE(g.w.objects.find(g.elixir), nullptr) << "carried outside the party";
    Actor& mira = g.p.member(0, 7, member_state::following);
    g.p.join(0);
    mira.name = "Mira";
    mira.intelligence = 12;
    ASSERT_TRUE(g.w.move_to_container(g.elixir, 7, false, true));
    testing::internal::CaptureStderr();
    g.w.call_usecode_event(g.elixir, 1, {});
    EXPECT_EQ(mira.intelligence, 13);
    EXPECT_EQ(g.bark_of(7), "Mira drinks");
    mira.intelligence = 40;
    ASSERT_TRUE(g.w.move_to_container(g.tome, 7, false, true));
    g.sg.use_on_companion(g.tome, 7);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(mira.intelligence, 43);
    EXPECT_EQ(g.bark_of(7), "Mira learns");
}

TEST(Ordeals, PayOnceInsideTheBoxAndHoldTheRange) {
    GrowthWorld g;
    g.data(R"({"ordeals": [{"id": "walk", "name": "the Walk", "stat": "dex", "map": 5, "line": "Well walked.",
        "box": [100, 200, 0, 150, 250, 40]}, {"id": "big", "gain": 40000, "map": 7, "box": [0, 0, 0, 9999, 9999, 99]}]})");
    g.avatar.dexterity = 10;
    g.w.map.map_number = 6;
    // The far corner of the box counts as inside, so only the map number keeps the ordeal from
    // paying here.
    g.w.move_item(1, 150, 250, 40, false);
    g.sg.ordeal_step();
    EXPECT_EQ(g.avatar.dexterity, 10) << "another map";
    g.w.map.map_number = 5;
    g.w.move_item(1, 151, 250, 40, false);
    g.sg.ordeal_step();
    EXPECT_EQ(g.avatar.dexterity, 10) << "outside by one";
    // A step taken while the avatar is held must not use up the ordeal, which pays as soon as the
    // flag is gone.
    g.avatar.flags |= 0x1000;
    g.w.move_item(1, 150, 250, 40, false);
    g.sg.ordeal_step();
    EXPECT_EQ(g.avatar.dexterity, 10) << "held by a script";
    g.avatar.flags &= ~0x1000;
    testing::internal::CaptureStderr();
    // Two steps give one log line, since the second finds the ordeal done.
    g.sg.ordeal_step();
    g.sg.ordeal_step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "stat growth: Avatar's DEX rises to 12 (the Walk).\n");
    EXPECT_EQ(g.avatar.dexterity, 12);
    EXPECT_NE(g.messages().find("Well walked.\n"), std::string::npos);

    // This ordeal names no stat and so raises strength. Read as a signed 16-bit number, 40000
    // would come out negative if it were not held at 32767.
    g.w.map.map_number = 7;
    testing::internal::CaptureStderr();
    g.sg.ordeal_step();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(static_cast<std::int16_t>(g.avatar.strength), 32767) << "a gain of 40000 is held";
}

TEST(QuestStatsMain, MainStats) {
    GrowthWorld g;
    g.p.member(0, 7);
    g.p.member(1, 8);
    EXPECT_EQ(g.sg.main_stat(7), 2) << "Mira is a caster";
    EXPECT_EQ(g.sg.main_stat(99), 0);
    auto& bram = g.p.party.definitions[1];
    // The highest level stat wins, and a tie goes to the earlier of strength, dexterity and
    // intelligence: 12, 14, 14 gives dexterity, and 14, 14, 12 gives strength.
    for (const auto& c : std::vector<std::array<int, 4>>{{12, 14, 14, 1}, {14, 14, 12, 0}, {10, 9, 11, 2}}) {
        bram.level_stats.str = c[0];
        bram.level_stats.dex = c[1];
        bram.level_stats.int_ = c[2];
        EXPECT_EQ(g.sg.main_stat(8), c[3]) << c[0] << c[1] << c[2];
    }
    // An entry in the file, matched by name, goes before the level stats.
    g.quests(R"({"main_stat": {"Mira": "str"}})");
    EXPECT_EQ(g.sg.main_stat(7), 0);
}

TEST(QuestStatsMain, WithoutAStoryPathPrimingOnlySetsTheFlag) {
    GrowthWorld g;
    g.l.data_folder = "/nonexistent";
    g.quests(R"({"steps": [{"step": "s1", "avatar": 2}]})");
    // A fresh fixture is already primed, so without clear() the steps would not show the flag
    // being set.
    g.sg.clear();
    testing::internal::CaptureStderr();
    g.sg.quest_stats_step();
    g.sg.quest_stats_step();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g.sg.quest_primed);
    EXPECT_TRUE(g.sg.quest_paid.empty());
}

std::vector<std::uint8_t> block(const StatGrowth& sg) {
    SaveWriter out;
    sg.save(out);
    return out.bytes();
}

TEST(StatGrowthSave, TheEmptyBlockAndARoundTrip) {
    GrowthWorld g;
    g.sg.clear();
    // After the tag and the version byte come 21 zero bytes: the counts of empty lists and the
    // cleared primed flag.
    const std::vector<std::uint8_t> want = {'L', 'V', 'L', '4', 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(block(g.sg), want);
    g.sg.placed = {"b", "a"};
    g.sg.ordeals_done = {"o"};
    g.sg.quest_primed = true;
    g.sg.sessions[7] = {1, 2, 3};
    g.sg.sessions[1] = {0, 4, 0};
    const std::vector<std::uint8_t> bytes = block(g.sg);
    // h never sets quest_primed: a fresh fixture has it on, and only g was cleared. Otherwise the
    // two blocks would differ.
    GrowthWorld h;
    h.sg.sessions[1] = {0, 4, 0};
    h.sg.placed = {"a", "b"};
    h.sg.sessions[7] = {1, 2, 3};
    h.sg.ordeals_done = {"o"};
    EXPECT_EQ(block(h.sg), bytes) << "the order things were added in does not show";
    SaveReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(h.sg.load_state(in));
    EXPECT_EQ(h.sg.placed, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(h.sg.sessions[7][2], 3);
    EXPECT_TRUE(h.sg.quest_primed);
}

TEST(StatGrowthSave, DamagedBlocks) {
    GrowthWorld g;
    g.sg.placed = {"alpha", "beta"};
    const std::vector<std::uint8_t> bytes = block(g.sg);
    std::vector<std::uint8_t> v2 = bytes;
    // Byte 4 is the version, right after the tag.
    v2[4] = 2;
    SaveReader r2(v2.data(), v2.size());
    EXPECT_FALSE(g.sg.load_state(r2));
    EXPECT_FALSE(r2.bad()) << "an unknown version is refused without marking the reader";
    // Cut inside "beta": "alpha" stays.
    SaveReader rc(bytes.data(), 4 + 1 + 4 + 4 + 5 + 4 + 2);
    // The 24 bytes are the tag, the version, the count, "alpha" with its length, and the length
    // and first two letters of "beta".
    EXPECT_FALSE(g.sg.load_state(rc));
    EXPECT_TRUE(g.sg.placed.contains("alpha"));
    // Counts the writer never makes are a damaged block.
    g.sg.clear();
    // These offsets hit counts only in the empty block: 5 is the first count, 22 the last. Counts
    // are stored low byte first, so 4097 is written as 1 and 16.
    for (const auto& [offset, count] : std::vector<std::pair<std::size_t, std::uint32_t>>{{5, 4097}, {22, 513}}) {
        std::vector<std::uint8_t> big = block(g.sg);
        big[offset] = static_cast<std::uint8_t>(count & 0xff);
        big[offset + 1] = static_cast<std::uint8_t>(count >> 8);
        SaveReader r(big.data(), big.size());
        EXPECT_FALSE(g.sg.load_state(r)) << count;
    }
}

TEST(StatGrowthSave, InsideTheLevelsSection) {
    GrowthWorld g;
    g.sg.ordeals_done = {"walk"};
    SaveWriter out;
    g.l.save(out);
    const std::vector<std::uint8_t> bytes = out.bytes();
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("LVL4"), std::string::npos);
    GrowthWorld h;
    SaveReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(h.l.load_state(in));
    EXPECT_TRUE(h.sg.ordeals_done.contains("walk"));
    // After clear() the section is 17 bytes, less than the 26 of even an empty growth block.
    g.l.clear();
    SaveWriter off;
    g.l.save(off);
    EXPECT_EQ(off.size(), 17u) << "a game without levelling carries no block";
}

}  // namespace
}  // namespace vr
