// Joining, waiting, following and parting; barks with their timers, chances and area lines; the
// placeholders of companion texts; and idle remarks.
#include <gtest/gtest.h>

#include "party/companion_world.h"
#include "party/party_fixture.h"

namespace vr {
namespace {

// Takes one companion through the whole cycle. Waiting changes the state but not the membership,
// whereas parting ends both, so callers must not take "not following" to mean "not joined".
TEST(PartyMembership, JoinWaitFollowAndPart) {
    kit::PartyWorld p;
    p.member(0, 248);
    p.member(1, 249, member_state::dead);
    EXPECT_TRUE(p.party.join(0));
    EXPECT_FALSE(p.party.join(0));
    EXPECT_FALSE(p.party.join(1)) << "the dead do not join";
    EXPECT_EQ(p.party.records[0].state, member_state::following);
    // The world has a party list of its own that holds actor ids, and joining must enter the
    // companion there as well as in the party's joined list. The dead companion refused above must
    // not appear in it.
    EXPECT_EQ(p.w.party->members, std::vector<std::uint16_t>{248});
    p.party.wait(0);
    EXPECT_EQ(p.party.records[0].state, member_state::waiting);
    EXPECT_TRUE(p.party.find_joined(0));
    EXPECT_EQ(p.party.slot_of(0), 0) << "waiting keeps the formation slot";
    p.party.follow(0);
    EXPECT_EQ(p.party.records[0].state, member_state::following);
    p.party.part(0);
    // A parted companion is in_world again, the same state as one who never joined. Only the
    // "parted, " in front of the status text tells the two apart.
    EXPECT_EQ(p.party.records[0].state, member_state::in_world);
    EXPECT_TRUE(p.party.joined.empty());
    EXPECT_EQ(p.party.records[0].home_x, 1000);
    EXPECT_EQ(p.party.status_text(0), "parted, map 0 1000,1000");
}

// Six is the limit, and waiting companions count towards it. Five join, one of them waits, the
// sixth still fits and the seventh is turned away.
TEST(PartyMembership, ASeventhCompanionIsRefused) {
    std::string companions = R"({"companions": [)";
    for (int i = 0; i < 7; ++i)
        companions += std::string(i ? "," : "") + R"({"id": "c)" + std::to_string(i) +
                      R"(", "barks": {"refuse_full": "Too many.", "join": "Yes."}})";
    companions += "]}";
    kit::PartyWorld p(companions);
    // Id 1 is the Avatar, whom this world does not have until he is added here.
    p.t.add_actor(1, 1, 1100, 1000, 0);
    for (int i = 0; i < 7; ++i) p.member(i, static_cast<std::uint16_t>(248 + i));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(p.party.join(i));
    p.party.wait(4);
    EXPECT_TRUE(p.party.join(5)) << "a waiting companion keeps its place";
    EXPECT_FALSE(p.party.join(6));
    // The talk is pointed at the seventh companion by hand, as if a conversation with her were
    // open, so that her answer lands in the pending lines. It must be the refusal and not her
    // "Yes.".
    p.party.talk.member = 6;
    p.party.do_action(6, "join");
    EXPECT_EQ(p.party.talk.pending_lines, std::vector<std::string>{"Too many."});
    // One who has not joined gets the slot after the last member. With six joined that would be 6,
    // so it is held at 5, the last slot there is.
    EXPECT_EQ(p.party.slot_of(6), 5) << "past the sixth, every slot is the last";
}

TEST(PartyVoices, PlaceholdersFillAndANameHoldingItsOwnPlaceholderEnds) {
    kit::PartyWorld p;
    p.w.avatar_name = "Kai";
    // An unknown id after "name:" is shown as the id itself, and an unknown placeholder loses only
    // its braces, which together give "nobodyodd".
    EXPECT_EQ(p.party.expand_text("Hi {avatar}, meet {name:bram} and {name:nobody}{odd}"),
              "Hi Kai, meet Bram and nobodyodd");
    EXPECT_EQ(p.party.expand_text("open { only"), "open { only");
    // Names are expanded in their turn, so a name made of its own placeholder would never come to
    // an end without a stop. The text is then left as it stands.
    p.w.avatar_name = "{avatar}";
    EXPECT_EQ(p.party.expand_text("{avatar}"), "{avatar}");
    p.party.definitions[1].name = "{name:mira}";
    EXPECT_EQ(p.party.expand_text("{name:bram}"), "Mira") << "a name holding a placeholder is filled too";
}

