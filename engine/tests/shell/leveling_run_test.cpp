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
#include "samples/sample_start_script.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// The start script sets G[810:1], on which the story step is done.
constexpr std::uint16_t flag_offset = 810;

// Binary mode keeps the bytes of pictures and saves unchanged. A file that cannot be opened gives
// an empty string, not an error.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every test gets its own sample game, whose start script sets the global, and runs from the
// folder "work", under which the data files are looked for. The constructor writes no data files,
// so each test decides which of them exist.
class LevelingRun : public SampleGameRun {
protected:
    LevelingRun() {
        std::string error;
        const kit::GameFiles files = kit::game_files(kit::sample_game_with_start_script(flag_offset));
        // An EXPECT, because the ASSERT macros return from the function, which a constructor does
        // not allow.
        EXPECT_TRUE(kit::write_game_files(game_dir, files, error)) << error;
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    // Leaves the temporary folder before the base class is destroyed, so the working directory
    // does not stay inside it for later tests.
    ~LevelingRun() override { fs::current_path(saved); }

    // The three files depend on each other: the id "s1" links the 150 XP to the step, and the
    // step's global must name the same offset as flag_offset, or the step is never done and no XP
    // is paid.
    void data_files() {
        folder.write_text("work/data/monster_levels.json", "{}");
        folder.write_text("work/data/quest_xp.json", R"({"steps": {"s1": 150}})");
        folder.write_text("work/data/critpath.json",
                          R"({"steps": [{"id": "s1", "done_when": {"global": [810, 1]}}]})");
    }
    std::string saves() const { return (folder.path() / "saves").string(); }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }

    // This initializer runs before the constructor's body, so it holds the directory from before
    // the change.
    fs::path saved = fs::current_path();
};

// The prompt's top frame row: 170 pixels of one colour, unlike the row above it.
bool prompt_drawn(const std::string& png) {
    int w = 0, h = 0, n = 0;
    const std::string bytes = file_bytes(png);
    // The last argument asks for three channels whatever the PNG holds, which is why pixels are 3
    // bytes apart below.
    stbi_uc* p = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                       static_cast<int>(bytes.size()), &w, &h, &n, 3);
    if (!p) return false;
    auto pixel = [&](int x, int y) {
        const stbi_uc* q = p + (static_cast<std::ptrdiff_t>(y) * w + x) * 3;
        return (q[0] << 16) | (q[1] << 8) | q[2];
    };
    // The size check comes first because the tests after it stop once drawn is false, so pixel()
    // is not called outside a smaller picture.
    bool drawn = w >= 320 && h >= 200;
    // Columns 75 to 244 of rows 4 and 31 must all have the colour of the corner at 75,4.
    for (int x = 75; drawn && x < 75 + 170; ++x)
        drawn = pixel(x, 4) == pixel(75, 4) && pixel(x, 31) == pixel(75, 4);
    // The point just inside the corner must differ, or a screen of one flat colour would pass as a
    // prompt.
    drawn = drawn && pixel(76, 5) != pixel(75, 4);
    stbi_image_free(p);
    return drawn;
}

// How many pixels of the rows y0 .. y1 - 1 differ between two shots of the same size.
int pixels_differing(const std::string& a, const std::string& b, int y0, int y1) {
    const std::string pa = file_bytes(a), pb = file_bytes(b);
    int w = 0, h = 0, n = 0, w2 = 0, h2 = 0;
    stbi_uc* p = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(pa.data()),
                                       static_cast<int>(pa.size()), &w, &h, &n, 3);
    stbi_uc* q = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(pb.data()),
                                       static_cast<int>(pb.size()), &w2, &h2, &n, 3);
    int count = 0;
    // Pictures that fail to load or differ in size count as 0, so this suits a check for more than
    // some number of pixels, not one for equality. In a 320 wide picture, row 60 starts at byte 60
    // * 320 * 3 = 57600.
    if (p && q && w == w2 && h == h2 && y1 <= h)
        for (int i = y0 * w * 3; i < y1 * w * 3; i += 3)
            count += p[i] != q[i] || p[i + 1] != q[i + 1] || p[i + 2] != q[i + 2];
    stbi_image_free(p);
    stbi_image_free(q);
    return count;
}

