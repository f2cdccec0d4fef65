// The rock-flesh spell: the cast from the reagent's use, the statues' countdown in real time and in
// turn-based rounds, the grey colours, and the statue section of a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "combat/turn_combat.h"
#include "gamedata/fix_switches.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "game/game_world.h"
#include "gamedata/game_folder.h"
#include "kit/loaded_sample.h"
#include "kit/sample_world.h"
#include "kit/usecode_assembler.h"
#include "samples/temp_dir.h"
#include "kit/world_fixture.h"
#include "processes/rock_flesh.h"
#include "world/actor.h"

namespace vr {
namespace {

using rock_flesh::Statue;

// A world with the Avatar (actor 1, 10 mana), another actor (10) who counts as a foe, and the
// reagent, shape 746 frame 2, lying near them. The fixes are switched on in the constructor
// because a use of the reagent is a cast only then. A test calls use_until_pick, then
// pick_and_finish with the chosen target, or skips the cast and calls turn_to_stone directly.
struct StoneWorld : kit::TestWorld {
    ScopedFixSwitches switches;
    std::uint16_t reagent = 0;

    StoneWorld() {
        fix_switches().bug_fixes = true;
        add_actor(1, 1, 1000, 1000, 0).mana = 10;
        add_actor(10, 77, 1200, 1000, 0).hit_points = 30;
        reagent = world->create_item(746, 2);
        world->move_item(reagent, 1050, 1000, 0, false);
    }
    Actor& avatar() { return *world->objects.avatar_item()->as_actor(); }
    std::map<std::uint16_t, Statue>& statues() { return rock_flesh::statues_of(*world)->statues; }
    // The process is looked up by its pid on every call, so the answer turns null once the cast
    // has ended and no stale pointer is held across steps.
    rock_flesh::RockFleshProcess* cast() {
        return dynamic_cast<rock_flesh::RockFleshProcess*>(world->kernel.get_process(spell));
    }
    // Uses the reagent and runs the cast up to the target pick; the pick's process (null when the
    // cast did not ask for one).
    Process* use_until_pick() {
        spell = world->call_usecode_event(reagent, 1);
        // The limit of 20 steps keeps a cast that never reaches step 2 from hanging the test; a
        // cast that ends early leaves the loop as well.
        for (int i = 0; i < 20 && cast() && cast()->step < 2; ++i) steps(1);
        return world->kernel.get_process(world->notify_pid);
    }
    // Picks the target and runs the cast to its end; the log.
    std::string pick_and_finish(Process& pick, std::uint16_t target) {
        // Only one capture of stderr can be open at a time, so a caller must not have its own
        // running here.
        testing::internal::CaptureStderr();
        // The result has to be in place before the pick ends, since ending it is what hands the
        // result to the waiting cast.
        pick.result = target;
        pick.terminate();
        for (int i = 0; i < 30 && cast(); ++i) steps(1);
        return testing::internal::GetCapturedStderr();
    }
    std::uint16_t spell = 0;
};

TEST(RockFlesh, TheCastTurnsTheAvatarToAGreyUnkillableStatueUntilItsTimeRunsOut) {
    StoneWorld w;
    // Flag 0x1 is set beforehand so that its clearing by the cast can be seen below.
    w.avatar().actor_flags = 0x1;
    Process* pick = w.use_until_pick();
    ASSERT_NE(w.cast(), nullptr);
    EXPECT_TRUE(w.cast()->blocks_player);
    EXPECT_EQ(w.cast()->save_tag(), nullptr);
    ASSERT_NE(pick, nullptr);
    const std::string log = w.pick_and_finish(*pick, 1);
    EXPECT_NE(log.find("rock flesh: actor 1 turned to stone (3600 frames / 12 rounds)"), std::string::npos) << log;
    EXPECT_EQ(w.cast(), nullptr);
    EXPECT_EQ(w.world->objects.find(w.reagent), nullptr) << "the reagent is used up";
    // The cast costs 2 mana.
    EXPECT_EQ(w.avatar().mana, 8);
    // One mask checks both bits: 0x40000, which makes the Avatar immortal, is now set and 0x1 is
    // gone.
    EXPECT_EQ(w.avatar().actor_flags & 0x40001, 0x40000u);
    ASSERT_EQ(w.statues().size(), 1u);
    EXPECT_FALSE(w.statues()[1].was_immortal);
    EXPECT_NE(rock_flesh::stone_remap(*w.world, *w.world, 1), nullptr);
    EXPECT_EQ(rock_flesh::stone_remap(*w.world, *w.world, 10), nullptr);

    // Shortened from 3600 so that the end comes soon: two steps leave one frame, and the third
    // takes the statue away.
    w.statues()[1].frames = 3;
    testing::internal::CaptureStderr();
    w.steps(2);
    EXPECT_EQ(w.statues().size(), 1u);
    w.steps(1);
    // The whole log is compared, so the steps before the last must have written nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rock flesh: actor 1 is flesh again\n");
    EXPECT_TRUE(w.statues().empty());
    EXPECT_EQ(w.avatar().actor_flags & 0x40000, 0u);
    EXPECT_EQ(rock_flesh::stone_remap(*w.world, *w.world, 1), nullptr);
}

TEST(RockFlesh, OnlyTheReagentUsedWithTheFixesOnIsACast) {
    struct Case {
        bool fixes;
        std::uint16_t shape, frame;
        bool dead;
        bool cast;
    };
    // The first row is a cast; every other row changes one thing in it: the fixes, the frame, the
    // shape, or the Avatar being dead.
    for (const Case c : {Case{true, 746, 2, false, true}, Case{false, 746, 2, false, false},
                         Case{true, 746, 1, false, false}, Case{true, 745, 2, false, false},
                         Case{true, 746, 2, true, false}}) {
        StoneWorld w;
        fix_switches().bug_fixes = c.fixes;
        Item& used = *w.world->objects.find(w.reagent);
        used.shape = c.shape;
        used.frame = c.frame;
        if (c.dead) w.avatar().actor_flags |= 0x1000;
        // Called directly and not through the use event, so a refusal shows as pid 0 and no script
        // is started in its place.
        const std::uint16_t pid = rock_flesh::on_use(*w.world, *w.world, *w.world, w.world->talk, w.reagent);
        EXPECT_EQ(pid != 0, c.cast) << c.fixes << ' ' << c.shape << ' ' << c.frame << ' ' << c.dead;
        if (!c.cast) {
            EXPECT_EQ(w.world->kernel.process_count(), 0u);
        }
    }
}

TEST(RockFlesh, WithTheFixesOffTheGamesOwnScriptRunsOnTheUse) {
    // The sample game with a reagent script that marks a global.
    kit::UcAssembler script;
    script.on_event(1, script.here());
    // The script writes 1 to the one-byte global 100, which tells afterwards whether it ran.
    script.push_byte(1).pop_global(100, 1).ret();
    kit::SampleGameDesc desc = kit::sample_world();
    // The class number is the item's shape, which is how a use of the reagent finds this script.
    desc.usecode.classes[746] = script.class_desc("REAGENT");
    kit::TempDir dir;
    std::string error;
    ASSERT_TRUE(kit::write_game_files(dir.path(), kit::game_files(desc), error)) << error;
    GameData data;
    GameFolder folder;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(folder.open(dir.path().string()) && data.load(folder));
    for (const bool fixes : {false, true}) {
        ScopedFixSwitches switches;
        fix_switches().bug_fixes = fixes;
        auto world = build_world(data);
        world->new_game();
        world->objects.avatar_item()->as_actor()->mana = 10;
        const std::uint16_t reagent = world->create_item(746, 2);
        world->move_item(reagent, 100, 100, 0, false);
        const std::uint16_t pid = world->call_usecode_event(reagent, 1);
        // Both ways give a process, so the pid alone cannot tell the cast from the script; the
        // type of the process and the global do.
        ASSERT_NE(pid, 0) << fixes;
        EXPECT_EQ(dynamic_cast<rock_flesh::RockFleshProcess*>(world->kernel.get_process(pid)) != nullptr, fixes);
        world->tick();
        EXPECT_EQ(world->usecode.get_globals(100, 1), fixes ? 0u : 1u);
    }
    testing::internal::GetCapturedStderr();
}

TEST(RockFlesh, TheGreyOfAColourIsTheNearestGreyOfThePalette) {
    StoneWorld w;
    PaletteColours& palette = w.data.palette8;
    // Magenta is no grey, so the only greys to choose from are the ones set below.
    palette.fill(Rgb{255, 0, 255});
    palette[0] = {100, 100, 100};  // brightness 100: grey 120 is wanted
    palette[1] = {250, 250, 250};  // capped: 255
    palette[16] = {200, 0, 0};
    palette[17] = {118, 118, 118};
    palette[18] = {121, 121, 121};
    palette[19] = {255, 255, 255};
    palette[20] = {121, 121, 121};  // a tie goes to the first
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rock_flesh::turn_to_stone(*w.world, *w.world, 1));
    testing::internal::GetCapturedStderr();
    const RemapTable& grey = *rock_flesh::stone_remap(*w.world, *w.world, 1);
    // The grey wanted is the brightness plus 20, at most 255. For 120, entry 18 (121) is 1 off and
    // entry 17 (118) is 2 off; entry 20 is as near as 18 but comes later.
    EXPECT_EQ(grey[0], 18);
    EXPECT_EQ(grey[1], 19);
    // Entry 0 holds grey 100, which is nearer to 80 than 118 is, yet 17 is expected: entry 0 is
    // never chosen as a target.
    EXPECT_EQ(grey[16], 17) << "red's brightness is 60: grey 80, nearest 118";
    // The last entry maps to itself, although it holds the same magenta as the fill.
    EXPECT_EQ(grey[255], 255);
    palette[17] = {255, 0, 0};
    // The table is asked for anew instead of being read through the earlier reference. With 17 now
    // red, the nearest grey to 80 is 121, first found at 18.
    EXPECT_EQ((*rock_flesh::stone_remap(*w.world, *w.world, 1))[16], 18) << "other colours, a new table";
}

TEST(RockFlesh, WithoutManaTheReagentFizzlesAwayAndNoTargetIsAsked) {
    StoneWorld w;
    // One short of the cost of 2.
    w.avatar().mana = 1;
    EXPECT_EQ(w.use_until_pick(), nullptr);
    w.steps(10);
    EXPECT_EQ(w.cast(), nullptr);
    EXPECT_EQ(w.world->objects.find(w.reagent), nullptr);
    EXPECT_TRUE(w.statues().empty());
    // The reagent is lost but the mana stays as it was, the reverse of paying for a cast that
    // works.
    EXPECT_EQ(w.avatar().mana, 1);
}

TEST(RockFlesh, AFoeOrAThingIsRefusedAndTheReagentKept) {
    for (const bool foe : {true, false}) {
        StoneWorld w;
        const std::uint16_t thing = w.place(300, 1100, 1100, 0);
        Process* pick = w.use_until_pick();
        ASSERT_NE(pick, nullptr);
        w.pick_and_finish(*pick, foe ? 10 : thing);
        EXPECT_EQ(w.cast(), nullptr);
        EXPECT_NE(w.world->objects.find(w.reagent), nullptr);
        EXPECT_TRUE(w.statues().empty());
        // Mana and reagent are both kept, so neither may be taken before the target has been
        // accepted.
        EXPECT_EQ(w.avatar().mana, 10);
        // All lines of all barks are joined with spaces, so the wrapping of the text does not
        // matter, but a second bark would fail the comparison.
        std::string barked;
        for (const auto& bark : w.world->talk.barks)
            for (const auto& page : bark.pages)
                for (const auto& line : page.lines) barked += (barked.empty() ? "" : " ") + line;
        EXPECT_EQ(barked, foe ? "Not on a foe!" : "That has no flesh to harden.");
    }
}

TEST(RockFlesh, ARenewedStatueKeepsWhatItWasAndAnImmortalStaysSo) {
    StoneWorld w;
    w.avatar().actor_flags = 0x40000;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rock_flesh::turn_to_stone(*w.world, *w.world, 1));
    w.statues()[1].frames = 5;
    ASSERT_TRUE(rock_flesh::turn_to_stone(*w.world, *w.world, 1));
    // The fields are frames left, rounds left, the fight round last seen (-1 for none) and whether
    // the actor was immortal before. Renewing puts the 5 frames back to 3600.
    EXPECT_EQ(w.statues()[1], (Statue{3600, 12, -1, true}));
    EXPECT_FALSE(rock_flesh::turn_to_stone(*w.world, *w.world, 10)) << "not on the Avatar's side";
    w.statues()[1].frames = 1;
    w.steps(1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w.statues().empty());
    // The flag outlives the statue because the actor had it before; clearing it at the end would
    // take away immortality the spell never gave.
    EXPECT_EQ(w.avatar().actor_flags & 0x40000, 0x40000u);
}

