// The Avatar stays in sight wherever he can stand in the sample's rooms: the front walls hide at most
// his legs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "kit/loaded_sample.h"
#include "world/world.h"

namespace vr {
namespace {

// The pixels that change when the Avatar, standing at (x, y, 0), is taken out of the picture.
std::int32_t avatar_pixels(GameMode& game, std::int32_t x, std::int32_t y) {
    World& w = *game.world;
    w.move_item(avatar_id, x, y, 0, false);
    game.tick();
    Surface8 with(320, 200), without(320, 200);
    game.render(with);
    // An editor item's shape is drawn only where editor items are shown.
    Item& avatar = *w.objects.find(avatar_id);
    const std::uint16_t shape = avatar.shape;
    avatar.shape = kit::sample::egg;
    game.tick();
    game.render(without);
    avatar.shape = shape;
    const auto a = with.pixels(), b = without.pixels();
    std::int32_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST(AvatarInSight, HisHeadAndShouldersShowOnEveryTileHeCanStandOn) {
    using namespace kit::sample;
    kit::SampleGameDesc desc = kit::sample_game();
    kit::add_yard(desc);
    static kit::TempDir dir;
    static GameData data;
    ASSERT_TRUE(kit::load_kept_game_files(dir, kit::game_files(desc), data)) << data.error;
    GameMode game(data);
    testing::internal::CaptureStderr();
    ASSERT_EQ(game.start(false), 0);
    World& w = *game.world;
    // The walls are on trial here: the villager, the crates (a stack of two hides him behind it) and
    // the chest are put out of the way.
    w.move_item(2, 100, 100, 0, false);
    for (std::uint16_t id = 1; id < 1024; ++id)
        if (const Item* item = w.objects.find(id); item && (item->shape == crate || item->shape == chest)) w.move_item(id, 200 + id, 100, 0, false);
    struct Floor {
        std::uint8_t map;
        std::int32_t x0, y0, x1, y1;
    };
    // The room, its doorway and porch, and the yard.
    const Floor floors[] = {{start_map, room_x, room_y, room_x + room_tiles * 128 + 160, room_y + room_tiles * 128},
                            {yard_map, yard_x, yard_y, yard_x + yard_tiles * 128, yard_y + yard_tiles * 128}};
    struct Spot {
        std::string where;
        std::int32_t seen;
    };
    std::vector<Spot> spots;
    for (const Floor& f : floors) {
        if (w.map.map_number != f.map) {
            ASSERT_TRUE(w.change_map(f.map));
        }
        for (std::int32_t y = f.y0 + 64; y <= f.y1; y += 32)
            for (std::int32_t x = f.x0 + 64; x <= f.x1; x += 32) {
                if (!w.collision.can_stand_at(avatar_id, x, y, 0)) continue;
                const std::int32_t seen = avatar_pixels(game, x, y);
                // A spot on a teleport egg's trigger sends him on: back to the floor's map.
                if (w.map.map_number != f.map) {
                    ASSERT_TRUE(w.change_map(f.map));
                    continue;
                }
                spots.push_back({std::to_string(x) + "," + std::to_string(y) + " map " + std::to_string(f.map), seen});
            }
    }
    // His whole figure is what most spots show: the median.
    std::vector<std::int32_t> counts;
    for (const Spot& s : spots) counts.push_back(s.seen);
    std::nth_element(counts.begin(), counts.begin() + counts.size() / 2, counts.end());
    const std::int32_t whole = counts[counts.size() / 2];
    std::vector<std::string> hidden;
    for (const Spot& s : spots)
        // Head and shoulders: the upper two fifths of his figure.
        if (5 * s.seen < 2 * whole) hidden.push_back(s.where + ": " + std::to_string(s.seen) + " of " + std::to_string(whole));
    testing::internal::GetCapturedStderr();
    EXPECT_GT(whole, 100);
    EXPECT_GT(spots.size(), 200u);
    EXPECT_TRUE(hidden.empty()) << hidden.size() << " spots, first " << (hidden.empty() ? "" : hidden.front());
}

}  // namespace
}  // namespace vr
