#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "growth/leveling.h"
#include "growth/virtues.h"
#include "kit/world_fixture.h"
#include "samples/shape_writer.h"
#include "world/actor.h"

namespace vr {
namespace {

constexpr std::int32_t honesty = 0, compassion = 1, valor = 2;
// Palette indexes of the synthetic palette: glyph colours bright, middle and dark, and the nearest
// matches of Valor's colour and of its shade.
constexpr std::uint8_t bright = 20, middle = 22, dark = 21, valor_red = 100, valor_shade = 101;
constexpr std::uint8_t background = 254;

// Every glyph: a 3 x 5 block over one blank column, bright with a middle pixel and a dark bottom row.
kit::ShapeDesc font_shape() {
    kit::FrameDesc glyph;
    glyph.width = 4;
    glyph.height = 5;
    glyph.y_offset = 4;
    glyph.pixels.assign(20, bright);
    for (int r = 0; r < 5; ++r) glyph.pixels[static_cast<std::size_t>(r * 4 + 3)] = 255;
    for (int c = 0; c < 3; ++c) glyph.pixels[static_cast<std::size_t>(16 + c)] = dark;
    glyph.pixels[5] = middle;
    kit::ShapeDesc shape;
    shape.frames.assign(128, glyph);
    return shape;
}

// A world with the Avatar on the map, 40 units tall, drawn at a screen point the test chooses, a
// greyscale palette with Valor's colours in it and the font above as font 0.
struct OverlayWorld {
    kit::TestWorld t;
    Virtues& v = *virtues_of(*t.world);
    std::vector<std::uint8_t> font_bytes = kit::shape_bytes(font_shape());
    Shape font;
    std::vector<Font> fonts = std::vector<Font>(1);
    std::int32_t anchor_x = 160, anchor_y = 150;

    OverlayWorld() {
        v.enabled = true;
        for (int i = 0; i < 256; ++i) {
            const auto g = static_cast<std::uint8_t>(i);
            t.data.palette8[static_cast<std::size_t>(i)] = {g, g, g};
        }
        t.data.palette8[bright] = {250, 250, 250};
        t.data.palette8[middle] = {130, 130, 130};
        t.data.palette8[dark] = {10, 10, 10};
        t.data.palette8[valor_red] = {255, 90, 70};
        t.data.palette8[valor_shade] = {178, 63, 49};
        font.parse(font_bytes);
        fonts[0].init(&font, 0);
        t.world->fonts = fonts;
        t.set_shape(1, 0, 0, 1, 1, 5);
        t.add_actor(1, 1, 2000, 2000, 0);
        t.world->screen_position_hook = [this](std::int32_t, std::int32_t, std::int32_t, std::int32_t& sx,
                                                std::int32_t& sy) {
            sx = anchor_x;
            sy = anchor_y;
        };
    }
    // The world steps until a label appears; the number of steps, or -1 after `limit`.
    int steps_to_next_label(int limit) {
        const std::size_t shown = v.shown_gains.size();
        for (int i = 1; i <= limit; ++i) {
            t.steps(1);
            if (v.shown_gains.size() > shown) return i;
        }
        return -1;
    }
    Surface8 drawn() {
        Surface8 frame(320, 200);
        frame.fill(background);
        v.draw_hud(frame);
        return frame;
    }
};

std::vector<std::array<std::int32_t, 3>> label_pixels(const Surface8& frame) {
    std::vector<std::array<std::int32_t, 3>> out;
    for (std::int32_t y = 0; y < frame.height(); ++y)
        for (std::int32_t x = 0; x < frame.width(); ++x)
            if (const std::uint8_t p = frame.pixels()[static_cast<std::size_t>(y * frame.width() + x)]; p != background)
                out.push_back({x, y, p});
    return out;
}

TEST(VirtueOverlay, LabelsFollowOneAnotherFortyTicksApart) {
    OverlayWorld w;
    w.v.add_points(honesty, 1, "");
    w.v.add_points(compassion, 2, "");
    w.v.add_points(valor, 3, "");
    w.v.add_points(compassion, 4, "");  // waiting: joins the gain queued for the same virtue
    EXPECT_EQ(w.steps_to_next_label(100), 13);
    EXPECT_EQ(w.steps_to_next_label(100), 40);
    EXPECT_EQ(w.v.shown_gains.back().points, 6);
    EXPECT_EQ(w.steps_to_next_label(100), 40);
    EXPECT_EQ(w.v.shown_gains.size(), 3u);
    w.t.steps(4);  // the first has lived 84 ticks
    EXPECT_EQ(w.v.shown_gains.size(), 2u);
}

// Engine dialogue that reports a conversation of its topics while `talking` is set.
struct TalkingDialog : DialogHooks {
    void add_menu_entries(std::uint16_t, std::uint16_t, AskMenu&) override {}
    void check_end() override {}
    void reset() override {}
    void end(std::string_view) override {}
    bool on_answer(std::int32_t) override { return false; }
    std::string rewrite_speech(std::uint16_t, const std::string& text) const override { return text; }
    std::uint16_t scene_patch(std::uint16_t, const std::string&) override { return 0; }
    bool in_conversation() const override { return talking; }
    std::uint16_t conversation_speaker() const override { return 0; }
    bool talking = true;
};

TEST(VirtueOverlay, GainsWaitForTheConversationAndFreezeUnderABlockingWindow) {
    OverlayWorld w;
    auto dialog = std::make_unique<TalkingDialog>();
    TalkingDialog& talking = *dialog;
    w.t.world->npc_dialog = std::move(dialog);  // a conversation of the engine's topics runs
    w.v.add_points(valor, 3, "");
    w.t.steps(50);
    EXPECT_TRUE(w.v.shown_gains.empty());
    talking.talking = false;
    EXPECT_EQ(w.steps_to_next_label(100), 13);

    w.t.world->kernel.pause_count = 1;
    w.t.steps(100);
    ASSERT_EQ(w.v.shown_gains.size(), 1u);
    EXPECT_EQ(w.v.shown_gains[0].age, 0);
    w.t.world->kernel.pause_count = 0;

    // A note over the Avatar holds the next gain back as well.
    auto* leveling = leveling_of(*w.t.world);
    ASSERT_NE(leveling, nullptr);
    leveling->float_notes.push_back({1, "Level up", 30});
    w.v.add_points(honesty, 1, "");
    w.t.steps(60);
    EXPECT_EQ(w.v.shown_gains.size(), 1u);
    leveling->float_notes.clear();
    EXPECT_EQ(w.steps_to_next_label(100), 13);

    w.v.add_points(compassion, 1, "");
    w.v.enabled = false;
    w.t.steps(1);
    EXPECT_TRUE(w.v.pending_gains.empty());
    EXPECT_TRUE(w.v.shown_gains.empty());
    EXPECT_TRUE(label_pixels(w.drawn()).empty());
}

TEST(VirtueOverlay, TheLabelInTheVirtuesColoursAboveTheAvatar) {
    OverlayWorld w;
    w.v.shown_gains.push_back({valor, 3, 0});
    const auto pixels = label_pixels(w.drawn());
    ASSERT_FALSE(pixels.empty());
    std::int32_t left = 320, right = -1, top = 200, bottom = -1;
    std::array<int, 256> used{};
    for (const auto& [x, y, p] : pixels) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++used[p];
    }
    // "Valor " is six glyphs of 4, "3" one more, and the icon 7: 35 wide, 5 high (the icon reaches row 8).
    const std::int32_t w_label = 6 * 4 + 4 + 7;
    EXPECT_EQ(left, 160 - w_label / 2);
    EXPECT_EQ(top, 150 - 40 - 16 - 5);
    EXPECT_GT(used[valor_red], 0);
    EXPECT_GT(used[valor_shade], 0);
    EXPECT_GT(used[0], 0);  // dark glyph pixels and the icon's outline
    EXPECT_EQ(used[bright] + used[middle] + used[dark], 0);
    EXPECT_LE(right, left + w_label - 1);
    EXPECT_LE(bottom, top + 4);  // clipped to the label's height

