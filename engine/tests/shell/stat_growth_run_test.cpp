// Stat growth in a whole run: an ordeal around the Avatar's start pays once, a tome on the floor is
// read with a double click and then found spent, an elixir is drunk, and a save keeps what grew.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "growth/leveling.h"
#include "kit/golden.h"
#include "samples/sample_art.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"
#include "world/actor.h"
#include "world/world.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// The fixture puts its own drawings into the sample game under these numbers: two small item
// shapes and one panel for the book.
constexpr std::uint16_t kTomeShape = 288, kElixirShape = 766, kBookGump = 6;
// Where the tome and the elixir lie on the screen of a new game, both within the Avatar's reach.
constexpr const char* kTomeOnScreen = "131,112";
// Both click points depend on the x and y in the stat_growth.json written below. If an item is
// moved there, its point here has to be found anew.
constexpr const char* kElixirOnScreen = "146,101";

using kit::count_of;

// Builds a sample game that has art for the tome, the elixir and the book, and a work folder whose
// data files define one ordeal, one tome and one elixir. The tests play scripted input against it
// and keep their saves and pictures in the same temporary folder.
class StatGrowthRun : public SampleGameRun {
protected:
    StatGrowthRun() {
        kit::SampleGameDesc desc = kit::sample_game();
        const std::map<char, std::uint8_t> legend = {{'k', kit::colour(kit::Ramp::system, 2)},
                                                     {'r', kit::colour(kit::Ramp::red, 8)},
                                                     {'g', kit::colour(kit::Ramp::gold, 13)},
                                                     {'p', kit::colour(kit::Ramp::purple, 11)},
                                                     {'w', kit::colour(kit::Ramp::system, 15)}};
        const std::vector<std::string> tome = {".kkkkkk.", "krrrrrrk", "krgrrgrk", "krrrrrrk", "kwwwwwwk",
                                               ".kkkkkk."};
        const std::vector<std::string> elixir = {"..kk..", "..ww..", ".kppk.", "kpwppk", "kppppk", ".kkkk."};
        // The frame's origin is set at half the width and three rows below the drawing. Both
        // drawings have six rows, so the 8 wide tome gets (4, 9) and the 6 wide elixir (3, 9).
        auto item = [&](const std::vector<std::string>& rows) {
            kit::ShapeDesc s;
            s.frames.push_back(kit::art_frame(rows, legend, static_cast<std::int32_t>(rows[0].size()) / 2,
                                              static_cast<std::int32_t>(rows.size()) + 3));
            return s;
        };
        desc.shapes.set(kTomeShape, item(tome));
        desc.shapes.set(kElixirShape, item(elixir));
        kit::TypeFlagDesc small;
        small.footprint_x = small.footprint_y = small.footprint_z = 1;
        small.weight = small.volume = 1;
        desc.type_flags.set(kTomeShape, small);
        desc.type_flags.set(kElixirShape, small);
        kit::ShapeDesc book;
        book.frames.push_back(kit::panel_frame(300, 150, kit::Ramp::leather));
        desc.gumps.set(kBookGump, book);
        std::string error;
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;

        fs::create_directories(folder.path() / "work");
        // The run finds data/ through the current folder, so this change must come before a test
        // starts the game.
        fs::current_path(folder.path() / "work");
        // Both files hold an empty object, so they bring no entries of their own into these runs.
        folder.write_text("work/data/monster_levels.json", "{}");
        folder.write_text("work/data/quest_xp.json", "{}");
        // The box is one corner and then the opposite one: x 4400 to 4560, y 4480 to 4620, z 0 to
        // 40. The Avatar begins with an INT of 10, which just meets min_int, so raising that value
        // would leave the tome unread. The text contains a comment line, which the loader has to
        // accept.
        folder.write_text("work/data/stat_growth.json", R"({
            // The Avatar starts inside the ordeal's box.
            "ordeals": [{"id": "balance", "name": "the Ordeal of Balance", "stat": "dex", "gain": 2, "map": 3,
                         "box": [4400, 4480, 0, 4560, 4620, 40]}],
            "words": {"tome_read": "The words of {thing} settle in your mind.",
                      "tome_spent": "You have learnt all that {thing} can teach."},
            "tomes": {"min_int": 10,
                      "items": [{"id": "lore", "name": "the Book of Lore", "map": 3, "x": 4420, "y": 4600,
                                 "text": "Of the lands and the stars above them."}]},
            "elixirs": {"items": [{"id": "might", "name": "the Draught of Might", "stat": "str", "map": 3,
                                   "x": 4400, "y": 4520}]}
        })");
    }
    // This runs before the base class's members are destroyed, so the process has left the work
    // folder by the time the temporary folder goes.
    ~StatGrowthRun() override { fs::current_path(saved); }

    std::string saves() const { return (folder.path() / "saves").string(); }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }

    // A double click at a screen point from frame `f` on.
    static std::string double_click(std::int32_t f, const char* at) {
        // The events take five frames, f to f+4: for 22 the move comes at 22, the presses at 23
        // and 25, the releases at 24 and 26. The closing semicolon lets the next piece of a script
        // be appended directly.
        return std::to_string(f) + ":move:" + at + ";" + std::to_string(f + 1) + ":ldown;" + std::to_string(f + 2) +
               ":lup;" + std::to_string(f + 3) + ":ldown;" + std::to_string(f + 4) + ":lup;";
    }

    // Initialised before the constructor's body runs, so it holds the folder from before the
    // change to work.
    fs::path saved = fs::current_path();
};

