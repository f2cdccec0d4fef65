/*
 * Checks how the levelling data is read from JSON and then applied to monsters. Values out of
 * range are pulled back into it and entries of the wrong type are passed over, while text that is
 * not a JSON object fails and leaves the tables as they were. The parse functions work on text,
 * load_data reads the files of a folder through them, and on_actor_created, scale_monster and
 * reroll_stats turn the resulting table into an actor's stats. Ranges with equal ends make a roll
 * predictable where a test needs an exact value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "growth/leveling.h"
#include "level_fixture.h"
#include "samples/temp_dir.h"
#include "world/actor.h"

namespace vr {
namespace {

using kit::LevelWorld;

TEST(LevelData, MonsterFileTable) {
    LevelWorld g;
    g.monsters(R"({"monsters": [
        {"shape": 10, "level": 3, "variants": [{"level": 3, "xp": 50}]},
        {"shape": 11, "level": 5, "xp": 30, "variants": [{"level": 7}, {"level": 2, "xp": 5}],
         "maps": {"12": 9, "x": 2}},
        {"shape": 12, "hp": [5, 3], "dex": [0, 0], "damage": [1, 4]},
        {"shape": 13, "hp": [0, 0], "dex": [2], "damage": [1, 4]},
        {"shape": 14, "level": 40, "xp": -3, "str": -1, "hp": {"a": 1}},
        "not an object",
        {"shape": 10, "level": 4, "name": "later"}],
        "level_difference_percent": []})");
    // Seven entries give five shapes: the plain text is passed over and shape 10 appears twice.
    ASSERT_EQ(g.l.monsters.size(), 5u);
    const MonsterLevel& replaced = g.l.monsters.at(10);
    EXPECT_EQ(replaced.name, "later") << "a later entry for the shape replaces the earlier";
    // The later entry has only its own block. The variant of the earlier one is not merged into
    // it.
    ASSERT_EQ(replaced.variants.size(), 1u);

    g.monsters(R"({"monsters": [{"shape": 10, "level": 3, "variants": [{"level": 3, "xp": 50}]}]})");
    // A monster's own values form a variant at its default level. The file has a variant for the
    // same level 3, so there is one and not two.
    ASSERT_EQ(g.l.monsters.at(10).variants.size(), 1u);
    EXPECT_EQ(g.l.monsters.at(10).variants[0].xp, 50)
        << "the file's variant replaces the monster's own block";

    g.monsters(R"({"monsters": [
        {"shape": 11, "level": 5, "xp": 30, "variants": [{"level": 7}, {"level": 2, "xp": 5}],
         "maps": {"12": 9, "x": 2}},
        {"shape": 12, "hp": [5, 3], "dex": [0, 0], "damage": [1, 4]},
        {"shape": 13, "hp": [0, 0], "dex": [2], "damage": [1, 4]},
        {"shape": 14, "level": 40, "xp": -3, "str": -1, "hp": {"a": 1}}],
        "level_difference_percent": []})");
    const MonsterLevel& m = g.l.monsters.at(11);
    // The monster's own block at level 5 joins the two from the file, and the list is sorted by
    // level: 2, 5, 7.
    ASSERT_EQ(m.variants.size(), 3u);
    EXPECT_EQ(m.variants[0].level, 2);
    // The choice is the highest variant that is not above the wanted level, so 6 gives 5 and 9
    // gives 7.
    EXPECT_EQ(m.variant_for(6)->level, 5);
    EXPECT_EQ(m.variant_for(9)->level, 7);
    EXPECT_EQ(m.variant_for(1)->level, 2) << "all above: the first";
    EXPECT_EQ(m.variants[2].xp, 30) << "a variant's XP defaults to the monster's";
    // The map asks for 9, which is held at the top level of 8.
    EXPECT_EQ(m.level_on_map(12), 8);
    EXPECT_EQ(m.level_on_map(0), 2) << "a key that is no number reads as map 0";
    // Map 3 has no entry, so the default level counts.
    EXPECT_EQ(m.level_on_map(3), 5);
    const LevelVariant& v12 = g.l.monsters.at(12).variants[0];
    // The range was [5, 3]. An upper end below the lower one is raised to it, giving 5 to 5.
    EXPECT_EQ(v12.hp_min, 5);
    EXPECT_EQ(v12.hp_max, 5);
    EXPECT_EQ(v12.dex_min, 0);
    EXPECT_TRUE(v12.has_ranges);
    const LevelVariant& v13 = g.l.monsters.at(13).variants[0];
    // Hit points start at 1, so [0, 0] becomes 1 to 1. Dexterity may be 0, as shape 12 shows.
    EXPECT_EQ(v13.hp_min, 1);
    EXPECT_EQ(v13.hp_max, 1);
    EXPECT_FALSE(v13.has_ranges) << "a one-element range is ignored";
    const MonsterLevel& m14 = g.l.monsters.at(14);
    EXPECT_EQ(m14.level, 8);
    EXPECT_EQ(m14.xp, 0);
    EXPECT_EQ(m14.variants[0].str, 0);
    EXPECT_TRUE(g.l.level_difference_percent.empty());
    // With no variants at all there is nothing to fall back on, so the result is empty and has to
    // be tested before use.
    MonsterLevel empty;
    EXPECT_FALSE(empty.variant_for(3).has_value());
}

TEST(LevelData, BadTextLeavesTheTablesAndQuestXpIsRead) {
    LevelWorld g;
    g.monsters(R"({"monsters": [{"shape": 10}]})");
    std::string error;
    // The last two texts are valid JSON but not objects, and they get the same error as broken
    // text.
    for (const char* bad : {"{", "[1, 2]", "3"}) {
        EXPECT_FALSE(g.l.parse_monster_levels(bad, error)) << bad;
        EXPECT_EQ(error, "monster_levels.json: not valid JSON");
        EXPECT_FALSE(g.l.parse_quest_xp(bad, error)) << bad;
        EXPECT_EQ(error, "quest_xp.json: not valid JSON");
    }
    EXPECT_EQ(g.l.monsters.size(), 1u);
    ASSERT_TRUE(g.l.parse_quest_xp(R"({"steps": {"a": 150, "b": -4, "c": "x"},
        "old_save_levels": [{"step": "a", "level": 12}, {}, 7]})",
                                   error));
    EXPECT_EQ(g.l.quest_xp.at("a"), 150);
    EXPECT_EQ(g.l.quest_xp.at("b"), 0);
    EXPECT_EQ(g.l.quest_xp.count("c"), 0u) << "a value of the wrong type is passed over";
    // The empty object counts as an entry with no step and level 1, while the bare number is
    // passed over.
    ASSERT_EQ(g.l.old_save_levels.size(), 2u);
    EXPECT_EQ(g.l.old_save_levels[0].level, 8);
    EXPECT_EQ(g.l.old_save_levels[1].step, "");
    EXPECT_EQ(g.l.old_save_levels[1].level, 1);
}

// Each file is read on its own: a missing one is logged and the others still count.
TEST(LevelData, LoadDataReadsEachFileOnItsOwn) {
    LevelWorld g;
    kit::TempDir dir;
    const std::string folder = dir.path().string();
    std::string error;
    testing::internal::CaptureStderr();
    // The missing companion_magic.json is not logged, unlike the other two. The error handed back
    // names the first failure, while the log lists both.
    EXPECT_FALSE(g.l.load_data(folder, error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "leveling: " + folder + "/monster_levels.json not found\n" +
                                                          "leveling: " + folder + "/quest_xp.json not found\n");
    EXPECT_EQ(error, folder + "/monster_levels.json not found");

    dir.write_text("quest_xp.json", R"({"steps": {"s1": 150}})");
    // A file that is present but bad is reported, even though its absence would not be.
    dir.write_text("companion_magic.json", R"({"companions": {"mira": {"spells": {"x": {"unlock": {"avatar": ["glow"]}}}}}})");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g.l.load_data(folder, error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "leveling: " + folder + "/monster_levels.json not found\n" +
                                                          "leveling: " + folder + "/companion_magic.json: unknown avatar spell glow\n");
    EXPECT_EQ(g.l.quest_xp.at("s1"), 150) << "read although the monsters' file is missing";

    dir.write_text("monster_levels.json", R"({"monsters": [{"shape": 10}]})");
    // An empty object is enough for this file, so all three now load and nothing is logged.
    dir.write_text("companion_magic.json", "{}");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(g.l.load_data(folder, error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g.l.monsters.size(), 1u);
    EXPECT_EQ(g.l.data_folder, folder);
}

TEST(LevelData, MonsterLevelsPrefixesAndStats) {
    LevelWorld g;
    g.monsters(R"({"monsters": [{"shape": 300, "level": 4, "weak_prefix": "young", "maps": {"0": 2},
        "hp": [10, 10], "dex": [3, 3], "damage": [2, 5], "str": 7, "int": 4,
        "variants": [{"level": 2, "hp": [4, 4], "dex": [1, 1], "damage": [1, 2]}]}]})");
    Actor& foe = g.foe(40, 300, 2100, 2000);
    // The map must be set before on_actor_created, which picks the level from it: map 0 asks for 2
    // instead of the default 4.
    foe.mapnum = 0;
    g.l.on_actor_created(40);
    EXPECT_EQ(g.l.monster_level(foe), 2) << "the map's level, stored in the extended flags";
    // The level is kept in the flags from bit 9 up, so the masked value is shifted down before it
    // is compared.
    EXPECT_EQ((foe.ext_flags & item_ext_flag::monster_level) >> 9, 2);
    EXPECT_EQ(foe.hit_points, 4);
    // The prefix ends in a space, ready to stand before a name. It appears because level 2 is
    // below the default.
    EXPECT_EQ(g.l.name_prefix(foe), "young ");
    const auto stats = g.l.monster_stats(40);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->damage_min, 1);
    EXPECT_EQ(stats->damage_max, 2);
    g.l.scale_monster(foe, 4);
    EXPECT_EQ(g.l.name_prefix(foe), "") << "at its default level";
    // Strength and intelligence now come from the monster's own block, the variant for level 4.
    EXPECT_EQ(foe.strength, 7);
    EXPECT_EQ(foe.intelligence, 4);
    g.l.enabled = false;
    EXPECT_FALSE(g.l.monster_stats(40).has_value()) << "levelling off";
}

// Ranges from data may span the whole 32-bit range; rolls come out within the 16-bit fields.
TEST(LevelData, WideRangesRollWithinTheActorFields) {
    LevelWorld g;
    g.monsters(R"({"monsters": [{"shape": 300, "hp": [0, 2147483647], "dex": [0, 2147483647],
        "damage": [1, 2], "str": 2147483647}]})");
    Actor& foe = g.foe(40, 300, 2100, 2000);
    // The rolls are random, so several are made to give a wrong range a chance to show.
    for (int i = 0; i < 20; ++i) {
        g.l.scale_monster(foe, 1);
        // Read as a signed 16-bit number, a roll that was too large would show up as negative:
        // 40000 would read as -25536.
        EXPECT_GE(static_cast<std::int16_t>(foe.hit_points), 1);
        EXPECT_GE(static_cast<std::int16_t>(foe.dexterity), 0);
        EXPECT_EQ(foe.strength, 32767);
        // Rerolling is a second way to the same fields and has to keep the same limits.
        g.l.reroll_stats(40);
        EXPECT_GE(static_cast<std::int16_t>(foe.hit_points), 1);
    }
}

}  // namespace
}  // namespace vr
