// The spellbook: the table, what the carried items allow, casting with reagents and foci, learning
// by use, and the "SPBK" section with the view a save gets of unfinished casts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "combat/item_powers.h"
#include "combat/spells.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/fight_fixture.h"
#include "kit/world_fixture.h"

namespace vr {
namespace {

// Members are built in declaration order, so the world has to come first: the spellbook and the
// Avatar are references into it. The Avatar has id 1, the default holder in `carry` and the parent
// that later tests look for.
struct SpellsTest : ::testing::Test {
    kit::TestWorld t;
    Spells& spells = *spells_of(*t.world);
    Actor& avatar = t.add_actor(1, 1, 1000, 1000, 0);

    // Tests that never set mana rely on these values: Death Speak counts 20 mana casts from them,
    // and the unlimited casts must bring mana back to 20.
    SpellsTest() {
        avatar.mana = 20;
        avatar.intelligence = 20;
    }
    // An item inside `holder` (the Avatar by default), at the end of its contents.
    std::uint16_t carry(std::uint16_t shape, std::uint16_t frame, std::uint16_t quality, std::uint16_t holder = 1) {
        const std::uint16_t id = t.world->create_item(shape, frame);
        t.world->objects.find(id)->quality = quality;
        // A non-fatal check, because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns an id.
        EXPECT_TRUE(t.world->move_to_container(id, holder, false, true));
        return id;
    }
    // A bag the Avatar carries: family 6 makes it a container.
    std::uint16_t bag() {
        t.set_shape(900, 0, 0x60, 1, 1, 1);
        return carry(900, 0, 0);
    }
    // The key must be in the table, since an unknown one such as 4000 gives a null pointer and
    // this dereferences it. Tests that need an altered record copy it first.
    const SpellRecord& spell(std::int32_t key) { return *spell_by_key(key); }
};

TEST(SpellTable, HoldsThirtyNineSpellsWithUniqueKeys) {
    std::set<std::int32_t> keys;
    for (const SpellRecord& s : spell_table()) keys.insert(s.key());
    EXPECT_EQ(spell_table().size(), 39u);
    // The set merges equal keys, so a duplicate would leave it smaller than the table.
    EXPECT_EQ(keys.size(), 39u);
    EXPECT_EQ(spell_by_key(2003)->name, "Flash");
    EXPECT_EQ(spell_by_key(4000), nullptr);
    EXPECT_EQ(spell_school_name(3), "Thaumaturgy");
    EXPECT_EQ(spell_school_name(6), "");
    // A group depends on both shape and frame, and -1 means the item is no reagent: frame 13 of
    // shape 395 belongs to none, while frame 14 is in group 5.
    EXPECT_EQ(reagent_group(395, 13), -1);
    EXPECT_EQ(reagent_group(395, 14), 5);
    EXPECT_EQ(reagent_group(398, 21), -1);
}

TEST_F(SpellsTest, ManaLimitsSorceryWithReagents) {
    // Flash (5-3): two units of group 0 and one of group 1 a cast; reagents for three.
    carry(398, 0, 6);
    const std::uint16_t pouch = bag();
    carry(398, 2, 3, pouch);
    avatar.mana = 7;
    // Six units of group 0 at two a cast and three of group 1 at one a cast both give 3. The
    // second stack lies in the pouch, so nested containers must be searched. Mana 7 pays for one
    // cast, yet `casts` stays 3: the mana limit is reported apart in `mana_casts`.
    const CastCheck q = spells.check_cast(spell(2003));
    EXPECT_EQ(q.reagent_casts, 3);
    EXPECT_EQ(q.casts, 3);
    EXPECT_EQ(q.mana_casts, 1);
    EXPECT_TRUE(q.can_cast);
}

TEST_F(SpellsTest, SorceryCountsEveryChargedFocusAndKeepsFrameTwentyLast) {
    // The high byte of a focus's quality picks the spell and the low byte holds its charges.
    // 0x0102 is spell 2001 with two charges and 0x0101 the same spell with one, so the count is 3.
    // The frame 20 focus is carried first, so plain carrying order would pick it and fail the
    // test.
    const std::uint16_t last_resort = carry(397, 20, 0x0102);
    const std::uint16_t focus = carry(397, 12, 0x0101);
    EXPECT_EQ(spells.check_cast(spell(2001)).item_count, 3);
    EXPECT_EQ(spells.find_spell_item(spell(2001), spells.carried_items()), focus);
    t.world->destroy_item(focus);
    EXPECT_EQ(spells.find_spell_item(spell(2001), spells.carried_items()), last_resort);
}

TEST_F(SpellsTest, TheurgyNeedsItsFocusManaAndAnAnsweringGod) {
    EXPECT_EQ(spells.check_cast(spell(1008)).reason, "No focus");
    // For shape 396 the frame picks the spell: 8 serves key 1008 and 13 serves 1013. Both are
    // carried now so that later refusals cannot come from a missing focus.
    carry(396, 8, 0);
    carry(396, 13, 0);
    avatar.mana = 4;
    EXPECT_TRUE(spells.check_cast(spell(1008)).can_cast);
    avatar.mana = 2;
    EXPECT_EQ(spells.check_cast(spell(1008)).reason, "Need 3 mana");
    // Plenty of mana, so the next refusal can only come from the god's global.
    avatar.mana = 40;
    t.world->usecode.set_globals(56, 1, 1);
    EXPECT_EQ(spells.check_cast(spell(1008)).reason, "Zezezod is silent");
    EXPECT_TRUE(spells.check_cast(spell(1013)).can_cast);  // Air Walk does not ask the god
}

TEST_F(SpellsTest, RefusalsNameTheirReason) {
    std::string message;
    // The Avatar carries nothing here, and the wording depends on the kind of spell: sorcery can
    // fall back on reagents and so names those, while keys 3081 and 5001 need a charged item.
    EXPECT_FALSE(spells.cast(spell(2001), message));
    EXPECT_EQ(message, "No reagents");
    EXPECT_FALSE(spells.cast(spell(3081), message));
    EXPECT_EQ(message, "None charged");
    EXPECT_FALSE(spells.cast(spell(5001), message));
    EXPECT_EQ(message, "None charged");
    // A changed copy, since the table's own record is const and shared by the other tests.
    SpellRecord tempest = spell(0);
    tempest.school = spell_school::tempest;
    EXPECT_FALSE(spells.cast(tempest, message));
    EXPECT_EQ(message, "Not yet");
    // Set last because it bars casting altogether. The Avatar has no reagents for this spell
    // either, so the message also shows that the caster's state is tested before the supplies.
    avatar.actor_flags |= actor_flag::dead;
    EXPECT_FALSE(spells.cast(spell(0), message));
    EXPECT_EQ(message, "You cannot cast now");
}

TEST_F(SpellsTest, IgniteWithoutAFocusTakesReagentsAndManaAndLeavesNoFocus) {
    // One cast takes one unit of frame 0 and two of frame 3. The first stack drops to nothing and
    // is destroyed, and the second goes from 3 to 1.
    const std::uint16_t fire = carry(398, 0, 1);
    const std::uint16_t ash = carry(398, 3, 3);
    avatar.mana = 10;
    std::string message;
    ASSERT_TRUE(spells.cast(spell(2001), message)) << message;
    EXPECT_EQ(t.world->objects.find(fire), nullptr);  // its last unit
    EXPECT_EQ(t.world->objects.find(ash)->quality, 1);
    // The cost is not fixed: either 2 or 3 of the 10 mana may go.
    EXPECT_TRUE(avatar.mana == 7 || avatar.mana == 8);
    ASSERT_EQ(spells.pending.size(), 1u);
    // The focus made for the cast is a real object for as long as the cast is pending, and
    // `destroy_after` holds its id so that it can be removed at the end.
    const std::uint16_t focus = spells.pending[0]->destroy_after;
    ASSERT_NE(t.world->objects.find(focus), nullptr);
    t.steps(Spells::cast_steps + 1);
    EXPECT_EQ(t.world->objects.find(focus), nullptr);
    EXPECT_TRUE(spells.pending.empty());
}

TEST_F(SpellsTest, DispelScrollIsNotUsedUpOtherScrollsAre) {
    // A scroll's quality is the spell's number within its thousand: 1 gives key 5001 and 50 gives
    // 5050. The second cast starts while the first is still pending, and the scroll is only
    // checked once both have run out.
    const std::uint16_t dispel = carry(827, 0, 1);
    const std::uint16_t detect = carry(827, 0, 50);
    std::string message;
    ASSERT_TRUE(spells.cast(spell(5001), message));
    ASSERT_TRUE(spells.cast(spell(5050), message));
    t.steps(Spells::cast_steps + 1);
    EXPECT_NE(t.world->objects.find(dispel), nullptr);
    EXPECT_EQ(t.world->objects.find(detect), nullptr);
}

TEST_F(SpellsTest, LearnsByWatchingUsesButNotItsOwnCasts) {
    const std::uint16_t focus = carry(396, 9, 0);
    const std::uint16_t thaum = carry(288, 11, 82);
    // The flag marks an item event as the book's own doing. Without it, each cast through a focus
    // would be watched as if the player had used the item.
    spells.casting_from_book = true;
    spells.on_item_event(focus, 0);
    spells.casting_from_book = false;
    EXPECT_TRUE(spells.pending.empty());
    spells.on_item_event(focus, 0);
    spells.on_item_event(thaum, 0);
    EXPECT_EQ(spells.book.count(3082), 1u);  // a charged thaumaturgy item teaches at once
    // The theurgy watch opened above takes a fall in mana as proof that the spell worked. Going
    // from 20 to 15 is enough, and the next step records key 1009.
    avatar.mana = 15;
    t.steps(1);
    EXPECT_EQ(spells.book.count(1009), 1u);
    EXPECT_TRUE(spells.pending.empty());
}

// Builds the section by hand, independently of `Spells::save`: tag, version byte, 32-bit count,
// then the keys. The count is passed apart from the keys so that a case can make the two disagree.
std::vector<std::uint8_t> spbk(std::uint8_t version, std::vector<std::uint32_t> keys, std::uint32_t count) {
    SaveWriter w;
    w.put_tag("SPBK");
    w.put_u8(version);
    w.put_u32(count);
    for (std::uint32_t k : keys) w.put_u32(k);
    return w.take();
}

TEST_F(SpellsTest, SaveSectionRoundTripsAndRejectsDamage) {
    SaveWriter empty;
    // An empty book writes not even a tag, so a save without the section has to be valid.
    spells.save(empty);
    EXPECT_EQ(empty.size(), 0u);
    spells.learn(2003);
    spells.learn(0);
    SaveWriter out;
    spells.save(out);
    // The keys were learned as 2003 then 0 but come out ascending, because the book is an ordered
    // set. That keeps the bytes independent of the order of learning.
    EXPECT_EQ(out.bytes(), spbk(1, {0, 2003}, 2));

    // `known` is the size of the book after a successful load; the loop does not compare it for
    // refused input.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool ok;
        std::size_t known;
    };
    const std::vector<Case> cases = {
        {"valid, an unknown key dropped", spbk(1, {2003, 77}, 2), true, 1},
        {"version 2", spbk(2, {2003}, 1), false, 0},
        {"cut short", spbk(1, {2003}, 2), false, 1},
        {"count above the cap", spbk(1, {}, Spells::max_saved_keys + 1), false, 0},
    };
    for (const Case& c : cases) {
        // Clears what the previous case loaded, so the size checked below comes from this case
        // alone.
        spells.reset();
        SaveReader in(c.bytes);
        EXPECT_EQ(spells.load(in), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(spells.book.size(), c.known) << c.name;
        }
    }
}

TEST_F(SpellsTest, ASaveDuringACastHoldsWhatTheCastWillRestore) {
    const std::uint16_t pouch = bag();
    const std::uint16_t focus = carry(397, 12, 0x0201, pouch);  // Extinguish, one charge
    std::string message;
    ASSERT_TRUE(spells.cast(spell(2002), message)) << message;
    // Casting takes the focus out of the pouch and puts it directly on the Avatar, so the cast has
    // to remember the pouch to put it back.
    EXPECT_EQ(t.world->objects.find(focus)->parent, 1);
    spells.unlimited = true;
    // A value unlike both the starting 20 and the 99 that an unlimited cast sets, so a wrong
    // restore shows up.
    avatar.mana = 5;
    ASSERT_TRUE(spells.cast(spell(1009), message));
    const std::uint16_t fresh = spells.pending.back()->destroy_after;
    EXPECT_EQ(avatar.mana, 99);

    // `auto` makes a copy here, not a reference, so the comparison after `end_save` is against the
    // contents as they stood before.
    const auto live_contents = t.world->objects.avatar_item()->contents;
    // Puts the world for a moment into the state the finished casts would leave: focus back in the
    // pouch, made focus gone, mana 5. `end_save` must then undo this exactly, or saving would
    // disturb the casts in progress.
    spells.begin_save();
    EXPECT_EQ(t.world->objects.find(focus)->parent, pouch);
    EXPECT_EQ(t.world->objects.find(fresh), nullptr);
    EXPECT_EQ(avatar.mana, 5);
    spells.end_save();
    EXPECT_EQ(t.world->objects.avatar_item()->contents, live_contents);
    EXPECT_EQ(t.world->objects.find(focus)->parent, 1);
    EXPECT_NE(t.world->objects.find(fresh), nullptr);
    EXPECT_EQ(avatar.mana, 99);

    // Letting the casts run out gives the same three results that `begin_save` showed, which is
    // the rule that ties the two paths together.
    t.steps(Spells::cast_steps + 1);
    EXPECT_EQ(t.world->objects.find(focus)->parent, pouch);
    EXPECT_EQ(t.world->objects.find(fresh), nullptr);
    EXPECT_EQ(avatar.mana, 5);
}

TEST(SpellsGame, AGameWithABookAndAQuietSkullSavesLoadsAndSavesTheSame) {
    kit::FightGame game;
    game.steps(2);
    Spells& book = *spells_of(*game.world);
    book.learn(2003);
    book.learn(3082);
    // Above 32767, so the cooldown would not survive being stored as a signed 16-bit number.
    game.world->item_power_cooldowns["skull_of_quakes"] = 40000;
    SaveWriter first;
    ASSERT_TRUE(game.world->save_game(first, "magic"));
    SaveReader in(first.bytes());
    ASSERT_TRUE(game.world->load_game(in));
    EXPECT_EQ(book.book, (std::set<std::int32_t>{2003, 3082}));
    EXPECT_EQ(item_powers::cooldown_left(*game.world, "skull_of_quakes"), 40000u);
    SaveWriter second;
    ASSERT_TRUE(game.world->save_game(second, "magic"));
    EXPECT_EQ(first.bytes(), second.bytes());
    const std::vector<std::uint8_t> image = second.bytes();
    // Guards the checks above: if neither section were written, both images could still match and
    // the live objects could simply have kept their values.
    for (const std::string tag : {"ITPW", "SPBK"})
        EXPECT_NE(std::search(image.begin(), image.end(), tag.begin(), tag.end()), image.end()) << tag;
}

TEST_F(SpellsTest, AnEmptyBookWritesNoSectionAndAWrongVersionFailsTheLoad) {
    SaveWriter empty;
    ASSERT_TRUE(t.world->save_game(empty, "empty"));
    const std::vector<std::uint8_t> bytes = empty.bytes();
    const std::string spbk_tag = "SPBK";
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), spbk_tag.begin(), spbk_tag.end()), bytes.end());

    spells.learn(0);
    SaveWriter out;
    ASSERT_TRUE(t.world->save_game(out, "book"));
    std::vector<std::uint8_t> image = out.take();
    const auto at = std::search(image.begin(), image.end(), spbk_tag.begin(), spbk_tag.end());
    ASSERT_NE(at, image.end());
    // The tag takes bytes 0 to 3 of the section, so the version is at offset 4. The assertion
    // before it keeps this write inside the image.
    at[4] = 2;  // the version byte
    SaveReader in(image);
    // The loader reports on stderr which section failed. Capturing it lets the test tell a
    // spellbook failure from any other.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.world->load_game(in));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("load: bad data in section spellbook"), std::string::npos) << log;
}

