/*
 * Opens a chest's window in a small test world, then has it placed, painted, dropped on, emptied
 * and closed. Tests change the fixture's screen position or hooks, step the world where the window
 * has to react, and read the outcome from the gump and the object list. An item inside a container
 * keeps its place packed in its y field, area x in the low byte and area y in the high byte, so
 * many checks pack or unpack that value.
 */
#include "gumps/container_gump.h"

#include <gtest/gtest.h>

#include "gump_fixture.h"
#include "party/party.h"
#include "world/gump_list.h"

namespace vr {
namespace {

constexpr std::uint16_t chest_shape = 20;
constexpr std::uint16_t bag_shape = 21;
constexpr std::uint16_t coin_shape = 22;
constexpr std::uint16_t plank_shape = 23;
constexpr std::uint32_t chest_gump = 9;

// A chest on the map beside the Avatar, with a 40 × 30 window whose item area is 8..32 × 8..22,
// a 3 × 2 coin and a 30-pixel plank, and the view hook putting the chest at screen (sx, sy).
struct ChestWorld : test::GumpWorld {
    std::uint16_t chest = 0;
    // The view hook reads sx and sy when it is called, so a test can move the chest on screen
    // after opening by assigning them and stepping the world.
    std::int32_t sx = 160;
    std::int32_t sy = 100;

    ChestWorld() {
        set_shape(chest_shape, 0, 0x60, 1, 1, 2);
        set_shape(bag_shape, 0, 0x60, 1, 1, 1);
        set_shape(coin_shape, 0, 0, 1, 1, 1);
        set_shape(plank_shape, 0, 0, 1, 1, 1);
        gump_shape(chest_gump, {test::solid_frame(40, 30, 3)});
        // The trailing 1, 1 draw the coin one pixel left and up of its stored place, so valid
        // places run from 1 to 1 + 24 - 3 = 22 across and from 1 to 1 + 14 - 2 = 13 down.
        item_shape(coin_shape, {test::solid_frame(3, 2, 50, 1, 1)});
        item_shape(bag_shape, {test::solid_frame(4, 4, 60)});
        item_shape(plank_shape, {test::solid_frame(30, 1, 70)});
        item_shape(chest_shape, {test::solid_frame(4, 4, 80)});
        add_actor(1, 5, 1000, 1000, 0);
        chest = place(chest_shape, 1040, 1000, 0);
        w.screen_position_hook = [this](std::int32_t, std::int32_t, std::int32_t, std::int32_t& x,
                                        std::int32_t& y) {
            x = sx;
            y = sy;
        };
    }

    // The lookup is dereferenced unchecked, so the chest must still exist and its window must
    // really open.
    ContainerGump& open() {
        w.open_container_gump(chest, chest_gump);
        return *w.gumps.container_gump_for(chest);
    }
};

TEST(ContainerGump, StandsOverTheItemAndMovesOnScreenOnlyOnce) {
    ChestWorld t;
    ContainerGump& g = t.open();
    // Centred over the item, its bottom 16 above the item's top (footprint z 2 = 16 pixels).
    EXPECT_EQ(g.x, 160 - 20);
    EXPECT_EQ(g.y, 100 - 16 - 30 - 16);
    EXPECT_EQ(g.area_w, 24);  // no item rectangle in the game data: an 8-pixel border
    t.sx = 5;
    t.steps(1);
    EXPECT_EQ(g.x, 5 - 20);  // placed before: keeps its distance
    ChestWorld edge;
    // Left alone, this window would open at x 5 - 20 = -15 and y 300 - 62 = 238; it is pushed to 0
    // and 170. The distance kept afterwards is the pushed one, -5, so an item at 25 gives 20, not
    // 5.
    edge.sx = 5;
    edge.sy = 300;
    ContainerGump& e = edge.open();
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 200 - 30);
    edge.sx = 25;
    edge.steps(1);
    EXPECT_EQ(e.x, 20);
}

TEST(ContainerGump, ScattersNewItemsInsideTheAreaAlikeForTheSameSeed) {
    std::vector<std::int32_t> places[2];
    for (auto& out : places) {
        ChestWorld t;
        t.w.rng.seed(7);
        std::vector<std::uint16_t> ids;
        // 0xFFFF marks an item without a place; opening the window draws one for it, which is why
        // the seed is set first.
        for (int i = 0; i < 6; ++i) ids.push_back(t.put_inside(t.chest, coin_shape, 0xFFFF));
        ids.push_back(t.put_inside(t.chest, plank_shape, 0xFFFF));
        // This coin has a stored place, but outside the area: both 250s are cut to the largest
        // valid values, 22 and 13.
        const std::uint16_t far = t.put_inside(t.chest, coin_shape, 250 | (250 << 8));
        t.open();
        for (std::uint16_t id : ids) out.push_back(t.w.objects.find(id)->y);
        // Stops before the last id, the plank, which cannot meet bounds meant for a coin.
        for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
            const std::int32_t px = out[i] & 0xFF;
            const std::int32_t py = out[i] >> 8;
            EXPECT_GE(px, 1);
            EXPECT_LE(px, 1 + 24 - 3);
            EXPECT_GE(py, 1);
            EXPECT_LE(py, 1 + 14 - 2);
        }
        EXPECT_EQ(out.back() & 0xFF, 0);  // wider than the area: its lower bound
        EXPECT_EQ(t.w.objects.find(far)->y, (1 + 24 - 3) | ((1 + 14 - 2) << 8));
    }
    EXPECT_EQ(places[0], places[1]);
}

