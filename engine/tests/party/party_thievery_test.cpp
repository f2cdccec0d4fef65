// Fallen companions and light fingers: a companion's death noticed and remarked on, picking the lock
// of a door by its chance and reach, and stealing from a person with everyone around perhaps
// seeing it; both at the player's bidding from a talk.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamedata/world_ids.h"
#include "growth/virtues.h"
#include "kit/usecode_assembler.h"
#include "party/companion_world.h"
#include "party/party_fixture.h"
#include "samples/usecode_writer.h"
#include "usecode/kernel.h"
#include "world/equipment.h"

namespace vr {
namespace {

// Works small parties through companions' deaths, lock picking and theft, with the deciding random
// rolls set beforehand so that the outcomes can be worked out by hand. Most tests build a Rogues
// world, add doors or strangers to it, and call check_deaths, pick_lock or steal; they then read
// the outcome word, the state of the items or the log on stderr. Rolls are used up in the order in
// which the called code asks for them, so a script is set shortly before the call it serves. The
// last test reaches the same actions through a companion's talk and its target cursor.
constexpr std::uint16_t door_shape = 70;
constexpr std::uint16_t pack_shape = 529;
constexpr std::uint16_t person = 50;
constexpr std::uint16_t obsidian = 143;
constexpr std::uint16_t mira = 20, bram = 21;

// World::random answers these values in turn (each taken modulo the range), then 1.
void script_rolls(World& w, std::vector<std::int32_t> rolls) {
    // The list and the position sit behind shared pointers because the callable outlives this
    // function: copies of it carry on from the same place, and the position can advance although
    // the lambda is not mutable. The rolls {0, 5} give 0, 5, 1, 1 and so on.
    auto queue = std::make_shared<std::vector<std::int32_t>>(std::move(rolls));
    auto next = std::make_shared<std::size_t>(0);
    w.scripted_random = [queue, next](std::int32_t) { return *next < queue->size() ? (*queue)[(*next)++] : 1; };
}

// Mira (actor 20) and Bram (21) in the party beside the Avatar at (5000, 5000); Mira carries a
// backpack. Doors are shape 70.
struct Rogues : kit::PartyWorld {
    Rogues() {
        t.add_actor(avatar_id, person, 5000, 5000, 0).strength = 20;
        Actor& thief = member(0, mira, member_state::following, 5100, 5000);
        thief.dexterity = 20;
        thief.strength = 20;
        t.set_shape(pack_shape, 0, 0x60, 1, 1, 1);  // a container
        member(1, bram, member_state::following, 5000, 5100);
        join(0);
        join(1);
        party.enabled = true;
        // The pack first becomes part of Mira's contents and is then marked as worn; the equipped
        // flag and the slot number in z put it in the backpack slot, where pack() looks it up.
        const std::uint16_t pack = w.create_item(pack_shape, 0);
        EXPECT_TRUE(w.move_to_container(pack, mira, false, true));
        Item& p = *w.objects.find(pack);
        p.flags |= item_flag::equipped;
        p.z = backpack_slot;
        // The question is asked first and its cached answer overwritten afterwards, so the 1
        // written here is what stands for the door shape.
        w.upkeep.is_door(door_shape);
        w.upkeep.door_cache[door_shape] = 1;
    }
    // The id has to name an existing actor, since neither lookup is checked before it is
    // dereferenced.
    Actor& a(std::uint16_t id) { return *w.objects.find(id)->as_actor(); }
    // Bit 0x0400 of the quality is the lock: the default door is locked, 0x0600 adds the bit of
    // the harder lock, and 0 makes a door that is not locked.
    std::uint16_t door(std::int32_t x, std::int32_t y, std::uint16_t quality = 0x0400) {
        const std::uint16_t id = t.place(door_shape, x, y, 0);
        w.objects.find(id)->quality = quality;
        return id;
    }
    // A stranger with a usecode class that hears event 0x13.
    Actor& stranger(std::uint16_t id, std::int32_t x, std::int32_t y) {
        Actor& s = t.add_actor(id, person, x, y, 0);
        s.ext_flags |= item_ext_flag::npc;
        s.hit_points = 10;
        return s;
    }
    // Gives each id a class numbered 0x400 | id, so actor 40 gets 0x428, with a handler for event
    // 0x13 that returns at once. The handler does nothing by itself; the name, such as NPC40, is
    // what the tests look for in the event trace. A failed ASSERT leaves only this method, not the
    // calling test.
    void hear_thefts(std::initializer_list<std::uint16_t> ids) {
        kit::UsecodeFileDesc desc;
        for (std::uint16_t id : ids) {
            kit::UcAssembler code;
            code.on_event(0x13, code.here());
            code.ret();
            desc.classes[0x400 | id] = code.class_desc("NPC" + std::to_string(id));
        }
        ASSERT_TRUE(t.data.usecode.open(kit::usecode_bytes(desc)));
    }
    std::uint16_t pack() const { return equipped_item(w, mira, backpack_slot); }
};

TEST(PartyFallen, AFallenCompanionLeavesThePartyAndTheFirstStillStandingRemarksOnIt) {
    Rogues r;
    // Both companions have a line for the occasion, so the speaker's id checked below shows that
    // the fallen one keeps silent.
    r.party.definitions[0].barks["ally_down"] = {"Bram!"};
    r.party.definitions[1].barks["ally_down"] = {"Mira!"};
    // Any value but 0 will do; it lets the test see that death clears the target.
    r.party.records[1].target = 99;
    r.a(bram).actor_flags |= actor_flag::dead;
    testing::internal::CaptureStderr();
    r.party.check_deaths();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "party: Bram has fallen\n");
    const PartyMember& m = r.party.records[1];
    EXPECT_EQ(m.state, member_state::dead);
    EXPECT_EQ(m.state_before_death, member_state::following);
    EXPECT_EQ(m.target, 0);
    EXPECT_EQ(r.party.joined, std::vector<std::uint32_t>{0});
    ASSERT_EQ(r.w.talk.barks.size(), 1u);
    EXPECT_EQ(r.w.talk.barks[0].objid, mira) << "Mira, the first companion left, speaks";

