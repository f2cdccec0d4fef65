// `--write-atlas-layout FILE`: the atlas layout derived from the layout sample, written and read back;
// `--export-atlas FILE`: its atlas as one picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "gamedata/file_read.h"
#include "kit/png_size.h"
#include "layout/atlas_layout_file.h"
#include "samples/layout_sample.h"
#include "shell/program_run.h"

namespace vr {
namespace {

// Derives an atlas layout from game data through the program, then parses the written file back to
// check its groups. The constructor writes a game with the layout sample in it, which the tests
// use as input except the one that builds a bare game of its own. The layout tests go from the
// logged summary to the file's text and on to an AtlasLayout; the export tests take the same game
// on to a PNG.
class AtlasLayoutTool : public SampleGameRun {
protected:
    AtlasLayoutTool() {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game);
        std::string error;
        EXPECT_TRUE(kit::write_game_files(layout_game, kit::game_files(game), error)) << error;
    }
    // The cap is 1 << 20 bytes, 1 MiB. A read that does not return ok is recorded as a failure
    // without ending the test, so the caller goes on with whatever is in the buffer.
    std::string text_of(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(read_file_capped(path, 1 << 20, bytes), FileRead::ok) << path;
        return {bytes.begin(), bytes.end()};
    }
    const std::string layout_game = (folder.path() / "layout_game").string();
};

TEST_F(AtlasLayoutTool, WritesTheSameFileEveryRunAndReadsItBack) {
    const std::string out = (folder.path() / "a.json").string();
    RunOutput r = run({"--game", layout_game, "--write-atlas-layout", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "wrote " + out + ": 5 groups, 4 placed from data")) << r.err;
    const std::string first = text_of(out);
    EXPECT_TRUE(nlohmann::json::accept(first));

    AtlasLayout layout;
    std::string error;
    ASSERT_TRUE(read_atlas_layout(layout, first, error)) << error;
    // Fatal, since the lines below index groups with what group_of_map returns.
    ASSERT_EQ(layout.groups.size(), 5u);
    EXPECT_EQ(layout.groups[layout.group_of_map(kit::layout_sample::root_map)].maps,
              (std::vector<std::uint32_t>{40, 41}));
    EXPECT_NE(layout.groups[layout.group_of_map(kit::layout_sample::seam_east)].derived.find(
                  "seam: 40 identical border items"),
              std::string::npos);
    // Writing the parsed layout again must give the same text byte for byte, so a written field
    // that the reader drops shows up here even when the groups checked above look right.
    EXPECT_EQ(write_atlas_layout(layout), first) << "read back to the same groups";

    // The second run writes to the same path, so its result is compared with the copy held in
    // first.
    r = run({"--game", layout_game, "--write-atlas-layout", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(text_of(out), first);
}

TEST_F(AtlasLayoutTool, AFileThatCannotBeWrittenFailsTheRun) {
    const std::string out = (folder.path() / "missing" / "a.json").string();
    const RunOutput r = run({"--game", layout_game, "--write-atlas-layout", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "Could not save " + out + ": No such file or directory")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(AtlasLayoutTool, AGameWithoutFixedItemsGivesALayoutWithoutGroups) {
    kit::SampleGameDesc game = kit::sample_game();
    // One entry with an empty list replaces the sample's fixed items. Having no groups is still a
    // valid result here: the run exits with 0 and its file loads, whereas exporting a layout
    // without groups fails.
    game.fixed = {{0, {}}};
    const std::string bare = (folder.path() / "bare").string();
    std::string error;
    ASSERT_TRUE(kit::write_game_files(bare, kit::game_files(game), error)) << error;
    const std::string out = (folder.path() / "empty.json").string();
    const RunOutput r = run({"--game", bare, "--write-atlas-layout", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "wrote " + out + ": 0 groups, 0 placed from data")) << r.err;
    AtlasLayout layout;
    ASSERT_TRUE(load_atlas_layout(layout, out, error)) << error;
    EXPECT_TRUE(layout.groups.empty());
}

TEST_F(AtlasLayoutTool, TheTraceListsCandidatesOnlyWhenAskedFor) {
    const std::string out = (folder.path() / "a.json").string();
    // The variable is in the environment for the first run alone; the second must log no
    // candidates from the same input.
    setenv("VOREN_ATLAS_DEBUG", "1", 1);
    RunOutput r = run({"--game", layout_game, "--write-atlas-layout", out});
    unsetenv("VOREN_ATLAS_DEBUG");
    EXPECT_NE(r.err.find("\ncandidate map 7 from map 40: dense "), std::string::npos) << r.err;
    r = run({"--game", layout_game, "--write-atlas-layout", out});
    EXPECT_EQ(r.err.find("candidate map"), std::string::npos) << r.err;
}

TEST_F(AtlasLayoutTool, ExportWritesThePictureOfTheLoggedSize) {
    const std::string out = (folder.path() / "a.png").string();
    const RunOutput r = run({"--game", layout_game, "--export-atlas", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto [w, h] = kit::decoded_png_size(out);
    ASSERT_GT(w, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "export: " + std::to_string(w) + "x" + std::to_string(h) + " at 1/8 native")) << r.err;
    EXPECT_NE(r.err.find("\nexport: "), std::string::npos);
    EXPECT_NE(r.err.find(" block renders, "), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "exported " + out)) << r.err;
    EXPECT_EQ(h % 2, 0);

    const std::string half = (folder.path() / "half.png").string();
    const RunOutput scaled = run({"--game", layout_game, "--export-atlas", half, "--export-scale", "1/16", "--export-plain"});
    EXPECT_EQ(scaled.exit_code, 0) << scaled.err;
    // w / 2 drops the remainder, so the tolerance of 1 covers an odd w whichever way the exporter
    // rounds.
    EXPECT_NEAR(kit::decoded_png_size(half).first, w / 2, 1);
}

TEST_F(AtlasLayoutTool, ExportOfALayoutWithoutGroupsOrToAnUnwritableFileFailsTheRun) {
    const std::string layout = (folder.path() / "empty.json").string();
    std::ofstream(layout) << R"({"comment": "nothing", "groups": []})";
    const std::string out = (folder.path() / "a.png").string();
    // The same game exports well with its derived layout, so the 0x0 size comes from the layout
    // file given here.
    RunOutput r = run({"--game", layout_game, "--atlas-layout", layout, "--export-atlas", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "export: bad size 0x0")) << r.err;
    EXPECT_TRUE(has_line(r.err, "could not export " + out)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string nowhere = (folder.path() / "missing" / "a.png").string();
    r = run({"--game", layout_game, "--export-atlas", nowhere});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "could not export " + nowhere)) << r.err;
}

}  // namespace
}  // namespace vr