TEST(ContainerGump, PaintsItemsClippedToTheAreaAndTheButtonFallback) {
    ChestWorld t;
    // The area starts at screen 18, so this coin's top left pixel lands at x 18 + 1 - 1 = 18 and y
    // 18 + 4 - 1 = 21, the row read below.
    t.put_inside(t.chest, coin_shape, 1 | (4 << 8));
    t.put_inside(t.chest, plank_shape, 5 << 8);  // wider than the area: cut at its right edge
    t.w.take_item_hook = [](std::uint16_t) { return true; };
    ContainerGump& g = t.open();
    g.x = 10;
    g.y = 10;
    Surface8 s(100, 80);
    g.paint(s);
    // The window spans x 10..49, its item area 18..41.
    std::vector<int> coin_row(28, 3);
    for (std::size_t i = 2; i < 5; ++i) coin_row[i] = 50;
    EXPECT_EQ(test::row_of(s, 21, 16, 44), coin_row);
    std::vector<int> plank_row(34, 3);
    for (std::size_t i = 2; i < 26; ++i) plank_row[i] = 70;
    EXPECT_EQ(test::row_of(s, 23, 16, 50), plank_row);
    // No button shape: SORT and TAKE ALL are filled with 230.
    ButtonRect sort;
    ButtonRect take;
    ASSERT_TRUE(g.sort_button_rect(sort));
    ASSERT_TRUE(g.take_all_button_rect(take));
    EXPECT_EQ(sort.w, 29);
    EXPECT_EQ(sort.y, 0);  // no room below the area: above it, kept on the window
    EXPECT_EQ(take.x, 0);  // no room left of SORT
    EXPECT_EQ(s.at(10 + sort.x, 10 + sort.y), 230);
    EXPECT_EQ(s.at(10 + take.x + 1, 10 + take.y + 10), 230);
}

TEST(ContainerGump, TakeAllReportsWhatWasLeft) {
    struct Case {
        int items;
        int refused;  // index of the refused item, -1 for none
        std::int32_t taken;
        std::string message;
    } cases[] = {{0, -1, 0, "Nothing to take"}, {2, -1, 2, ""}, {2, 1, 1, "Took 1, left 1: Too heavy"}};
    for (const Case& c : cases) {
        ChestWorld t;
        std::vector<std::uint16_t> ids;
        for (int i = 0; i < c.items; ++i) ids.push_back(t.put_inside(t.chest, coin_shape, 0));
        // Moves nothing and only answers. A refusal leaves its reason in status_text, which
        // take_all works into its own message.
        t.w.take_item_hook = [&](std::uint16_t id) {
            if (c.refused >= 0 && id == ids[static_cast<std::size_t>(c.refused)]) {
                t.w.status_text = "Too heavy";
                return false;
            }
            return true;
        };
        ContainerGump& g = t.open();
        // Cleared after opening, so the empty text expected of a complete take cannot be hidden by
        // an older message.
        t.w.status_text.clear();
        EXPECT_EQ(g.take_all(), c.taken);
        EXPECT_EQ(t.w.status_text, c.message);
    }
    ChestWorld t;
    t.w.take_item_hook = [](std::uint16_t) { return true; };
    t.w.talk.avatar_stasis = true;
    EXPECT_EQ(t.open().take_all(), 0);
    EXPECT_EQ(t.w.status_text, "Not now");
}

