/*
 * Checks the intrinsics that read and write an item's fields, look up its type flags, weigh it and
 * ask about characters. Properties sets up shapes that differ in family, flag bits and weight
 * byte, and each test places items of them and compares what the calls return. Reads often depend
 * on the family of the shape, so the raw field and the filtered answers are checked side by side.
 * Missing items and missing arguments are covered too: they read as 0.
 */
#include <gtest/gtest.h>

#include "kit/item_intrinsic_fixture.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/item.h"
#include "world/world.h"

namespace vr::test {
namespace {

constexpr std::uint16_t gem = 30;        // family 1, weight byte 4
constexpr std::uint16_t coins = 31;      // family 2, weight byte 3
constexpr std::uint16_t reagent = 32;    // family 9, weight byte 2
constexpr std::uint16_t egg = 33;        // family 4
constexpr std::uint16_t bomb = 34;       // family 0, explosive, type byte 0 = 0x01, weight byte 7
constexpr std::uint16_t chest = 35;      // container, weight byte 1
constexpr std::uint16_t person = 40;     // a character's shape
// The number itself matters: the weight rule singles out shape 79, while its flags are the same as
// those of the chest.
constexpr std::uint16_t purse = 79;      // a container whose contents never weigh
// Also picked for its number: shape 115 has a fixed weight of 300, and the byte of 50 is there to
// be ignored.
constexpr std::uint16_t heavy = 115;     // family 0, weight byte 50
constexpr std::uint16_t unknown = 1500;  // beyond the type-flag table

struct Properties : IntrinsicWorld {
    Properties() {
        // The family is the high four bits of this byte, hence the shift by 4.
        set_shape(gem, 0, 1 << 4, 1, 1, 1, 0, 4);
        set_shape(coins, 0, 2 << 4, 1, 1, 1, 0, 3);
        set_shape(reagent, 0, 9 << 4, 1, 1, 1, 0, 2);
        set_shape(egg, 0, 4 << 4, 1, 1, 0);
        // 0x01 sets bit 0 of the flags and 0x20 sets bit 45, the explosive one; the type flag test
        // reads both back by number.
        set_shape(bomb, 0x01, 0, 1, 1, 1, 0x20, 7);
        set_shape(chest, 0, 6 << 4, 1, 1, 1, 0, 1);
        set_shape(person, 0, 0, 1, 1, 5);
        set_shape(purse, 0, 6 << 4, 1, 1, 1, 0, 1);
        set_shape(heavy, 0, 0, 1, 1, 1, 0, 50);
    }
    // Writes the field directly, past the intrinsics and their family rules, so a test starts from
    // a known raw value.
    std::uint16_t with_quality(std::uint16_t shape, std::uint16_t quality) {
        const std::uint16_t id = place(shape, 1000, 1000, 0);
        item(id).quality = quality;
        return id;
    }
};

TEST(ItemPropertyIntrinsics, QualityReadsAndWritesFollowTheFamily) {
    Properties p;
    const std::uint16_t g = p.with_quality(gem, 5);
    const std::uint16_t c = p.with_quality(coins, 6);
    const std::uint16_t r = p.with_quality(reagent, 7);
    const std::uint16_t e = p.with_quality(egg, 8);
    const std::uint16_t b = p.with_quality(bomb, 9);
    struct Case {
        std::uint16_t id, quality, unkegg, quantity, q;
    };
    // The same field answers differently by family: quality for the gem, the egg value for the
    // egg, a quantity for coins and reagents, and nothing for family 0. The last call returns the
    // raw field in each case, so the bomb gives 0, 0, 0 and then 9.
    for (const Case& k : {Case{g, 5, 0, 0, 5}, Case{c, 0, 0, 6, 6}, Case{r, 0, 0, 7, 7}, Case{e, 0, 8, 0, 8},
                          Case{b, 0, 0, 0, 9}}) {
        SCOPED_TRACE(k.id);
        EXPECT_EQ(p.call_on(0x11, k.id), k.quality);
        EXPECT_EQ(p.call_on(0x12, k.id), k.unkegg);
        EXPECT_EQ(p.call_on(0x13, k.id), k.quantity);
        EXPECT_EQ(p.call_on(0x19, k.id), k.q);
    }

    p.call_on(0x1B, c, 40);  // set_quality stores on any family but 0
    EXPECT_EQ(p.call_on(0x19, c), 40);
    EXPECT_EQ(p.call_on(0x11, c), 0);
    // The bomb is family 0, so the write is dropped and the 9 stays.
    p.call_on(0x1B, b, 41);
    EXPECT_EQ(p.call_on(0x19, b), 9);
    p.call_on(0x1D, g, 42);  // set_quantity only on amounts
    EXPECT_EQ(p.call_on(0x19, g), 5);
    p.call_on(0x1D, r, 43);
    EXPECT_EQ(p.call_on(0x19, r), 43);
    p.call_on(0x1A, b, 44);  // set_q whatever the family
    EXPECT_EQ(p.call_on(0x19, b), 44);
    p.call(0x1A, ArgBytes{}.item(b));
    EXPECT_EQ(p.call_on(0x19, b), 0) << "a missing value stores 0";
}

TEST(ItemPropertyIntrinsics, PlainFieldsAndContainers) {
    Properties p;
    const auto [outer, inner, b] = p.nest(chest, bomb, 2000, 2000, 0);

    p.call_on(0x0E, b, 77);
    p.call_on(0x10, b, 3);
    EXPECT_EQ(p.call_on(0x0D, b), 77);
    EXPECT_EQ(p.call_on(0x0F, b), 3);
    // Puts the real shape back, since the tests that follow should run on a shape that was set up.
    p.call_on(0x0E, b, bomb);

    EXPECT_EQ(p.call_on(0x15, b), inner);
    // One call gives the direct holder and the other climbs to the outermost container.
    EXPECT_EQ(p.call_on(0x16, b), outer);
    EXPECT_EQ(p.call_on(0x15, outer), 0);
    EXPECT_EQ(p.call_on(0x16, outer), 0) << "no parent: 0, not the item itself";

    const std::uint16_t status = p.call_on(0x20, b);
    // The first call adds bits and leaves the others; the second keeps only the bits in its mask,
    // so 0x4001 masked with 0x4000 leaves 0x4000.
    p.call_on(0x21, b, 0x4001);
    EXPECT_EQ(p.call_on(0x20, b), status | 0x4001);
    p.call_on(0x22, b, 0x4000);
    EXPECT_EQ(p.call_on(0x20, b), 0x4000);
    p.call(0x22, ArgBytes{}.item(b));
    EXPECT_EQ(p.call_on(0x20, b), 0) << "a missing mask clears every flag";

    p.call_on(0x52, b, 0x1234);
    // Only the low byte of 0x1234 comes back.
    EXPECT_EQ(p.call_on(0x50, b), 0x34);

    for (std::uint16_t n : {0x0D, 0x0F, 0x15, 0x19, 0x20, 0x2C, 0x2D, 0x2E, 0x42, 0x50, 0x80, 0x81, 0x82})
        EXPECT_EQ(p.call_on(n, 999), 0) << "missing item, " << n;
    p.call_on(0x0E, 999, 5);  // no crash, nothing to change
}

TEST(ItemPropertyIntrinsics, TypeFlagQueries) {
    Properties p;
    const std::uint16_t b = p.place(bomb, 1000, 1000, 0);
    const std::uint16_t g = p.place(gem, 1000, 1000, 0);
    EXPECT_EQ(p.call_on(0x1E, b), 0);
    EXPECT_EQ(p.call_on(0x1E, g), 1);
    EXPECT_EQ(p.call(0x1F, ArgBytes{}.item(b)), 1) << "no bit number reads bit 0";
    EXPECT_EQ(p.call_on(0x1F, b, 1), 0);
    // Bit 45 is byte 5, bit 5, because 5 * 8 + 5 = 45; that is the 0x20 given to the bomb.
    EXPECT_EQ(p.call_on(0x1F, b, 45), 1);
    EXPECT_EQ(p.call_on(0x1F, b, 64), 0);
    EXPECT_EQ(p.call_on(0x3D, b), 1);
    EXPECT_EQ(p.call_on(0x3D, g), 0);
    // The shape is a plain number at offset 0; what follows it is ignored.
    EXPECT_EQ(p.call(0xD7, ArgBytes{}.u16(coins).u16(0x8000)), 2);
    EXPECT_EQ(p.call(0xD7, ArgBytes{}.u16(reagent)), 9);
    EXPECT_EQ(p.call(0xD7, ArgBytes{}.u16(unknown)), 0);
}

TEST(ItemPropertyIntrinsics, WeightsUseTheScriptsRule) {
    Properties p;
    struct Case {
        std::uint16_t shape, quality, weight;
    };
    // Reagents weigh the byte times the quality, 2 * 7 = 14. Coins weigh a tenth of that, and 3 *
    // 5 = 15 comes out as 2, so the fraction is not cut off. Other shapes weigh ten times the byte
    // and ignore quality: the bomb is 7 * 10 = 70.
    for (const Case& k : {Case{reagent, 7, 14}, Case{coins, 5, 2}, Case{heavy, 3, 300}, Case{bomb, 3, 70},
                          Case{unknown, 3, 0}}) {
        EXPECT_EQ(p.call_on(0x2C, p.with_quality(k.shape, k.quality)), k.weight) << k.shape;
    }
    // Shape 115 weighs 300 whatever its weight byte, even a zero one.
    p.data.type_flags.set_record(heavy, TypeFlagRecord{});
    EXPECT_EQ(p.call_on(0x2C, p.with_quality(heavy, 0)), 300);
}

TEST(ItemPropertyIntrinsics, TotalWeightAddsContentsButNotThoseOfShape79) {
    Properties p;
    const std::uint16_t c = p.place(chest, 1000, 1000, 0);
    const std::uint16_t h = p.with_quality(heavy, 0);
    const std::uint16_t r = p.with_quality(reagent, 7);
    ASSERT_TRUE(p.world->move_to_container(h, c, false, false));
    ASSERT_TRUE(p.world->move_to_container(r, c, false, false));
    // The chest's own 10, the fixed 300 and the reagents' 14, 324 in all.
    EXPECT_EQ(p.call_on(0x2D, c), 10 + 300 + 14);

    const std::uint16_t bag = p.place(purse, 1200, 1000, 0);
    // The chest goes in with everything it holds, yet the purse still weighs just its own 10.
    ASSERT_TRUE(p.world->move_to_container(c, bag, false, false));
    EXPECT_EQ(p.call_on(0x2D, bag), 10);
}

TEST(ItemPropertyIntrinsics, SurfaceWeightStopsAfterSeventeenLevels) {
    Properties p;
    const std::uint16_t base = p.place(bomb, 1000, 1000, 0);
    // Each bomb is 8 high, so steps of 8 make a column in which every item rests on the one below.
    // Of the 18 above the base only 17 count, giving 1190; the base's own weight is left out.
    for (int level = 1; level <= 18; ++level) p.place(bomb, 1000, 1000, level * 8);
    EXPECT_EQ(p.call_on(0x2E, base), 17 * 70);

    // Contents count with the item lying on top; something beside the column does not.
    const std::uint16_t box = p.place(chest, 3000, 3000, 0);
    const std::uint16_t lid = p.place(chest, 3000, 3000, 8);
    const std::uint16_t inside = p.with_quality(reagent, 7);
    ASSERT_TRUE(p.world->move_to_container(inside, lid, false, false));
    // Its footprint runs from 2968 + 32 = 3000 to 3032 and only touches the edge of the box at
    // 3000, so it does not lie on it.
    p.place(bomb, 3032, 3000, 8);
    EXPECT_EQ(p.call_on(0x2E, box), 10 + 14);
    // The lid's own contents do not count as weight resting on it.
    EXPECT_EQ(p.call_on(0x2E, lid), 0);
}

// Does nothing when run; the test needs only the item and type that a process carries.
struct Idle : Process {
    void run() override {}
};

TEST(ItemPropertyIntrinsics, CharacterQuestions) {
    Properties p;
    Actor& me = p.add_actor(10, person, 4000, 4000, 0);
    const std::uint16_t thing = p.place(bomb, 4000, 4000, 0);
    EXPECT_EQ(p.call_on(0x42, 10), 1);
    EXPECT_EQ(p.call_on(0x42, thing), 0);
    EXPECT_EQ(p.call_on(0x82, thing), 0) << "not a character";

    // A plain assignment, so the actor has this flag and no other.
    me.actor_flags = actor_flag::in_combat;
    EXPECT_EQ(p.call_on(0x82, 10), 1);
    EXPECT_EQ(p.call_on(0x81, 10), 0) << "the actor itself does not count";

    p.add_actor(11, person, 4100, 4100, 0).actor_flags = actor_flag::in_combat | actor_flag::dead;
    p.add_actor(12, person, 3900, 4100, 0).actor_flags = actor_flag::in_combat | actor_flag::feign_death;
    // One unit beyond the range. At 2048 the same actor counts, so the limit itself is included.
    Actor& far = p.add_actor(13, person, 4000 + 2049, 4000, 0);
    far.actor_flags = actor_flag::in_combat;
    EXPECT_EQ(p.call_on(0x81, 10), 0) << "dead, feigning or out of range";
    far.x = 4000 + 2048;
    EXPECT_EQ(p.call_on(0x81, 10), 1);

    EXPECT_EQ(p.call_on(0x80, 10), 0);
    Idle* anim = p.start<Idle>();
    ASSERT_NE(anim, nullptr);
    anim->item = 10;
    // The item matches but the type is one off, which must not count as an animation; 0x00F0 does.
    anim->type = 0x00F1;
    EXPECT_EQ(p.call_on(0x80, 10), 0);
    anim->type = 0x00F0;
    EXPECT_EQ(p.call_on(0x80, 10), 1);
}

}  // namespace
}  // namespace vr::test
