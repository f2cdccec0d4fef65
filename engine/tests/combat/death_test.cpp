// Deaths: the body and its loot, pieces, rising again, and the Avatar's epitaph and game over.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "combat/loot.h"
#include "gamedata/world_ids.h"
#include "gumps/reader_gump.h"
#include "kit/fight_fixture.h"
#include "processes/death_processes.h"
#include "world/process_types.h"

namespace vr {
namespace {

using namespace kit::fight;

// Looks the process up by actor and type, so the answer is null both when no rise was queued and
// once the rise has run and ended.
ResurrectProcess* rising_of(World& w, std::uint16_t actor) {
    return process_as<ResurrectProcess>(w.kernel.find_process(actor, ResurrectProcess::process_type));
}

// Closed gumps can still sit in the list, so the closed flag is checked along with the type.
const ReaderGump* open_reader(const World& w) {
    for (const auto& g : w.gumps.gumps)
        if (const auto* reader = gump_as<ReaderGump>(g.get()); reader && !g->closed)
            return reader;
    return nullptr;
}

struct Deaths : testing::Test {
    kit::FightWorld t;
    // Bound to the world that t owns, so t has to be declared first.
    World& w = *t.world;

    // The capture spans the whole test. Googletest allows one stderr capture at a time, so a test
    // on this fixture must not start its own.
    void SetUp() override { testing::internal::CaptureStderr(); }
    void TearDown() override { testing::internal::GetCapturedStderr(); }

