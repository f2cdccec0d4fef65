// The fit-and-support scan, the box sweep and the moves, throws and lifts built on them, over a small
// placed map.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "gamedata/fix_switches.h"
#include "kit/usecode_assembler.h"
#include "kit/world_fixture.h"
#include "party/party.h"

namespace vr {
namespace {

// Type-flag byte 0 bits.
constexpr std::uint8_t solid = 0x02;
constexpr std::uint8_t land = 0x08;
constexpr std::uint8_t fixed = 0x01;
constexpr std::uint8_t roof_bit = 0x04;  // byte 1

constexpr std::uint16_t wall = 40;        // solid, 64 x 64 x 32
constexpr std::uint16_t floor_tile = 41;  // solid land, 128 x 128 x 8
constexpr std::uint16_t crate = 42;       // solid, 32 x 32 x 16, weighs 5
constexpr std::uint16_t roof = 43;        // roof, 128 x 128 x 8
constexpr std::uint16_t rug = 44;         // nothing blocks on it: 64 x 64 x 8, land only
constexpr std::uint16_t mover = 45;       // solid, 32 x 32 x 8, weighs 1
constexpr std::uint16_t bag = 46;         // a container
constexpr std::uint16_t pillar = 47;      // solid and fixed, weighs 5

// A new fixture is built for each test, so items, actors and world settings do not carry over from
// one to the next. w is bound from t.world and therefore has to be declared after t.
struct Collision : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;

    // After the two flag bytes come the footprint in steps of 32 and the height in steps of 8; the
    // last argument, where given, is the weight. Crate, mover, bag and pillar have one. The rug is
    // left without, and the falling test relies on that.
    void SetUp() override {
        t.set_shape(wall, solid, 0, 2, 2, 4);
        t.set_shape(floor_tile, solid | land, 0, 4, 4, 1);
        t.set_shape(crate, solid, 0, 1, 1, 2, 0, 5);
        t.set_shape(roof, 0, roof_bit, 4, 4, 1);
        t.set_shape(rug, land, 0, 2, 2, 1);
        t.set_shape(mover, solid, 0, 1, 1, 1, 0, 1);
        t.set_shape(bag, 0, 0x60, 1, 1, 1, 0, 1);
        t.set_shape(pillar, solid | fixed, 0, 1, 1, 2, 0, 5);
    }
    // Dereferences the lookup, so the id has to belong to an existing item.
    Item& item(std::uint16_t id) { return *w.objects.find(id); }
    WorldPoint at(std::uint16_t id) { return {item(id).x, item(id).y, item(id).z}; }
};

// The expected windows fit chunks of 512 units, numbered 0 to 63, with one more chunk on each
// side: 1000 / 512 is 1 and 1100 / 512 is 2, widened to 0 and 3. Both ends are then held to the
// grid, so 40000, which would be chunk 78, gives 63.
TEST(ChunkWindow, OneChunkAroundTheBoxWithinTheGrid) {
    const struct {
        std::int32_t xlo, xhi, ylo, yhi;
        ChunkWindow want;
    } cases[] = {
        {1000, 1100, 1000, 1100, {0, 3, 0, 3}},
        {-100, -50, 0, 600, {0, 0, 0, 2}},  // a negative largest x still reaches chunk 0
        {32000, 40000, 0, 0, {61, 63, 0, 1}},
    };
    for (const auto& c : cases) {
        // For a largest x of -50 the division has to round down to chunk -1, which the extra chunk
        // turns into 0; rounding toward zero would end at 1.
        const ChunkWindow got = chunk_window(c.xlo, c.xhi, c.ylo, c.yhi);
        EXPECT_EQ(got.cx0, c.want.cx0) << c.xlo;
        EXPECT_EQ(got.cx1, c.want.cx1) << c.xlo;
        EXPECT_EQ(got.cy0, c.want.cy0) << c.xlo;
        EXPECT_EQ(got.cy1, c.want.cy1) << c.xlo;
    }
}

TEST_F(Collision, SurfaceScanFindsBlockersAndSupport) {
    const std::uint16_t ground = t.place(floor_tile, 2128, 2128, 0);  // 2000..2128, top 8
    const std::uint16_t above = t.place(crate, 2090, 2090, 16);       // bottom 16, over the ground
    t.place(crate, 3032, 3032, 0);                                    // 3000..3032, top 16
    const std::uint16_t ceiling = t.place(roof, 4128, 4128, 40);      // top 48
    const std::uint16_t effect = t.place(wall, 6064, 6064, 0);
    item(effect).ext_flags |= item_ext_flag::sprite;

    const ItemBox standing{2090, 2090, 0, 32, 32, 8};  // wholly below it
    const ItemBox inside{2090, 2090, 12, 32, 32, 8};   // overlapping the crate already
    // clang-format off
    const struct {
        const char* what;
        std::int32_t x, y, z, dx, dy, dz;
        std::uint16_t flags;
        // The mover's own id, left out of the scan. Id 1 is the Avatar: with noclip on, the crate
        // does not block id 1 but still blocks id 7, and the ground is found as support for both.
        std::uint16_t skip;
        // The box the mover holds now, or null if that plays no part. From z 12 to 20 it overlaps
        // the crate's 16 to 32 already and may go on; from z 0 to 8 it does not, so the same
        // target is refused.
        const ItemBox* current;
        bool noclip;
        // In the corner row the mover covers x 3016 to 3080 and the crate ends at 3032, short of
        // the mover's middle at 3048. The crate's top of 16 is reported, but it does not support
        // the box and is not named.
        SurfaceInfo want;
    } cases[] = {
        {"nothing under z 0", 5000, 5000, 0, 32, 32, 8, solid, 0, nullptr, false, {true, true, -1000, 0, 0}},
        {"on the ground's top, the crate's bottom at its top", 2080, 2080, 8, 32, 32, 8, solid, 0, nullptr, false, {true, true, 8, 0, ground}},
        {"into the crate", 2090, 2090, 10, 32, 32, 8, solid, 0, nullptr, false, {false, false, 8, above, ground}},
        {"a mover that is not solid", 2090, 2090, 10, 32, 32, 8, 0, 0, nullptr, false, {true, false, 8, 0, ground}},
        {"already in the crate", 2090, 2090, 10, 32, 32, 8, solid, 0, &inside, false, {true, false, 8, 0, ground}},
        {"coming from below it", 2090, 2090, 10, 32, 32, 8, solid, 0, &standing, false, {false, false, 8, above, ground}},
        {"the Avatar in no-clip", 2090, 2090, 10, 32, 32, 8, solid, 1, nullptr, true, {true, false, 8, 0, ground}},
        {"no-clip is the Avatar's only", 2090, 2090, 10, 32, 32, 8, solid, 7, nullptr, true, {false, false, 8, above, ground}},
        {"on a corner of a crate", 3080, 3080, 16, 64, 64, 8, solid, 0, nullptr, false, {true, false, 16, 0, 0}},
        {"on a roof", 4080, 4080, 48, 32, 32, 8, solid, 0, nullptr, false, {true, true, 48, 0, ceiling}},
        {"in a sprite effect", 6050, 6050, 0, 32, 32, 8, solid, 0, nullptr, false, {true, true, -1000, 0, 0}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Written for each row, so that no-clip does not leak into the next one.
        w.noclip = c.noclip;
        const SurfaceInfo got = w.collision.surface_scan(c.x, c.y, c.z, c.dx, c.dy, c.dz, c.flags, c.skip, c.current);
        EXPECT_EQ(got.free, c.want.free) << c.what;
        EXPECT_EQ(got.supported, c.want.supported) << c.what;
        EXPECT_EQ(got.top, c.want.top) << c.what;
        EXPECT_EQ(got.blocker, c.want.blocker) << c.what;
        EXPECT_EQ(got.support, c.want.support) << c.what;
    }
    // The fitted crate would cover z 10 to 26 and meet the placed one at 16. Naming the placed one
    // in the last argument leaves it out, and the same spot is free.
    EXPECT_FALSE(w.collision.shape_fits_at(crate, 2090, 2090, 10, 0).free);
    EXPECT_TRUE(w.collision.shape_fits_at(crate, 2090, 2090, 10, above).free);
}

TEST_F(Collision, HeldOpenDoorsAndPartyMembersLetMoversThrough) {
    constexpr std::uint16_t door = 48;
    t.set_shape(door, solid, 0, 2, 1, 4);
    kit::UsecodeFileDesc desc;
    // The class number is the shape number, so this name is what makes shape 48 a door here; its
    // shape flags just make it solid.
    desc.classes[door].name = "WOODDOOR";
    // Fatal on failure: without the class the first row would fail for a reason that has nothing
    // to do with collision.
    ASSERT_TRUE(t.data.usecode.open(kit::usecode_bytes(desc)));
    const std::uint16_t id = t.place(door, 1064, 1032, 0);
    std::vector<SweepHit> hits;
    const struct {
        std::uint16_t quality;
        bool responsive, assist, passes;
    } cases[] = {{0x100, true, true, true},
                 {0, true, true, false},
                 {0x100, false, true, false},
                 {0x100, true, false, false}};
    // One door serves all rows, so each pass rewrites its quality and both settings. The mark
    // 0x100 has to meet both settings switched on before the door gives way.
    for (const auto& c : cases) {
        item(id).quality = c.quality;
        w.controls_responsive = c.responsive;
        w.movement_assist = c.assist;
        EXPECT_EQ(w.collision.surface_scan(1040, 1020, 0, 32, 32, 8, solid, 0).free, c.passes)
            << c.quality << c.responsive << c.assist;
        // The path from x 900 to 1100 crosses the door's 1000 to 1064. Sweep and scan have to
        // agree, or a place that counts as free could not be walked to.
        w.collision.sweep_box({900, 1020, 0, 32, 32, 8}, 1100, 1020, 0, solid, 0, true, hits);
        EXPECT_EQ(hits.empty(), c.passes) << c.quality << c.responsive << c.assist;
    }
    // A companion does not block the Avatar while the party is on; a stranger does.
    t.add_actor(1, mover, 3000, 3000, 0);
    // Covers x 3008 to 3040, exactly the place asked about below. The Avatar's own box ends at
    // 3000 and is left out as the mover.
    t.add_actor(5, crate, 3040, 3000, 0);
    EXPECT_FALSE(w.collision.surface_scan(3040, 3000, 0, 32, 32, 8, solid, 1).free);
    w.party->enabled = true;
    w.party->members.push_back(5);
    EXPECT_TRUE(w.collision.surface_scan(3040, 3000, 0, 32, 32, 8, solid, 1).free);
    // Id 9 is not the Avatar, so the companion still blocks it with the party on.
    EXPECT_FALSE(w.collision.surface_scan(3040, 3000, 0, 32, 32, 8, solid, 9).free);
}

// The contacts a 32 x 32 x 8 box makes, with their times in 1/16384 of the move and where the box stops.
TEST_F(Collision, SweepReportsContactsWithTheirTimes) {
    const std::uint16_t near_wall = t.place(wall, 1114, 1016, 0);  // 1050..1114 by 952..1016, z 0..32
    const std::uint16_t far_wall = t.place(wall, 1364, 1016, 0);   // 1300..1364
    const std::uint16_t ground = t.place(floor_tile, 2128, 2128, 0);
    const std::uint16_t mat = t.place(rug, 1214, 1016, 0);  // 1150..1214, not solid
    struct Want {
        std::uint16_t id;
        // end_time is when the box has left the item again, or 16384 if it has not done so by the
        // end. On the way from x 1000 to 1400 the low edge, 968, has 146 units to go to pass the
        // near wall's 1114: 146 / 400 x 16384 is 5980. The hit came after 50 units, at 2048. A
        // hit_time of -1 marks an overlap at the start.
        std::int32_t hit_time, end_time;
        // touching is 1 where the move ends face to face, as at x 1050 or z 8. floor is 1 for the
        // ground met from above, and blocking is 0 for the mat, which is not solid. dirs is 1 for
        // x and 4 for z; the row that starts one unit inside the wall has 7.
        int touching, floor, blocking, dirs;
    };
    // clang-format off
    const struct {
        const char* what;
        ItemBox start;
        WorldPoint end;
        std::uint16_t skip;
        // Lets id 1 through the wall but keeps the contact with the floor below, so that no-clip
        // does not drop the Avatar through the ground.
        bool noclip;
        // With false the mat is listed too, at its time of 6144 between the two walls; with true
        // it is left out and the entries of the walls stay the same.
        bool blocking_only;
        // Empty for the deep start: the box covers x 1048 to 1080, 30 units into the wall, and is
        // not held there, while an overlap of a single unit is still reported.
        std::vector<Want> want;
        // Coming from 1200, 8847 parts of 100 units are just under 54, and the box has to end at
        // 1146, flush with the wall's 1114. Rows without hits leave this at its default, as it is
        // not compared.
        WorldPoint stop;  // sweep_point at the first hit
    } cases[] = {
        {"into the wall", {1000, 1000, 0, 32, 32, 8}, {1100, 1000, 0}, 0, false, true, {{near_wall, 8192, 16384, 0, 0, 1, 1}}, {1050, 1000, 0}},
        {"up to its face", {1000, 1000, 0, 32, 32, 8}, {1050, 1000, 0}, 0, false, true, {{near_wall, 16384, 16384, 1, 0, 1, 1}}, {1050, 1000, 0}},
        {"into it from the other side", {1200, 1000, 0, 32, 32, 8}, {1100, 1000, 0}, 0, false, true, {{near_wall, 8847, 16384, 0, 0, 1, 1}}, {1146, 1000, 0}},
        {"in it by one unit", {1051, 1000, 0, 32, 32, 8}, {1051, 1000, 0}, 0, false, true, {{near_wall, -1, 16384, 0, 0, 1, 7}}, {1051, 1000, 0}},
        {"deep inside it", {1080, 1000, 0, 32, 32, 8}, {1080, 1000, 0}, 0, false, true, {}, {}},
        {"past its corner", {1000, 1000, 0, 32, 32, 8}, {1100, 1100, 0}, 0, false, true, {}, {}},
        {"both walls and the mat, in time order", {1000, 1000, 0, 32, 32, 8}, {1400, 1000, 0}, 0, false, false,
         {{near_wall, 2048, 5980, 0, 0, 1, 1}, {mat, 6144, 10076, 0, 0, 0, 1}, {far_wall, 12288, 16220, 0, 0, 1, 1}}, {1050, 1000, 0}},
        {"only what blocks", {1000, 1000, 0, 32, 32, 8}, {1400, 1000, 0}, 0, false, true,
         {{near_wall, 2048, 5980, 0, 0, 1, 1}, {far_wall, 12288, 16220, 0, 0, 1, 1}}, {1050, 1000, 0}},
        {"landing on the floor", {2050, 2050, 20, 32, 32, 8}, {2050, 2050, 8}, 0, false, true, {{ground, 16384, 16384, 1, 1, 1, 4}}, {2050, 2050, 8}},
        {"the Avatar in no-clip", {1000, 1000, 0, 32, 32, 8}, {1100, 1000, 0}, 1, true, true, {}, {}},
        {"no-clip keeps what lies below", {2050, 2050, 20, 32, 32, 8}, {2050, 2050, 8}, 1, true, true, {{ground, 16384, 16384, 1, 1, 1, 4}}, {2050, 2050, 8}},
    };
    // clang-format on
    std::vector<SweepHit> hits;
    for (const auto& c : cases) {
        w.noclip = c.noclip;
        w.collision.sweep_box(c.start, c.end.x, c.end.y, c.end.z, solid, c.skip, c.blocking_only, hits);
        // Fatal on a mismatch, because c.want is indexed by the positions in hits.
        ASSERT_EQ(hits.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].objid, c.want[i].id) << c.what << " " << i;
            EXPECT_EQ(hits[i].hit_time, c.want[i].hit_time) << c.what << " " << i;
            EXPECT_EQ(hits[i].end_time, c.want[i].end_time) << c.what << " " << i;
            EXPECT_EQ(hits[i].touching, c.want[i].touching) << c.what << " " << i;
            EXPECT_EQ(hits[i].floor, c.want[i].floor) << c.what << " " << i;
            EXPECT_EQ(hits[i].blocking, c.want[i].blocking) << c.what << " " << i;
            EXPECT_EQ(hits[i].dirs, c.want[i].dirs) << c.what << " " << i;
        }
        if (!hits.empty()) {
            EXPECT_EQ(w.collision.sweep_point(c.start, c.end.x, c.end.y, c.end.z, hits[0]), c.stop) << c.what;
        }
    }
    // A sweep empties the list it is given.
    w.collision.sweep_box({9000, 9000, 0, 32, 32, 8}, 9100, 9000, 0, solid, 0, false, hits);
    // The last row left the floor contact in hits, so an empty list shows that the call cleared
    // it.
    EXPECT_TRUE(hits.empty());
}