TEST_F(SpellsTest, NecromancyMakesItsCharmFromReagentsAndTheScriptTakesTheMana) {
    carry(395, 0, 1);
    const std::uint16_t pouch = bag();
    carry(395, 6, 2, pouch);
    const CastCheck q = spells.check_cast(spell(0));  // Death Speak: groups 0 and 1, one each
    // One unit of group 0 and two of group 1 at one each give min(1, 2) = 1.
    EXPECT_EQ(q.reagent_casts, 1);
    EXPECT_EQ(q.casts, 1);
    EXPECT_EQ(q.mana_casts, 20);
    std::string message;
    ASSERT_TRUE(spells.cast(spell(0), message)) << message;
    // Making the charm spends reagents but no mana; that is left to the charm's script.
    EXPECT_EQ(avatar.mana, 20);
    const std::uint16_t charm = spells.find_spell_item(spell(0), spells.carried_items());
    ASSERT_NE(charm, 0);
    EXPECT_EQ(t.world->objects.find(charm)->shape, 746);
    // One unit of group 1 remains, but group 0 is used up, and the scarcest group decides.
    EXPECT_EQ(spells.reagent_casts(spell(0), spells.carried_items()), 0);
    EXPECT_FALSE(spells.cast(spell(1), message));
    EXPECT_EQ(message, "No reagents");
}

