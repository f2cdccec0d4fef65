// Reading companions.json: spells, companions with their stats, art, items, barks and homes, the
// folder it came from, and what a failed load leaves behind.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "game/game_world.h"
#include "kit/loaded_sample.h"
#include "party/party.h"
#include "party/party_fixture.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

using kit::PartyWorld;

// A file of one companion with the given members besides its id.
std::string one(const std::string& members, const std::string& top = "") {
    // Both arguments are pieces of JSON text. The comma before members is added here, but top has
    // to bring its own at the end. For example, members of "healer": 1 give {"companions": [{"id":
    // "mira", "healer": 1}]}.
    return "{" + top + "\"companions\": [{\"id\": \"mira\"" + (members.empty() ? "" : ", " + members) + "}]}";
}

// at() throws on an empty table, so a missing companion shows as a failed test and not as a read
// past the end.
const CompanionDef& def0(const Party& p) {
    return p.definitions.at(0);
}

TEST(CompanionsFile, ReadsSpellsAndCompanions) {
    struct Case {
        const char* what;
        std::string text;
        // Runs after a successful parse. An ASSERT inside it leaves only this function.
        std::function<void(const Party&)> check;
    };
    const std::vector<Case> cases = {
        {"no spells, two companions", R"({"companions": [{"id": "a"}, {"id": "b"}]})",
         [](const Party& p) {
             EXPECT_EQ(p.definitions.size(), 2u);
             EXPECT_TRUE(p.spells.empty());
             // One record is made for each definition, at the same index.
             EXPECT_EQ(p.records.size(), 2u);
         }},
        {"a spell without an id is dropped; one with only an id takes the defaults",
         one("", R"("spells": [{"name": "nameless"}, {"id": "spark"}], )"),
         [](const Party& p) {
             ASSERT_EQ(p.spells.size(), 1u);
             const CompanionSpell& s = p.spells[0];
             // With no name given, the id serves as the name.
             EXPECT_EQ(s.name, "spark");
             EXPECT_EQ(s.kind, "bolt");
             EXPECT_EQ(s.range, 448);
             // Twice the default range of 448, as the spell is a bolt and not a raise.
             EXPECT_EQ(s.reach, 896);
             EXPECT_EQ(s.type, 32);
             EXPECT_EQ(s.sound, -1);
             EXPECT_EQ(s.cast_sound, -1);
             EXPECT_TRUE(s.combat);
             EXPECT_EQ(p.spell_index("spark"), 0);
             EXPECT_EQ(p.spell_index("nameless"), -1);
             // The pointer leads into the table itself, so it is good only until the spells are
             // loaded again.
             EXPECT_EQ(p.find_spell("spark"), &p.spells[0]);
             EXPECT_EQ(p.find_spell("x"), nullptr);
         }},
        {"raise reaches as far as written, others twice as far",
         one("", R"("spells": [{"id": "r", "kind": "raise", "range": 100, "radius": 10},
                                {"id": "b", "range": 100, "radius": 10}], )"),
         [](const Party& p) {
             // The same numbers give 100 and 10 for a raise, but 200 and 20 for the spell without
             // a kind.
             EXPECT_EQ(p.spells[0].reach, 100);
             EXPECT_EQ(p.spells[0].area, 10);
             EXPECT_EQ(p.spells[1].reach, 200);
             EXPECT_EQ(p.spells[1].area, 20);
         }},
        {"damage only from a pair", one("", R"("spells": [{"id": "a", "damage": [5]}, {"id": "b", "damage": [1, 2, 3]},
                                                        {"id": "c", "damage": [3, 9]}], )"),
         [](const Party& p) {
             // A list of one or three numbers is passed over and leaves the damage at 0; only a
             // list of exactly two sets both ends.
             EXPECT_EQ(p.spells[0].damage_max, 0);
             EXPECT_EQ(p.spells[1].damage_min, 0);
             EXPECT_EQ(p.spells[2].damage_min, 3);
             EXPECT_EQ(p.spells[2].damage_max, 9);
         }},
        {"an effect's last frame defaults to its first",
         one("", R"("spells": [{"id": "a", "effect": {"shape": 40, "first": 2}, "missile": {"shape": 7}}], )"),
         [](const Party& p) {
             EXPECT_EQ(p.spells[0].effect_shape, 40);
             EXPECT_EQ(p.spells[0].effect_first, 2);
             // Only first is given, so the effect shows the single frame 2.
             EXPECT_EQ(p.spells[0].effect_last, 2);
             EXPECT_EQ(p.spells[0].missile_shape, 7);
         }},
        {"spells and companions as objects give their values in name order",
         R"({"spells": {"z": {"id": "late"}, "a": {"id": "early"}}, "companions": {"2": {"id": "b"}, "1": {"id": "a"}}})",
         [](const Party& p) {
             // "z" is written before "a", yet the spell under "a" comes first. Order matters
             // because companions are addressed by index, so "b" under key "2" gets index 1.
             EXPECT_EQ(p.spells[0].id, "early");
             EXPECT_EQ(p.definitions[0].id, "a");
             EXPECT_EQ(p.companion_index("b"), 1);
         }},
        {"a caster's levelled stats and class gains",
         one(R"("leveling": {"class": "caster"}, "stats": {"str": 12, "int": 20, "mana": 10})",
             R"("level_classes": {"caster": {"str": 2, "int": 4}}, )"),
         [](const Party& p) {
             const StatBlock& l = def0(p).level_stats;
             EXPECT_EQ(l.str, 12);
             EXPECT_EQ(l.int_, 20);
             // The levelled hit points of 24 are twice the strength of 12, and the mana of 40 is
             // twice the intelligence of 20, not the 10 written as base mana.
             EXPECT_EQ(l.hp, 24);
             EXPECT_EQ(l.mana, 40);
             EXPECT_EQ(def0(p).gear, "caster");
             EXPECT_EQ(def0(p).level_gain.str, 2);
             // The class entry names only str and int, so dex falls back to a gain of 1.
             EXPECT_EQ(def0(p).level_gain.dex, 1);
             EXPECT_EQ(def0(p).level_gain.int_, 4);
         }},
        {"no levelled mana without base mana; no class entry gives gains of 1",
         one(R"("leveling": {"class": "caster"}, "stats": {"int": 20, "mana": 0})"),
         [](const Party& p) {
             // An intelligence of 20 would otherwise give 40, but a companion with no base mana
             // must not gain a pool by levelling.
             EXPECT_EQ(def0(p).level_stats.mana, 0);
             EXPECT_EQ(def0(p).level_gain.int_, 1);
         }},
        {"without levelling the level stats are the stats",
         one(R"("stats": {"hp": 50, "mana": 9})", R"("level_classes": {"": {"str": 5}}, )"),
         [](const Party& p) {
             EXPECT_EQ(def0(p).level_stats.hp, 50);
             EXPECT_EQ(def0(p).level_stats.mana, 9);
             // Strength was not given, so the default of 15 carries over into the level stats as
             // well.
             EXPECT_EQ(def0(p).level_stats.str, 15);
             EXPECT_EQ(def0(p).level_gain.str, 1);
         }},
        {"defaults: a warrior, no caster, named by its id", one(""),
         [](const Party& p) {
             EXPECT_EQ(def0(p).name, "mira");
             EXPECT_EQ(def0(p).gear, "warrior");
             EXPECT_FALSE(def0(p).caster);
             EXPECT_EQ(def0(p).shape, 1u);
             EXPECT_EQ(def0(p).sex, "M");
             EXPECT_EQ(def0(p).stats.hp, 30);
             EXPECT_EQ(def0(p).spawn.dir, 4);
             // No home is a state of its own, told by this flag and not by coordinates of zero.
             EXPECT_FALSE(def0(p).has_home);
         }},
        {"one spell as a string makes a caster", one(R"("spells": "spark")"),
         [](const Party& p) {
             // A lone string is taken as a list of one, and having a spell is enough to make a
             // caster. The file defines no spell called "spark", so the name is not checked
             // against the table while reading.
             EXPECT_EQ(def0(p).spells, std::vector<std::string>{"spark"});
             EXPECT_TRUE(def0(p).caster);
         }},
        {"items with shape 0 are dropped", one(R"("equipment": [{"shape": 0}, {"shape": 520, "frame": 1}], "backpack": 5)"),
         [](const Party& p) {
             // The backpack of 5 is no list and is read as empty without an error, unlike the talk
             // of 3 in the failing cases further down.
             ASSERT_EQ(def0(p).equipment.size(), 1u);
             EXPECT_EQ(def0(p).equipment[0].shape, 520);
             EXPECT_EQ(def0(p).equipment[0].frame, 1);
             // A quantity left out stays 0 and is not turned into 1.
             EXPECT_EQ(def0(p).equipment[0].qty, 0);
             EXPECT_TRUE(def0(p).backpack.empty());
         }},
        {"barks from a single string", one(R"("barks": {"low_hp": "Ow"})") ,
         [](const Party& p) { EXPECT_EQ(def0(p).barks.at("low_hp"), std::vector<std::string>{"Ow"}); }},
        {"no barks from an empty array", one(R"("barks": [])"), [](const Party& p) { EXPECT_TRUE(def0(p).barks.empty()); }},
        {"area barks take one map or many",
         one(R"("area_barks": [{"maps": 5, "say": "Here again."}, {"maps": [1, 2], "say": ["a", 3, "b"]}])"),
         [](const Party& p) {
             ASSERT_EQ(def0(p).area_barks.size(), 2u);
             // A single map number becomes a list of one, so later code has just one form to deal
             // with.
             EXPECT_EQ(def0(p).area_barks[0].maps, std::vector<std::int32_t>{5});
             EXPECT_EQ(def0(p).area_barks[1].maps, (std::vector<std::int32_t>{1, 2}));
             // The 3 between the texts is skipped, and the lines around it keep their order.
             EXPECT_EQ(def0(p).area_barks[1].lines, (std::vector<std::string>{"a", "b"}));
         }},
        {"a home and a spawn point", one(R"("home": {"x": 7, "place": "Tenebrae"}, "spawn": {"x": 1, "y": 2})"),
         [](const Party& p) {
             EXPECT_TRUE(def0(p).has_home);
             // The home names no map and no direction, so these come from the defaults 3 and 4.
             EXPECT_EQ(def0(p).home.map, 3);
             EXPECT_EQ(def0(p).home.x, 7);
             EXPECT_EQ(def0(p).home.dir, 4);
             EXPECT_EQ(def0(p).home_place, "Tenebrae");
             EXPECT_EQ(def0(p).spawn.y, 2);
         }},
        {"recolours: hue pairs, shifts and defaults",
         one(R"("art": {"recolour": [{"hues": [300, 20], "to_hue": 5, "shift": 40}, {"hues": [1]}]})"),
         [](const Party& p) {
             ASSERT_EQ(def0(p).recolour.size(), 2u);
             const RecolourSpec& r = def0(p).recolour[0];
             // A lower hue above the upper one is kept as written and not swapped: 300 to 20 is a
             // span that runs through 0 on the hue circle.
             EXPECT_EQ(r.hue_min, 300);
             EXPECT_EQ(r.hue_max, 20);
             // When both are given, shift wins over to_hue: the 40 replaces the 5, and shift_mode
             // tells that it is an offset and not a target.
             EXPECT_EQ(r.to_hue, 40);
             EXPECT_TRUE(r.shift_mode);
             // A single hue leaves the upper end at 360, so the second entry runs from 1 to the
             // top of the circle.
             EXPECT_EQ(def0(p).recolour[1].hue_max, 360);
             EXPECT_FLOAT_EQ(def0(p).recolour[1].min_sat, 0.15f);
         }},
        {"two companions of one id are both kept", R"({"companions": [{"id": "a", "name": "A"}, {"id": "a"}]})",
         [](const Party& p) {
             EXPECT_EQ(p.definitions.size(), 2u);
             // Looking up a shared id finds the first companion that has it. The second is kept in
             // the table but can be reached by index only.
             EXPECT_EQ(p.companion_index("a"), 0);
             // Names are not searched, only ids, and the case of letters counts.
             EXPECT_EQ(p.companion_index("A"), -1);
         }},
        {"numbers are cut toward zero and held to 32 bits, spell ranges and radii further",
         one(R"("stats": {"str": 2.7, "dex": -2.7, "int": 1e12, "hp": -1e12, "mana": 3000000000})",
             R"("spells": [{"id": "a", "type": 70000, "range": 2000000000, "radius": 1e9},
                           {"id": "b", "type": 1e30, "range": -50, "radius": -3},
                           {"id": "c", "range": 18446744073709551615}], )"),
         [](const Party& p) {
             const StatBlock& s = def0(p).stats;
             EXPECT_EQ(s.str, 2);
             // Cut toward zero, so -2.7 gives -2; rounding down would give -3.
             EXPECT_EQ(s.dex, -2);
             EXPECT_EQ(s.int_, INT_MAX);
             EXPECT_EQ(s.hp, INT_MIN);
             // 3000000000 fits in an unsigned 32-bit number but not in a signed one, so it is held
             // to INT_MAX.
             EXPECT_EQ(s.mana, INT_MAX);
             // The type keeps its low 16 bits: 70000 becomes 4464.
             EXPECT_EQ(p.spells[0].type, 70000 & 0xFFFF);
             // 1e30 is first held to INT_MAX, 0x7FFFFFFF, and the low 16 bits of that are all set.
             EXPECT_EQ(p.spells[1].type, 0xFFFF);
             // Ranges and radii drive searches and a field's sprites: held to 4096 and 1024.
             EXPECT_EQ(p.spells[0].reach, 8192);
             // The limit applies before the doubling: 1e9 is held to 1024 and then doubled.
             EXPECT_EQ(p.spells[0].area, 2048);
             // A negative range becomes 0 instead of a negative reach.
             EXPECT_EQ(p.spells[1].reach, 0);
             EXPECT_EQ(p.spells[1].area, 0);
             // This number is 2 to the 64th less 1. Read as a signed 64-bit value it would be -1
             // and give a reach of 0; it has to be held to 4096 like other large ranges.
             EXPECT_EQ(p.spells[2].reach, 8192) << "the largest whole number is no -1";
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a party without companions, so what the check finds comes from its
        // own text.
        PartyWorld p("{\"companions\": []}");
        std::string error;
        testing::internal::CaptureStderr();
        const bool ok = p.party.parse_companions(c.text, error);
        const std::string log = testing::internal::GetCapturedStderr();
        // Stops before the check runs, because the checks index tables that a failed parse leaves
        // empty.
        ASSERT_TRUE(ok) << c.what << ": " << error;
        // The whole log is compared, so an unexpected warning fails the case as well. The counts
        // are those after reading: the dropped nameless spell is not counted.
        EXPECT_EQ(log, "party: " + std::to_string(p.party.definitions.size()) + " companions, " +
                           std::to_string(p.party.spells.size()) + " spells\n")
            << c.what;
        c.check(p.party);
    }
}

