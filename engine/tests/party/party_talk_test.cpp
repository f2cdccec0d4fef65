// Talking with a companion: the greeting, menus of at most nine topics with "bye" or "back", the
// answers said over its head, and the actions join, wait, follow, leave, trade and bye; the talk
// ends when the Avatar walks away.
#include <gtest/gtest.h>

#include "gumps/container_gump.h"
#include "party/companion_world.h"
#include "party/party_fixture.h"
#include "usecode/kernel.h"
#include "world/equipment.h"

namespace vr {
namespace {

// Steps a talk by hand: next() ends the bark process and calls talk_step() itself, so a test
// decides when a line is over. choose() leaves the talk saying its lines or back in a menu, and
// until_menu() collects those lines. It listens only to companion 0; in a talk with another
// companion its result is of no use and it serves just to reach the menu.
struct Talk : kit::CompanionWorld {
    using CompanionWorld::CompanionWorld;

    // The greeting puts this name into its line, which the first test expects as "Hello, Kai."
    Talk() {
        w.avatar_name = "Kai";
        spawn();
    }
    // What the actor is saying now; empty when it says nothing.
    std::string said(std::uint16_t id) const {
        // The first bark of the actor counts, and only its current page; the lines of that page
        // are joined with single spaces.
        for (const Bark& b : w.talk.barks)
            if (b.objid == id) {
                std::string text;
                for (const std::string& line : b.pages.at(static_cast<std::size_t>(b.page)).lines)
                    text += (text.empty() ? "" : " ") + line;
                return text;
            }
        return {};
    }
    // Lets the line being said finish and steps the talk once.
    void next() {
        // The process is looked up by pid and may not exist, as when no line is being said, so the
        // step is taken either way.
        if (Process* p = w.kernel.get_process(party.talk.bark_pid)) p->terminate();
        party.talk_step();
    }
    // The lines said until the menu opens or the talk ends.
    std::vector<std::string> until_menu() {
        std::vector<std::string> lines;
        // The limit of 20 steps lets a talk that never leaves the saying phase fail the caller's
        // comparison instead of hanging the test.
        for (int i = 0; i < 20 && party.talk.member >= 0 && party.talk.phase == CompanionTalk::saying; ++i) {
            // A pid of 0 means no line is up, so such a step adds nothing. For "Gladly." and "Lead
            // on." two passes each store one line, and the step after the second opens the menu.
            if (party.talk.bark_pid) lines.push_back(said(party.records[0].actor));
            next();
        }
        return lines;
    }
    std::vector<std::string> menu() const {
        std::vector<std::string> labels;
        // The menu holds ids of usecode strings; the order is kept, since an answer is given by
        // its position.
        for (std::uint16_t id : party.talk.menu_strings) labels.push_back(w.usecode.get_string(id));
        return labels;
    }
    void choose(const std::string& label) {
        const std::vector<std::string> labels = menu();
        const auto at = std::find(labels.begin(), labels.end(), label);
        // A failed ASSERT returns from this helper only, so the calling test runs on with the menu
        // unanswered.
        ASSERT_NE(at, labels.end()) << label;
        // The answer is the index of the label: "Your past" in "Join me, Trade, Your past, bye"
        // gives 2. The step that follows takes the answer up.
        w.talk.answer_ask(static_cast<std::uint32_t>(at - labels.begin()));
        party.talk_step();
    }
};

TEST(PartyTalk, AGreetingThenTheMenuThenJoiningAndWaiting) {
    Talk t;
    t.party.start_talk(0);
    ASSERT_EQ(t.party.talk.member, 0);
    EXPECT_EQ(t.until_menu(), std::vector<std::string>{"Hello, Kai."});
    EXPECT_EQ(t.menu(), (std::vector<std::string>{"Join me", "Trade", "Your past", "bye"}));

    t.choose("Join me");
    EXPECT_EQ(t.until_menu(), (std::vector<std::string>{"Gladly.", "Lead on."}));
    EXPECT_EQ(t.party.records[0].state, member_state::following);
    EXPECT_EQ(t.party.joined, std::vector<std::uint32_t>{0});
    EXPECT_EQ(t.menu(), (std::vector<std::string>{"Wait here", "Leave", "Trade", "Your past", "bye"}));

    t.choose("Wait here");
    EXPECT_EQ(t.until_menu(), std::vector<std::string>{"I will wait."});
    EXPECT_EQ(t.party.records[0].state, member_state::waiting);
    EXPECT_TRUE(t.party.find_joined(0)) << "a waiting companion stays in the party";
    // Waiting makes the place where the companion stands its home.
    EXPECT_EQ(t.party.records[0].home_x, t.actor(0).x);
    t.choose("Follow me");
    t.until_menu();
    EXPECT_EQ(t.party.records[0].state, member_state::following);

    t.choose("bye");
    EXPECT_EQ(t.until_menu(), std::vector<std::string>{"Bye."});
    EXPECT_EQ(t.party.talk.member, -1) << "the talk ends after the bye line";
    EXPECT_EQ(t.party.talk_index, -1);
    EXPECT_FALSE(t.w.talk.ask_menu);

    // A second talk with the same companion, now in the party, takes another greeting.
    t.party.start_talk(0);
    EXPECT_EQ(t.until_menu(), std::vector<std::string>{"Yes?"}) << "greeting a member of the party";
    t.choose("Leave");
    EXPECT_EQ(t.until_menu(), std::vector<std::string>{"Farewell then."});
    EXPECT_EQ(t.party.talk.member, -1);
    EXPECT_TRUE(t.party.joined.empty());
    // rfind from position 0 tests only the start of the text, so the coordinates after the map
    // number are left open.
    EXPECT_EQ(t.party.status_text(0).rfind("parted, map 3 ", 0), 0u) << t.party.status_text(0);
}

TEST(PartyTalk, SubmenusGoBackAndAnActionCutsThemBackToTheFirstLevel) {
    Talk t;
    t.party.start_talk(0);
    t.until_menu();
    t.choose("Your past");
    EXPECT_EQ(t.until_menu(), std::vector<std::string>{"A long story."});
    // A submenu closes with "back" where the first level has "bye".
    EXPECT_EQ(t.menu(), (std::vector<std::string>{"Your youth", "Join now", "back"}));
    t.choose("Your youth");
    EXPECT_EQ(t.until_menu(), (std::vector<std::string>{"I grew up here.", "Ask Bram."}));
    // The record keeps the topic's own key, not the label shown in the menu.
    EXPECT_TRUE(t.party.records[0].asked.contains("youth"));
    t.choose("back");
    // "back" has no lines to say, so the one step inside choose() already brings up the upper menu
    // and no until_menu() is needed.
    EXPECT_EQ(t.menu().front(), "Join me") << "back at the first level, the talk goes on";
    t.choose("Your past");
    t.until_menu();
    t.choose("Join now");
    t.until_menu();
    // "Join now" was chosen two levels deep; after the action one level is left on the stack, the
    // one that ends with "bye".
    EXPECT_EQ(t.party.talk.menu_stack.size(), 1u);
    EXPECT_EQ(t.menu().back(), "bye");
    EXPECT_TRUE(t.party.find_joined(0));
}

TEST(PartyTalk, ByeWithoutLinesEndsAtOnceAndWalkingAwayEndsTheTalk) {
    Talk t;
    // Whatever spawning writes to stderr is captured and dropped to keep the test output readable.
    testing::internal::CaptureStderr();
    t.party.spawn_all_here();
    testing::internal::GetCapturedStderr();
    t.party.start_talk(1);
    t.until_menu();
    ASSERT_EQ(t.menu(), (std::vector<std::string>{"Join me", "bye"}));
    t.choose("bye");
    EXPECT_EQ(t.party.talk.member, -1) << "Bram has no bye lines";

    t.party.start_talk(0);
    t.until_menu();
    Actor& avatar = t.avatar();
    const Actor& mira = t.actor(0);
    // The limit is inclusive: 450 + 450 = 900 keeps the talk, and one more unit on y makes 901 and
    // ends it at the next step.
    avatar.x = mira.x + 450;
    avatar.y = mira.y + 450;
    t.party.talk_step();
    EXPECT_EQ(t.party.talk.member, 0) << "900 away (|dx| + |dy|) still talks";
    avatar.y += 1;
    t.party.talk_step();
    EXPECT_EQ(t.party.talk.member, -1);
    EXPECT_FALSE(t.w.talk.ask_menu);
}

TEST(PartyTalk, TradeEndsTheTalkAndOpensThePaperdollAndBackpack) {
    Talk t;
    t.party.start_talk(0);
    t.until_menu();
    t.choose("Trade");
    // choose() has stepped once and the talk is still on; the second step ends it and opens both
    // windows.
    EXPECT_EQ(t.party.talk.member, 0) << "the windows open on the next step";
    t.party.talk_step();
    EXPECT_EQ(t.party.talk.member, -1);
    const std::uint16_t mira = t.party.records[0].actor;
    const std::uint16_t pack = equipped_item(t.w, mira, 7);
    ASSERT_TRUE(t.w.gumps.container_gump_for(mira));
    ASSERT_TRUE(t.w.gumps.container_gump_for(pack));
    EXPECT_EQ(t.party.layout_backpack, pack);
    EXPECT_EQ(t.party.layout_paperdoll, mira);
    const std::size_t open = t.w.gumps.gumps.size();
    t.party.open_inventory(0);
    EXPECT_EQ(t.w.gumps.gumps.size(), open) << "open windows come to the front, none is added";
}

TEST(PartyTalk, MenusOfferNineTopicsAndATopicMayTakeTheByesPlace) {
    struct Case {
        const char* last_topic;  // an eleventh, or a bye topic
        std::vector<std::string> tail;
        std::size_t size;
    };
    // Ten plain topics and an eleventh are cut to T0 to T8, and "bye" makes 10 entries. Three
    // plain topics and one with the bye action give 4, with no second "bye" added.
    const Case cases[] = {{R"({"label": "T10"})", {"T8", "bye"}, 10},
                          {R"({"label": "Farewell", "action": "bye"})", {"T2", "Farewell"}, 4}};
    for (const Case& k : cases) {
        const int plain = k.size == 10 ? 10 : 3;
        std::string companions = R"({"companions": [{"id": "mira", "name": "Mira", "talk": [)";
        // The comma after each plain topic is valid JSON because the last topic always follows.
        for (int i = 0; i < plain; ++i) companions += R"({"label": "T)" + std::to_string(i) + R"("},)";
        companions += std::string(k.last_topic) + "]}]}";
        kit::PartyWorld p(companions);
        p.t.add_actor(1, 1, 1100, 1000, 0);
        p.member(0, 248);
        p.party.enabled = true;
        p.party.start_talk(0);
        // These companions have no greeting, so start_talk() opens the menu without a step.
        ASSERT_EQ(p.party.talk.phase, CompanionTalk::menu_open);
        ASSERT_EQ(p.party.talk.menu_strings.size(), k.size);
        const auto& answers = p.party.talk.menu_strings;
        EXPECT_EQ(p.w.usecode.get_string(answers[k.size - 2]), k.tail[0]);
        EXPECT_EQ(p.w.usecode.get_string(answers[k.size - 1]), k.tail[1]);
        p.party.end_talk();
        EXPECT_FALSE(p.w.talk.ask_menu);
    }
}

TEST(PartyTalk, HealingFindsTheWeakestAndACureTakesTheAvatarAtFullHealth) {
    Talk t;
    t.party.join(0);
    // Twice the strength is full health for the Avatar, so the plain scan finds nobody and returns
    // 0, while the scan for a cure still returns the Avatar's id, 1.
    t.avatar().hit_points = static_cast<std::uint16_t>(2 * t.avatar().strength);
    EXPECT_EQ(t.party.heal_target_scan(false), 0) << "everyone at full health";
    EXPECT_EQ(t.party.heal_target_scan(true), 1);
    t.actor(0).hit_points = 5;
    EXPECT_EQ(t.party.heal_target_scan(false), t.party.records[0].actor);
    EXPECT_EQ(t.party.raise_target(0, t.party.spells[1]), 0) << "nobody to raise";
}

}  // namespace
}  // namespace vr
