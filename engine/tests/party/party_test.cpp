// The Party's lookups and its answers to the world: allies, passing, events, hits, the critical
// path's steps, the status line, and hiding the companions.
#include "gamedata/world_ids.h"
#include "party/party.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "party/party_fixture.h"
#include "world/growth_hooks.h"

namespace vr {
namespace {

using kit::PartyWorld;

// These are object ids, all below 256 where the range of actors ends. The companion numbers 0 and
// 1 are something else: they index the definitions and the records.
constexpr std::uint16_t mira = 10;  // companion 0
constexpr std::uint16_t bram = 11;  // companion 1
constexpr std::uint16_t monster = 20;
constexpr std::uint16_t summon = 30;

TEST(Party, LookupsAnswerOnlyForLiveRecordsInTheActorRange) {
    PartyWorld p;
    EXPECT_TRUE(p.party.in_party(avatar_id)) << "no companion has an actor yet";
    p.member(0, mira);
    // Only the actor id is set and the state stays absent, so the record must not answer although
    // the id matches.
    p.party.records[1].actor = bram;  // a record still absent
    EXPECT_EQ(p.party.member_index(mira), 0);
    EXPECT_EQ(p.party.member_index(bram), -1);
    // A fresh record holds actor 0, so id 0 has to be refused or it would match a companion
    // without an actor.
    EXPECT_EQ(p.party.member_index(0), -1);
    EXPECT_EQ(p.party.member_index(256), -1);
    // The record now holds 266, whose low byte is 10. The lookup asks for exactly that number and
    // still gets -1, so the range is checked apart from the match.
    p.party.records[0].actor = 256 + mira;  // the same low byte, beyond the actors
    EXPECT_EQ(p.party.member_index(256 + mira), -1);
    EXPECT_EQ(p.party.display_name(256 + mira), "");
    p.party.records[0].actor = mira;
    EXPECT_EQ(p.party.display_name(mira), "Mira");
    EXPECT_EQ(p.party.display_name(avatar_id), p.w.avatar_name);
    EXPECT_EQ(p.party.member_actor(0), mira);
    // There are two records, so index 2 is just past the end; a bad index gives 0, the id of no
    // actor.
    EXPECT_EQ(p.party.member_actor(2), 0);
    EXPECT_EQ(p.party.member_actor(-1), 0);
}

TEST(Party, AlliesAndPassing) {
    struct Case {
        const char* what;
        std::function<void(PartyWorld&)> setup;
        std::uint16_t a, b;
        // The two answers are independent. A summoned ally is an ally but lets nobody through, and
        // a monster may pass a companion without being its ally once the Avatar is dead.
        bool allies, passes;  // are_allies (a, b), pass_through (mover a, other b)
    };
    const auto dead_avatar = [](PartyWorld& p) {
        p.w.objects.avatar_item()->as_actor()->actor_flags |= actor_flag::dead;
    };
    const auto summoned = [](PartyWorld& p) {
        p.t.add_actor(summon, 60, 1100, 1100, 0);
        p.party.summoned.push_back({summon, 1000});
    };
    // Death is set in the record and on the actor alike; the companion stays an ally and can still
    // be walked through.
    const auto dead_mira = [](PartyWorld& p) {
        p.party.records[0].state = member_state::dead;
        p.w.objects.find(mira)->as_actor()->actor_flags |= actor_flag::dead;
    };
    const std::vector<Case> cases = {
        {"the Avatar and a companion never recruited", nullptr, avatar_id, mira, true, true},
        {"a companion through the Avatar", nullptr, mira, avatar_id, true, true},
        {"a dead companion", dead_mira, avatar_id, mira, true, true},
        {"two companions", nullptr, mira, bram, true, true},
        {"one actor with itself", nullptr, mira, mira, false, false},
        {"a monster and a companion", nullptr, monster, mira, false, false},
        {"a monster once the Avatar has died", dead_avatar, monster, mira, false, true},
        {"a summoned ally and the Avatar", summoned, summon, avatar_id, true, false},
        {"the Avatar through a summoned ally", summoned, avatar_id, summon, true, false},
        {"id 0", nullptr, 0, mira, false, false},
    };
    // Each case gets its own world, since a setup may leave dead actors or summoned allies behind.
    for (const Case& c : cases) {
        PartyWorld p;
        p.t.add_actor(avatar_id, 1, 900, 900, 0);
        p.t.add_actor(monster, 70, 1200, 1200, 0);
        p.member(0, mira);
        p.member(1, bram, member_state::in_world, 1050, 1000);
        // The setup runs after the actors are added, because some setups look up the Avatar or
        // Mira and use the result without a test.
        if (c.setup) c.setup(p);
        EXPECT_EQ(p.party.are_allies(c.a, c.b), c.allies) << c.what;
        EXPECT_EQ(p.party.pass_through(c.a, c.b), c.passes) << c.what;
    }
    // Without definitions there are no records, and then even the Avatar has no allies.
    PartyWorld none("{\"companions\": []}");
    EXPECT_FALSE(none.party.are_allies(avatar_id, mira)) << "no records";
    EXPECT_FALSE(none.party.pass_through(avatar_id, mira)) << "no records";
}

TEST(Party, UnrecruitedOnlyWhileTheFeatureIsOnAndBeforeTheFirstJoin) {
    PartyWorld p;
    p.member(0, mira);
    EXPECT_FALSE(p.party.is_unrecruited(mira)) << "feature off";
    p.party.enabled = true;
    EXPECT_TRUE(p.party.is_unrecruited(mira));
    EXPECT_FALSE(p.party.is_unrecruited(avatar_id));
    EXPECT_FALSE(p.party.in_party(mira));
    p.join(0);
    EXPECT_TRUE(p.party.in_party(mira));
    EXPECT_FALSE(p.party.is_unrecruited(mira));
    // Only the list is emptied here. The join has left a mark outside it, which is why Mira does
    // not become unrecruited again.
    p.party.joined.clear();  // parted: once joined, never unrecruited again
    EXPECT_FALSE(p.party.is_unrecruited(mira));
    EXPECT_FALSE(p.party.in_party(mira));
}

TEST(Party, MaximumHitPointsAndMana) {
    PartyWorld p;
    Actor& stranger = p.t.add_actor(monster, 70, 1200, 1200, 0);
    stranger.strength = 20;
    stranger.intelligence = 7;
    Actor& m = p.member(0, mira);
    m.strength = 10;
    m.intelligence = 5;
    Actor& b = p.member(1, bram);
    b.intelligence = 40;
    // An actor that is no companion gets the plain rule: 2 x 20 = 40 hit points and 2 x 7 = 14
    // mana.
    EXPECT_EQ(p.party.max_hp(monster), 40);
    EXPECT_EQ(p.party.max_mana(monster), 14);
    // A companion gets the larger of two values: 25 from the definition against 2 x 10 = 20, and
    // for mana 30 against 2 x 5 = 10.
    EXPECT_EQ(p.party.max_hp(mira), 25) << "the definition's hp beats 2 x STR";
    EXPECT_EQ(p.party.max_mana(mira), 30);
    m.intelligence = 20;
    EXPECT_EQ(p.party.max_mana(mira), 40) << "2 x INT beats the definition's mana";
    m.intelligence = 5;
    // Bram's definition sets no hit points, so strength alone decides, with a floor of 1: 0 gives
    // 1, 3 gives 6 and 30 gives 60.
    for (const std::uint16_t str : {0, 3, 30}) {
        b.strength = str;
        EXPECT_EQ(p.party.max_hp(bram), std::max(1, 2 * str)) << str;
    }
    // Strength is stored unsigned but read as signed: 2 x -16 = -32, which the floor lifts to 1
    // instead of giving a huge maximum.
    b.strength = 0xFFF0;  // -16 as a signed value
    EXPECT_EQ(p.party.max_hp(bram), 1);
    EXPECT_EQ(p.party.max_mana(bram), 0) << "no mana in the definition, whatever the INT";
    // With levelling on, the definition is no longer a lower bound: the levelled mana of 24 is
    // below the 30 that held before.
    p.w.leveling->enabled = p.w.leveling->started = true;
    EXPECT_EQ(p.party.max_hp(mira), 44) << "levelled hit points";
    EXPECT_EQ(p.party.max_mana(mira), 24) << "levelled mana: 2 x the levelled INT";
}

TEST(Party, CompanionEventsAreHandledInsteadOfUsecode) {
    PartyWorld p;
    Actor& m = p.member(0, mira);
    testing::internal::CaptureStderr();
    // True means the Party has dealt with the event; false leaves it to usecode.
    EXPECT_TRUE(p.party.on_actor_event(mira, World::event_look));
    EXPECT_NE(p.last_message().find("Mira, the Seer"), std::string::npos) << p.last_message();
    // Only the actor's flag is set, not the record's state, and it is enough to change the
    // description and to refuse a talk.
    m.actor_flags |= actor_flag::dead;
    EXPECT_TRUE(p.party.on_actor_event(mira, World::event_look));
    EXPECT_NE(p.last_message().find("the body of Mira"), std::string::npos) << p.last_message();
    EXPECT_EQ(p.last_message().find("Seer"), std::string::npos) << p.last_message();
    EXPECT_FALSE(p.party.on_actor_event(mira, World::event_use)) << "nobody talks with the dead";
    // The hit event is taken without a word, which shows as an unchanged last message.
    const std::string before = p.last_message();
    EXPECT_TRUE(p.party.on_actor_event(mira, World::event_got_hit));
    EXPECT_EQ(p.last_message(), before);
    EXPECT_FALSE(p.party.on_actor_event(monster, World::event_look)) << "not a companion";
    // Clearing the flags brings Mira back to life, so that using her can start a talk.
    m.actor_flags = 0;
    p.t.add_actor(avatar_id, 1, 1100, 1000, 0);
    EXPECT_TRUE(p.party.on_actor_event(mira, World::event_use));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.party.talk.member, 0) << "using a companion starts a talk";
    EXPECT_EQ(p.party.talk.phase, CompanionTalk::menu_open) << "no greeting: the menu at once";
}

TEST(Party, HitsMarkFoesTargetsAndVictims) {
    PartyWorld p;
    Actor& a = p.t.add_actor(avatar_id, 1, 900, 900, 0);
    a.alignment = 1;
    Actor& foe = p.t.add_actor(monster, 70, 1200, 1200, 0);
    // The foe's enemy alignment shares a bit with the Avatar's alignment, which makes it an enemy;
    // the villager has no such setting and so counts as innocent.
    foe.enemy_alignment = 1;
    Actor& villager = p.t.add_actor(monster + 1, 71, 1300, 1300, 0);
    Actor& m = p.member(0, mira);
    m.strength = 10;
    m.hit_points = 20;
    p.member(1, bram);
    // Bram joins and Mira does not, so the later hits can tell a party member from a companion who
    // only stands in the world.
    p.join(1);

    // The arguments are the one hit, the attacker and a number for the blow. Here the Avatar
    // strikes the monster.
    EXPECT_FALSE(p.party.on_actor_hit(monster, avatar_id, 5));
    EXPECT_EQ(p.party.party_foe, monster);
    EXPECT_EQ(p.party.innocent_victim, 0) << "the foe counts as an enemy";
    EXPECT_FALSE(p.party.on_actor_hit(monster + 1, avatar_id, 5));
    EXPECT_EQ(p.party.innocent_victim, monster + 1);
    EXPECT_EQ(p.party.party_foe, monster + 1);
    villager.actor_flags |= actor_flag::dead;
    // The earlier blow left the villager as foe, so the field is cleared to show that hitting the
    // dead does not set it again.
    p.party.party_foe = 0;
    EXPECT_FALSE(p.party.on_actor_hit(monster + 1, avatar_id, 5));
    EXPECT_EQ(p.party.party_foe, 0) << "the dead are no foes";

    testing::internal::CaptureStderr();
    // Mira takes her attacker as target even outside the party, but the call returns false and
    // Bram is not called to help.
    EXPECT_FALSE(p.party.on_actor_hit(mira, monster, 2)) << "Mira never joined";
    EXPECT_EQ(p.party.records[0].target, monster);
    EXPECT_EQ(p.party.records[1].target, 0) << "only a hit on the party rallies the party";
    EXPECT_EQ(p.last_message().find("Help me!"), std::string::npos) << "20 x 4 is not below 25";
    // The cry for help comes below a quarter of the maximum of 25: 6 x 4 = 24 is under it, while
    // 20 x 4 = 80 was not.
    m.hit_points = 6;
    p.party.on_actor_hit(mira, monster, 2);
    EXPECT_NE(p.last_message().find("Help me!"), std::string::npos) << p.last_message();

    EXPECT_TRUE(p.party.on_actor_hit(bram, monster, 1));
    EXPECT_EQ(p.party.records[1].target, monster);
    // The target is cleared first, so that a blow from Mira would show if it made Bram turn on
    // her.
    p.party.records[1].target = 0;
    EXPECT_TRUE(p.party.on_actor_hit(bram, mira, 1)) << "a blow between allies";
    EXPECT_EQ(p.party.records[1].target, 0);
    testing::internal::GetCapturedStderr();
}

TEST(Party, ACompanionMaySpeakUpWhenTheAvatarStealsInSightOfPeople) {
    struct Case {
        const char* what;
        bool joined, witness, dead_witness;
        bool remarks;
    };
    // In the last case Mira stands near in the following state but is not in the joined list, and
    // that list decides whether she speaks.
    for (const Case& c : {Case{"seen by a villager", true, true, false, true},
                          Case{"nobody around", true, false, false, false},
                          Case{"only the dead around", true, true, true, false},
                          Case{"nobody in the party", false, true, false, false}}) {
        PartyWorld p;
        p.t.add_actor(avatar_id, 1, 1000, 1000, 0);
        p.member(0, mira, member_state::following, 1050, 1000);
        if (c.joined) p.join(0);
        if (c.witness) {
            Actor& villager = p.t.add_actor(monster, 71, 1300, 1300, 0);
            villager.ext_flags |= item_ext_flag::npc;
            if (c.dead_witness) villager.actor_flags |= actor_flag::dead;
        }
        int remarks = 0;
        // The remark depends on chance. At one in three, thirty independent tries all stay silent
        // about five times in a million, so both bounds below hold in practice.
        for (int i = 0; i < 30; ++i) {
            p.party.on_theft_seen(0);
            if (p.last_message().find("Put that back.") != std::string::npos) ++remarks;
            // Without this, a remark from an earlier pass would be found again and counted twice.
            p.w.messages.channels[0].clear();
        }
        EXPECT_EQ(remarks > 0, c.remarks) << c.what;
        EXPECT_LT(remarks, 30) << c.what << ": one chance in three";
    }
}

TEST(Party, AnAttackerTurnsToTheNearestCompanionThatIsItsFoe) {
    PartyWorld p;
    p.party.enabled = true;
    p.t.add_actor(avatar_id, 1, 1000, 1000, 0);
    Actor& orc = p.t.add_actor(monster, 70, 1000, 1000, 0);
    // The orc's enemy alignment matches the alignment given to both companions below, which makes
    // them its foes.
    orc.enemy_alignment = 2;
    // The orc stands at x 1000 on the same row, so Mira is 100 away and Bram 300.
    for (const auto& [index, id, x] : {std::tuple{0, mira, 1100}, std::tuple{1, bram, 1300}}) {
        Actor& c = p.member(index, id, member_state::following, x, 1000);
        c.alignment = 2;
        c.flags |= item_flag::fast_area;
        p.join(index);
    }
    // The second argument is the current target, 0 for none. The result is the actor to turn to,
    // or 0 to leave things as they are.
    EXPECT_EQ(p.party.nearer_target(monster, 0), mira) << "the nearest of the two";
    p.t.add_actor(2, 1, 2000, 1000, 0);
    EXPECT_EQ(p.party.nearer_target(monster, 2), mira) << "far nearer than the current target";
    // The new target is 50 away and Mira 100, so there is no reason to turn.
    p.t.add_actor(3, 1, 1050, 1000, 0);
    EXPECT_EQ(p.party.nearer_target(monster, 3), 0) << "the current target stands nearer";
    EXPECT_EQ(p.party.nearer_target(mira, 0), 0) << "companions keep their own targets";
    // The dead are passed over, so the choice falls to Bram at 300.
    p.w.objects.find(mira)->as_actor()->actor_flags |= actor_flag::dead;
    EXPECT_EQ(p.party.nearer_target(monster, 0), bram);
    p.w.objects.find(bram)->x = 1800;  // 800 away: beyond reach
    EXPECT_EQ(p.party.nearer_target(monster, 0), 0);
    p.party.enabled = false;
    EXPECT_EQ(p.party.nearer_target(monster, 0), 0);
}

// A critical path with set steps whose done bits count their evaluations.
struct CountingPath : CritPathHooks {
    std::vector<std::string> steps{"ring", "gate"};
    // One bit for each step, in the same order: "ring" is not done and "gate" is.
    std::vector<bool> done{false, true};
    // The counter belongs to the test, because the path itself is handed over to the Party and
    // cannot be asked afterwards.
    int* evaluations;
    explicit CountingPath(int* counter) : evaluations(counter) {}
    bool load_file(const std::string&, std::string&) override { return true; }
    std::size_t step_count() const override { return steps.size(); }
    std::int32_t find_step(std::string_view id) const override {
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i] == id) return static_cast<std::int32_t>(i);
        return -1;
    }
    // The method is const, yet it may count: the pointer is constant here, not the number it
    // points to.
    std::vector<bool> settled_done_steps(WorldObjects&, WorldMap&, WorldProcesses&) const override {
        ++*evaluations;
        return done;
    }
};

