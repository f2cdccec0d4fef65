// Item powers: the abilities file, the quake with its cooldown, the texts of a quiet item, the switch
// with its option row and the "ITPW" section.
#include <gtest/gtest.h>

#include <algorithm>

#include "combat/item_powers.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/world_fixture.h"
#include "world/option_registry.h"

namespace vr {
namespace {

using namespace item_powers;

struct PowersTest : ::testing::Test {
    kit::TestWorld t;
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
        a.target = 1;
        a.hit_points = 100;
        return a;
    }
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
        std::int32_t cooldown;  // of the first record when accepted
    };
    const Case cases[] = {
        {"comments and defaults", "// powers\n{\"abilities\": [{\"id\": \"a\", \"shape\": 5}]}", true, 54000},
        {"half a minute", R"({"abilities": [{"id": "a", "shape": 5, "cooldown_minutes": 0.5}]})", true, 900},
        {"no cooldown", R"({"abilities": {"x": {"id": "a", "shape": 5, "cooldown_minutes": 0}}})", true, 0},
        {"fire", R"({"abilities": [{"id": "a", "shape": 5}, {"id": "b", "shape": 6, "effect": "fire"}]})", false, 0},
        {"no shape", R"({"abilities": [{"id": "a"}]})", false, 0},
        {"short damage", R"({"abilities": [{"id": "a", "shape": 5, "damage": [3]}]})", false, 0},
        {"huge cooldown", R"({"abilities": [{"id": "a", "shape": 5, "cooldown_minutes": 1e12}]})", false, 0},
        {"shape past 32 bits", R"({"abilities": [{"id": "a", "shape": 4294967296}]})", false, 0},
        {"not JSON", "{", false, 0},
    };
    for (const Case& c : cases) {
        table() = {skull_of_quakes()};
        std::string error;
        EXPECT_EQ(parse(c.text, error), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ(table().front().id, "a") << c.name;
            EXPECT_EQ(table().front().cooldown, c.cooldown) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
            EXPECT_EQ(table().front().id, "skull_of_quakes") << c.name;
        }
    }
    std::string error;
    table() = {skull_of_quakes()};
    EXPECT_TRUE(parse(R"({"abilities": [{"id": "b", "shape": 6, "effect": "quake"}]})", error));
    EXPECT_EQ(table().size(), 1u);
    EXPECT_FALSE(read_file("/nonexistent/abilities.json", error));
    EXPECT_EQ(error, "cannot open /nonexistent/abilities.json");
}

TEST_F(PowersTest, TheSkullHitsFoesInItsCylinderThenStaysQuiet) {
    foe(2, 300, 300);
    foe(3, -200, 0);
    foe(4, 600, 0);      // too far
    foe(5, 0, 100, 200);  // too high
    const std::uint16_t id = skull(1);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(on_use(*t.world, id));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("item power skull_of_quakes: 2 foes hit within 512"), std::string::npos) << log;
    EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes"), 54000u);
    EXPECT_EQ(t.world->quake_strength, 5);
    EXPECT_TRUE(t.world->messages.attack_label.empty());

    std::string text;
    EXPECT_TRUE(cooling_text(*t.world, id, text));
    EXPECT_EQ(text, "The skull is still quiet. (30 minutes)");
    EXPECT_EQ(describe(*t.world, *t.world->objects.find(id)), "Skull of Quakes (30 min)");
    EXPECT_TRUE(on_use(*t.world, id));  // consumed, with the bark
    EXPECT_FALSE(on_use(*t.world, skull(0)));  // quality 0 keeps the game's own use
}

TEST_F(PowersTest, CooldownCountsDownOnlyWhileNoBlockingWindowIsOpen) {
    t.world->item_power_cooldowns["skull_of_quakes"] = 54000;
    t.world->power_quake_ticks = 2;
    t.world->power_quake_strength = 5;
    t.world->quake_strength = 5;
    t.world->kernel.pause_count = 1;
    tick(*t.world);
    EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes"), 54000u);
    t.world->kernel.pause_count = 0;
    tick(*t.world);
    tick(*t.world);
    EXPECT_EQ(t.world->quake_strength, 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 53998; ++i) tick(*t.world);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cooldown_left(*t.world, "skull_of_quakes"), 0u);
    EXPECT_NE(log.find("item power skull_of_quakes: ready again"), std::string::npos);
}

TEST(PowerTexts, MinutesRoundUp) {
    EXPECT_EQ(minutes_text(1800), "less than a minute");
    EXPECT_EQ(minutes_text(1801), "2 minutes");
    EXPECT_EQ(minutes_text(54000), "30 minutes");
}

TEST_F(PowersTest, OptionRowFlipsTheSwitchEitherWay) {
    register_options();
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
    EXPECT_EQ(none.size(), 0u);
    t.world->power_quake_ticks = 7;
    t.world->power_quake_strength = 5;
    SaveWriter shake;
    save(*t.world, shake);
    EXPECT_EQ(shake.bytes(), itpw(0, 0));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool bad;
        std::size_t kept;
    };
    std::vector<std::uint8_t> cut = itpw(2, 2);
    cut.resize(cut.size() - 6);
    const Case cases[] = {
        {"two entries, one of 0 ticks", itpw(2, 2), false, 1},
        {"cut", cut, true, 0},
        {"count above the cap", itpw(max_saved_cooldowns + 1, 0), true, 0},
        {"absent", {'L', 'V', 'L', '1'}, false, 0},
    };
    for (const Case& c : cases) {
        SaveReader in(c.bytes);
        load(*t.world, in);
        EXPECT_EQ(in.bad(), c.bad) << c.name;
        if (!c.bad) EXPECT_EQ(t.world->item_power_cooldowns.size(), c.kept) << c.name;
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
    image.erase(at + 10, image.end());
    SaveReader in(image);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.world->load_game(in));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("load: bad data in section item powers"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr
