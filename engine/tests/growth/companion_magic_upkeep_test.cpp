/*
 * Runs the world's steps to check what companion magic does by itself: it notices which spells the
 * Avatar has learned, lets companions warn about their reagents, and has them buy more after a
 * talk with the seller. The first step makes a look at spells and stocks, and further looks come
 * every 30 steps. The trade does not wait for a look: a talk with the seller sets mythran_talk,
 * and the first step with no talk open does the buying and clears the flag. Tests of the trade
 * alone set that flag directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "growth/companion_magic.h"
#include "magic_fixture.h"
#include "world/world.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

using kit::MagicWorld;
using kit::ravel;
using kit::ravel_actor;
using kit::seller;
using kit::tessa;
using kit::tessa_actor;

// Runs steps and hands back what they logged.
std::string logged_steps(MagicWorld& g, std::int32_t count) {
    testing::internal::CaptureStderr();
    g.steps(count);
    return testing::internal::GetCapturedStderr();
}

using kit::count_of;

// A talk with the seller: the conversation runs while `talk_pid` names a live script.
struct SellerTalk {
    MagicWorld& g;
    void start() {
        g.w.talk.talk_item = seller;
        g.w.talk.ask_menu.emplace();
    }
    void end() {
        g.w.talk.ask_menu.reset();
        g.w.talk.talk_item = 0;
    }
};

TEST(CompanionMagicUpkeep, TheAvatarLearnsByGlobalOrByAnItemAndOnlyOnce) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    std::string log = logged_steps(g, 1);
    EXPECT_TRUE(g.m.learned.empty());
    // Global 100 at the value 5 is what the rules ask for to know flame.
    g.w.usecode.set_globals(100, 4, 5);
    // The first look was at step 1, so the next is due at step 31. These 29 steps end at step 30,
    // and the single step after them brings the look.
    log = logged_steps(g, 29);
    EXPECT_TRUE(g.m.learned.empty()) << "the next look comes 30 steps after the last";
    log += logged_steps(g, 1);
    EXPECT_TRUE(g.m.learned.contains("flame"));
    g.w.usecode.set_globals(100, 4, 0);
    // Two more looks pass with the global back at 0. They must neither take the spell away nor log
    // it a second time.
    log += logged_steps(g, 60);
    EXPECT_TRUE(g.m.learned.contains("flame")) << "once learned, kept";
    EXPECT_EQ(count_of(log, "companion magic: the Avatar knows Flame Strike"), 1u) << log;

    // The storm is known by an item of shape 400, frame 2 anywhere in the Avatar's pack.
    const std::uint16_t pack = g.put_in(1, 7);
    // The item lies in a pouch inside the pack, so the search has to go down through nested
    // containers.
    const std::uint16_t pouch = g.put_in(pack, 8);
    const std::uint16_t wrong = g.put_in(pouch, 400);
    g.steps(30);
    EXPECT_FALSE(g.m.learned.contains("storm")) << "frame 0 is not the item";
    // Only the frame changes, which shows that the shape alone was not enough.
    g.w.objects.find(wrong)->frame = 2;
    g.steps(30);
    EXPECT_TRUE(g.m.learned.contains("storm"));
    EXPECT_FALSE(g.m.learned_now("nothing"));
}

TEST(CompanionMagicUpkeep, EachWarningIsGivenOnce) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    // 2 of 10 is below a quarter and counts as low.
    g.m.doses_left["ravel"] = {{"fire_bolt", 2}};
    g.steps(1);
    EXPECT_EQ(g.bark_of(ravel_actor), "Running low.");
    EXPECT_TRUE(g.m.warned_low.contains("ravel"));
    // Old barks are cleared before each wait, so an empty result means that nothing new was said.
    g.w.talk.clear_barks();
    g.steps(30);
    EXPECT_EQ(g.bark_of(ravel_actor), "") << "low is said once";
    g.m.doses_left["ravel"]["fire_bolt"] = 0;
    g.steps(30);
    EXPECT_EQ(g.bark_of(ravel_actor), "All out.");
    g.w.talk.clear_barks();
    g.steps(60);
    EXPECT_EQ(g.bark_of(ravel_actor), "") << "out is said once";

    // A companion out of reagents that was never warned says only "out", and then not "low".
    MagicWorld h;
    h.join(ravel, ravel_actor);
    h.m.doses_left["ravel"] = {{"fire_bolt", 0}};
    h.steps(1);
    EXPECT_EQ(h.bark_of(ravel_actor), "All out.");
    // Saying "out" marks the low warning as given too, or the companion could still say the weaker
    // line later.
    EXPECT_TRUE(h.m.warned_low.contains("ravel"));
}

TEST(CompanionMagicUpkeep, NoWarningWhileWaitingFarOrSpeaking) {
    struct Case {
        const char* name;
        std::uint8_t state;
        std::int32_t dx;
        bool avatar_speaks;
    };
    // Each row has one reason for silence. The waiting companion and the one beside a speaking
    // Avatar stand near, at 64, and the one too far away is following.
    for (const Case& c : std::vector<Case>{{"waiting", member_state::waiting, 64, false},
                                           {"too far", member_state::following, 701, false},
                                           {"the Avatar speaks", member_state::following, 64, true}}) {
        MagicWorld g;
        Actor& a = g.join(ravel, ravel_actor, c.state);
        g.w.move_item(ravel_actor, g.avatar.x + c.dx, g.avatar.y, 0, false);
        // The same map for both, so that in the far case the distance decides and not a difference
        // of maps.
        a.mapnum = g.avatar.mapnum;
        g.m.doses_left["ravel"] = {{"fire_bolt", 0}};
        if (c.avatar_speaks) g.w.talk.item_bark(1, "Hm.");
        g.steps(1);
        EXPECT_EQ(g.bark_of(ravel_actor), "") << c.name;
        // A warning that was held back is not marked as given, so it can still be spoken later.
        EXPECT_TRUE(g.m.warned_out.empty()) << c.name;
    }
}

// Doses are bought one at a time, each for the spell with the smallest share of its stock left,
// until the obsidian runs out or the stocks are full.
TEST(CompanionMagicUpkeep, TheTradeBuysTheEmptiestStockFirst) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    g.m.learned.insert("storm");
    g.l.records[ravel_actor].level = 2;
    // Fire bolt at 3 of 10 and ward at 5 of 10, one obsidian a dose each; lightning is full.
    g.m.doses_left["ravel"] = {{"fire_bolt", 3}, {"ward", 5}};
    g.m.warned_low.insert("ravel");
    g.obsidian(ravel_actor, 3);
    SellerTalk talk{g};
    talk.start();
    g.steps(2);
    // The flag is set while the talk is still open, so that the trade can follow once it has
    // closed.
    EXPECT_TRUE(g.m.mythran_talk);
    EXPECT_TRUE(g.notices().empty()) << "nothing is bought while the talk runs";
    talk.end();
    testing::internal::CaptureStderr();
    g.steps(1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(g.m.mythran_talk);
    // 3/10 -> 4/10 (below 5/10) -> 5/10 ties with ward: fire bolt, first by id, wins again.
    EXPECT_EQ(g.m.uses_left("ravel", "fire_bolt"), 6);
    EXPECT_EQ(g.m.uses_left("ravel", "ward"), 5);
    EXPECT_EQ(g.notices(), "Ravel buys reagents: Fire Bolt 3 uses (3 obsidian).\n");
    EXPECT_NE(log.find("companion magic: Ravel buys reagents: Fire Bolt 3 uses (3 obsidian)."), std::string::npos);
    // The message is tied to the companion that bought and not to the seller or the Avatar.
    EXPECT_EQ(g.w.messages.channels[0].back().item, ravel_actor);
    EXPECT_EQ(g.sg.obsidian(ravel_actor), 0) << "paid from its own pack";
    EXPECT_FALSE(g.m.warned_low.contains("ravel")) << "a purchase lets it warn again";
    EXPECT_EQ(g.bark_of(ravel_actor), "Stocked up.");
}

TEST(CompanionMagicUpkeep, TheTradeNamesEachSpellBoughtAndCountsCostInObsidian) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    // One dose is missing from each: 1 obsidian for fire bolt and 2 for lightning, so 3 of the 50
    // are spent. Lightning is still locked here and is refilled all the same.
    g.m.doses_left["ravel"] = {{"fire_bolt", 9}, {"lightning", 11}};
    g.obsidian(ravel_actor, 50);
    g.m.mythran_talk = true;
    g.steps(1);
    EXPECT_EQ(g.notices(), "Ravel buys reagents: Fire Bolt 1 use (1 obsidian), Lightning 1 use (2 obsidian).\n");
    EXPECT_EQ(g.sg.obsidian(ravel_actor), 47);
}

TEST(CompanionMagicUpkeep, PoorAndFullCompanionsAndWhoBarks) {
    // Nobody lacks anything: no message and no bark.
    {
        MagicWorld g;
        g.join(ravel, ravel_actor);
        g.join(tessa, tessa_actor);
        g.m.mythran_talk = true;
        g.steps(1);
        EXPECT_TRUE(g.notices().empty());
        EXPECT_TRUE(g.w.talk.barks.empty());
    }
    // A poor companion: the message and its own bark.
    {
        MagicWorld g;
        g.join(ravel, ravel_actor);
        g.m.doses_left["ravel"] = {{"fire_bolt", 0}};
        // With the warning already given, the bark checked below can only come from the trade.
        g.m.warned_out.insert("ravel");
        g.m.mythran_talk = true;
        g.steps(1);
        EXPECT_EQ(g.notices(), "Ravel has no obsidian for reagents.\n");
        EXPECT_EQ(g.bark_of(ravel_actor), "Too poor.");
        EXPECT_TRUE(g.m.warned_out.contains("ravel")) << "nothing bought, the warnings stay";
    }
}

TEST(CompanionMagicUpkeep, OnlyTheFirstBuyerBarksAndAWaitingCompanionBuys) {
    const char* data = R"({"reagent_price": {"Sorcery": 2, "Necromancy": 1}, "companions": {
        "ravel": {"school": "Sorcery", "spells": {"fire_bolt": {"stock": 10, "reagents": 5}}},
        "tessa": {"school": "Necromancy", "spells": {"mend": {"stock": 10, "reagents": 10}}}}})";
    // These rules give no number of doses, so the default of 10 applies and both spells cost 1 a
    // dose: 5 * 2 / 10 for fire bolt and 10 * 1 / 10 for mend.
    MagicWorld g(data);
    // Waiting silences the warnings but does not keep a companion out of the trade.
    g.join(ravel, ravel_actor, member_state::waiting);
    g.join(tessa, tessa_actor);
    g.m.doses_left["ravel"] = {{"fire_bolt", 9}};
    g.m.doses_left["tessa"] = {{"mend", 0}};
    g.obsidian(ravel_actor, 5);
    g.m.mythran_talk = true;
    g.steps(1);
    EXPECT_EQ(g.notices(), "Ravel buys reagents: Fire Bolt 1 use (1 obsidian).\nTessa has no obsidian for reagents.\n");
    EXPECT_EQ(g.bark_of(ravel_actor), "Stocked up.");
    EXPECT_EQ(g.bark_of(tessa_actor), "") << "only the first in join order barks";
}

TEST(CompanionMagicUpkeep, AnotherTalkLeavesTheSellersFlagWaiting) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    g.m.doses_left["ravel"] = {{"fire_bolt", 5}};
    g.obsidian(ravel_actor, 9);
    SellerTalk talk{g};
    talk.start();
    g.steps(1);
    // The menu stays open and only the partner changes, so there is no step without a talk between
    // the two conversations.
    g.w.talk.talk_item = 77;  // a second conversation follows at once
    g.steps(1);
    // The second talk neither starts the trade nor drops the flag; the buying comes when that talk
    // ends as well.
    EXPECT_TRUE(g.m.mythran_talk);
    EXPECT_TRUE(g.notices().empty());
    talk.end();
    g.steps(1);
    EXPECT_NE(g.notices().find("Ravel buys reagents"), std::string::npos);
}

}  // namespace
}  // namespace vr