TEST_F(SpellsTest, WatchesLearnAsTheirItemsChangeAndGiveUpInTime) {
    const std::uint16_t focus = carry(397, 12, 0x0402);  // Flame Bolt, two charges
    const std::uint16_t thaum = carry(288, 3, 84);        // not yet charged
    const std::uint16_t charm = carry(746, 5, 0);
    spells.on_item_event(focus, 0);
    spells.on_item_event(thaum, 0);
    // The frame of a charm is its key, so this watch would teach 5.
    spells.on_item_event(charm, 0);
    ASSERT_EQ(spells.pending.size(), 3u);
    // Each watch has its own sign of success: the focus loses a charge, from 2 to 1, and the
    // thaumaturgy item turns to its charged frame 11. One step is enough to notice both.
    t.world->objects.find(focus)->quality = 0x0401;
    t.world->objects.find(thaum)->frame = 11;
    t.steps(1);
    EXPECT_EQ(spells.book, (std::set<std::int32_t>{2004, 3084}));
    ASSERT_EQ(spells.pending.size(), 1u);  // the charm waits for the mana to fall
    // Mana never falls, so the charm's watch runs out and must leave without teaching anything.
    t.steps(Spells::watch_steps);
    EXPECT_TRUE(spells.pending.empty());
    EXPECT_EQ(spells.book.count(5), 0u);
}