// A bark has to pass several tests: its timer, a chance, the speaker being alive and a line
// existing for the key. Forcing it skips the waiting time, but neither the rule for the dead nor
// the need for a line.
TEST(PartyVoices, BarksWaitTheirTurnAndTakeTheirChance) {
    kit::CompanionWorld c;
    c.spawn();
    const std::int32_t now = static_cast<std::int32_t>(c.w.kernel.frame / 2);
    struct Case {
        const char* key;
        bool forced;
        // An absolute tick, not a delay: now + 50 is still to come, while 0 has long passed.
        std::int32_t bark_due;
        std::int32_t skip;  // the world's bark skip divisor
        bool dead;
        bool speaks;
    };
    // A skip divisor of 1 lets a bark through whenever its chance is drawn, so cases with 1 depend
    // on the other rules alone. The value 1000000 also marks the case that is repeated below.
    const Case cases[] = {
        {"theft", false, 0, 1000000, false, true},  // no chance taken for a theft
        {"theft", false, now + 50, 1, false, false},
        {"idle", false, 0, 1, false, true},
        {"revived", true, now + 50, 5, true, true},
        {"idle", true, 0, 5, true, false},  // the dead say only that they live again
        {"map:4", false, 0, 1, false, true},
        {"map:7", false, 0, 1, false, false},
        {"nothing", true, 0, 1, false, false},
    };
    for (const Case& k : cases) {
        c.w.talk.clear_barks();
        c.w.talk.bark_thinning_chance = k.skip;
        PartyMember& m = c.party.records[0];
        m.bark_due = k.bark_due;
        Actor& mira = c.actor(0);
        // All cases share one Mira, so the flag is cleared as explicitly as it is set. Otherwise
        // she would stay dead after the first case that kills her.
        mira.actor_flags = k.dead ? (mira.actor_flags | actor_flag::dead) : (mira.actor_flags & ~actor_flag::dead);
        // With odds of one in a million, four barks out of four could hardly happen if the chance
        // were drawn at all.
        if (k.skip == 1000000) {
            int spoke = 0;
            for (int i = 0; i < 4; ++i) {
                c.w.talk.clear_barks();
                // A bark that was spoken moves the timer at least 450 ticks on, so without this
                // reset the second round would be silent.
                m.bark_due = 0;
                c.party.bark(0, k.key, k.forced);
                spoke += c.w.talk.barks.empty() ? 0 : 1;
            }
            EXPECT_EQ(spoke, 4) << k.key;
            continue;
        }
        c.party.bark(0, k.key, k.forced);
        EXPECT_EQ(!c.w.talk.barks.empty(), k.speaks) << k.key << " " << k.forced;
        if (k.speaks && !k.forced) {
            EXPECT_GE(m.bark_due, now + 450) << k.key;
        }
    }
    // Mira has an entry for this area, and its lines are used. A null result would mean no lines,
    // hence the fatal check before front().
    const std::vector<std::string>* area = c.party.bark_lines(0, "map:5");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->front(), "A damp cellar.");
    const std::vector<std::string>* keyed = c.party.bark_lines(1, "map:3");
    ASSERT_TRUE(keyed) << "without an area entry, the bark of the key itself";
    EXPECT_EQ(keyed->front(), "Back in the room.");
}

TEST(PartyVoices, IdleRemarksComeFromCompanionsNearTheAvatar) {
    kit::CompanionWorld c;
    c.spawn();
    c.party.join(0);
    c.w.talk.bark_thinning_chance = 1;
    // Two timers stand in the way of an idle remark, her own and the party's. Both are set to 0,
    // and the divisor of 1 above removes the chance, so the step has to produce a line.
    c.party.records[0].bark_due = 0;
    c.party.idle_due = 0;
    c.w.talk.clear_barks();
    c.party.idle_step();
    ASSERT_FALSE(c.w.talk.barks.empty());
    EXPECT_EQ(c.w.talk.barks.front().objid, c.party.records[0].actor) << "Mira follows: her idle line";
    EXPECT_GE(c.party.idle_due, c.w.kernel.frame / 2 + 600);
}

}  // namespace
}  // namespace vr
