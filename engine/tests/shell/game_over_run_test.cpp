// The Avatar's death played through the whole program on the fight sample: he falls, the epitaph
// shows, and once it is answered the menu opens on its main page. A key held from the fight does not
// answer the epitaph; only a new press does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/quick_ghoul.h"
#include "shell/program_run.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

// Two ghouls left and right of the Avatar, who takes up combat mode before they reach him.
constexpr const char* kGhoulsCome = "5:spawn:119,256,0;5:spawn:119,-256,0;6:key:c;7:keyup:c";

class GameOverRun : public SampleGameRun {
protected:
    GameOverRun() {
        std::string error;
        fight_dir = (folder.path() / "fight").string();
        // The ghoul beside the Avatar and quick: he falls within seconds.
        EXPECT_TRUE(kit::write_game_files(fight_dir, kit::game_files(kit::fight_with_quick_ghoul()), error)) << error;
    }
    std::string shot(const std::string& name) const { return (folder.path() / name).string(); }
    RunOutput play(const std::string& script, int frames, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--game",       fight_dir,       "--saves",  (folder.path() / "saves").string(),
                                         "--skip-opening", "--screenshot", shot("end.png"), "--frames",
                                         std::to_string(frames), "--dump-npcs"};
        if (!script.empty()) args.insert(args.end(), {"--play", script});
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    std::string fight_dir;
};

using kit::count_of;

// The dump's line of the Avatar: "actor   1 NAME shape ... anim N ... dead".
std::string avatar_line(const std::string& log) {
    const std::vector<std::string> lines = lines_with(log, {"actor   1 "});
    return lines.empty() ? std::string() : lines.back();
}

TEST_F(GameOverRun, AfterTheEpitaphTheMenuOpens) {
    // The ghoul of the room kills the Avatar in a real-time fight; the epitaph is up by frame 280.
    const std::string script = "280:shot:" + shot("epitaph.png") + ";300:key:return;301:keyup:return";
    const RunOutput r = play(script, 320, {"--combat", "realtime"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto died = r.err.find("actor 1 (Avatar, shape 1) dies\n");
    const auto stopped = r.err.find("music: stop\n");
    const auto over = r.err.find("game over: the menu opens\n");
    ASSERT_NE(died, std::string::npos) << r.err;
    ASSERT_NE(over, std::string::npos) << r.err;
    // The epitaph was answered (the death's last stage stopped the music) before the menu opened,
    // and the menu opened once.
    EXPECT_LT(died, stopped);
    EXPECT_LT(stopped, over);
    EXPECT_EQ(count_of(r.err, "game over: "), 1u) << r.err;
    EXPECT_EQ(r.err.find("game over: restarting"), std::string::npos) << r.err;
    // He lies in his death animation rather than standing as if alive.
    const std::string avatar = avatar_line(r.err);
    EXPECT_NE(avatar.find(" anim 14 "), std::string::npos) << avatar;
    EXPECT_NE(avatar.find(" dead"), std::string::npos) << avatar;
}

TEST_F(GameOverRun, TheDeathMenuSaysWhySavingAndEscapeDoNothingAndHowTheGameGoesOn) {
    // With no save yet the menu says how to go on; Save Diary and Esc say why they do nothing.
    const std::string script = "300:key:return;301:keyup:return;320:key:3;321:keyup:3;324:shot:" +
                               shot("no_saving.png") + ";330:key:esc;331:keyup:esc;334:shot:" + shot("no_escape.png");
    const RunOutput r = play(script, 340, {"--combat", "realtime"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_NE(r.err.find("game over: the menu opens\n"), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "toast: No saving now: the Avatar is dead.")) << r.err;
    EXPECT_TRUE(has_line(r.err, "toast: The Avatar is dead: load a save or start anew.")) << r.err;
}

TEST_F(GameOverRun, WithAutomaticAnswersTheGameStartsAgain) {
    // The epitaph closes by itself; the new game's Avatar stands in the room again (and the room's
    // ghoul comes for him anew).
    const RunOutput r = play("", 600, {"--combat", "realtime", "--auto-ui"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto over = r.err.find("game over: restarting\n");
    ASSERT_NE(over, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("game over: the menu opens"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("actor 1 (Avatar, shape 1) dies\n", over), std::string::npos) << r.err;
}

TEST_F(GameOverRun, EnterHeldThroughATurnBasedDefeatLeavesTheEpitaphUpUntilANewPress) {
    // The Avatar attacks each turn (2, Enter); from frame 400 Enter is held down and keeps repeating
    // while he dies and the epitaph comes up. Only the press after its release answers it.
    std::string script = kGhoulsCome;
    for (int f = 180; f < 400; f += 20)
        script += ";" + std::to_string(f) + ":key:2;" + std::to_string(f + 1) + ":keyup:2;" + std::to_string(f + 5) +
                  ":key:return;" + std::to_string(f + 6) + ":keyup:return";
    for (int f = 400; f <= 700; f += 5) script += ";" + std::to_string(f) + ":key:return";
    script += ";702:shot:" + shot("held.png") + ";705:keyup:return;720:key:return;721:keyup:return;740:shot:" +
              shot("menu.png");
    const RunOutput r = play(script, 745);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(has_line(r.err, "turn: Defeat")) << r.err;
    const auto shown = r.err.find("screenshot: " + shot("held.png"));
    const auto over = r.err.find("game over: the menu opens\n");
    ASSERT_NE(shown, std::string::npos) << r.err;
    ASSERT_NE(over, std::string::npos) << r.err;
    // The death's last stage (the epitaph answered) comes only after the held key's picture.
    EXPECT_LT(shown, r.err.find("music: stop\n")) << r.err;
    EXPECT_LT(shown, over) << r.err;
}

}  // namespace
}  // namespace vr
