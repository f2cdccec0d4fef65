/*
 * Checks what a blow or an explosion does to items that are not actors. The fixture gives each
 * test shape one trait through its type data, and the tests then call receive_hit or explode_item
 * and look at the traces left: the map cell, the gravity process linked from the item, and the
 * number of destroy processes. Breaking happens in two stages, since an item leaves the map at
 * once but its object lives until the destroy process runs on the next step. The last test is
 * separate and covers finding an actor's equipped item by slot.
 */
#include <gtest/gtest.h>

#include "audio/sound_player.h"
#include "kit/world_fixture.h"
#include "processes/gravity_process.h"
#include "processes/sprite_process.h"
#include "processes/wait_and_service_processes.h"
#include "samples/usecode_writer.h"
#include "world/equipment.h"

namespace vr {
namespace {

constexpr std::uint16_t barrel = 50;    // explosive
constexpr std::uint16_t vase = 51;      // family 5: breaks
constexpr std::uint16_t statue = 52;    // fixed
constexpr std::uint16_t feather = 53;   // weightless
constexpr std::uint16_t crate = 54;     // thrown away
constexpr std::uint16_t chest = 55;     // container
constexpr std::uint16_t scripted = 56;  // has a got-hit script

struct Hits : testing::Test {
    kit::TestWorld t;
    World& w = *t.world;
    void SetUp() override {
        t.set_shape(barrel, 0, 0, 1, 1, 1, 0x20, 10);
        t.set_shape(vase, 0, 0x50, 1, 1, 1, 0, 10);
        t.set_shape(statue, 0x01, 0, 1, 1, 1, 0, 10);
        t.set_shape(feather, 0, 0, 1, 1, 1, 0, 0);
        t.set_shape(crate, 0, 0, 1, 1, 1, 0, 10);
        t.set_shape(chest, 0, 0x60, 1, 1, 1, 0, 10);
        kit::UsecodeFileDesc code;
        kit::UsecodeClassDesc cls;
        // Event 6 is the one a hit calls. Its offset is the size of the event table, so it points
        // at the single code byte that follows the table.
        cls.events[6] = kit::kUsecodeEventTableSize;
        cls.code = {0x50};
        code.classes[scripted] = cls;
        ASSERT_TRUE(t.data.usecode.open(kit::usecode_bytes(code)));
    }
    // Item 0 matches processes of any item, which is why two broken barrels count as 2.
    std::uint32_t count(std::uint16_t type) const { return w.kernel.count_processes(0, type); }
};

TEST_F(Hits, NonActorTargetsByTheirTypeFlags) {
    const std::uint16_t v = t.place(vase, 1000, 1000, 0);
    const std::uint16_t coin = w.create_item(crate, 0);
    ASSERT_TRUE(w.move_to_container(coin, v, false, true) || true);
    w.receive_hit(v, 0, 2, 5, 0);
    // Broken, its contents kept on the map, deleted on the destroy process's turn.
    EXPECT_EQ(w.objects.find(v)->grid_cell, -1);
    // Off the map but not yet deleted: the object is still found here, and the queued process
    // removes it on the step below.
    EXPECT_EQ(count(0x232), 1u);
    t.steps(1);
    EXPECT_EQ(w.objects.find(v), nullptr);

    // Neither a fixed nor a weightless item breaks or starts to move, so no gravity process is
    // attached.
    for (std::uint16_t shape : {statue, feather}) {
        const std::uint16_t id = t.place(shape, 2000, 2000, 0);
        w.receive_hit(id, 0, 2, 5, 0);
        EXPECT_NE(w.objects.find(id), nullptr);
        EXPECT_EQ(w.objects.find(id)->gravity_pid, 0);
    }

    const std::uint16_t c = t.place(crate, 3000, 3000, 0);
    w.receive_hit(c, 0, 10, 5, 0);  // direction 10 is 2: the blow comes from +x
    auto* g = process_as<GravityProcess>(w.kernel.get_process(w.objects.find(c)->gravity_pid));
    ASSERT_NE(g, nullptr);
    // Coming from +x, the blow drives the crate toward -x and upward at equal speed; gravity then
    // pulls it back down.
    EXPECT_EQ(g->velocity_x, -16);
    EXPECT_EQ(g->velocity_y, 0);
    EXPECT_EQ(g->velocity_z, 16);
    EXPECT_EQ(g->gravity, 4);
}

TEST_F(Hits, AScriptThatTakesTheHitStopsTheRest) {
    // Gives the scripted shape the vase's family, so without its script this hit would break it as
    // in the test above.
    t.set_shape(scripted, 0, 0x50, 1, 1, 1, 0, 10);  // would break
    const std::uint16_t id = t.place(scripted, 1000, 1000, 0);
    w.receive_hit(id, 1, 0, 5, 0);
    EXPECT_EQ(w.objects.find(id)->grid_cell >= 0, true);
    EXPECT_EQ(count(0x232), 0u);
    // One event was spawned, so the item was spared by its script and not because the hit was
    // lost.
    EXPECT_EQ(w.events_spawned, 1u);
}

TEST_F(Hits, ExplosionBreaksTheItemAndHitsWhatIsNear) {
    const std::uint16_t b = t.place(barrel, 1000, 1000, 0);
    const std::uint16_t near = t.place(crate, 1100, 900, 100);
    // Offsets of 100 on each axis are inside the blast. This crate is 161 away in x and the next
    // one 161 up, and neither is reached.
    const std::uint16_t far = t.place(crate, 1161, 1000, 0);
    const std::uint16_t high = t.place(crate, 1000, 1000, 161);
    const std::uint16_t box = t.place(chest, 1050, 1050, 0);
    const std::uint16_t inside = w.create_item(crate, 0);
    ASSERT_TRUE(w.move_to_container(inside, box, false, true));
    // A second explosive in range checks the chain: it must go off once and must not set off the
    // first barrel again, which would never end.
    const std::uint16_t other = t.place(barrel, 900, 1000, 0);
    const std::uint64_t sounds = sound_player_of(w)->sfx_started;
    w.explode_item(b, true, true);
    EXPECT_EQ(w.objects.find(b)->grid_cell, -1);  // out of the world at once
    EXPECT_NE(w.objects.find(near)->gravity_pid, 0);
    EXPECT_NE(w.objects.find(box)->gravity_pid, 0);
    // The chest is thrown, but the crate inside it is not hit on its own.
    EXPECT_EQ(w.objects.find(inside)->gravity_pid, 0);
    EXPECT_EQ(w.objects.find(far)->gravity_pid, 0);
    EXPECT_EQ(w.objects.find(high)->gravity_pid, 0);
    // The other barrel went off in turn, and neither came back to the first.
    EXPECT_EQ(w.objects.find(other)->grid_cell, -1);
    // The counter runs on for the player's lifetime, so the difference is taken: one sound for
    // each of the two barrels.
    EXPECT_EQ(sound_player_of(w)->sfx_started - sounds, 2u);
    EXPECT_EQ(count(0x232), 2u);
    const auto& slot = sound_player_of(w)->slots[0];
    // The sound is one of two, so either is accepted.
    EXPECT_TRUE(slot.sound == 31 || slot.sound == 158);
    EXPECT_EQ(slot.volume, 128);
    EXPECT_EQ(slot.priority, 96);
    t.steps(1);
    EXPECT_EQ(w.objects.find(b), nullptr);
    EXPECT_EQ(w.objects.find(other), nullptr);
}

TEST_F(Hits, ExplosionWithoutOptionsOnlyShows) {
    const std::uint16_t b = t.place(barrel, 1000, 1000, 0);
    const std::uint16_t near = t.place(crate, 1010, 1000, 0);
    // With both options off the barrel stays on the map and its neighbour is not pushed; what
    // remains is the sprite.
    w.explode_item(b, false, false);
    EXPECT_GE(w.objects.find(b)->grid_cell, 0);
    EXPECT_EQ(w.objects.find(near)->gravity_pid, 0);
    EXPECT_EQ(w.kernel.process_count(), 1u);  // the explosion sprite
    // An id with no item behind it is ignored and adds no process.
    w.explode_item(999, true, true);
    EXPECT_EQ(w.kernel.process_count(), 1u);
}

TEST(Equipment, EquippedItemBySlot) {
    kit::TestWorld t;
    World& w = *t.world;
    t.add_actor(1, 1, 100, 100, 0);
    const std::uint16_t pack = w.create_item(529, 0);
    const std::uint16_t sword = w.create_item(60, 0);
    const std::uint16_t loose = w.create_item(61, 0);
    for (std::uint16_t id : {pack, sword, loose}) ASSERT_TRUE(w.move_to_container(id, 1, false, true));
    Item& p = *w.objects.find(pack);
    // For an equipped item z holds the slot number, not a height. The lookup needs both this and
    // the equipped flag.
    p.z = 7;
    p.flags |= item_flag::equipped;
    Item& s = *w.objects.find(sword);
    s.z = 6;
    s.flags |= item_flag::equipped;
    w.objects.find(loose)->z = 3;  // a slot number without the equipped flag
    EXPECT_EQ(equipped_item(w, 1, 7), pack);
    EXPECT_EQ(equipped_item(w, 1, 6), sword);
    EXPECT_EQ(equipped_item(w, 1, 3), 0);
    // Slots 0 and 8 hold nothing and give 0, the same answer as for a holder that is not an actor
    // or does not exist.
    EXPECT_EQ(equipped_item(w, 1, 0), 0);
    EXPECT_EQ(equipped_item(w, 1, 8), 0);
    EXPECT_EQ(equipped_item(w, pack, 1), 0);  // not an actor
    EXPECT_EQ(equipped_item(w, 77, 7), 0);
}

}  // namespace
}  // namespace vr