    // The Avatar off the map shows nothing.
    w.t.world->unlink_item(1);
    EXPECT_TRUE(label_pixels(w.drawn()).empty());
}

TEST(VirtueOverlay, HeldInsideTheScreenAtItsEdges) {
    struct Case {
        std::int32_t ax, ay, left, top;
    };
    const std::int32_t w_label = 35;
    const Case cases[] = {
        {2, 150, 0, 89},
        {318, 150, 320 - w_label, 89},
        {160, 10, 160 - 17, 0},
        {160, 400, 160 - 17, 195},
    };
    for (const Case& c : cases) {
        OverlayWorld w;
        w.anchor_x = c.ax;
        w.anchor_y = c.ay;
        w.v.shown_gains.push_back({valor, 3, 0});
        std::int32_t left = 320, top = 200;
        for (const auto& [x, y, p] : label_pixels(w.drawn())) {
            left = std::min(left, x);
            top = std::min(top, y);
        }
        EXPECT_EQ(left, c.left) << c.ax << "," << c.ay;
        EXPECT_EQ(top, c.top) << c.ax << "," << c.ay;
    }
}

TEST(VirtueOverlay, DissolvesInTheFixedPattern) {
    constexpr std::array<std::array<int, 4>, 4> bayer = {{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};
    OverlayWorld w;
    w.v.shown_gains.push_back({valor, 3, 0});
    const auto whole = label_pixels(w.drawn());
    w.v.shown_gains[0].age = 48;
    const auto at48 = label_pixels(w.drawn());
    ASSERT_EQ(at48.size(), whole.size());  // fully drawn, 17 rows higher
    EXPECT_EQ(at48.front()[1], whole.front()[1] - 30 * 48 / 84);

    w.v.shown_gains[0].age = 60;  // threshold (1344 - 960) / 36 = 10
    const auto at60 = label_pixels(w.drawn());
    const std::int32_t rise = 30 * 60 / 84 - 30 * 48 / 84;
    std::vector<std::array<std::int32_t, 3>> expected;
    for (auto [x, y, p] : at48) {
        y -= rise;
        if (bayer[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] < 10) expected.push_back({x, y, p});
    }
    EXPECT_EQ(at60, expected);
    EXPECT_LT(at60.size(), at48.size());

    w.v.shown_gains[0].age = 83;
    EXPECT_TRUE(label_pixels(w.drawn()).empty());
}

}  // namespace
}  // namespace vr
