// Item powers: the abilities file, the quake with its cooldown, the texts of a quiet item, the switch
// with its option row and the "ITPW" section.
#include <gtest/gtest.h>

#include <algorithm>

#include "combat/item_powers.h"
#include "gamedata/copy_source.h"
#include "gamedata/folder_copy_source.h"
#include "gamedata/game_copy.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/settings.h"
#include "kit/intrinsic_calls.h"
#include "kit/loaded_sample.h"
#include "kit/world_fixture.h"
#include "samples/temp_dir.h"
#include "usecode/uc_process.h"
#include "world/option_registry.h"

namespace vr {
namespace {

using namespace item_powers;

// The ability table and the switch are shared by the whole program and not held by the world, so
// the fixture sets both before and after each test. Otherwise a test that parses a file or turns
// powers off would change the next one.
struct PowersTest : ::testing::Test {
    kit::TestWorld t;
    // Made as a member so that the Avatar exists before any skull is put into item 1.
    Actor& avatar = t.add_actor(1, 1, 2000, 2000, 0);

    PowersTest() {
        table() = {skull_of_quakes()};
        enabled_flag() = true;
    }
    ~PowersTest() override {
        table() = {skull_of_quakes()};
        enabled_flag() = true;
    }
    // A character that fights the Avatar, at the offset from it.
    Actor& foe(std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz = 0) {
        Actor& a = t.add_actor(id, 2, 2000 + dx, 2000 + dy, dz);
        a.alignment = 1;
        a.actor_flags |= actor_flag::in_combat;
        // Being in combat with the Avatar as target is what makes the character a foe that the
        // quake hits.
        a.target = 1;
        a.hit_points = 100;
        return a;
    }
    // Puts a skull into the Avatar's inventory. Quality 1 triggers the power on use, while quality
    // 0 leaves the use to the game.
    std::uint16_t skull(std::uint16_t quality) {
        const std::uint16_t id = t.world->create_item(814, 0);
        t.world->objects.find(id)->quality = quality;
        t.world->move_to_container(id, 1, false, true);
        return id;
    }
};

TEST_F(PowersTest, AbilitiesFileReplacesTheTableOrIsRejectedWhole) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        // Counted in ticks, 1800 to the minute: half a minute is 900, and the default of 54000 is
        // 30 minutes.
        std::int32_t cooldown;        // of the first record when accepted
        // Null means that any error text will do, as long as there is one.
        const char* error = nullptr;  // when rejected: the whole text, where it matters
    };
    // The abilities may be a list or an object whose values are the records, as in the "no
    // cooldown" case. A shape of 4294967296 is 2 to the 32nd and would become 0 if cut to 32 bits,
    // so it has to be refused and not shortened.
    const Case cases[] = {
        {"comments and defaults", "// powers\n{\"abilities\": [{\"id\": \"a\", \"shape\": 5}]}", true, 54000},
        {"half a minute", R"({"abilities": [{"id": "a", "shape": 5, "cooldown_minutes": 0.5}]})", true, 900},
        {"no cooldown", R"({"abilities": {"x": {"id": "a", "shape": 5, "cooldown_minutes": 0}}})", true, 0},
        {"fire", R"({"abilities": [{"id": "a", "shape": 5}, {"id": "b", "shape": 6, "effect": "fire"}]})", false, 0},
        {"no shape", R"({"abilities": [{"id": "a"}]})", false, 0, "a: shape: missing"},
        {"short damage", R"({"abilities": [{"id": "a", "shape": 5, "damage": [3]}]})", false, 0,
         "a: damage: expected a [min, max] pair, found a list"},
        {"a name that is a number", R"({"abilities": [{"id": "a", "shape": 5, "name": 3}]})", false, 0,
         "a: name: expected text, found a number"},
        {"a frame that is text", R"({"abilities": [{"id": "a", "shape": 5, "frame": "two"}]})", false, 0,
         "a: frame: expected a number, found text"},
        {"no abilities", R"({"powers": []})", false, 0, "abilities: missing"},
        {"huge cooldown", R"({"abilities": [{"id": "a", "shape": 5, "cooldown_minutes": 1e12}]})", false, 0},
        {"shape past 32 bits", R"({"abilities": [{"id": "a", "shape": 4294967296}]})", false, 0},
        {"not JSON", "{", false, 0},
    };
    for (const Case& c : cases) {
        // An accepted file replaces the table, so it is put back before each case.
        table() = {skull_of_quakes()};
        std::string error;
        EXPECT_EQ(parse(c.text, error), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ(table().front().id, "a") << c.name;
            EXPECT_EQ(table().front().cooldown, c.cooldown) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
            if (c.error) {
                EXPECT_EQ(error, c.error) << c.name;
            }
            // A rejected file leaves the old table whole. The "fire" case shows this best: its
            // first record is good, yet it is not taken over because the second one fails.
            EXPECT_EQ(table().front().id, "skull_of_quakes") << c.name;
        }
    }
    std::string error;
    table() = {skull_of_quakes()};
    EXPECT_TRUE(parse(R"({"abilities": [{"id": "b", "shape": 6, "effect": "quake"}]})", error));
    // The new record takes the place of the old one and is not added to it.
    EXPECT_EQ(table().size(), 1u);
    EXPECT_FALSE(read_file("/nonexistent/abilities.json", error));
    EXPECT_EQ(error, "cannot open /nonexistent/abilities.json");
}

