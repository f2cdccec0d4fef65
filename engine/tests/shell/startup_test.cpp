/*
 * Runs the program's start-up against a small sample game in a temporary folder and checks exit
 * codes, messages and the state it leaves behind. Some tests use run(), which gives back the exit
 * code and both output streams; others call start() with an App of their own, look into it, and
 * then drive run_main_loop() with stderr captured. A false result from start() means that the run
 * goes on to the main loop. The settings, the fix switches, the signal handlers and the current
 * folder belong to the whole process, so tests that change the folder or a switch for a further
 * step put it back themselves.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/fix_switches.h"
#include "gamedata/settings.h"
#include "kit/soundfont_writer.h"
#include "kit/temporaries.h"
#include "shell/interrupt.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"
#include "shell/startup.h"
#include "world/map_patches.h"
#include "world/world.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

using StartUp = SampleGameRun;

TEST_F(StartUp, HelpVersionAndBadArguments) {
    RunOutput help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // rfind with position 0 can match only at the very beginning, so the comparison with 0 is a
    // "starts with" check. The rest of the help text may change freely.
    EXPECT_EQ(help.out.rfind("U8 Lumen Arch - an engine for Ultima VIII", 0), 0u);

    RunOutput version = run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    // The whole output is compared, so a new version number has to be entered here as well.
    EXPECT_EQ(version.out, "U8 Lumen Arch 0.27.1\n");

    // A fault gets its line and a pointer to --help; the options themselves are not poured out.
    RunOutput bad = run({"--game", game_dir, "--nope", "--help"});
    // Exit code 2 stands for a fault in the arguments, while a start that fails for want of a
    // usable game gives 1. The --help after the bad option is not acted on, which the empty
    // standard output below proves.
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err, "bad argument: --nope\nvoren --help lists the options\n");
    EXPECT_EQ(bad.out, "");

    // Two numbers where three are needed: the message repeats the value as given and adds the form
    // expected.
    RunOutput malformed = run({"--at", "100,200"});
    EXPECT_EQ(malformed.exit_code, 2);
    EXPECT_EQ(malformed.err, "bad value for --at: 100,200 (three numbers X,Y,Z)\nvoren --help lists the options\n");
    EXPECT_EQ(malformed.out, "");
}

TEST_F(StartUp, GameOptionWithoutAGameEndsAtOnce) {
    const std::string empty = (folder.path() / "empty").string();
    // Four nested empty folders give the search below the named folder something to walk through,
    // and it must still come back with nothing.
    fs::create_directories(empty + "/a/b/c/d");
    Settings::instance().values["game_dir"] = game_dir;  // not tried when --game is given
    RunOutput r = run({"--game", empty, "--no-video"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err,
              "U8 Lumen Arch: " + empty +
                  " holds no Ultima VIII game folder (no STATIC/U8PAL.PAL in it or in the folders below "
                  "it).\n\nTell it where the game folder is (the one holding STATIC, GAMEDAT and USECODE):\n"
                  "  --game PATH on the command line,\n  game_dir=PATH in the settings file "
                  "~/.voren/voren.cfg,\n  the environment variable VOREN_GAME,\n  or put the folder next "
                  "to the program as game or ultima8.\n");
}

TEST_F(StartUp, GameOptionThatIsNoFolderSaysWhat) {
    const std::string missing = (folder.path() / "no" / "such").string();
    const std::string file = folder.write_text("notes.txt", "not a game").string();
    const std::string help = "\n\nTell it where the game folder is";
    // Each path is paired with the words that belong to it. Both messages then run on into the
    // same help text, so only the beginning is compared, up to the first words of that help.
    for (const auto& [path, problem] : {std::pair{missing, std::string(" does not exist.")},
                                        std::pair{file, std::string(" is a file, not a folder.")}}) {
        RunOutput r = run({"--game", path, "--no-video"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err.rfind("U8 Lumen Arch: " + path + problem + help, 0), 0u) << r.err;
    }
}

TEST_F(StartUp, ADamagedStartSaveIsSkippedWithOneLine) {
    // Cut inside its last entry; the folder's own GAMEDAT files are there to start from instead.
    const fs::path save = fs::path(game_dir) / "SAVEGAME/U8SAVE.000";
    // One byte less is enough: the last entry's recorded extent then reaches past the end of the
    // file, while the entries before it are still whole.
    fs::resize_file(save, fs::file_size(save) - 1);
    RunOutput r = run({"--game", game_dir, "--no-video"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err,
                         "game folder: SAVEGAME/U8SAVE.000 skipped (entry 2 runs past the end of the "
                         "file); new games start from GAMEDAT/"))
        << r.err;
    // The first and the last place of the text are the same, so the note stands there exactly
    // once. The has_line check above rules out the case where both searches find nothing.
    EXPECT_EQ(r.err.find("U8SAVE.000 skipped"), r.err.rfind("U8SAVE.000 skipped"));

    // With the save gone altogether there is nothing to skip, so a start from GAMEDAT is silent.
    // The note is for a damaged save and not for a missing one.
    fs::remove(save);
    RunOutput none = run({"--game", game_dir, "--no-video"});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.err.find("game folder:"), std::string::npos) << none.err;
}

TEST_F(StartUp, GameFoundBelowTheGivenFolderIsNamed) {
    const fs::path deep = folder.path() / "games" / "u8";
    // rename does not make folders, so the parent has to exist first. After the move game_dir
    // names a path that is gone, and the run is given the folder two levels above the game.
    fs::create_directories(deep.parent_path());
    fs::rename(game_dir, deep);
    RunOutput r = run({"--game", folder.path().string(), "--no-video"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(has_line(r.err, "the game is in " + deep.string())) << r.err;
    EXPECT_TRUE(has_line(r.err, "game data loaded from " + deep.string())) << r.err;
}

// Of several games below the named folder the first is run, and one line says which and that there
// are others.
TEST_F(StartUp, OfSeveralGamesTheFirstIsTakenAndNamed) {
    const fs::path games = folder.path() / "games";
    fs::create_directories(games);
    // The copy b is made before a gets its place, so the expected answer a does not follow the
    // order in which the folders were made. The copy has to come first because the rename takes
    // game_dir away.
    fs::copy(game_dir, games / "b", fs::copy_options::recursive);
    fs::rename(game_dir, games / "a");
    RunOutput r = run({"--game", games.string(), "--no-video"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "the game is in " + (games / "a").string() + ", the first of 2 game folders in " +
                                    games.string() + " (name one of them to choose)"))
        << r.err;
    EXPECT_TRUE(has_line(r.err, "game data loaded from " + (games / "a").string())) << r.err;
}

TEST_F(StartUp, BadGameDirSettingLooksElsewhereThenGivesUp) {
    // The path of the settings file is kept, since the second half of the test writes other
    // contents to the same file and runs with it again.
    const std::string cfg = folder.write_text("voren.cfg", "game_dir=/nowhere/at/all\n").string();
    RunOutput r = run({"--config", cfg, "--no-video"});
    EXPECT_EQ(r.exit_code, 1);
    // A bad setting is not fatal by itself: it gets a line and the search goes on. The exit code 1
    // comes from finding no game in the other places either. This differs from --game, where a
    // folder without a game ends the run at once.
    EXPECT_TRUE(
        has_line(r.err, "the setting game_dir=/nowhere/at/all is not a game folder; looking elsewhere"));
    EXPECT_NE(
        r.err.find("U8 Lumen Arch is an engine for Ultima VIII: Voren and needs your own copy of the game. "
                   "It could not find one.\n\nTell it where"),
        std::string::npos);
    // Someone without the game (or at a desktop) is told how to try the engine all the same.
    EXPECT_NE(r.err.find("  make_sample_game DIR\n  voren --game DIR"), std::string::npos) << r.err;

    // The same setting naming the game is taken silently.
    folder.write_text("voren.cfg", "game_dir=" + game_dir + "\n");
    RunOutput found = run({"--config", cfg, "--no-video"});
    EXPECT_EQ(found.exit_code, 0);
    EXPECT_EQ(found.err.find("looking elsewhere"), std::string::npos);
}

TEST_F(StartUp, MissingGameFilesAreListed) {
    // Two files are removed to show that the check does not stop at the first one missing: a
    // single message has to list both.
    fs::remove(fs::path(game_dir) / "STATIC/ANIM.DAT");
    fs::remove(fs::path(game_dir) / "STATIC/GLOB.FLX");
    RunOutput r = run({"--game", game_dir, "--no-video"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(
        r.err.find("U8 Lumen Arch cannot start from the game folder " + game_dir +
                   ".\n\nThese files of Ultima VIII are missing, and the game cannot run without them:\n"
                   "  STATIC/ANIM.DAT\n  STATIC/GLOB.FLX\n"),
        std::string::npos)
        << r.err;
}

TEST_F(StartUp, DamagedGameFileIsNamed) {
    // The file still exists under its name, so the folder is recognised as a game and nothing
    // counts as missing. Only reading its five bytes can show that it is not a palette.
    folder.write_text("game/STATIC/U8PAL.PAL", "short");
    RunOutput r = run({"--game", game_dir, "--no-video"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(".\n\nA required file is damaged or is not the file it should be: STATIC/U8PAL.PAL"),
              std::string::npos)
        << r.err;
}

TEST_F(StartUp, KnownTableIsWrittenAndEndsTheRun) {
    const fs::path out = folder.path() / "known.cpp";
    // Text already in the target shows that an existing file is replaced. The --screenshot option
    // is given as well, yet the run has to end after the table is written.
    folder.write_text("known.cpp", "old text");
    RunOutput r = run({"--game", game_dir, "--write-known-table", out.string(), "--screenshot", "x.png"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(has_line(r.err, "wrote " + out.string()));
    EXPECT_EQ(r.err.find("story patches"), std::string::npos);  // nothing after the tool runs
    const std::string text = kit::read_text(out);
    EXPECT_NE(text.find("kV210Files"), std::string::npos);
    // No temporary file may remain beside the finished one.
    EXPECT_FALSE(kit::has_temporary_of(out));

    // The parent folder does not exist, so the write must fail. The exit code becomes 1, but the
    // run still ends there and does not go on into a normal start.
    const std::string nowhere = (folder.path() / "no/such/folder/known.cpp").string();
    RunOutput failed = run({"--game", game_dir, "--write-known-table", nowhere});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_TRUE(has_line(failed.err, "Could not save " + nowhere + ": No such file or directory")) << failed.err;
    EXPECT_EQ(failed.err.find("story patches"), std::string::npos);
}

TEST_F(StartUp, HeadlessGameRunsItsFramesAndEnds) {
    App app;
    std::string err;
    // --no-video is not given: the screenshot option alone has to make the run headless and turn
    // the audio off, as the next checks show.
    ASSERT_FALSE(start(app, {"--game", game_dir, "--screenshot", "x.png", "--frames", "3"}, &err));
    EXPECT_TRUE(app.options.platform_config.headless);
    EXPECT_FALSE(app.options.platform_config.audio);
    EXPECT_FALSE(app.mixer_attached);
    ASSERT_TRUE(app.game_mode);
    ASSERT_TRUE(app.game_mode->world);
    EXPECT_TRUE(names_missing_data_file(err, "patches/usecode.json (no story patches)"));
    EXPECT_EQ(err.find("music:"), std::string::npos);  // no audio, no recording: no music set-up

    testing::internal::CaptureStderr();
    run_main_loop(app);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.frame_count, 3);
    // Each of the three frames advances the game by one step, so the two counts agree in a
    // headless run.
    EXPECT_EQ(app.game_mode->steps(), 3);
    EXPECT_EQ(app.exit_code, 0);
    // Only the start of the line is compared, because the map and what follows it depend on the
    // sample game. The note about the start egg is taken out first, since it would otherwise come
    // before the screenshot line.
    EXPECT_EQ(without_start_egg_note(err).rfind("screenshot: x.png (game, map ", 0), 0u) << err;
    EXPECT_TRUE(fs::exists("x.png"));
    // The name was relative, so the picture landed in the current folder and has to be removed by
    // hand.
    fs::remove("x.png");
}

TEST_F(StartUp, CommandLineSwitchesWinOverTheSettings) {
    // The setting says on and the command line says off, so the result shows which of the two was
    // applied last.
    Settings::instance().values["bug_fixes"] = "on";
    App app;
    ASSERT_FALSE(
        start(app, {"--game", game_dir, "--no-video", "--bug-fixes", "off", "--no-name", "--debug"}));
    EXPECT_FALSE(fix_switches().bug_fixes);
    EXPECT_FALSE(app.game_mode->world->name_entry_at_start);
    EXPECT_TRUE(app.game_mode->debug_tools.enabled());
}

TEST_F(StartUp, InteractiveRunEndsOnAQuitEvent) {
    App app;
    std::string err;
    ASSERT_FALSE(start(app, {"--game", game_dir}, &err));
    EXPECT_FALSE(app.options.platform_config.headless);
    EXPECT_EQ(app.options.platform_config.window_width, 1280);
    EXPECT_EQ(app.options.platform_config.window_height, 720);
    EXPECT_TRUE(has_line(err, "game data loaded from " + game_dir));
    // The event is queued before the loop begins, so the first frame finds it and the count ends
    // at 1. No --frames is given here, so this event is what ends the run.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.frame_count, 1);
    EXPECT_EQ(app.exit_code, 0);
}

TEST_F(StartUp, NoVideoAloneIsHeadless) {
    App app;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--no-video", "--frames", "2"}));
    EXPECT_TRUE(app.options.platform_config.headless);
    EXPECT_EQ(app.options.platform_config.window_width, 0);  // no side-panel window for a headless run
    testing::internal::CaptureStderr();
    run_main_loop(app);
    EXPECT_EQ(without_start_egg_note(testing::internal::GetCapturedStderr()), "");
    EXPECT_EQ(app.frame_count, 2);
}

// A signal before the run's last frame ends it at once: one line says where it got to and what it
// did not write, nothing of the screenshot is left, and the exit code is the shells' for the signal.
TEST_F(StartUp, ASignalEndsARunWithoutVideoBeforeItsFiles) {
    // The count only has to be so high that the signal surely comes before the last frame.
    constexpr int kManyFrames = 100000000;
    // The exit codes are 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM is 15
    // and gives 143, SIGHUP is 1 and gives 129. SIGINT is the one whose message does not name the
    // signal.
    const struct {
        int signal;
        const char* begins;
        int exit_code;
    } cases[] = {
        {SIGINT, "run: interrupted at frame ", 130},
        {SIGTERM, "run: interrupted by SIGTERM at frame ", 143},
        {SIGHUP, "run: interrupted by SIGHUP at frame ", 129},
    };
    const std::string shot = (folder.path() / "never.png").string();
    for (const auto& c : cases) {
        App app;
        ASSERT_FALSE(start(app, {"--game", game_dir, "--no-video", "--screenshot", shot,
                                 "--frames", std::to_string(kManyFrames)}));
        // run_main_loop() keeps this thread busy, so a second one raises the signal. It is started
        // after start() has returned, and the 50 ms let the loop get under way. It holds c by
        // reference and must be joined before the next case.
        std::thread interrupter([&c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::raise(c.signal);
        });
        testing::internal::CaptureStderr();
        run_main_loop(app);
        const std::string err = testing::internal::GetCapturedStderr();
        interrupter.join();
        // The handler is process-wide, so it is put back before the next case starts a run of its
        // own.
        restore_interrupt_handler();
        EXPECT_LT(app.frame_count, kManyFrames);
        EXPECT_EQ(without_start_egg_note(err), c.begins + std::to_string(app.frame_count) + " of " + std::to_string(kManyFrames) +
                           "; the screenshot was not written\n");
        EXPECT_EQ(app.exit_code, c.exit_code) << c.begins;
        // The search is for the name anywhere in a file name, so a temporary file with something
        // added before or after it would be caught too.
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename().string().find("never.png"), std::string::npos) << entry.path();
    }
}

TEST_F(StartUp, EditorOpensAndViewerRunsAFrame) {
    App app;
    // Both --edit and --view-map are given: the editor must open, and --view-map does not turn the
    // run into the plain viewer.
    ASSERT_FALSE(start(app, {"--game", game_dir, "--edit", "--view-map", "7", "--at", "1,2,3", "--no-video",
                             "--screenshot", (folder.path() / "e.png").string()}));
    ASSERT_TRUE(app.edit_mode);
    EXPECT_TRUE(app.editing);
    EXPECT_TRUE(app.edit_mode->loaded);
    EXPECT_EQ(app.edit_mode->zoom, 2);
    EXPECT_EQ(app.edit_mode->tile_budget_ms, -1);
    EXPECT_EQ(app.edit_mode->tilekit_path, app.data_folder + "/tilekit.json");

    for (const char* viewer : {"--view-map", "--test-pattern", "--atlas", "--zoom"}) {
        // The switch is given on each viewer's command line to show that the fix switches are
        // applied on this way through the start-up too.
        std::vector<std::string> args{"--game", game_dir, "--no-video", "--bug-fixes", "off", viewer};
        if (std::string(viewer) == "--view-map") args.push_back("3");
        if (std::string(viewer) == "--zoom") args.push_back("1/4");
        RunOutput r = run(args);
        EXPECT_EQ(r.exit_code, 0) << viewer;
        EXPECT_EQ(r.err.find("not built yet"), std::string::npos) << viewer;
        EXPECT_FALSE(fix_switches().bug_fixes);
        // Set back to on after each viewer. Otherwise the off left by one run would satisfy the
        // check of the next, even if that run had not applied its option.
        fix_switches().bug_fixes = true;
    }
}

TEST_F(StartUp, WindowIsSizedForTheSidePanelOnlyWhenNothingElseDecides) {
    struct Case {
        std::vector<std::string> args;
        std::int32_t width, height;
    };
    // A width and height of 0 mean that no size was chosen here. The sizes made for the panel are
    // 16:9 with the fraction dropped: 720 gives 1280, 600 gives 1066.67 and so 1066, 480 gives
    // 853.33 and so 853. An explicit --window is kept as it is.
    const std::vector<Case> cases = {
        {{}, 1280, 720},
        {{"--no-aspect"}, 1066, 600},
        {{"--scale", "2"}, 853, 480},
        {{"--hud", "panel"}, 1280, 720},
        {{"--view-area", "a.json"}, 1280, 720},
        {{"--test-pattern"}, 1280, 720},
        {{"--hud", "classic"}, 0, 0},
        {{"--window", "800x600"}, 800, 600},
        {{"--fullscreen"}, 0, 0},
        {{"--view-map", "5"}, 0, 0},
        {{"--edit"}, 0, 0},
        {{"--atlas"}, 0, 0},
        {{"--screenshot", "x.png"}, 0, 0},
    };
    for (const Case& c : cases) {
        // Only the parser and the sizing step are called, so no game is loaded and no window
        // opens. The default case passes an empty argument list.
        ParseResult parsed = parse_run_options(c.args);
        ASSERT_EQ(parsed.outcome, ParseOutcome::run);
        size_window_for_panel(parsed.options);
        EXPECT_EQ(parsed.options.platform_config.window_width, c.width) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed.options.platform_config.window_height, c.height) << testing::PrintToString(c.args);
    }
    // The same choice made in the settings, without any option, must have the same effect as --hud
    // classic.
    Settings::instance().values["hud"] = "classic";
    ParseResult parsed = parse_run_options(std::vector<std::string>{});
    size_window_for_panel(parsed.options);
    EXPECT_EQ(parsed.options.platform_config.window_width, 0);
}

TEST_F(StartUp, RecordingWithoutADeviceRunsTheMixerOffline) {
    // A small SoundFont of a little over 1 KB, and a file with its header but nothing it needs.
    const std::string sf = folder.path() / "gm.sf2";
    kit::SoundFontDesc font;
    font.samples.assign(400, 1000);
    const std::vector<std::uint8_t> font_bytes = kit::write_soundfont(font);
    // The music line gives the size in whole KB, rounded down here, so the font must lie between
    // 1024 and 2047 bytes for the "1 KB" expected below. This stops the test early if the writer's
    // output changes size.
    ASSERT_EQ(font_bytes.size() / 1024, 1u);
    folder.write_text("gm.sf2", std::string(font_bytes.begin(), font_bytes.end()));
    const std::string header_only = folder.path() / "header.sf2";
    std::string riff = "RIFF";
    // The length 4 is needed because the bytes contain zeros, at which a plain C string would end.
    // The field is little-endian: F4 07 is 0x07F4, which is 2036.
    riff += std::string("\xF4\x07\x00\x00", 4);  // 2036 bytes follow the size field
    riff += "sfbk";
    // 8 bytes of tag and size field plus the 2036 announced make 2044, so the length agrees with
    // the header. The file is refused for what it lacks inside and not for being cut short.
    riff.resize(2044, '\0');
    folder.write_text("header.sf2", riff);
    folder.write_text("empty.sf2", "");

    struct Case {
        std::vector<std::string> args;
        std::string line;  // empty: no music line at all
    };
    // --mute alone sets up no music at all. With --record-audio the mixer has to run even though
    // nothing is heard, at 22050 Hz, and an unusable SoundFont makes the music silent without
    // stopping the set-up.
    const std::vector<Case> cases = {
        {{"--mute"}, ""},
        {{"--mute", "--record-audio", "r.wav", "--soundfont", sf},
         "music: SoundFont " + sf + " (1 KB), output 22050 Hz (offline)"},
        {{"--mute", "--record-audio", "r.wav", "--soundfont", (folder.path() / "empty.sf2").string()},
         "music: no SoundFont found (" + (folder.path() / "empty.sf2").string() +
             " is not a usable SoundFont): music is silent"},
        {{"--mute", "--record-audio", "r.wav", "--soundfont", header_only},
         "music: no SoundFont found (" + header_only + " is not a usable SoundFont): music is silent"},
    };
    for (const Case& c : cases) {
        App app;
        app.options = parse_run_options(c.args).options;
        testing::internal::CaptureStderr();
        set_up_audio(app);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.line.empty()) {
            EXPECT_EQ(err, "");
            EXPECT_FALSE(app.mixer_attached);
        } else {
            EXPECT_EQ(err, c.line + "\n");
            EXPECT_TRUE(app.mixer_attached);
            EXPECT_EQ(app.mixer.output_rate(), 22050);
            // Only the second case ends with the good font's path, so the comparison is true there
            // and false for the two bad files. The mixer is attached in all three.
            EXPECT_EQ(app.mixer.has_soundfont(), c.args.back() == sf) << c.args.back();
        }
    }
}

TEST_F(StartUp, EngineDataFilesAndTheAtlasLayoutPath) {
    folder.write_text("work/data/patches/map_content.json", "{ not json");
    folder.write_text("work/data/world_layout.json", "{}");
    // The data folder is looked up from the current folder, which is therefore changed for this
    // test and put back on the last line. The checks between are EXPECTs, which do not leave the
    // test early, so that line is reached after a failed one too.
    const fs::path saved = fs::current_path();
    fs::current_path(folder.path() / "work");

    App app;
    app.options = parse_run_options(std::vector<std::string>{"--world", "stitched"}).options;
    testing::internal::CaptureStderr();
    load_engine_data_files(app);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string data = (folder.path() / "work/data").string();  // the working folder's, whole
    EXPECT_NE(err.find("map patches: " + data + "/patches/map_content.json: "), std::string::npos) << err;
    // No layout path was given, so the file found in the data folder is taken, named by its whole
    // path.
    EXPECT_EQ(app.atlas_layout_path, data + "/world_layout.json");

    App given;
    given.options =
        parse_run_options(std::vector<std::string>{"--world", "stitched", "--atlas-layout", "a/b.json"})
            .options;
    testing::internal::CaptureStderr();
    load_engine_data_files(given);
    testing::internal::GetCapturedStderr();
    // A path given on the command line wins over the file in the data folder and is kept word for
    // word. No such file is made here, so its existence is not checked at this point.
    EXPECT_EQ(given.atlas_layout_path, "a/b.json");
    fs::current_path(saved);
}

}  // namespace
}  // namespace vr
