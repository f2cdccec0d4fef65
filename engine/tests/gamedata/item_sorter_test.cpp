#include "gamedata/item_sorter.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sort_fixtures.h"

namespace vr {
namespace {

using test::box_record;
using Ids = std::vector<std::int32_t>;

SortRecord with(SortRecord r, const std::function<void(SortRecord&)>& change) {
    change(r);
    return r;
}

// Records in paint order, by index.
Ids paint_order(ItemSorter& sorter) {
    Ids order;
    sorter.paint([&](std::int32_t index, const SortRecord&) { order.push_back(index); });
    return order;
}

struct BelowCase {
    std::string name;
    SortRecord a;
    SortRecord b;
    bool a_first;
    bool b_first;  // the answer with the two exchanged
};

TEST(ItemSorter, BelowDecidesByTheFirstRuleThatApplies) {
    const SortRecord cube = box_record(64, 64, 0, 32, 32, 8);
    const SortRecord tile = box_record(64, 64, 0, 32, 32, 0);
    const SortRecord wide = box_record(96, 64, 0, 96, 32, 8);  // x 0 to 96
    const std::vector<BelowCase> cases = {
        {"box on top of the other", cube, box_record(64, 64, 8, 32, 32, 8), true, false},
        {"box on the far side in y", box_record(64, 32, 0, 32, 32, 8), cube, true, false},
        {"box on the far side in x", box_record(32, 64, 0, 32, 32, 8), cube, true, false},
        {"z overlap of up to 8 forgiven", box_record(64, 64, 0, 32, 32, 16),
         box_record(64, 64, 10, 32, 32, 16), true, false},
        {"thin in x against thick, by 32-unit cells", box_record(48, 64, 0, 0, 32, 8), cube, true, false},
        {"thin in x against thick, by screen left edge", box_record(48, 64, 0, 0, 32, 8), wide, true, false},
        {"flat against box, by z", box_record(64, 64, 4, 32, 32, 0), cube, false, true},
        {"flat at the same z: translucent last", with(tile, [](SortRecord& r) { r.translucent = true; }),
         tile, false, true},
        {"flat at the same z: animated last", with(tile, [](SortRecord& r) { r.animated = true; }), tile,
         false, true},
        {"flat at the same z: solid first", with(tile, [](SortRecord& r) { r.solid = true; }), tile, true,
         false},
        {"flat tiles by nearer corner", box_record(64, 64, 0, 64, 64, 0), box_record(96, 96, 0, 64, 64, 0),
         true, false},
        {"equal corner sums: lower y first", box_record(64, 96, 0, 32, 64, 0),
         box_record(96, 64, 0, 64, 32, 0), false, true},
        {"same place: translucent last", with(cube, [](SortRecord& r) { r.translucent = true; }), cube, false,
         true},
        {"roof first", with(cube, [](SortRecord& r) { r.roof = true; }), cube, true, false},
        {"two floors: roof last", with(cube, [](SortRecord& r) { r.roof = r.land = true; }),
         with(cube, [](SortRecord& r) { r.land = true; }), false, true},
        {"same box: lower shape first", with(cube, [](SortRecord& r) { r.shape = 3; }),
         with(cube, [](SortRecord& r) { r.shape = 5; }), true, false},
        {"same shape: lower frame first", with(cube, [](SortRecord& r) { r.frame = 1; }),
         with(cube, [](SortRecord& r) { r.frame = 2; }), true, false},
        {"nothing differs", cube, cube, false, false},
    };
    for (const BelowCase& c : cases) {
        EXPECT_EQ(ItemSorter::below(c.a, c.b), c.a_first) << c.name;
        EXPECT_EQ(ItemSorter::below(c.b, c.a), c.b_first) << c.name << " (exchanged)";
    }
}

TEST(ItemSorter, OrderListIsLowestZFirstFlatBeforeBoxThenInsertionOrder) {
    // Far apart on the screen, so no two are linked.
    ItemSorter sorter;
    sorter.insert(box_record(0, 0, 8, 32, 32, 8));
    sorter.insert(box_record(2000, 0, 0, 32, 32, 8));
    sorter.insert(box_record(4000, 0, 0, 32, 32, 0));
    sorter.insert(box_record(6000, 0, 8, 32, 32, 8));
    sorter.insert(box_record(8000, 0, 0, 32, 32, 8));
    EXPECT_EQ(Ids(sorter.order().begin(), sorter.order().end()), (Ids{2, 1, 4, 0, 3}));
    EXPECT_EQ(paint_order(sorter), (Ids{2, 1, 4, 0, 3}));

    // Dependencies keep the same order, whatever order they are added in.
    sorter.add_dependency(0, 3);
    sorter.add_dependency(0, 1);
    sorter.add_dependency(0, 2);
    EXPECT_EQ(sorter.record(0).dependencies, (Ids{2, 1, 3}));
}

TEST(ItemSorter, OverlappingRecordsArePaintedAfterWhatTheyStandOn) {
    ItemSorter sorter;
    const std::int32_t crate = sorter.insert(box_record(64, 64, 8, 32, 32, 16));
    const std::int32_t floor = sorter.insert(box_record(96, 96, 0, 128, 128, 0));
    const std::int32_t far_crate = sorter.insert(box_record(64, 32, 8, 32, 32, 16));
    EXPECT_EQ(sorter.record(crate).dependencies, (Ids{floor, far_crate}));
    EXPECT_EQ(paint_order(sorter), (Ids{floor, far_crate, crate}));
    EXPECT_EQ(sorter.painted_count(), 3);
    EXPECT_EQ(sorter.record(crate).paint_number, 2);
}

TEST(ItemSorter, RecordWhollyBehindAnOccluderIsNeverPainted) {
    const SortRecord wall = with(box_record(128, 96, 0, 128, 32, 64), [](SortRecord& r) {
        r.occludes = true;
        r.objid = 5;
    });
    const SortRecord hidden = with(box_record(64, 48, 0, 32, 32, 8), [](SortRecord& r) { r.objid = 6; });
    ASSERT_TRUE(wall.covers(hidden));
    // The hidden record arrives after the wall, or the wall after the hidden record.
    for (const bool wall_first : {true, false}) {
        ItemSorter sorter;
        const std::int32_t w = sorter.insert(wall_first ? wall : hidden);
        const std::int32_t h = sorter.insert(wall_first ? hidden : wall);
        const std::int32_t wall_index = wall_first ? w : h;
        const std::int32_t hidden_index = wall_first ? h : w;
        EXPECT_EQ(paint_order(sorter), (Ids{wall_index})) << wall_first;
        EXPECT_TRUE(sorter.record(hidden_index).occluded);
        EXPECT_EQ(sorter.record(hidden_index).paint_number, -1);
        EXPECT_EQ(sorter.pick(hidden.sxbot, hidden.sybot - 2, {}), wall_index);
        // A later box beside the hidden one, half out from behind the wall, is linked with the wall
        // only, however the hidden one came to be hidden.
        const std::int32_t later = sorter.insert(box_record(96, 32, 0, 32, 32, 8));
        ASSERT_TRUE(sorter.record(later).overlaps(hidden));
        EXPECT_EQ(sorter.record(later).dependencies, Ids{});
        EXPECT_EQ(sorter.record(wall_index).dependencies, (Ids{later}));
    }
    // Behind a wall that does not occlude, it is painted first.
    ItemSorter sorter;
    sorter.insert(with(wall, [](SortRecord& r) { r.occludes = false; }));
    sorter.insert(hidden);
    EXPECT_EQ(paint_order(sorter), (Ids{1, 0}));
}

TEST(ItemSorter, DependencyCycleIsPaintedOnceEach) {
    ItemSorter sorter;
    for (int i = 0; i < 3; ++i) sorter.insert(box_record(3000 * i, 0, 0, 32, 32, 8));
    sorter.add_dependency(0, 1);
    sorter.add_dependency(1, 2);
    sorter.add_dependency(2, 0);
    // 0 waits for 1, 1 for 2; 2 finds 0 on the way and is painted first.
    EXPECT_EQ(paint_order(sorter), (Ids{2, 1, 0}));
    EXPECT_EQ(paint_order(sorter), Ids{});  // painting again paints nothing
}

TEST(ItemSorter, BoxesWhoseAnswersFormACycleArePaintedOnceEach) {
    // A thin post, a low wide block and a tall narrow one: each pair overlaps and answers a before b,
    // b before c, c before a.
    const SortRecord a = box_record(96, 128, 0, 0, 0, 16);
    const SortRecord b = box_record(128, 176, 0, 64, 64, 24);
    const SortRecord c = box_record(96, 160, 8, 32, 96, 16);
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        ASSERT_TRUE(p.overlaps(q));
        ASSERT_TRUE(ItemSorter::below(p, q));
        ASSERT_FALSE(ItemSorter::below(q, p));
    }
    ItemSorter sorter;
    sorter.insert(a);
    sorter.insert(b);
    sorter.insert(c);
    // a waits for c, c for b, and b finds a on the way: b is painted first, then c, then a.
    EXPECT_EQ(sorter.record(0).dependencies, (Ids{2}));
    EXPECT_EQ(sorter.record(1).dependencies, (Ids{0}));
    EXPECT_EQ(sorter.record(2).dependencies, (Ids{1}));
    EXPECT_EQ(paint_order(sorter), (Ids{1, 2, 0}));
}

TEST(ItemSorter, PickTakesTheHighestPaintNumberThatPasses) {
    ItemSorter sorter;
    const SortRecord floor = with(box_record(64, 64, 0, 64, 64, 0), [](SortRecord& r) { r.objid = 7; });
    sorter.insert(floor);
    sorter.insert(with(box_record(64, 64, 0, 32, 32, 8), [](SortRecord& r) { r.objid = 8; }));
    const std::int32_t px = floor.sxbot;
    const std::int32_t py = floor.sybot - 3;
    // Not yet painted: pick numbers them first.
    EXPECT_EQ(sorter.pick(px, py, {}), 1);
    EXPECT_EQ(sorter.painted_count(), 2);
    EXPECT_EQ(
        sorter.pick(px, py, [](const SortRecord& r, std::int32_t, std::int32_t) { return r.objid != 8; }), 0);
    EXPECT_EQ(sorter.pick(px, py, [](const SortRecord&, std::int32_t, std::int32_t) { return false; }), -1);
    EXPECT_EQ(sorter.pick(floor.sx1 + 50, py, {}), -1);

    // Translucent and not solid: never picked; solid translucent is.
    sorter.clear();
    sorter.insert(with(floor, [](SortRecord& r) { r.translucent = true; }));
    EXPECT_EQ(sorter.pick(px, py, {}), -1);
    sorter.clear();
    sorter.insert(with(floor, [](SortRecord& r) { r.translucent = r.solid = true; }));
    EXPECT_EQ(sorter.pick(px, py, {}), 0);
}

// Runs `job` on a thread with a small stack, where painting one frame per record of a long chain would
// overflow.
void on_small_stack(const std::function<void()>& job) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&job)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(ItemSorter, LongDependencyChainsNeedNoDeepStack) {
    constexpr std::int32_t count = 5000;
    ItemSorter sorter;
    for (std::int32_t i = 0; i < count; ++i) sorter.insert(box_record(1000 * i, 0, 0, 32, 32, 8));
    // Each record waits for the next: the first one listed reaches down the whole chain.
    for (std::int32_t i = 0; i + 1 < count; ++i) sorter.add_dependency(i, i + 1);
    on_small_stack([&] { sorter.paint(); });
    EXPECT_EQ(sorter.painted_count(), count);
    EXPECT_EQ(sorter.record(count - 1).paint_number, 0);
    EXPECT_EQ(sorter.record(0).paint_number, count - 1);
}