TEST(Party, StepsAreEvaluatedAtMostOncePerTick) {
    PartyWorld p;
    int evaluations = 0;
    // The factory stands in for the game's path and has to be set before the first question about
    // a step.
    p.party.make_crit_path = [&evaluations] { return std::make_unique<CountingPath>(&evaluations); };
    EXPECT_TRUE(p.party.step_done("gate"));
    EXPECT_FALSE(p.party.step_done("ring"));
    EXPECT_FALSE(p.party.step_done("no such step"));
    // Three questions in one tick share one evaluation, and the unknown id costs none of its own.
    EXPECT_EQ(evaluations, 1);
    // Moving the frame on makes the kept bits stale, so the next question raises the count from 1
    // to 2.
    p.w.kernel.frame += 2;
    EXPECT_TRUE(p.party.step_done("gate"));
    EXPECT_EQ(evaluations, 2);
}

TEST(Party, WithoutThePathsFilesEveryStepIsNotDoneAndTheFilesAreTriedOnce) {
    PartyWorld p;  // the game's own path: no steps read yet
    // The folder is set before the first question, since that one reads the files.
    p.party.data_folder = "/no/such/folder";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.party.step_done("gate"));
    EXPECT_FALSE(p.party.step_done("gate"));
    // Each file is named once for two questions, so a failure is remembered. The second file is
    // tried even though the first could not be opened.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "party: /no/such/folder/critpath.json: cannot open /no/such/folder/critpath.json\n"
              "party: /no/such/folder/map_links.json: cannot open /no/such/folder/map_links.json\n");
}