    // Noticed once only; and when the last companion falls no one is left to remark on it.
    r.w.talk.clear_barks();
    testing::internal::CaptureStderr();
    r.party.check_deaths();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    r.a(mira).actor_flags |= actor_flag::dead;
    testing::internal::CaptureStderr();
    r.party.check_deaths();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "party: Mira has fallen\n");
    EXPECT_TRUE(r.w.talk.barks.empty());
    EXPECT_TRUE(r.party.joined.empty());
}

TEST(PartyFallen, AGoneFoeAndAGoneOrDeadVictimAreForgotten) {
    Rogues r;
    Actor& victim = r.stranger(40, 6000, 6000);
    r.party.innocent_victim = 40;
    r.party.party_foe = 41;  // no such actor
    r.party.check_deaths();
    // A living victim is kept through the check, while the foe's id, which finds no actor, is set
    // back to 0 by the same call.
    EXPECT_EQ(r.party.innocent_victim, 40);
    EXPECT_EQ(r.party.party_foe, 0);
    victim.actor_flags |= actor_flag::dead;
    r.party.definitions[0].barks["innocent"] = {"Poor soul."};
    r.party.check_deaths();
    EXPECT_EQ(r.party.innocent_victim, 0);
    EXPECT_EQ(r.w.talk.barks.size(), 1u) << "a companion laments the innocent";
}

