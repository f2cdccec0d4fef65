/*
 * Checks the table that owns game objects by 16-bit id: how ids are handed out, chosen, freed and
 * restored, and who owns an object at each step. add draws item ids from a queue that starts at
 * 512, add_actor draws low ids for characters, and assign_id uses an id the caller picks. release
 * gives the object back to the caller, remove and reset destroy, and reset_keeping_objects empties
 * the table but holds the objects for reuse. On a load the objects go in first, and load_ids then
 * frees the ids that received none.
 */
#include "world/object_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"

namespace vr {
namespace {

// Counts destructions so that tests can see who destroyed what.
struct Counted : Item {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    // Not owned. Tests declare the counter before the table, so it is still alive when the table's
    // destructor destroys the last objects.
    int* deaths;
};

// Returns the new id, or 0 when the table has none left, which the loops below use as their end.
std::uint16_t add_item(ObjectTable& t) {
    return t.add(std::make_unique<Item>());
}

TEST(ObjectTable, ItemIdsRiseSkip666AndRunOutAfter32766) {
    ObjectTable t;
    EXPECT_EQ(add_item(t), 512);
    EXPECT_EQ(add_item(t), 513);
    std::uint16_t last = 0;
    for (std::uint16_t id = add_item(t); id != 0; id = add_item(t)) {
        ASSERT_NE(id, 666);
        last = id;
    }
    EXPECT_EQ(last, 32766);
    // 512 to 32766 is 32255 ids; leaving out 666 gives 32254 objects.
    EXPECT_EQ(t.object_count(), 32766u - 512 + 1 - 1);

    auto item = std::make_unique<Item>();
    // A refused add must not move from the pointer, or the caller would lose the object.
    EXPECT_EQ(t.add(std::move(item)), 0);
    EXPECT_NE(item, nullptr);  // refused: still the caller's
    EXPECT_EQ(t.find(32767), nullptr);
}

// Free ids form a first-in, first-out queue, so a freed id goes to the back and a stale reference
// to it does not soon name a new object.
TEST(ObjectTable, AFreedIdComesBackOnlyAfterTheWholeQueue) {
    ObjectTable t;
    add_item(t);
    add_item(t);
    // The returned pointer is a temporary, so the object is destroyed at the end of this
    // statement.
    EXPECT_NE(t.release(512), nullptr);
    EXPECT_EQ(add_item(t), 514);
    std::uint16_t id = 0;
    while ((id = add_item(t)) != 32766) ASSERT_NE(id, 512);
    EXPECT_EQ(add_item(t), 512);
}

TEST(ObjectTable, AssignedCharacterIdsAreSkippedByAddActor) {
    ObjectTable t;
    ASSERT_TRUE(t.assign_id(1, std::make_unique<Actor>()));
    ASSERT_TRUE(t.assign_id(3, std::make_unique<Actor>()));
    // 1 and 3 are held, so the free ids come out as 2 and then 4.
    EXPECT_EQ(t.add_actor(std::make_unique<Actor>()), 2);
    EXPECT_EQ(t.add_actor(std::make_unique<Actor>()), 4);
    // assign_id also writes the id into the object itself.
    EXPECT_EQ(t.find(3)->objid, 3);
    EXPECT_EQ(t.object_count(), 4u);
}

TEST(ObjectTable, AssignIdRefusesWhatCannotBeUsed) {
    ObjectTable t;
    ASSERT_TRUE(t.assign_id(700, std::make_unique<Item>()));
    // 0 means no object, 700 is already held, and 32768 and 65535 lie past the last slot.
    for (std::uint32_t id : {0u, 700u, 32768u, 65535u}) {
        SCOPED_TRACE(id);
        auto item = std::make_unique<Item>();
        EXPECT_FALSE(t.assign_id(static_cast<std::uint16_t>(id), std::move(item)));
        EXPECT_NE(item, nullptr);
    }
    EXPECT_EQ(t.object_count(), 1u);
}

TEST(ObjectTable, Releasing666KeepsItOutOfCirculation) {
    ObjectTable t;
    // add never hands out 666, but it can be assigned by choice; releasing it must then not put it
    // in the queue.
    ASSERT_TRUE(t.assign_id(666, std::make_unique<Item>()));
    EXPECT_NE(t.release(666), nullptr);
    std::uint16_t id = 0;
    while ((id = add_item(t)) != 0) ASSERT_NE(id, 666);
}

TEST(ObjectTable, ReleaseHandsOverAndRemoveAndResetDestroy) {
    int deaths = 0;
    ObjectTable t;
    std::uint16_t a = t.add(std::make_unique<Counted>(&deaths));
    std::uint16_t b = t.add(std::make_unique<Counted>(&deaths));
    t.add(std::make_unique<Counted>(&deaths));
    std::unique_ptr<Item> taken = t.release(a);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(t.release(a), nullptr);
    t.remove(b);
    EXPECT_EQ(deaths, 1);
    // Only the third object is still in the table: the first belongs to taken and the second is
    // already destroyed.
    t.reset();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(t.object_count(), 0u);
    EXPECT_EQ(t.size(), 0u) << "a walk over a reset table visits nothing";
    EXPECT_EQ(add_item(t), 512);
    // The size is the highest id held plus one, so one object at 512 gives 513 slots.
    EXPECT_EQ(t.size(), 513u);
}

// The slots grow with the highest id held, and any id below the slot count can be chosen.
TEST(ObjectTable, SlotsFollowTheHighestIdHeld) {
    ObjectTable t;
    EXPECT_EQ(t.size(), 0u);
    ASSERT_TRUE(t.assign_id(3, std::make_unique<Actor>()));
    EXPECT_EQ(t.size(), 4u);
    ASSERT_TRUE(t.assign_id(ObjectTable::slot_count - 1, std::make_unique<Item>()));
    EXPECT_EQ(t.size(), ObjectTable::slot_count);
    EXPECT_NE(t.find(3), nullptr);
    EXPECT_FALSE(t.assign_id(ObjectTable::slot_count, std::make_unique<Item>()));
    std::unique_ptr<Item> aside = t.set_aside(3);
    t.reset();
    // After the reset there are no slots, so put_back has to grow the table to reach id 3.
    t.put_back(3, std::move(aside));
    EXPECT_NE(t.find(3), nullptr) << "an object set aside goes back even into an emptied table";
}

// A table emptied for a load keeps its objects aside: each is handed back once, made anew in its
// own memory, and only as an object of its own class; the rest go with drop_kept or the next reset.
TEST(ObjectTable, KeptObjectsComeBackFreshOnlyAsTheirOwnClass) {
    int deaths = 0;
    ObjectTable t;
    auto character = std::make_unique<Actor>();
    character->name = "Mira";
    character->hit_points = 7;
    ASSERT_TRUE(t.assign_id(1, std::move(character)));
    auto item = std::make_unique<Item>();
    item->shape = 5;
    item->grid_cell = 3;
    item->contents = {600, 601};
    ASSERT_TRUE(t.assign_id(512, std::move(item)));
    ASSERT_TRUE(t.assign_id(513, std::make_unique<Counted>(&deaths)));
    ASSERT_TRUE(t.assign_id(514, std::make_unique<Counted>(&deaths)));
    // Kept only to compare addresses after the object has been handed back.
    const Item* memory = t.find(512);

    t.reset_keeping_objects();
    EXPECT_EQ(t.object_count(), 0u);
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.find(512), nullptr);
    EXPECT_EQ(deaths, 0);

