/*
 * Feeds keyboard and controller events through GameMode and checks that the open level prompt
 * turns them into attribute points. The fixture starts a game, runs one tick and only then opens
 * the prompt with two points pending. Key and button presses are read back straight from the
 * avatar, while a controller coming or going is checked after a further tick.
 */
#include <gtest/gtest.h>

#include <string>

#include "gamemode/game_mode.h"
#include "growth/level_prompt_gump.h"
#include "growth/leveling.h"
#include "kit/loaded_sample.h"
#include "samples/temp_dir.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

InputEvent event(std::int32_t type, std::int32_t key = 0, std::int32_t button = 0) {
    InputEvent e;
    e.type = type;
    e.key = key;
    e.button = button;
    return e;
}

// A started game with levelling on and two points to spend, the prompt open.
class LevelPromptInput : public testing::Test {
protected:
    LevelPromptInput() : game(kit::loaded_sample_game()) {
        game.save_slots.folder = saves.path().string();
        game.world->skip_opening = true;
        leveling.enabled = true;
        testing::internal::CaptureStderr();
        game.start(false);
        game.tick();
        testing::internal::GetCapturedStderr();
        game.world->talk.avatar_stasis = false;
        leveling.pending_points = 2;
        prompt = leveling.open_prompt();
    }
    const Actor& avatar() const { return *game.world->objects.avatar_item()->as_actor(); }

    // Members are built in this order: the folder exists before the game that saves into it and
    // outlives it, and leveling can bind only once game owns a world.
    kit::TempDir saves;
    GameMode game;
    Leveling& leveling = *leveling_of(*game.world);
    LevelPromptGump* prompt = nullptr;
};

TEST_F(LevelPromptInput, DigitKeysSpendPointsWhileThePromptIsOpen) {
    ASSERT_NE(prompt, nullptr);
    const std::uint16_t str = avatar().strength, intel = avatar().intelligence;
    game.handle_event(event(kInputKeyDown, '1'));
    game.handle_event(event(kInputKeyDown, '4'));
    // The '4' spends nothing, so the pending points go 2, 1, 1, 0 over the three keys.
    EXPECT_EQ(avatar().strength, str + 1);
    game.handle_event(event(kInputKeyDown, '3'));
    EXPECT_EQ(avatar().intelligence, intel + 1);
    EXPECT_EQ(leveling.pending_points, 0);
}

TEST_F(LevelPromptInput, TheControllerFocusesSelectsAndSpends) {
    ASSERT_NE(prompt, nullptr);
    game.handle_event(event(kInputControllerAdded));
    game.tick();
    EXPECT_TRUE(prompt->controller_present);
    EXPECT_NE(prompt->title().find(" (L3)"), std::string::npos);
    const std::uint16_t dex = avatar().dexterity;
    // A new controller's first press only wakes it.
    for (const std::int32_t button : {5, 7, 14, 0})
        game.handle_event(event(kInputControllerButtonDown, 0, button));
    EXPECT_EQ(avatar().dexterity, dex + 1) << "wake, left stick, right, A: one point on DEX";
    // Spending a point also gives up the focus, although one of the two points is still pending.
    EXPECT_FALSE(prompt->focused);
    game.handle_event(event(kInputControllerRemoved));
    game.tick();
    EXPECT_FALSE(prompt->controller_present);
}

}  // namespace
}  // namespace vr