    // What the body holds: (shape, frame, quality) in order.
    std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> contents(std::uint16_t body) const {
        std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> out;
        // The body must exist. Items come in container order, which the comparisons with expected
        // lists rely on.
        for (std::uint16_t id : w.objects.find(body)->contents) {
            const Item* item = w.objects.find(id);
            out.emplace_back(item->shape, item->frame, item->quality);
        }
        return out;
    }
};

// Kills two ghouls with blows that differ in bit 0x0008: 0x0002 lacks it and the ghoul rises,
// 0x000A has it and the ghoul stays dead.
TEST_F(Deaths, AGhoulRisesAgainUnlessTheBlowPiercedItsArmour) {
    Actor& ghoul_actor = t.fighter(10, ghoul, 2000, 2000, 30, 15);
    w.kill_actor(10, 0x0002);
    EXPECT_TRUE(ghoul_actor.actor_flags & actor_flag::dead);
    EXPECT_TRUE(ghoul_actor.flags & 0x8000);
    EXPECT_EQ(ghoul_actor.hit_points, 0);
    ResurrectProcess* rising = rising_of(w, 10);
    ASSERT_NE(rising, nullptr);
    EXPECT_GE(rising->countdown, 150);
    EXPECT_LE(rising->countdown, 900);
    // The delay is 150 plus a multiple of 30, up to 900, so 150, 180, 210 and so on.
    EXPECT_EQ((rising->countdown - 150) % 30, 0);

    // Shortens the wait. Each step takes one off, so after two steps the count is 1 and the body
    // still lies; the third step raises it.
    rising->countdown = 3;
    t.steps(2);
    EXPECT_TRUE(ghoul_actor.actor_flags & actor_flag::dead) << "not before its countdown ends";
    t.steps(1);
    EXPECT_FALSE(ghoul_actor.actor_flags & actor_flag::dead);
    EXPECT_FALSE(ghoul_actor.flags & 0x8000);
    EXPECT_TRUE(ghoul_actor.actor_flags & actor_flag::in_combat);
    // No rolls are scripted here, so the fresh stats are checked as ranges.
    EXPECT_GE(ghoul_actor.hit_points, 35);
    EXPECT_LE(ghoul_actor.hit_points, 45);
    EXPECT_GE(ghoul_actor.dexterity, 15);
    EXPECT_LE(ghoul_actor.dexterity, 20);
    EXPECT_EQ(rising_of(w, 10), nullptr);

    t.fighter(11, ghoul, 3000, 2000);
    w.kill_actor(11, 0x000A);
    EXPECT_EQ(rising_of(w, 11), nullptr);
    EXPECT_TRUE(w.objects.find(11)->as_actor()->actor_flags & actor_flag::dead);
}

TEST_F(Deaths, RisingAsksLevellingForFreshStats) {
    auto levels = std::make_unique<kit::LevelingDouble>();
    // Taken before the move below, because the world then owns the double. Moving the unique_ptr
    // leaves the object where it is, so the reference stays good.
    kit::LevelingDouble& l = *levels;
    w.leveling = std::move(levels);
    t.fighter(10, ghoul, 2000, 2000);
    w.kill_actor(10, 1);
    // With a count of 1 the rise happens on the very next step.
    rising_of(w, 10)->countdown = 1;
    t.steps(1);
    EXPECT_EQ(l.rerolled, std::vector<std::uint16_t>{10});
}

TEST_F(Deaths, APartyMemberLeavesNoLootAndDoesNotRise) {
    Actor& member = t.fighter(10, ghoul, 2000, 2000);
    // The shape and the blow are those that make a ghoul rise in the levelling test, so this flag
    // is what keeps the body empty and down.
    member.ext_flags |= item_ext_flag::party_member;
    w.kill_actor(10, 1);
    EXPECT_TRUE(member.contents.empty());
    EXPECT_EQ(rising_of(w, 10), nullptr);
    EXPECT_TRUE(member.actor_flags & actor_flag::dead);
}

TEST_F(Deaths, Shape509BurstsIntoFivePiecesAround) {
    t.fighter(10, 509, 4000, 4000);
    w.kill_actor(10, 1);
    int pieces = 0;
    // The kill does not hand back the ids of the pieces, so they are found by shape among the ids
    // from 256 up. The body itself is item 10, below that range.
    for (std::uint16_t id = 256; id < 2000; ++id) {
        const Item* item = w.objects.find(id);
        if (!item || item->shape != 458) continue;
        ++pieces;
        EXPECT_TRUE(item->flags & item_flag::transient);
        EXPECT_LE(std::abs(item->x - 4000), 128);
        EXPECT_LE(std::abs(item->y - 4000), 128);
        // A cell of 0 or more means the piece is linked into the map and not merely created.
        EXPECT_GE(item->grid_cell, 0);
    }
    EXPECT_EQ(pieces, 5);
}

// Coordinates run to 65535: pieces thrown around a body in the far corner stay on the map.
TEST_F(Deaths, PiecesAroundABodyInTheFarCornerStayOnTheMap) {
    t.fighter(10, 509, 65535, 65535);
    t.script_rolls({8, 8, 7});  // each piece 128 units further out and 7 up, as far as it goes
    w.kill_actor(10, 1);
    int pieces = 0;
    for (std::uint16_t id = 256; id < 2000; ++id) {
        const Item* item = w.objects.find(id);
        if (!item || item->shape != 458) continue;
        ++pieces;
        // A piece thrown 128 past the corner would be at 65535 + 128 = 65663. Cut to 16 bits that
        // is 127, so the lower bound catches a wrapped coordinate and the upper one a coordinate
        // left past the edge.
        EXPECT_GE(item->x, 65535 - 128);
        EXPECT_LE(item->x, 65535);
        EXPECT_GE(item->y, 65535 - 128);
        EXPECT_LE(item->y, 65535);
    }
    EXPECT_EQ(pieces, 5);
}

// Feeds loot texts straight to fill_with_loot. A text holds names split by semicolons, each with
// an optional count after a star, either fixed as in *3 or a range as in *30-75.
TEST_F(Deaths, LootKindsFillTheBody) {
    t.set_shape(143, 0, 0x20, 1, 1, 1, 0, 1);  // obsidian keeps its count in the quality
    struct Case {
        const char* loot;
        // Rolls are used up in order, and once they run out a roll gives 0. With 4, 3, 12 the
        // first makes four reagents, the next two pick frames 3 and 12, and the last two reagents
        // get frame 0.
        std::vector<std::int32_t> rolls;
        std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>> expected;
    };
    // Where a kind has a chance, its roll comes before the others. For potion*3 the 0 passes the
    // chance and 5, 7, 0 are the frames; for firegem*2 the 0 passes, then 1 gives frame 4 and 0
    // gives frame 0.
    const Case cases[] = {
        {"sorcreag1", {0}, {}},  // 0 to 9 reagents: none this time
        {"sorcreag1", {4, 3, 12}, {{398, 3, 0}, {398, 12, 0}, {398, 0, 0}, {398, 0, 0}}},
        {"potion*3", {0, 5, 7, 0}, {{766, 5, 0}, {766, 7, 0}, {766, 0, 0}}},  // each its own frame
        {"potion", {501}, {}},                                                // the chance is 500 in 1000
        {"firegem*2", {0, 1, 0}, {{592, 4, 0}, {592, 0, 0}}},                 // frames 0 and 4 only
        {"obsidian*30-75", {0, 10}, {{143, 0, 40}}},                          // one stack of 30 + 10
        {"obsidian*5", {0}, {{143, 0, 5}}},                                   // only a smallest count
        {"meat", {}, {{537, 2, 0}}},
        {"weapon", {50, 50, 2}, {{542, 0, 1}}},  // fresh rolls down the table
        {"weapon", {6}, {{540, 0, 1}}},
        {"weapon", {99, 99, 99, 99, 99, 99, 99}, {}},
        {";gold;;demon3*2", {0}, {{398, 20, 0}, {398, 20, 0}}},  // unknown names and gaps skipped
    };
    std::uint16_t next = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loot);
        // Each case gets a new body, since loot left from an earlier case would show up in
        // contents. Ids start at 10, and the x below spreads the bodies 200 units apart.
        const std::uint16_t body = next++;
        t.fighter(body, ghoul, 1000 + 200 * body, 2000);
        t.script_rolls(c.rolls);
        fill_with_loot(w, w, body, c.loot);
        EXPECT_EQ(contents(body), c.expected);
        for (std::uint16_t id : w.objects.find(body)->contents)
            EXPECT_TRUE(w.objects.find(id)->flags & 0x0002);
    }
}