TEST_F(SpellsTest, AnImageWrittenDuringCastsHoldsWhatTheCastsWillLeave) {
    carry(398, 0, 1);
    carry(398, 3, 2);
    avatar.mana = 10;
    std::string message;
    ASSERT_TRUE(spells.cast(spell(2001), message)) << message;  // Ignite through a focus made for it
    const std::uint16_t focus = spells.pending.back()->destroy_after;
    const std::int32_t mana_after_ignite = avatar.mana;
    // Switched on only for the second cast, so that Ignite pays real mana. The image must then
    // hold the 7 or 8 left after Ignite and not the temporary 99.
    spells.unlimited = true;
    ASSERT_TRUE(spells.cast(spell(1009), message)) << message;
    spells.unlimited = false;
    ASSERT_EQ(avatar.mana, 99);

    SaveWriter out;
    ASSERT_TRUE(t.world->save_game(out, "casting"));
    EXPECT_NE(t.world->objects.find(focus), nullptr);  // the live game keeps its casts
    EXPECT_EQ(avatar.mana, 99);
    EXPECT_EQ(spells.pending.size(), 2u);

    SaveReader in(out.bytes());
    ASSERT_TRUE(t.world->load_game(in));
    EXPECT_EQ(t.world->objects.find(focus), nullptr);
    // The Avatar is looked up again, since the fixture's reference was bound before the load.
    const Actor* loaded = t.world->objects.avatar_item()->as_actor();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mana, mana_after_ignite);
    EXPECT_TRUE(spells_of(*t.world)->pending.empty());
}

