// Banter in play: Mira and Bram, joined and beside the Avatar at a banter point, speak an exchange
// line by line; which points fire; who counts as present; what stops a running exchange; and the
// repeat exchange with the five-minute cooldown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "party/companion_world.h"
#include "usecode/kernel.h"

namespace vr {
namespace {

// "later" stands first but waits for a step that never gets done, so the choice has to pass over
// it to "first", whose condition holds for the same reason. The three lines of "first" let Mira
// speak twice with Bram in between, and {avatar} is filled in when the line is spoken.
constexpr const char* talk = R"({"pairs": [{"pair": ["mira", "bram"], "exchanges": [
    {"id": "later", "when": {"step_done": "not-a-step"}, "lines": [{"mira": "Not yet."}, {"bram": "No."}]},
    {"id": "first", "when": {"step_not_done": "not-a-step"},
     "lines": [{"mira": "Hello, {avatar}."}, {"bram": "Hm."}, {"mira": "Bye, {avatar}."}]}]}]})";

// A companion world made ready for banter. Tests call load() for the data, then move time with
// later() and run single banter steps with check(), so the rest of the world stands still unless
// steps() is used.
struct BanterWorld : kit::CompanionWorld {
    Banter& banter = party.banter;

    BanterWorld() {
        // The companions have no actors until the new game has run for a while, so this comes
        // before they are brought here and joined.
        spawn();
        testing::internal::CaptureStderr();
        party.spawn_all_here();
        EXPECT_TRUE(party.join(0));
        EXPECT_TRUE(party.join(1));
        testing::internal::GetCapturedStderr();
        // Joining can leave barks on show, and a companion who is barking keeps an exchange from
        // starting.
        w.talk.clear_barks();
    }
    // Banter data with one point `r` around the Avatar's place moved by (dx, dy, dz), on `map`
    // (the current map for 0).
    void load(const std::string& pairs, std::int32_t dx = 0, std::int32_t dy = 0, std::int32_t dz = 0,
              std::int32_t r = 192, std::int32_t map = 0) {
        // The point is placed relative to where the Avatar stands now, so load() comes before a
        // test moves anybody.
        const Actor& a = avatar();
        const std::string points = R"({"points": [{"id": "here", "map": )" +
                                   std::to_string(map ? map : static_cast<std::int32_t>(w.map.map_number)) +
                                   ", \"x\": " + std::to_string(a.x + dx) + ", \"y\": " + std::to_string(a.y + dy) +
                                   ", \"z\": " + std::to_string(a.z + dz) + ", \"r\": " + std::to_string(r) + "}]}";
        std::string error;
        // The ASSERT leaves only load(), not the test that called it; the test goes on with the
        // failure recorded.
        ASSERT_TRUE(banter.parse(pairs, points, error)) << error;
        banter.reset();
    }
    // One banter step at the current time; what it logged.
    std::string check() {
        testing::internal::CaptureStderr();
        // Ticks the banter alone. The frame does not move, so two checks in a row happen at the
        // same time.
        banter.tick();
        return testing::internal::GetCapturedStderr();
    }
    // Two frames make one step. Cooldowns are kept in steps, as frame / 2, so later(n) brings a
    // cooldown n nearer to its end.
    void later(std::uint32_t steps) { w.kernel.frame += 2 * steps; }
};