// Separate runs compare the screen with levelling on and off, then a last one is started inside
// the test so that its world can be inspected once the loop has ended.
TEST_F(LevelingRun, AStoryStepPaysALevelAndThePromptTakesAPoint) {
    data_files();
    const RunOutput on = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "60",
                              "--screenshot", shot("on.png")});
    ASSERT_EQ(on.exit_code, 0) << on.err;
    EXPECT_TRUE(has_line(on.err, "leveling: on (0 monster shapes, 1 quest steps from " +
                                     (folder.path() / "work/data").string() + ")"))
        << on.err;
    EXPECT_TRUE(has_line(on.err, "leveling: Avatar reached level 2.")) << on.err;
    EXPECT_TRUE(prompt_drawn(shot("on.png")));

    const RunOutput off = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "60",
                               "--screenshot", shot("off.png"), "--leveling", "off"});
    ASSERT_EQ(off.exit_code, 0) << off.err;
    EXPECT_EQ(off.err.find("leveling: "), std::string::npos) << off.err;
    EXPECT_FALSE(prompt_drawn(shot("off.png")));

    // Early on, "Level up" hangs over the Avatar, below the prompt.
    const RunOutput early = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "20",
                                 "--screenshot", shot("early.png")});
    const RunOutput early_off = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames",
                                     "20", "--screenshot", shot("early_off.png"), "--leveling", "off"});
    // Both shots are of frame 20 and only the levelling option differs. Rows 60 to 99 lie below
    // the prompt's bottom row, 31, so the prompt cannot account for the count.
    EXPECT_GT(pixels_differing(shot("early.png"), shot("early_off.png"), 60, 100), 20);

    // The app must outlive the checks below, which read the world it owns. Key 2 spends the point
    // at frame 40, and the save into slot 5 at frame 45 comes after it, so the file holds the
    // state with the point gone.
    App app;
    std::string err;
    ASSERT_FALSE(
        start(app,
              {"--game", game_dir, "--saves", saves(), "--skip-opening", "--play",
               "40:key:2;41:keyup:2;45:save:5,Level", "--frames", "50", "--screenshot", shot("spent.png")},
              &err))
        << err;
    World& world = *app.game_mode->world;
    // Capturing begins after start(), so err then holds the loop's messages only.
    testing::internal::CaptureStderr();
    run_main_loop(app);
    err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.exit_code, 0) << err;
    Leveling& leveling = *leveling_of(world);
    EXPECT_EQ(leveling.pending_points, 0);
    EXPECT_EQ(world.objects.avatar_item()->as_actor()->dexterity, 12) << "10, one for the level, one spent";
    EXPECT_EQ(leveling.find_prompt(), nullptr) << "closed at the next tick";
    EXPECT_FALSE(prompt_drawn(shot("spent.png")));

    // The section is built field by field with the writer's own calls, so a change to the order or
    // width of a field in the save breaks this test. The 2, the 150 and "s1" are the level
    // reached, the XP paid and the step done.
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
    // The section is searched for as one unbroken run of bytes, wherever it stands in the save.
    EXPECT_NE(file_bytes(fs::path(saves()) / "voren_005.sav").find(section), std::string::npos);
}

// First there is no data folder at all, and the run must still end well, with a note on the
// missing file in place of the "on" line. Then one file is added and levelling reports itself on,
// with 0 quest steps.
TEST_F(LevelingRun, MissingDataLeavesItOn) {
    const RunOutput r = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "3",
                             "--screenshot", shot("none.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(names_missing_data_file(r.err, "monster_levels.json (built-in leveling)")) << r.err;
    EXPECT_EQ(r.err.find("leveling: on"), std::string::npos) << r.err;
    // One entry with a shape is enough to be counted as 1 monster shape.
    folder.write_text("work/data/monster_levels.json", "{\"monsters\": [{\"shape\": 5}]}");
    const RunOutput half = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "3",
                                "--screenshot", shot("half.png")});
    EXPECT_TRUE(has_line(half.err,
                         "leveling: " + (folder.path() / "work/data").string() + "/quest_xp.json not found"))
        << half.err;
    EXPECT_TRUE(has_line(half.err, "leveling: on (1 monster shapes, 0 quest steps from " +
                                       (folder.path() / "work/data").string() + ")"))
        << half.err;
}

// A data folder of companion magic alone: its file is still read (its fault is logged), and so is the
// absence of each levelling file.
TEST_F(LevelingRun, CompanionMagicIsReadWithoutTheLevellingFiles) {
    // The spell name "glow" is wrong on purpose: the complaint about it in the log proves that the
    // file was read.
    folder.write_text("work/data/companion_magic.json",
                      R"({"companions": {"mira": {"spells": {"mend": {"unlock": {"avatar": ["glow"]}}}}}})");
    const RunOutput r = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--frames", "3",
                             "--screenshot", shot("magic.png")});
    // Neither the faulty entry nor the absent files may end the program with an error.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "leveling: " + (folder.path() / "work/data").string() +
                                    "/companion_magic.json: unknown avatar spell glow"))
        << r.err;
    EXPECT_TRUE(has_line(
        r.err, "leveling: " + (folder.path() / "work/data").string() + "/monster_levels.json not found"))
        << r.err;
    EXPECT_TRUE(
        has_line(r.err, "leveling: " + (folder.path() / "work/data").string() + "/quest_xp.json not found"))
        << r.err;
}

}  // namespace
}  // namespace vr
