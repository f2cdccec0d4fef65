// Barks and the ask menu: starting, ageing and ending barks, the thinning of ambient barks, the
// menu's layout and answers, and their save records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/world_fixture.h"
#include "processes/wait_and_service_processes.h"
#include "usecode/uc_process.h"
#include "world/process_types.h"

namespace vr {
namespace {

// Id 1 is the Avatar and 7 an ordinary character, and several rules tested here treat the two
// differently.
struct BarkWorld : kit::TestWorld {
    std::uint16_t npc = 0;
    BarkWorld() {
        add_actor(1, 1, 1000, 1000, 0);
        add_actor(7, 1, 1100, 1000, 0);
        npc = 7;
    }
    // A terminated process can still be looked up, as no test here runs a kernel pass; that is how
    // they read terminated and result afterwards.
    Process* process(std::uint16_t pid) { return world->kernel.get_process(pid); }
    // A string list of the texts.
    std::uint16_t list_of(const std::vector<std::string>& texts) {
        UCMachine& uc = world->usecode;
        const std::uint16_t list = uc.new_list(2);
        for (const std::string& t : texts) {
            const std::uint16_t s = uc.new_string(t);
            uc.find_list(list)->bytes.push_back(static_cast<std::uint8_t>(s));
            uc.find_list(list)->bytes.push_back(static_cast<std::uint8_t>(s >> 8));
        }
        return list;
    }
};

TEST(Barks, FontAndReadingTimeRules) {
    // 257 and 300 share font 8, but 256 still gets the 5 of id 4, and 666 gets the 6 of id 1.
    struct Case {
        std::uint16_t id;
        std::int32_t font;
    } fonts[] = {{1, 6}, {666, 6}, {257, 8}, {300, 8}, {4, 5}, {5, 7}, {6, 0}, {256, 5}};
    for (const Case& c : fonts) EXPECT_EQ(bark_font(c.id), c.font) << c.id;
    // With 5 as the second argument the time is 8 per character, 10 x 8 = 80. With 0 and 9 the
    // result is 48, for 1 character and for 10.
    EXPECT_EQ(bark_reading_time(10, 5), 80);
    EXPECT_EQ(bark_reading_time(1, 0), 48);
    EXPECT_EQ(bark_reading_time(10, 9), 48);
    EXPECT_EQ(bark_reading_time(0, 5), 8);  // an empty page counts as one character
}

TEST(Barks, MissingObjectIsRefusedButNoSpeakerIsAccepted) {
    BarkWorld w;
    EXPECT_EQ(w.world->talk.item_bark(40, "hello"), 0);
    // An empty text still makes one page, which has to run out before the bark can end: one
    // character's worth, 8.
    const std::uint16_t pid = w.world->talk.item_bark(no_speaker, "");
    ASSERT_NE(pid, 0);
    ASSERT_EQ(w.world->talk.barks.size(), 1u);
    EXPECT_EQ(w.world->talk.barks[0].font, 6);
    EXPECT_EQ(w.world->talk.barks[0].pages.size(), 1u);
    EXPECT_EQ(w.world->talk.barks[0].remaining, 8);
    EXPECT_EQ(w.process(pid)->type, process_type::notify);
}

TEST(Barks, ANewerBarkOfTheSameObjectReplacesTheOlder) {
    BarkWorld w;
    const std::uint16_t first = w.world->talk.item_bark(w.npc, "first");
    const std::uint16_t other = w.world->talk.item_bark(1, "mine");
    const std::uint16_t second = w.world->talk.item_bark(w.npc, "second");
    EXPECT_TRUE(w.process(first)->terminated);
    ASSERT_EQ(w.world->talk.barks.size(), 2u);
    // The list keeps the order of starting: the replaced bark leaves, the Avatar's moves to the
    // front and the new one goes to the end.
    EXPECT_EQ(w.world->talk.barks[0].pid, other);
    EXPECT_EQ(w.world->talk.barks[1].pid, second);
}

TEST(Barks, APageRunsOutOnTheUpkeepThatFindsTwoFramesLeft) {
    BarkWorld w;
    const std::uint16_t pid = w.world->talk.item_bark(w.npc, "0123456789");
    EXPECT_EQ(w.world->talk.barks[0].remaining, 80);
    // An upkeep takes 2 off: 39 of them bring 80 down to 2, and the fortieth, finding no more than
    // 2 left, ends the page, the bark and its process.
    for (int i = 0; i < 39; ++i) w.world->talk.update_barks();
    ASSERT_EQ(w.world->talk.barks.size(), 1u);
    EXPECT_EQ(w.world->talk.barks[0].remaining, 2);
    w.world->talk.update_barks();
    EXPECT_TRUE(w.world->talk.barks.empty());
    EXPECT_TRUE(w.process(pid)->terminated);
    EXPECT_EQ(w.process(pid)->result, 0u);
}

TEST(Barks, AClickEndsThePageAtTheNextUpkeep) {
    BarkWorld w;
    w.world->talk.item_bark(w.npc, "a long enough text");
    // At 8 per character the 18 characters would stand for 72 upkeeps; with the hold cleared one
    // is enough.
    w.world->talk.clear_bark_hold(w.npc);
    w.world->talk.update_barks();
    EXPECT_TRUE(w.world->talk.barks.empty());
}

TEST(Barks, PausedKernelHoldsBarksButTheMenuCounts) {
    BarkWorld w;
    w.world->talk.item_bark(w.npc, "0123456789");
    // Opening a menu ends the Avatar's own bark but not this character's, so bark and menu exist
    // side by side here.
    w.world->talk.item_ask(w.list_of({"yes"}), 0, 0);
    w.world->kernel.pause_count = 1;
    for (int i = 0; i < 5; ++i) w.world->talk.update_barks();
    EXPECT_EQ(w.world->talk.barks[0].remaining, 80);
    EXPECT_EQ(w.world->talk.ask_menu->ticks, 5);
}

TEST(Barks, StopEndsOnlyTheFirstBarkAndAGoneProcessDropsItsBark) {
    BarkWorld w;
    const std::uint16_t a = w.world->talk.item_bark(w.npc, "a");
    const std::uint16_t b = w.world->talk.item_bark(1, "b");
    w.world->talk.stop_bark(w.npc);
    EXPECT_TRUE(w.process(a)->terminated);
    ASSERT_EQ(w.world->talk.barks.size(), 1u);
    w.process(b)->terminate();
    w.world->talk.update_barks();
    EXPECT_TRUE(w.world->talk.barks.empty());
}

TEST(Barks, AmbientBarksOfLoiteringScriptsAreThinned) {
    BarkWorld w;
    UCProcess script(w.world->usecode, 0, 0, false, {}, {});
    script.type = process_type::loiter;
    script.item = w.npc;
    const std::string text(30, 'x');
    int dropped = 0;
    for (int i = 0; i < 50; ++i) {
        // pace_bark answers 0 when the bark may be shown, and otherwise the pid of a delay process
        // started in its place.
        const std::uint16_t pid = w.world->talk.pace_bark(script, w.npc, text);
        if (pid == 0) continue;
        ++dropped;
        const auto* delay = process_as<DelayProcess>(w.process(pid));
        ASSERT_NE(delay, nullptr);
        // 30 characters at 8 each make 240, which upkeeps of 2 would use up in 120 steps, the same
        // number as the delay counts.
        EXPECT_EQ(delay->count, 120);
    }
    // The same call sometimes drops the bark and sometimes lets it through, so the test sets
    // bounds: more than 30 of the 50, but not all.
    EXPECT_GT(dropped, 30);
    EXPECT_LT(dropped, 50);
    // Never thinned: the Avatar, another object than the script's, other script types, a menu open.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(w.world->talk.pace_bark(script, 1, text), 0);
        EXPECT_EQ(w.world->talk.pace_bark(script, 300, text), 0);
    }
    script.type = 0x200;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(w.world->talk.pace_bark(script, w.npc, text), 0);
}

TEST(AskMenu, AnswersWrapAtTheRowWidth) {
    BarkWorld w;
    // Without a font shape each byte is 7 pixels: "@ " and 8 letters make 70.
    const std::uint16_t pid = w.world->talk.item_ask(w.list_of({"aaaaaaaa", "bbbbbbbb", "cccccccc"}), 0, 0);
    ASSERT_NE(pid, 0);
    const AskMenu& menu = *w.world->talk.ask_menu;
    ASSERT_EQ(menu.boxes.size(), 3u);
    EXPECT_EQ(menu.boxes[0].x, 0);
    // The first answer's 70 pixels and a gap of 4. The third answer would begin at 148 and end at
    // 218, past the row width, so it starts a new row at 0. The menu is as wide as its widest row,
    // 74 + 70 = 144.
    EXPECT_EQ(menu.boxes[1].x, 74);
    EXPECT_EQ(menu.boxes[2].x, 0);
    EXPECT_EQ(menu.boxes[2].width, 70);
    EXPECT_EQ(menu.width, 144);
    EXPECT_EQ(w.process(pid)->item, 1);
}

TEST(AskMenu, AMissingListOpensNothing) {
    BarkWorld w;
    EXPECT_EQ(w.world->talk.item_ask(999, 0, 0), 0);
    EXPECT_FALSE(w.world->talk.ask_menu);
}

TEST(AskMenu, AnswerEndsTheProcessWithAStringThatOutlivesTheMenu) {
    BarkWorld w;
    const std::uint16_t avatar_bark = w.world->talk.item_bark(1, "hm");
    const std::uint16_t script_list = w.list_of({"yes", "no"});
    const std::uint16_t pid = w.world->talk.item_ask(script_list, 0, 0);
    EXPECT_TRUE(w.process(avatar_bark)->terminated);
    const std::uint16_t menu_list = w.world->talk.ask_menu->list;
    // The menu works on a list of its own, so it can free that at its end without taking the
    // script's list away.
    EXPECT_NE(menu_list, script_list);
    w.world->talk.answer_ask(5);  // past the answers: ignored
    ASSERT_TRUE(w.world->talk.ask_menu);
    w.world->talk.answer_ask(1);
    EXPECT_FALSE(w.world->talk.ask_menu);
    const std::uint32_t chosen = w.process(pid)->result;
    EXPECT_TRUE(w.process(pid)->terminated);
    // The result is the id of a string, which must still be readable although the menu's list is
    // already gone.
    EXPECT_EQ(w.world->usecode.get_string(static_cast<std::uint16_t>(chosen)), "no");
    EXPECT_EQ(w.world->usecode.find_list(menu_list), nullptr);
    EXPECT_EQ(w.world->messages.channels[0].back().text, "> no");
}

TEST(AskMenu, ANewMenuEndsTheOldOneAndAGoneProcessDropsTheMenu) {
    BarkWorld w;
    const std::uint16_t first = w.world->talk.item_ask(w.list_of({"a"}), 0, 0);
    const std::uint16_t old_list = w.world->talk.ask_menu->list;
    w.world->talk.item_ask(w.list_of({"b"}), 0, 0);
    EXPECT_TRUE(w.process(first)->terminated);
    EXPECT_EQ(w.world->usecode.find_list(old_list), nullptr);
    const std::uint16_t list = w.world->talk.ask_menu->list;
    // When the process ends by other means, the upkeep closes the menu and must free its list too.
    w.process(w.world->talk.ask_menu->pid)->terminate();
    w.world->talk.update_barks();
    EXPECT_FALSE(w.world->talk.ask_menu);
    EXPECT_EQ(w.world->usecode.find_list(list), nullptr);
}

TEST(AskMenu, AutoUiAnswersEachAnswerOnceThenTheLast) {
    BarkWorld w;
    w.world->auto_ui = true;
    std::vector<std::string> got;
    for (int round = 0; round < 3; ++round) {
        const std::uint16_t pid = w.world->talk.item_ask(w.list_of({"auto-A", "auto-B"}), 0, 0);
        // 44 upkeeps leave the menu open and the 45th answers it.
        for (int i = 0; i < 44; ++i) w.world->talk.update_barks();
        ASSERT_TRUE(w.world->talk.ask_menu) << round;
        w.world->talk.update_barks();
        ASSERT_FALSE(w.world->talk.ask_menu) << round;
        got.push_back(w.world->usecode.get_string(static_cast<std::uint16_t>(w.process(pid)->result)));
    }
    // What was already answered is remembered from one menu to the next, though list_of makes new
    // strings, and so new ids, in each round. The first answer comes first, then the second, and
    // with both used up the last is repeated.
    EXPECT_EQ(got, (std::vector<std::string>{"auto-A", "auto-B", "auto-B"}));
}

TEST(Barks, SaveRecordsRoundTripAndDamageLeavesTheListAlone) {
    BarkWorld w;
    w.world->talk.item_bark(w.npc, "one two three");
    w.world->talk.item_ask(w.list_of({"x", "y"}), 0, 0);
    w.world->talk.ask_menu->ticks = 9;
    SaveWriter out;
    save_barks(out, w.world->talk.barks, &*w.world->talk.ask_menu);

    std::vector<Bark> barks;
    std::optional<AskMenu> menu;
    SaveReader in(out.bytes());
    ASSERT_TRUE(load_barks(in, barks, menu));
    ASSERT_EQ(barks.size(), 1u);
    EXPECT_EQ(barks[0].pid, w.world->talk.barks[0].pid);
    EXPECT_EQ(barks[0].pages[0].lines, w.world->talk.barks[0].pages[0].lines);
    EXPECT_EQ(barks[0].remaining, w.world->talk.barks[0].remaining);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->answers, w.world->talk.ask_menu->answers);
    EXPECT_EQ(menu->ticks, 9);

    std::vector<std::uint8_t> cut = out.bytes();
    cut.resize(cut.size() / 2);
    SaveReader short_in(cut);
    // Half a record must fail and leave the caller's list as it was, with the one bark from the
    // load above.
    EXPECT_FALSE(load_barks(short_in, barks, menu));
    EXPECT_TRUE(short_in.bad());
    EXPECT_EQ(barks.size(), 1u);
}

}  // namespace
}  // namespace vr