TEST(ItemSorter, ClearKeepsNothingOfTheLastRender) {
    ItemSorter sorter;
    sorter.insert(box_record(64, 64, 0, 32, 32, 8));
    sorter.insert(box_record(64, 64, 8, 32, 32, 8));
    sorter.paint();
    sorter.clear();
    EXPECT_EQ(sorter.size(), 0u);
    EXPECT_EQ(sorter.painted_count(), 0);
    // A reused slot starts with no dependencies, no number and no occlusion.
    const std::int32_t again = sorter.insert(box_record(64, 64, 8, 32, 32, 8));
    EXPECT_TRUE(sorter.record(again).dependencies.empty());
    EXPECT_EQ(sorter.record(again).paint_number, -1);
    EXPECT_EQ(paint_order(sorter), (Ids{0}));
}

// The insertion walk done the plain way, each listed record in list order, to hold the sorter's own
// walk to: the same order list, the same dependencies in the same order, the same occluded records.
struct PlainSorter {
    std::vector<SortRecord> records;
    Ids order;

    void insert(SortRecord n) {
        const auto index = static_cast<std::int32_t>(records.size());
        n.thin_x = n.x == n.xleft;
        n.thin_y = n.y == n.yfar;
        n.occluded = false;
        n.dependencies.clear();
        records.push_back(n);
        SortRecord& added = records.back();
        std::size_t position = order.size();
        bool found = false;
        for (std::size_t i = 0; i < order.size(); ++i) {
            SortRecord& e = records[static_cast<std::size_t>(order[i])];
            if (!found && added.z_order_before(e)) {
                position = i;
                found = true;
            }
            if (e.occluded || !added.overlaps(e)) continue;
            if (ItemSorter::below(added, e)) {
                if (e.occludes && e.covers(added)) {
                    added.occluded = true;
                    break;
                }
                depend(order[i], index);
            } else if (added.occludes && added.covers(e)) {
                e.occluded = true;
            } else {
                depend(index, order[i]);
            }
        }
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), index);
    }

    void depend(std::int32_t index, std::int32_t dependency) {
        Ids& list = records[static_cast<std::size_t>(index)].dependencies;
        auto it = list.begin();
        while (it != list.end() && !records[static_cast<std::size_t>(dependency)].z_order_before(
                                       records[static_cast<std::size_t>(*it)]))
            ++it;
        list.insert(it, dependency);
    }

    bool order_is_sorted() const {
        return std::is_sorted(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
            return records[static_cast<std::size_t>(a)].z_order_before(records[static_cast<std::size_t>(b)]);
        });
    }
};

