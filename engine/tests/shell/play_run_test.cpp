/*
 * Plays scripted runs of the sample game from its command line and judges them by exit code, log
 * lines and screenshots. A script is a list of items, each tied to a frame, that press keys, move
 * the pointer, save, load or take a picture. Several tests run the same script twice and expect
 * the same log and the same image bytes, which works only if both runs start from the same saves
 * and arguments. Screenshots are compared as whole files, so a single changed pixel counts as a
 * difference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

using PlayRun = SampleGameRun;

// Where the sample's chest shows at the start, on the default screen.
constexpr const char* kChestOnScreen = "180,112";

// A file that cannot be opened gives an empty string, and two missing pictures would compare
// equal. That is why tests assert that a picture is not empty before relying on such a comparison.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The script is read whole with the command line: a fault ends the run before it starts, with one
// line naming the item, its frame and what is wrong.
TEST_F(PlayRun, AMissingOrMalformedScriptEndsTheRun) {
    const std::string shot = (folder.path() / "a.png").string();
    // Items are counted from 1. In the second case the first item is well formed, so the message
    // has to name item 2 and its own frame. An empty script and a missing one are told apart.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--play", "7"}, "bad --play item 1 (frame 7): 7: not FRAME:ACTION"},
        {{"--frames", "3", "--play", "1:key:a;2:fly"}, "bad --play item 2 (frame 2): fly: no such action"},
        {{"--play", ""}, "bad value for --play: \"\" (a script FRAME:ACTION[:ARG];...)"},
        {{"--play"}, "missing value for --play (a script FRAME:ACTION[:ARG];...)"},
    };
    for (const auto& [more, line] : cases) {
        std::vector<std::string> args = {"--game", game_dir, "--screenshot", shot};
        args.insert(args.end(), more.begin(), more.end());
        const RunOutput r = run(args);
        EXPECT_EQ(r.exit_code, 2) << line;
        EXPECT_TRUE(has_line(r.err, line)) << r.err;
        // The screenshot was asked for in each case, so its absence shows that the run did not get
        // as far as a picture.
        EXPECT_FALSE(fs::exists(shot));
    }
}

// Slot 7 was never written, so the load must fail. The warp still takes effect in the new game
// that goes on instead.
TEST_F(PlayRun, WarpMovesTheAvatarAndAFailedLoadStartsANewGame) {
    const std::string shot = (folder.path() / "a.png").string();
    const std::string saves = (folder.path() / "saves").string();
    const RunOutput plain = run({"--game", game_dir, "--saves", saves, "--screenshot", shot});
    const RunOutput warped =
        run({"--game", game_dir, "--saves", saves, "--screenshot", shot, "--warp", "4300,4400,0,3", "--load", "7"});
    // The new game goes on to its last frame; the load asked for and not made gives exit code 1.
    EXPECT_EQ(warped.exit_code, 1);
    EXPECT_NE(camera_of(plain.err), camera_of(warped.err)) << warped.err;
    // Ten characters cover "4300,4400,", which is x and y with the comma after them; the rest of
    // the camera text is left open.
    EXPECT_EQ(camera_of(warped.err).substr(0, 10), "4300,4400,") << warped.err;
    EXPECT_TRUE(has_line(warped.err, "load: slot 7 is empty or not a savegame")) << warped.err;
    EXPECT_TRUE(has_line(warped.err, "--load 7 failed; a new game goes on")) << warped.err;
}

TEST_F(PlayRun, AWarpOutsideTheWorldIsRefusedAndTheRunGoesOn) {
    const std::string shot = (folder.path() / "a.png").string();
    const std::string saves = (folder.path() / "saves").string();
    const RunOutput plain =
        run({"--game", game_dir, "--saves", saves, "--skip-opening", "--screenshot", shot, "--frames", "3"});
    // The two warps take different routes, one from the command line and one from the script. The
    // first breaks the limit of each coordinate, up to the ends of the 32-bit range; the second
    // has a valid place and only its map, 300, is above 255.
    const RunOutput r =
        run({"--game", game_dir, "--saves", saves, "--skip-opening", "--screenshot", shot, "--warp",
             "2147483647,-2147483648,99999,70000", "--play", "1:warp:4300,4400,0,300", "--frames", "3"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // Both refusals count towards the total, and that total turns the exit code into 1 although
    // the run finishes.
    EXPECT_TRUE(has_line(r.err, "run: 2 requested saves, loads or warps failed")) << r.err;
    EXPECT_TRUE(has_line(r.err,
                         "--warp 2147483647,-2147483648,99999,70000 refused: outside the world (x and y 0 "
                         "to 32767, z 0 to 255, map 0 to 255)"))
        << r.err;
    EXPECT_TRUE(has_line(r.err,
                         "warp 4300,4400,0,300 refused: outside the world (x and y 0 to 32767, z 0 to 255, "
                         "map 0 to 255)"))
        << r.err;
    // The camera ends where it does in the run without warps, so neither refused warp moved
    // anything, not even in part.
    EXPECT_EQ(camera_of(r.err), camera_of(plain.err));
}

// The save comes right after the first walk and the picture one frame later. The load at frame 61
// comes just before the run ends, so the closing picture shows the restored state before anything
// else can change it.
TEST_F(PlayRun, AScriptWalksSavesLoadsAndReplaysTheSame) {
    const std::string saves = (folder.path() / "saves").string();
    const std::string mid = (folder.path() / "mid.png").string();
    const std::string shot = (folder.path() / "end.png").string();
    // Walk up for a second, save, walk on, load the save: the last picture is the saved one.
    const std::string script = "1:key:up;30:keyup:up;31:save:5,Walked;32:shot:" + mid +
                               ";33:key:up;60:keyup:up;61:load:5";
    const std::vector<std::string> args = {"--game", game_dir, "--saves", saves, "--skip-opening",
                                           "--play", script, "--screenshot", shot, "--frames", "63"};
    const RunOutput first = run(args);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_TRUE(has_line(first.err, "script: save:5,Walked"));
    // Only the start of the save line is checked, as details in brackets follow it.
    EXPECT_NE(first.err.find("save: slot 5 \"Walked\" ("), std::string::npos) << first.err;
    EXPECT_TRUE(has_line(first.err, "load: slot 5 \"Walked\"")) << first.err;
    // Both pictures are read into memory now, because the next runs write to the same paths again.
    const std::string mid_bytes = file_bytes(mid), end_bytes = file_bytes(shot);
    ASSERT_FALSE(end_bytes.empty());
    EXPECT_EQ(mid_bytes, end_bytes);

    // This run has a saves folder of its own and no script. It gives the starting camera, and so
    // proves that the walk really went somewhere; otherwise equal pictures would mean little.
    const RunOutput start = run({"--game", game_dir, "--saves", saves + "2", "--skip-opening", "--screenshot", shot});
    EXPECT_NE(camera_of(start.err), camera_of(first.err)) << "the walk moved the camera";

    // The repeat has to begin with an empty saves folder like the first run, or the two logs could
    // differ.
    fs::remove_all(saves);
    const RunOutput second = run(args);
    EXPECT_EQ(second.err, first.err);
    EXPECT_EQ(file_bytes(shot), end_bytes);
    EXPECT_EQ(file_bytes(mid), mid_bytes);
}

TEST_F(PlayRun, ADoubleClickOnTheChestOpensItsWindow) {
    // The chest stands beside the Avatar; the pointer rests on its lid. One click alone only
    // selects it, two in quick succession use it, and its class opens its window.
    const std::string pointer = "1:move:" + std::string(kChestOnScreen) + ";";
    // Runs the game with the given clicks and returns the picture's bytes and the log. Everything
    // else is the same for each call, so a difference between two results comes from the clicks.
    auto shot_of = [&](const std::string& clicks, const std::string& name) {
        const std::string shot = (folder.path() / name).string();
        const RunOutput r =
            run({"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--skip-opening",
                 "--play", pointer + clicks, "--screenshot", shot, "--frames", "40"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return std::pair{file_bytes(shot), r.err};
    };
    const auto [single, single_log] = shot_of("2:ldown;3:lup", "single.png");
    // The second press comes three frames after the first, close enough to count as a double
    // click.
    const std::string twice = "2:ldown;3:lup;5:ldown;6:lup";
    const auto [opened, opened_log] = shot_of(twice, "opened.png");
    ASSERT_FALSE(opened.empty());
    EXPECT_NE(opened, single) << "the chest's window shows";

    // The same file name is used again so that the arguments match exactly and the logs can be
    // compared whole; the first picture is already in memory.
    const auto [again, again_log] = shot_of(twice, "opened.png");
    EXPECT_EQ(again, opened);
    EXPECT_EQ(again_log, opened_log);
}

// Escape opens the menu, key 6 picks its entry and Y confirms the quit at frame 15. The picture at
// frame 8 falls between opening and choosing, so it can only be there if the run was still going
// then.
TEST_F(PlayRun, EscapeOpensTheMenuWhoseQuitEndsTheRunWithItsLastPicture) {
    const std::string menu = (folder.path() / "menu.png").string();
    const std::string shot = (folder.path() / "end.png").string();
    const RunOutput r = run({"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--skip-opening",
                             "--play", "5:key:esc;6:keyup:esc;8:shot:" + menu + ";10:key:6;11:keyup:6;15:key:y",
                             "--screenshot", shot, "--frames", "200"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "menu: entry 6")) << r.err;
    EXPECT_TRUE(fs::exists(menu));
    // The quit came long before the 200th frame, and the picture asked for is still written.
    EXPECT_TRUE(fs::exists(shot)) << r.err;
}

TEST_F(PlayRun, OneScriptWalksOpensTakesSavesAndLoads) {
    // A few steps forward keep the chest within reach; it then shows at 204,100 and its potion at
    // 163,15 in its window. The potion is dragged onto the Avatar, into the backpack.
    const std::string saves = (folder.path() / "saves").string();
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // Each stage ends with a picture: after the steps, with the window open, after the drag, after
    // the save and after walking off. The load at frame 60 then has to bring back the saved view.
    // Pointer positions depend on where the first steps end, so changing the walk means finding
    // them again.
    const std::string script =
        "1:key:up;4:keyup:up;19:shot:" + shot("walked.png") +
        ";20:move:204,100;21:ldown;22:lup;24:ldown;25:lup;28:shot:" + shot("open.png") +
        ";30:move:163,15;31:ldown;32:move:163,30;33:move:160,98;34:lup;38:shot:" + shot("taken.png") +
        ";40:save:5,Took the potion;41:shot:" + shot("saved.png") +
        ";45:key:up;55:keyup:up;56:shot:" + shot("away.png") + ";60:load:5";
    const std::vector<std::string> args = {"--game",         game_dir,   "--saves", saves,
                                           "--skip-opening", "--play",   script,    "--screenshot",
                                           shot("end.png"),  "--frames", "62"};
    const RunOutput first = run(args);
    ASSERT_EQ(first.exit_code, 0) << first.err;

    const RunOutput still = run(
        {"--game", game_dir, "--saves", saves + "2", "--skip-opening", "--screenshot", shot("start.png")});
    EXPECT_NE(camera_of(first.err), camera_of(still.err)) << "the steps moved the camera";
    const std::string walked = file_bytes(shot("walked.png")), open = file_bytes(shot("open.png")),
                      taken = file_bytes(shot("taken.png")), saved = file_bytes(shot("saved.png"));
    ASSERT_FALSE(walked.empty());
    EXPECT_NE(open, walked) << "the chest's window shows";
    EXPECT_NE(taken, open) << "the potion left the window";
    // The leading line break makes sure that the match is a line beginning with "drop", not the
    // word somewhere within another line.
    const auto drop = first.err.find("\ndrop ");
    ASSERT_NE(drop, std::string::npos) << first.err;
    // 37 characters from the line's first colon are exactly the expected text. It ends just after
    // the bracket opens, so the details behind it are not fixed here.
    EXPECT_EQ(first.err.substr(first.err.find(':', drop), 37), ": world into the backpack at 0,0,0 (t");
    const auto save = first.err.find("\nsave: slot 5 \"Took the potion\" (");
    ASSERT_NE(save, std::string::npos) << first.err;
    // The search starts one past the line break that opens the match, and so finds the one that
    // ends the save line. The ten characters before it must be " bytes) ok".
    EXPECT_EQ(first.err.substr(first.err.find('\n', save + 1) - 10, 10), " bytes) ok") << first.err;
    EXPECT_TRUE(has_line(first.err, "load: slot 5 \"Took the potion\"")) << first.err;
    // The walk after the save must change the picture, or the equality on the next line would not
    // show that the load did anything.
    EXPECT_NE(file_bytes(shot("away.png")), saved);
    EXPECT_EQ(file_bytes(shot("end.png")), saved);

    fs::remove_all(saves);
    const RunOutput second = run(args);
    EXPECT_EQ(second.err, first.err);
    // The second run wrote the same six files again. Each must exist with content, and three of
    // them are compared byte by byte below.
    for (const char* name : {"walked.png", "open.png", "taken.png", "saved.png", "away.png", "end.png"})
        EXPECT_FALSE(file_bytes(shot(name)).empty()) << name;
    EXPECT_EQ(file_bytes(shot("open.png")), open);
    EXPECT_EQ(file_bytes(shot("taken.png")), taken);
    EXPECT_EQ(file_bytes(shot("end.png")), saved);
}

TEST_F(PlayRun, TheChestWindowMovesAsideAndItsPotionIsThrownAcrossTheRoom) {
    // The window is held by its top edge and set down lower left; the potion is then dragged from
    // it to the far side of the room, out of reach, and flies there.
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // The window is pressed at (128, 50) and released at (60, 120), which moves it 68 pixels left
    // and 70 down. The potion is then picked up at (70, 97), inside the moved window, so this
    // second drag depends on the first. Both drags start with a step of three pixels before the
    // long move.
    const std::string script =
        "1:move:" + std::string(kChestOnScreen) + ";2:ldown;3:lup;5:ldown;6:lup;9:shot:" + shot("open.png") +
        ";10:move:128,50;11:ldown;12:move:131,50;13:move:60,120;14:lup;"
        "16:shot:" +
        shot("moved.png") + ";20:move:70,97;21:ldown;22:move:73,97;23:move:258,110;24:lup";
    const std::vector<std::string> args = {
        "--game",           game_dir,   "--saves", (folder.path() / "saves").string(),
        "--skip-opening",   "--play",   script,    "--screenshot",
        shot("thrown.png"), "--frames", "70"};
    // The throw is released at frame 24 of 70, which leaves the potion time to fly before the
    // closing picture.
    const RunOutput first = run(args);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const auto drop = first.err.find("\ndrop ");
    ASSERT_NE(drop, std::string::npos) << first.err;
    // The 18 characters end with the first digit of the target. They tell a throw into the world
    // from a drop into the backpack without fixing the exact landing place.
    EXPECT_EQ(first.err.substr(first.err.find(':', drop), 18), ": world throw at 4") << first.err;
    const std::string open = file_bytes(shot("open.png")), moved = file_bytes(shot("moved.png")),
                      thrown = file_bytes(shot("thrown.png"));
    ASSERT_FALSE(open.empty());
    EXPECT_NE(moved, open);
    EXPECT_NE(thrown, moved);

    // Nothing was saved by this script, so the repeat needs no clearing of the saves folder first.
    const RunOutput second = run(args);
    EXPECT_EQ(second.err, first.err);
    EXPECT_EQ(file_bytes(shot("thrown.png")), thrown);
}

}  // namespace
}  // namespace vr