TEST(Party, StatusLines) {
    struct Case {
        const char* what;
        std::function<void(PartyWorld&, Actor&)> setup;
        const char* status;
    };
    // The setups change one thing each, which shows what outranks what: the record stays in_world
    // in the hidden and dead cases, yet neither reads like a companion who never joined. The dead
    // case sets only the actor's flag, and id 99 belongs to no object.
    const std::vector<Case> cases = {
        {"never joined", nullptr, "map 5 1234,2345"},
        {"parted", [](PartyWorld& p, Actor&) { p.party.records[0].joined_before = true; }, "parted, map 5 1234,2345"},
        {"following", [](PartyWorld& p, Actor&) { p.party.records[0].state = member_state::following; },
         "in the party"},
        {"waiting", [](PartyWorld& p, Actor&) { p.party.records[0].state = member_state::waiting; },
         "waits, map 5 1234,2345"},
        {"hidden", [](PartyWorld& p, Actor&) { p.party.records[0].hidden = true; }, "hidden"},
        {"dead", [](PartyWorld&, Actor& a) { a.actor_flags |= actor_flag::dead; }, "dead, map 5 1234,2345"},
        {"absent", [](PartyWorld& p, Actor&) { p.party.records[0].state = member_state::absent; }, "not here"},
        {"no actor", [](PartyWorld& p, Actor&) { p.party.records[0].actor = 99; }, "not here"},
    };
    for (const Case& c : cases) {
        PartyWorld p;
        Actor& a = p.member(0, mira, member_state::in_world, 1234, 2345);
        a.mapnum = 5;
        if (c.setup) c.setup(p, a);
        EXPECT_EQ(p.party.status_text(0), c.status) << c.what;
    }
    PartyWorld p;
    // An index past the records gives the same text as a companion without an actor.
    EXPECT_EQ(p.party.status_text(7), "not here");
}