TEST(ItemSorter, WalkMatchesThePlainWalkOverCrowdedScenes) {
    // Boxes crowded on a small patch, a quarter of them occluders, so that records overlap, occlude
    // each other and get put at the end of the list out of turn. One sorter serves every scene, larger
    // and smaller, as a view's does from frame to frame.
    ItemSorter sorter;
    bool some_list_out_of_turn = false;
    std::mt19937 random(7);
    const auto pick = [&](std::initializer_list<std::int32_t> values) {
        return *(values.begin() + random() % values.size());
    };
    for (const std::int32_t count : {400, 150, 9, 600, 37, 300}) {
        PlainSorter plain;
        sorter.clear();
        for (std::int32_t i = 0; i < count; ++i) {
            SortRecord r =
                box_record(static_cast<std::int32_t>(random() % 64) * 8,
                           static_cast<std::int32_t>(random() % 64) * 8, pick({0, 0, 8, 16, 24, 64}),
                           pick({0, 32, 64, 128}), pick({0, 32, 64, 128}), pick({0, 8, 16, 40}));
            r.occludes = random() % 4 == 0;
            r.solid = random() % 2 == 0;
            r.land = random() % 3 == 0;
            r.translucent = random() % 5 == 0;
            plain.insert(r);
            sorter.insert(r);
        }
        some_list_out_of_turn = some_list_out_of_turn || !plain.order_is_sorted();
        ASSERT_EQ(Ids(sorter.order().begin(), sorter.order().end()), plain.order) << count << " records";
        for (std::int32_t i = 0; i < count; ++i) {
            const SortRecord& r = plain.records[static_cast<std::size_t>(i)];
            ASSERT_EQ(sorter.record(i).dependencies, r.dependencies) << "record " << i << " of " << count;
            ASSERT_EQ(sorter.record(i).occluded, r.occluded) << "record " << i << " of " << count;
        }
    }
    EXPECT_TRUE(some_list_out_of_turn);
}

