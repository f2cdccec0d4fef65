// Files a run is asked to write and cannot: each says which file and why in one log line, on the
// game's screen while the run goes on, writes nothing to the standard output and fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/png_pixels.h"
#include "kit/soundfont_writer.h"
#include "samples/sample_music.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class WriteFailures : public SampleGameRun {
protected:
    WriteFailures() { folder.write_text("file", "a file where a folder should be"); }
    std::string path(const std::string& name) const { return (folder.path() / name).string(); }
    // A file in a folder that does not exist, and one under a file.
    std::string missing(const std::string& name) const { return path("missing/" + name); }
    std::string blocked(const std::string& name) const { return path("file/" + name); }
    // A headless game run of six frames with its own settings and saves, `more` after.
    std::vector<std::string> game_run(std::vector<std::string> more) const {
        std::vector<std::string> all = {"--game",  game_dir, "--config", path("voren.cfg"), "--saves", path("saves"),
                                        "--skip-opening", "--frames", "6", "--screenshot", path("end.png")};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
};

TEST_F(WriteFailures, EachSaysWhichFileAndWhyAndFailsTheRun) {
    const std::vector<std::uint8_t> font = kit::write_soundfont();
    const std::string sf = folder.write_text("gm.sf2", std::string(font.begin(), font.end())).string();
    const std::string music = "m" + std::to_string(kit::kSampleSongTrack) + ":1:";
    const std::string no_folder = ": No such file or directory", no_dir = ": Not a directory";
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::string line;  // the log line after "TOPIC: "
        const char* topic;
        bool on_screen;  // the game goes on and shows it
    };
    const Case cases[] = {
        {{"--game", game_dir, "--screenshot", missing("a.png")}, missing("a.png"), no_folder, "screenshot", false},
        {game_run({"--play", "3:shot:" + blocked("s.png")}), blocked("s.png"), no_dir, "screenshot", true},
        {game_run({"--shot-every", "4", "--play", "1:shot:" + path("seen.png")}), "", "", nullptr, false},
        {game_run({"--record-audio", missing("r.wav")}), missing("r.wav"), no_folder, "recording", false},
        {{"--game", game_dir, "--export-sound", "12:" + blocked("x.wav")}, blocked("x.wav"), no_dir, "sound", false},
        {{"--game", game_dir, "--soundfont", sf, "--export-sound", music + missing("m.wav")}, missing("m.wav"),
         no_folder, "music", false},
        // The settings file, written after a save: its folder under a file names the folder that
        // could not be made; missing folders are made, and the digests beside it are kept there.
        {game_run({"--config", blocked("voren.cfg"), "--play", "3:save:2,Day"}), blocked("voren.cfg"),
         ": cannot make folder " + path("file") + no_dir, "settings", true},
        {game_run({"--config", missing("checkpoint/voren.cfg"), "--play", "3:save:2,Day"}), "", "", nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string label = testing::PrintToString(c.args);
        const RunOutput r = run(c.args);
        EXPECT_EQ(r.out, "") << label;
        if (!c.topic) {  // a run whose files can all be written
            EXPECT_EQ(r.exit_code, 0) << label << r.err;
            EXPECT_EQ(r.err.find("Could not save"), std::string::npos) << label << r.err;
            EXPECT_EQ(r.err.find("file digests not kept"), std::string::npos) << label << r.err;
            continue;
        }
        const std::string said = "Could not save " + c.file + c.line;
        EXPECT_EQ(r.exit_code, 1) << label << r.err;
        EXPECT_EQ(lines_with(r.err, {"screenshot: Could", "recording: ", "sound: ", "music: ", "settings: "}),
                  std::vector<std::string>{c.topic + (": " + said)})
            << label << r.err;
        EXPECT_EQ(has_line(r.err, "toast: " + said), c.on_screen) << label << r.err;
        EXPECT_FALSE(fs::exists(c.file)) << label;
        if (std::ranges::find(c.args, "--skip-opening") != c.args.end()) {
            EXPECT_TRUE(fs::exists(path("end.png"))) << label << ": the run went on to its last frame";
        }
        fs::remove(path("end.png"));
    }
    EXPECT_TRUE(fs::is_regular_file(missing("checkpoint/voren.cfg")));
    EXPECT_TRUE(fs::is_regular_file(missing("checkpoint/digests")));
}

// A window-less run with a screenshot its script asked for in a folder that does not exist: the
// failure stands on screen in the next shot, the path and the reason wrapped onto lines of their own.
TEST_F(WriteFailures, AFailedShotIsShownOnScreen) {
    const std::string failed = missing("first.png");
    const RunOutput r = run(game_run({"--play", "2:shot:" + failed + ";4:shot:" + path("after.png")}));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(has_line(r.err, "toast: Could not save " + failed + ": No such file or directory")) << r.err;
    const RunOutput clean = run(game_run({"--play", "4:shot:" + path("clean.png")}));
    EXPECT_EQ(clean.exit_code, 0) << clean.err;
    // The same frame without the failure: only the notice's rows differ.
    const kit::RgbPicture after = kit::decoded_png(path("after.png"));
    const kit::RgbPicture plain = kit::decoded_png(path("clean.png"));
    ASSERT_GT(after.width, 0);
    ASSERT_EQ(after.width, plain.width);
    ASSERT_EQ(after.height, plain.height);
    int first_row = -1, last_row = -1;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (after.at(x, y) != plain.at(x, y)) {
                if (first_row < 0) first_row = y;
                last_row = y;
            }
    EXPECT_GE(first_row, 20);
    // More than one line of the toast's font: the reason is not cut off.
    EXPECT_GT(last_row - first_row, 20) << first_row << ".." << last_row;
}

}  // namespace
}  // namespace vr