// The expected chances fit 10 + 3 * dexterity, less 25 for the harder lock, held between 5 and 92.
// Dexterity 20 gives 70; 30 gives 100, cut to 92, or 75 on the harder lock; 0 on the harder lock
// gives -15, raised to 5.
TEST(PartyLocks, TheChanceFollowsDexterityAndTheLockBetween5And92) {
    struct Case {
        std::uint16_t dexterity;
        bool harder;
        std::int32_t chance;
    };
    for (const Case k : {Case{30, false, 92}, Case{30, true, 75}, Case{0, false, 10}, Case{0, true, 5},
                         Case{20, false, 70}, Case{100, true, 92}}) {
        // A roll succeeds only when it is below the chance, so both sides of the edge are tried:
        // at a chance of 70, 69 picks the lock and 70 fails. The world is built anew each time
        // because success takes the lock bit away.
        for (const bool lucky : {true, false}) {
            Rogues r;
            r.a(mira).dexterity = k.dexterity;
            const std::uint16_t d = r.door(5200, 5000, k.harder ? 0x0600 : 0x0400);
            script_rolls(r.w, {lucky ? k.chance - 1 : k.chance});
            std::string outcome;
            EXPECT_EQ(r.party.pick_lock(0, d, outcome), lucky) << k.dexterity << " " << k.harder;
            EXPECT_EQ(outcome, lucky ? "picked" : "failed");
            EXPECT_EQ((r.w.objects.find(d)->quality & 0x0400) == 0, lucky);
        }
    }
}

TEST(PartyLocks, ADoorIsInReachOfTheCompanionWithin320OrOfTheAvatarWithin256) {
    struct Case {
        std::int32_t from_mira, from_avatar;
        const char* outcome;
    };
    // The door lies due north of Mira; the Avatar is moved so that it lies the given distance from
    // the door too.
    for (const Case k : {Case{300, 500, "picked"}, Case{330, 250, "picked"}, Case{320, 900, "picked"},
                         Case{321, 900, "too_far"}, Case{900, 256, "picked"}, Case{900, 257, "too_far"}}) {
        Rogues r;
        const std::uint16_t d = r.door(5100, 2000);
        // Each companion or Avatar offset runs along a single axis, so the distance is the same
        // whichever way it is measured. At 330 from Mira and 250 from the Avatar the Avatar's
        // reach decides; at 320 and 900 it is Mira's, and one unit more is too far.
        r.w.move_item(mira, 5100, 2000 + k.from_mira, 0, false);
        r.w.move_item(avatar_id, 5100 + k.from_avatar, 2000, 0, false);
        // A roll of 0 is below even the lowest chance, which leaves reach alone to decide the
        // outcome.
        script_rolls(r.w, {0});
        std::string outcome;
        r.party.pick_lock(0, d, outcome);
        EXPECT_EQ(outcome, k.outcome) << k.from_mira << " " << k.from_avatar;
    }
    Rogues r;
    // Both objects lie 100 from Mira, well in reach, so the refusals come from what they are. The
    // id 4000 belongs to no object.
    const std::uint16_t unlocked = r.door(5200, 5000, 0);
    const std::uint16_t chest = r.t.place(71, 5200, 5000, 0);
    std::string outcome;
    for (const auto& [object, want] : {std::pair{unlocked, "not_locked"}, std::pair{chest, "not_a_lock"},
                                       std::pair<std::uint16_t, const char*>{4000, "nothing"}}) {
        EXPECT_FALSE(r.party.pick_lock(0, object, outcome));
        EXPECT_EQ(outcome, want);
    }
}

TEST(PartyTheft, WhoCannotBeRobbed) {
    Rogues r;
    r.stranger(40, 5200, 5000).actor_flags |= actor_flag::dead;
    // The distance counts from Mira, who stands at x 5100: 257 is one too many, while 256 still
    // allows the theft at the end.
    r.stranger(41, 5100 + 257, 5000);
    r.stranger(42, 5100 + 256, 5000);
    const std::uint16_t pebble = r.t.place(72, 5200, 5000, 0);
    struct Case {
        std::uint16_t victim;
        const char* outcome;
    };
    for (const Case k : {Case{avatar_id, "no_victim"}, Case{bram, "no_victim"}, Case{pebble, "no_victim"},
                         Case{4000, "no_victim"}, Case{40, "dead"}, Case{41, "too_far"}}) {
        std::string outcome;
        EXPECT_FALSE(r.party.steal(0, k.victim, outcome)) << k.victim;
        EXPECT_EQ(outcome, k.outcome) << k.victim;
    }
    // The theft succeeds on 0 and, as the victim carries nothing, 11 sizes the purse. The two
    // values of 99 keep both living strangers from noticing; if the script ran out, the 1 that
    // follows would count as noticing.
    script_rolls(r.w, {0, 11, 99, 99});
    std::string outcome;
    EXPECT_TRUE(r.party.steal(0, 42, outcome));
    EXPECT_EQ(outcome, "stolen") << "256 away is near enough";
}

