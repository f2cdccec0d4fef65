// The world editor as a run: `--edit` over the layout sample with a data folder of painted areas,
// a headless screenshot, and the log lines that say what it opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/area_file.h"
#include "gamedata/png_file.h"
#include "kit/loaded_sample.h"
#include "samples/layout_sample.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class EditorRun : public SampleGameRun {
protected:
    EditorRun() {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game);
        std::string error;
        layout_game = (folder.path() / "layout_game").string();
        EXPECT_TRUE(kit::write_game_files(layout_game, kit::game_files(game), error)) << error;
        fs::create_directories(data / "areas");
        const char* old = std::getenv("HOME");
        saved_home = old ? old : "";
        fs::create_directories(folder.path() / "home");
        ::setenv("HOME", (folder.path() / "home").c_str(), 1);
    }
    ~EditorRun() override { ::setenv("HOME", saved_home.c_str(), 1); }

    static Area area(const std::string& id, std::int32_t x, std::int32_t y) {
        Area a;
        a.id = id;
        a.name = id;
        a.origin = {x, y, 0};
        for (std::int32_t r = 0; r < 4; ++r)
            for (std::int32_t c = 0; c < 4; ++c) a.set_cell(c, r, {r == 0 ? '#' : '.', 0, ""});
        return a;
    }

    std::string layout_game;
    fs::path data = folder.path() / "data";
    std::string saved_home;
};

TEST_F(EditorRun, OpensOnTheWorldWithTheStoredAreas) {
    Area crypt = area("crypt", 13038 - 256, 15042 - 256);
    crypt.revision = 1;
    std::ofstream(data / "areas" / "crypt.json") << write_area(crypt);
    std::ofstream(data / "areas" / "hall.json") << write_area(area("hall", 13038 + 256, 15042));
    std::ofstream(data / "world_layout.json")
        << R"({"groups": [{"name": "start", "maps": [40, 41]}, {"name": "west", "maps": [7], "offset": [40000, 0]}]})";
    const std::string shot = (folder.path() / "e.png").string();
    const std::string atlas = (data / "atlas_layout.json").string();
    RunOutput r = run({"--game", layout_game, "--edit", "--atlas-layout", atlas, "--screenshot", shot, "--frames", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "editor: 2 areas, 2 map groups, layout loaded (storage files " + data.string() +
                                    "/areas)"))
        << r.err;
    EXPECT_TRUE(has_line(r.err, "screenshot: " + shot + " (edit mode, 2 areas)")) << r.err;
    IndexedPicture picture;
    std::string error;
    ASSERT_TRUE(load_png_indexed(shot, kit::loaded_sample_game().palette8, nullptr, picture, &error)) << error;
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 400);

    fs::remove(data / "world_layout.json");
    r = run({"--game", layout_game, "--edit", "--atlas-layout", atlas, "--screenshot", shot, "--frames", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("layout from the atlas (storage files "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vr