TEST(RockFlesh, InATurnBasedFightAStatueCountsRoundsNotFrames) {
    StoneWorld w;
    auto& fight = *turn_combat_of(*w.world);
    // A fight still gathering, held there by a busy Avatar, counts its rounds by hand here.
    fight.turn_based = true;
    // Only the phase differs between on and off; turn_based stays true throughout, so it is the
    // running fight that decides which count is used.
    const auto set_running = [&](bool on) {
        fight.phase = on ? TurnCombat::phase_gathering : TurnCombat::phase_none;
        fight.phase_ticks = -1000;
        fight.joiners = {Combatant{1, 1, 1}};
        fight.seen_avatar = &w.avatar();
        w.avatar().actor_flags |= 0x8;
    };
    testing::internal::CaptureStderr();
    set_running(true);
    fight.round = 4;
    ASSERT_TRUE(rock_flesh::turn_to_stone(*w.world, *w.world, 1));
    w.steps(3);
    // Three steps within round 4 take neither frames nor rounds.
    EXPECT_EQ(w.statues()[1], (Statue{3600, 12, 4, false}));
    fight.round = 7;
    w.steps(1);
    // From round 4 to 7 is three rounds, 12 - 3 = 9, however few steps passed between; the frames
    // stand still.
    EXPECT_EQ(w.statues()[1], (Statue{3600, 9, 7, false}));
    set_running(false);
    w.steps(2);
    // Outside the fight the two steps take two frames and leave the rounds alone. The round last
    // seen goes back to -1, so that a later fight is not measured against this one.
    EXPECT_EQ(w.statues()[1], (Statue{3598, 9, -1, false}));
    set_running(true);
    fight.round = 30;  // the statue starts counting from here
    w.steps(1);
    // Nine rounds after 30 use up the nine left, so the statue ends with 3598 frames still
    // unspent: whichever count runs out first ends it.
    fight.round = 39;
    w.steps(1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w.statues().empty());
}

std::vector<std::uint8_t> section_of(const rock_flesh::StatueSet& set) {
    SaveWriter out;
    set.save(out);
    return out.take();
}

TEST(RockFleshSection, RecordsEachStatueAndReadsItBack) {
    rock_flesh::StatueSet set;
    EXPECT_TRUE(section_of(set).empty()) << "no statue, no section";
    set.statues[3] = {100, 7, 5, true};
    set.statues[300] = {0x12345, 12, -1, false};
    const std::vector<std::uint8_t> bytes = section_of(set);
    // Four tag bytes, a version byte and a 32-bit count, then 11 bytes a statue: id (16 bits),
    // frames and rounds (32 bits each), and the immortal byte. Numbers are little-endian, so 300
    // is 44, 1. The statues come in order of id, as the map keeps them.
    const std::vector<std::uint8_t> expected = {'R', 'K', 'F', 'L', 1, 2, 0, 0, 0,  //
                                                3, 0, 100, 0, 0, 0, 7, 0, 0, 0, 1,  //
                                                44, 1, 0x45, 0x23, 1, 0, 12, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    rock_flesh::StatueSet loaded;
    // A statue already in the set must be gone after loading: a load replaces the set and does not
    // merge into it.
    loaded.statues[9] = {};
    SaveReader in(bytes.data(), bytes.size());
    loaded.load(in);
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(in.remaining(), 0u);
    set.statues[3].last_round = -1;  // the round seen last is not kept
    EXPECT_EQ(loaded.statues, set.statues);
}

TEST(RockFleshSection, DamageNeverLeavesAPartOfAStatue) {
    rock_flesh::StatueSet set;
    set.statues[3] = {100, 7, -1, true};
    set.statues[4] = {200, 8, -1, false};
    const std::vector<std::uint8_t> bytes = section_of(set);
    auto load = [](std::vector<std::uint8_t> image, rock_flesh::StatueSet& into) {
        SaveReader in(image.data(), image.size());
        into.load(in);
        return in.bad();
    };
    // Every cut inside the section: no statue half read; a cut past the tag leaves the flag set.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        rock_flesh::StatueSet loaded;
        loaded.statues[9] = {};
        const bool bad = load(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n), loaded);
        // Below four bytes there is no whole tag, so the section counts as absent and not as
        // damaged.
        EXPECT_EQ(bad, n >= 4) << n;
        // A cut may keep the statues that lie wholly before it, as at 20 bytes, where the first
        // record is complete; what is kept must equal what was saved.
        for (const auto& [id, statue] : loaded.statues) EXPECT_EQ(statue, set.statues[id]) << n;
        EXPECT_FALSE(loaded.statues.contains(9));
    }
    // Another version is skipped without an error; a count larger than the bytes reads nothing.
    std::vector<std::uint8_t> other_version = bytes;
    other_version[4] = 2;
    rock_flesh::StatueSet loaded;
    EXPECT_FALSE(load(other_version, loaded));
    EXPECT_TRUE(loaded.statues.empty());
    std::vector<std::uint8_t> long_count = bytes;
    // The low byte of the count: three statues need 33 bytes and only 22 follow. The two whole
    // records are not read either.
    long_count[5] = 3;
    EXPECT_TRUE(load(long_count, loaded));
    EXPECT_TRUE(loaded.statues.empty());
    // A foreign tag is no statue section and consumes nothing.
    std::vector<std::uint8_t> other_tag = bytes;
    other_tag[0] = 'X';
    SaveReader in(other_tag.data(), other_tag.size());
    loaded.load(in);
    // The position must not move, so that whatever comes next in the save can still read its own
    // tag.
    EXPECT_EQ(in.pos(), 0u);
    EXPECT_FALSE(in.bad());
}

