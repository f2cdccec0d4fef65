#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_world.h"
#include "gamedata/png_file.h"
#include "gamedata/surface8.h"
#include "growth/virtues.h"
#include "gumps/gump_windows.h"
#include "gumps/paperdoll_gump.h"
#include "kit/golden.h"
#include "kit/loaded_sample.h"
#include "samples/temp_dir.h"
#include "world/world.h"

namespace vr {
namespace {

// The Avatar's paperdoll on the sample game with levelling and the virtues switched on: the level
// panel, the emblem with a glowing gem and the bubble of a click on the XP bar.
TEST(PaperdollPicture, TheLevelPanelAndTheVirtueEmblem) {
    std::unique_ptr<World> world = build_world(kit::loaded_sample_game());
    testing::internal::CaptureStderr();
    world->new_game();
    testing::internal::GetCapturedStderr();
    world->leveling->enabled = true;
    world->leveling->started = true;
    world->virtues->enabled = true;
    Virtues* virtues = virtues_of(*world);
    ASSERT_NE(virtues, nullptr);
    virtues->values = {10, 20, 30, 40, 45, 50, 5, 0};
    GrowthView& growth = growth_view(*world);
    growth.level_of = [](std::uint16_t) { return 3; };
    growth.xp_of = [](std::uint16_t) { return 250; };

    world->open_container_gump(1, PaperdollGump::paperdoll_shape);
    auto* doll = gump_as<PaperdollGump>(world->gumps.container_gump_for(1));
    ASSERT_NE(doll, nullptr);
    doll->x = 20;
    doll->y = 10;
    for (int i = 0; i < 20; ++i) doll->tick();
    doll->click(1, 130, 104);
    EXPECT_EQ(doll->text, "XP 250, 150 to level 4");

    Surface8 surface(320, 200);
    surface.fill(0);
    world->gumps.paint(surface, -100, 100);
    std::vector<std::uint32_t> pixels;
    surface.to_argb(world->game_data.palette8, PaletteTransform{}, pixels);
    kit::TempDir dir;
    const std::string shot = (dir.path() / "doll.png").string();
    ASSERT_TRUE(write_png(shot, pixels, 320, 200, 1));
    kit::expect_golden(shot, "paperdoll_level_and_virtues");
}

}  // namespace
}  // namespace vr