TEST_F(SpellsTest, TheCharmKitAndTheRitualBowlTeachWhatTheyMake) {
    const std::uint16_t spent_kit = t.place(232, 1100, 1000, 0);
    // Frame 3 marks the kit as spent.
    t.world->objects.find(spent_kit)->frame = 3;
    spells.on_item_event(spent_kit, 0);
    EXPECT_TRUE(spells.pending.empty());  // a spent kit makes nothing
    const std::uint16_t kit = t.place(232, 1100, 1000, 0);
    spells.on_item_event(kit, 0);
    ASSERT_EQ(spells.pending.size(), 1u);
    // No step runs before the check: creating the charm while the kit is watched teaches the spell
    // at once, with frame 4 giving key 4.
    t.world->create_item(746, 4);  // the kit's script makes a charm of Open Ground
    EXPECT_EQ(spells.book.count(4), 1u);

    const std::uint16_t focus = t.place(397, 1150, 1050, 0);
    t.world->objects.find(focus)->quality = 0x0500;  // Endure Heat, no charges yet
    // Too far from the bowl to be watched. It gains charges below just like the near one, yet must
    // not teach 2006.
    const std::uint16_t far_focus = t.place(397, 3000, 3000, 0);
    const std::uint16_t bowl = t.place(124, 1100, 1050, 0);
    spells.on_item_event(bowl, 0);
    ASSERT_EQ(spells.pending.back()->watched_foci.size(), 1u);
    EXPECT_EQ(spells.pending.back()->watched_foci[0].first, focus);
    t.world->objects.find(focus)->quality = 0x0503;
    t.world->objects.find(far_focus)->quality = 0x0603;
    t.steps(1);
    EXPECT_EQ(spells.book.count(2005), 1u);
    EXPECT_EQ(spells.book.count(2006), 0u);
}

