/*
 * Plays the game's windows through scripted input and compares pictures of them with stored ones.
 * Each test builds one script of entries in the form frame:command:arguments, joined by
 * semicolons, and hands it to a single run of the program. The script moves the pointer, presses
 * keys and takes pictures on the way, while --screenshot takes the last one when the frames run
 * out. Exit code and log lines are checked along with the pictures. Frame numbers and screen
 * positions depend on each other, so moving a window or delaying its opening means changing the
 * script too.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/golden.h"
#include "shell/program_run.h"

namespace vr {
namespace {

using WindowPlay = SampleGameRun;

// The helmet on the floor beside the Avatar, and a point on the paperdoll's figure.
constexpr const char* kHelmetOnScreen = "146,126";
constexpr const char* kFigureOnScreen = "110,50";

TEST_F(WindowPlay, ThePaperdollWearsADroppedHelmetAndTheOptionsPageSavesAChange) {
    const std::string config = (folder.path() / "voren.cfg").string();
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // Key z comes at frame 2, the helmet is picked up at 6, carried over the figure and let go at
    // 13. Menu entry 4 opens the options at 20, and return at 24 changes the first row. Entries
    // need not stand in frame order: the one for 15 comes before the one for 5.
    const std::string script = std::string("2:key:z;3:keyup:z;15:shot:") + shot("doll.png") + ";5:move:" +
                               kHelmetOnScreen + ";6:ldown;8:move:130,90;10:move:" + kFigureOnScreen +
                               ";12:move:111,50;13:lup;16:shot:" + shot("worn.png") + ";17:menu:0;19:shot:" +
                               shot("menu.png") + ";20:key:4;21:keyup:4;23:shot:" + shot("options.png") +
                               ";24:key:return;25:keyup:return";
    // 28 frames leave room after the last key-up at 25, so the final picture shows the changed
    // row.
    const RunOutput r = run({"--game", game_dir, "--config", config, "--saves", (folder.path() / "saves").string(),
                             "--skip-opening", "--play", script, "--screenshot", shot("changed.png"), "--frames", "28"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "menu: entry 4")) << r.err;
    kit::expect_golden(shot("worn.png"), "paperdoll_helmet_worn");
    kit::expect_golden(shot("menu.png"), "menu_page");
    kit::expect_golden(shot("options.png"), "options_page");
    kit::expect_golden(shot("changed.png"), "options_page_changed");
    // The first row ("Animations:") was switched off and the settings file says so at once.
    EXPECT_NE(kit::file_text(config).find("\nanimations=0\n"), std::string::npos) << kit::file_text(config);
}

TEST_F(WindowPlay, TheDiariesTheNameEntryAndTheCredits) {
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // One run visits the load diary, the save diary with a typed name, the credits and the name
    // entry. Escape closes each diary before the next page is asked for. In the credits, escape at
    // 81 brings up the question pictured at 90, and y at 91 answers it, so that the name entry can
    // open at 93.
    const std::string script = std::string("1:menu:2;3:shot:") + shot("load.png") + ";4:key:esc;5:keyup:esc;6:menu:3;" +
                               "8:type:Tidy;9:shot:" + shot("save.png") + ";10:key:esc;11:keyup:esc;12:key:esc;" +
                               "13:keyup:esc;14:menu:0;15:key:5;16:keyup:5;80:shot:" + shot("credits.png") +
                               ";81:key:esc;82:keyup:esc;90:shot:" + shot("skip.png") + ";91:key:y;92:keyup:y;" +
                               "93:menu:1;94:type:Iolo;96:shot:" + shot("name.png");
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--skip-opening",
                             "--play", script, "--screenshot", shot("end.png"), "--frames", "98"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "menu: entry 5")) << r.err;
    kit::expect_golden(shot("load.png"), "load_diary");
    kit::expect_golden(shot("save.png"), "save_diary");
    kit::expect_golden(shot("credits.png"), "credits");
    kit::expect_golden(shot("skip.png"), "credits_skip_question");
    kit::expect_golden(shot("name.png"), "name_entry");
}

TEST_F(WindowPlay, TheIntroMoviePlaysFromTheMenuAndEndsOnAKey) {
    kit::SampleGameDesc desc = kit::sample_game();
    // The usual sample game is written again with an intro movie, over the same folder, before the
    // run starts.
    desc.intro_movie = true;
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // Menu entry 1 starts the movie at frame 2. Pictures at 20 and 40 catch the lead-in and a
    // subtitle, escape at 52 asks to skip, and y at 62 agrees. Changing the lead-in's length would
    // shift what those frames show.
    const std::string script = std::string("1:menu:0;2:key:1;3:keyup:1;20:shot:") + shot("lead_in.png") +
                               ";40:shot:" + shot("movie.png") + ";52:key:esc;53:keyup:esc;56:shot:" +
                               shot("question.png") + ";62:key:y;63:keyup:y";
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--skip-opening",
                             "--play", script, "--screenshot", shot("after.png"), "--frames", "66"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "movie: intro (from the menu)")) << r.err;
    // The log gives key codes: 27 is escape, and 121 below is the letter y.
    EXPECT_TRUE(has_line(r.err, "movie: skip asked (key 27)")) << r.err;
    EXPECT_TRUE(has_line(r.err, "movie: prompt answered yes (key 121)")) << r.err;
    kit::expect_golden(shot("lead_in.png"), "movie_lead_in");
    kit::expect_golden(shot("movie.png"), "movie_subtitle");
    kit::expect_golden(shot("question.png"), "movie_skip_question");
    // The run ends at frame 66, four frames after the answer, and by then the menu must be back.
    kit::expect_golden(shot("after.png"), "menu_after_movie");
}

TEST_F(WindowPlay, SortLaysTheChestOutTidily) {
    // The chest opens on a double click; the helmet is dragged in, then SORT is pressed.
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // Presses at frames 2 and 5 on the same spot make the double click. The helmet is taken at 10
    // and moved in steps, with the release at 16 falling on 221,70, the last position before it.
    // The press at 21 is on SORT.
    const std::string script = std::string("1:move:180,112;2:ldown;3:lup;5:ldown;6:lup;9:move:") + kHelmetOnScreen +
                               ";10:ldown;12:move:170,90;14:move:220,70;15:move:221,70;16:lup;20:move:212,17;" +
                               "21:ldown;22:lup";
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--skip-opening",
                             "--play", script, "--screenshot", shot("sorted.png"), "--frames", "26"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The text before the colon is left out of the comparison. Two items means that the dragged
    // helmet did land in the chest.
    EXPECT_NE(r.err.find(": 2 items, 0 stacks merged away, layout shelf\n"), std::string::npos) << r.err;
    kit::expect_golden(shot("sorted.png"), "container_sorted");
}

}  // namespace
}  // namespace vr
