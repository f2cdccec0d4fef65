/*
 * Exercises moving, containing, hiding and destroying items on a small test world. Items refer to
 * each other by id through parent and contents, and those links must agree with the flags and with
 * the grid, which a contained or ethereal item leaves. Several tests damage the links by hand, as
 * a bad save could, and expect the walks over them to end. Removal of a transient item is deferred
 * to the kernel, so that test runs passes before looking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/world_fixture.h"
#include "samples/usecode_writer.h"
#include "world/item_footprint.h"

namespace vr {
namespace {

constexpr std::uint16_t cup = 20;
constexpr std::uint16_t chest = 30;
constexpr std::uint16_t pack = 529;
constexpr std::uint16_t person = 1;
constexpr std::uint8_t container_family = 0x60;

struct Items : ::testing::Test {
    kit::TestWorld t;
    // Bound to the world inside t, so t has to be declared first.
    World& w = *t.world;

    void SetUp() override {
        // The last three numbers are the size, x and y in steps of 32 units and z in steps of 8: a
        // person covers 64 by 64 and is 40 high.
        t.set_shape(cup, 0, 0, 1, 1, 1);
        t.set_shape(chest, 0, container_family, 2, 1, 3);
        t.set_shape(pack, 0, container_family, 1, 1, 2);
        t.set_shape(person, 0, 0, 2, 2, 5);
    }
    // Dereferences the lookup unchecked, so the id must be live; tests that expect an item to be
    // gone call find themselves.
    Item& item(std::uint16_t id) { return *w.objects.find(id); }
    // Makes a new item straight inside the holder and returns its id, without it ever being placed
    // on the map.
    std::uint16_t in(std::uint16_t holder, std::uint16_t shape = cup) {
        const std::uint16_t id = w.create_item(shape, 0);
        EXPECT_TRUE(w.move_to_container(id, holder, false, true));
        return id;
    }
};

TEST_F(Items, MoveItemClampsThePoint) {
    // x and y are held to 0..65535 and z to 0..255, so a point out of range lands on the nearest
    // edge instead of wrapping.
    const std::uint16_t id = t.place(cup, -5, 70000, 300);
    EXPECT_EQ(item(id).x, 0);
    EXPECT_EQ(item(id).y, 65535);
    EXPECT_EQ(item(id).z, 255);
    EXPECT_EQ(item(id).grid_cell, -1);  // beyond the grid: in the table, in no chunk
}

TEST_F(Items, ContainersRefuseThemselvesActorsAndDamagedChains) {
    const std::uint16_t outer = t.place(chest, 1000, 1000, 0);
    const std::uint16_t inner = in(outer, chest);
    // The parent of inner is outer, so this move would close a loop cut off from the map.
    EXPECT_FALSE(w.move_to_container(outer, inner, false, true));
    EXPECT_FALSE(w.move_to_container(outer, outer, false, true));
    EXPECT_EQ(w.move_into_container_check(outer, inner), "It can't go inside itself");
    t.add_actor(5, person, 1200, 1200, 0);
    EXPECT_FALSE(w.move_to_container(5, outer, false, true));
    EXPECT_EQ(item(inner).flags & item_flag::contained, item_flag::contained);
    EXPECT_EQ(item(inner).y, 65535);

    // A cycle of parent links from a damaged save: the walks end, the move is refused.
    const std::uint16_t a = t.place(chest, 2000, 2000, 0);
    const std::uint16_t b = t.place(chest, 2100, 2000, 0);
    item(a).parent = b;
    item(b).parent = a;
    const std::uint16_t loose = t.place(cup, 3000, 3000, 0);
    // The cup is not part of the loop, but the walk up from a goes a, b, a and never meets a
    // parent of 0, so the move is refused with the same message as a real self-insertion.
    EXPECT_FALSE(w.move_to_container(loose, a, false, true));
    EXPECT_EQ(w.move_into_container_check(loose, a), "It can't go inside itself");
    // Which of the two comes back is left open; what matters is that the walk returns at all, with
    // an id.
    EXPECT_NE(w.root_container(a), 0);
    EXPECT_EQ(item(loose).parent, 0);
}

TEST_F(Items, TheAvatarsBackpackMarksWhatGoesInAndTheMarkStays) {
    t.add_actor(1, person, 1000, 1000, 0);
    const std::uint16_t backpack = in(1, pack);
    const std::uint16_t bag = t.place(chest, 1500, 1500, 0);
    const std::uint16_t inside = in(bag);
    // The bag still lies on the map, so nothing has marked its content yet.
    EXPECT_FALSE(item(inside).flags & item_flag::held_by_avatar);
    ASSERT_TRUE(w.move_to_container(bag, backpack, false, false));
    EXPECT_TRUE(item(bag).flags & item_flag::held_by_avatar);
    // The mark reaches down to what the bag already held, not just to the bag that was moved.
    EXPECT_TRUE(item(inside).flags & item_flag::held_by_avatar);
    EXPECT_EQ(item(backpack).contents.front(), bag);
    const std::uint16_t box = t.place(chest, 1600, 1600, 0);
    // The box is not the Avatar's, yet leaving the backpack does not clear the mark.
    ASSERT_TRUE(w.move_to_container(bag, box, false, true));
    EXPECT_TRUE(item(bag).flags & item_flag::held_by_avatar);
}

TEST_F(Items, OpenContainersKeepTheirContentsLive) {
    w.tick();  // the fast area around the default centre (8192, 8192)
    const std::uint16_t open_box = t.place(chest, 8192, 8192, 0);
    // Both boxes stand in the fast area, so gump_open is the one difference that decides whether
    // the cup stays live.
    const std::uint16_t closed_box = t.place(chest, 8200, 8192, 0);
    const std::uint16_t thing = t.place(cup, 8100, 8100, 0);
    ASSERT_TRUE(item(thing).flags & item_flag::fast_area);
    ASSERT_TRUE(w.move_to_container(thing, closed_box, false, true));
    EXPECT_FALSE(item(thing).flags & item_flag::fast_area);
    item(open_box).flags |= item_flag::gump_open;
    ASSERT_TRUE(w.move_to_container(thing, open_box, false, true));
    EXPECT_TRUE(item(thing).flags & item_flag::fast_area);
}

TEST_F(Items, TransientItemsLeavingTheFastAreaGoLaterAndDropTheirContents) {
    w.tick();
    const std::uint16_t box = t.place(chest, 8192, 8192, 0);
    item(box).flags |= item_flag::transient;
    const std::uint16_t inside = in(box);
    w.move_item(box, 20000, 20000, 0, false);
    ASSERT_NE(w.objects.find(box), nullptr);  // deferred
    w.kernel.run_pass();
    w.kernel.run_pass();
    EXPECT_EQ(w.objects.find(box), nullptr);
    ASSERT_NE(w.objects.find(inside), nullptr);
    // The content outlives its box: it is put on the map where the box had gone, with its parent
    // link cleared.
    EXPECT_EQ(item(inside).x, 20000);
    EXPECT_EQ(item(inside).parent, 0);
}

TEST_F(Items, EtherealStackAndDestruction) {
    const std::uint16_t a = t.place(cup, 100, 100, 0);
    const std::uint16_t b = t.place(cup, 200, 100, 0);
    w.push_ethereal(a);
    w.push_ethereal(b);
    EXPECT_EQ(item(b).grid_cell, -1);
    // Destroying an ethereal item must also take its id off the stack, leaving a alone there.
    w.destroy_item(b);
    EXPECT_EQ(w.ether, std::vector<std::uint16_t>{a});
    w.ether.push_back(b);  // a stale id on top
    // The dead id yields 0 and is dropped, so the next call reaches a.
    EXPECT_EQ(w.pop_ethereal(), 0);
    EXPECT_EQ(w.pop_ethereal(), a);
    w.move_item(a, 300, 300, 0, false);
    EXPECT_TRUE(w.ether.empty());

    t.add_actor(1, person, 500, 500, 0);
    // A request to destroy the Avatar is ignored.
    w.destroy_item(1);
    EXPECT_NE(w.objects.avatar_item(), nullptr);
}

TEST_F(Items, DestroyingContentsSurvivesCyclesAndAbsurdNesting) {
    const std::uint16_t box = t.place(chest, 1000, 1000, 0);
    const std::uint16_t a = in(box, chest);
    const std::uint16_t b = in(a, chest);
    // Written directly into contents, because move_to_container would refuse such links.
    item(b).contents.push_back(a);    // damaged: a inside b inside a
    item(b).contents.push_back(box);  // and the box inside its own content
    std::uint16_t holder = b;
    // 20000 levels would strain the call stack if destruction recursed once per level.
    for (int i = 0; i < 20000; ++i) {
        const std::uint16_t next = w.create_item(chest, 0);
        item(next).parent = holder;
        item(holder).contents.push_back(next);
        holder = next;
    }
    const std::uint64_t before = w.objects.object_count();
    w.destroy_item(box);
    // The box, a, b and the 20000 chests below them: each counted once, although a and the box are
    // listed twice.
    EXPECT_EQ(w.objects.object_count(), before - 20003);
}

TEST(ItemFootprint, FlipExchangesXAndY) {
    kit::TestWorld t;
    TypeFlagRecord r;
    // The size comes from half bytes: 3 here is x (3 * 32 = 96), and in the next byte the low 5 is
    // y (5 * 32 = 160) and the high 2 is z (2 * 8 = 16).
    r.bytes[2] = 0x30;
    r.bytes[3] = 0x25;
    t.data.type_flags.set_record(cup, r);
    const std::uint16_t id = t.place(cup, 100, 100, 0);
    const Footprint plain = t.world->item_footprint(id);
    EXPECT_EQ(plain.x, 96);
    EXPECT_EQ(plain.y, 160);
    EXPECT_EQ(plain.z, 16);
    t.world->objects.find(id)->flags |= item_flag::flipped;
    const Footprint flipped = t.world->item_footprint(id);
    EXPECT_EQ(flipped.x, 160);
    EXPECT_EQ(flipped.y, 96);
}

}  // namespace
}  // namespace vr
