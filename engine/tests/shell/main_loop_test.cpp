/*
 * Checks how the program paces its game steps, names and writes screenshots, records sound and
 * reports on stderr. The first two tests call plain functions with tables of cases. The others use
 * a fixture with a sample game, either through start and then run_main_loop on an App they inspect
 * afterwards, or through run, whose result carries the exit code and the stderr text. Headless
 * runs take one game step a frame, so frame counts fix their results exactly; the windowed run
 * goes by the clock and is held to bounds. A file that cannot be written shows up both as a log
 * line and as exit code 1.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit/soundfont_writer.h"
#include "shell/frame_pacing.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"
#include "shell/screenshots.h"
#include "world/world.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Time is kept as milliseconds times 3 and a step costs 100 of these units, which gives 30 steps a
// second in whole numbers: 34 ms make 102 units, so one step and 2 left over.
TEST(FixedSteps, ThirtyASecondAtMostTwoAFrameAndTheBacklogDropped) {
    struct Case {
        std::uint64_t before, elapsed_ms;
        std::int32_t steps;
        std::uint64_t after;
    };
    // After at most two steps, a remainder below 200 is kept and one of 200 or more is cleared. So
    // 133 ms (399 units) leave 199, while 134 ms (402 units) would leave 202 and leave 0 instead.
    // The rows with no elapsed time show that cap and clearing depend on the total alone.
    const std::vector<Case> cases = {
        {0, 0, 0, 0},     {0, 33, 0, 99},  {99, 1, 1, 2},    {0, 34, 1, 2},
        {0, 40, 1, 20},   {0, 66, 1, 98},  {0, 67, 2, 1},    {0, 100, 2, 100},
        {0, 133, 2, 199}, {0, 134, 2, 0},  {0, 1000, 2, 0},  {150, 50, 2, 100},
        {199, 0, 1, 99},  {250, 0, 2, 50}, {300, 0, 2, 100}, {400, 0, 2, 0},
    };
    for (const Case& c : cases) {
        std::uint64_t accumulator = c.before;
        EXPECT_EQ(take_fixed_steps(accumulator, c.elapsed_ms), c.steps) << c.before << " + " << c.elapsed_ms;
        EXPECT_EQ(accumulator, c.after) << c.before << " + " << c.elapsed_ms;
    }
    // A steady 16 ms frame rate gives 30 steps a second.
    std::uint64_t accumulator = 0;
    std::int32_t steps = 0;
    // Each frame adds 48 units to a remainder below 100, so nothing is ever dropped, and the 48000
    // units in all make exactly 480 steps.
    for (int frame = 0; frame < 1000; ++frame) steps += take_fixed_steps(accumulator, 16);
    EXPECT_EQ(steps, 16000 * 3 / 100);
}

TEST(NumberedShotPath, CutsTheExtensionOnlyInTheFileName) {
    // A dot in a folder name, as in out.d/shot or ./shot, must not be taken for the start of an
    // extension, and a.b.png loses only its last one. The result ends in .png even where the path
    // had no extension.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"shot.png", "shot-10.png"},
        {"shot", "shot-10.png"},
        {"a.b.png", "a.b-10.png"},
        {"out/shot.png", "out/shot-10.png"},
        {"out.d/shot", "out.d/shot-10.png"},
        {"./shot", "./shot-10.png"},
        {"../runs.v2/shot.png", "../runs.v2/shot-10.png"},
    };
    for (const auto& [path, numbered] : cases) EXPECT_EQ(numbered_shot_path(path, 10), numbered) << path;
}

// The width and height in a PNG file's header; 0 × 0 when it has none.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = kit::read_file(path);
    // The first chunk's type sits at bytes 12 to 15, and width and height fill bytes 16 to 23. The
    // length is tested first so that a short file is not read past its end.
    if (bytes.size() < 24 || std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") return {0, 0};
    auto be32 = [&](std::size_t at) {
        // PNG numbers are big-endian. Widening to 32 unsigned bits before the shift keeps the top
        // byte out of a signed int's sign bit; the bytes 0, 0, 1, 64 give 320.
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    return {be32(16), be32(20)};
}

using MainLoop = SampleGameRun;

TEST_F(MainLoop, HeadlessRunStepsOncePerFrameAndWritesTheShot) {
    const fs::path shot = folder.path() / "out.png";
    App app;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--screenshot", shot.string(), "--frames", "3"}));
    // The capture begins after start, so only the loop's own output is compared below.
    testing::internal::CaptureStderr();
    run_main_loop(app);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.frame_count, 3);
    EXPECT_EQ(app.game_mode->steps(), 3);
    EXPECT_EQ(app.exit_code, 0);
    EXPECT_EQ(png_size(shot), std::make_pair(320u, 200u));
    // The expected line is built from the world as the loop left it. Apart from the start egg
    // note, the whole output must match, so an extra line on stderr fails the test.
    const World& world = *app.game_mode->world;
    const WorldPoint centre = world.view_center();
    char line[256];
    std::snprintf(line, sizeof line, "screenshot: %s (game, map %u, camera %d,%d,%d, %zu processes)",
                  shot.c_str(), world.map.map_number, centre.x, centre.y, centre.z,
                  world.kernel.process_count());
    EXPECT_EQ(without_start_egg_note(err), std::string(line) + "\n");
}

TEST_F(MainLoop, HeadlessRunDrawsItsPicturesButPresentsNone) {
    const fs::path shot = folder.path() / "out.png";
    App app;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--screenshot", shot.string(), "--frames", "2"}));
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.exit_code, 0);
    // The picture was drawn for the shot ...
    ASSERT_EQ(app.frame.size(), 320u * 200u);
    // 0xFF000000 is opaque black, so a picture with all of its 64000 pixels black fails here.
    EXPECT_NE(std::count(app.frame.begin(), app.frame.end(), 0xFF000000u), 320 * 200);
    // ... while no window was made to present it in.
    EXPECT_EQ(app.platform.window(), nullptr);
    EXPECT_EQ(app.platform.renderer(), nullptr);
}

TEST_F(MainLoop, PeriodicShotsAreNumberedAndEnlarged) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t width, height;
    };
    // Either scale option doubles the 320 × 200 picture, in the numbered shots and the final one
    // alike.
    const std::vector<Case> cases = {
        {{}, 320, 200},
        {{"--shot-scale", "2"}, 640, 400},
        {{"--frame-scale", "2"}, 640, 400},
    };
    for (const Case& c : cases) {
        // A folder for each case keeps an earlier case's shots out of the file list below.
        kit::TempDir out;
        const fs::path dir = out.path() / "runs.v2";
        fs::create_directory(dir);
        // With 7 frames and a shot every 3, numbered shots fall at frames 3 and 6, and the end of
        // the run adds the unnumbered one.
        std::vector<std::string> args{"--game",   game_dir, "--screenshot", (dir / "shot.png").string(),
                                      "--frames", "7",      "--shot-every", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunOutput r = run(args);
        const std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(r.exit_code, 0) << label << r.err;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir))
            files.push_back(entry.path().filename().string());
        // Directory order is unspecified. Once sorted, the hyphen comes before the dot, so the
        // numbered shots precede shot.png.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"shot-3.png", "shot-6.png", "shot.png"})) << label;
        for (const std::string& name : files)
            EXPECT_EQ(png_size(dir / name), std::make_pair(c.width, c.height)) << label << name;
        EXPECT_EQ(r.err.find("Could not save"), std::string::npos) << r.err;
    }
}

TEST_F(MainLoop, ShotsThatCannotBeWrittenFailTheRunAndClaimNoSuccess) {
    const std::string missing = (folder.path() / "missing" / "shot.png").string();
    // An interval of 1 makes a periodic shot fail on the first frame already. The run still goes
    // on to try the final one, and both failures are logged.
    RunOutput r = run({"--game", game_dir, "--screenshot", missing, "--frames", "2", "--shot-every", "1"});
    EXPECT_EQ(r.exit_code, 1);
    const std::string why = ": No such file or directory";
    EXPECT_TRUE(has_line(r.err, "screenshot: Could not save " + (folder.path() / "missing" / "shot-1.png").string() + why))
        << r.err;
    EXPECT_TRUE(has_line(r.err, "screenshot: Could not save " + missing + why)) << r.err;
    EXPECT_EQ(r.err.find("screenshot: " + missing + " ("), std::string::npos) << r.err;  // no success claimed

    // Without periodic shots, the final one's failure alone must give exit code 1.
    r = run({"--game", game_dir, "--screenshot", missing});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "screenshot: Could not save " + missing + why)) << r.err;
}

TEST_F(MainLoop, ScriptedShotsLogEachOutcomeAndAFailureMakesTheExitCodeOne) {
    App app;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--screenshot", "final.png", "--shot-scale", "2"}));
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    // The code must still be 0 here, so that the 1 checked at the end can come from the scripted
    // shots alone.
    ASSERT_EQ(app.exit_code, 0);

    const std::string good = (folder.path() / "good.png").string();
    const std::string bad = (folder.path() / "missing" / "bad.png").string();
    std::vector<std::string> queue{good, bad};
    testing::internal::CaptureStderr();
    write_scripted_screenshots(app, queue);
    const std::string err = testing::internal::GetCapturedStderr();
    // A failure is reported twice, as a screenshot line and as a toast; a success gets one line.
    EXPECT_EQ(err, "screenshot: " + good + " (scripted)\nscreenshot: Could not save " + bad +
                       ": No such file or directory\ntoast: Could not save " + bad + ": No such file or directory\n");
    // The failed path leaves the queue as well, so a later call would not try it again.
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(app.exit_code, 1);
    EXPECT_EQ(png_size(good), std::make_pair(640u, 400u));
}

TEST_F(MainLoop, HeadlessWindowShotHasTheWindowSize) {
    const fs::path shot = folder.path() / "window.png";
    RunOutput r = run({"--game", game_dir, "--screenshot", shot.string(), "--window", "800x600"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(png_size(shot), std::make_pair(800u, 600u));
}

TEST_F(MainLoop, RecordingWritesTheRunsSoundAtTheOfflineRate) {
    const std::string sf = (folder.path() / "gm.sf2").string();
    const std::vector<std::uint8_t> font = kit::write_soundfont();
    // Built from a pair of iterators, the string keeps the font's zero bytes.
    folder.write_text("gm.sf2", std::string(font.begin(), font.end()));
    // 60 frames at 30 steps a second are 2.0 s of game time. At 22050 a second that makes 44100
    // WAV frames, each holding one sample for both channels.
    RunOutput r = run({"--game", game_dir, "--screenshot", "r.png", "--record-audio", "r.wav", "--frames", "60",
                       "--soundfont", sf});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(has_line(r.err, "recorded r.wav (2.0 s)")) << r.err;
    const WavFacts wav = wav_facts("r.wav");
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 22050);
    EXPECT_EQ(wav.frames, 44100u);
    EXPECT_TRUE(wav.sounds) << "the room's egg starts the sample song";
    EXPECT_TRUE(fs::exists("r.png"));
    // These names are relative to the working directory, so the test removes the files itself.
    fs::remove("r.png");
    fs::remove("r.wav");

    // A recording that cannot be written says which file and why, and fails the run.
    r = run({"--game", game_dir, "--screenshot", "r.png", "--record-audio", "no/such/folder/r.wav"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "recording: Could not save no/such/folder/r.wav: No such file or directory")) << r.err;
    EXPECT_FALSE(fs::exists("no/such/folder/r.wav"));
    fs::remove("r.png");
}

TEST_F(MainLoop, DumpedActorsComeBeforeTheReport) {
    RunOutput r = run({"--game", game_dir, "--screenshot", "a.png", "--dump-npcs"});
    EXPECT_EQ(r.exit_code, 0);
    const std::size_t actor = r.err.find("actor   1 ");
    const std::size_t report = r.err.find("screenshot: a.png (game, ");
    // A missing actor line gives npos, the largest size_t, so it is caught before the positions
    // are compared.
    ASSERT_NE(actor, std::string::npos) << r.err;
    EXPECT_LT(actor, report);
    fs::remove("a.png");
}

// Frame statistics every 300 game frames, headless as in a window: the composed picture's and the
// plain one's alike, each headless step a world tick.
TEST_F(MainLoop, BenchReportsEveryThreeHundredGameFrames) {
    for (const std::vector<std::string>& picture :
         {std::vector<std::string>{"--frame-scale", "1"}, std::vector<std::string>{}}) {
        std::vector<std::string> args = {"--game", game_dir, "--no-video", "--frames", "600", "--bench"};
        args.insert(args.end(), picture.begin(), picture.end());
        const RunOutput r = run(args);
        EXPECT_EQ(r.exit_code, 0);
        const std::vector<std::string> lines = lines_with(r.err, {"bench: "});
        // 600 frames hold two full spans of 300, hence two reports.
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_TRUE(lines[0].starts_with("bench: 300 frames in ")) << lines[0];
        EXPECT_NE(lines[0].find(", 300 world ticks = "), std::string::npos) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(", scale 1, zoom step 0")) << lines[0];
    }
}

TEST_F(MainLoop, WindowedLoopPacesItsFramesUntilAQuitEvent) {
    App app;
    // With neither --screenshot nor --no-video the run is not headless, so it keeps time by the
    // clock and needs an event to end it.
    ASSERT_FALSE(start(app, {"--game", game_dir}));
    ASSERT_FALSE(app.options.platform_config.headless);
    // Keep any ASSERT that could return early out of the stretch from here to the join: destroying
    // a thread that is still joinable ends the process. SDL allows events to be pushed from
    // another thread.
    std::thread quitter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    });
    const std::uint64_t start_ms = app.platform.ticks();
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    const std::uint64_t elapsed_ms = app.platform.ticks() - start_ms;
    quitter.join();
    EXPECT_EQ(app.exit_code, 0);
    EXPECT_GE(app.frame_count, 2);
    // Every frame but the last waits out its 16 ms (a millisecond of clock granularity aside).
    EXPECT_GE(elapsed_ms, static_cast<std::uint64_t>(15 * (app.frame_count - 1)));
    // The game advances by the clock, never more than two steps a frame.
    EXPECT_GE(app.game_mode->steps(), 1);
    EXPECT_LE(app.game_mode->steps(), 2 * app.frame_count);
}

}  // namespace
}  // namespace vr
