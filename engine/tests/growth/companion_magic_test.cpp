/*
 * Checks the rules of companion magic without running the world's steps: reading the rules from
 * JSON, pricing a dose, and deciding whether a companion may cast a spell and whether it should. A
 * MagicWorld starts with a set of rules already loaded, and a test passes its own text where it
 * needs others. Stocks live in doses_left under the companion's id, where a missing record means a
 * full stock, so tests write to that map to set up a shortage. Levels come from the records of the
 * levelling system, and the Avatar's known spells from learned.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "growth/companion_magic.h"
#include "magic_fixture.h"

namespace vr {
namespace {

using kit::MagicWorld;
using kit::ravel;
using kit::ravel_actor;
using kit::tessa;
using kit::tessa_actor;

// The world has valid rules before this load, so the second check shows that a failed load also
// takes back the loaded flag.
std::string load_error(const std::string& text) {
    MagicWorld g;
    std::string error;
    EXPECT_FALSE(g.m.load(text, error)) << text;
    EXPECT_FALSE(g.m.loaded);
    return error;
}

TEST(CompanionMagic, FixtureRules) {
    MagicWorld g;
    ASSERT_TRUE(g.m.loaded);
    const MagicCompanion& r = g.m.companions.at("ravel");
    ASSERT_EQ(r.spells.size(), 3u);
    EXPECT_EQ(r.spells[0].id, "fire_bolt") << "spells in ascending id order";
    EXPECT_TRUE(r.spells[0].always);
    EXPECT_EQ(r.spells[0].price, 1);
    EXPECT_EQ(r.spells[1].price, 2);
    EXPECT_EQ(r.spells[1].unlock, (std::vector<std::string>{"storm", "flame"}));
    EXPECT_EQ(g.m.companions.at("tessa").spells[0].stock, 0) << "a school without reagents keeps no stock";
    EXPECT_EQ(g.m.avatar_spells.at("flame").global_index, 100);
    EXPECT_EQ(g.m.avatar_spells.at("flame").global_value, 5);
    EXPECT_EQ(g.m.mythran_npc, 40);
}

TEST(CompanionMagic, DefaultsAndUnlockForms) {
    // Levels are held between 1 and 8, so 12 becomes 8 and -3 becomes 1. An unlock text other than
    // "always" falls back to level 1, which is not the same as being free.
    MagicWorld g(R"({"companions": {"ravel": {"spells": {
        "a": {"unlock": {"level": 12}}, "b": {"unlock": "later"}, "c": {"unlock": {"level": -3}}, "d": {}}}}})");
    EXPECT_EQ(g.m.doses, 10);
    EXPECT_EQ(g.m.mythran_npc, 33);
    const std::vector<MagicSpell>& s = g.m.companions.at("ravel").spells;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].level, 8) << "level 12 is held at 8";
    EXPECT_EQ(s[1].level, 1);
    EXPECT_FALSE(s[1].always) << "only the text \"always\" frees a spell";
    EXPECT_TRUE(s[1].unlock.empty());
    EXPECT_EQ(s[2].level, 1);
    EXPECT_EQ(s[3].stock, 0);

    MagicWorld zero(R"({"doses": 0})");
    EXPECT_EQ(zero.m.doses, 1) << "no doses behaves as one";
}

TEST(CompanionMagic, BadFilesFailWithTheirReason) {
    struct Case {
        const char* text;
        const char* error;  // the whole error, or null for the library's own message
    };
    // A spell that uses reagents needs all three parts: a stock, an amount of reagents and a price
    // for its school. The three zap cases each leave out one of them. Errors about wrong types
    // come from the JSON library, so only their presence is checked and not their wording.
    const std::vector<Case> cases = {
        {"[1, 2]", "not valid JSON"},
        {"{ broken", "not valid JSON"},
        {R"({"companions": {"ravel": {"spells": {"x": {"unlock": {"avatar": ["nova"]}}}}}})", "unknown avatar spell nova"},
        {R"({"reagent_price": {"Sorcery": 2}, "companions": {"ravel": {"school": "Sorcery", "spells": {
             "zap": {"stock": 10, "reagents": 0}}}}})",
         "ravel.zap: a reagent spell needs stock and a price"},
        {R"({"reagent_price": {"Sorcery": 2}, "companions": {"ravel": {"school": "Sorcery", "spells": {
             "zap": {"stock": 0, "reagents": 3}}}}})",
         "ravel.zap: a reagent spell needs stock and a price"},
        {R"({"companions": {"ravel": {"school": "Necromancy", "spells": {"zap": {"stock": 4, "reagents": 3}}}}})",
         "ravel.zap: a reagent spell needs stock and a price"},
        {R"({"doses": "ten"})", nullptr},
        {R"({"companions": {"ravel": {"school": 4}}})", nullptr},
    };
    for (const Case& c : cases) {
        const std::string error = load_error(c.text);
        if (c.error)
            EXPECT_EQ(error, c.error) << c.text;
        else
            EXPECT_FALSE(error.empty()) << c.text;
    }
}

// The price of one dose is the first number times the second, divided by the third and rounded
// half up: 5 * 3 / 10 = 1.5 gives 2. A positive product costs at least 1, while a factor of zero
// or less makes the dose free. The last row needs a product wider than 32 bits, since INT_MAX * 2
// is divided by INT_MAX only afterwards.
TEST(CompanionMagic, DosePrice) {
    struct Case {
        std::int32_t r, p, d, price;
    };
    const std::vector<Case> cases = {
        {3, 2, 10, 1},  // 0.6 rounds up
        {1, 1, 10, 1},  // 0.1 is never 0
        {5, 3, 10, 2},  // 1.5 rounds half up
        {7, 3, 10, 2},  // 2.1
        {3, 2, 0, 6},   // no doses count as one
        {0, 5, 10, 0},
        {5, 0, 10, 0},
        {-4, 5, 10, 0},
        {INT_MAX, INT_MAX, 1, INT_MAX},  // beyond 32 bits: held
        {INT_MAX, 2, INT_MAX, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompanionMagic::dose_price(c.r, c.p, c.d), c.price) << c.r << " " << c.p << " " << c.d;
}

// Low means a quarter of the stock or less: 3 of 12 is low because 3 * 4 = 12, but 3 of 10 is not
// because 12 is above 10.
TEST(CompanionMagic, LowStock) {
    struct Case {
        std::int32_t left, stock;
        bool low;
    };
    for (const Case& c : std::vector<Case>{{2, 10, true}, {3, 10, false}, {0, 10, true}, {3, 12, true},
                                           {4, 12, false}, {5, 20, true}, {6, 20, false}})
        EXPECT_EQ(CompanionMagic::is_low(c.left, c.stock), c.low) << c.left << "/" << c.stock;
}

TEST(CompanionMagic, LocksByLevelAndByTheAvatarsSpells) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    CompanionCastCheck c = g.m.check_cast(ravel, "lightning");
    EXPECT_TRUE(c.locked);
    // The reason gives the display names of the Avatar's spells and not the ids storm and flame,
    // joined by "or" because one of them is enough.
    EXPECT_EQ(c.reason, "needs Call Storm or Flame Strike");
    // Lightning is unlocked by avatar spells alone, so raising the level must change nothing. The
    // level then goes back to 1 to show that flame works without it.
    g.l.records[ravel_actor].level = 5;
    EXPECT_TRUE(g.m.check_cast(ravel, "lightning").locked) << "the level does not count beside avatar spells";
    g.l.records[ravel_actor].level = 1;
    g.m.learned.insert("flame");
    c = g.m.check_cast(ravel, "lightning");
    EXPECT_FALSE(c.locked) << "any one avatar spell unlocks it, at any level";
    EXPECT_EQ(c.uses, 12);
    EXPECT_EQ(c.stock, 12);

    EXPECT_EQ(g.m.check_cast(ravel, "ward").reason, "level 2");
    g.l.records[ravel_actor].level = 2;
    EXPECT_FALSE(g.m.check_cast(ravel, "ward").locked);

    const CompanionCastCheck free = g.m.check_cast(ravel, "hex");
    EXPECT_FALSE(free.locked || free.out_of_reagents);
    // A count of -1 means that no doses are kept for this caster and spell, so it must not be read
    // as an empty stock.
    EXPECT_EQ(free.uses, -1) << "a spell without a rule needs nothing";
    const CompanionCastCheck outside = g.m.check_cast(7, "fire_bolt");
    EXPECT_EQ(outside.uses, -1);
    EXPECT_EQ(g.m.check_cast(-1, "fire_bolt").stock, 0);
}

TEST(CompanionMagic, DosesAndReagentState) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    g.join(tessa, tessa_actor);
    EXPECT_EQ(g.m.reagent_state(ravel), "ok");
    EXPECT_EQ(g.m.reagent_state(tessa), "") << "no reagent school";
    EXPECT_EQ(g.m.uses_left("tessa", "mend"), -1);
    // Seven casts leave 3 of 10, which is still above a quarter; the eighth leaves 2 and turns the
    // state to low.
    for (int i = 0; i < 7; ++i) g.m.use_dose(ravel, "fire_bolt");
    EXPECT_EQ(g.m.uses_left("ravel", "fire_bolt"), 3);
    EXPECT_EQ(g.m.reagent_state(ravel), "ok");
    g.m.use_dose(ravel, "fire_bolt");
    EXPECT_EQ(g.m.reagent_state(ravel), "low");
    // Three casts with only 2 doses left: the last one finds the stock empty and has to leave it
    // at 0.
    g.m.use_dose(ravel, "fire_bolt");
    g.m.use_dose(ravel, "fire_bolt");
    g.m.use_dose(ravel, "fire_bolt");
    EXPECT_EQ(g.m.uses_left("ravel", "fire_bolt"), 0) << "never below 0";
    const CompanionCastCheck c = g.m.check_cast(ravel, "fire_bolt");
    EXPECT_TRUE(c.out_of_reagents);
    EXPECT_EQ(c.reason, "out of reagents");
    EXPECT_EQ(g.m.reagent_state(ravel), "out");
    g.m.use_dose(tessa, "mend");
    EXPECT_FALSE(g.m.doses_left.contains("tessa")) << "no dose is taken where none is kept";

    // A locked spell with nothing left keeps its lock reason and counts in neither state.
    g.m.doses_left["ravel"] = {{"ward", 0}};
    const CompanionCastCheck ward = g.m.check_cast(ravel, "ward");
    EXPECT_TRUE(ward.locked);
    EXPECT_FALSE(ward.out_of_reagents);
    EXPECT_EQ(ward.reason, "level 2");
    EXPECT_EQ(g.m.reagent_state(ravel), "ok");
    // Such a record can be left when the rules shrink a stock, so the reading is held and not the
    // record.
    g.m.doses_left["ravel"]["fire_bolt"] = 40;
    EXPECT_EQ(g.m.uses_left("ravel", "fire_bolt"), 10) << "more than the stock counts as the stock";
}

TEST(CompanionMagic, SidePanelTextAndRefillPrice) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    // The list follows the companion's own spells, so Hex appears although the rules do not
    // mention it. A locked spell shows its reason in place of its doses.
    EXPECT_EQ(g.m.describe(ravel),
              "Fire Bolt 10/10, Lightning (locked: needs Call Storm or Flame Strike), Ward (locked: level 2), Hex");
    EXPECT_EQ(g.m.restock_cost(ravel), 0);
    // Missing are 6 of 10 fire bolts at 1, 2 of 12 lightnings at 2 and 10 of 10 wards at 1, which
    // makes 20.
    g.m.doses_left["ravel"] = {{"fire_bolt", 4}, {"lightning", 10}, {"ward", 0}};
    EXPECT_EQ(g.m.restock_cost(ravel), 6 * 1 + 2 * 2 + 10 * 1) << "locked spells are refilled too";
    EXPECT_EQ(g.m.restock_cost(tessa), 0);
    EXPECT_EQ(g.m.describe(tessa), "Mend (locked: level 2)") << "no doses shown where none are kept";
    EXPECT_EQ(g.m.describe(5), "");

    // One dose would cost 1000 * 2000000000 / 10, far past 32 bits, and two spells lack 2000000000
    // doses each. Both the price and the sum have to be held.
    MagicWorld big(R"({"reagent_price": {"Sorcery": 2000000000}, "companions": {"ravel": {"school": "Sorcery",
        "spells": {"a": {"stock": 2000000000, "reagents": 1000}, "b": {"stock": 2000000000, "reagents": 1000}}}}})");
    big.join(ravel, ravel_actor);
    big.m.doses_left["ravel"] = {{"a", 0}, {"b", 0}};
    EXPECT_EQ(big.m.restock_cost(ravel), INT_MAX) << "the sum is held, not wrapped";
}

// The question of worth arises only when the stock is low. Then a monster must have enough hit
// points left and must not be too far below the companion's level. The Avatar, party members, the
// caster itself and an unknown target are not measured this way and pass.
TEST(CompanionMagic, LastDosesAreSavedForFoesWorthThem) {
    MagicWorld g;
    g.join(ravel, ravel_actor);
    g.join(tessa, tessa_actor);
    Actor& weak = g.foe(50, 60, 2100, 2000);
    weak.hit_points = 3;  // twice 3 is at most the mean damage (4 + 8) / 2
    Actor& strong = g.foe(51, 60, 2100, 2000);
    strong.hit_points = 40;
    EXPECT_TRUE(g.m.worth_casting(ravel, "fire_bolt", 50)) << "a full stock is spent freely";
    g.m.doses_left["ravel"] = {{"fire_bolt", 2}};
    struct Case {
        std::uint16_t target;
        bool worth;
    };
    for (const Case& c : std::vector<Case>{{50, false}, {51, true}, {1, true}, {tessa_actor, true},
                                           {ravel_actor, true}, {999, true}})
        EXPECT_EQ(g.m.worth_casting(ravel, "fire_bolt", c.target), c.worth) << c.target;
    strong.hit_points = 4;
    EXPECT_TRUE(g.m.worth_casting(ravel, "fire_bolt", 51)) << "8 is above the mean of 6";

    // A monster levels below the companion is not worth the last doses.
    g.monsters(R"({"monsters": [{"shape": 60, "level": 2}]})");
    // The hit points go back up so that only the levels decide. The monster is level 2: one level
    // below the companion still earns a dose, two levels below does not.
    strong.hit_points = 40;
    g.l.records[ravel_actor].level = 3;
    EXPECT_TRUE(g.m.worth_casting(ravel, "fire_bolt", 51));
    g.l.records[ravel_actor].level = 4;
    EXPECT_FALSE(g.m.worth_casting(ravel, "fire_bolt", 51));
}

}  // namespace
}  // namespace vr