TEST(ItemSorter, WalkMatchesThePlainWalkWithOutlinesFarOut) {
    // Crowded sprites whose outlines lie far out, some towards one side and some towards the other
    // (as a caller's extra sprites may have them), so that the differences of two outlines need more
    // than 32 bits; among records whose outlines are near.
    ItemSorter sorter;
    std::mt19937 random(9);
    for (int scene = 0; scene < 4; ++scene) {
        PlainSorter plain;
        sorter.clear();
        for (std::int32_t i = 0; i < 250; ++i) {
            SortRecord r = box_record(
                static_cast<std::int32_t>(random() % 64) * 8, static_cast<std::int32_t>(random() % 64) * 8,
                static_cast<std::int32_t>(random() % 4) * 8, 32 * static_cast<std::int32_t>(random() % 4),
                32 * static_cast<std::int32_t>(random() % 4), 8 * static_cast<std::int32_t>(random() % 5));
            const std::int32_t far[] = {0, 0, (1 << 30) + 7, -(1 << 30) - 5};
            const std::int32_t dx = far[random() % 4], dy = far[random() % 4];
            for (std::int32_t* x : {&r.sxleft, &r.sxright, &r.sxtop, &r.sxbot}) *x += dx;
            for (std::int32_t* y : {&r.sytop, &r.sybot}) *y += dy;
            r.occludes = random() % 4 == 0;
            plain.insert(r);
            sorter.insert(r);
        }
        ASSERT_EQ(Ids(sorter.order().begin(), sorter.order().end()), plain.order) << scene;
        for (std::int32_t i = 0; i < 250; ++i) {
            ASSERT_EQ(sorter.record(i).dependencies, plain.records[static_cast<std::size_t>(i)].dependencies)
                << scene << " record " << i;
            ASSERT_EQ(sorter.record(i).occluded, plain.records[static_cast<std::size_t>(i)].occluded);
        }
    }
}