TEST_F(SpellsTest, UnlimitedCastsLiftTheirBarsAndPutThemBack) {
    spells.unlimited = true;
    // Nothing is carried, so only the unlimited mode can allow this spell, and likewise the full
    // list on the next line.
    EXPECT_TRUE(spells.check_cast(spell(2012)).can_cast);
    EXPECT_EQ(spells.available_spells().size(), spell_table().size());
    t.world->usecode.set_globals(56, 1, 1);  // the theurgy god is silent
    // Odd values for intelligence and practice, so that the checks after the casts can tell a true
    // restore from a default.
    avatar.intelligence = 12;
    t.world->practice[1] = 7;
    std::string message;
    ASSERT_TRUE(spells.cast(spell(1008), message)) << message;
    EXPECT_EQ(t.world->usecode.get_globals(56, 1), 0u);
    // Overlaps the first cast, which has already changed the Avatar and the globals. The second
    // must not take those changed values for the originals, or the end would leave them in place.
    ASSERT_TRUE(spells.cast(spell(2004), message)) << message;
    EXPECT_EQ(t.world->usecode.get_globals(371, 1), 1u);
    const std::uint16_t made = spells.pending.back()->destroy_after;
    // Spell 4 in the high byte and a single charge in the low one: 4 * 256 + 1 = 0x0401.
    EXPECT_EQ(t.world->objects.find(made)->quality, 4 * 256 + 1);
    avatar.intelligence = 30;  // what the script might change
    t.world->practice[1] = 99;
    t.steps(Spells::cast_steps + 1);
    EXPECT_EQ(t.world->usecode.get_globals(56, 1), 1u);
    EXPECT_EQ(t.world->usecode.get_globals(371, 1), 0u);
    EXPECT_EQ(avatar.mana, 20);
    EXPECT_EQ(avatar.intelligence, 12);
    EXPECT_EQ(t.world->practice[1], 7);
    EXPECT_EQ(t.world->objects.find(made), nullptr);
    SpellRecord tempest = spell(0);
    tempest.school = spell_school::tempest;
    // Unlimited mode lifts costs and bars but does not open this school.
    EXPECT_FALSE(spells.cast(tempest, message));
    EXPECT_EQ(message, "Not yet");
}

}  // namespace
}  // namespace vr