TEST_F(Collision, LegalMoveStopsAtBlockersAndLandsOnFloors) {
    const std::uint16_t block = t.place(wall, 1114, 1016, 0);
    t.place(floor_tile, 2128, 2128, 0);
    const std::uint16_t m = t.place(mover, 1000, 1000, 0);
    // 99 is neither expected result, so the checks below also show that blocker and dirs were
    // written.
    std::uint16_t blocker = 99;
    std::uint32_t dirs = 99;
    // The result is the part of the move that was made, in 1/16384: 50 of 100 units gives 8192,
    // and the item is left against the wall.
    EXPECT_EQ(w.legal_move_to_point(m, 1100, 1000, 0, false, false, &blocker, &dirs), 8192);
    EXPECT_EQ(blocker, block);
    EXPECT_EQ(dirs, 1u);
    EXPECT_EQ(at(m), (WorldPoint{1050, 1000, 0}));
    // Ignoring blockers it goes all the way.
    EXPECT_EQ(w.legal_move_to_point(m, 1100, 1000, 0, false, true, &blocker, &dirs), 16384);
    // The box now covers x 1068 to 1100, inside the wall, and still no blocker is named.
    EXPECT_EQ(blocker, 0);
    EXPECT_EQ(at(m).x, 1100);

    // Drops 12 units onto the floor's top at 8. The contact comes at the very end of the move, so
    // the move counts as complete and the floor is not reported as a blocker.
    const std::uint16_t faller = t.place(mover, 2050, 2050, 20);
    EXPECT_EQ(w.legal_move_to_point(faller, 2050, 2050, 8, false, false, &blocker), 16384);
    EXPECT_EQ(blocker, 0);
    EXPECT_EQ(at(faller).z, 8);
    // Id 0 stands for no item, so nothing moves and the result is 0.
    EXPECT_EQ(w.legal_move_to_point(0, 1, 1, 1, false, false), 0);
}