TEST(Party, HidingTakesCompanionsOutOfTheWorldAndRestoringBringsThemBack) {
    PartyWorld p;
    Actor& m = p.member(0, mira, member_state::following);
    p.join(0);
    Actor& b = p.member(1, bram, member_state::in_world, 1300, 1000);
    // Bram is put on the current map, so that restoring can place him in the grid again at once.
    b.mapnum = static_cast<std::uint8_t>(p.w.map.map_number);
    Actor& ally = p.t.add_actor(summon, 60, 1100, 1100, 0);
    p.party.summoned.push_back({summon, 1000});
    // The switch is turned on directly, so that set_enabled(false) is a real change from on to
    // off.
    p.party.enabled = true;
    p.party.set_enabled(false);
    EXPECT_TRUE(p.party.summoned.empty());
    EXPECT_LT(ally.grid_cell, 0) << "a summoned ally leaves at once";
    for (const Actor* a : {&m, &b}) {
        EXPECT_TRUE(a->flags & item_flag::ethereal);
        // A negative grid cell means the actor is not entered in the map's grid.
        EXPECT_LT(a->grid_cell, 0);
    }
    EXPECT_TRUE(p.party.records[0].hidden && p.party.records[1].hidden);
    EXPECT_EQ(p.party.joined.size(), 1u) << "a hidden companion keeps its place";
    p.party.set_enabled(true);
    EXPECT_FALSE(m.flags & item_flag::ethereal);
    // The follower is no longer hidden but still outside the grid, marked as away until it is
    // brought over. Bram, who never joined, returns to his own place.
    EXPECT_TRUE(p.party.records[0].away) << "a follower is brought to the Avatar";
    EXPECT_LT(m.grid_cell, 0);
    EXPECT_GE(b.grid_cell, 0) << "back where it stood";
    EXPECT_EQ(b.x, 1300);
    EXPECT_TRUE(p.party.recheck_homes);
}

