// The world stages' looks in the composed frame: the drifted palette, the lamps' glow, and nothing
// at all without stage data or with the virtues off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemode/game_mode.h"
#include "growth/virtues.h"
#include "kit/loaded_sample.h"
#include "started_game.h"
#include "story/world_stages.h"
#include "world/world.h"

namespace vr {
namespace {

// Must match the shape number written in the lamp test's stage data.
constexpr std::uint16_t lamp_shape = 1200;

// A started sample game whose virtues stand at `total` (off when negative), with stage data.
struct StagedGame {
    explicit StagedGame(std::int32_t total, const std::string& stage_data = {})
        : game(kit::loaded_sample_game()) {
        // The game starts and takes its first step before virtues and stage data are set, so the
        // first call of frame() is the first picture drawn with them.
        test::start_quietly(game);
        World& world = *game.world;
        Virtues& virtues = *virtues_of(world);
        virtues.enabled = total >= 0;
        virtues.maximum = 100;
        virtues.values = {};
        // The whole total sits in one virtue and the others are 0, so 60 gives a sum of 60. A
        // negative total counts as 0 here.
        virtues.values[0] = std::max(total, 0);
        stages = stages_of(world);
        std::string data = stage_data;
        const std::string map = std::to_string(world.map.map_number);
        // The data names its map as MAP, which is not valid JSON until the number replaces it. The
        // search restarts from the front each time and ends because digits never spell MAP again.
        for (std::size_t at = data.find("MAP"); at != std::string::npos; at = data.find("MAP"))
            data.replace(at, 3, map);
        std::string error;
        if (!data.empty()) {
            EXPECT_TRUE(stages->parse(data, "", error)) << error;
        }
    }
    std::vector<std::uint32_t> frame() {
        std::vector<std::uint32_t> pixels;
        std::int32_t w = 0, h = 0;
        game.render_frame(pixels, w, h, 2, 0.0, 1.0 / 30);
        return pixels;
    }
    GameMode game;
    // Belongs to the game's world, not to this struct.
    WorldStages* stages = nullptr;
};

TEST(StageLooksView, TheFirstFrameTakesTheDriftedPalette) {
    StagedGame plain(-1);
    StagedGame graded(60, R"({"looks": [{"map": MAP, "palette": 1}]})");
    const std::vector<std::uint32_t> off = plain.frame();
    const std::vector<std::uint32_t> on = graded.frame();
    // Full strength on the very first frame, with no fading in; the exact comparison below needs
    // that.
    ASSERT_EQ(graded.stages->drift_strength, 1.0f);
    ASSERT_EQ(on.size(), off.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < on.size(); ++i) {
        // Each pixel is the plain game's pixel put through the drift, so both games must draw the
        // same scene.
        ASSERT_EQ(on[i], graded.stages->drift_colour(off[i])) << i;
        changed += on[i] != off[i];
    }
    // Rules out a drift that leaves colours as they are, which would pass the loop above.
    EXPECT_GT(changed, on.size() / 2);
}

TEST(StageLooksView, WithoutStageDataTheFrameIsThePlainOne) {
    StagedGame plain(-1);
    StagedGame staged(60);
    EXPECT_EQ(staged.frame(), plain.frame());
    // A second frame from both games, to catch a difference that appears only after the first.
    EXPECT_EQ(staged.frame(), plain.frame());
}

TEST(StageLooksView, ALampNearTheAvatarGlowsAtNightUnlessTheScreenIsInverted) {
    const std::string lamps =
        R"({"lamps": {"maps": [MAP], "shapes": [{"shapes": [1200], "radius": 30, "strength": 1}]}})";
    StagedGame plain(-1);
    StagedGame lit(60, lamps);
    // Both games get the lamp and midnight, so the glow is the only difference left between them.
    for (StagedGame* g : {&plain, &lit}) {
        World& world = *g->game.world;
        world.set_time_hours(0);
        const WorldPoint at = *world.item_position(1);
        const std::uint16_t lamp = world.create_item(lamp_shape, 0);
        world.move_item(lamp, at.x + 64, at.y, at.z, false);
    }
    const std::vector<std::uint32_t> off = plain.frame();
    const std::vector<std::uint32_t> on = lit.frame();
    // Read after the frame is drawn.
    ASSERT_EQ(lit.stages->visible_lamps.size(), 1u);
    std::int64_t brighter = 0;
    for (std::size_t i = 0; i < on.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const std::uint32_t a = on[i] >> shift & 0xFF, b = off[i] >> shift & 0xFF;
            // The glow may only lighten: no colour channel may fall below the plain frame.
            ASSERT_GE(a, b) << i;
            // Counts channels and not pixels, so one pixel can add up to 3.
            brighter += a > b;
        }
        ASSERT_EQ(on[i] >> 24, 0xFFu);
    }
    // A circle of 30 units is 60 pixels across at scale 2.
    EXPECT_GT(brighter, 2000);

    // Both screens are inverted with the lamp and the night still in place, so equal frames mean
    // the glow was left out.
    lit.game.world->inversion = 16384;
    plain.game.world->inversion = 16384;
    EXPECT_EQ(lit.frame(), plain.frame());
}

}  // namespace
}  // namespace vr