TEST_F(PowersTest, TheSkullHitsFoesInItsCylinderThenStaysQuiet) {
    // This foe is about 424 units away (300 and 300 along the axes), inside the radius of 512, and
    // the next one is 200 away. These are the two hits the log must report.
    foe(2, 300, 300);
    foe(3, -200, 0);
    foe(4, 600, 0);      // too far
    foe(5, 0, 100, 200);  // too high
    const std::uint16_t id = skull(1);
    testing::internal::CaptureStderr();
    // The first use sets the power off and starts the full cooldown.
    EXPECT_TRUE(on_use(*t.world, *t.world, *t.world, t.world->talk, *t.world, id));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("item power skull_of_quakes: 2 foes hit within 512"), std::string::npos) << log;
    EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes"), 54000u);
    EXPECT_EQ(t.world->quake_strength, 5);
    EXPECT_TRUE(t.world->messages.attack_label.empty());

    std::string text;
    // Gives true while the item is cooling and fills in the text for the Avatar to say.
    EXPECT_TRUE(cooling_text(*t.world, *t.world, id, text));
    EXPECT_EQ(text, "The skull is still quiet. (30 minutes)");
    EXPECT_EQ(describe(*t.world, *t.world->objects.find(id)), "Skull of Quakes (30 min)");
    EXPECT_TRUE(on_use(*t.world, *t.world, *t.world, t.world->talk, *t.world, id));  // consumed, with the bark
    EXPECT_FALSE(on_use(*t.world, *t.world, *t.world, t.world->talk, *t.world,
                        skull(0)));  // quality 0 keeps the game's own use
}

TEST_F(PowersTest, CooldownCountsDownOnlyWhileNoBlockingWindowIsOpen) {
    t.world->item_power_cooldowns["skull_of_quakes"] = 54000;
    t.world->power_quake_ticks = 2;
    // The shake is marked as the power's own by an equal strength here and in quake_strength,
    // which lets the power stop it when its ticks run out.
    t.world->power_quake_strength = 5;
    t.world->quake_strength = 5;
    // A pause count above 0 stands for an open blocking window, and the tick that follows must
    // leave the cooldown alone.
    t.world->kernel.pause_count = 1;
    tick(*t.world, *t.world, *t.world, t.world->talk, *t.world);
    EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes"), 54000u);
    t.world->kernel.pause_count = 0;
    tick(*t.world, *t.world, *t.world, t.world->talk, *t.world);
    // These two ticks use up the shake and bring the cooldown to 53998, which is the number of
    // turns in the loop below.
    tick(*t.world, *t.world, *t.world, t.world->talk, *t.world);
    EXPECT_EQ(t.world->quake_strength, 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 53998; ++i) tick(*t.world, *t.world, *t.world, t.world->talk, *t.world);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes"), 0u);
    EXPECT_NE(log.find("item power skull_of_quakes: ready again"), std::string::npos);
}