TEST(RockFleshSection, AStoneAvatarRoundTripsThroughTheSaveImage) {
    ScopedFixSwitches switches;
    const GameData& data = kit::loaded_sample_world();
    auto first = build_world(data);
    testing::internal::CaptureStderr();
    first->new_game();
    first->tick();
    ASSERT_TRUE(rock_flesh::turn_to_stone(*first, *first, 1));
    first->tick();
    SaveWriter out;
    first->save_game(out, "stone");
    const std::vector<std::uint8_t> image = out.take();

    auto second = build_world(data);
    SaveReader in(image.data(), image.size());
    const bool loaded = second->load_game(in);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << log;
    ASSERT_EQ(rock_flesh::statues_of(*second)->statues.size(), 1u);
    // One tick before saving took the frame from 3600 to 3599. The section also says the Avatar
    // was not immortal before, which the saved flag alone, being set by the spell, could not tell.
    EXPECT_EQ(rock_flesh::statues_of(*second)->statues[1], (Statue{3599, 12, -1, false}));
    EXPECT_EQ(second->objects.avatar_item()->as_actor()->actor_flags & 0x40000, 0x40000u);

    // A load of an image without statues empties the set.
    testing::internal::CaptureStderr();
    SaveWriter plain;
    // A world without statues writes no section at all, so the load has to empty the set even when
    // it finds no tag.
    build_world(data)->save_game(plain, "plain");
    const std::vector<std::uint8_t> plain_image = plain.take();
    SaveReader plain_in(plain_image.data(), plain_image.size());
    second->load_game(plain_in);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rock_flesh::statues_of(*second)->statues.empty());
}

}  // namespace
}  // namespace vr
