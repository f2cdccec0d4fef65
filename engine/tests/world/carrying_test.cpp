// Weight, bulk, the backpack's carrying limit and the alarm around a taken item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/usecode_assembler.h"
#include "kit/world_fixture.h"
#include "world/equipment.h"
#include "world/item_weight.h"

namespace vr {
namespace {

constexpr std::uint16_t person = 1;
constexpr std::uint16_t pack = 30;
constexpr std::uint16_t stone = 31;    // weight byte 35: 350 tenths
constexpr std::uint16_t pebble = 32;   // weight byte 1: 10 tenths
constexpr std::uint16_t coins = 33;    // family 2
constexpr std::uint16_t reagent = 34;  // family 9
constexpr std::uint16_t keyring = 79;  // never weighs its contents
// The family sits in the upper four bits of its byte, so family(6) is 0x60.
constexpr std::uint8_t family(std::uint8_t f) {
    return static_cast<std::uint8_t>(f << 4);
}

// w refers into t, so t must stay declared before it.
struct Carrying : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;
    std::uint16_t backpack = 0;

    void SetUp() override {
        // Where set_shape gets an eighth argument, it is the weight byte, worth 10 tenths a point.
        // The person has none and so weighs 0, which keeps the body out of the sums in the
        // backpack tests.
        t.set_shape(person, 0, 0, 2, 2, 5);
        t.set_shape(pack, 0, family(6), 1, 1, 1, 0, 5);
        t.set_shape(stone, 0, 0, 1, 1, 1, 0, 35);
        t.set_shape(pebble, 0, 0, 1, 1, 1, 0, 1);
        t.set_shape(coins, 0, family(2), 1, 1, 1, 0, 3);
        t.set_shape(reagent, 0, family(9), 1, 1, 1, 0, 3);
        t.set_shape(keyring, 0, family(6), 1, 1, 1, 0, 2);
    }
    Item& item(std::uint16_t id) { return *w.objects.find(id); }
    Actor& avatar_with_backpack(std::uint16_t strength) {
        Actor& a = t.add_actor(1, person, 5000, 5000, 0);
        a.strength = strength;
        backpack = w.create_item(pack, 0);
        EXPECT_TRUE(w.move_to_container(backpack, 1, false, true));
        // Lying in the Avatar's contents does not make it the worn backpack: an equipped item
        // carries this flag and keeps its slot number in z, and equipped_item then finds it.
        item(backpack).flags |= item_flag::equipped;
        item(backpack).z = backpack_slot;
        EXPECT_EQ(equipped_item(w, 1, backpack_slot), backpack);
        return a;
    }
};

TEST_F(Carrying, WeightAndBulkByFamily) {
    const TypeFlags& types = t.data.type_flags;
    Item i;
    // Divisions round up through the added 9 or 99, yet quality 0 gives 0, as (0 + 9) / 10 does.
    // The stone ignores its quality: it weighs 35 x 10 = 350 and its bulk is its volume. Being
    // invisible takes away the bulk but not the weight.
    const struct {
        std::uint16_t shape;
        std::uint8_t volume;
        std::uint16_t quality;
        std::uint16_t flags;
        std::int32_t weight, bulk;
    } cases[] = {
        {coins, 50, 7, 0, 3, 4},  // (3 x 7 + 9) / 10; (50 x 7 + 99) / 100
        {coins, 50, 0, 0, 0, 0},
        {reagent, 5, 7, 0, 21, 4},  // 3 x 7; (5 x 7 + 9) / 10
        {stone, 7, 9, 0, 350, 7},
        {pack, 0, 0, 0, 50, 1},  // a container of volume 0 takes 1
        {stone, 7, 9, item_flag::invisible, 350, 0},
    };
    for (const auto& c : cases) {
        // The volume is byte 7 of the shape's record, not of the item, so it is rewritten for each
        // case; types refers to the same table and sees the change.
        TypeFlagRecord r = types.lookup(c.shape);
        r.bytes[7] = c.volume;
        t.data.type_flags.set_record(c.shape, r);
        i.shape = c.shape;
        i.quality = c.quality;
        i.flags = c.flags;
        EXPECT_EQ(item_weight(i, types), c.weight) << c.shape << " q" << c.quality;
        EXPECT_EQ(item_bulk(i, types), c.bulk) << c.shape << " q" << c.quality;
    }
}

TEST_F(Carrying, TotalWeightSkipsTheKeyringsContentsAndCountsEachObjectOnce) {
    const std::uint16_t ring = t.place(keyring, 100, 100, 0);
    const std::uint16_t bag = t.place(pack, 200, 100, 0);
    for (std::uint16_t holder : {ring, bag}) {
        const std::uint16_t s = w.create_item(stone, 0);
        ASSERT_TRUE(w.move_to_container(s, holder, false, true));
    }
    const TypeFlags& types = t.data.type_flags;
    // The ring counts only itself, 2 x 10; the bag counts its own 50 and the stone's 350.
    EXPECT_EQ(item_total_weight(w.objects, ring, types), 20u);
    EXPECT_EQ(item_total_weight(w.objects, bag, types), 400u);
    // A damaged save with the bag inside its own content, and a stale id: the sum still ends.
    const std::uint16_t inner = item(bag).contents.front();
    // Following contents blindly would go round between bag and stone without end. The bag is
    // counted once, and the id 32000, which names no object, adds nothing.
    item(inner).contents = {bag, 32000};
    EXPECT_EQ(item_total_weight(w.objects, bag, types), 400u);
    EXPECT_EQ(item_total_weight(w.objects, 0, types), 0u);
}

TEST_F(Carrying, TheBackpackTakesOnlyWhatTheAvatarCanCarry) {
    avatar_with_backpack(10);  // carries 400 tenths; the backpack weighs 50
    const std::uint16_t heavy = t.place(stone, 5100, 5000, 0);
    const std::uint16_t light = t.place(pebble, 5200, 5000, 0);
    // A limit reached exactly still passes; it is 40 tenths for each point of strength.
    EXPECT_TRUE(w.put_in_backpack(heavy));  // 50 + 350 = 400
    EXPECT_EQ(item(heavy).parent, backpack);
    EXPECT_FALSE(w.put_in_backpack(light));  // 410
    EXPECT_EQ(item(light).parent, 0);

    // What the Avatar already carries moves without the test.
    const std::uint16_t carried = w.create_item(stone, 0);
    // Both sides of the link, contents and parent, are set by hand. The Avatar now holds 750
    // tenths, far past 400, so the move below can succeed only because it adds no load.
    item(1).contents.push_back(carried);
    item(carried).parent = 1;
    EXPECT_TRUE(w.put_in_backpack(carried));
    EXPECT_EQ(item(carried).parent, backpack);

    EXPECT_FALSE(w.put_in_backpack(1));
    EXPECT_FALSE(w.put_in_backpack(31000));
    item(1).as_actor()->strength = 0xFFFF;  // -1 counts as 0
    EXPECT_FALSE(w.put_in_backpack(t.place(pebble, 5300, 5000, 0)));
}

TEST_F(Carrying, NoBackpackNoAvatarNoTaking) {
    const std::uint16_t light = t.place(pebble, 5200, 5000, 0);
    EXPECT_FALSE(w.put_in_backpack(light));
    // Strength 50 would allow 2000 tenths, so the missing backpack is the one reason left for the
    // refusal.
    t.add_actor(1, person, 5000, 5000, 0).strength = 50;
    EXPECT_FALSE(w.put_in_backpack(light));
}

TEST_F(Carrying, AContainerTakesBulkUpToItsVolumeAndThirtyTwoWhenItHasNone) {
    constexpr std::uint16_t box = 35, brick = 36;  // a container, and a bulk of 16
    struct Case {
        std::uint8_t volume;
        int bricks_that_fit;
    };
    t.add_actor(9, person, 1200, 1000, 0);
    // With bricks of 16, volume 0 counts as 32 and takes 2; 40 also takes 2, since a third would
    // make 48; 48 takes 3 and is then exactly full.
    for (const Case& c : {Case{0, 2}, Case{40, 2}, Case{48, 3}}) {
        SCOPED_TRACE(int{c.volume});
        t.set_shape(box, 0, family(6), 1, 1, 1);
        TypeFlagRecord r = t.data.type_flags.lookup(box);
        r.bytes[7] = c.volume;
        t.data.type_flags.set_record(box, r);
        t.set_shape(brick, 0, 0, 1, 1, 1);
        r = t.data.type_flags.lookup(brick);
        r.bytes[7] = 16;
        t.data.type_flags.set_record(brick, r);

        const std::uint16_t holder = t.place(box, 1000, 1000, 0);
        for (int i = 0; i < c.bricks_that_fit; ++i) {
            const std::uint16_t b = t.place(brick, 1100, 1000, 0);
            // An empty string means the move is allowed; otherwise the text is the reason for the
            // refusal.
            EXPECT_EQ(w.move_into_container_check(b, holder), "");
            ASSERT_TRUE(w.move_to_container(b, holder, true, true));
        }
        const std::uint16_t one_more = t.place(brick, 1100, 1000, 0);
        EXPECT_EQ(w.move_into_container_check(one_more, holder), "Not enough room in there");
        // The move itself must give the same answer as the check, and a refused brick ends up in
        // no container.
        EXPECT_FALSE(w.move_to_container(one_more, holder, true, true));
        EXPECT_EQ(item(one_more).parent, 0);
        // What already lies in it may be moved in again, and a character holds any bulk.
        EXPECT_EQ(w.move_into_container_check(item(holder).contents.front(), holder), "");
        EXPECT_EQ(w.move_into_container_check(one_more, 9), "");
    }
}

TEST_F(Carrying, PartyMembersAndTheAvatarRefuseWhatIsTooHeavyForThem) {
    constexpr std::uint16_t body = 37, load = 38, dust = 39;  // weigh 50, 300, and 1 per quality
    constexpr std::uint16_t sack = 40;                        // a container that weighs nothing
    t.set_shape(body, 0, 0, 2, 2, 5, 0, 5);
    t.set_shape(sack, 0, family(6), 1, 1, 1);
    t.set_shape(load, 0, 0, 1, 1, 1, 0, 30);
    t.set_shape(dust, 0, family(9), 1, 1, 1, 0, 1);
    // A character of strength 10 (limit 400) whose body weighs 50 and who carries 300 more.
    const auto carrier = [&](std::uint16_t id, const char* name, std::uint16_t ext_flags) {
        Actor& a = t.add_actor(id, body, 3000 + id * 100, 3000, 0);
        a.strength = 10;
        a.name = name;
        a.ext_flags |= ext_flags;
        EXPECT_TRUE(w.move_to_container(w.create_item(load, 0), id, false, true));
        return id;
    };
    // For family 9 the weight is the weight byte times the quality, here 1 x quality, so the
    // quality is directly the weight in tenths.
    const auto dust_of = [&](std::uint16_t quality) {
        const std::uint16_t id = t.place(dust, 5000, 5000, 0);
        item(id).quality = quality;
        return id;
    };
    const std::uint16_t member = carrier(5, "Mara", item_ext_flag::party_member);
    const std::uint16_t nameless = carrier(6, "", item_ext_flag::party_member);
    const std::uint16_t stranger = carrier(7, "Tobin", 0);
    const std::uint16_t avatar = carrier(1, "Avatar", 0);

    struct Case {
        std::uint16_t to, weight;
        const char* answer;
    };
    // The message divides by 10 and drops the rest, so 401 tenths against 400 reads as load 40,
    // limit 40. A member without a name is called "them", and the Avatar "you".
    const Case cases[] = {
        // A party member's own body does not count: 300 + 100 is the limit, 300 + 101 is past it.
        {member, 100, ""},
        {member, 101, "Too heavy for Mara: load 40, limit 40"},
        {nameless, 101, "Too heavy for them: load 40, limit 40"},
        // The Avatar's does: 350 + 100.
        {avatar, 100, "Too heavy for you: load 45, limit 40"},
        {avatar, 50, ""},
        // Someone outside the party has no limit.
        {stranger, 1000, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.move_into_container_check(dust_of(c.weight), c.to), c.answer) << c.to << " " << c.weight;
    }

    // Into a bag the Avatar carries counts as into the Avatar; what the Avatar already carries
    // moves without the test.
    const std::uint16_t bag = w.create_item(sack, 0);
    ASSERT_TRUE(w.move_to_container(bag, avatar, false, true));
    // The sack itself weighs nothing, so the sum is again 50 + 300 + 100 = 450.
    EXPECT_EQ(w.move_into_container_check(dust_of(100), bag), "Too heavy for you: load 45, limit 40");
    // The first content is the load that carrier() put in before the bag; its weight is already in
    // the sum and is not added again.
    const std::uint16_t carried = item(avatar).contents.front();
    ASSERT_NE(carried, bag);
    EXPECT_EQ(w.move_into_container_check(carried, bag), "");

    // A negative strength carries nothing.
    item(avatar).as_actor()->strength = 0xFFFF;
    // 50 + 300 + 1 = 351 tenths, shown as 35.
    EXPECT_EQ(w.move_into_container_check(dust_of(1), avatar), "Too heavy for you: load 35, limit 0");
}

TEST_F(Carrying, CharactersNearATheftHearOfIt) {
    constexpr std::uint16_t watcher = 10, beyond = 11, dead = 12;
    kit::UsecodeFileDesc desc;
    for (std::uint16_t id : {watcher, beyond, dead}) {
        kit::UcAssembler a;
        // The handler offset is taken before ret() is emitted, so the event points at that
        // instruction. All three characters get a handler, so a name absent from the log was
        // passed over and did not merely lack a script.
        a.on_event(0x13, a.here());
        a.ret();
        desc.classes[0x400 | id] = a.class_desc("NPC" + std::to_string(id));
    }
    ASSERT_TRUE(t.data.usecode.open(kit::usecode_bytes(desc)));
    avatar_with_backpack(10);  // at (5000, 5000), footprint 64 x 64
    // One unit decides: x 5640 is 640 from the Avatar's 5000 and hears of it, 5641 does not.
    t.add_actor(watcher, person, 5640, 5000, 0).ext_flags |= item_ext_flag::npc;
    t.add_actor(beyond, person, 5641, 5000, 0).ext_flags |= item_ext_flag::npc;
    // At 600 from the Avatar this one is within reach, so only the dead flag keeps it out.
    Actor& corpse = t.add_actor(dead, person, 5000, 4400, 0);
    corpse.ext_flags |= item_ext_flag::npc;
    corpse.actor_flags |= actor_flag::dead;
    const std::uint16_t taken = t.place(pebble, 5100, 5000, 0);

    // Tracing writes the events sent to stderr, which is how the test sees who was told.
    w.trace_events = true;
    testing::internal::CaptureStderr();
    w.alert_npcs_near_take(taken);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("event 13 -> NPC10"), std::string::npos) << log;
    EXPECT_EQ(log.find("NPC11"), std::string::npos) << log;
    EXPECT_EQ(log.find("NPC12"), std::string::npos) << log;

    // An item the Avatar has held before raises no alarm.
    item(taken).flags |= item_flag::held_by_avatar;
    testing::internal::CaptureStderr();
    w.alert_npcs_near_take(taken);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("event 13"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr
