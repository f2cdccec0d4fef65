// The world atlas over the running game: opening it on the Avatar, its input, the world standing
// still, its picture and closing it.
#include <gtest/gtest.h>

#include <algorithm>

#include "atlas/atlas_view.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "samples/temp_dir.h"
#include "world/world.h"

namespace vr {
namespace {

// The event's type is left at its default, so only the code and the repeat flag differ between the
// presses.
InputEvent key(std::int32_t code, bool repeat = false) {
    InputEvent e;
    e.key = code;
    e.repeat = repeat;
    return e;
}

class GameAtlas : public testing::Test {
protected:
    // The saves folder is set before start, so that the game looks for its slots in the temporary
    // folder.
    GameAtlas() : game(kit::loaded_sample_game()) {
        game.save_slots.folder = saves.path().string();
        game.world->skip_opening = true;
        game.start(false);
        game.tick();
        game.atlas_budget_ms = -1;
    }
    // Feeds the events in order and returns what the game wrote to stderr meanwhile. No tick runs
    // in between, so the text comes from handling the events alone.
    std::string press(std::initializer_list<InputEvent> events) {
        testing::internal::CaptureStderr();
        for (const InputEvent& e : events) game.handle_event(e);
        return testing::internal::GetCapturedStderr();
    }

    // Declared before game, so the folder exists first and is removed only after the game is gone.
    kit::TempDir saves;
    GameMode game;
};

TEST_F(GameAtlas, MOrTabOpensItOnTheAvatarAndMTabOrEscCloseIt) {
    const WorldPoint at = game.world->item_position(1).value_or(WorldPoint{});
    const std::string opened = press({key('m')});
    const std::string line = "atlas opened from the game (map " + std::to_string(game.world->map.map_number) + " at " +
                             std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z) + ")\n";
    EXPECT_NE(opened.find("atlas: layout derived from the data"), std::string::npos) << opened;
    // Only the tail is compared, because the first opening also logs how the layout was derived.
    EXPECT_EQ(opened.substr(opened.size() - line.size()), line);
    ASSERT_TRUE(game.atlas_open);
    EXPECT_TRUE(game.atlas->browse_only);
    EXPECT_TRUE(game.atlas->marker_on);
    EXPECT_EQ(game.atlas->zoom(), 3);

    EXPECT_EQ(press({key('m', true)}), "") << "a repeat does not close it";
    // Each round closes the atlas with one key and opens it again with Tab, so the next round
    // finds it open, and it is still open after the last.
    for (std::int32_t closer : {static_cast<std::int32_t>('m'), static_cast<std::int32_t>(kKeyTab),
                                static_cast<std::int32_t>(kKeyEscape)}) {
        EXPECT_EQ(press({key(closer)}), "atlas closed\n") << closer;
        EXPECT_FALSE(game.atlas_open);
        EXPECT_FALSE(game.quit_requested) << "Esc closes the atlas, not the run";
        // The whole output must be the one line, so a reopening derives no layout again.
        EXPECT_EQ(press({key(kKeyTab)}), line) << "the view is kept: no second load";
    }
    game.close_atlas();
    testing::internal::CaptureStderr();
    game.close_atlas();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "closing a closed atlas says nothing";
}

TEST_F(GameAtlas, WhileOpenTheWorldStandsStillAndTheFrameIsTheAtlas) {
    // The key goes down and is never released, so only opening the atlas can clear the steering.
    press({key(kKeyUp)});
    EXPECT_TRUE(game.world->steering.key_up);
    press({key('m')});
    EXPECT_FALSE(game.world->steering.key_up) << "the walk does not carry over";
    const std::int64_t steps = game.steps();
    game.tick();
    game.tick();
    EXPECT_EQ(game.steps(), steps);

    std::vector<std::uint32_t> pixels;
    std::int32_t w = 0, h = 0;
    game.render_frame(pixels, w, h, 2, 0, 0);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 400);
    // More than 64000 of the 256000 pixels, a quarter of the picture, must be the atlas
    // background.
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), AtlasView::background), 640 * 100);

    // Its keys reach the atlas: a zoom step, and the arrows pan.
    press({key('-')});
    // The atlas opens at zoom 3, so one step out gives 4.
    EXPECT_EQ(game.atlas->zoom(), 4);
    press({key('m')});
    game.tick();
    EXPECT_GT(game.steps(), steps);
}

}  // namespace
}  // namespace vr