TEST(CompanionsFile, MoreCompanionsThanTheSaveCanHoldAreCutWithALine) {
    std::string text = R"({"companions": [)";
    // Makes ids c0 to c64, one more than the limit. The comma goes before each entry except the
    // first.
    for (int i = 0; i < 65; ++i) text += std::string(i ? "," : "") + R"({"id": "c)" + std::to_string(i) + R"("})";
    text += "]}";
    PartyWorld p;
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(p.party.parse_companions(text, error)) << error;
    // The cut is told first, and the summary then counts what was kept. The load itself still
    // succeeds.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "party: only the first 64 companions are used\nparty: 64 companions, 0 spells\n");
    EXPECT_EQ(p.party.definitions.size(), Party::max_companions);
    // The cut takes entries from the end: c64 goes, and c0 to c63 keep their indices.
    EXPECT_EQ(p.party.definitions.back().id, "c63");
}

// A wrongly shaped file is told by the companion (or its place in the list), the key and the type
// that was wanted.
TEST(CompanionsFile, AFileThatFailsLeavesNoCompanionsAndNoRecords) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // A companion is named by its id once that has been read and by its place, counted from 1,
    // before that; a spell goes by its place even when it has an id. How strict the reader is
    // depends on the key: a damage list of the wrong length is ignored while text inside a pair
    // fails, and an empty barks list passes while one with an entry does not.
    const std::vector<Case> cases = {
        {"no companions", R"({"spells": []})", "companions: missing"},
        {"a companion without an id", R"({"companions": [{"id": "a"}, {"name": "x"}]})", "companion 2: id: missing"},
        {"an id that is a number", R"({"companions": [{"id": 5}]})", "companion 1: id: expected text, found a number"},
        {"damage that is not a number", one("", R"("spells": [{"id": "a", "damage": ["a", 9]}], )"),
         "spell 1: damage: expected two numbers, found text"},
        {"barks as a list", one(R"("barks": ["hello"])"), "mira: barks: expected an object, found a list"},
        {"a companion that is not an object", R"({"companions": ["mira"]})",
         "companion 1: an entry: expected an object, found text"},
        {"art that is not an object", one(R"("art": 5)"), "mira: art: expected an object, found a number"},
        {"stats as text", one(R"("stats": "strong")"), "mira: stats: expected an object, found text"},
        {"hit points as text", one(R"("stats": {"hp": "lots"})"), "mira: hp: expected a number, found text"},
        {"a flag as a number", one(R"("healer": 1)"), "mira: healer: expected true or false, found a number"},
        {"talk as a number", one(R"("talk": 3)"), "mira: talk: expected a list, found a number"},
        {"a map that is a string", one(R"("area_barks": [{"maps": ["x"]}])"),
         "mira: maps: expected map numbers, found text"},
        {"a top level that is not an object", "[1, 2]", "the value holding spells: expected an object, found a list"},
    };
    for (const Case& c : cases) {
        PartyWorld p;  // two companions loaded, one of them in the party
        // Gives the party a member, so that the check for an empty joined list below means
        // something.
        p.join(1);
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(p.party.parse_companions(c.text, error)) << c.what;
        // The failure is told through error alone, so printing it is left to the caller.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        // The text was valid JSON of the wrong shape, and that empties the tables. Text that
        // cannot be parsed as JSON leaves them alone, as the next test shows.
        EXPECT_TRUE(p.party.definitions.empty()) << c.what;
        EXPECT_TRUE(p.party.records.empty()) << c.what << ": the records follow the table";
        // A member left in the party would refer to a companion who no longer has a definition or
        // a record.
        EXPECT_TRUE(p.party.joined.empty()) << c.what;
    }
}

