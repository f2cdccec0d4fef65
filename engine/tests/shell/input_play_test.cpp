// The player's input in whole runs of the program: a conversation with the sample game's villager
// answered with the arrow keys and with a click, its first line skipped with Enter, the middle
// click's walk and its refusal where no way leads, I on a backpack that cannot open, combat mode by a double
// right click on the Avatar, the paperdoll naming a worn item, and the movie's sound held under its
// skip question.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/golden.h"
#include "kit/text_counts.h"
#include "samples/sample_game.h"
#include "samples/sample_talk.h"
#include "samples/sample_windows.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Where the villager and the Avatar show at the start, on the default screen.
constexpr const char* kVillagerOnScreen = "176,62";
constexpr const char* kAvatarOnScreen = "160,100";
// Bare floor right of the Avatar, past the tall crate.
constexpr const char* kFloorOnScreen = "215,120";
// The top of the room's wall at the upper left.
constexpr const char* kWallTopOnScreen = "40,40";

class InputPlay : public SampleGameRun {
protected:
    InputPlay() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    ~InputPlay() override { fs::current_path(saved); }
    std::string shot(const std::string& name) const { return (folder.path() / name).string(); }
    RunOutput play(const std::string& script, int frames, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--game", game_dir, "--saves", (folder.path() / "saves").string(),
                                         "--config", (folder.path() / "voren.cfg").string(), "--skip-opening",
                                         "--play", script, "--frames", std::to_string(frames), "--screenshot",
                                         shot("end.png")};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    fs::path saved = fs::current_path();
};

TEST_F(InputPlay, AConversationAnsweredWithTheArrowsAndWithAClick) {
    kit::SampleGameDesc desc = kit::sample_game();
    kit::add_villager_talk(desc);
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    const std::string use = std::string("move:") + kVillagerOnScreen + ";";
    // The greeting is skipped with Enter; Down, Down, Enter answers from the second row. The reply is
    // skipped with Enter too, and the menu that follows it is answered by a click on "Bye".
    const std::string script = "1:" + use + "2:ldown;3:lup;5:ldown;6:lup;30:key:return;31:keyup:return;" +
                               "60:key:down;61:keyup:down;62:key:down;63:keyup:down;64:shot:" + shot("focus.png") +
                               ";65:key:return;66:keyup:return;90:key:return;91:keyup:return;120:shot:" +
                               shot("menu.png") + ";121:move:88,83;122:ldown;123:lup";
    const RunOutput r = play(script, 300);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_with(r.err, {"bark: ", "ask: "});
    const std::vector<std::string> expected = {"bark: 1 skipped",
                                               "ask: menu Who are you? | Job | What of the chest in here? | Bye",
                                               "ask: answered \"What of the chest in here?\"",
                                               "bark: 1 skipped",
                                               "ask: menu Who are you? | Job | What of the chest in here? | Bye",
                                               "ask: answered \"Bye\""};
    EXPECT_EQ(lines, expected) << r.err;
    kit::expect_golden(shot("focus.png"), "answer_focus_underlined");
}

TEST_F(InputPlay, AMiddleClickWalksTheAvatarAndADoubleRightClickOnHimStartsCombatMode) {
    const std::string script = std::string("5:move:") + kFloorOnScreen + ";6:mdown;7:mup;120:move:" + kAvatarOnScreen +
                               ";121:rdown;122:rup;124:rdown;125:rup";
    const RunOutput r = play(script, 140);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> walk = lines_with(r.err, {"walk: "});
    ASSERT_EQ(walk.size(), 1u) << r.err;
    ASSERT_EQ(walk[0].rfind("walk: the Avatar walks to ", 0), 0u) << walk[0];
    EXPECT_TRUE(has_line(r.err, "combat: the Avatar enters combat mode")) << r.err;
    // The report's camera follows the Avatar: it ends near the spot he was sent to.
    const std::string to = walk[0].substr(std::string("walk: the Avatar walks to ").size());
    int tx = 0, ty = 0, tz = 0;
    ASSERT_EQ(std::sscanf(to.c_str(), "%d,%d,%d", &tx, &ty, &tz), 3);
    const std::size_t at = r.err.find(", camera ");
    ASSERT_NE(at, std::string::npos) << r.err;
    int ax = 0, ay = 0;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at, ", camera %d,%d", &ax, &ay), 2) << r.err.substr(at, 60);
    EXPECT_LE(std::abs(ax - tx), 64) << r.err.substr(at, 60) << " " << to;
    EXPECT_LE(std::abs(ay - ty), 64) << r.err.substr(at, 60) << " " << to;
}

TEST_F(InputPlay, IOnABackpackWithoutAScriptAndAMiddleClickOnAWallTopSaySoOnScreen) {
    // A game without the script that opens the Avatar's backpack; the top of the room's wall has no
    // way up.
    kit::SampleGameDesc desc = kit::sample_game();
    desc.usecode.classes.erase(kit::sample::backpack);
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    const std::string script = std::string("2:key:i;3:keyup:i;6:shot:") + shot("no_pack.png") + ";30:move:" +
                               kWallTopOnScreen + ";31:mdown;32:mup;34:shot:" + shot("no_way.png");
    const RunOutput r = play(script, 40);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "toast: The backpack does not open.")) << r.err;
    EXPECT_TRUE(has_line(r.err, "toast: That spot cannot be reached.")) << r.err;
    EXPECT_TRUE(lines_with(r.err, {"walk: "}).empty()) << r.err;
}