TEST_F(Collision, LegalMoveClampsTheTargetToTheGridWithTheFixesOn) {
    // The switches reached through fix_switches() are not part of the fixture, so this guard is
    // set up before the loop changes them.
    ScopedFixSwitches keep;
    const struct {
        bool fixes;
        bool force;
        // 32767 is the last coordinate of the grid, 64 chunks of 512 less one. A forced move keeps
        // its target of 40000 even with the fixes on.
        std::int32_t want_x;
    } cases[] = {{true, false, 32767}, {false, false, 40000}, {true, true, 40000}};
    std::int32_t y = 20000;
    for (const auto& c : cases) {
        fix_switches().bug_fixes = c.fixes;
        y += 100;  // each on a line of its own
        const std::uint16_t m = t.place(mover, 20000, y, 0);
        // Clamping changes the target and not the result: reaching the clamped place is a whole
        // move, 16384.
        EXPECT_EQ(w.legal_move_to_point(m, 40000, y, 0, c.force, false), 16384);
        EXPECT_EQ(item(m).x, c.want_x) << c.fixes << c.force;
    }
}

TEST_F(Collision, LegalMoveOutOfAContainerRefusesAnOverlap) {
    const std::uint16_t block = t.place(wall, 1114, 1016, 0);
    const std::uint16_t holder = t.place(bag, 3000, 3000, 0);
    const std::uint16_t m = w.create_item(mover, 0);
    // From here on the item is held by the bag, which is the state the next move starts from.
    ASSERT_TRUE(w.move_to_container(m, holder, false, true));
    std::uint16_t blocker = 0;
    std::uint32_t dirs = 0;
    // At x 1051 the box would cover 1019 to 1051 and overlap the wall, which begins at 1050, by
    // one unit. The move is refused outright with 0, not cut short at the wall's face, and the
    // item stays in its holder.
    EXPECT_EQ(w.legal_move_to_point(m, 1051, 1000, 0, false, false, &blocker, &dirs), 0);
    EXPECT_EQ(blocker, block);
    EXPECT_EQ(item(m).parent, holder);
    // Face to face is no overlap.
    EXPECT_EQ(w.legal_move_to_point(m, 1050, 1000, 0, false, false, &blocker), 16384);
    // A move that succeeds takes the item out of the bag, so parent is cleared along with the new
    // position.
    EXPECT_EQ(item(m).parent, 0);
    EXPECT_EQ(at(m), (WorldPoint{1050, 1000, 0}));
}