TEST(Party, EndingATalkStopsTheBarkOfTheCompanionInTalk) {
    PartyWorld p;
    p.member(0, mira);
    p.member(1, bram);
    p.w.talk.item_bark(mira, "Mira speaks.");
    p.w.talk.item_bark(bram, "Bram speaks.");
    // The index is set by hand without start_talk(), so only the end of the talk is tested here:
    // it must stop Mira's bark and leave Bram's alone.
    p.party.talk_index = 0;
    testing::internal::CaptureStderr();
    p.w.talk.end_talk("test");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.party.talk_index, -1);
    ASSERT_EQ(p.w.talk.barks.size(), 1u);
    EXPECT_EQ(p.w.talk.barks[0].objid, bram);
}

TEST(Party, ResetGivesFreshRecordsAndKeepsTablesAndSwitches) {
    PartyWorld p;
    p.member(0, mira, member_state::following);
    p.join(0);
    p.party.records[0].flags.insert("met");
    p.party.party_foe = 5;
    // The feature is off in a fresh world, so finding it on after reset() shows that the switch
    // was kept.
    p.party.enabled = true;
    p.party.bar_enabled = false;
    p.party.reset();
    // The records are made anew, one for each of the two definitions, which themselves stay
    // loaded.
    ASSERT_EQ(p.party.records.size(), 2u);
    EXPECT_EQ(p.party.records[0].actor, 0);
    EXPECT_EQ(p.party.records[0].state_before_death, member_state::in_world);
    EXPECT_EQ(p.party.records[0].home_map, 3);
    EXPECT_TRUE(p.party.records[0].flags.empty());
    EXPECT_TRUE(p.party.joined.empty());
    EXPECT_TRUE(p.party.members.empty());
    EXPECT_EQ(p.party.party_foe, 0);
    EXPECT_TRUE(p.party.enabled);
    EXPECT_FALSE(p.party.bar_enabled);
    EXPECT_EQ(p.party.definitions.size(), 2u);
}

}  // namespace
}  // namespace vr