// The sorter's state after its inserts and a paint: order, then per record its dependencies, whether
// it is occluded and its paint number.
std::vector<Ids> sorted_state(ItemSorter& sorter) {
    std::vector<Ids> state{Ids(sorter.order().begin(), sorter.order().end()), paint_order(sorter)};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(sorter.size()); ++i) {
        const SortRecord& r = sorter.record(i);
        state.push_back(r.dependencies);
        state.push_back({r.occluded ? 1 : 0, r.paint_number});
    }
    return state;
}

TEST(ItemSorter, AStillViewTakesOverTheLastRendersLinks) {
    std::mt19937 random(3);
    std::vector<SortRecord> scene;
    for (int i = 0; i < 300; ++i) {
        SortRecord r = box_record(
            static_cast<std::int32_t>(random() % 48) * 8, static_cast<std::int32_t>(random() % 48) * 8,
            static_cast<std::int32_t>(random() % 3) * 8, 32 * static_cast<std::int32_t>(random() % 4),
            32 * static_cast<std::int32_t>(random() % 4), 8 * static_cast<std::int32_t>(random() % 4));
        r.occludes = random() % 4 == 0;
        r.objid = static_cast<std::uint16_t>(i + 1);
        scene.push_back(r);
    }
    // What a fresh sorter makes of `records`.
    const auto fresh = [](const std::vector<SortRecord>& records) {
        ItemSorter sorter;
        for (const SortRecord& r : records) sorter.insert(r);
        return sorted_state(sorter);
    };
    std::vector<SortRecord> moved = scene;
    moved[150].sx0 -= 1;
    std::vector<SortRecord> last_moved = scene;
    last_moved.back().frame = 3;
    std::vector<SortRecord> fewer(scene.begin(), scene.end() - 1);
    std::vector<SortRecord> more = scene;
    more.push_back(scene[7]);

    // One sorter for a run of renders, each compared with a fresh sorter: the same scene again, one
    // record changed in the middle or at the end, one record fewer or more, the same again.
    ItemSorter sorter;
    for (const std::vector<SortRecord>* records :
         {&scene, &scene, &moved, &moved, &last_moved, &scene, &fewer, &scene, &more, &more}) {
        sorter.clear();
        for (const SortRecord& r : *records) sorter.insert(r);
        ASSERT_EQ(sorted_state(sorter), fresh(*records));
    }

    // Looked at halfway through a still render: what has been given so far, linked.
    sorter.clear();
    for (std::size_t i = 0; i < 100; ++i) sorter.insert(more[i]);
    const std::vector<SortRecord> first_hundred(more.begin(), more.begin() + 100);
    EXPECT_EQ(sorted_state(sorter), fresh(first_hundred));
    // A render that gave only some of the records and was never looked at leaves nothing to take over.
    const std::vector<SortRecord> first_fifty(more.begin(), more.begin() + 50);
    sorter.clear();
    for (const SortRecord& r : first_fifty) sorter.insert(r);
    sorter.clear();
    for (const SortRecord& r : first_fifty) sorter.insert(r);
    EXPECT_EQ(sorted_state(sorter), fresh(first_fifty));

    // A dependency added from outside is not the walk's: the next render links anew.
    sorter.clear();
    for (const SortRecord& r : scene) sorter.insert(r);
    sorter.add_dependency(0, 299);
    sorter.clear();
    for (const SortRecord& r : scene) sorter.insert(r);
    EXPECT_EQ(sorted_state(sorter), fresh(scene));
}