// Events seen through the world's event trace: (event, item) in the order they were sent.
struct EventLog {
    // Entry n here and entry n of pids come from the same trace line, so an event's place in the
    // order also finds its process.
    std::vector<std::pair<unsigned, unsigned>> sent;
    std::vector<unsigned> pids;
    // Appends without clearing, so a log that is to show one move has to be a new one.
    void read(const std::string& text) {
        std::size_t at = 0;
        while ((at = text.find("event ", at)) != std::string::npos) {
            // Zeroed for each line, so a field that does not parse reads 0 and not the value of
            // the line before.
            unsigned event = 0, item = 0, shape = 0, pid = 0;
            // If the text ends without a newline, find gives npos and substr takes all that is
            // left.
            const std::string line = text.substr(at, text.find('\n', at) - at);
            // The event is printed in hex, while item, shape and pid are read as decimal.
            std::sscanf(line.c_str(), "event %x", &event);
            const std::size_t item_at = line.find(" item ");
            std::sscanf(line.c_str() + item_at, " item %u shape %u, pid %u", &item, &shape, &pid);
            sent.emplace_back(event, item);
            pids.push_back(pid);
            // Goes on from the end of the line, so a second "event " within the same line is not
            // taken for another entry.
            at += line.size();
        }
    }
};

// Builds usecode in which each given class handles each given event with a body that just returns.
// A class number is the number of the shape whose items get the handlers.
kit::UsecodeFileDesc handlers(std::initializer_list<std::uint16_t> classes,
                              std::initializer_list<std::uint32_t> events) {
    kit::UsecodeFileDesc desc;
    for (std::uint16_t c : classes) {
        kit::UcAssembler a;
        // No code is added between the events, so they all enter at the one ret that follows.
        for (std::uint32_t e : events) a.on_event(e, a.here());
        a.ret();
        desc.classes[c] = a.class_desc("C" + std::to_string(c));
    }
    return desc;
}

