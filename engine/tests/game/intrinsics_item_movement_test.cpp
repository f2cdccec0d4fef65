// The intrinsics that create, park in the ether, destroy, move and throw items, called through the
// usecode machine's table with argument bytes built here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamedata/world_ids.h"
#include "kit/intrinsic_calls.h"
#include "kit/world_fixture.h"
#include "processes/gravity_process.h"
#include "usecode/uc_process.h"
#include "world/collision.h"

namespace vr {
namespace {

// A bit in the first flag byte passed to set_shape; shapes without it do not block others.
constexpr std::uint8_t solid = 0x02;

constexpr std::uint16_t wall = 40;   // solid, 64 x 64 x 32
constexpr std::uint16_t crate = 42;  // solid, 32 x 32 x 16
constexpr std::uint16_t cup = 45;    // 32 x 32 x 8, weighs 1
constexpr std::uint16_t bag = 46;    // a container
constexpr std::uint16_t person = 50;

using Args = kit::ArgBytes;

// Each test gets a fresh world with these shapes. Pointer arguments refer to the stack of the
// waiting script: a test writes inputs there with write16 or point, passes slot(offset), and reads
// results back with read16.
struct ItemMovement : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;
    // A script whose stack serves as the usecode memory the pointers reach; it waits, so world steps
    // never run it.
    UCProcess* script = nullptr;

    void SetUp() override {
        // The three sizes are in units of 32, 32 and 8, so 2, 2, 4 makes the wall 64 x 64 x 32.
        // The last number, where given, is the weight.
        t.set_shape(wall, solid, 0, 2, 2, 4);
        t.set_shape(crate, solid, 0, 1, 1, 2, 0, 5);
        t.set_shape(cup, 0, 0, 1, 1, 1, 0, 1);
        // 0x60 puts family 6 in the high four bits, which is what makes the bag accept contents.
        t.set_shape(bag, 0, 0x60, 1, 1, 1, 0, 1);
        t.set_shape(person, solid, 0, 2, 2, 5);
        script = t.start<UCProcess>(w.usecode, 0, 0, false, std::vector<std::uint8_t>{},
                                    std::vector<std::uint8_t>{});
        ASSERT_NE(script, nullptr);
        script->waiting = true;
    }

    // Runs the intrinsic on behalf of the script unless a test names another caller, as the
    // banishing test does to be recognised by its class and position.
    std::uint16_t call(std::uint16_t number, const Args& a, UCProcess* caller = nullptr) {
        return kit::call_intrinsic(w.usecode, number, a.bytes, caller ? caller : script);
    }