TEST_F(StatGrowthRun, AnOrdealATomeAndAnElixirGrowTheAvatarAndASaveKeepsIt) {
    // The frames leave room for each action to finish: the ordeal is pictured at 20 before any
    // click, the tome is clicked from 22 and its book closed at 34, clicked again from 38 and
    // closed at 50, and the elixir is clicked from 54. The save into slot 5 at 70 comes after all
    // three, and the run ends at 72 frames.
    const std::string script = "20:shot:" + shot("ordeal.png") + ";" + double_click(22, kTomeOnScreen) + "32:shot:" +
                               shot("tome.png") + ";34:key:esc;35:keyup:esc;" + double_click(38, kTomeOnScreen) +
                               "48:shot:" + shot("spent.png") + ";50:key:esc;51:keyup:esc;" +
                               double_click(54, kElixirOnScreen) + "64:shot:" + shot("elixir.png") +
                               ";70:save:5,Grown";
    App app;
    std::string err;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--saves", saves(), "--skip-opening", "--play", script, "--frames",
                             "72", "--screenshot", shot("end.png")},
                       &err))
        << err;
    World& world = *app.game_mode->world;
    // The reference follows the live Avatar through the run, while the three numbers below are
    // copies from before the first frame. The later checks compare the two.
    const Actor& avatar = *world.objects.avatar_item()->as_actor();
    const std::int32_t str = avatar.strength, dex = avatar.dexterity, intelligence = avatar.intelligence;
    testing::internal::CaptureStderr();
    run_main_loop(app);
    err += testing::internal::GetCapturedStderr();
    ASSERT_EQ(app.exit_code, 0) << err;

    EXPECT_TRUE(has_line(err, "stat growth: lore placed on map 3 at (4420, 4600, 0)")) << err;
    EXPECT_TRUE(has_line(err, "stat growth: might placed on map 3 at (4400, 4520, 0)")) << err;
    EXPECT_EQ(dex, 10);
    EXPECT_EQ(count_of(err, "stat growth: Avatar's DEX rises to 12 (the Ordeal of Balance).\n"), 1u) << err;
    // The count above looks for the exact line. This one also catches a second rise with another
    // value, such as one to 14.
    EXPECT_EQ(count_of(err, "DEX rises"), 1u) << "the Avatar stays in the box and is paid once";
    // The JSON names a gain only for the ordeal. The 2 for the tome and the 1 for the elixir are
    // what the engine uses when none is given.
    EXPECT_TRUE(has_line(err, "stat growth: Avatar's INT rises to " + std::to_string(intelligence + 2) +
                                  " (the Book of Lore).")) << err;
    EXPECT_TRUE(has_line(err, "stat growth: Avatar's STR rises to " + std::to_string(str + 1) +
                                  " (the Draught of Might).")) << err;
    EXPECT_EQ(avatar.dexterity, 12);
    EXPECT_EQ(avatar.intelligence, intelligence + 2);
    EXPECT_EQ(avatar.strength, str + 1);
    kit::expect_golden(shot("ordeal.png"), "stat_growth_ordeal");
    kit::expect_golden(shot("tome.png"), "stat_growth_tome_read");
    kit::expect_golden(shot("spent.png"), "stat_growth_tome_spent");
    kit::expect_golden(shot("elixir.png"), "stat_growth_elixir");

    // Loaded again, the ordeal stays paid, the tome stays spent and placed items are not placed anew.
    const RunOutput again = run({"--game", game_dir, "--saves", saves(), "--load", "5", "--play",
                                 double_click(10, kTomeOnScreen), "--frames", "40", "--screenshot",
                                 shot("again.png")});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err.find("rises to"), std::string::npos) << again.err;
    EXPECT_EQ(again.err.find("placed on map"), std::string::npos) << again.err;
}