TEST(PowerTexts, MinutesRoundUp) {
    // Exactly one minute of 1800 ticks still reads as less than a minute, while one tick more is
    // rounded up to 2.
    EXPECT_EQ(minutes_text(1800), "less than a minute");
    EXPECT_EQ(minutes_text(1801), "2 minutes");
    EXPECT_EQ(minutes_text(54000), "30 minutes");
}

TEST_F(PowersTest, OptionRowFlipsTheSwitchEitherWay) {
    register_options();
    // The row is a plain switch: a step forward and a step back both flip it, so the two passes
    // end where they started.
    for (std::int32_t step : {1, -1}) {
        for (OptionRow& row : build_option_rows(*t.world)) {
            if (row.label != "Item powers:") continue;
            const bool before = enabled_flag();
            row.change(step);
            EXPECT_NE(enabled_flag(), before);
            EXPECT_EQ(row.value(), enabled_flag() ? "On" : "Off");
            EXPECT_EQ(row.section, "Game");
        }
    }
}

// Builds by hand the bytes expected in a save: the tag, the count, that many pairs of name and
// ticks, then the shake's ticks and strength. Count and entries are separate so that a test can
// announce more entries than it writes.
std::vector<std::uint8_t> itpw(std::uint32_t count, std::uint32_t entries) {
    SaveWriter w;
    w.put_tag("ITPW");
    w.put_u32(count);
    for (std::uint32_t i = 0; i < entries; ++i) {
        w.put_string("p" + std::to_string(i));
        w.put_u32(i);  // the first has 0 ticks and is dropped
    }
    w.put_u32(7);
    w.put_u32(5);
    return w.take();
}

TEST_F(PowersTest, SaveSectionRoundTripsAndRejectsDamage) {
    SaveWriter none;
    save(*t.world, none);
    // With no cooldown and no shake the section is left out completely.
    EXPECT_EQ(none.size(), 0u);
    t.world->power_quake_ticks = 7;
    t.world->power_quake_strength = 5;
    SaveWriter shake;
    save(*t.world, shake);
    // A running shake is enough to write the section, with a count of 0.
    EXPECT_EQ(shake.bytes(), itpw(0, 0));

    // No image holds more entries than a reader takes.
    for (std::uint32_t i = 0; i <= max_saved_cooldowns; ++i) t.world->item_power_cooldowns["p" + std::to_string(i)] = 5;
    SaveWriter many;
    save(*t.world, many);
    SaveReader back(many.bytes());
    load(*t.world, back);
    EXPECT_FALSE(back.bad());
    // Reading must stop exactly at the end of the section, or whatever follows it in a save would
    // be misread.
    EXPECT_EQ(back.remaining(), 0u);
    EXPECT_EQ(t.world->item_power_cooldowns.size(), max_saved_cooldowns);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool bad;
        std::size_t kept;
    };
    std::vector<std::uint8_t> cut = itpw(2, 2);
    // Takes 6 of the last 8 bytes, so both entries are complete and the reader runs out within the
    // shake's values.
    cut.erase(cut.end() - 6, cut.end());
    const Case cases[] = {
        {"two entries, one of 0 ticks", itpw(2, 2), false, 1},
        {"cut", cut, true, 0},
        {"count above the cap", itpw(max_saved_cooldowns + 1, 0), true, 0},
        {"absent", {'L', 'V', 'L', '1'}, false, 0},
    };
    for (const Case& c : cases) {
        SaveReader in(c.bytes);
        // The cases share one world, so a good load also has to clear what was there. The "absent"
        // case sees another section's tag, which is no error and leaves no cooldowns.
        load(*t.world, in);
        EXPECT_EQ(in.bad(), c.bad) << c.name;
        // What a failed load leaves behind is not part of the contract checked here.
        if (!c.bad) {
            EXPECT_EQ(t.world->item_power_cooldowns.size(), c.kept) << c.name;
        }
    }
}

