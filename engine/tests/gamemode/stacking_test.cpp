/*
 * Tests which items may form one pile, first as a table of plain calls to can_merge and then
 * through take_item in a running game. The fixture puts 600 coins in the Avatar's backpack; each
 * test makes loose coins and takes them. An item's quality holds its count, a pile stops at 666,
 * and what does not fit stays in the item that was taken. GoogleTest builds the fixture anew for
 * each test, so each starts from 600.
 */
#include <gtest/gtest.h>

#include <string>

#include "gamedata/fix_switches.h"
#include "gamemode/game_mode.h"
#include "gamemode/stacking.h"
#include "kit/loaded_sample.h"
#include "samples/sample_game.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world.h"

namespace vr {
namespace {

TEST(Stacking, WhichItemsMakeOnePile) {
    // Many rows sit on either side of a group's edge: for shape 395, frames 0 and 5 merge but 5
    // and 6 do not, so a bound moved by one fails a row. The frame 20 flag changes the answer for
    // 395 with 19 and 20, yet 398 still merges 18 with 20 while it is set.
    const struct {
        std::uint32_t shape_a, frame_a, shape_b, frame_b, family;
        bool frame_20_alone, merges;
    } cases[] = {
        {22, 0, 22, 3, 2, true, true},       // family 2: any frames
        {22, 0, 23, 0, 2, true, false},      // another shape
        {50, 1, 50, 1, 0, true, false},      // a family that never piles
        {50, 1, 50, 1, 9, true, true},       // family 9: the same frame
        {50, 1, 50, 2, 9, true, false},
        {395, 0, 395, 5, 9, true, true},     // the reagents' groups
        {395, 5, 395, 6, 9, true, false},
        {395, 8, 395, 9, 9, true, false},    // 8 and 9 stand alone
        {395, 13, 395, 13, 9, true, true},
        {395, 16, 395, 19, 9, true, true},
        {395, 19, 395, 20, 9, true, false},  // frame 20 apart with the bug fixes
        {395, 19, 395, 20, 9, false, true},
        {395, 21, 395, 22, 9, true, false},
        {398, 0, 398, 1, 9, true, true},     // the gems' groups
        {398, 1, 398, 2, 9, true, false},
        {398, 2, 398, 5, 9, true, true},
        {398, 9, 398, 10, 9, true, false},
        {398, 18, 398, 20, 9, true, true},
        {398, 21, 398, 21, 9, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(can_merge(c.shape_a, c.frame_a, c.shape_b, c.frame_b, c.family, c.frame_20_alone), c.merges)
            << c.shape_a << ":" << c.frame_a << " onto " << c.shape_b << ":" << c.frame_b;
}

// The Avatar with a backpack holding a pile of 600 coins, strong enough to carry more.
class TakeIntoBackpack : public testing::Test {
protected:
    TakeIntoBackpack() : game(kit::loaded_sample_game()) {
        game.start(false);
        World& world = *game.world;
        world.objects.avatar_item()->as_actor()->strength = 200;
        pack = equipped_item(world, 1, 7);
        // EXPECT rather than ASSERT, since ASSERT returns from the function and a constructor does
        // not allow that.
        EXPECT_NE(pack, 0);
        pile = coins(600);
        // Placed directly and not through take_item, so the set-up does not depend on the code
        // under test.
        EXPECT_TRUE(world.move_to_container(pile, pack, false, false));
    }
    std::uint16_t coins(std::uint16_t count) {
        const std::uint16_t id = game.world->create_item(kit::sample::coins, 0);
        game.world->objects.find(id)->quality = count;
        return id;
    }

    ScopedFixSwitches switches;
    GameMode game;
    std::uint16_t pack = 0, pile = 0;
};

TEST_F(TakeIntoBackpack, APileGrowsTo666AndTheRestStaysApart) {
    // The rows build on each other, so their order matters. 600 + 1 is 601; a count of 0 is taken
    // as one coin, giving 602; 602 + 100 is 702, which fills the pile to 666 and leaves 36.
    const struct {
        std::uint16_t taken, pile_after, left;  // left 0: the taken item is gone
    } cases[] = {{1, 601, 0}, {0, 602, 0}, {100, 666, 36}};
    for (const auto& c : cases) {
        const std::uint16_t id = coins(c.taken);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(game.take_item(id));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("v2.12 stacking: item " + std::to_string(id)), std::string::npos) << log;
        EXPECT_EQ(game.world->objects.find(pile)->quality, c.pile_after);
        // A taken item that merges whole is removed from the world, so its id finds nothing.
        const Item* rest = game.world->objects.find(id);
        if (c.left == 0) {
            EXPECT_EQ(rest, nullptr);
        } else {
            ASSERT_NE(rest, nullptr);
            EXPECT_EQ(rest->quality, c.left);
            // The rest goes into the pack as a second pile beside the full one.
            EXPECT_EQ(rest->parent, pack);
        }
    }
    ASSERT_FALSE(game.world->messages.channels[0].empty());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(game.world->messages.channels[0].back().text.rfind("Taken: ", 0), 0u);
}

TEST_F(TakeIntoBackpack, APileOfSixHundredTakesAHundredAndLeaves34) {
    // 600 + 100 is 700, which is 34 over 666.
    const std::uint16_t id = coins(100);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(game.take_item(id));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(game.world->objects.find(pile)->quality, 666);
    EXPECT_EQ(game.world->objects.find(id)->quality, 34);
}

TEST_F(TakeIntoBackpack, WithoutTheOptionNothingPilesAndWithoutABackpackNothingIsTaken) {
    // Switched off before the take: the 5 coins still go into the pack, but as an item of their
    // own.
    fix_switches().v212 = false;
    const std::uint16_t id = coins(5);
    EXPECT_TRUE(game.take_item(id));
    EXPECT_EQ(game.world->objects.find(pile)->quality, 600);
    EXPECT_EQ(game.world->objects.find(id)->parent, pack);

    // The pack stays in the world with its contents; only the flag changes, and that alone makes
    // the take fail.
    Item& p = *game.world->objects.find(pack);
    p.flags = static_cast<std::uint16_t>(p.flags & ~item_flag::equipped);  // carried, not worn
    EXPECT_FALSE(game.take_item(coins(1)));
    EXPECT_EQ(game.world->status_text, "No backpack");
    EXPECT_FALSE(game.take_item(60000));
}

}  // namespace
}  // namespace vr
