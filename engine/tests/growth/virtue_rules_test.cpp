/*
 * Tests the rules that turn events into virtue points and infamy: awards, vices, thefts, kills,
 * story marks, debug setters and the option row. Nearly everything is recorded as a string in one
 * set of marks, and infamy is summed from the numbers that end the "Vice/" entries. Those strings
 * therefore serve both as once-only guards and as the stored score. Kill tests go through on_kill,
 * which takes the victim, the killer, the victim's level and the Avatar's level, and sorts the
 * kill by party, hostility, shape, level and map.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/settings.h"
#include "growth/virtues.h"
#include "kit/world_fixture.h"
#include "world/actor.h"
#include "world/option_registry.h"
#include "world/party_hooks.h"

namespace vr {
namespace {

constexpr std::int32_t valor = 2;

// A world whose virtues are on, with the Avatar and characters added as a test needs them.
struct VirtueWorld {
    kit::TestWorld t;
    // Refers into the world owned by t, so t has to be declared first.
    Virtues& v = *virtues_of(*t.world);
    VirtueWorld() {
        v.enabled = true;
        t.add_actor(1, 1, 1000, 1000, 0);
    }
    Actor& person(std::uint16_t id, std::uint16_t shape = 2) { return t.add_actor(id, shape, 1100, 1000, 0); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : t.world->messages.channels[0]) out.push_back(line.text);
        return out;
    }
};

TEST(Virtues, NamesAndIndexes) {
    // Lookup ignores case but needs the whole name: a shortened or a longer spelling gives -1. In
    // the other direction, an index outside 0 to 7 gives an empty name.
    EXPECT_EQ(Virtues::virtue_index("valor"), 2);
    EXPECT_EQ(Virtues::virtue_index("VALOR"), 2);
    EXPECT_EQ(Virtues::virtue_index("Valo"), -1);
    EXPECT_EQ(Virtues::virtue_index("Valour"), -1);
    EXPECT_EQ(Virtues::virtue_index("humility"), 7);
    EXPECT_EQ(Virtues::virtue_name(8), "");
    EXPECT_EQ(Virtues::virtue_name(-1), "");
    VirtueWorld w;
    // A mark is the virtue's name, a slash and the key. Index 9 has an empty name, so the string
    // looked up is just "/key".
    w.v.marks.insert("/key");  // an unknown virtue's mark has no name
    EXPECT_TRUE(w.v.has_mark(9, "key"));
}

TEST(Virtues, ANegativeAwardLowersQuietlyAndUsesItsKey) {
    VirtueWorld w;
    w.v.debug_set(valor, 5);
    // The result is the change that really happened. From 5, a loss of 8 stops at 0 and returns
    // -5. The key is spent, but nothing is queued for the overlay and the given text is not shown.
    EXPECT_EQ(w.v.award(valor, -8, "k", "no"), -5);
    EXPECT_EQ(w.v.values[valor], 0);
    EXPECT_TRUE(w.v.has_mark(valor, "k"));
    EXPECT_TRUE(w.v.pending_gains.empty());
    EXPECT_TRUE(w.messages().empty());
}

TEST(Virtues, EachViceKindOnceAndThefts) {
    VirtueWorld w;
    // The kind alone decides whether a vice is new, so the second "lie" is refused even though its
    // amount differs. Zero points or an empty kind record nothing.
    EXPECT_EQ(w.v.record_vice(4, "lie", "You lied."), 4);
    EXPECT_EQ(w.v.record_vice(9, "lie", "Again."), 0);
    EXPECT_EQ(w.v.record_vice(0, "other", ""), 0);
    EXPECT_EQ(w.v.record_vice(3, "", ""), 0);
    EXPECT_TRUE(w.v.has_vice_kind("lie"));
    // The kind must match in full; a prefix of a recorded one is not enough.
    EXPECT_FALSE(w.v.has_vice_kind("li"));
    EXPECT_EQ(w.v.infamy(), 4);

    // Twelve items are taken, 500 to 511, and the first ten count, so 509 is the last one
    // recorded. Together with the lie that makes 4 + 10 = 14, and the theft message appears once
    // for all of them.
    for (std::uint16_t item = 500; item < 512; ++item) w.v.on_theft(item);
    w.v.on_theft(500);  // the same item counts once
    EXPECT_EQ(w.v.infamy(), 4 + 10);  // ten thefts at most, one point each
    EXPECT_TRUE(w.v.marks.contains("Vice/theft/500/1"));
    EXPECT_FALSE(w.v.marks.contains("Vice/theft/510/1"));
    EXPECT_EQ(w.messages(), (std::vector<std::string>{"You lied.", "You took what was not yours. Voren will remember."}));

    w.v.enabled = false;
    EXPECT_EQ(w.v.record_vice(2, "pride", ""), 0);
}

TEST(Virtues, InfamyParsesEachAmountWithSaturation) {
    VirtueWorld w;
    struct Case {
        std::vector<std::string> marks;
        std::int32_t infamy;
    };
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // Only entries starting with "Vice/" count, by the number after the last slash. Leading digits
    // are enough, so 4 + 12 + 0 + 0 gives 16. An amount too large for 32 bits is clamped in its
    // own direction, and the sum stops at the maximum instead of wrapping.
    const std::vector<Case> cases = {
        {{"Vice/a/4", "Vice/b/12x", "Vice/c/none", "Vice/d/"}, 16},
        {{"Vice/huge/99999999999999999999999"}, max},
        {{"Vice/a/2147483647", "Vice/b/2147483647", "Vice/c/1"}, max},
        {{"Vice/neg/-99999999999999999999"}, std::numeric_limits<std::int32_t>::min()},
        {{"Valor/5", "mark/7", "Vice/x/3"}, 3},
    };
    for (const Case& c : cases) {
        w.v.marks = {c.marks.begin(), c.marks.end()};
        EXPECT_EQ(w.v.infamy(), c.infamy) << c.marks.front();
    }
}

TEST(Virtues, DebugInfamyAndValues) {
    VirtueWorld w;
    w.v.record_vice(4, "a", "");
    w.v.record_vice(1, "b", "");
    // The recorded vices make 4 + 1 = 5, so a debug mark of 2 fills the gap up to 7 and the real
    // vices stay.
    w.v.debug_set_infamy(7);
    EXPECT_TRUE(w.v.marks.contains("Vice/a/4"));
    EXPECT_TRUE(w.v.marks.contains("Vice/debug/2"));
    EXPECT_EQ(w.v.infamy(), 7);
    w.v.debug_set_infamy(3);  // below the recorded vices: they all go
    EXPECT_EQ(w.v.marks, (std::set<std::string, std::less<>>{"Vice/debug/3"}));
    w.v.debug_set_infamy(0);
    EXPECT_TRUE(w.v.marks.empty());
    // Debug values are clamped to 0 to 50, so 80 becomes 50 and -4 becomes 0. An index with no
    // virtue is ignored, and no gain is queued.
    w.v.debug_set(1, 80);
    w.v.debug_set(2, -4);
    w.v.debug_set(9, 4);
    EXPECT_EQ(w.v.values[1], 50);
    EXPECT_EQ(w.v.values[2], 0);
    EXPECT_TRUE(w.v.pending_gains.empty());
    w.v.record_vice(2, "c", "");
    w.v.set_story_mark("kept");
    // Only the vices go; story marks live in the same set and must survive.
    w.v.clear_vices();
    EXPECT_EQ(w.v.marks, (std::set<std::string, std::less<>>{"mark/kept"}));
}

TEST(Virtues, StoryMarksWorkWhileOffAndResetKeepsTheCounters) {
    VirtueWorld w;
    w.v.enabled = false;
    w.v.set_story_mark("met");
    EXPECT_TRUE(w.v.has_story_mark("met"));
    w.v.clear_story_mark("met");
    EXPECT_FALSE(w.v.has_story_mark("met"));
    w.v.set_story_mark("b");
    w.v.deeds.push_back({"d", "", "a", {}, {}});
    w.v.epilogue_entries.push_back({"mark/c", "x"});
    w.v.epilogue_entries.push_back({"Valor/deed/d", "y"});
    // The list joins the marks already set ("b"), those that deeds wait for ("a") and those that
    // epilogue keys name ("c"), sorted and without the "mark/" prefix. A deed key such as
    // "Valor/deed/d" is no story mark and is left out.
    EXPECT_EQ(w.v.mark_list(), (std::vector<std::string>{"a", "b", "c"}));

    w.v.deed_countdown = 7;
    w.v.overlay_delay = 5;
    w.v.values[3] = 9;
    w.v.shown_gains.push_back({3, 9, 10});
    // Reset drops the score, the marks and the labels on screen, but both timers keep running from
    // where they were.
    w.v.reset();
    EXPECT_EQ(w.v.total(), 0);
    EXPECT_TRUE(w.v.marks.empty());
    EXPECT_TRUE(w.v.shown_gains.empty());
    EXPECT_EQ(w.v.deed_countdown, 7);
    EXPECT_EQ(w.v.overlay_delay, 5);
}

// A party of the Avatar and the listed members, all allies.
struct FakeParty : PartyHooks {
    // The Avatar, id 1, belongs to the party without being listed in members.
    bool has(std::uint16_t id) const { return id == 1 || std::find(members.begin(), members.end(), id) != members.end(); }
    bool are_allies(std::uint16_t a, std::uint16_t b) const override { return has(a) && has(b); }
    void end_talk() override {}
    std::string equip_refusal(std::uint16_t, std::uint16_t) const override { return {}; }
    bool in_party(std::uint16_t id) const override { return has(id); }
    bool is_unrecruited(std::uint16_t) const override { return false; }
    std::uint16_t member_actor(std::int32_t index) const override {
        // Indexes run over the listed members without the Avatar, and 0 means there is no one at
        // that index.
        return index >= 0 && static_cast<std::size_t>(index) < members.size() ? members[static_cast<std::size_t>(index)] : 0;
    }
    std::uint16_t nearer_target(std::uint16_t, std::uint16_t current) override { return current; }
    bool on_actor_hit(std::uint16_t, std::uint16_t, std::int32_t) override { return false; }
    bool on_actor_event(std::uint16_t, std::uint32_t) override { return false; }
    void on_map_change(std::uint32_t) override {}
    void on_theft_seen(std::uint16_t) override {}
    bool pass_through(std::uint16_t, std::uint16_t) const override { return false; }
    void pre_tick() override {}
    void tick() override {}
    void reset() override {}
    void save(SaveWriter&) const override {}
    bool load(SaveReader&) override { return true; }
};

TEST(Virtues, ACompanionsKillOfAPeacefulPersonIsAMurderAndPartyDeathsAreNot) {
    VirtueWorld w;
    auto party = std::make_unique<FakeParty>();
    party->enabled = true;
    party->members = {20, 21};
    w.t.world->party = std::move(party);
    w.person(20);
    w.person(21);
    w.person(5);
    // A companion's kill counts like the Avatar's own. The levels of -1 keep the valor award for
    // strong foes out of this test.
    w.v.on_kill(5, 20, -1, -1);
    EXPECT_TRUE(w.v.marks.contains("Vice/murder/5/4"));
    // The victim's membership is what matters here: neither a companion nor the Avatar gains
    // infamy by it, so the total stays at the 4 for person 5.
    w.v.on_kill(21, 20, -1, -1);  // a party member killed
    w.v.on_kill(21, 1, -1, -1);
    EXPECT_EQ(w.v.infamy(), 4);
}

TEST(Virtues, KillsOfPeacefulPeopleAreMurders) {
    VirtueWorld w;
    w.person(5).alignment = 0x01;
    // With no enemy bits on the Avatar's side, hostility in this test can only come from the
    // victim's.
    EXPECT_EQ(w.t.world->objects.avatar_item()->as_actor()->enemy_alignment, 0);
    w.v.on_kill(5, 1, -1, -1);
    EXPECT_TRUE(w.v.marks.contains("Vice/murder/5/4"));
    EXPECT_EQ(w.messages(), (std::vector<std::string>{"Innocent blood is on your hands. Voren will remember."}));

    // A foe is no murder, in either direction.
    Actor& foe = w.person(6);
    foe.alignment = 0x02;
    foe.enemy_alignment = 0x01;
    // The foe's enemy bits now match the Avatar's alignment, and that alone makes the kill a
    // fight, although the Avatar's own enemy bits are still 0.
    w.t.world->objects.avatar_item()->as_actor()->alignment = 0x01;
    w.v.on_kill(6, 1, -1, -1);
    EXPECT_FALSE(w.v.has_vice_kind("murder/6"));

    // Townspeople of shape 708 are counted by the murders before them, up to murder_times.
    for (std::uint16_t id = 300; id < 312; ++id) {
        w.person(id, 708);
        w.v.on_kill(id, 1, -1, -1);
    }
    // Their key is 10000 plus the murders so far, not their id. Person 5 was the first, so these
    // run from 10001 to 10009. That makes ten murders of 4 points each, 40 in all, and the last
    // three kills add nothing.
    EXPECT_TRUE(w.v.marks.contains("Vice/murder/10001/4"));
    EXPECT_TRUE(w.v.marks.contains("Vice/murder/10009/4"));
    EXPECT_FALSE(w.v.marks.contains("Vice/murder/10010/4"));
    EXPECT_EQ(w.v.infamy(), 40);

    // A creature above the people's ids is no murder; a kill by no one, of the Avatar or of a
    // non-actor does nothing.
    w.v.clear_vices();
    w.person(400, 50);
    w.v.on_kill(400, 1, -1, -1);
    w.person(7);
    w.v.on_kill(7, 0, -1, -1);
    w.v.on_kill(1, 7, -1, -1);
    w.v.on_kill(999, 1, -1, -1);
    w.v.on_kill(7, 9, -1, -1);  // a killer outside the party (there is none)
    EXPECT_EQ(w.v.infamy(), 0);
}

TEST(Virtues, ValorForFoesFarBeyondTheAvatar) {
    VirtueWorld w;
    struct Case {
        std::int32_t victim_level, avatar_level;
        bool awarded;
    };
    // A negative level on either side rules the award out. Otherwise the victim must be at least 3
    // levels above the Avatar: 9 against 7 is too close, 10 against 7 is enough.
    const Case cases[] = {{-1, 2, false}, {10, -1, false}, {9, 7, false}, {10, 7, true}};
    std::uint16_t id = 400;
    for (const Case& c : cases) {
        const std::int32_t before = w.v.values[valor];
        Actor& foe = w.person(id, 50);
        foe.alignment = 0x02;
        w.v.on_kill(id++, 1, c.victim_level, c.avatar_level);
        EXPECT_EQ(w.v.values[valor] > before, c.awarded) << c.victim_level << " " << c.avatar_level;
    }
    // One award was already given above, so only the first two of these four kills pay, for 3 + 3
    // + 3 = 9.
    for (int i = 0; i < 4; ++i) {
        w.person(id, 50);
        w.v.on_kill(id++, 1, 12, 1);
    }
    EXPECT_EQ(w.v.values[valor], 9);  // three awards of three at most
    EXPECT_TRUE(w.v.has_mark(valor, "beyond/3"));
    EXPECT_EQ(w.messages().front(), "You struck down a foe far beyond you. Your Valor grows.");
}

TEST(Virtues, TheStandAgainstTheInvasion) {
    struct Case {
        std::int32_t kills_needed;
        int kills;
        std::int32_t valor_after;
        std::size_t kill_marks;
    };
    // The award of 5 valor comes once, when the needed number of kills is reached. Kill marks stop
    // there too: 8 kills with 5 needed leave 5 marks. With 0 needed, the first kill pays at once
    // and leaves none.
    const Case cases[] = {{5, 4, 0, 4}, {5, 5, 5, 5}, {5, 8, 5, 5}, {0, 1, 5, 0}};
    for (const Case& c : cases) {
        VirtueWorld w;
        w.v.invasion_kills = c.kills_needed;
        w.t.world->usecode.set_globals(58, 1, 1);
        for (int i = 0; i < c.kills; ++i) {
            const auto id = static_cast<std::uint16_t>(400 + i);
            w.person(id, 142).mapnum = 40;
            w.v.on_kill(id, 1, -1, -1);
        }
        EXPECT_EQ(w.v.values[valor], c.valor_after) << c.kills_needed << " " << c.kills;
        std::size_t marks = 0;
        // rfind from position 0 compares only the start of the string, and the true or false
        // result is added as 1 or 0.
        for (const std::string& m : w.v.marks) marks += m.rfind("mark/invasion_kill/", 0) == 0;
        EXPECT_EQ(marks, c.kill_marks) << c.kills_needed << " " << c.kills;
    }
    VirtueWorld quiet;  // without the invasion's global nothing counts
    // With 0 kills needed a single one would pay, so only the unset global can hold the award
    // back.
    quiet.v.invasion_kills = 0;
    quiet.person(400, 142).mapnum = 40;
    quiet.v.on_kill(400, 1, -1, -1);
    EXPECT_EQ(quiet.v.values[valor], 0);
}

TEST(Virtues, TheOptionRowFlipsTheFeatureAndKeepsItsState) {
    Virtues::register_options();
    // Registering twice must still give a single row, which the size check below confirms.
    Virtues::register_options();
    VirtueWorld w;
    std::vector<OptionRow> rows;
    for (OptionRow& row : build_option_rows(*w.t.world))
        if (row.label == "Virtues:") rows.push_back(std::move(row));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].section, "Game");
    EXPECT_EQ(rows[0].kind, 0);
    EXPECT_EQ(rows[0].value(), "On");
    w.v.award(1, 4, "k", "");
    Settings& settings = Settings::instance();
    // Settings is one object shared by the whole process, so its path is kept here and put back at
    // the end. The fatal check on the rows comes before this point, so it cannot leave the path
    // empty.
    const std::string path = settings.path;
    settings.path.clear();  // nothing is written
    rows[0].change(1);
    EXPECT_EQ(rows[0].value(), "Off");
    EXPECT_EQ(settings.get_string("virtues", ""), "0");
    EXPECT_EQ(w.v.award(1, 4, "j", ""), 0);  // hooks rest while off
    EXPECT_EQ(w.v.values[1], 4);
    // Both directions flip the row. The award refused while off did not use up key "j", so it pays
    // in full now.
    rows[0].change(-1);
    EXPECT_EQ(settings.get_string("virtues", ""), "1");
    EXPECT_EQ(w.v.award(1, 4, "j", ""), 4);
    settings.path = path;
}

}  // namespace
}  // namespace vr