TEST_F(PowersTest, ACutSectionFailsTheLoadUnderItsOwnWord) {
    t.world->item_power_cooldowns["skull_of_quakes"] = 100;
    SaveWriter out;
    ASSERT_TRUE(t.world->save_game(out, "test"));
    std::vector<std::uint8_t> image = out.take();
    const std::string tag = "ITPW";
    const auto at = std::search(image.begin(), image.end(), tag.begin(), tag.end());
    ASSERT_NE(at, image.end());
    // Keeps the tag and the count, 8 bytes, and 2 bytes of the first entry, so the failure falls
    // inside this section.
    image.erase(at + 10, image.end());
    SaveReader in(image);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.world->load_game(in));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("load: bad data in section item powers"), std::string::npos) << log;
}

// Follows the second way to set the power off. on_target_pick watches the pick process a script
// waits for; when that process ends with a wrong item, the power is noted as pending, and the next
// tick triggers it.
TEST_F(PowersTest, AWrongTargetPickSetsThePowerOffAtTheNextStep) {
    constexpr std::uint16_t right_target = 805;
    const std::uint16_t id = skull(0);
    const std::uint16_t wrong = t.world->create_item(20, 0);
    const std::uint16_t right = t.world->create_item(right_target, 0);
    foe(2, 100, 0);
    struct Case {
        const char* name;
        std::uint16_t picked;
        bool sets_off;
    };
    const Case cases[] = {{"cancelled", 0, false}, {"the game's own target", right, false}, {"anything else", wrong, true}};
    for (const Case& c : cases) {
        // Clears the cooldown and pending power of the case before.
        reset(*t.world);
        auto script = kit::script_caller(*t.world, 814, 0, id);
        // Creates a process that stands in for the target pick; its result is the id of the item
        // picked, or 0 when cancelled.
        const std::uint16_t pid = t.world->notify();
        on_target_pick(*t.world, *t.world, *t.world, *script, pid);
        Process* pick = t.world->kernel.get_process(pid);
        ASSERT_NE(pick, nullptr);
        // The result must be in place before terminate, because ending the process is what
        // delivers it.
        pick->result = c.picked;
        pick->terminate();
        EXPECT_EQ(t.world->pending_item_power.empty(), !c.sets_off) << c.name;
        t.world->kernel.pause_count = 1;  // the trigger still comes while a blocking window is open
        testing::internal::CaptureStderr();
        tick(*t.world, *t.world, *t.world, t.world->talk, *t.world);
        const std::string log = testing::internal::GetCapturedStderr();
        t.world->kernel.pause_count = 0;
        EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes") != 0, c.sets_off) << c.name;
        EXPECT_EQ(log.find("item power skull_of_quakes: 1 foes hit within 512") != std::string::npos, c.sets_off)
            << c.name << log;
    }
    // A script of another class, or a skull whose power takes no pick, is left alone.
    reset(*t.world);
    // The same skull, but called from a script of class 20, so even a wrong pick sets nothing off.
    auto other = kit::script_caller(*t.world, 20, 0, id);
    const std::uint16_t pid = t.world->notify();
    on_target_pick(*t.world, *t.world, *t.world, *other, pid);
    Process* pick = t.world->kernel.get_process(pid);
    pick->result = wrong;
    pick->terminate();
    EXPECT_TRUE(t.world->pending_item_power.empty());
}

TEST_F(PowersTest, LookingAtAQuietItemTellsHowLongItStaysQuiet) {
    const std::uint16_t id = skull(1);
    auto look = kit::script_caller(*t.world, 814, 0, id);
    // The two spaces at the end matter: a ready item leaves the text untouched, while a quiet one
    // has them trimmed before the note is added, as the second check shows.
    std::string text = "a skull  ";
    status_text(*t.world, *t.world, *look, text);
    EXPECT_EQ(text, "a skull  ");  // ready: nothing added
    t.world->item_power_cooldowns["skull_of_quakes"] = 1801;
    status_text(*t.world, *t.world, *look, text);
    EXPECT_EQ(text, "a skull (quiet for 2 minutes)");
    auto other = kit::script_caller(*t.world, 20, 0, id);
    std::string other_text = "a skull";
    status_text(*t.world, *t.world, *other, other_text);
    EXPECT_EQ(other_text, "a skull");
    // With the switch off nothing is added, though the cooldown is still running.
    enabled_flag() = false;
    std::string off = "a skull";
    status_text(*t.world, *t.world, *look, off);
    EXPECT_EQ(off, "a skull");
}