TEST_F(Collision, LegalMoveSendsHitAndReleaseEvents) {
    // 0x05 goes to the mover that hits, 0x06 to the item that is hit and 0x09 to both when contact
    // ends. The processes started for these handlers are looked up by pid further down.
    ASSERT_TRUE(t.data.usecode.open(kit::usecode_bytes(handlers({wall, rug, mover}, {0x05, 0x06, 0x09}))));
    const std::uint16_t block = t.place(wall, 1114, 1016, 0);
    const std::uint16_t mat = t.place(rug, 1214, 3016, 0);  // 1150..1214
    const std::uint16_t m = t.place(mover, 1000, 1000, 0);
    const std::uint16_t n = t.place(mover, 1000, 3000, 0);
    // The events are read back from the trace on stderr, so it has to be on before the first move.
    w.trace_events = true;
    const auto moved = [&](std::uint16_t id, std::int32_t x, std::int32_t y) {
        // The capture spans a single move, so each log holds the events of that move alone.
        testing::internal::CaptureStderr();
        w.legal_move_to_point(id, x, y, 0, false, false);
        EventLog log;
        log.read(testing::internal::GetCapturedStderr());
        return log;
    };
    // Into the wall: it got hit by the mover, the mover hit it.
    EventLog log = moved(m, 1100, 1000);
    EXPECT_EQ(log.sent, (std::vector<std::pair<unsigned, unsigned>>{{0x06, block}, {0x05, m}}));
    // Away from it again: contact at the start only, so both are released.
    log = moved(m, 900, 1000);
    // Depends on the move before, which left m at x 1050, flush with the wall. Moving off from
    // there is the end of a contact and not a new hit.
    EXPECT_EQ(log.sent, (std::vector<std::pair<unsigned, unsigned>>{{0x09, block}, {0x09, m}}));
    // Over the mat and beyond: hit on the way, released before the end; the release waits for the hit.
    log = moved(n, 1400, 3000);
    // The rug is not solid, so the mover crosses x 1150 to 1214 and has left it again well before
    // 1400. Fatal on a mismatch, since pids is indexed below.
    ASSERT_EQ(log.sent,
              (std::vector<std::pair<unsigned, unsigned>>{{0x06, mat}, {0x05, n}, {0x09, mat}, {0x09, n}}));
    const Process* release = w.kernel.get_process(log.pids[2]);
    ASSERT_NE(release, nullptr);
    EXPECT_TRUE(release->waiting);
    const Process* got_hit = w.kernel.get_process(log.pids[0]);
    ASSERT_NE(got_hit, nullptr);
    // The mat's release is chained to its got-hit process, so the handler for leaving cannot run
    // before the one for being hit has ended.
    EXPECT_EQ(got_hit->waiters, std::vector<std::uint16_t>{static_cast<std::uint16_t>(log.pids[2])});
}

TEST_F(Collision, ReachIsBlockedBySolidItemsAndLimitedByRange) {
    t.place(wall, 1114, 1016, 0);
    const std::uint16_t reacher = t.place(crate, 1000, 1000, 0);
    const std::uint16_t behind = t.place(mover, 1200, 1000, 0);
    const std::uint16_t before = t.place(mover, 1040, 1000, 0);
    const std::uint16_t holder = t.place(bag, 1040, 1100, 0);
    const std::uint16_t inside = w.create_item(mover, 0);
    ASSERT_TRUE(w.move_to_container(inside, holder, false, true));
    // The gap to this item is 168, from 1000 to 1168, well within 512, so it is the wall between
    // them that refuses the reach.
    EXPECT_FALSE(w.can_reach(reacher, behind, 512));
    EXPECT_TRUE(w.can_reach(reacher, before, 512));
    EXPECT_TRUE(w.can_reach(reacher, inside, 512));  // through its holder
    EXPECT_FALSE(w.can_reach(reacher, before, 7));   // the gap is 8
    // Distance is taken between faces, from the reacher's 1000 to the item's 1008, and a gap equal
    // to the range is still in reach.
    EXPECT_TRUE(w.can_reach(reacher, before, 8));
    EXPECT_FALSE(w.can_reach(reacher, 0, 512));
    // What the reacher carries is always in reach.
    const std::uint16_t pouch = w.create_item(mover, 0);
    ASSERT_TRUE(w.move_to_container(pouch, holder, false, true));
    EXPECT_TRUE(w.can_reach(holder, pouch, 0));
}

