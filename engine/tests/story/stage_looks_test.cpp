// The stage looks: the colour drift and its easing, the rays' episodes and the lamps' glow, with
// numeric goldens on row buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stage_world.h"
#include "world/item.h"

namespace vr {
namespace {

constexpr std::uint32_t look_map = 4;
constexpr std::uint16_t lamp_shape = 300;
constexpr std::uint32_t black = 0xFF000000u;

class StageLooks : public testing::Test {
protected:
    StageLooks() {
        w.on_map(look_map);
        w.total(60);
    }
    void data(const std::string& text) {
        std::string error;
        ASSERT_TRUE(w.stages.parse(text, "", error)) << error;
    }
    // Lamps of 40 units at full strength on the look map, and the Avatar at (a, a, 0).
    void lamp_world(std::int32_t a = 4000) {
        data(R"({"lamps": {"maps": [4], "shapes": [{"shapes": [300], "radius": 40, "strength": 1}]}})");
        w.add_actor(1, 1, a, a, 0);
    }
    kit::StageWorld w;
};

TEST_F(StageLooks, TheFirstFrameTakesTheTargetAndLaterFramesEaseTowardIt) {
    data(R"({"looks": [{"map": 4, "palette": 1}]})");
    w.stages.update_drift(1.0 / 30);
    EXPECT_EQ(w.stages.drift_strength, 1.0f);
    w.total(20);
    w.stages.update_drift(0.4);
    EXPECT_FLOAT_EQ(w.stages.drift_strength, 0.8f);
    w.stages.update_drift(-1.0);
    EXPECT_FLOAT_EQ(w.stages.drift_strength, 0.8f) << "a negative frame time moves nothing";
    w.stages.update_drift(2.0);
    EXPECT_FLOAT_EQ(w.stages.drift_strength, 1.0f / 3);
    w.on_map(5);
    w.stages.update_drift(0.5);
    EXPECT_FLOAT_EQ(w.stages.drift_strength, 1.0f / 3 - 0.25f) << "a map without a look eases down";
    w.stages.update_drift(1.0);
    EXPECT_EQ(w.stages.drift_strength, 0.0f);
    std::uint32_t in[256], out[256] = {};
    for (std::uint32_t i = 0; i < 256; ++i) in[i] = black | i * 0x010101u;
    EXPECT_FALSE(w.stages.transform_palette(in, out));
    EXPECT_EQ(out[100], 0u) << "untouched";
}

TEST_F(StageLooks, PlayTimeGrowsOnlyWhileTheKernelRuns) {
    w.stages.update_drift(2.0);
    EXPECT_EQ(w.stages.play_time, 0.25);
    w.stages.update_drift(-1.0);
    EXPECT_EQ(w.stages.play_time, 0.25);
    ++w.world->kernel.pause_count;
    w.stages.update_drift(0.1);
    EXPECT_EQ(w.stages.play_time, 0.25);
}

TEST_F(StageLooks, DriftColourGrades) {
    w.stages.drift_strength = 1.0f;
    // Lift p = 0.88; saturation k = 1.22; warmth w = 0.07; brightness L = 1.07. Grey stays grey
    // before the warmth: 128/255 ^ 0.88 = 0.5453; red 0.5453 x 1.07 x 1.07 = 0.6244 -> 159; green
    // x 1.0245 x 1.07 = 0.5978 -> 152; blue x 0.958 x 1.07 = 0.5590 -> 143.
    EXPECT_EQ(w.stages.drift_colour(0x12808080u), 0x129F988Fu);
    EXPECT_EQ(w.stages.drift_colour(0xFF000000u), 0xFF000000u);
    EXPECT_EQ(w.stages.drift_colour(0xFFFFFFFFu), 0xFFFFFFFFu) << "held at 255";
    w.stages.drift_strength = 0.0f;
    EXPECT_EQ(w.stages.drift_colour(0x12808080u), 0x12808080u);
}

TEST_F(StageLooks, AnUnboundedLiftGivesClampedChannels) {
    data(R"({"palette": {"lift": 5}, "looks": [{"map": 4, "palette": 1}]})");
    w.stages.update_drift(0.0);
    ASSERT_EQ(w.stages.drift_strength, 1.0f) << "stage 3";
    // p = 1 - 5 = -4: black becomes infinite and then NaN, read as 0; every other colour far
    // past 1 is held at 255.
    EXPECT_EQ(w.stages.drift_colour(0xFF000000u), 0xFF000000u);
    EXPECT_EQ(w.stages.drift_colour(0x7F808080u), 0x7FFFFFFFu);
    EXPECT_EQ(w.stages.drift_colour(0xFF010101u), 0xFFFFFFFFu) << "(1/255)^-4 x 255 is far past any integer";
    EXPECT_EQ(w.stages.drift_colour(0xFF00FF00u), 0xFF000000u)
        << "an infinite channel makes every channel NaN";
    data(R"({"palette": {"saturation": 1e30, "bright": -1e300, "warm": 1e300}})");
    for (std::uint32_t c : {0xFF000000u, 0xFF010203u, 0xFF808080u, 0xFFFFFFFFu, 0xFF00FF00u})
        EXPECT_EQ(w.stages.drift_colour(c) >> 24, 0xFFu);
    std::uint32_t in[256], out[256];
    for (std::uint32_t i = 0; i < 256; ++i) in[i] = black | i << 16 | (255 - i);
    EXPECT_TRUE(w.stages.transform_palette(in, out));
}

TEST_F(StageLooks, RaysNeedAStageALookAndAPassedEpisode) {
    data(R"({"looks": [{"map": 4, "palette": 0, "rays": 1}], "rays": {"chance": [1, 1, 1, 1]}})");
    w.stages.play_time = 7.0;
    w.stages.update_drift(0.0);
    EXPECT_FLOAT_EQ(w.stages.rays_strength, 1.0f);
    w.stages.play_time = 2.5;  // half way through the fade-in
    w.stages.update_drift(0.0);
    EXPECT_NEAR(w.stages.rays_strength, 0.5f, 1e-6);
    w.stages.play_time = 26.0 + 21.0;  // the fade-out starts
    w.stages.update_drift(0.0);
    EXPECT_FLOAT_EQ(w.stages.rays_strength, 1.0f);
    w.world->fade.current.coefficients = {1024, 0, 0, 0, 0, 1024, 0, 0, 0, 0, 1024, 0};  // half way to black
    w.stages.update_drift(0.0);
    EXPECT_NEAR(w.stages.rays_strength, 0.249f, 0.002f) << "the white level, squared";
    w.world->fade.current = PaletteTransform{};
    w.total(0);
    w.stages.update_drift(0.0);
    EXPECT_EQ(w.stages.rays_strength, 0.0f);

    // With a chance of one half the same episode on the same map always decides alike.
    data(R"({"looks": [{"map": 4, "rays": 1}], "rays": {"chance": [0.5, 0.5, 0.5, 0.5]}})");
    w.total(40);
    int shown = 0;
    for (int e = 0; e < 40; ++e) {
        w.stages.play_time = e * 26.0 + 13.0;
        w.stages.update_drift(0.0);
        const bool first = w.stages.rays_strength > 0.0f;
        w.stages.update_drift(0.0);
        EXPECT_EQ(w.stages.rays_strength > 0.0f, first);
        shown += first;
    }
    EXPECT_GT(shown, 5);
    EXPECT_LT(shown, 35);
}

TEST_F(StageLooks, RaysOnARowBuffer) {
    // One wide ray slot: spacing 20, width 40, no slant, drift or pulse variation to speak of.
    data(
        R"({"rays": {"spacing": 1000, "width": [40, 40], "slant": 0, "drift": 0, "strength": 1, "colour": [200, 100, 0]}})");
    w.stages.rays_strength = 1.0f;
    std::vector<std::uint32_t> row(4000, black);
    w.stages.draw_rays(row.data(), 4000, -2000.0, 1.0, 0.0, 0.0);
    // Every lit pixel lies within one ray's half width of its peak and no channel passes 255.
    std::size_t lit = 0, peak = 0;
    for (std::size_t j = 0; j < row.size(); ++j) {
        if (row[j] != black) ++lit;
        if ((row[j] >> 16 & 0xFF) > (row[peak] >> 16 & 0xFF)) peak = j;
        EXPECT_EQ(row[j] & 0xFFu, 0u) << "no blue in the colour";
    }
    ASSERT_GT(lit, 0u);
    const std::uint32_t top = row[peak] >> 16 & 0xFF;
    EXPECT_LE(top, 200u);
    EXPECT_GE(top, 2u);
    // At the peak a = I x 256 and red = (a x 200) >> 8: green is half of it, rounded down alike.
    const std::uint32_t a = (top << 8) / 200;
    EXPECT_NEAR(static_cast<double>(row[peak] >> 8 & 0xFF), (a * 100) >> 8, 1.0);

    // The same row once more adds as much again, held at 255; a bottom row is 40 % weaker.
    std::vector<std::uint32_t> bottom(4000, black);
    w.stages.draw_rays(bottom.data(), 4000, -2000.0, 1.0, 0.0, 1.0);
    EXPECT_LT(bottom[peak] >> 16 & 0xFF, top);
    EXPECT_NEAR(static_cast<double>(bottom[peak] >> 16 & 0xFF), top * 0.4, 2.0);
    std::vector<std::uint32_t> white(4000, 0xFFFFFFFFu);
    w.stages.draw_rays(white.data(), 4000, -2000.0, 1.0, 0.0, 0.0);
    for (std::uint32_t px : white) EXPECT_EQ(px, 0xFFFFFFFFu);

    // Nothing for no strength, no pixels or no step.
    std::vector<std::uint32_t> none(10, black);
    w.stages.draw_rays(none.data(), 10, 0.0, 0.0, 0.0, 0.0);
    w.stages.draw_rays(none.data(), 0, 0.0, 1.0, 0.0, 0.0);
    w.stages.rays_strength = 0.0f;
    w.stages.draw_rays(none.data(), 10, 0.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(none, std::vector<std::uint32_t>(10, black));
}

TEST_F(StageLooks, AHugeDriftOrWidthGivesClampedPixels) {
    data(R"({"rays": {"drift": 1e9, "strength": 1}})");
    w.stages.rays_strength = 1.0f;
    w.stages.play_time = 1e6;
    std::vector<std::uint32_t> row(960, black);
    w.stages.draw_rays(row.data(), 960, -480.0, 1.0, 100.0, 0.5);
    for (std::uint32_t px : row) EXPECT_EQ(px >> 24, 0xFFu);
    EXPECT_NE(row, std::vector<std::uint32_t>(960, black)) << "the rays still fall, far along";
    // A row wider than any view ends at once rather than walking through every slot it spans.
    w.stages.draw_rays(row.data(), 960, -1e30, 1e28, 1e30, 0.5);
    w.stages.draw_rays(row.data(), 960, 3e38, 1.0, -3e38, 0.5);
    data(
        R"({"lamps": {"maps": [4], "by_stage": [0, 1e30, 1e30, 1e30], "shapes": [{"shapes": [300], "radius": 1e30}]}})");
    w.stages.lamp_strength = 1e30f;
    w.stages.visible_lamps = {{0.0, 0.0, 1e30f, 1.0f, 5}};
    w.stages.lamp_light(row.data(), 960, -1e30, 1e28, 0.0);
    for (std::uint32_t px : row) EXPECT_EQ(px >> 24, 0xFFu);
}

TEST_F(StageLooks, LampLightOnARowBuffer) {
    w.stages.lamp_strength = 1.0f;
    w.stages.play_time = 0.0;
    // Object 0 does not flicker at time 0: f = 0.88. Radius 10 at (0, 0), colour 255, 190, 110.
    w.stages.visible_lamps = {{0.0, 0.0, 10.0f, 1.0f, 0}};
    std::vector<std::uint32_t> row(21, black);
    w.stages.lamp_light(row.data(), 21, -10.0, 1.0, 0.0);
    // The centre: a = 0.88 x 256 = 225; red (225 x 255) >> 8 = 224, green 166, blue 96.
    EXPECT_EQ(row[10], black | 224u << 16 | 166u << 8 | 96u);
    // Five units out: u = 0.75, a = 0.88 x 0.5625 x 256 = 126; red 125, green 93, blue 54.
    EXPECT_EQ(row[15], black | 125u << 16 | 93u << 8 | 54u);
    EXPECT_EQ(row[5], row[15]);
    EXPECT_EQ(row[0], black) << "exactly at the radius nothing";
    EXPECT_EQ(row[20], black);

    // A row at the radius's height and beyond it gets nothing; two lamps add and stop at 255.
    std::vector<std::uint32_t> edge(21, black);
    w.stages.lamp_light(edge.data(), 21, -10.0, 1.0, 10.0);
    EXPECT_EQ(edge, std::vector<std::uint32_t>(21, black));
    w.stages.visible_lamps.push_back(w.stages.visible_lamps[0]);
    std::vector<std::uint32_t> both(21, black);
    w.stages.lamp_light(both.data(), 21, -10.0, 1.0, 0.0);
    EXPECT_EQ(both[10], black | 255u << 16 | 255u << 8 | 192u);
}

TEST_F(StageLooks, LampLightIsWorkedOutPerGamePixelWhenEnlarged) {
    w.stages.lamp_strength = 1.0f;
    w.stages.play_time = 0.0;
    w.stages.visible_lamps = {{0.0, 0.0, 10.0f, 1.0f, 0}};
    // Three output pixels per game pixel: 63 pixels from x = -10.5 + 1/6 show game pixels -11 to 10.
    const double step = 1.0 / 3, x0 = -10.5 + step / 2;
    const auto lit_row = [&](double y) {
        std::vector<std::uint32_t> row(63, black);
        w.stages.lamp_light(row.data(), 63, x0, step, y);
        return row;
    };
    // The glow at one game pixel's centre, as a one-pixel row works it out.
    const auto at_centre = [&](double x, double y) {
        std::uint32_t pixel = black;
        w.stages.lamp_light(&pixel, 1, x, 1.0, y);
        return pixel;
    };
    const std::vector<std::uint32_t> row = lit_row(0.2);
    for (std::int32_t j = 0; j < 63; ++j) {
        const double game_x = std::floor(x0 + j * step);
        ASSERT_EQ(row[static_cast<std::size_t>(j)], at_centre(game_x + 0.5, 0.5)) << j;
    }
    EXPECT_NE(row[31], black);
    EXPECT_EQ(row[31], row[32]) << "the three pixels of game pixel 0 alike";
    EXPECT_EQ(row[31], row[33]);
    // Every output row of the same game row alike; the next game row differs.
    EXPECT_EQ(lit_row(0.9), row);
    EXPECT_NE(lit_row(1.1), row);
    // A lamp changed between two rows of one game row is seen at once.
    w.stages.visible_lamps[0].strength = 0.5f;
    EXPECT_NE(lit_row(0.2), row);
}

TEST_F(StageLooks, LampsGlowAtNightNearTheAvatar) {
    lamp_world();
    w.total(60);
    const std::uint16_t near = w.place(lamp_shape, 4100, 4000, 0);
    const std::uint16_t hidden = w.place(lamp_shape, 4000, 4100, 0);
    w.world->objects.find(hidden)->flags |= item_flag::invisible;
    w.place(lamp_shape, 4000 + 2049, 4000, 0);
    w.place(lamp_shape + 1, 4000, 3900, 0);
    const std::uint16_t box = w.place(lamp_shape + 2, 3900, 3900, 0);
    const std::uint16_t inside = w.world->create_item(lamp_shape, 0);
    w.world->move_to_container(inside, box, false, false);
    for (std::int32_t hour : {0, 5, 6, 11, 12, 17, 18, 23}) {
        w.at_hour(hour);
        w.stages.update_drift(0.0);
        ASSERT_EQ(w.stages.visible_lamps.size(), 1u) << hour;
        EXPECT_EQ(w.stages.visible_lamps[0].id, near);
        EXPECT_FLOAT_EQ(w.stages.lamp_strength, 1.0f);
    }
    // The glow's centre is the middle of the box: a footless shape has it at its point.
    EXPECT_DOUBLE_EQ(w.stages.visible_lamps[0].sx, 4100 / 4.0 - 4000 / 4.0);
    EXPECT_DOUBLE_EQ(w.stages.visible_lamps[0].sy, 4100 / 8.0 + 4000 / 8.0);
    for (std::int32_t hour : {1, 2, 3, 4, 7}) {
        w.at_hour(hour);
        w.stages.update_drift(0.0);
        EXPECT_TRUE(w.stages.visible_lamps.empty()) << hour;
        EXPECT_EQ(w.stages.lamp_strength, 0.0f);
    }
    w.at_hour(0);
    w.total(0);
    w.stages.update_drift(0.0);
    EXPECT_TRUE(w.stages.visible_lamps.empty()) << "stage 0";
    w.total(20);
    w.world->fade.current.coefficients = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    w.stages.update_drift(0.0);
    EXPECT_TRUE(w.stages.visible_lamps.empty()) << "a black screen";
    EXPECT_EQ(w.stages.lamp_strength, 0.0f);
}

TEST_F(StageLooks, ALampsBoxAndHeightPlaceItsGlow) {
    data(R"({"lamps": {"maps": [4], "shapes": [{"shapes": [300], "dz": 10}]}})");
    w.add_actor(1, 1, 4000, 4000, 0);
    w.set_shape(lamp_shape, 0, 0, 2, 1, 3);
    w.place(lamp_shape, 4064, 4032, 8);
    w.at_hour(0);
    w.stages.update_drift(0.0);
    ASSERT_EQ(w.stages.visible_lamps.size(), 1u);
    // Centre (4032, 4016, 8 + 12 + 10).
    EXPECT_DOUBLE_EQ(w.stages.visible_lamps[0].sx, 4032 / 4.0 - 4016 / 4.0);
    EXPECT_DOUBLE_EQ(w.stages.visible_lamps[0].sy, 4032 / 8.0 + 4016 / 8.0 - 30);
    EXPECT_EQ(w.stages.visible_lamps[0].radius, 40.0f);
    EXPECT_EQ(w.stages.visible_lamps[0].strength, 0.5f);
}

}  // namespace
}  // namespace vr