TEST_F(PowersTest, QuietTextsAndTurnNamesCountMinutesUp) {
    const std::uint16_t id = skull(1);
    const Item& item = *t.world->objects.find(id);
    struct Case {
        std::uint32_t left;
        const char* describe;
        const char* quiet;
    };
    // The two texts round alike but differ at the bottom: 1 tick shows as 1 min in the name and as
    // less than a minute in the quiet text. 54001 ticks is one over 30 minutes and gives 31 in
    // both.
    const Case cases[] = {
        {0, "Skull of Quakes", ""},
        {1, "Skull of Quakes (1 min)", "The skull is still quiet. (less than a minute)"},
        {1800, "Skull of Quakes (1 min)", "The skull is still quiet. (less than a minute)"},
        {54000, "Skull of Quakes (30 min)", "The skull is still quiet. (30 minutes)"},
        {54001, "Skull of Quakes (31 min)", "The skull is still quiet. (31 minutes)"},
    };
    for (const Case& c : cases) {
        reset(*t.world);
        // A ready item has no entry at all, so none is made for 0.
        if (c.left) t.world->item_power_cooldowns["skull_of_quakes"] = c.left;
        EXPECT_EQ(describe(*t.world, item), c.describe) << c.left;
        std::string quiet;
        EXPECT_EQ(cooling_text(*t.world, *t.world, id, quiet), c.left != 0) << c.left;
        EXPECT_EQ(quiet, c.quiet) << c.left;
    }
    // Used while quiet: the use is taken, the Avatar barks the quiet text and nothing is set off.
    t.world->item_power_cooldowns["skull_of_quakes"] = 1800;
    EXPECT_TRUE(on_use(*t.world, *t.world, *t.world, t.world->talk, *t.world, id));
    // The refused use must not restart the cooldown.
    EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes"), 1800u);
    EXPECT_EQ(t.world->quake_strength, 0);
    // Switched off, the item has no name text and no power, and its use goes back to the game even
    // though a cooldown is still stored.
    enabled_flag() = false;
    EXPECT_EQ(describe(*t.world, item), "");
    EXPECT_FALSE(on_use(*t.world, *t.world, *t.world, t.world->talk, *t.world, id));
    EXPECT_FALSE(shape_has_power(814));
}

TEST_F(PowersTest, ScriptShakesAreLeftAloneAndTheFirstRecordOfAShapeDecides) {
    // A shake a script started is neither replaced nor stopped.
    t.world->quake_strength = 3;
    // The power still triggers while a script's shake is running, but it leaves that shake's
    // strength alone and takes no ticks for itself.
    ASSERT_TRUE(trigger(*t.world, *t.world, *t.world, t.world->talk, *t.world, skull_of_quakes()));
    EXPECT_EQ(t.world->quake_strength, 3);
    EXPECT_EQ(t.world->power_quake_ticks, 0);
    // The power's own shake, changed by a script meanwhile, is not stopped either.
    reset(*t.world);
    // Ends the script's shake, so that the next trigger starts one of the power's own.
    t.world->quake_strength = 0;
    ASSERT_TRUE(trigger(*t.world, *t.world, *t.world, t.world->talk, *t.world, skull_of_quakes()));
    t.world->quake_strength = 2;
    // Long enough for the power's shake to run out. Its strength no longer matches the current
    // one, so the power forgets its shake and leaves the script's 2 running.
    for (int i = 0; i < 60; ++i) tick(*t.world, *t.world, *t.world, t.world->talk, *t.world);
    EXPECT_EQ(t.world->quake_strength, 2);
    EXPECT_EQ(t.world->power_quake_strength, 0);

    std::string error;
    ASSERT_TRUE(parse(R"({"abilities": [{"id": "first", "shape": 814, "frame": 2},
                                        {"id": "second", "shape": 814}]})", error)) << error;
    Item& item = *t.world->objects.find(skull(1));
    // A new skull has frame 0, which the first record's frame 2 does not match, so the search goes
    // on to the record without a frame. At frame 2 both records match and the earlier one wins.
    EXPECT_EQ(find_for_item(item)->id, "second");
    item.frame = 2;
    EXPECT_EQ(find_for_item(item)->id, "first");
}

