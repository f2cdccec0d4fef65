// People greeting the Avatar, and merchants giving part of a purchase back.
#include <gtest/gtest.h>

#include <string>

#include "stage_world.h"
#include "usecode/uc_process.h"
#include "world/item.h"

namespace vr {
namespace {

// Checks the two ways people answer the stage: greetings spoken as barks near the Avatar, and
// merchants who return part of what he spends. StagePeople loads greeting lines and calls greet,
// which returns the speaker's id or 0 when nobody speaks; the text is then read from the world's
// barks. StageMarket builds on it with a purse of obsidian and a running talk script, and
// market_tick compares the purse with a baseline from one tick to the next. Time is
// w.stages.tick_count, which the tests move by hand to pass pauses and grace periods.
constexpr std::uint16_t villager = 10;
constexpr std::uint16_t guard = 11;
constexpr std::uint16_t villager_shape = 600;
constexpr std::uint16_t guard_shape = 601;
constexpr std::uint16_t merchant = 20;
constexpr std::uint16_t obsidian = 143;

class StagePeople : public testing::Test {
protected:
    StagePeople() {
        for (std::int32_t cx = 0; cx < 8; ++cx)
            for (std::int32_t cy = 0; cy < 8; ++cy) w.world->map.enter_chunk(cx, cy);
        w.add_actor(1, 1, 1000, 1000, 0);
        // Stage 1, the lowest at which people greet; a test that needs another stage sets it
        // again.
        w.total(20);
    }
    void greetings(const std::string& text) {
        std::string error;
        // parse takes the greetings as its second text; the first holds the other stage rules, as
        // the market tests use it.
        ASSERT_TRUE(w.stages.parse("", text, error)) << error;
    }
    // Joins the lines of all pages and barks with single spaces, so a text broken over several
    // lines still compares as one sentence. With no bark showing the result is empty.
    std::string bark_text() const {
        std::string out;
        for (const Bark& b : w.world->talk.barks)
            for (const TextPage& page : b.pages)
                for (const std::string& line : page.lines) out += (out.empty() ? "" : " ") + line;
        return out;
    }
    // A new greeting: the last bark gone and the greeting's pause over.
    std::uint16_t greet_again(bool forced = false) {
        // A showing bark blocks even a forced greeting, so it has to go before greet is called.
        w.world->talk.clear_barks();
        w.stages.tick_count += 100000;
        return w.stages.greet(forced);
    }

    kit::StageWorld w;
};

TEST_F(StagePeople, ANearbyPersonGreetsTheAvatarByHisTitle) {
    // A chance of 1 at every stage makes the unforced greeting certain, so the result does not
    // hang on luck.
    greetings(R"({"maps": [0], "chance": [1, 1, 1, 1], "lines": [{"text": "Well met, {you}. {You}!"}]})");
    w.add_actor(villager, villager_shape, 1200, 1000, 0);
    EXPECT_EQ(w.stages.greet(false), villager);
    EXPECT_EQ(bark_text(), "Well met, stranger. Stranger!");
    // This mark changes the title put in for {you} from stranger to Avatar; {You} is the same
    // title with a capital.
    w.virtues.set_story_mark("known_avatar");
    EXPECT_EQ(greet_again(true), villager);
    EXPECT_EQ(bark_text(), "Well met, Avatar. Avatar!");

    w.total(0);
    EXPECT_EQ(greet_again(true), 0) << "stage 0";
    w.total(20);
    w.virtues.enabled = false;
    EXPECT_EQ(greet_again(true), 0) << "virtues off";
    w.virtues.enabled = true;
    // The last bark is cleared by hand, so that the stasis alone can be the reason for the
    // refusal. Forcing a greeting skips the pauses but not this rule.
    w.world->talk.clear_barks();
    w.world->talk.avatar_stasis = true;
    EXPECT_EQ(w.stages.greet(true), 0) << "stasis";
}

TEST_F(StagePeople, GreetingsWaitBetweenThemAndForEachPerson) {
    greetings(R"({"maps": [0], "chance": [1, 1, 1, 1], "wait": 900, "person_wait": 9000,
                  "lines": [{"text": "Hail."}]})");
    w.add_actor(villager, villager_shape, 1100, 1000, 0);
    w.stages.tick_count = 60;
    ASSERT_EQ(w.stages.greet(false), villager);
    w.world->talk.clear_barks();
    // One tick short of the 900 that must pass after the greeting at tick 60.
    w.stages.tick_count = 60 + 899;
    EXPECT_EQ(w.stages.greet(false), 0) << "within the pause";
    EXPECT_EQ(w.stages.greet(true), villager) << "forced skips the pauses";
    EXPECT_EQ(w.stages.greet(true), 0) << "a bark is showing";
    w.world->talk.clear_barks();
    // Now 900 ticks after the forced greeting: the general pause is over, but the villager's own
    // 9000 ticks are not.
    w.stages.tick_count += 900;
    EXPECT_EQ(w.stages.greet(false), 0) << "the person's own pause";
    // A second person who has not spoken yet. That he may greet at this same tick shows that only
    // the villager's own pause was in the way.
    w.add_actor(guard, villager_shape, 1000, 1100, 0);
    EXPECT_EQ(w.stages.greet(false), guard);
}

TEST_F(StagePeople, WhoMayGreetAndWhatTheySay) {
    // A line without who is for townspeople and not for guards, who are known by their shape. A
    // line with a key waits for its story mark, and min_stage holds a line back until that stage.
    greetings(R"({"maps": [0], "guard_shapes": [601], "lines": [
        {"text": "town"}, {"text": "guard", "who": "guard"}, {"text": "any", "who": "any"},
        {"text": "later", "min_stage": 2}, {"key": "mark/festival", "text": "festival"}]})");
    Actor& v = w.add_actor(villager, villager_shape, 1200, 1000, 0);
    w.add_actor(guard, guard_shape, 1000, 1200, 0);
    // Lists the lines open to a person in the order of the data, so the expected strings check
    // both choice and order.
    const auto texts = [&](std::uint16_t id) {
        std::string out;
        for (const GreetingLine* l : w.stages.lines_for(id)) out += l->text + ";";
        return out;
    };
    EXPECT_EQ(texts(villager), "town;any;");
    EXPECT_EQ(texts(guard), "guard;any;");
    w.virtues.set_story_mark("festival");
    w.total(40);
    EXPECT_EQ(texts(villager), "town;any;later;festival;");

    // The villager stands at 1200, 1000, 0 and the three numbers are the listener's place: exactly
    // 200 units is still near enough.
    EXPECT_TRUE(w.stages.may_greet(villager, 1000, 1000, 0)) << "200 away";
    EXPECT_FALSE(w.stages.may_greet(villager, 999, 1000, 0)) << "201 away";
    EXPECT_FALSE(w.stages.may_greet(villager, 1000, 1000, -49)) << "49 below";
    v.actor_flags |= actor_flag::feign_death;
    EXPECT_FALSE(w.stages.may_greet(villager, 1000, 1000, 0));
    // Clears the feigned death, so that the next refusal can come only from being invisible.
    v.actor_flags = 0;
    v.flags |= item_flag::invisible;
    EXPECT_FALSE(w.stages.may_greet(villager, 1000, 1000, 0));
}

