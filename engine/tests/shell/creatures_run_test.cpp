// New creatures in whole runs of the creatures sample: creatures.json found in the working folder's
// data, a water creature appearing in the step the Avatar arrives at the pond, rising, standing up
// and sinking in the pictures; the switch from the command line and the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/golden.h"
#include "samples/sample_creatures.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;
using namespace kit::creatures;

// Plays scripted runs over the creatures sample with one water creature, the eel defined here, and
// checks the log and the screenshots. The fixture makes a work folder the current directory,
// because the program looks for data/creatures.json there; a test writes that file first, or
// leaves it out to see the run go on without it. Each script starts with warp(), which takes the
// Avatar to the pond on map 4 where the eel has its place. The order of log lines then shows when
// it appeared and bit, and pictures taken at fixed frames show its stages.
const std::string eel = R"({"creatures": [{"id": "eel", "name": "pond eel", "kind": "water", "body": 135,
  "hp": [20, 20], "damage": [2, 3], "attack": {"name": "bite", "reach": 128, "every": 20},
  "surface": {"up_frames": 40, "down_frames": 30, "bait_frames": 200},
  "draw": {"hidden": [135, 48, 49, 8], "rising": [135, 40, 43, 2], "up": "own", "sinking": [135, 44, 47, 2]},
  "places": [{"map": 4, "x": 8704, "y": 8704, "z": 0}]}]})";

class CreaturesRun : public SampleGameRun {
protected:
    // The game is written before the change of directory, so a relative path would still resolve
    // from where the test program started. The data folder is not made here; it comes with the
    // first creatures.json a test writes.
    CreaturesRun() {
        std::string error;
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(kit::sample_creatures()), error))
            << error;
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    // Runs before the base class is torn down, so the process has already left the work folder by
    // then, and the next test starts from the original directory.
    ~CreaturesRun() override { fs::current_path(saved); }

    std::string shot(const std::string& name) const { return (folder.path() / name).string(); }
    // The script item for frame 1, with x, y, z and map in that order. The closing semicolon lets
    // a caller append further items directly.
    std::string warp() const {
        return "1:warp:" + std::to_string(shore_x) + "," + std::to_string(shore_y) + ",0," +
               std::to_string(pond_map) + ";";
    }
    // Combat is fixed to real time, so a fight does not wait for the Avatar's turns. Options in
    // extra go last, after the common ones.
    RunOutput play(const std::string& script, int frames, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--game",
                                      game_dir,
                                      "--saves",
                                      (folder.path() / "saves").string(),
                                      "--skip-opening",
                                      "--leveling",
                                      "off",
                                      "--combat",
                                      "realtime",
                                      "--play",
                                      script,
                                      "--screenshot",
                                      shot("end.png"),
                                      "--frames",
                                      std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    // Initialised before the constructor body runs, so it holds the directory from before the
    // change to work.
    fs::path saved = fs::current_path();
};

TEST_F(CreaturesRun, AWaterCreatureAppearsAsTheAvatarArrivesThenRisesAndSinks) {
    folder.write_text("work/data/creatures.json", eel);
    const std::string script = warp() + "3:shot:" + shot("hidden.png") + ";60:shot:" + shot("up.png") +
                               ";100:shot:" + shot("sinking.png");
    const RunOutput r = play(script, 102);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The warp changes the map and the creature appears in the same world step, before the next
    // scripted item runs.
    const std::size_t warped = r.err.find("script: warp:");
    const std::size_t spawned = r.err.find("creatures: eel (actor 3) at 8704,8704,0 map 4\n");
    // Must be fatal and come first: npos is the largest value, so the comparison of warped with
    // spawned would pass if the line were absent.
    ASSERT_NE(spawned, std::string::npos) << r.err;
    EXPECT_LT(warped, spawned);
    EXPECT_LT(spawned, r.err.find("script: shot:")) << r.err;
    EXPECT_EQ(r.err.find("creatures: creatures.json not found"), std::string::npos);
    EXPECT_NE(r.err.find("hit: 3 -> 1"), std::string::npos) << "up, it bites" << r.err;
    const std::string hidden = kit::file_text(shot("hidden.png"));
    const std::string up = kit::file_text(shot("up.png"));
    const std::string sinking = kit::file_text(shot("sinking.png"));
    // All three pairs are compared, since two unequal neighbours alone would let the hidden and
    // sinking pictures match.
    EXPECT_TRUE(hidden != up && up != sinking && hidden != sinking);
    kit::expect_golden(shot("up.png"), "creature_surfaced");
    kit::expect_golden(shot("sinking.png"), "creature_sinking");

    // This run overwrites up.png, while the string up still holds the first run's bytes.
    const RunOutput again = play(script, 102);
    EXPECT_TRUE(kit::file_text(shot("up.png")) == up) << "the same script draws the same pictures";
}

