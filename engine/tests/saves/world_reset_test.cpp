// A reset world against a freshly built one: the same save image, before and after a new game.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_world.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/loaded_sample.h"
#include "kit/sample_world.h"
#include "processes/rock_flesh.h"
#include "world/world.h"

namespace vr {
namespace {

std::vector<std::uint8_t> image_of(World& w) {
    SaveWriter out;
    w.save_game(out, "Slot");
    return out.take();
}

// Where two images part, named by the last section tag before that byte, so that a failure says
// which section's state the reset missed.
std::string first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "none";
    static const char* const tags[] = {"UCVM", "KERN", "WRLD", "OBJS", "MAPS", "GUMP", "PRTY", "ITPW",
                                       "LEVL", "BNTR", "CRTR", "VIRT", "SPBK", "RKFL", "END."};
    std::string section = "header";
    for (std::size_t i = 0; i + 4 <= at; ++i)
        for (const char* tag : tags)
            if (std::memcmp(a.data() + i, tag, 4) == 0) section = tag;
    return "byte " + std::to_string(at) + " in " + section;
}

// A world that has played: a new game stepped on, a few of every kind of state set, saved and
// loaded back, stepped again.
void play(World& w) {
    w.new_game();
    for (int i = 0; i < 20; ++i) w.tick();
    w.avatar_name = "Bryn";
    w.visited_maps.insert(kit::sample_world_numbers::cellar_map);
    w.practice = {3, 4, 5, 6};
    w.text_speed = 2;
    w.music = false;
    w.cheats_on = true;
    w.clock_offset = 900;
    rock_flesh::statues_of(w)->statues[700] = {9, 12, -1, false};
    w.ether.push_back(w.create_item(1, 0));
    w.talk.item_bark(1, "Hello there");
    const std::vector<std::uint8_t> image = image_of(w);
    SaveReader in(image.data(), image.size());
    ASSERT_TRUE(w.load_game(in));
    for (int i = 0; i < 10; ++i) w.tick();
}

TEST(WorldReset, AResetWorldSavesAsAFreshOneBeforeAndAfterANewGame) {
    const GameData& data = kit::loaded_sample_world();
    testing::internal::CaptureStderr();
    const auto fresh = build_world(data);
    const auto used = build_world(data);
    play(*used);
    const std::vector<std::uint8_t> played_image = image_of(*used);
    used->reset();
    const std::vector<std::uint8_t> fresh_image = image_of(*fresh);
    const std::vector<std::uint8_t> reset_image = image_of(*used);
    EXPECT_NE(first_difference(fresh_image, played_image), "none") << "the play changed what a save holds";
    fresh->new_game();
    used->new_game();
    for (int i = 0; i < 8; ++i) {
        fresh->tick();
        used->tick();
    }
    const std::vector<std::uint8_t> fresh_game = image_of(*fresh);
    const std::vector<std::uint8_t> reset_game = image_of(*used);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(first_difference(fresh_image, reset_image), "none");
    EXPECT_EQ(first_difference(fresh_game, reset_game), "none");
    EXPECT_EQ(used->objects.object_count(), fresh->objects.object_count());
    EXPECT_EQ(used->kernel.process_count(), fresh->kernel.process_count());
}

}  // namespace
}  // namespace vr
