// Turn-based fights played through the whole program on the fight sample: two ghouls come in, the
// Avatar takes up combat mode and the fight runs turn by turn, by the AI or by the player's keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit/golden.h"
#include "kit/quick_ghoul.h"
#include "shell/program_run.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Two ghouls left and right of the Avatar, far enough not to strike before combat mode is up.
constexpr const char* kGhoulsCome = "5:spawn:119,256,0;5:spawn:119,-256,0;6:key:c;7:keyup:c";

class TurnFightRun : public SampleGameRun {
protected:
    TurnFightRun() {
        std::string error;
        fight_dir = (folder.path() / "fight").string();
        // The room's ghoul quick, so that the turn order puts the three ghouls first.
        EXPECT_TRUE(kit::write_game_files(fight_dir, kit::game_files(kit::fight_with_quick_ghoul()), error)) << error;
    }
    RunOutput play(const std::string& script, const std::string& shot, int frames,
                   std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--game",
                                         fight_dir,
                                         "--saves",
                                         (folder.path() / "saves").string(),
                                         "--skip-opening",
                                         "--play",
                                         script,
                                         "--screenshot",
                                         shot,
                                         "--frames",
                                         std::to_string(frames)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    std::string fight_dir;
};

using kit::count_of;

TEST_F(TurnFightRun, TheAiPlaysEveryTurnToTheFightsEnd) {
    const std::string shot = (folder.path() / "auto.png").string();
    const RunOutput r = play(kGhoulsCome, shot, 1500, {"--auto-ui", "--shot-every", "150"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The two ghouls spawned and the one of the room.
    EXPECT_TRUE(has_line(r.err, "turn: Turn-based combat (combat mode): 3 foes")) << r.err;
    EXPECT_NE(r.err.find("turn: Avatar attacks Ghoul"), std::string::npos) << r.err;
    EXPECT_GE(count_of(r.err, " attacks Avatar"), 3u) << r.err;
    EXPECT_NE(r.err.find("turn: reachable area "), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "turn: Victory!") || has_line(r.err, "turn: Defeat")) << r.err;
    EXPECT_EQ(r.err.find("not built yet"), std::string::npos) << r.err;
    // The initiative bar, the round line and the ring under the combatant whose turn it is.
    kit::expect_golden((folder.path() / "auto-150.png").string(), "turn_fight_auto");
}

TEST_F(TurnFightRun, ThePlayerAttacksTheFirstTargetWithTwoThenEnter) {
    // The three ghouls act first; the Avatar's turn waits for its orders from frame 180 on.
    const std::string target = (folder.path() / "target.png").string();
    const std::string shot = (folder.path() / "end.png").string();
    const std::string script = std::string(kGhoulsCome) + ";185:key:2;186:keyup:2;188:shot:" + target +
                               ";190:key:return;191:keyup:return;200:key:c;201:keyup:c";
    const RunOutput r = play(script, shot, 240);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto attack = r.err.find("turn: Avatar attacks Ghoul");
    ASSERT_NE(attack, std::string::npos) << r.err;
    EXPECT_EQ(count_of(r.err.substr(0, attack), "turn: Avatar"), 0u) << "nobody ordered the Avatar before";
    // The menu, its target rings and the label of the first target.
    kit::expect_golden(target, "turn_fight_target");
    // Only the player's turns wait: without the keys the fight stands at the Avatar's turn.
    const RunOutput idle = play(kGhoulsCome, shot, 240);
    EXPECT_EQ(idle.err.find("turn: Avatar attacks"), std::string::npos) << idle.err;
}

TEST_F(TurnFightRun, InRealTimeCombatModeEndsAboutTwoSecondsAfterTheLastFoeIsOutOfView) {
    // Combat mode up beside the room's ghoul, then the Avatar is taken far off at frame 30.
    const std::string script = "3:key:c;4:keyup:c;30:warp:1000,1000,0,3";
    const std::string shot = (folder.path() / "away.png").string();
    const std::string ends = "turn: real time, no foe left: combat mode ends";
    const RunOutput soon = play(script, shot, 75, {"--combat", "realtime"});
    EXPECT_FALSE(has_line(soon.err, ends)) << soon.err;
    const RunOutput later = play(script, shot, 110, {"--combat", "realtime"});
    EXPECT_TRUE(has_line(later.err, ends)) << later.err;
    EXPECT_EQ(later.err.find("turn: Turn-based combat"), std::string::npos) << later.err;
}

}  // namespace
}  // namespace vr