TEST(PartyTheft, FromAPersonWithOnlyWornThingsComesAPurseOfObsidianMadeForIt) {
    Rogues r;
    Actor& victim = r.stranger(40, 5200, 5000);
    const std::uint16_t worn = r.w.create_item(72, 0);
    ASSERT_TRUE(r.w.move_to_container(worn, 40, false, true));
    r.w.objects.find(worn)->flags |= item_flag::equipped;
    struct Case {
        std::int32_t roll;
        std::uint16_t count;
    };
    Virtues* virtues = virtues_of(r.w);
    ASSERT_NE(virtues, nullptr);
    virtues->enabled = true;
    // The purse holds 3 more than the roll, so 0 gives 3 and 11 gives 14. The victim stays the
    // same in both rounds: a purse is made again because the only thing carried is worn.
    for (const Case k : {Case{0, 3}, Case{11, 14}}) {
        script_rolls(r.w, {0, k.roll, 99});  // success, the purse's size, unseen by the victim
        std::string outcome;
        ASSERT_TRUE(r.party.steal(0, 40, outcome));
        EXPECT_EQ(outcome, "stolen");
        // The newest purse is expected at the front of the pack. In the second round it holds 14
        // and not 17, so it has not been merged with the first.
        const Item& purse = *r.w.objects.find(r.w.objects.find(r.pack())->contents.front());
        EXPECT_EQ(purse.shape, obsidian);
        EXPECT_EQ(purse.quality, k.count);
        EXPECT_TRUE(virtues->marks.contains("Vice/theft/" + std::to_string(purse.objid) + "/1")) << "the virtues are told";
    }
    EXPECT_EQ(victim.contents, std::vector<std::uint16_t>{worn}) << "the worn thing stays";
}

TEST(PartyTheft, WithoutABackpackTheThiefIsAlwaysCaughtAndThePurseStaysWithTheVictim) {
    Rogues r;
    Actor& victim = r.stranger(40, 5200, 5000);
    r.w.destroy_item(r.pack());
    // These rolls would give an unseen theft of 8 obsidian if Mira had her pack. Without it the
    // outcome is caught although the first roll succeeds, and the purse is found in the victim's
    // contents.
    script_rolls(r.w, {0, 5, 99});
    std::string outcome;
    EXPECT_FALSE(r.party.steal(0, 40, outcome));
    EXPECT_EQ(outcome, "caught");
    ASSERT_EQ(victim.contents.size(), 1u);
    EXPECT_EQ(r.w.objects.find(victim.contents[0])->shape, obsidian);
}