TEST(BanterRun, TwoPresentCompanionsSpeakAFreshExchangeLineByLine) {
    BanterWorld b;
    b.load(talk);
    // Puts the next idle bark far beyond the steps run here, as it would mix with the lines being
    // collected.
    b.party.idle_due = 1u << 30;  // no idle chatter in between
    const std::uint16_t mira = b.party.records[0].actor, bram = b.party.records[1].actor;
    std::vector<std::pair<std::uint16_t, std::string>> spoken;
    std::string log;
    bool done_while_shown = false;
    // The limit on steps ends the loop if an exchange stalls; the comparison with the expected
    // lines then fails.
    for (int step = 0; step < 1500 && spoken.size() < 3; ++step) {
        log += b.steps(1);
        for (const Bark& bark : b.w.talk.barks) {
            if (bark.objid != mira && bark.objid != bram) continue;
            std::string text;
            // A bark's text may be broken into several lines to fit, so they are joined with
            // spaces again before comparing.
            for (const std::string& line : bark.pages.front().lines) text += (text.empty() ? "" : " ") + line;
            // A bark stays up over many steps. It is noted only when speaker or text differs from
            // the last one noted, and the empty check comes first because back() needs an element.
            if (spoken.empty() || spoken.back() != std::pair{bark.objid, text}) spoken.emplace_back(bark.objid, text);
            // Read in the very step in which the third line is first seen, before the loop ends,
            // so it shows that done does not wait for that bark to go away.
            if (spoken.size() == 3) done_while_shown = b.banter.done.contains("first");
        }
    }
    EXPECT_NE(log.find("banter: first\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("banter: later"), std::string::npos) << "its step is not done";
    const std::vector<std::pair<std::uint16_t, std::string>> expected = {
        {mira, "Hello, Avatar."}, {bram, "Hm."}, {mira, "Bye, Avatar."}};
    EXPECT_EQ(spoken, expected);
    EXPECT_TRUE(done_while_shown) << "done as soon as the last line is spoken";
    EXPECT_EQ(b.banter.cooldowns.count("here"), 1u);
}

TEST(BanterRun, APointFiresWithinItsRadiusHeightAndPairedMap) {
    struct Case {
        const char* what;
        std::int32_t dx, dy, dz, r, map;
        std::uint32_t current_map;  // 0: leave it
        bool fires;
    };
    // The radius is a straight-line distance with the edge included: 120 and 160 give 200, which
    // fires at r 200 and not at 199. Height is held to 96 either way, also included. Maps 16 and
    // 26 count as one place, as do 24 and 25, while map 4 does not match the current map.
    const Case cases[] = {
        {"exactly at the radius", 120, 160, 0, 200, 0, 0, true},
        {"one unit outside", 120, 160, 0, 199, 0, 0, false},
        {"96 above", 0, 0, 96, 192, 0, 0, true},
        {"97 above", 0, 0, 97, 192, 0, 0, false},
        {"97 below", 0, 0, -97, 192, 0, 0, false},
        {"a point of map 26 while on map 16", 0, 0, 0, 192, 26, 16, true},
        {"a point of map 24 while on map 25", 0, 0, 0, 192, 24, 25, true},
        {"a point of another map", 0, 0, 0, 192, 4, 0, false},
    };
    for (const Case& c : cases) {
        BanterWorld b;
        const std::uint32_t map = b.w.map.map_number;
        // Only the number changes; no other map is loaded. It is set before load(), which uses the
        // current number when a case names no map, and put back before the results are checked.
        if (c.current_map) b.w.map.map_number = c.current_map;
        b.load(talk, c.dx, c.dy, c.dz, c.r, c.map);
        const std::string log = b.check();
        b.w.map.map_number = map;
        EXPECT_EQ(b.banter.running(), c.fires) << c.what << log;
        // A point that does not fire must leave no cooldown behind, or it would stay quiet after
        // the Avatar came within reach.
        EXPECT_EQ(b.banter.cooldowns.size(), c.fires ? 1u : 0u) << c.what;
    }
}

TEST(BanterRun, NothingStartsWithoutTwoPresentCompanionsOrCalm) {
    struct Case {
        const char* what;
        void (*arrange)(BanterWorld&);
        // Kept apart from starts, because two companions can be present while something else, such
        // as a talk or a blocking window, holds the exchange back.
        std::size_t present;
        bool starts;
    };
    // Presence adds the distances along x and y: 600 + 40 = 640 is still near, 600 + 41 = 641 is
    // not. That differs from the point's own radius, which is measured in a straight line.
    // Waiting, fighting or dead companions do not count as present, however close they stand.
    const Case cases[] = {
        {"both beside the Avatar", [](BanterWorld&) {}, 2, true},
        {"Bram 640 away", [](BanterWorld& b) { b.actor(1).x = b.avatar().x + 600, b.actor(1).y = b.avatar().y + 40; },
         2, true},
        {"Bram 641 away", [](BanterWorld& b) { b.actor(1).x = b.avatar().x + 600, b.actor(1).y = b.avatar().y - 41; },
         1, false},
        {"Bram waiting", [](BanterWorld& b) { b.party.wait(1); }, 1, false},
        {"Bram in combat mode", [](BanterWorld& b) { b.actor(1).actor_flags |= actor_flag::in_combat; }, 1, false},
        {"Bram dead", [](BanterWorld& b) { b.actor(1).actor_flags |= actor_flag::dead; }, 1, false},
        {"the Avatar held (no calm)", [](BanterWorld& b) { b.w.talk.avatar_stasis = true; }, 2, false},
        {"a blocking window", [](BanterWorld& b) { b.w.kernel.pause_count = 1; }, 2, false},
        {"a talk open", [](BanterWorld& b) { b.party.talk.member = 1; }, 2, false},
        {"Mira is barking", [](BanterWorld& b) { b.w.talk.item_bark(b.party.records[0].actor, "Look!"); }, 2, false},
    };
    for (const Case& c : cases) {
        BanterWorld b;
        b.load(talk);
        testing::internal::CaptureStderr();
        // Arranged after load(), so the point stays around the Avatar and only the companions or
        // the calm change. What the arranging logs is captured and dropped.
        c.arrange(b);
        testing::internal::GetCapturedStderr();
        b.check();
        EXPECT_EQ(b.banter.running(), c.starts) << c.what;
        EXPECT_EQ(b.banter.cooldowns.empty(), !c.starts) << c.what << ": no pair, no cooldown";
        EXPECT_EQ(b.banter.present_companions().size(), c.present) << c.what;
        // The pause is taken back before the world is torn down.
        b.w.kernel.pause_count = 0;
    }
}

TEST(BanterRun, ARunningExchangeStopsWhenACompanionLeavesOrTheCalmEnds) {
    struct Case {
        const char* what;
        void (*arrange)(BanterWorld&);
    };
    const Case cases[] = {
        {"Bram 641 away", [](BanterWorld& b) { b.actor(1).x = b.avatar().x + 641, b.actor(1).y = b.avatar().y; }},
        {"a talk opens", [](BanterWorld& b) { b.party.talk.member = 0; }},
        {"an ask menu opens", [](BanterWorld& b) { b.w.talk.ask_menu.emplace(); }},
        {"the Avatar is held", [](BanterWorld& b) { b.w.talk.avatar_stasis = true; }},
    };
    for (const Case& c : cases) {
        BanterWorld b;
        b.load(talk);
        // The first check only starts the exchange; no line is spoken until a step later.
        b.check();
        ASSERT_TRUE(b.banter.running()) << c.what;
        b.later(1);
        b.check();  // the first line
        // next_line is the index of the line still to come, so 1 means that Mira's first line is
        // out.
        ASSERT_EQ(b.banter.next_line, 1u) << c.what;
        c.arrange(b);
        // No time passes before this check, so the exchange has to stop at once and not only when
        // its next line falls due.
        b.check();
        EXPECT_FALSE(b.banter.running()) << c.what;
        EXPECT_EQ(b.banter.pair_index, -1);
        // A broken-off exchange is not marked done, so it can be chosen again.
        EXPECT_TRUE(b.banter.done.empty()) << c.what;
        // A member of -1 means no open talk; 0 and 1 are the two companions. Both are cleared
        // before the world goes.
        b.party.talk.member = -1;
        b.w.talk.ask_menu.reset();
    }
}

// A fight is treated differently before and during an exchange: a companion in combat mode is not
// present for a start, but once the exchange runs the fight only holds it and does not end it.
TEST(BanterRun, AFightHoldsARunningExchangeThatGoesOnAfterIt) {
    // The Avatar alone, or Mira too, takes up combat mode after the first line: nothing more is said
    // while it lasts, and once it is over the second line follows and the exchange ends done.
    for (const bool mira_fights : {false, true}) {
        BanterWorld b;
        b.load(talk);
        b.check();
        b.later(1);
        b.check();
        ASSERT_EQ(b.banter.next_line, 1u);
        b.avatar().actor_flags |= actor_flag::in_combat;
        if (mira_fights) b.actor(0).actor_flags |= actor_flag::in_combat;
        // Takes the first line off the screen, so that only the fight can be what holds the second
        // one back.
        b.w.talk.clear_barks();
        // 40 rounds of 10 steps, 400 in all, with the same line still waiting at the end.
        for (int i = 0; i < 40; ++i) {
            b.later(10);
            b.check();
        }
        EXPECT_TRUE(b.banter.running()) << mira_fights;
        EXPECT_EQ(b.banter.next_line, 1u) << mira_fights;
        b.avatar().actor_flags &= ~actor_flag::in_combat;
        // Cleared in both rounds; where Mira never fought this changes nothing.
        b.actor(0).actor_flags &= ~actor_flag::in_combat;
        for (int i = 0; i < 60 && b.banter.running(); ++i) {
            b.later(10);
            // The world is not stepped here, so barks do not run out by themselves and are cleared
            // by hand before each check.
            b.w.talk.clear_barks();
            b.check();
        }
        EXPECT_FALSE(b.banter.running()) << mira_fights;
        EXPECT_TRUE(b.banter.done.contains("first")) << mira_fights;
    }
}

TEST(BanterRun, ASpeakerNobodyDefinesEndsTheExchangeUnfinished) {
    BanterWorld b;
    // The parser accepts the unknown speaker "zed"; the trouble shows only when the line's turn
    // comes.
    b.load(R"({"pairs": [{"pair": ["mira", "bram"], "exchanges": [
        {"id": "odd", "lines": [{"mira": "One."}, {"zed": "Two."}, {"bram": "Three."}]}]}]})");
    b.check();
    b.later(1);
    b.check();
    // The speaker is kept as an actor's object id, not as an index into the records.
    EXPECT_EQ(b.banter.last_speaker, b.party.records[0].actor);
    b.w.talk.clear_barks();
    b.later(1);
    b.check();
    EXPECT_FALSE(b.banter.running());
    // The exchange ends at the second line, so Bram's third is never reached and "odd" stays open.
    EXPECT_FALSE(b.banter.done.contains("odd"));
}