TEST_F(PowersTest, APowerWhoseClassDiffersInThisCopyIsSwitchedOff) {
    constexpr std::uint16_t skull_class = 814;
    // Tables made from the sample game, and the sample with the skull's class changed.
    const GameData& sample = kit::loaded_sample_game();
    const CopySource source =
        copy_source(sample.folder, sample.usecode.flex(), sample.fixed, sample.nonfixed, sample.usecode_path);
    // Measured from the unchanged sample, this is the known copy that the altered one is compared
    // with.
    const CopyFingerprint known = measure_copy(source);
    GameCopy::reset();
    // Must outlive the identification, because usecode_entry hands out a span over it and not a
    // copy.
    const std::vector<std::uint8_t> changed_class = {0x50};
    CopySource changed = source;
    changed.read = [&](const std::string& path, std::vector<std::uint8_t>& out) {
        if (!source.read(path, out)) return false;
        // One added byte makes the usecode file differ as a whole, and the entry replaced below
        // makes the skull's class differ in particular.
        if (path == sample.usecode_path) out.push_back(0x50);
        return true;
    };
    changed.usecode_entry = [&](std::uint32_t n) {
        return n == kFirstClassEntry + skull_class ? std::span<const std::uint8_t>(changed_class)
                                                   : source.usecode_entry(n);
    };
    testing::internal::CaptureStderr();
    GameCopy::identify(changed, known);
    const std::uint16_t id = skull(1);
    // The answers are stored first and checked after the reset. The identification is shared by
    // the whole program, and the last line of the test shows that the lookup changes once it is
    // cleared.
    const bool powered = find_for_item(*t.world->objects.find(id)) != nullptr;
    const bool used = on_use(*t.world, *t.world, *t.world, t.world->talk, *t.world, id);
    // Class 20 was not touched, so a difference in one class must not switch off what depends on
    // another.
    const bool other_class_unchanged = GameCopy::class_unchanged(20);
    const std::string log = testing::internal::GetCapturedStderr();
    GameCopy::reset();

    EXPECT_FALSE(powered);
    EXPECT_FALSE(used);  // the item's own usecode runs
    EXPECT_TRUE(other_class_unchanged);
    EXPECT_NE(log.find("switched off: the item power skull_of_quakes (usecode class 814 differs in this copy)"),
              std::string::npos)
        << log;
    EXPECT_TRUE(find_for_item(*t.world->objects.find(id)));  // any copy again once no identification holds
}

TEST_F(PowersTest, TheOptionRowWritesTheSettingsFile) {
    kit::TempDir folder;
    const std::string path = (folder.path() / "voren.cfg").string();
    Settings& settings = Settings::instance();
    // The settings are a single shared object, so values and path are kept here and put back at
    // the end. The path in between points into a temporary folder and keeps the test away from the
    // real file.
    const auto saved_values = settings.values;
    const std::string saved_path = settings.path;
    settings.values.clear();
    settings.path = path;
    register_options();
    for (OptionRow& row : build_option_rows(*t.world))
        if (row.label == "Item powers:") {
            // The fixture starts with powers on, so the first step writes 0 and the step back
            // writes 1.
            row.change(1);
            EXPECT_NE(kit::read_text(path).find("item_powers=0"), std::string::npos);
            row.change(-1);
            EXPECT_NE(kit::read_text(path).find("item_powers=1"), std::string::npos);
        }
    // Reads the switch back from the settings, where the last change left it on.
    load_setting();
    EXPECT_TRUE(enabled_flag());
    settings.values = saved_values;
    settings.path = saved_path;
}

}  // namespace
}  // namespace vr