// A record of a scene and its screen x, by which a window that moves along the scene shows it.
struct Placed {
    SortRecord record;
    std::int32_t screen_x;
};

// The records of `placed` seen through a window from screen x `left`, `width` wide, camera-relative;
// record 50 shows frame `frame`.
std::vector<SortRecord> window_view(const std::vector<Placed>& placed, std::int32_t left, std::int32_t width,
                                    std::int32_t frame) {
    std::vector<SortRecord> records;
    for (const Placed& p : placed) {
        if (p.screen_x < left || p.screen_x >= left + width) continue;
        SortRecord r = p.record;
        for (std::int32_t* x : {&r.sxleft, &r.sxright, &r.sxtop, &r.sxbot, &r.sx0, &r.sx1}) *x -= left;
        if (r.objid == 50) r.frame = static_cast<std::uint16_t>(frame);
        records.push_back(r);
    }
    return records;
}

// Forty renders of a window `width` wide that moves along `placed`, `stride` pixels on and then twice
// two back, each held to a fresh sorter's of the same records; answers how many took the last render's
// links over.
std::int32_t moved_renders_taken_over(const std::vector<Placed>& placed, std::int32_t width,
                                      const std::string& scene, std::int32_t stride = 5) {
    const auto fresh = [](const std::vector<SortRecord>& records) {
        ItemSorter sorter;
        for (const SortRecord& r : records) sorter.insert(r);
        return sorted_state(sorter);
    };
    ItemSorter sorter;
    std::int32_t left = 0, taken_over = 0;
    for (std::int32_t frame = 0; frame < 40; ++frame) {
        const std::int32_t step = frame % 3 == 0 ? stride : -2;
        sorter.clear(left - (left + step), 0);
        left += step;
        std::vector<SortRecord> records = window_view(placed, left, width, frame / 4);
        // Now and then one record moves on the screen of its own.
        if (frame % 5 == 4 && records.size() > 10) records[records.size() / 2].sybot += 1;
        for (const SortRecord& r : records) sorter.insert(r);
        const std::vector<Ids> got = sorted_state(sorter), want = fresh(records);
        EXPECT_EQ(got, want) << "frame " << frame << " " << scene;
        if (got != want) break;
        taken_over += sorter.links_taken_over() ? 1 : 0;
    }
    return taken_over;
}

