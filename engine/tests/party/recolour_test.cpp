// Companion colours: the HSV conversion against one worked out by hand, and the remap's rules.
#include <gtest/gtest.h>

#include <cmath>

#include "party/companion_world.h"
#include "party/recolour.h"
#include "gumps/container_gump.h"
#include "world/gump_list.h"

namespace vr {
namespace {

// Checks how colours are turned into hue, saturation and value and back, and how rules on those
// values become a table that sends each palette index to another. The first tests call the
// conversion and make_recolour directly on palettes whose right answers are easy to see. The later
// ones go through a world with companions, where the tables are made when the companions are
// created or when first needed, and end with the pixels that a paperdoll window paints.
TEST(PartyColours, TheHsvConversionAgreesWithAnIndependentOne) {
    struct Case {
        float r, g, b, h, s, v;
    };
    // Hue, saturation and value worked out by hand.
    const Case cases[] = {{1, 0, 0, 0, 1, 1},           {0, 1, 0, 120, 1, 1},  {0, 0, 1, 240, 1, 1},
                          {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, {1, 0, 1, 300, 1, 1}, {0.2f, 0.4f, 0.8f, 220, 0.75f, 0.8f},
                          {1, 0, 0.5f, 330, 1, 1},       {0, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        // The pair 1, 0, 0.5 gives a hue of -30 before it is brought into range, so 330 is
        // expected. Black has no largest part to divide by, and its saturation must come out as 0.
        const Hsv hsv = to_hsv(c.r, c.g, c.b);
        EXPECT_NEAR(hsv.h, c.h, 0.01) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv.s, c.s, 0.001);
        EXPECT_NEAR(hsv.v, c.v, 0.001);
        float r = 0, g = 0, b = 0;
        from_hsv(hsv, r, g, b);
        EXPECT_NEAR(r, c.r, 0.001);
        EXPECT_NEAR(g, c.g, 0.001);
        EXPECT_NEAR(b, c.b, 0.001);
    }
}

TEST(PartyColours, RulesMoveOnlyMatchingUsableColoursAndKeepTheFirstSixteen) {
    PaletteColours palette{};
    // Reds of rising brightness fill the palette, so the entries set below stand out by their hue.
    for (std::size_t i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
    palette[20] = {200, 0, 0};      // red, hue 0
    palette[21] = {0, 0, 200};      // blue
    palette[22] = {100, 100, 100};  // grey
    palette[23] = {200, 0, 33};     // hue about 350
    palette[24] = {200, 33, 0};     // hue about 10
    palette[25] = {0, 200, 0};      // green
    palette[26] = {100, 0, 200};    // violet, hue 270
    palette[27] = {100, 200, 0};    // hue 90
    palette[5] = {0, 0, 200};       // never chosen though it is blue
    RecolourSpec to_blue;
    // A minimum above the maximum means that the range runs through 360: 350 and 10 both lie
    // inside, while green at 120 does not.
    to_blue.hue_min = 330;
    to_blue.hue_max = 30;  // across 360
    to_blue.to_hue = 240;
    EXPECT_EQ(make_recolour(palette, nullptr, {})[20], 20) << "no rules: the identity";
    const RemapTable remap = make_recolour(palette, nullptr, std::span(&to_blue, 1));
    EXPECT_EQ(remap[20], 21);
    EXPECT_EQ(remap[23], 21) << "350 lies in 330 to 30";
    EXPECT_EQ(remap[24], 21) << "10 lies in 330 to 30";
    EXPECT_EQ(remap[22], 22) << "a grey has saturation 0, below the default minimum";
    EXPECT_EQ(remap[25], 25) << "outside the hues";
    EXPECT_EQ(remap[5], 5);
    // No index may be sent into the first sixteen, nor may one of those be sent elsewhere; an
    // index below 16 is allowed only as its own target.
    for (std::size_t i = 0; i < 256; ++i) EXPECT_TRUE(remap[i] >= 16 || remap[i] == i) << i;

    RecolourSpec shift;
    shift.to_hue = 180;
    // In this mode to_hue is added to the colour's hue instead of replacing it.
    shift.shift_mode = true;
    EXPECT_EQ(make_recolour(palette, nullptr, std::span(&shift, 1))[26], 27) << "270 + 180 wraps to 90";

    RecolourSpec greys;
    // With the minimum at 0 the greys take part too; their hue counts as 0, so they fall within 0
    // to 10. Entry 22 then has to move, as its value is changed.
    greys.min_sat = 0;
    greys.hue_min = 0;
    greys.hue_max = 10;
    greys.val = 0.5f;
    const RemapTable darker = make_recolour(palette, nullptr, std::span(&greys, 1));
    EXPECT_NE(darker[22], 22) << "a rule from saturation 0 over hue 0 takes the greys";

    // With the transform tables only the indices whose second table holds 255 are usable.
    XformTables tables{};
    for (auto& table : tables.tables) table.fill(0);
    // Entry 21 alone is made unusable. It was the target of the red before, so the same rule now
    // may not choose it.
    for (std::size_t i = 0; i < 256; ++i) tables.tables[1][i] = i == 21 ? 0 : 0xFF;
    EXPECT_NE(make_recolour(palette, &tables, std::span(&to_blue, 1))[20], 21);
}

TEST(PartyColours, RemapsAreMadeWhenTheCompanionsAreCreated) {
    kit::CompanionWorld c;
    const std::uint16_t id = c.w.create_item(2, 0);  // not a companion
    // An id that belongs to no companion has no table, and callers get a null pointer for it.
    EXPECT_EQ(c.party.world_recolour(id), nullptr);
    c.spawn();
    const RemapTable* world = c.party.world_recolour(c.party.records[0].actor);
    const RemapTable* doll = c.party.paperdoll_recolour(c.party.records[0].actor);
    ASSERT_TRUE(world && doll);
    EXPECT_EQ(*world, *doll) << "no paperdoll rules: the world's remap";
    const RemapTable* plain = c.party.world_recolour(c.party.records[1].actor);
    ASSERT_TRUE(plain);
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ((*plain)[i], i) << "Bram has no rules";

    kit::CompanionWorld early;
    testing::internal::CaptureStderr();
    // Creating one companion directly skips the step that makes the world's tables, so that lookup
    // is still null. The paperdoll's lookup makes its table when it is asked.
    early.party.spawn_companion(0, 4500, 4500, 0, 3);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(early.party.world_recolour(early.party.records[0].actor), nullptr) << "not made yet";
    EXPECT_NE(early.party.paperdoll_recolour(early.party.records[0].actor), nullptr) << "made on first need";
}

TEST(PartyColours, ACompanionsPaperdollWindowShowsItsColoursWhileTheFeatureIsOn) {
    // Mira's paperdoll in darker colours, greys too.
    std::string companions = kit::world_companions;
    const std::string art = R"("art": {"shape": 2, )";
    // Puts the paperdoll's rule into the sample definitions just behind Mira's shape. If the text
    // searched for were absent, replace would throw, so a changed sample cannot pass unnoticed.
    companions.replace(companions.find(art), art.size(),
                       art + R"("paperdoll_recolour": [{"min_sat": 0, "val": 0.5}], )");
    kit::CompanionWorld c(companions);
    c.spawn();
    const std::uint16_t mira = c.party.records[0].actor;
    c.w.open_container_gump(mira, 1);
    c.w.open_container_gump(1, 1);
    ContainerGump* doll = c.w.gumps.container_gump_for(mira);
    ASSERT_NE(doll, nullptr);
    // Each call paints on a new surface of its own, so two results can be compared pixel by pixel
    // and nothing remains from the painting before.
    const auto painted = [&](ContainerGump& g) {
        Surface8 surface(320, 200);
        g.paint(surface);
        const auto pixels = surface.pixels();
        return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
    };
    const auto own = painted(*doll);
    // The switch is consulted when the window is painted, so the same open window shows the plain
    // colours at once.
    c.party.enabled = false;
    const auto plain = painted(*doll);
    EXPECT_NE(own, plain);
    c.party.enabled = true;
    EXPECT_EQ(painted(*c.w.gumps.container_gump_for(1)), [&] {
        c.party.enabled = false;
        return painted(*c.w.gumps.container_gump_for(1));
    }()) << "the Avatar's stays as it is";
    EXPECT_EQ(c.party.paperdoll_remap(1), nullptr);
}

}  // namespace
}  // namespace vr
