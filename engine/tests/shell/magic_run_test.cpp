// The Avatar's magic in whole runs of the magic sample: spell items picked up and used teach the
// book, the G key shows its spread, a refused cast shows its reason for a while and a successful one
// closes the book; the Skull of Quakes shakes the earth between two foes and then stays quiet.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/text_draw_log.h"
#include "kit/golden.h"
#include "samples/sample_magic.h"
#include "shell/program_run.h"

namespace vr {
namespace {

// Where the magic sample's floor items and the Avatar show at the start, on the default screen.
constexpr const char* kPouchOnScreen = "144,90";
constexpr const char* kFocusOnScreen = "136,119";
constexpr const char* kSkullOnScreen = "136,102";
constexpr const char* kAvatarOnScreen = "160,100";

class MagicRun : public SampleGameRun {
protected:
    MagicRun() {
        std::string error;
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(kit::sample_magic()), error)) << error;
    }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }
    // A double click on a point of the screen, from frame `at` on.
    static std::string double_click(int at, const char* point) {
        return std::to_string(at) + ":move:" + point + ";" + std::to_string(at + 1) + ":ldown;" +
               std::to_string(at + 2) + ":lup;" + std::to_string(at + 4) + ":ldown;" +
               std::to_string(at + 5) + ":lup;";
    }
    // Levelling stays off, so that the Avatar keeps the sample's mana; the foes fight in real time.
    RunOutput play(const std::string& script, int frames, const char* end_shot, const char* frame_scale = "1") {
        return run({"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--skip-opening",
                    "--leveling", "off", "--combat", "realtime", "--frame-scale", frame_scale, "--play", script,
                    "--screenshot", shot(end_shot), "--frames", std::to_string(frames)});
    }
};

TEST_F(MagicRun, SpellItemsTeachTheBookWhichShowsARefusalAndClosesOnACast) {
    // The pouch of reagents, scrolls and a charged item is dragged onto the Avatar; the sorcery
    // focus on the floor is used, and its class uses it up: the book learns "Flash". The Avatar's
    // mana is too little for it. Down goes on to the scrolls, and Enter casts the first one.
    const std::string script =
        std::string("1:move:") + kPouchOnScreen + ";2:ldown;4:move:150,95;6:move:" + kAvatarOnScreen +
        ";8:lup;" + double_click(12, kFocusOnScreen) + "30:key:g;31:keyup:g;34:shot:" + shot("book.png") +
        ";35:key:enter;36:keyup:enter;38:shot:" + shot("refused.png") + ";130:shot:" + shot("later.png") +
        ";131:key:down;132:keyup:down;134:shot:" + shot("scrolls.png") + ";135:key:enter;136:keyup:enter";
    const RunOutput r = play(script, 140, "cast.png");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(": world into the backpack at "), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "spellbook: Flash entered in the book")) << r.err;
    const std::string book = kit::file_text(shot("book.png"));
    const std::string refused = kit::file_text(shot("refused.png"));
    ASSERT_FALSE(book.empty());
    EXPECT_TRUE(refused != book) << "the reason shows in the footer";
    EXPECT_TRUE(kit::file_text(shot("later.png")) == book) << "the reason is gone after 90 steps";
    EXPECT_TRUE(kit::file_text(shot("scrolls.png")) != book) << "the next spread, with the scrolls";
    EXPECT_TRUE(kit::file_text(shot("cast.png")) != kit::file_text(shot("scrolls.png")))
        << "the cast closed the book";
    kit::expect_golden(shot("book.png"), "spellbook_spread");
    kit::expect_golden(shot("refused.png"), "spellbook_refusal");

    // The same script draws the same pictures.
    const RunOutput again = play(script, 140, "cast.png");
    EXPECT_EQ(again.err, r.err);
    EXPECT_TRUE(kit::file_text(shot("book.png")) == book);
    EXPECT_TRUE(kit::file_text(shot("refused.png")) == refused);

    // And at twice the game's size.
    ASSERT_EQ(play(script, 140, "cast.png", "2").exit_code, 0);
    kit::expect_golden(shot("book.png"), "spellbook_spread_x2");
}

TEST_F(MagicRun, LearningASpellAndCastingItEachPutALineInTheMessageFeed) {
    // With levelling on the Avatar has mana for Flash: the focus used teaches it, G opens the book
    // on it and Enter casts it. The side panel's message lines show both, as the player reads them.
    const std::string script = std::string("1:move:") + kPouchOnScreen + ";2:ldown;4:move:150,95;6:move:" +
                               kAvatarOnScreen + ";8:lup;" + double_click(12, kFocusOnScreen) +
                               "30:key:g;31:keyup:g;34:key:enter;35:keyup:enter;40:move:200,60;60:shot:" +
                               shot("feed.png");
    TextDrawLog texts;
    const RunOutput r = run({"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--config",
                             (folder.path() / "voren.cfg").string(), "--skip-opening", "--combat", "realtime",
                             "--no-video", "--hud", "panel", "--window", "960x600", "--play", script, "--frames", "62"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "spellbook: Flash entered in the book")) << r.err;
    EXPECT_TRUE(texts.drew("You learn Flash.")) << r.err;
    EXPECT_TRUE(texts.drew("You cast Flash.")) << r.err;
}

TEST_F(MagicRun, TheSkullOfQuakesHitsTwoFoesAndThenStaysQuiet) {
    // Two ghouls come from the right towards the Avatar and the skull on the floor at its left is
    // used; once the shake has ended it is used again, and the Avatar says that it is still quiet.
    const std::string ghoul = std::to_string(kit::fight::ghoul);
    const std::string script = "1:spawn:" + ghoul + ",256,0;2:spawn:" + ghoul + ",0,-256;" +
                               double_click(6, kSkullOnScreen) + "14:shot:" + shot("quake.png") + ";" +
                               double_click(80, kSkullOnScreen) + "90:shot:" + shot("quiet.png");
    const RunOutput r = play(script, 92, "end.png");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string hit = "item power skull_of_quakes: 2 foes hit within 512";
    EXPECT_TRUE(has_line(r.err, hit)) << r.err;
    EXPECT_EQ(r.err.find("item power skull_of_quakes:", r.err.find(hit) + 1), std::string::npos)
        << "the second use found the skull quiet";
    // The ghouls' walks are planned within a time budget, so where they stand in the pictures may
    // differ from run to run; the pictures are for looking at.
    EXPECT_FALSE(kit::file_text(shot("quake.png")).empty());
    EXPECT_FALSE(kit::file_text(shot("quiet.png")).empty());
}

}  // namespace
}  // namespace vr