// A scene in a strip of 400 boxes, each under a key of its own (its object id), a quarter of them
// occluders when `occluders`; `change` (may be empty) alters each record before it is placed.
std::vector<Placed> strip_scene(std::mt19937& random, bool occluders,
                                const std::function<void(SortRecord&)>& change = {}) {
    std::vector<Placed> placed;
    for (std::uint16_t id = 1; id <= 400; ++id) {
        const std::int32_t x = static_cast<std::int32_t>(random() % 160) * 8;
        const std::int32_t y = static_cast<std::int32_t>(random() % 24) * 8;
        SortRecord r = box_record(x, y, static_cast<std::int32_t>(random() % 3) * 8,
                                  32 * static_cast<std::int32_t>(random() % 3),
                                  32 * static_cast<std::int32_t>(random() % 3),
                                  8 * static_cast<std::int32_t>(random() % 4));
        r.occludes = occluders && random() % 4 == 0;
        r.key = r.objid = id;
        const std::int32_t screen_x = r.sxbot;
        if (change) change(r);
        placed.push_back({r, screen_x});
    }
    return placed;
}

TEST(ItemSorter, AMovedViewTakesOverTheLinksOfTheRecordsThatStay) {
    // A scene in a strip seen through a window that moves along it a few pixels a render: records
    // enter at one edge and leave at the other, one changes its frame, one moves; some hide others.
    // Every render equals a fresh sorter's, and takes the last render's links over.
    std::mt19937 random(2);
    for (const bool occluders : {false, true}) {
        const std::string name = occluders ? "hiding" : "plain";
        EXPECT_GE(moved_renders_taken_over(strip_scene(random, occluders), 120, name), 30) << name;
    }
}

TEST(ItemSorter, AMovedViewMeetsRecordsWhoseCellsWrapAround) {
    // Three clusters of the strip a whole screen grid apart, 2048 pixels, so that their records share
    // the grid's cells, and boxes wider than the grid: the records that enter and leave at the edges
    // of a wide view meet the right ones among them all.
    std::mt19937 random(4);
    std::vector<Placed> placed;
    for (std::uint16_t id = 1; id <= 300; ++id) {
        const bool wide = id % 50 == 0;
        const std::int32_t x = static_cast<std::int32_t>(random() % 160) * 8 + (id % 3) * 8192;
        const std::int32_t y = static_cast<std::int32_t>(random() % 24) * 8;
        SortRecord r = box_record(x, y, static_cast<std::int32_t>(random() % 3) * 8,
                                  wide ? 32 * 300 : 32 * static_cast<std::int32_t>(random() % 3),
                                  32 * static_cast<std::int32_t>(random() % 3),
                                  8 * static_cast<std::int32_t>(random() % 4));
        r.occludes = !wide && random() % 4 == 0;
        r.key = r.objid = id;
        placed.push_back({r, r.sxbot});
    }
    EXPECT_GE(moved_renders_taken_over(placed, 4400, "clusters"), 30);
}

TEST(ItemSorter, AMovedViewMeetsRecordsOfEveryReach) {
    // Sprite rectangles taller than most, empty or turned inside out, and records far above or below
    // the screen among ordinary ones: the records that enter and leave meet the right ones of each.
    std::mt19937 random(5);
    const std::vector<Placed> placed = strip_scene(random, true, [](SortRecord& r) {
        switch (r.objid % 8) {
            case 1: r.sy0 -= 300; break;             // tall
            case 2: r.sx1 = r.sx0; break;            // empty
            case 3: std::swap(r.sx0, r.sx1); break;  // inside out
            case 4:
            case 5: {
                const std::int32_t far = r.objid % 8 == 4 ? (1 << 29) : -(1 << 29);
                for (std::int32_t* v : {&r.sytop, &r.sybot, &r.sy0, &r.sy1}) *v += far;
                break;
            }
            default: break;
        }
    });
    // A narrow window that a few records enter a render, and a wide one that many enter at once.
    EXPECT_GE(moved_renders_taken_over(placed, 120, "reach"), 30);
    EXPECT_GE(moved_renders_taken_over(placed, 240, "reach, wide", 30), 30);
}

}  // namespace
}  // namespace vr
