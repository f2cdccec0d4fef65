// Levelling in a whole run: the data folder's files found at start-up, a story step done by the start
// script's global paying its quest XP, the level-up prompt on the screen, a point spent with a key,
// and the "LVL1" section of a save.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamedata/save_writer.h"
#include "growth/level_prompt_gump.h"
#include "growth/leveling.h"
#include "samples/sample_game.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// The start script: the music egg's cache-in (run at every start) sets G[810:1].
constexpr std::uint16_t music_egg = 562;
constexpr std::uint16_t flag_offset = 810;
constexpr std::uint32_t cache_in_event = 4;

kit::SampleGameDesc game_with_start_script() {
    kit::SampleGameDesc g = kit::sample_game();
    g.fixed[kit::sample::start_map].push_back(kit::map_item_at(music_egg, 11551, 2079));
    kit::UsecodeClassDesc c;
    c.name = "MUSICEGG";
    c.events[cache_in_event] = kit::kUsecodeEventTableSize;
    constexpr std::uint8_t push_word = 0x0B, pop_global = 0x4F, ret = 0x50;
    c.code = {push_word, 1, 0, pop_global, flag_offset & 0xFF, flag_offset >> 8, 1, ret};
    g.usecode.classes[music_egg] = std::move(c);
    return g;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LevelingRun : public SampleGameRun {
protected:
    LevelingRun() {
        std::string error;
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(game_with_start_script()), error)) << error;
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    ~LevelingRun() override { fs::current_path(saved); }

    void data_files() {
        folder.write_text("work/data/monster_levels.json", "{}");
        folder.write_text("work/data/quest_xp.json", R"({"steps": {"s1": 150}})");
        folder.write_text("work/data/critpath.json",
                          R"({"steps": [{"id": "s1", "done_when": {"global": [810, 1]}}]})");
    }
    std::string saves() const { return (folder.path() / "saves").string(); }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }

    fs::path saved = fs::current_path();
};

// The prompt's top frame row: 170 pixels of one colour, unlike the row above it.
bool prompt_drawn(const std::string& png) {
    int w = 0, h = 0, n = 0;
    const std::string bytes = file_bytes(png);
    stbi_uc* p = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                       static_cast<int>(bytes.size()), &w, &h, &n, 3);
    if (!p) return false;
    auto pixel = [&](int x, int y) {
        const stbi_uc* q = p + (static_cast<std::ptrdiff_t>(y) * w + x) * 3;
        return (q[0] << 16) | (q[1] << 8) | q[2];
    };
    bool drawn = w >= 320 && h >= 200;
    for (int x = 75; drawn && x < 75 + 170; ++x) drawn = pixel(x, 4) == pixel(75, 4) && pixel(x, 31) == pixel(75, 4);
    drawn = drawn && pixel(76, 5) != pixel(75, 4);
    stbi_image_free(p);
    return drawn;
}

TEST_F(LevelingRun, AStoryStepPaysALevelAndThePromptTakesAPoint) {
    data_files();
    const RunOutput on = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "60",
                              "--screenshot", shot("on.png")});
    ASSERT_EQ(on.exit_code, 0) << on.err;
    EXPECT_TRUE(has_line(on.err, "leveling: on (0 monster shapes, 1 quest steps from data)")) << on.err;
    EXPECT_TRUE(has_line(on.err, "leveling: Avatar reached level 2.")) << on.err;
    EXPECT_TRUE(prompt_drawn(shot("on.png")));

    const RunOutput off = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "60",
                               "--screenshot", shot("off.png"), "--leveling", "off"});
    ASSERT_EQ(off.exit_code, 0) << off.err;
    EXPECT_EQ(off.err.find("leveling: "), std::string::npos) << off.err;
    EXPECT_FALSE(prompt_drawn(shot("off.png")));

    App app;
    std::string err;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--saves", saves(), "--skip-opening", "--play",
                             "40:key:2;41:keyup:2;45:save:5,Level", "--frames", "50", "--screenshot",
                             shot("spent.png")},
                       &err))
        << err;
    World& world = *app.game_mode->world;
    testing::internal::CaptureStderr();
    run_main_loop(app);
    err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.exit_code, 0) << err;
    Leveling& leveling = *leveling_of(world);
    EXPECT_EQ(leveling.pending_points, 0);
    EXPECT_EQ(world.objects.find(1)->as_actor()->dexterity, 12) << "10, one for the level, one spent";
    EXPECT_EQ(leveling.find_prompt(), nullptr) << "closed at the next tick";
    EXPECT_FALSE(prompt_drawn(shot("spent.png")));

    SaveWriter want;
    want.put_tag("LVL1");
    want.put_u8(1);
    want.put_i32(0);
    want.put_u32(1);
    want.put_u16(1);
    want.put_i32(2);
    want.put_i32(150);
    want.put_u8(0);
    want.put_u32(1);
    want.put_string("s1");
    const std::string section(want.bytes().begin(), want.bytes().end());
    EXPECT_NE(file_bytes(fs::path(saves()) / "voren_005.sav").find(section), std::string::npos);
}

TEST_F(LevelingRun, MissingDataLeavesItOn) {
    const RunOutput r = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "3",
                             "--screenshot", shot("none.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "leveling: data/monster_levels.json not found")) << r.err;
    EXPECT_TRUE(has_line(r.err, "leveling: on (0 monster shapes, 0 quest steps from )")) << r.err;
    folder.write_text("work/data/monster_levels.json", "{\"monsters\": [{\"shape\": 5}]}");
    const RunOutput half = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "3",
                                "--screenshot", shot("half.png")});
    EXPECT_TRUE(has_line(half.err, "leveling: data/quest_xp.json not found")) << half.err;
    EXPECT_TRUE(has_line(half.err, "leveling: on (1 monster shapes, 0 quest steps from data)")) << half.err;
}

}  // namespace
}  // namespace vr
