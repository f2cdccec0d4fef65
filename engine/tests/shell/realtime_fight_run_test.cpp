// A real-time fight on the fight sample as a player fights it: C takes up combat mode while the
// ghoul is still across the room, then double clicks on the ghoul strike it until it falls; the right
// button held and the Up key move the Avatar with his weapon out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/text_counts.h"
#include "samples/sample_fight.h"
#include "shell/program_run.h"

namespace vr {
namespace {

// Where the ghoul's figure shows once it has come to strike the Avatar: north of him, on his upper right.
constexpr const char* kGhoulBeside = "176,88";

class RealtimeFightRun : public SampleGameRun {
protected:
    RealtimeFightRun() {
        std::string error;
        fight_dir = (folder.path() / "fight").string();
        EXPECT_TRUE(kit::write_game_files(fight_dir, kit::game_files(kit::sample_fight()), error)) << error;
    }
    std::string shot(const std::string& name) const { return (folder.path() / name).string(); }
    RunOutput play(const std::string& script, int frames, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--game",  fight_dir, "--saves", (folder.path() / "saves").string(),
                                         "--skip-opening", "--combat", "realtime", "--screenshot", shot("end.png"),
                                         "--frames", std::to_string(frames), "--dump-npcs", "--play", script};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }
    std::string fight_dir;
};

// The dump's line of an actor: "actor   N NAME shape ...".
std::string actor_line(const std::string& log, const std::string& number) {
    const std::vector<std::string> lines = lines_with(log, {"actor   " + number + " "});
    return lines.empty() ? std::string() : lines.back();
}

// Double clicks on the point every 12 updates from `from` to `to`.
std::string double_clicks(const char* at, int from, int to) {
    std::string s = std::to_string(from - 1) + ":move:" + at;
    for (int f = from; f < to; f += 12)
        s += ";" + std::to_string(f) + ":ldown;" + std::to_string(f + 1) + ":lup;" + std::to_string(f + 3) +
             ":ldown;" + std::to_string(f + 4) + ":lup";
    return s;
}

TEST_F(RealtimeFightRun, DoubleClicksOnTheGhoulKillItAndTheAvatarLives) {
    const std::string script = "3:key:c;4:keyup:c;2:shot:" + shot("apart.png") + ";" +
                               double_clicks(kGhoulBeside, 20, 400) + ";60:shot:" + shot("striking.png");
    const RunOutput r = play(script, 420);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "combat: the Avatar enters combat mode")) << r.err;
    // The fight starts apart: the ghoul's first blow comes after the Avatar has taken up combat mode.
    const auto combat = r.err.find("combat: the Avatar enters combat mode");
    const auto first_blow = r.err.find("hit: 5 -> 1 ");
    EXPECT_TRUE(first_blow == std::string::npos || combat < first_blow) << r.err;
    EXPECT_GE(kit::count_of(r.err, "hit: 1 -> 5 "), 3u) << r.err;
    ASSERT_TRUE(has_line(r.err, "actor 5 (GHOUL, shape 119) dies")) << r.err;
    EXPECT_EQ(r.err.find("actor 1 (Avatar, shape 1) dies"), std::string::npos) << r.err;
    EXPECT_NE(actor_line(r.err, "5").find(" dead"), std::string::npos) << r.err;
    EXPECT_EQ(actor_line(r.err, "1").find(" dead"), std::string::npos) << r.err;
}

TEST_F(RealtimeFightRun, InCombatModeTheRightButtonAndUpMoveTheAvatar) {
    // God mode keeps him standing while the ghoul strikes; C takes up combat mode, and once the
    // ghoul's blows have made him flinch the right button is held toward open floor (below the
    // Avatar) or Up is held, to the run's end.
    const std::string god = "2:key:ctrl;3:key:g;4:keyup:g;5:keyup:ctrl;6:key:c;7:keyup:c";
    const struct {
        const char* what;
        std::string input;
    } cases[] = {
        {"right button held", "60:move:150,150;61:rdown"},
        {"up held", "60:key:up"},
    };
    const RunOutput still = play(god, 72, {"--debug"});
    ASSERT_EQ(still.exit_code, 0) << still.err;
    const std::string standing = actor_line(still.err, "1");
    ASSERT_FALSE(standing.empty()) << still.err;
    for (const auto& c : cases) {
        const RunOutput r = play(god + ";" + c.input, 72, {"--debug"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        ASSERT_NE(r.err.find("hit: 5 -> 1 "), std::string::npos) << c.what << ": the ghoul has not struck";
        const std::string moved = actor_line(r.err, "1");
        // He advances with his weapon out (action 8), from where he stood.
        EXPECT_NE(moved.find(" anim 8 "), std::string::npos) << c.what << "\n" << moved;
        EXPECT_NE(moved.substr(moved.find(" at ")), standing.substr(standing.find(" at "))) << c.what;
        EXPECT_FALSE(has_line(r.err, "combat: the Avatar leaves combat mode")) << c.what;
    }
}

}  // namespace
}  // namespace vr