TEST(PartyTheft, EveryLivingStrangerAroundHearsOfATheftThatWasSeen) {
    struct Case {
        bool bystander;
        std::vector<std::int32_t> rolls;  // success, the pick among two things, then one per witness
        const char* outcome;
    };
    // The victim notices below 25, anyone else below 60; the witnesses roll alike, whatever their
    // order.
    const Case cases[] = {
        {false, {0, 0, 24}, "stolen_seen"}, {false, {0, 0, 25}, "stolen"},     {true, {0, 0, 59, 59}, "stolen_seen"},
        {true, {0, 0, 60, 60}, "stolen"},   {true, {99, 60, 60}, "caught"},
    };
    // With the rolls 59 and 59 the victim misses the theft, as 59 is not below 25, but the
    // bystander sees it, being below 60; one witness is enough for both to hear. A failed theft,
    // rolled 99, is heard even when the witnesses' own rolls are 60.
    for (const Case& k : cases) {
        Rogues r;
        r.stranger(40, 5200, 5000);
        if (k.bystander) r.stranger(41, 5300, 5050);
        r.stranger(42, 5100 + 600, 5000);                               // too far away
        r.stranger(43, 5000, 5300).actor_flags |= actor_flag::dead;  // dead
        // The distant and the dead stranger get handlers too, so their silence in the log cannot
        // come from the lack of a class.
        r.hear_thefts({40, 41, 42, 43});
        // Two things that are not worn give the thief something to pick from, so the second roll
        // chooses between them and no purse is made.
        for (std::uint16_t shape : {72, 73}) {
            const std::uint16_t thing = r.w.create_item(shape, 0);
            ASSERT_TRUE(r.w.move_to_container(thing, 40, false, true));
        }
        script_rolls(r.w, k.rolls);
        r.w.trace_events = true;
        testing::internal::CaptureStderr();
        std::string outcome;
        r.party.steal(0, 40, outcome);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome, k.outcome);
        const bool heard = outcome != std::string("stolen");
        EXPECT_EQ(log.find("event 13 -> NPC40") != std::string::npos, heard) << outcome << "\n" << log;
        EXPECT_EQ(log.find("event 13 -> NPC41") != std::string::npos, heard && k.bystander) << outcome << "\n" << log;
        EXPECT_EQ(log.find("NPC42"), std::string::npos) << log;
        EXPECT_EQ(log.find("NPC43"), std::string::npos) << log;
    }
}

TEST(PartyTheft, PickingATargetFromTheTalkAnswersWithTheOutcome) {
    struct Case {
        const char* action;
        bool pick_something;
        const char* reply;
    };
    for (const Case k : {Case{"picklock", false, "picklock_cancel"}, Case{"picklock", true, "picklock_picked"},
                         Case{"steal", true, "steal_no_victim"}}) {
        kit::CompanionWorld c;
        c.spawn();
        testing::internal::CaptureStderr();
        c.party.spawn_all_here();
        testing::internal::GetCapturedStderr();
        Actor& mira = c.actor(0);
        mira.dexterity = 30;
        // The line's text is its own key, so the words spoken tell which outcome was reached.
        c.party.definitions[0].barks[k.reply] = {k.reply};
        c.party.start_talk(0);
        // Whatever the start of the talk queued is dropped, so that only the answer to the action
        // can be found further down.
        c.party.talk.pending_lines.clear();
        c.party.do_action(0, k.action);
        ASSERT_EQ(c.party.talk.phase, CompanionTalk::picking) << k.action;
        ASSERT_EQ(c.party.talk.pick_pid, c.w.notify_pid) << "the target cursor shows";
        // A result of 0 from the target cursor means that nothing was picked, which the talk
        // answers as a cancel.
        std::uint16_t object = 0;
        if (k.pick_something && std::string(k.action) == "picklock") {
            object = c.w.create_item(door_shape, 0);
            c.w.move_item(object, mira.x + 64, mira.y, mira.z, false);
            c.w.objects.find(object)->quality = 0x0400;
            c.w.upkeep.is_door(door_shape);
            c.w.upkeep.door_cache[door_shape] = 1;
        } else if (k.pick_something) {
            object = c.avatar().objid;  // no victim for a thief
        }
        script_rolls(c.w, {0});
        Process* pick = c.w.kernel.get_process(c.party.talk.pick_pid);
        ASSERT_NE(pick, nullptr);
        // Plays the part of the player's click: the result is stored before the process ends, and
        // the next talk_step takes it up from there.
        pick->result = object;
        pick->terminate();
        c.party.talk_step();
        EXPECT_EQ(c.party.talk.phase, CompanionTalk::saying);
        // The reply may still be waiting among the talk's lines or already be shown as a bark over
        // Mira, and either place counts.
        bool said = !c.party.talk.pending_lines.empty() && c.party.talk.pending_lines.front() == k.reply;
        for (const Bark& b : c.w.talk.barks)
            if (b.objid == mira.objid && !b.pages.empty() && b.pages[0].lines.at(0) == k.reply) said = true;
        EXPECT_TRUE(said) << k.reply;
    }
}

}  // namespace
}  // namespace vr