TEST(ContainerGump, NoTakeAllOnTheAvatarsBagsOrPaperdolls) {
    ChestWorld t;
    // The chest gets its button under this same hook in the last check, so the bag lacks one
    // because of who carries it.
    t.w.take_item_hook = [](std::uint16_t) { return true; };
    const std::uint16_t bag = t.w.create_item(bag_shape, 0);
    ASSERT_TRUE(t.w.move_to_container(bag, 1, false, true));
    t.w.open_container_gump(bag, chest_gump);
    ButtonRect r;
    EXPECT_FALSE(t.w.gumps.container_gump_for(bag)->take_all_button_rect(r));
    EXPECT_TRUE(t.w.gumps.container_gump_for(bag)->sort_button_rect(r));
    PaperdollGump doll(t.w, 1);
    EXPECT_FALSE(doll.take_all_button_rect(r));
    EXPECT_FALSE(doll.sort_button_rect(r));
    EXPECT_TRUE(t.open().take_all_button_rect(r));
}

TEST(ContainerGump, DropsIntoTheAreaOrIntoABagShownInside) {
    ChestWorld t;
    const std::uint16_t bag = t.put_inside(t.chest, bag_shape, 10 | (4 << 8));
    const std::uint16_t coin = t.place(coin_shape, 1010, 1000, 0);
    ContainerGump& g = t.open();
    // Over an empty spot far to the right: kept inside the area.
    EXPECT_EQ(g.drag_over(coin, 39, 12, 0, 0), 2);
    EXPECT_EQ(g.preview_item, coin);
    ASSERT_TRUE(g.drop(coin, 39, 12, 0, 0));
    EXPECT_EQ(t.w.objects.find(coin)->parent, t.chest);
    EXPECT_EQ(t.w.objects.find(coin)->y, 22 | (4 << 8));
    EXPECT_EQ(g.preview_item, 0);
    EXPECT_EQ(t.w.objects.find(t.chest)->contents.back(), coin);
    // Onto the bag: into the bag.
    EXPECT_EQ(g.item_at(8 + 11, 8 + 5), bag);
    ASSERT_TRUE(g.drop(coin, 8 + 11, 8 + 5, 0, 0));
    EXPECT_EQ(t.w.objects.find(coin)->parent, bag);
    // Into itself: refused with the reason.
    EXPECT_EQ(g.drag_over(t.chest, 20, 20, 0, 0), 0);
    EXPECT_FALSE(g.text.empty());
}

TEST(ContainerGump, ClosesWhenItsOwnerIsGoneAndClearsTheOpenFlag) {
    ChestWorld t;
    const std::uint16_t bag = t.put_inside(t.chest, bag_shape, 0);
    t.open();
    t.w.open_container_gump(bag, chest_gump);
    ASSERT_NE(t.w.gumps.container_gump_for(bag), nullptr);
    t.w.close_item_gump(t.chest);
    EXPECT_EQ(t.w.gumps.container_gump_for(bag), nullptr);  // closed with its outer window
    EXPECT_FALSE(t.w.objects.find(t.chest)->flags & item_flag::gump_open);
    EXPECT_FALSE(t.w.objects.find(bag)->flags & item_flag::gump_open);
    t.open();
    t.w.destroy_item(t.chest);
    // Nothing closes the window explicitly here; one step after its item is destroyed is enough to
    // take it off the list.
    t.steps(1);
    EXPECT_EQ(t.w.gumps.size(), 0u);
}

TEST(ContainerGump, DoubleClickOnADeadBodysEmptyAreaCloses) {
    ChestWorld t;
    Actor& body = t.add_actor(40, 5, 1020, 1000, 0);
    body.actor_flags |= actor_flag::dead;
    t.w.open_container_gump(40, chest_gump);
    ContainerGump* g = t.w.gumps.container_gump_for(40);
    ASSERT_NE(g, nullptr);
    // Both clicks hit the same spot, so the first argument decides: 3 leaves the window open, 1
    // closes it.
    g->double_click(3, 10, 20);
    EXPECT_FALSE(g->closed);
    g->double_click(1, 10, 20);
    EXPECT_TRUE(g->closed);
}

}  // namespace
}  // namespace vr