// Distance over speed gives the steps, and dz has to make up for what gravity takes on the way.
// 100 units at speed 20 are 5 steps, and gravity 4 needs 4 x (5 - 1) / 2 = 8: z then changes by 8,
// 4, 0, -4 and -8 and ends level.
TEST(ShotVelocity, StepsAndVelocities) {
    const struct {
        WorldPoint to;
        std::int32_t speed, gravity;
        // In the steep row with gravity 1, 16 steps lose 16 x 15 / 2 = 120, so dz is (200 + 120) /
        // 16 = 20, and dx is 100 / 16, rounded to 6. With 0 steps the target is closer than one
        // step, and dz is just the gravity, upward if the target is above and downward if it is
        // level.
        ShotVelocity want;
    } cases[] = {
        {{100, 0, 0}, 20, 0, {20, 0, 0, 5}},
        {{100, 0, 0}, 20, 4, {20, 0, 8, 5}},
        {{0, 100, 0}, 20, 4, {0, 20, 8, 5}},
        {{100, 0, 200}, 64, 1, {6, 0, 20, 16}},  // steep: as many steps as gravity allows
        {{10, 0, 20}, 3, 0, {3, 0, 6, 3}},       // slow throws keep their steps
        {{16, 0, 100}, 8, 0, {0, 0, 2, 50}},     // steep without gravity: steps by height
        {{5, 0, 5}, 16, 4, {0, 0, 4, 0}},        // closer than a step, target above
        {{5, 0, 0}, 16, 4, {0, 0, -4, 0}},       // closer than a step, target level
    };
    for (const auto& c : cases) {
        const ShotVelocity v = shot_velocity(0, 0, 0, c.to.x, c.to.y, c.to.z, c.speed, c.gravity);
        EXPECT_EQ(v.dx, c.want.dx) << c.to.x << "," << c.to.z << " speed " << c.speed;
        EXPECT_EQ(v.dy, c.want.dy) << c.to.x << "," << c.to.z << " speed " << c.speed;
        EXPECT_EQ(v.dz, c.want.dz) << c.to.x << "," << c.to.z << " speed " << c.speed;
        EXPECT_EQ(v.steps, c.want.steps) << c.to.x << "," << c.to.z << " speed " << c.speed;
    }
    // Speed 0 is speed 1.
    const ShotVelocity zero = shot_velocity(0, 0, 0, 300, 40, 9, 0, 2);
    const ShotVelocity one = shot_velocity(0, 0, 0, 300, 40, 9, 1, 2);
    // The distance is divided by the speed, so a 0 has to be replaced before that; as 1 it gives
    // the same flight.
    EXPECT_EQ(zero.steps, one.steps);
    EXPECT_EQ(zero.dz, one.dz);
}

TEST(ShotVelocity, LongHeavyThrowsDoNotWrap) {
    // gravity x steps x (steps - 1) / 2 is about 5.6e14 here: it wrapped in 32 bits.
    const ShotVelocity v = shot_velocity(0, 0, 0, 65535, 65535, 0, 1, 65535);
    // The distance is the sum of both axes, 65535 + 65535, taken at speed 1.
    EXPECT_EQ(v.steps, 131070);
    // 65535 / 131070 is exactly one half and rounds up.
    EXPECT_EQ(v.dx, 1);
    // The climb needed is 65535 x 131069 / 2, about 4.29e9, which is more than 32 signed bits
    // hold, so dz stays at the largest value and does not turn negative.
    EXPECT_EQ(v.dz, std::numeric_limits<std::int32_t>::max());
    // The widest inputs stay defined.
    const auto lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    // The difference on one axis is 2^32 - 1 here, too large for 32 signed bits, so it has to be
    // taken in a wider type.
    const ShotVelocity wide = shot_velocity(lo, lo, lo, hi, hi, hi, 1, hi);
    EXPECT_GT(wide.steps, 0);
    EXPECT_GT(wide.dz, 0);
}