TEST(CompanionsFile, LoadingRemembersTheFolderAndKeepsTablesWhenTheFileCannotBeRead) {
    kit::TempDir dir;
    // Written into a folder of its own, because the folder's path is what gets remembered.
    const std::string good = dir.write_text("data/companions.json", kit::fixture_companions).string();
    dir.write_text("bad/companions.json", "{ not json");
    PartyWorld p("{\"companions\": []}");
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(p.party.load_companions(good, error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "party: 2 companions, 1 spells\n");
    // The folder is the file's path without its last part.
    EXPECT_EQ(p.party.data_folder, (dir.path() / "data").string());

    EXPECT_FALSE(p.party.load_companions((dir.path() / "none.json").string(), error));
    EXPECT_EQ(error, "cannot open " + (dir.path() / "none.json").string());
    EXPECT_EQ(p.party.definitions.size(), 2u);
    // A file that cannot be opened must not move the folder either, since the tables still in use
    // came from the old one.
    EXPECT_EQ(p.party.data_folder, (dir.path() / "data").string());

    EXPECT_FALSE(p.party.load_companions((dir.path() / "bad/companions.json").string(), error));
    // Only part of the message is compared, as the rest is the JSON parser's own wording.
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    EXPECT_EQ(p.party.definitions.size(), 2u) << "text that is not JSON changes no table";
    EXPECT_EQ(p.party.spells.size(), 1u);
    EXPECT_EQ(p.party.records.size(), 2u);

    const std::filesystem::path old = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the test ends;
    // other tests and the removal of the temporary folder depend on that.
    std::filesystem::current_path(dir.path() / "data");
    testing::internal::CaptureStderr();
    // An EXPECT and not an ASSERT, so that the working folder is restored even when the load
    // fails.
    EXPECT_TRUE(p.party.load_companions("companions.json", error)) << error;
    testing::internal::GetCapturedStderr();
    std::filesystem::current_path(old);
    // A bare file name has no folder part. The current folder is stored as "." and not as an empty
    // text.
    EXPECT_EQ(p.party.data_folder, ".");
}

// The sample game has the Avatar's shape 1 with its actions; shape 900 does not exist.
TEST(CompanionsFile, ArtFallsBackWhenItsShapeIsNotLoaded) {
    // Which shapes count as loaded depends on the game data, so this test builds the sample world
    // instead of using the small party fixture.
    const GameData& data = kit::loaded_sample_game();
    auto world = build_world(data);
    Party& party = *party_of(*world);
    // %S is a plain marker that is replaced by the shape number below. The inner fallback to shape
    // 6 must stay unused, because shape 5 is loaded.
    const std::string art = R"("art": {"shape": %S, "portrait": "mira.png", "paperdoll": "no",
        "fallback": {"shape": 5, "paperdoll": "own", "portrait": "other.png", "fallback": {"shape": 6}}})";
    struct Case {
        const char* shape;
        std::uint32_t want;
        bool own;
        const char* log;
    };
    // With 900 missing, both the shape and the paperdoll setting come from the fallback: 5 and
    // "own". With shape 1 loaded the fallback is ignored, the paperdoll stays "no" and nothing is
    // logged about it.
    for (const Case& c : {Case{"900", 5, true, "party: Mira: shape 900 is not loaded, using shape 5\n"},
                          Case{"1", 1, false, ""}}) {
        std::string members = art;
        // Done on a copy made for each round, since the marker is gone after the replacement.
        members.replace(members.find("%S"), 2, c.shape);
        std::string error;
        testing::internal::CaptureStderr();
        // The name is given so that the log can be seen to use it, "Mira", and not the id "mira".
        ASSERT_TRUE(party.parse_companions(one("\"name\": \"Mira\", " + members), error)) << error;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, std::string(c.log) + "party: 1 companions, 0 spells\n");
        const CompanionDef& def = party.definitions.at(0);
        EXPECT_EQ(def.shape, c.want) << c.shape;
        EXPECT_EQ(def.own_paperdoll, c.own) << c.shape;
        EXPECT_EQ(def.portrait, "mira.png") << "always from the art itself";
    }
}

}  // namespace
}  // namespace vr