TEST_F(InputPlay, RefusedDropsOnAWindowAndInTheWorldSayWhyInAToast) {
    // The paperdoll is moved aside and the tall crate dropped on it, more than the Avatar carries;
    // then the gold goes to the far corner of the room, where nothing can take it.
    const std::string script = std::string("3:key:z;4:keyup:z;8:move:100,100;9:ldown;10:move:90,110;11:move:40,150;") +
                               "12:move:20,190;13:lup;18:move:180,112;19:ldown;20:move:170,120;21:move:100,140;" +
                               "22:move:74,150;25:lup;27:shot:" + shot("crate_on_doll.png") + ";30:key:z;31:keyup:z;" +
                               "40:move:176,138;41:ldown;43:move:180,140;44:move:240,170;45:move:290,185;47:lup;" +
                               "49:shot:" + shot("gold_thrown.png");
    const RunOutput r = play(script, 52);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> drops = lines_with(r.err, {"drop "});
    ASSERT_EQ(drops.size(), 2u) << r.err;
    EXPECT_NE(drops[0].find(": paperdoll refused"), std::string::npos) << r.err;
    EXPECT_NE(drops[1].find(": world refused"), std::string::npos) << r.err;
    // Each refusal is followed by its toast, which says why.
    for (const std::string& drop : drops) {
        const std::size_t at = r.err.find(drop + "\n");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(r.err.compare(at + drop.size() + 1, 7, "toast: "), 0) << r.err.substr(at, 200);
    }
    EXPECT_TRUE(has_line(r.err, "toast: Too heavy for you: load 53, limit 44")) << r.err;
}

TEST_F(InputPlay, AGameWithoutWindowPicturesHasAPlainMenuThatLoadsAndQuits) {
    // The menu, its load diary and its quit question drawn plainly: Esc opens the menu, 2 the load
    // diary, Esc goes back, 6 asks whether to quit and Y quits.
    kit::SampleGameDesc desc = kit::sample_game();
    kit::remove_window_art(desc);
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    const std::string script = std::string("2:key:esc;3:keyup:esc;6:shot:") + shot("plain_menu.png") +
                               ";8:key:2;9:keyup:2;12:shot:" + shot("plain_load.png") +
                               ";30:key:esc;31:keyup:esc;34:key:6;35:keyup:6;38:shot:" +
                               shot("plain_quit.png") + ";40:key:y;41:keyup:y";
    const RunOutput r = play(script, 60);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(kit::count_of(r.err, "window: the menu window has no picture 35: drawn plainly"), 1u) << r.err;
    EXPECT_EQ(kit::count_of(r.err, "window: the quit window has no picture 17: drawn plainly"), 1u) << r.err;
    EXPECT_TRUE(has_line(r.err, "menu: entry 2")) << r.err;
    EXPECT_TRUE(has_line(r.err, "menu: entry 6")) << r.err;
}

TEST_F(InputPlay, ThePaperdollNamesTheWornHelmet) {
    folder.write_text("work/data/items/equipment.json",
                      R"({"items": {"44:0": {"name": "iron helmet", "grade": "light"}}})");
    // The helmet beside the Avatar is dragged onto the paperdoll's figure; then the pointer rests on it.
    const std::string script = "2:key:z;3:keyup:z;5:move:146,126;6:ldown;8:move:130,90;10:move:110,50;"
                               "12:move:111,50;13:lup;15:move:131,30;20:shot:" + shot("named.png");
    const RunOutput r = play(script, 22);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    kit::expect_golden(shot("named.png"), "paperdoll_hover_name");
}

// The share of a WAV's stereo 16-bit frames in [first, end) game updates (735 frames each at the
// offline rate) that are not silent.
double sounding_share(const std::vector<std::uint8_t>& wav, int first, int end) {
    const std::size_t per_update = 735;
    std::size_t loud = 0, total = 0;
    for (std::size_t f = first * per_update; f < end * per_update; ++f) {
        const std::size_t at = 44 + f * 4;
        if (at + 4 > wav.size()) break;
        const auto left = static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8);
        const auto right = static_cast<std::int16_t>(wav[at + 2] | wav[at + 3] << 8);
        loud += left != 0 || right != 0;
        ++total;
    }
    return total ? static_cast<double>(loud) / static_cast<double>(total) : 0.0;
}

TEST_F(InputPlay, TheMoviesSpokenLineIsSilentWhileItsSkipQuestionShows) {
    kit::SampleGameDesc desc = kit::sample_game();
    desc.intro_movie = true;
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    // The intro from the menu: a second of lead-in, then its spoken line of two seconds from about
    // update 36. Esc asks at 50, "no" lets the movie go on at 90 for its last two updates.
    const std::string script = "1:menu:0;2:key:1;3:keyup:1;50:key:esc;51:keyup:esc;60:shot:" + shot("question.png") +
                               ";90:key:n;91:keyup:n";
    const RunOutput r = play(script, 130, {"--record-audio", shot("movie.wav")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "movie: prompt answered no (key 110)")) << r.err;
    std::vector<std::uint8_t> wav;
    ASSERT_TRUE(read_file_bytes(shot("movie.wav"), wav));
    EXPECT_GT(sounding_share(wav, 38, 49), 0.9) << "the line plays";
    EXPECT_EQ(sounding_share(wav, 51, 89), 0.0) << "silent under the question";
    EXPECT_GT(sounding_share(wav, 90, 92), 0.9) << "the line goes on after \"no\"";
    EXPECT_EQ(sounding_share(wav, 95, 130), 0.0) << "the movie's end stops its line";
}

}  // namespace
}  // namespace vr