TEST_F(Collision, ThrowsFlyOverLowItemsAndStopAtWalls) {
    // The flight starts at the coordinates given to trace_throw, so the item's own place at 500,
    // 500 is out of the way and plays no part.
    const std::uint16_t thrown = t.place(mover, 500, 500, 0);
    t.place(wall, 1114, 1016, 0);  // 1050..1114 by 952..1016, z 0..32
    t.place(floor_tile, 2128, 1128, 0);
    const std::uint16_t target = t.place(crate, 1040, 1200, 0);
    EXPECT_FALSE(w.trace_throw(thrown, 1000, 1000, 0, 1300, 1000, 0, 20, 0, 0));
    EXPECT_TRUE(w.trace_throw(thrown, 1000, 1000, 40, 1300, 1000, 40, 20, 0, 0));  // above the wall
    // Coming down into the floor on the last step is a landing, not an obstacle.
    EXPECT_TRUE(w.trace_throw(thrown, 2050, 1050, 40, 2100, 1050, 0, 16, 2, 0));
    // Meeting the target is no obstacle either.
    EXPECT_FALSE(w.trace_throw(thrown, 1000, 1200, 0, 1040, 1200, 0, 20, 0, 0));
    // The last argument names the target, a crate over x 1008 to 1040. The same flight with 0
    // there was stopped by that crate.
    EXPECT_TRUE(w.trace_throw(thrown, 1000, 1200, 0, 1040, 1200, 0, 20, 0, target));
    EXPECT_FALSE(w.trace_throw(0, 1000, 1000, 0, 1040, 1000, 0, 20, 0, 0));
}

TEST_F(Collision, FallingTakingAndLifting) {
    t.place(floor_tile, 2128, 2128, 0);
    const std::uint16_t base = t.place(crate, 2064, 2064, 8);     // 8..24
    const std::uint16_t middle = t.place(crate, 2064, 2064, 24);  // 24..40
    const std::uint16_t top = t.place(crate, 2064, 2064, 40);     // 40..56
    const std::uint16_t post = t.place(pillar, 2100, 2100, 8);

    std::vector<std::uint16_t> stacked;
    w.stacked_items(base, stacked, false);
    EXPECT_EQ(stacked, std::vector<std::uint16_t>{middle});
    // Cleared so that the next check sees the second call's items alone; that call follows the
    // stack upward past what rests directly on the base.
    stacked.clear();
    w.stacked_items(base, stacked, true);
    EXPECT_EQ(stacked, (std::vector<std::uint16_t>{middle, top}));

    // Fixed and weightless shapes never fall; neither does anything off the map.
    EXPECT_EQ(w.fall_item(post), 0);
    // Nothing lies below it at z 40, so it is the missing weight that keeps it from falling.
    const std::uint16_t light = t.place(rug, 5000, 5000, 40);
    EXPECT_EQ(w.fall_item(light), 0);
    const std::uint16_t holder = t.place(bag, 6000, 6000, 0);
    const std::uint16_t packed = w.create_item(crate, 0);
    ASSERT_TRUE(w.move_to_container(packed, holder, false, true));
    // The crate has a weight and would fall on the map; being inside the bag is what rules it out.
    EXPECT_EQ(w.fall_item(packed), 0);
    // This starts the process, but the test does not run the kernel, so the crate is still at z 40
    // when the lifts below read it.
    const std::uint16_t pid = w.fall_item(top);
    EXPECT_NE(pid, 0);
    EXPECT_EQ(item(top).gravity_pid, pid);
    EXPECT_EQ(w.fall_item(top), pid);  // a second push joins the running fall

    // Lifting takes the stack along; nothing moves for dz 0.
    EXPECT_TRUE(w.ascend_item(base, 0));
    EXPECT_EQ(item(base).z, 8);
    EXPECT_TRUE(w.ascend_item(base, 8));
    EXPECT_EQ(item(base).z, 16);
    EXPECT_EQ(item(middle).z, 32);
    EXPECT_EQ(item(top).z, 48);
    // A carried crate has to stay filed in the cell of its place, which is the base's cell too, or
    // searches through the grid would miss it.
    EXPECT_EQ(item(middle).grid_cell, item(base).grid_cell);
    // A lifted item with no room at its new place stays where it was (and so blocks the one below).
    t.place(wall, 2100, 2100, 68);  // 68..100 over the top crate, clear of the lifted base
    EXPECT_TRUE(w.ascend_item(base, 8));
    // The top crate, 48 to 64, would reach 72 and meet the wall at 68, so it stays; the middle
    // one, 32 to 48, would reach 56 and meet the top one, so it stays as well. The base still goes
    // from 16 to 24, because the crates it carries do not hold it back.
    EXPECT_EQ(item(base).z, 24);
    EXPECT_EQ(item(top).z, 48);
    EXPECT_EQ(item(middle).z, 32);
    EXPECT_FALSE(w.ascend_item(0, 8));

    // Taking an item lets what rests on it fall.
    const std::uint16_t under = t.place(crate, 3064, 3064, 0);
    const std::uint16_t load = t.place(crate, 3064, 3064, 16);
    w.grab_item(under);
    // load rested on the top at 16. Its fall is started within grab_item, so the pid is set before
    // any process has run.
    EXPECT_NE(item(load).gravity_pid, 0);
}

}  // namespace
}  // namespace vr