TEST(BanterRun, WhenEverythingWasSaidTheRepeatRunsOneFireInThreeAndIsNeverDone) {
    constexpr const char* with_repeat = R"({"pairs": [{"pair": ["mira", "bram"],
        "exchanges": [{"id": "first", "lines": [{"mira": "A."}, {"bram": "B."}]}],
        "repeat": {"id": "again", "lines": [{"bram": "Again."}, {"mira": "Again!"}]}}]})";
    BanterWorld b;
    b.load(with_repeat);
    // With the only fresh exchange already done, the repeat is all that is left for this pair.
    b.banter.done.insert("first");
    std::vector<std::int32_t> rolls = {1, 2, 0, 0};  // random(3) twice quiet, then a start and its pick
    // Ignores the bound it is asked for and gives the next listed number, then 0 once the list is
    // used up.
    b.w.scripted_random = [&](std::int32_t) {
        if (rolls.empty()) return 0;
        const std::int32_t r = rolls.front();
        rolls.erase(rolls.begin());
        return r;
    };
    for (int fire = 0; fire < 2; ++fire) {
        b.check();
        EXPECT_FALSE(b.banter.running()) << "fire " << fire << " is quiet";
        // A quiet roll costs the full cooldown just as a start does, so standing at the point does
        // not roll again on each step.
        EXPECT_EQ(b.banter.cooldowns.at("here"), b.w.kernel.frame / 2 + Banter::point_cooldown);
        // One step short of the end the point is still quiet. The 11 steps after that check bring
        // it 10 past the end, and the next check may fire.
        b.later(Banter::point_cooldown - 1);
        b.check();
        EXPECT_FALSE(b.banter.running()) << "still cooling down";
        b.later(11);
    }
    EXPECT_EQ(b.check(), "banter: again\n");
    // By the third round both lines are out and the exchange is over.
    for (int step = 0; step < 3; ++step) {
        b.later(1);
        b.w.talk.clear_barks();
        b.check();
    }
    EXPECT_FALSE(b.banter.running());
    EXPECT_EQ(b.banter.done, (std::set<std::string>{"first"})) << "the repeat is never done";

    // Without a repeat exchange nothing is left to say: no start and no cooldown.
    BanterWorld quiet;
    // This data has no repeat: "first" is done and the condition of "later" does not hold. As no
    // cooldown is set, the point can fire as soon as something becomes available.
    quiet.load(talk);
    quiet.banter.done.insert("first");
    quiet.check();
    EXPECT_FALSE(quiet.banter.running());
    EXPECT_TRUE(quiet.banter.cooldowns.empty());
}

}  // namespace
}  // namespace vr