    std::unique_ptr<Item> again = t.reuse(512, false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again.get(), memory);
    EXPECT_EQ(again->shape, 0);
    // A grid cell of -1 marks an item that is not listed on the map.
    EXPECT_EQ(again->grid_cell, -1);
    EXPECT_TRUE(again->contents.empty());
    EXPECT_EQ(again->as_actor(), nullptr);
    EXPECT_EQ(t.reuse(512, false), nullptr) << "handed back once";
    EXPECT_EQ(t.reuse(1, false), nullptr) << "a character is not made again as a plain item";
    // The refusal just before left the character among the kept objects, so the matching request
    // still gets it.
    std::unique_ptr<Item> person = t.reuse(1, true);
    ASSERT_NE(person, nullptr);
    ASSERT_NE(person->as_actor(), nullptr);
    EXPECT_TRUE(person->as_actor()->name.empty());
    EXPECT_EQ(person->as_actor()->hit_points, 0);
    EXPECT_EQ(t.reuse(513, false), nullptr) << "another class is not made again as an item";
    // 600 appeared only in the contents of another item and never had an object of its own.
    EXPECT_EQ(t.reuse(600, false), nullptr);
    EXPECT_EQ(t.reuse(ObjectTable::slot_count - 1, true), nullptr);
    // Back in the table, this object is no longer among the kept ones, so drop_kept leaves it
    // alone.
    ASSERT_TRUE(t.assign_id(512, std::move(again)));
    t.drop_kept();
    // These are 513, whose reuse was refused, and 514, which nobody asked for.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(t.object_count(), 1u);

    t.reset_keeping_objects();
    t.reset();
    EXPECT_EQ(t.reuse(512, false), nullptr) << "a reset destroys what was kept";
}

TEST(ObjectTable, LoadingIdsFreesThoseWithoutObjects) {
    ObjectTable saved;
    for (int i = 0; i < 5; ++i) add_item(saved);  // 512..516
    saved.assign_id(1, std::make_unique<Actor>());
    saved.add_actor(std::make_unique<Actor>());  // 2
    SaveWriter w;
    saved.save_ids(w);

    // The loader puts back only some of the objects: 513, 515 and character 2 were lost.
    ObjectTable t;
    // Objects must be in place before load_ids, which compares the saved ids with the slots that
    // are filled.
    for (std::uint16_t id : {512, 514, 516}) t.assign_id(id, std::make_unique<Item>());
    t.assign_id(1, std::make_unique<Actor>());
    SaveReader r(w.bytes());
    t.load_ids(r);
    ASSERT_FALSE(r.bad());
    // 666 has no object either, but it must not be freed with the others.
    EXPECT_TRUE(t.item_ids().is_used(666));
    // Character 2 was freed but joins the end of its queue, so 3 comes first.
    EXPECT_EQ(t.add_actor(std::make_unique<Actor>()), 3);
    std::vector<std::uint16_t> handed;
    for (std::uint16_t id = add_item(t); id != 0; id = add_item(t)) handed.push_back(id);
    // The saved queue first, then 513 and 515 in rising order.
    ASSERT_GE(handed.size(), 3u);
    EXPECT_EQ(handed.front(), 517);
    EXPECT_EQ(std::vector<std::uint16_t>(handed.end() - 3, handed.end()),
              (std::vector<std::uint16_t>{32766, 513, 515}));
}

}  // namespace
}  // namespace vr
