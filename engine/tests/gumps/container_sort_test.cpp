/*
 * Fills a chest, sorts it through its open window, and checks which piles merge, in what order the
 * contents end up and what is logged. A herb's quality field is its pile count, while frame tells
 * the kinds apart within the shape. Refused sorts are told apart by the reason in the result, so
 * those checks call the sorter directly instead of through the fixture's helper.
 */
#include <gtest/gtest.h>

#include <string>

#include "gumps/container_gump.h"
#include "gumps/container_sort.h"
#include "gumps/gump_fixture.h"
#include "world/world.h"

namespace vr {
namespace {

constexpr std::uint16_t chest_shape = 20;
constexpr std::uint16_t herb_shape = 398;  // family 9: frames 2 to 5 are one herb
constexpr std::uint16_t big_shape = 24;
constexpr std::uint16_t small_shape = 25;
constexpr std::uint32_t chest_gump = 9;

// A reachable chest with a 60 × 40 window (item area 8..52 × 8..32).
struct SortWorld : test::GumpWorld {
    std::uint16_t chest = 0;

    SortWorld() {
        set_shape(chest_shape, 0, 0x60, 1, 1, 2);
        set_shape(herb_shape, 0, 0x90, 1, 1, 1);
        set_shape(big_shape, 0, 0, 1, 1, 1);
        set_shape(small_shape, 0, 0, 1, 1, 1);
        gump_shape(chest_gump, {test::solid_frame(60, 40, 3)});
        std::vector<kit::FrameDesc> herbs;
        for (int f = 0; f < 6; ++f) herbs.push_back(test::solid_frame(3, 3, 40));
        item_shape(herb_shape, herbs);
        item_shape(big_shape, {test::solid_frame(8, 6, 50)});
        item_shape(small_shape, {test::solid_frame(2, 2, 60)});
        item_shape(chest_shape, {test::solid_frame(4, 4, 80)});
        add_actor(1, 5, 1000, 1000, 0);
        chest = place(chest_shape, 1040, 1000, 0);
    }
    // Two herbs with different frames can still merge, as long as both frames belong to the same
    // herb; the tests use 3 and 5 for that.
    std::uint16_t herb(std::uint16_t frame, std::uint16_t count) {
        const std::uint16_t id = put_inside(chest, herb_shape, 0);
        w.objects.find(id)->frame = frame;
        w.objects.find(id)->quality = count;
        return id;
    }
    ContainerGump& open() {
        w.open_container_gump(chest, chest_gump);
        return *w.gumps.container_gump_for(chest);
    }
    // The window is opened inside the capture as well, so anything printed while opening would end
    // up in log and break the exact comparison made for the empty chest.
    SortResult sort() {
        testing::internal::CaptureStderr();
        SortResult r = sort_container(open());
        log = testing::internal::GetCapturedStderr();
        return r;
    }
    std::uint16_t quantity(std::uint16_t id) { return w.objects.find(id)->quality; }
    std::string log;
};

TEST(ContainerSort, PilesFillTheEarlierOneUpTo666) {
    struct Case {
        std::uint16_t first, second;
        std::uint16_t first_after, second_after;
        std::int32_t merged;
    };
    // 600 + 100 overfills the first pile, so 34 stay behind and nothing counts as merged; 600 + 66
    // fits exactly and empties the second. A count of 0 is worth one herb, hence 0 and 0 give 2. A
    // full pile takes nothing.
    for (const Case& c : {Case{600, 100, 666, 34, 0}, Case{600, 66, 666, 0, 1}, Case{0, 0, 2, 0, 1},
                          Case{666, 5, 666, 5, 0}}) {
        SortWorld t;
        const std::uint16_t a = t.herb(3, c.first);
        const std::uint16_t b = t.herb(5, c.second);
        const SortResult r = t.sort();
        ASSERT_TRUE(r.done) << r.reason;
        EXPECT_EQ(r.merged, c.merged);
        EXPECT_EQ(t.quantity(a), c.first_after);
        // An emptied pile is about to be removed, so its count is checked only where the pile
        // survives.
        if (c.merged == 0) {
            EXPECT_EQ(t.quantity(b), c.second_after);
        }
        t.steps(2);
        EXPECT_EQ(t.w.objects.find(b) != nullptr, c.merged == 0) << "an emptied pile goes in a later frame";
    }
}

TEST(ContainerSort, RefusalsChangeNothing) {
    SortWorld t;
    // Opened while the chest is still near, because the sorter takes a window and the chest is
    // moved away later.
    ContainerGump& chest = t.open();
    PaperdollGump doll(t.w, 1);
    EXPECT_EQ(sort_container(doll).reason, "not sortable");
    t.w.talk.avatar_stasis = true;
    EXPECT_EQ(sort_container(chest).reason, "stasis");
    // Lifted again so that the next refusal can come from the distance alone.
    t.w.talk.avatar_stasis = false;
    t.w.move_item(t.chest, 5000, 5000, 0, false);
    EXPECT_EQ(sort_container(chest).reason, "out of reach");
    EXPECT_EQ(t.w.status_text, "Too far away to sort it");
}

TEST(ContainerSort, AnEmptyChestSortsOnTheShelf) {
    SortWorld t;
    const SortResult r = t.sort();
    EXPECT_TRUE(r.done);
    EXPECT_EQ(r.items, 0);
    EXPECT_EQ(t.log, "sort container " + std::to_string(t.chest) + ": 0 items, 0 stacks merged away, layout shelf\n");
}

TEST(ContainerSort, LargerFramesComeFirstAndHiddenItemsStayInFront) {
    SortWorld t;
    const std::uint16_t small = t.put_inside(t.chest, small_shape, 0);
    // 0x0505 is area x 5, y 5, a place the sort must leave untouched.
    const std::uint16_t hidden = t.put_inside(t.chest, small_shape, 0x0505);
    t.w.objects.find(hidden)->flags |= item_flag::invisible;
    const std::uint16_t big = t.put_inside(t.chest, big_shape, 0);
    const SortResult r = t.sort();
    // The hidden item is left out of the count, though it stays in contents, ahead of the sorted
    // ones.
    EXPECT_EQ(r.items, 2);
    EXPECT_EQ(t.w.objects.find(t.chest)->contents, (std::vector<std::uint16_t>{hidden, big, small}));
    EXPECT_EQ(t.w.objects.find(hidden)->y, 0x0505) << "a hidden item keeps its place";
    // Laid out on a shelf from the area's corner, with room between them.
    const Item* b = t.w.objects.find(big);
    // The low byte is the x place, so this compares columns: the 8 × 6 item stands left of the 2 ×
    // 2 one.
    const Item* s = t.w.objects.find(small);
    EXPECT_LT(b->y & 0xFF, s->y & 0xFF);
}

}  // namespace
}  // namespace vr
