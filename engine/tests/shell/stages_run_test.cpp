// The world stages in a whole run: a deed lifts the virtues to stage 3 at the first step, and the
// start map's look drifts the colours and lets the crates glow as lamps at night; without the stage
// files the picture is the plain one.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/world_fixture.h"
#include "program_run.h"
#include "samples/sample_game.h"
#include "story/world_stages.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

const std::string stage_three = R"({"max": 100, "deeds": [{"id": "d", "when": true, "pay": {"valor": 60}}]})";
const std::string start_look = R"({"looks": [{"map": 3, "palette": 1, "rays": 1}], "night_periods": [0, 5]})";
const std::string lamps = R"({"looks": [{"map": 3, "palette": 1, "rays": 1}], "night_periods": [0, 5],
    "lamps": {"maps": [3], "shapes": [{"shapes": [20], "radius": 60, "strength": 1}]}})";

constexpr int greeting_frames = 70;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
};

Picture read_png(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Picture p;
    int n = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                          static_cast<int>(png.size()), &p.width, &p.height, &n, 3);
    EXPECT_NE(data, nullptr) << path;
    if (!data) return p;
    for (int i = 0; i < p.width * p.height; ++i)
        p.pixels.push_back(0xFF000000u | std::uint32_t{data[3 * i]} << 16 |
                           std::uint32_t{data[3 * i + 1]} << 8 | data[3 * i + 2]);
    stbi_image_free(data);
    return p;
}

class StagesRun : public SampleGameRun {
protected:
    StagesRun() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
        folder.write_text("work/data/virtues.json", stage_three);
    }
    ~StagesRun() override { fs::current_path(saved); }

    // A headless run of `frames` composed at the game's size; its screenshot.
    Picture shot(const std::string& name, int frames, const std::vector<std::string>& more = {}) {
        const std::string path = (folder.path() / name).string();
        std::vector<std::string> args = {"--game",
                                         game_dir,
                                         "--saves",
                                         (folder.path() / "saves").string(),
                                         "--skip-opening",
                                         "--frame-scale",
                                         "1",
                                         "--frames",
                                         std::to_string(frames),
                                         "--screenshot",
                                         path};
        args.insert(args.end(), more.begin(), more.end());
        last = run(args);
        EXPECT_EQ(last.exit_code, 0) << last.err;
        return read_png(path);
    }

    fs::path saved = fs::current_path();
    RunOutput last;
};

TEST_F(StagesRun, TheFirstFrameIsThePlainOneDriftedAndTheLampsGlowAtNight) {
    folder.write_text("work/data/stages.json", start_look);
    const Picture plain = shot("plain.png", 1, {"--virtues", "off"});
    const Picture look = shot("look.png", 1);
    ASSERT_EQ(look.pixels.size(), plain.pixels.size());
    ASSERT_FALSE(plain.pixels.empty());
    kit::TestWorld w;
    WorldStages& graded = *stages_of(*w.world);
    graded.drift_strength = 1.0f;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < look.pixels.size(); ++i) {
        ASSERT_EQ(look.pixels[i], graded.drift_colour(plain.pixels[i])) << i;
        changed += look.pixels[i] != plain.pixels[i];
    }
    EXPECT_GT(changed, look.pixels.size() / 2);

    folder.write_text("work/data/stages.json", lamps);
    const Picture on = shot("on.png", 30);
    const Picture unlit = shot("unlit.png", 30, {"--virtues", "off"});
    EXPECT_NE(on.pixels, unlit.pixels);
    folder.write_text("work/data/stages.json", start_look);
    const Picture looked = shot("looked.png", 30);
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < on.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) {
            const std::uint32_t a = on.pixels[i] >> shift & 0xFF, b = looked.pixels[i] >> shift & 0xFF;
            EXPECT_GE(a, b) << i;
            brighter += a > b;
        }
    EXPECT_GT(brighter, 500u) << "the crates' circles";
}

TEST_F(StagesRun, WithoutTheStageFilesThePictureIsPlain) {
    // The first frame already stands at stage 3; later ones carry the virtue's label as well.
    const Picture staged = shot("staged.png", 1);
    EXPECT_TRUE(has_line(last.err, "world stages: data/stages.json not found")) << last.err;
    const Picture plain = shot("plain.png", 1, {"--virtues", "off"});
    EXPECT_EQ(staged.pixels, plain.pixels);

    folder.write_text("work/data/stages.json", R"({"thresholds": [3, 2, 1]})");
    shot("bad.png", 1);
    EXPECT_TRUE(
        has_line(last.err, "world stages: stages.json: \"thresholds\" must be three rising whole numbers"))
        << last.err;
}

TEST_F(StagesRun, TheVillagerGreetsTheAvatarAtTheFirstTry) {
    // Stage 3 from the first step; greetings are tried every 60 world steps.
    folder.write_text("work/data/stages.json", "{}");
    folder.write_text("work/data/greetings.json",
                      R"({"maps": [3], "chance": [1, 1, 1, 1], "lines": [{"text": "Well met, {you}."}]})");
    const Picture greeted = shot("greeted.png", greeting_frames);
    const Picture silent = shot("silent.png", greeting_frames, {"--virtues", "off"});
    ASSERT_FALSE(greeted.pixels.empty());
    EXPECT_NE(greeted.pixels, silent.pixels) << "the bark is drawn";
}

}  // namespace
}  // namespace vr