TEST_F(CreaturesRun, InATurnFightItDivesAndSurfacesOnItsTurns) {
    // Its bite starts a fight; the Avatar ends each of its turns (key 9) and the creature takes its own.
    folder.write_text("work/data/creatures.json", eel);
    const std::string script = warp() + "200:key:9;201:keyup:9;260:shot:" + shot("dived.png") +
                               ";300:key:9;301:keyup:9;360:shot:" + shot("struck.png");
    // Spelled out instead of calling play(), which would force real-time combat; without --combat
    // this run fights turn by turn.
    std::vector<std::string> args{"--game",
                                  game_dir,
                                  "--saves",
                                  (folder.path() / "saves").string(),
                                  "--skip-opening",
                                  "--leveling",
                                  "off",
                                  "--play",
                                  script,
                                  "--screenshot",
                                  shot("end.png"),
                                  "--frames",
                                  "362"};
    const RunOutput r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::size_t fight = r.err.find("turn: Turn-based combat (attacked): 1 foe");
    ASSERT_NE(fight, std::string::npos) << r.err;
    // The outer search starts one past the first match and so finds the second. If there is no
    // first match, npos + 1 wraps to 0, the search again finds nothing, and the assertion below
    // catches it.
    const std::size_t second_end =
        r.err.find("turn: Avatar ends the turn", r.err.find("turn: Avatar ends the turn") + 1);
    ASSERT_NE(second_end, std::string::npos) << r.err;
    // Equal positions mean that the first bite logged after the fight began is also the first
    // after the Avatar's second turn, so none fell between. Two missing bites would be equal as
    // well, which is why the next check asks for a real position.
    EXPECT_EQ(r.err.find("hit: 3 -> 1", fight), r.err.find("hit: 3 -> 1", second_end))
        << "the first turn dives, the second surfaces to bite" << r.err;
    EXPECT_NE(r.err.find("hit: 3 -> 1", second_end), std::string::npos) << r.err;
    kit::expect_golden(shot("dived.png"), "creature_dived_on_its_turn");
    EXPECT_TRUE(kit::file_text(shot("dived.png")) != kit::file_text(shot("struck.png")));
}

TEST_F(CreaturesRun, TheSwitchComesFromTheCommandLineElseTheSettings) {
    folder.write_text("work/data/creatures.json", eel);
    const std::string config =
        folder.write_text("voren.cfg", "# Voren engine settings\nnew_creatures=0\n").string();
    const std::string line = "creatures: eel (actor";
    // Four frames are enough, as the eel is logged in the same step as the warp at frame 1. The
    // four runs pair each setting with no option and then with the option that contradicts it,
    // which must win.
    EXPECT_EQ(play(warp(), 4, {"--config", config}).err.find(line), std::string::npos);
    EXPECT_NE(play(warp(), 4, {"--config", config, "--creatures", "on"}).err.find(line), std::string::npos);
    folder.write_text("voren.cfg", "# Voren engine settings\nnew_creatures=1\n");
    EXPECT_NE(play(warp(), 4, {"--config", config}).err.find(line), std::string::npos);
    EXPECT_EQ(play(warp(), 4, {"--config", config, "--creatures", "off"}).err.find(line), std::string::npos);
}

TEST_F(CreaturesRun, AMissingOrBadFileIsLoggedAndTheRunGoesOn) {
    RunOutput r = play(warp(), 4);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(names_missing_data_file(r.err, "creatures.json (no new creatures)")) << r.err;
    // Valid JSON, but the id is a number where the eel has a string, so the file is found and
    // parsed and its content is what gets refused.
    folder.write_text("work/data/creatures.json", "{\"creatures\": [{\"id\": 5}]}");
    r = play(warp(), 4);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Only the path and the colon after it are matched, which leaves the wording of the reason
    // free to change.
    EXPECT_NE(r.err.find("creatures: " + (folder.path() / "work/data").string() + "/creatures.json: "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("creatures: eel"), std::string::npos);
}

}  // namespace
}  // namespace vr