TEST_F(StatGrowthRun, TheSaveKeepsTheGrownStats) {
    // Only the tome is used here. The book is closed at 30 and 31, well before the save into slot
    // 6 at frame 40.
    const std::string script = double_click(22, kTomeOnScreen) + "30:key:esc;31:keyup:esc;40:save:6,Read";
    const RunOutput first = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--play", script,
                                 "--frames", "42", "--screenshot", shot("first.png")});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    ASSERT_TRUE(has_line(first.err, "stat growth: Avatar's DEX rises to 12 (the Ordeal of Balance).")) << first.err;

    App app;
    std::string err;
    ASSERT_FALSE(start(app, {"--game", game_dir, "--saves", saves(), "--load", "6", "--frames", "20", "--screenshot",
                             shot("loaded.png")},
                       &err))
        << err;
    const Actor& avatar = *app.game_mode->world->objects.avatar_item()->as_actor();
    // Checked before the main loop runs, so the values come from the save and cannot have been
    // earned again in a frame. Both are 10 at the start plus a gain of 2.
    EXPECT_EQ(avatar.dexterity, 12) << err;
    EXPECT_EQ(avatar.intelligence, 12) << err;
    testing::internal::CaptureStderr();
    run_main_loop(app);
    err += testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("rises to"), std::string::npos) << err;

    // The slot's image holds the stat growth block inside the levels section.
    const std::string image = kit::file_text((fs::path(saves()) / "voren_006.sav").string());
    const std::size_t levels = image.find("LVL1"), growth = image.find("LVL4");
    ASSERT_NE(levels, std::string::npos);
    EXPECT_NE(growth, std::string::npos);
    // The order matters as well as the presence: the growth block's tag has to come after the tag
    // that opens the levels.
    EXPECT_GT(growth, levels);

    // A game saved without levelling and loaded with it takes its level from the story so far.
    const RunOutput off = run({"--game", game_dir, "--saves", saves(), "--skip-opening", "--leveling", "off",
                               "--play", "5:save:7,Plain", "--frames", "8", "--screenshot", shot("off.png")});
    ASSERT_EQ(off.exit_code, 0) << off.err;
    const RunOutput on = run({"--game", game_dir, "--saves", saves(), "--load", "7", "--frames", "4",
                              "--screenshot", shot("on.png")});
    ASSERT_EQ(on.exit_code, 0) << on.err;
    EXPECT_TRUE(has_line(on.err, "leveling: an older game: level 1 from the story so far, stats kept")) << on.err;
}

}  // namespace
}  // namespace vr
