/*
 * Runs the program on a sample game to check how command-line options decide the intro movie, the
 * name entry and the help hint, and whether the player can walk afterwards. The fixture writes the
 * game in its constructor, and a test may write it again in another form before a run. One test
 * inspects the App right after start; the others run whole headless sessions and judge them by the
 * log and the final camera position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "samples/sample_opening.h"
#include "samples/sample_talk.h"
#include "shell/program_run.h"
#include "world/world.h"

namespace vr {
namespace {

// Each test writes the sample game as the run script does, with the villager's conversation, the intro
// movie and the opening's egg, unless it says otherwise.
class OpeningRun : public SampleGameRun {
protected:
    OpeningRun() { write_game(true); }

    // Writes to the same folder each time, so a later call replaces the constructor's game. The
    // villager's talk goes into both forms.
    void write_game(bool with_opening) {
        kit::SampleGameDesc desc = kit::sample_game();
        if (with_opening) kit::add_sample_opening(desc);
        kit::add_villager_talk(desc);
        std::string error;
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    }

    // The program's arguments: the game, a settings file and saves folder of the test's own, then `more`.
    std::vector<std::string> args(std::vector<std::string> more) const {
        std::vector<std::string> all = {"--game",   game_dir,
                                        "--config", (folder.path() / "voren.cfg").string(),
                                        "--saves",  (folder.path() / "saves").string()};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }
};

TEST_F(OpeningRun, TheIntroFlagsTheNameEntryAndTheHelpHintFollowTheCommandLine) {
    struct Case {
        std::vector<std::string> options;
        bool now, later, name, help;
    };
    // --intro wins over --no-video and --skip-opening for the two intro flags, but it does not
    // bring back the name entry or, in a headless run, the hint.
    const Case cases[] = {
        {{}, true, true, true, true},  // a window: the whole opening and the hint
        {{"--load", "5"}, false, true, true, true},  // an empty slot: the new game stands, the hint shows
        {{"--skip-opening"}, false, false, false, true},
        {{"--no-intro"}, false, false, true, true},
        {{"--no-name"}, true, true, false, true},
        {{"--no-video"}, false, false, false, false},  // headless: nobody to show or ask
        {{"--no-video", "--intro"}, true, true, false, false},
        {{"--skip-opening", "--intro"}, true, true, false, true},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& o : c.options) label += o + " ";
        App app;
        // The loop is not run: the flags are read as start leaves them.
        ASSERT_FALSE(start(app, args(c.options))) << label;
        const World& world = *app.game_mode->world;
        EXPECT_EQ(world.intro_now, c.now) << label;
        EXPECT_EQ(world.intro_later, c.later) << label;
        EXPECT_EQ(world.name_entry_at_start, c.name) << label;
        EXPECT_EQ(app.game_mode->toast_text == "F1: help", c.help) << label;
    }
}

TEST_F(OpeningRun, TheOpeningMoviePlaysWithIntroAndNeverWhenTheOpeningIsSkipped) {
    struct Case {
        std::vector<std::string> options;
        bool movie, hatched;
    };
    // Here --skip-opening beats --intro: no movie plays, although the test above finds the intro
    // flags set for that pair.
    const Case cases[] = {
        {{"--intro"}, true, false},  // the movie holds the opening's egg back until it ends
        {{}, false, true},           // headless
        {{"--skip-opening"}, false, false},
        {{"--intro", "--skip-opening"}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        // --screenshot makes these runs headless, so the movie needs --intro to play at all.
        options.insert(options.end(), {"--screenshot", shot("a.png"), "--frames", "5"});
        const RunOutput r = run(args(options));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(has_line(r.err, "movie: intro"), c.movie) << r.err;
        EXPECT_EQ(r.err.find("startup: hatched FIRST egg") != std::string::npos, c.hatched) << r.err;
    }
}

TEST_F(OpeningRun, AFirstRunWalksAfterTheOpeningAndAGameWithoutOneToo) {
    for (const bool with_opening : {true, false}) {
        write_game(with_opening);
        // Runs 200 frames, with the script if one is given, and returns the camera position from
        // the log so that two runs can be compared.
        const auto camera_after = [&](const std::string& script, std::string* log = nullptr) {
            std::vector<std::string> options = {"--screenshot", shot("a.png"), "--frames", "200"};
            if (!script.empty()) options.insert(options.end(), {"--play", script});
            const RunOutput r = run(args(options));
            EXPECT_EQ(r.exit_code, 0) << r.err;
            if (log) *log = r.err;
            return camera_of(r.err);
        };
        std::string log;
        // Up is pressed at 150 and released at 190, before the run ends. The same run without a
        // script is the yardstick: if both cameras end in the same place, the key moved nobody.
        const std::string walked = camera_after("150:key:up;190:keyup:up", &log);
        EXPECT_NE(walked, camera_after("")) << log;
        if (with_opening) {
            EXPECT_NE(log.find("startup: hatched FIRST egg"), std::string::npos) << log;
            EXPECT_EQ(log.find("FIRST egg not found"), std::string::npos) << log;
        } else {
            EXPECT_TRUE(has_line(log, "startup: FIRST egg not found; the opening is skipped")) << log;
            EXPECT_TRUE(has_line(log, "toast: This game has no opening scene; you start at once.")) << log;
        }
    }
}

}  // namespace
}  // namespace vr