TEST_F(StagePeople, ACreatureGreetsOnlyWhenListedAsPeople) {
    constexpr std::uint16_t creature_shape = 76;  // a shape with a creature record
    // The test rests on the creature table: this shape must have a record and the villager's must
    // not, or the checks below would prove nothing.
    ASSERT_TRUE(w.world->creatures && w.world->creatures->record(creature_shape));
    ASSERT_FALSE(w.world->creatures->record(villager_shape));
    w.add_actor(villager, creature_shape, 1200, 1000, 0);
    w.add_actor(guard, villager_shape, 1000, 1200, 0);
    greetings(R"({"maps": [0], "lines": [{"text": "Hail."}]})");
    EXPECT_FALSE(w.stages.may_greet(villager, 1000, 1000, 0)) << "a creature not listed";
    EXPECT_TRUE(w.stages.may_greet(guard, 1000, 1000, 0)) << "no creature record: a person";
    greetings(R"({"maps": [0], "people_shapes": [76], "lines": [{"text": "Hail."}]})");
    EXPECT_TRUE(w.stages.may_greet(villager, 1000, 1000, 0));
}

TEST_F(StagePeople, FreshStoryLinesComeFirstAndNoLineIsSaidTwiceInARow) {
    greetings(R"({"maps": [0], "lines": [{"text": "one"}, {"text": "two"}, {"key": "mark/news", "text": "news"}]})");
    w.add_actor(villager, villager_shape, 1100, 1000, 0);
    // The mark opens the keyed line, which goes ahead of the two plain ones the first time.
    w.virtues.set_story_mark("news");
    ASSERT_EQ(greet_again(true), villager);
    EXPECT_EQ(bark_text(), "news") << "the fresh keyed line";
    // Starts from the story line, so the first round also checks that it is not repeated at once.
    // Which line follows is left open; only neighbours must differ.
    std::string last = "news";
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(greet_again(true), villager);
        EXPECT_NE(bark_text(), last);
        last = bark_text();
    }
    greetings(R"({"maps": [0], "lines": [{"text": "only"}]})");
    ASSERT_EQ(greet_again(true), villager);
    // The second greeting is the one that counts: barks are cleared before it, so the text read
    // below is the repeated line.
    ASSERT_EQ(greet_again(true), villager);
    EXPECT_EQ(bark_text(), "only") << "a single line is said again";
}