// Here the loot comes through kill_actor, which picks the text by the monster's kind. The wolf
// ends up with the same single item as the "meat" case above.
TEST_F(Deaths, AKilledMonsterHoldsItsKindsLoot) {
    t.fighter(10, wolf, 2000, 2000);
    w.kill_actor(10, 1);
    EXPECT_EQ(contents(10),
              (std::vector<std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>>{{537, 2, 0}}));
}

TEST_F(Deaths, AFoeOfTheFightingAvatarDiesToItsMusic) {
    Actor& avatar = t.fighter(1, kit::sample::avatar_shape, 2000, 2000);
    avatar.alignment = avatar_alignment;
    t.fighter(10, ghoul, 2100, 2000);
    t.fighter(11, ghoul, 2200, 2000);
    // The first kill is the control: with the Avatar out of combat no track starts. The second
    // differs in the Avatar's in_combat flag.
    w.kill_actor(10, 1);
    EXPECT_EQ(w.sound->playing_track, 0) << "the Avatar was not fighting";
    avatar.actor_flags |= actor_flag::in_combat;
    w.kill_actor(11, 1);
    EXPECT_EQ(w.sound->playing_track, 109);
}

TEST_F(Deaths, TheAvatarsDeathEndsInTheEpitaphAndGameOver) {
    t.fighter(1, kit::sample::avatar_shape, 2000, 2000, 10);
    t.fighter(10, ghoul, 2100, 2000);
    w.kill_actor(1, 1);
    EXPECT_TRUE(w.avatar_dead);
    EXPECT_NE(w.death_pid, 0);
    EXPECT_EQ(w.sound->playing_track, 44);
    EXPECT_TRUE(w.objects.avatar_item()->contents.empty()) << "no loot";
    const std::uint16_t first_death = w.death_pid;
    // A second kill while the first death is still pending must not start another death process,
    // so the pid stays the same.
    w.kill_actor(1, 1);
    EXPECT_EQ(w.death_pid, first_death);

    int step = 0;
    int animation_ended = -1;
    // The limit of 400 steps turns an epitaph that never opens into a failed assertion instead of
    // an endless loop.
    while (!open_reader(w) && step < 400) {
        t.steps(1);
        ++step;
        // Notes the first step after which no animation process is left for actor 1; the pause is
        // measured from there.
        if (animation_ended < 0 && w.kernel.count_exact(1, process_type::actor_anim) == 0)
            animation_ended = step;
    }
    const ReaderGump* reader = open_reader(w);
    ASSERT_NE(reader, nullptr);
    EXPECT_GT(animation_ended, 1) << "the death animation plays first";
    // If the animation ended at step 20, the reader has to open between 20 + pause_runs and 20 +
    // pause_runs + 2. The slack covers the steps on which one process hands over to the next.
    EXPECT_GE(step - animation_ended, AvatarDeathProcess::pause_runs);
    EXPECT_LE(step - animation_ended, AvatarDeathProcess::pause_runs + 2);
    EXPECT_EQ(reader->reader_type, ReaderGump::gravestone);
    EXPECT_EQ(reader->shape, 27u);
    EXPECT_EQ(reader->owner, 0);
    // The game is not over while the epitaph is still open; closing it is what ends the game.
    EXPECT_FALSE(w.game_over);

    // Marks the gump closed as a player's dismissal would. The death process sees this within the
    // next steps, ends the game, stops the music and goes away.
    w.gumps.gumps.back()->closed = true;
    t.steps(3);
    EXPECT_TRUE(w.game_over);
    EXPECT_EQ(w.sound->playing_track, 0);
    EXPECT_EQ(w.kernel.get_process(first_death), nullptr);
}

// A new game after the Avatar's death starts with the Avatar alive, and its next death ends the game
// again.
TEST(AvatarDeath, ANewGameForgetsTheLastDeath) {
    kit::FightGame g;
    World& w = *g.world;
    testing::internal::CaptureStderr();
    w.kill_actor(1, 1);
    g.steps(1);
    // Practice and game_over are set by hand so that new_game has leftovers to clear besides the
    // death itself.
    w.practice = {5, 6, 7, 0};
    w.game_over = true;
    w.new_game();
    EXPECT_EQ(w.death_pid, 0);
    EXPECT_FALSE(w.game_over);
    EXPECT_FALSE(w.avatar_dead);
    EXPECT_EQ(w.practice, (std::array<std::int32_t, 4>{}));
    // A death pid or avatar_dead flag left from the first game would block this second death, as a
    // repeated kill starts no new process.
    w.kill_actor(1, 1);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(w.death_pid, 0);
    EXPECT_NE(process_as<AvatarDeathProcess>(w.kernel.get_process(w.death_pid)), nullptr);
}

}  // namespace
}  // namespace vr
