// A frozen, cell-indexed copy of the items round a mover must answer every fit-and-support scan as
// the items themselves do: the same fit, support, top, blocker and supporting item, at cell and chunk
// edges, for items wider than a cell or reaching across a chunk, and for the mover's own box.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "kit/item_intrinsic_fixture.h"
#include "kit/world_fixture.h"
#include "world/frozen_scans.h"

namespace vr {
namespace {

constexpr std::uint8_t solid = 0x02;
constexpr std::uint8_t land = 0x08;

constexpr std::uint16_t walker = 50;      // solid, 64 x 64 x 40
constexpr std::uint16_t tile = 51;        // solid land, 128 x 128
constexpr std::uint16_t crate = 52;       // solid land, 32 x 32 x 8
constexpr std::uint16_t post = 53;        // solid, 32 x 32 x 64
constexpr std::uint16_t long_slab = 54;   // solid land, 480 x 64 x 8: crosses cells and chunks
constexpr std::uint16_t loose = 55;       // no flags a scan reads
constexpr std::uint16_t npc = 20;

// Chunks are 512 across: the scene straddles the corner of four of them.
constexpr std::int32_t corner = 2048;

std::string describe(const SurfaceInfo& s) {
    std::ostringstream out;
    out << "free " << s.free << " supported " << s.supported << " top " << s.top << " blocker " << s.blocker
        << " support " << s.support;
    return out.str();
}

TEST(ScanSnapshot, AnswersEveryScanAsTheItemsDo) {
    kit::TestWorld t;
    World& w = *t.world;
    t.set_shape(walker, solid, 0, 2, 2, 5);
    t.set_shape(tile, solid | land, 0, 4, 4, 0);
    t.set_shape(crate, solid | land, 0, 1, 1, 1);
    t.set_shape(post, solid, 0, 1, 1, 8);
    t.set_shape(long_slab, solid | land, 0, 15, 2, 1);
    t.set_shape(loose, 0, 0, 1, 1, 0);
    for (std::int32_t y = corner - 512; y <= corner + 512; y += 128)
        for (std::int32_t x = corner - 512; x <= corner + 512; x += 128) t.place(tile, x, y, 0);
    // On cell edges (multiples of 64), one unit off them, stacked, and across the chunk corner.
    t.place(crate, corner, corner, 0);
    t.place(crate, corner + 64, corner + 1, 8);
    t.place(crate, corner + 63, corner - 64, 0);
    t.place(crate, corner + 63, corner - 64, 8);
    t.place(post, corner - 128, corner + 128, 0);
    t.place(post, corner + 1, corner - 1, 16);
    t.place(long_slab, corner + 200, corner + 96, 0);  // reaches from chunk 4 back into chunk 3
    t.place(long_slab, corner - 20, corner - 200, 8);
    t.place(loose, corner + 32, corner + 32, 0);
    std::mt19937 rng(9);
    for (int i = 0; i < 60; ++i)
        t.place(i % 4 ? crate : post, corner - 300 + static_cast<std::int32_t>(rng() % 600),
                corner - 300 + static_cast<std::int32_t>(rng() % 600), 8 * static_cast<std::int32_t>(rng() % 3));
    t.add_actor(npc, walker, corner - 160, corner + 40, 0);
    const ItemBox start{corner - 160, corner + 40, 0, 64, 64, 40};

    struct Box {
        std::int32_t dx, dy, dz;
        const ItemBox* current;
    };
    const Box boxes[] = {{64, 64, 40, nullptr}, {64, 64, 40, &start}, {32, 32, 8, nullptr}, {0, 0, 0, nullptr}};
    std::vector<SurfaceInfo> live;
    const auto scan_all = [&](std::vector<SurfaceInfo>& out) {
        for (const Box& b : boxes)
            for (std::int32_t z : {0, 8, 16, 24})
                for (std::int32_t y = corner - 360; y <= corner + 360; y += 13)
                    for (std::int32_t x = corner - 360; x <= corner + 360; x += 11)
                        out.push_back(w.collision.surface_scan(x, y, z, b.dx, b.dy, b.dz, solid, npc, b.current));
    };
    scan_all(live);
    std::vector<SurfaceInfo> frozen;
    {
        const FrozenScans scope(w.collision, npc, chunk_window(corner - 600, corner + 600, corner - 600, corner + 600));
        scan_all(frozen);
    }
    ASSERT_EQ(live.size(), frozen.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (describe(live[i]) == describe(frozen[i])) continue;
        if (++differ <= 5) ADD_FAILURE() << "scan " << i << ": live " << describe(live[i]) << ", frozen "
                                         << describe(frozen[i]);
    }
    EXPECT_EQ(differ, 0u);
    // The scene is busy enough to mean something: blocked, stood on and open scans all occur.
    std::size_t blocked = 0, raised = 0;
    for (const SurfaceInfo& s : live) {
        blocked += !s.free;
        raised += s.supported && s.top > 0;
    }
    EXPECT_GT(blocked, live.size() / 20);
    EXPECT_GT(raised, live.size() / 50);
}

TEST(ScanSnapshot, OtherMoversAndScansOutsideTheWindowReadTheItems) {
    kit::TestWorld t;
    World& w = *t.world;
    t.set_shape(walker, solid, 0, 2, 2, 5);
    t.set_shape(crate, solid | land, 0, 1, 1, 1);
    t.add_actor(npc, walker, corner, corner, 0);
    const FrozenScans scope(w.collision, npc, chunk_window(corner - 100, corner + 100, corner - 100, corner + 100));
    // Placed after the freeze: only scans that read the items see it.
    t.place(crate, corner + 3000, corner, 0);
    t.place(crate, corner + 40, corner, 0);
    EXPECT_FALSE(w.collision.surface_scan(corner + 3000, corner, 0, 32, 32, 8, solid, npc).free) << "outside the window";
    EXPECT_FALSE(w.collision.surface_scan(corner + 40, corner, 0, 32, 32, 8, solid, 0).free) << "another mover";
    EXPECT_TRUE(w.collision.surface_scan(corner + 40, corner, 0, 32, 32, 8, solid, npc).free) << "the frozen copy";
}

// The map keeps, per chunk, the ids a scan may have to look at, and updates them as items come and
// go. Whatever changes the world, the kept list must be the one taken afresh from the chunk: every
// character and every item whose shape has a bit the scans read, in the chunk's order.
TEST(ScanSnapshot, KeptCandidatesFollowEveryChange) {
    test::IntrinsicWorld t;
    World& w = *t.world;
    t.set_shape(walker, solid, 0, 2, 2, 5);
    t.set_shape(crate, solid | land, 0, 1, 1, 1);
    t.set_shape(post, solid, 0, 1, 1, 8);
    t.set_shape(loose, 0, 0, 1, 1, 0);
    t.set_shape(tile, solid | land, 0, 4, 4, 0);
    constexpr std::uint16_t chest = 56;
    t.set_shape(chest, solid, 0x60, 1, 1, 2);  // a container
    const std::int32_t c0 = corner / CurrentMap::chunk_size - 1, c1 = c0 + 2;
    const auto expect_fresh = [&](const char* after) {
        for (std::int32_t cy = c0; cy <= c1; ++cy)
            for (std::int32_t cx = c0; cx <= c1; ++cx) {
                std::vector<std::uint16_t> fresh;
                for (std::uint16_t id : w.map.chunk(cx, cy)) {
                    const Item* item = w.objects.find(id);
                    if (!item) continue;
                    const TypeFlagRecord& f = t.data.type_flags.lookup(item->shape);
                    if (id <= ObjectTable::last_actor_id || (scan_flag_word(f.bytes[0], f.bytes[1]) & scan_flag_bits))
                        fresh.push_back(id);
                }
                EXPECT_EQ(w.map.scan_candidates(cx, cy), fresh) << "after " << after << ", chunk " << cx << "," << cy;
            }
    };
    std::vector<std::uint16_t> crates, pebbles;
    std::mt19937 rng(4);
    const auto anywhere = [&] { return corner - 400 + static_cast<std::int32_t>(rng() % 800); };
    for (int i = 0; i < 30; ++i) {
        crates.push_back(t.place(i % 3 ? crate : post, anywhere(), anywhere(), 0));
        pebbles.push_back(t.place(loose, anywhere(), anywhere(), 0));
    }
    t.add_actor(npc, loose, corner - 50, corner - 50, 0);  // a character of any shape counts
    expect_fresh("placing");
    // Once taken, the lists are kept and changed in place from here on.
    for (int i = 0; i < 10; ++i) w.move_item(crates[static_cast<std::size_t>(i)], anywhere(), anywhere(), 0, false);
    w.move_item(crates[10], corner - 20, corner - 20, 0, false);  // to the front of its chunk
    w.move_item(npc, corner + 60, corner + 70, 0, false);
    w.move_item(pebbles[0], corner + 5, corner + 5, 0, false);
    expect_fresh("moves within and across chunks");
    const std::uint16_t box = t.place(chest, corner + 100, corner + 100, 0);
    ASSERT_TRUE(w.move_to_container(crates[11], box, false, false));
    w.destroy_item(crates[12]);
    w.destroy_item(pebbles[1]);
    t.place(crate, corner - 3, corner + 3, 0);
    expect_fresh("containing, destroying and creating");
    // A script changes shapes in place: a loose thing becomes a post, a crate a loose thing.
    t.call_on(0x0E, pebbles[2], post);
    t.call_on(0x0E, crates[13], loose);
    expect_fresh("shape changes by script");
    w.move_item(crates[13], anywhere(), anywhere(), 0, false);
    w.move_item(pebbles[2], anywhere(), anywhere(), 0, false);
    expect_fresh("moving the changed items");
    // Fields a scan reads from the items themselves change nothing in the lists, and a frozen copy
    // taken afterwards sees them.
    const std::uint16_t hidden = crates[14];
    w.objects.find(hidden)->ext_flags |= item_ext_flag::sprite;
    const std::uint16_t shifted = crates[15];
    Item& s = *w.objects.find(shifted);
    s.x = corner + 200;
    s.y = corner + 200;
    expect_fresh("fields written in place");
    {
        const FrozenScans scope(w.collision, npc, chunk_window(corner - 600, corner + 600, corner - 600, corner + 600));
        const ItemBox hb = w.collision.item_box(hidden);
        EXPECT_TRUE(w.collision.surface_scan(hb.x, hb.y, 0, 32, 32, 8, solid, npc).free) << "a sprite never blocks";
        EXPECT_FALSE(w.collision.surface_scan(corner + 200, corner + 200, 0, 32, 32, 8, solid, npc).free)
            << "the shifted crate blocks where it is now";
    }
    // A chunk taken whole is unlisted as item by item, and its items list again as before.
    const std::int32_t taken =
        (corner / CurrentMap::chunk_size) * CurrentMap::chunks_per_side + corner / CurrentMap::chunk_size;
    std::vector<std::uint16_t> ids{7};
    const std::vector<std::uint16_t> listed = w.map.chunks[static_cast<std::size_t>(taken)];
    ASSERT_GT(listed.size(), 2u);
    w.map.take_chunk(taken, ids);
    std::vector<std::uint16_t> want{7};
    want.insert(want.end(), listed.begin(), listed.end());
    EXPECT_EQ(ids, want) << "appended in list order";
    for (std::uint16_t id : listed) EXPECT_EQ(w.objects.find(id)->grid_cell, -1) << id;
    expect_fresh("taking a chunk whole");
    for (std::uint16_t id : listed) w.map.list_item(id, false);
    EXPECT_EQ(w.map.chunks[static_cast<std::size_t>(taken)], listed);
    expect_fresh("listing the taken items again");
    w.map.clear(0);
    expect_fresh("emptying the map");
}

}  // namespace
}  // namespace vr