    // A pointer into the scratch script's stack.
    std::uint32_t slot(std::uint16_t offset) const { return (std::uint32_t{script->pid} << 16) | offset; }
    // Words lie low byte first, matching write16.
    std::uint16_t read16(std::uint16_t offset) const {
        return static_cast<std::uint16_t>(script->stack[offset] | (script->stack[offset + 1] << 8));
    }
    void write16(std::uint16_t offset, std::uint16_t v) {
        script->stack[offset] = static_cast<std::uint8_t>(v);
        script->stack[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // Stores a point at the offset and returns the pointer to it.
    std::uint32_t point(std::uint16_t offset, std::uint16_t x, std::uint16_t y, std::uint8_t z) {
        // A point takes five bytes: x at 0, y at 2 and a single byte of z at 4.
        write16(offset, x);
        write16(offset + 2, y);
        script->stack[offset + 4] = z;
        return slot(offset);
    }

    Item* item(std::uint16_t id) { return w.objects.find(id); }
    WorldPoint at(std::uint16_t id) { return {item(id)->x, item(id)->y, item(id)->z}; }
    // The holder may be an actor as well as a bag. The item is created without a place and goes
    // straight into the holder, so it never lies on the map.
    std::uint16_t in_bag(std::uint16_t holder, std::uint16_t shape = cup) {
        const std::uint16_t id = w.create_item(shape, 0);
        EXPECT_TRUE(w.move_to_container(id, holder, false, true));
        return id;
    }
};

// Kept clear of the offsets 100 and 300 used for inputs, so that a result does not overwrite them.
constexpr std::uint16_t result_at = 200;  // where creating intrinsics write the new id
// The high word of a pointer is a process id, as in slot. No process here has id 0x7000, so
// nothing can be read through this one.
constexpr std::uint32_t bad_pointer = 0x7000'0010;

TEST_F(ItemMovement, RegistersEveryNumberUnderItsName) {
    const struct {
        std::uint16_t number;
        const char* name;
    } table[] = {{0x2B, "item_ascend"},
                 {0x31, "item_create_at_xyz"},
                 {0x32, "item_create_ethereal"},
                 {0x33, "item_create_at_point"},
                 {0x34, "item_create_in_container"},
                 {0x35, "item_push_ethereal"},
                 {0x36, "ether_pop_to_xyz"},
                 {0x37, "ether_pop_to_container"},
                 {0x38, "ether_pop_home"},
                 {0x39, "ether_pop_to_end"},
                 {0x3A, "item_destroy"},
                 {0x3B, "cont_remove_contents"},
                 {0x3C, "cont_destroy_contents"},
                 {0x3E, "item_move_to_xyz"},
                 {0x40, "item_legal_move_to_point"},
                 {0x41, "item_legal_move_to_container"},
                 {0x44, "item_hurl"},
                 {0x45, "item_shoot"},
                 {0x46, "item_fall"},
                 {0x47, "item_grab"},
                 {0x53, "item_receive_hit"},
                 {0x54, "item_explode"},
                 {0xD1, "ether_peek"}};
    for (const auto& row : table) {
        EXPECT_TRUE(w.usecode.intrinsic(row.number)) << row.name;
        EXPECT_EQ(w.usecode.intrinsic_name(row.number), row.name);
    }
    // These numbers must stay without a handler; a new intrinsic registered under one of them
    // fails here.
    for (std::uint16_t empty : {0x3F, 0x43, 0x48}) EXPECT_FALSE(w.usecode.intrinsic(empty)) << empty;
}

TEST_F(ItemMovement, CreateAtXyzMakesTheChunkLiveAndRefusesABlockedPlace) {
    // A place names the far corner, so the wall covers 1036 to 1100 in x and y and 0 to 32 in z.
    // The crate asked for at 1090, 1090, 4 would cover 1058 to 1090 and 4 to 20, well inside it.
    t.place(wall, 1100, 1100, 0);
    const std::uint64_t before = w.objects.object_count();
    // Blocked: nothing made, nothing written, but the chunk (2, 2) is live now.
    write16(result_at, 0xBEEF);
    EXPECT_EQ(call(0x31, Args().ptr(slot(result_at)).u16(crate).u16(3).u16(1090).u16(1090).u16(4)), 0);
    EXPECT_EQ(w.objects.object_count(), before);
    // The marker survives, so a blocked creation does not touch the result word. A script cannot
    // tell failure from that word and has to look at the return value.
    EXPECT_EQ(read16(result_at), 0xBEEF);
    // The chunk stays live although the creation failed, since it has to be live before the place
    // can be tested.
    EXPECT_TRUE(w.map.in_fast_area(1100, 1100));

    EXPECT_EQ(call(0x31, Args().ptr(slot(result_at)).u16(cup).u16(3).u16(3000).u16(3100).u16(16)), 1);
    const std::uint16_t id = read16(result_at);
    ASSERT_NE(item(id), nullptr);
    EXPECT_EQ(item(id)->frame, 3);
    EXPECT_EQ(at(id), (WorldPoint{3000, 3100, 16}));
    // A grid cell of -1 means the item is not on the map; another value shows that it was entered
    // there as well as given coordinates.
    EXPECT_NE(item(id)->grid_cell, -1);

    // The same through a point; an unreadable point does nothing.
    EXPECT_EQ(call(0x33, Args().ptr(slot(result_at)).u16(cup).u16(0).ptr(point(300, 4000, 4000, 8))), 1);
    EXPECT_EQ(at(read16(result_at)), (WorldPoint{4000, 4000, 8}));
    EXPECT_EQ(call(0x33, Args().ptr(slot(result_at)).u16(cup).u16(0).ptr(bad_pointer)), 0);
}

TEST_F(ItemMovement, CreateInContainerLeavesNothingBehindWhenRefused) {
    const std::uint16_t sack = t.place(bag, 2000, 2000, 0);
    const std::uint16_t first = in_bag(sack);
    EXPECT_EQ(call(0x34, Args().ptr(slot(result_at)).u16(cup).u16(1).u16(sack)), 1);
    const std::uint16_t id = read16(result_at);
    // The new item goes behind the one already in the sack.
    EXPECT_EQ(item(sack)->contents, (std::vector<std::uint16_t>{first, id}));

    const std::uint16_t rock = t.place(crate, 2200, 2200, 0);
    const std::uint64_t before = w.objects.object_count();
    write16(result_at, 0xBEEF);
    // A crate is no container. Unlike a blocked creation on the map, this refusal overwrites the
    // result word with 0, and the unchanged object count shows that the item made for it was
    // removed again.
    EXPECT_EQ(call(0x34, Args().ptr(slot(result_at)).u16(cup).u16(1).u16(rock)), 0);
    EXPECT_EQ(read16(result_at), 0);
    EXPECT_EQ(w.objects.object_count(), before);
}

// The ether is a stack: a push or an ethereal creation puts the item on top, a peek reads the top
// without removing it, and a pop takes it off and returns its id. Both peek and pop give 0 when it
// is empty.
TEST_F(ItemMovement, EtherStackPushPeekAndPop) {
    const std::uint16_t below = t.place(cup, 1000, 1000, 0);
    call(0x35, Args().item(below));
    call(0x35, Args().item(below));  // already ethereal: not pushed twice
    EXPECT_EQ(w.ether, (std::vector<std::uint16_t>{below}));
    // Pushing takes the item off the map; it still exists but has no cell.
    EXPECT_EQ(item(below)->grid_cell, -1);

    EXPECT_EQ(call(0x32, Args().ptr(slot(result_at)).u16(cup).u16(2)), 1);
    const std::uint16_t made = read16(result_at);
    EXPECT_EQ(call(0xD1, Args()), made);
    // The pop takes its item from the top of the stack; the pointer argument is null and the
    // return value tells which item was moved.
    EXPECT_EQ(call(0x36, Args().item(0).u16(1500).u16(1600).u16(8)), made);
    EXPECT_EQ(at(made), (WorldPoint{1500, 1600, 8}));
    EXPECT_FALSE(item(made)->flags & item_flag::ethereal);
    EXPECT_EQ(call(0xD1, Args()), below);
    EXPECT_EQ(call(0x36, Args().item(0).u16(1700).u16(1700).u16(0)), below);
    EXPECT_EQ(call(0xD1, Args()), 0);
    EXPECT_EQ(call(0x36, Args().item(0).u16(1).u16(1).u16(0)), 0);
}

TEST_F(ItemMovement, PopToContainerAndToEndShareOneRule) {
    // Both numbers go through the same steps, so a change that makes them differ shows up under
    // the traced number.
    for (std::uint16_t number : {0x37, 0x39}) {
        SCOPED_TRACE(number);
        const std::uint16_t sack = t.place(bag, 2000, 2000, 0);
        const std::uint16_t rock = t.place(crate, 2400, 2300, 8);
        const std::uint16_t into = w.create_item(cup, 0);
        const std::uint16_t beside = w.create_item(cup, 0);
        const std::uint16_t lost = w.create_item(cup, 0);

        w.push_ethereal(lost);
        // The failed pop still uses up the top item. It is gone at once, with no later pass
        // needed, so a caller must not keep its id.
        EXPECT_EQ(call(number, Args().item(0).u16(60000)), 0);  // no such container: destroyed
        EXPECT_EQ(item(lost), nullptr);
        EXPECT_TRUE(w.ether.empty());

        // Pushed in reverse of the order wanted: into lies on top and goes to the sack, then
        // beside goes to the crate.
        w.push_ethereal(beside);
        w.push_ethereal(into);
        EXPECT_EQ(call(number, Args().item(0).u16(sack)), into);
        EXPECT_EQ(item(into)->parent, sack);
        // A target that exists but holds nothing still counts as success: the item's id comes back
        // and it lands at the crate's coordinates.
        EXPECT_EQ(call(number, Args().item(0).u16(rock)), beside);  // not a container: at its place
        EXPECT_EQ(at(beside), (WorldPoint{2400, 2300, 8}));
        EXPECT_TRUE(w.ether.empty());
    }
}

TEST_F(ItemMovement, PopHomeReturnsItemsWhereTheyWerePushedFrom) {
    Actor& owner = t.add_actor(300, person, 3000, 3000, 0);
    const std::uint16_t sack = t.place(bag, 2000, 2000, 0);
    const std::uint16_t kept = in_bag(sack);
    const std::uint16_t lying = t.place(cup, 2500, 2600, 24);
    // An equipped item keeps its slot in z.
    const std::uint16_t sword = in_bag(300);
    // Turns the held item into an equipped one by hand, swapping the flags and using z for the
    // slot, so that the pop has to restore this state and not plain containment.
    item(sword)->flags =
        static_cast<std::uint16_t>((item(sword)->flags & ~item_flag::contained) | item_flag::equipped);
    item(sword)->z = 3;

    // One item of each kind of home: the map, a bag and an actor's equipment. They come back in
    // the reverse order, the sword first.
    for (std::uint16_t id : {lying, kept, sword}) w.push_ethereal(id);
    EXPECT_EQ(call(0x38, Args()), sword);
    EXPECT_EQ(item(sword)->parent, 300);
    EXPECT_EQ(owner.contents.back(), sword);
    // z has to come through the ether unchanged, or the item would return to a different slot.
    EXPECT_EQ(item(sword)->z, 3);
    EXPECT_TRUE(item(sword)->flags & item_flag::equipped);
    EXPECT_FALSE(item(sword)->flags & (item_flag::contained | item_flag::ethereal));

    EXPECT_EQ(call(0x38, Args()), kept);
    EXPECT_EQ(item(sack)->contents, (std::vector<std::uint16_t>{kept}));
    // An item that came from the map goes back to its old coordinates and gets a grid cell again.
    EXPECT_EQ(call(0x38, Args()), lying);
    EXPECT_EQ(at(lying), (WorldPoint{2500, 2600, 24}));
    EXPECT_NE(item(lying)->grid_cell, -1);
    EXPECT_TRUE(w.ether.empty());
    EXPECT_EQ(call(0x38, Args()), 0);
}

TEST_F(ItemMovement, DestroyIsDeferredKeepsContentsAndSparesTheAvatar) {
    t.add_actor(avatar_id, person, 1000, 1000, 0);
    // The avatar is refused and stays in the world; the call returns 0.
    EXPECT_EQ(call(0x3A, Args().item(avatar_id)), 0);
    EXPECT_NE(item(avatar_id), nullptr);

    const std::uint16_t sack = t.place(bag, 2000, 2100, 8);
    const std::uint16_t inside = in_bag(sack);
    call(0x3A, Args().item(sack));
    // Destroying happens in two stages. The call takes the sack off the map and drops its contents
    // at its place, and one world step later the object itself is deleted. The item inside
    // outlives it.
    ASSERT_NE(item(sack), nullptr);  // gone from its place, deleted on a later pass
    EXPECT_EQ(item(sack)->grid_cell, -1);
    EXPECT_EQ(at(inside), (WorldPoint{2000, 2100, 8}));
    t.steps(1);
    EXPECT_EQ(item(sack), nullptr);
    EXPECT_NE(item(inside), nullptr);
}

TEST_F(ItemMovement, DestroyBySpellOfBanishingLogsTheDaemon) {
    Actor& daemon = t.add_actor(300, person, 1000, 1000, 0);
    // A local process that is never started: it serves only as the caller whose class, position
    // and item the destroy call looks at.
    UCProcess spell(w.usecode, 1417, 0, false, {}, {});
    spell.code_class = 1417;
    spell.ip = 3000;
    spell.item = avatar_id;
    const struct {
        std::uint16_t ext;
        const char* line;
    } cases[] = {{0, "banish: actor 300 (shape 50)\n"},
                 {0x100, "banish: actor 300 (shape 50), the Avatar's own\n"}};
    for (const auto& c : cases) {
        // ext_flags is overwritten on each pass, and bit 0x100 is what adds the words about the
        // Avatar to the line.
        daemon.ext_flags = c.ext;
        // The destruction is deferred, so the daemon is still there for the second case.
        testing::internal::CaptureStderr();
        call(0x3A, Args().item(300), &spell);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    // Another script destroys without a word.
    t.add_actor(301, person, 1200, 1000, 0);
    // The class and the item stay the same and the target is again an actor, so it is the code
    // position that silences the message: 100 in place of 3000.
    spell.ip = 100;
    testing::internal::CaptureStderr();
    call(0x3A, Args().item(301), &spell);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ItemMovement, RemoveContentsGoesToTheHolderOrTheContainersPlace) {
    t.add_actor(avatar_id, person, 1000, 1000, 0);
    // The pack is itself held by the avatar, so what comes out of it moves up to the avatar and
    // not onto the ground.
    const std::uint16_t pack = in_bag(avatar_id, bag);
    const std::uint16_t a = in_bag(pack), b = in_bag(pack);
    call(0x3B, Args().item(pack));
    EXPECT_TRUE(item(pack)->contents.empty());
    EXPECT_EQ(item(a)->parent, avatar_id);
    EXPECT_EQ(item(b)->parent, avatar_id);

    // This sack lies on the map and has no holder, so its contents land at its own coordinates and
    // are entered in the grid.
    const std::uint16_t sack = t.place(bag, 3000, 3100, 16);
    const std::uint16_t c = in_bag(sack), d = in_bag(sack);
    call(0x3B, Args().item(sack));
    EXPECT_EQ(at(c), (WorldPoint{3000, 3100, 16}));
    EXPECT_EQ(at(d), (WorldPoint{3000, 3100, 16}));
    EXPECT_NE(item(d)->grid_cell, -1);

    // A bag within the sack with a cup inside, to show that destroying contents reaches every
    // level. Both are gone immediately, without the later pass that call 0x3A needs, while the
    // sack itself stays.
    const std::uint16_t e = in_bag(sack, bag);
    const std::uint16_t f = in_bag(e);
    call(0x3C, Args().item(sack));
    EXPECT_TRUE(item(sack)->contents.empty());
    EXPECT_EQ(item(e), nullptr);
    EXPECT_EQ(item(f), nullptr);
}

TEST_F(ItemMovement, MovesWithAndWithoutTheWayTest) {
    const std::uint16_t block = t.place(wall, 2000, 2064, 0);  // covers x 1936..2000
    // At y 2040 the crate covers 2008 to 2040, within the wall's 2000 to 2064, so any move along x
    // meets the wall.
    const std::uint16_t box = t.place(crate, 1800, 2040, 0);
    (void)block;
    // Straight into the wall without complaint.
    call(0x3E, Args().item(box).u16(1990).u16(2040).u16(0));
    EXPECT_EQ(at(box), (WorldPoint{1990, 2040, 0}));
    // Back to the start, so the tests of the way begin on the free side of the wall.
    call(0x3E, Args().item(box).u16(1800).u16(2040).u16(0));

    // With the stop flag the wall refuses the move; without it the crate goes up to the wall.
    const std::uint32_t target = point(300, 2100, 2040, 0);
    EXPECT_EQ(call(0x40, Args().item(box).ptr(target).u16(1)), 0);
    EXPECT_EQ(at(box), (WorldPoint{1800, 2040, 0}));
    // Returns 0 although the crate moved: 0 says that the target was not reached, not that nothing
    // happened. Its far edge stops at x 1936, where the wall begins.
    EXPECT_EQ(call(0x40, Args().item(box).ptr(target)), 0);
    EXPECT_EQ(at(box), (WorldPoint{1936, 2040, 0}));
    // A free way.
    EXPECT_EQ(call(0x40, Args().item(box).ptr(point(300, 1700, 2040, 0)).u16(1)), 1);
    EXPECT_EQ(at(box), (WorldPoint{1700, 2040, 0}));
    // An unreadable target leaves the item where it was.
    EXPECT_EQ(call(0x40, Args().item(box).ptr(bad_pointer).u16(1)), 0);
    EXPECT_EQ(at(box), (WorldPoint{1700, 2040, 0}));
}

TEST_F(ItemMovement, LegalMoveToContainerTestsTheRules) {
    const std::uint16_t sack = t.place(bag, 2000, 2000, 0);
    const std::uint16_t rock = t.place(crate, 2200, 2000, 0);
    const std::uint16_t cup_id = t.place(cup, 2300, 2000, 0);
    // This call takes a pointer to the container's id and not the id itself, so both ids are
    // stored in the script's stack first.
    write16(100, sack);
    write16(102, rock);
    EXPECT_EQ(call(0x41, Args().item(cup_id).ptr(slot(100))), 1);
    EXPECT_EQ(item(cup_id)->parent, sack);
    EXPECT_EQ(call(0x41, Args().item(sack).ptr(slot(102))), 0);  // not a container
    EXPECT_EQ(call(0x41, Args().item(sack).ptr(slot(100))), 0);  // not into itself
    // Neither refusal may leave a trace: the sack still has no parent.
    EXPECT_EQ(item(sack)->parent, 0);
}

TEST_F(ItemMovement, ShootAtSpeedZeroThrowsAtSpeedOne) {
    const std::uint16_t stone = t.place(cup, 2000, 2000, 40);
    // Returns 0 even though the stone is thrown, so the flight has to be found through the item's
    // gravity_pid.
    EXPECT_EQ(call(0x45, Args().item(stone).ptr(point(300, 2600, 2000, 40)).u16(0).u16(2)), 0);
    auto* flight = process_as<GravityProcess>(w.kernel.get_process(item(stone)->gravity_pid));
    ASSERT_NE(flight, nullptr);
    // Computed with speed 1 while the call passed 0. Both ends are at height 40 and 600 apart in
    // x, with gravity 2.
    const ShotVelocity want = shot_velocity(2000, 2000, 40, 2600, 2000, 40, 1, 2);
    EXPECT_EQ(flight->velocity_x, want.dx);
    EXPECT_EQ(flight->velocity_z, want.dz);
    EXPECT_EQ(flight->gravity, 2);

    // A hurl of a contained item is refused.
    const std::uint16_t sack = t.place(bag, 3000, 3000, 0);
    const std::uint16_t held = in_bag(sack);
    // The refused and the accepted hurl have the same numbers; only being inside a container makes
    // the difference.
    EXPECT_EQ(call(0x44, Args().item(held).u16(4).u16(0).u16(4).u16(2)), 0);
    EXPECT_NE(call(0x44, Args().item(sack).u16(4).u16(0).u16(4).u16(2)), 0);
}

TEST_F(ItemMovement, LiftDropHitAndExplode) {
    const std::uint16_t box = t.place(crate, 2000, 2000, 0);
    EXPECT_EQ(call(0x2B, Args().item(box).u16(16)), 1);
    EXPECT_EQ(item(box)->z, 16);
    // No item has id 60000, so the lift returns 0.
    EXPECT_EQ(call(0x2B, Args().item(60000).u16(16)), 0);
    call(0x46, Args().item(box));  // nothing under it: it falls
    // The fall is a process tied to the item. No step has run yet, so the crate has only been
    // given its gravity process.
    EXPECT_NE(item(box)->gravity_pid, 0);

    // A breakable thing that takes a hit breaks; the bang of an explosion throws what lies near.
    t.set_shape(cup + 1, 0, 0x50, 1, 1, 1, 0, 1);
    const std::uint16_t jar = t.place(cup + 1, 3000, 3000, 0);
    call(0x53, Args().item(jar).u16(0).u16(2).u16(5).u16(0));
    EXPECT_EQ(item(jar)->grid_cell, -1);

    const std::uint16_t keg = t.place(cup, 4000, 4000, 0);
    // Sixty units from the keg in x, near enough for the explosion to start it moving.
    const std::uint16_t near = t.place(crate, 4060, 4000, 0);
    call(0x54, Args().item(keg));
    EXPECT_EQ(item(keg)->grid_cell, -1);
    EXPECT_NE(item(near)->gravity_pid, 0);
}

}  // namespace
}  // namespace vr