// Gives the Avatar a worn pack with 50 obsidian in it and puts the merchant nearby. Purchases are
// played by lowering the purse's count directly, since the market looks only at how much the
// Avatar holds.
class StageMarket : public StagePeople {
protected:
    StageMarket() {
        std::string error;
        // EXPECT_TRUE and not ASSERT_TRUE, because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(w.stages.parse(R"({"market": {"merchants": [20]}})", "", error)) << error;
        w.add_actor(merchant, 1, 1100, 1000, 0);
        w.set_shape(700, 0, 0x60, 1, 1, 1);  // a bag
        w.set_shape(obsidian, 0, 0, 1, 1, 1);
        pack = w.world->create_item(700, 0);
        w.world->move_to_container(pack, 1, false, true);
        Item& p = *w.world->objects.find(pack);
        p.flags |= item_flag::equipped;
        p.z = 7;
        purse = w.world->create_item(obsidian, 0);
        // The quality of an obsidian item is the number of coins in it.
        w.world->objects.find(purse)->quality = 50;
        w.world->move_to_container(purse, pack, false, true);
    }
    // A running talk script of the class.
    void talk(std::uint16_t code_class) {
        // The speaker is found from the class of the talking process: class 0x400 + 20 belongs to
        // person 20. The pid must be put in talk_pid, or the market sees no conversation.
        auto* p = w.start<UCProcess>(w.world->usecode, code_class, 0, false, std::vector<std::uint8_t>{},
                                     std::vector<std::uint8_t>{});
        ASSERT_NE(p, nullptr);
        w.world->talk.talk_pid = p->pid;
    }
    // n must not be more than the purse holds.
    void pay(std::uint16_t n) { w.world->objects.find(purse)->quality -= n; }
    void tick() {
        // The count moves first, so the market sees the new tick when it measures how long ago the
        // merchant was seen.
        ++w.stages.tick_count;
        w.stages.market_tick();
    }

    std::uint16_t pack = 0, purse = 0;
};

TEST_F(StageMarket, AListedMerchantGivesPartOfAPurchaseBack) {
    w.total(60);  // stage 3: 15 %
    talk(0x400 + merchant);
    // The first tick only notes the 50 coins as the baseline; a payment made before it would go
    // unnoticed.
    tick();
    EXPECT_EQ(w.stages.market_baseline, 50);
    pay(20);
    testing::internal::CaptureStderr();
    // The purse fell from 50 to 30: 20 x 15 % = 3 coins with no hundredths left over, making 33.
    tick();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.stages.avatar_obsidian(), 33u);
    EXPECT_EQ(w.stages.rebate_remainder, 0);
    const Item& p = *w.world->objects.find(pack);
    // The rebate comes as a new item of 3 beside the purse and is not added to the purse's own
    // count.
    ASSERT_EQ(p.contents.size(), 2u);
    EXPECT_EQ(w.world->objects.find(p.contents.back())->quality, 3);
    EXPECT_EQ(w.world->messages.channels[0].back().text, "Trade is good again: 3 obsidian back.");
    EXPECT_NE(log.find("world stages: merchant 20 gives 3 obsidian back (15%)"), std::string::npos) << log;
    tick();
    EXPECT_EQ(w.stages.avatar_obsidian(), 33u) << "the rebate is no new purchase";
    w.world->objects.find(purse)->quality += 10;
    // The 33 coins and the 10 from the sale make the new baseline of 43, and no rebate is paid on
    // a rise.
    tick();
    EXPECT_EQ(w.stages.market_baseline, 43) << "a sale only raises the baseline";
}

TEST_F(StageMarket, HundredthsCarryOverAndTheTradeEndsAfterItsGrace) {
    w.total(20);  // stage 1: 5 %
    talk(0x400 + merchant);
    tick();
    pay(7);
    tick();
    // 7 x 5 = 35 hundredths is less than a coin, so nothing is paid and the 35 wait for the next
    // purchase.
    EXPECT_EQ(w.stages.rebate_remainder, 35);
    EXPECT_EQ(w.stages.avatar_obsidian(), 43u);
    w.world->talk.talk_pid = 0;
    w.stages.tick_count += 39;
    pay(13);
    tick();  // 40 ticks after the merchant was last seen
    // 13 x 5 = 65 hundredths and the 35 carried over make exactly one coin: 43 - 13 + 1 = 31.
    EXPECT_EQ(w.stages.avatar_obsidian(), 31u);
    EXPECT_EQ(w.stages.rebate_remainder, 0);
    // With the tick below this is 40 + 10 + 1 = 51 ticks since the merchant was seen, past the
    // grace; the baseline of -1 means that no trade is being followed.
    w.stages.tick_count += 10;
    pay(20);
    tick();
    EXPECT_EQ(w.stages.market_baseline, -1);
    EXPECT_EQ(w.stages.avatar_obsidian(), 11u) << "50 ticks after: no rebate";
}

TEST_F(StageMarket, UnlistedSpeakersGiveNothing) {
    w.total(60);
    talk(0x400 + 21);
    tick();
    EXPECT_EQ(w.stages.market_baseline, -1);
    EXPECT_EQ(w.stages.merchant_of(w.world->talk.talk_pid), 0);
    // Pid 0 stands for no conversation, as when a talk has ended.
    EXPECT_EQ(w.stages.merchant_of(0), 0);
}

}  // namespace
}  // namespace vr
