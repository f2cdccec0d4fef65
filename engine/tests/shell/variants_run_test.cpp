// The story variants in whole runs of the program: their rows after the bug-fix row, the invasion on a
// copy whose usecode differs, and the entrance switch of the command line, which holds until a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/game_copy.h"
#include "gamedata/folder_copy_source.h"
#include "gamedata/game_folder.h"
#include "samples/sample_game.h"
#include "shell/program_run.h"
#include "world/option_registry.h"
#include "world/world.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

namespace fs = std::filesystem;
namespace s = kit::sample;

// Two pillars added to the start map's floor and the apple taken a little to the east.
const char* const start_map_patch = R"({"groups": [
    {"id": "underworld_entrance", "map": 3,
     "items": [{"shape": 13, "frame": 0, "x": 4396, "y": 4396, "z": 0},
               {"shape": 13, "frame": 0, "x": 4496, "y": 4296, "z": 0}],
     "moves": [{"shape": 24, "frame": 0, "x": 4696, "y": 4396, "z": 0, "to_x": 4746, "to_y": 4396, "to_z": 0}]}]})";
// Must stay the same spot as the first pillar of the patch above, 4396, 4396: pillar_listed
// compares the coordinates exactly.
constexpr std::int32_t pillar_x = s::room_x + 300, pillar_y = s::room_y + 300;

using kit::count_of;

// The rows that follow "Original bug fixes:", as "label value".
std::vector<std::string> rows_after_bug_fixes(World& world, std::size_t count) {
    // Gives fewer than `count` strings when the list ends early, so a caller that indexes the
    // result checks its size first.
    const std::vector<OptionRow> rows = build_option_rows(world);
    auto it = std::find_if(rows.begin(), rows.end(), [](const OptionRow& r) { return r.label == "Original bug fixes:"; });
    std::vector<std::string> out;
    for (++it; it < rows.end() && out.size() < count; ++it) out.push_back(it->label + " " + it->value());
    return out;
}

class VariantsRun : public SampleGameRun {
protected:
    // No --data is passed by base_args, so the patch goes under data/patches of the working
    // folder, which is why the process moves there before a test starts the program.
    VariantsRun() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
        folder.write_text("work/data/patches/map_content.json", start_map_patch);
    }
    // This body runs before the base class is torn down, so the process has already left the
    // test's folder by then. The known tables are static state shared by the tests of this
    // process, so they are reset here too.
    ~VariantsRun() override {
        fs::current_path(saved);
        GameCopy::reset();
    }

    std::vector<std::string> base_args() const {
        return {"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--config",
                (folder.path() / "voren.cfg").string(), "--skip-opening", "--no-video"};
    }
    std::vector<std::string> args(std::vector<std::string> more) const {
        std::vector<std::string> all = base_args();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    // A search near the spot may also find another pillar, such as the patch's second one at 4496,
    // 4296, so a hit counts only at the exact place; no hit gives false.
    static bool pillar_listed(const World& world) {
        const Item* found = world.map.find_shape_near(s::pillar, -1, pillar_x, pillar_y, 0);
        return found && found->x == pillar_x && found->y == pillar_y;
    }

    // Initialised before the constructor's body runs, so it holds the folder from before the move
    // to "work".
    fs::path saved = fs::current_path();
};

TEST_F(VariantsRun, OnAnyCopyTheThreeRowsFollowTheBugFixRow) {
    const std::string shot = (folder.path() / "shot.png").string();
    const RunOutput r = run(args({"--frames", "60", "--screenshot", shot}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("switched off:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("invasion:"), std::string::npos) << r.err;

    // The log of the run shows that nothing was switched off; the rows and the map need a live
    // world, so the game is started a second time inside the test.
    App app;
    ASSERT_FALSE(start(app, args({})));
    World& world = *app.game_mode->world;
    EXPECT_EQ(rows_after_bug_fixes(world, 3),
              (std::vector<std::string>{"v2.12 changes: On", "Undead invasion: On", "Underworld entrance: On"}));
    EXPECT_TRUE(pillar_listed(world));
}

TEST_F(VariantsRun, ACopyWithAChangedClassRunsWithoutTheInvasion) {
    {
        // The copy has to be measured before game_dir is overwritten below: the untouched sample
        // becomes the known one, and the changed files then differ from it. The block closes the
        // folder before the rewrite.
        GameFolder original;
        ASSERT_TRUE(original.open(game_dir));
        GameCopy::use_known_tables(measure_copy(FolderCopySource(original).source()));
    }
    kit::SampleGameDesc changed = kit::sample_game();
    // One class holding a single instruction is enough to make the usecode differ; the rest of the
    // sample stays as it was.
    kit::UsecodeClassDesc extra;
    extra.name = "CHANGED";
    extra.code = {0x50};  // ret
    changed.usecode.classes[100] = std::move(extra);
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(changed), error)) << error;

    const std::string shot = (folder.path() / "shot.png").string();
    const RunOutput r = run(args({"--frames", "60", "--screenshot", shot}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count_of(r.err, "switched off: the Undead invasion (this copy's usecode differs)\n"), 1u) << r.err;

    App app;
    ASSERT_FALSE(start(app, args({})));
    const std::vector<std::string> rows = rows_after_bug_fixes(*app.game_mode->world, 3);
    ASSERT_EQ(rows.size(), 3u);
    // The row reads N/A and not Off: the variant is unavailable on this copy, whatever the
    // setting.
    EXPECT_EQ(rows[1], "Undead invasion: N/A");
}

TEST_F(VariantsRun, TheCommandLineKeepsTheEntranceOffUntilALoad) {
    App app;
    std::string err;
    ASSERT_FALSE(start(app, args({"--underworld-entrance", "off"}), &err)) << err;
    GameMode& game = *app.game_mode;
    World* world = game.world.get();
    EXPECT_FALSE(pillar_listed(*world));
    EXPECT_FALSE(Settings::instance().values.contains("underworld_entrance"));  // for the run only
    EXPECT_EQ(rows_after_bug_fixes(*world, 3).back(), "Underworld entrance: Off");

    testing::internal::CaptureStderr();
    ASSERT_TRUE(game.save_slot(5, "entrance off"));
    ASSERT_TRUE(game.load_slot(5));
    std::string log = testing::internal::GetCapturedStderr();
    // Loading may put another World in place, so the pointer is fetched again before use.
    world = game.world.get();
    // The patch's two pillars count as the 2 items added; its apple is a move and enters neither
    // number. Nothing is removed, since the switch had kept the pillars off the map when the game
    // was saved.
    EXPECT_EQ(count_of(log, "map patch underworld_entrance: 2 items added, 0 removed on map 3\n"), 1u) << log;
    EXPECT_TRUE(pillar_listed(*world));  // the setting (none: on) decides after the load

    // The row takes the patch off the map and stores the setting.
    for (OptionRow& row : build_option_rows(*world)) {
        // If no row matched, `log` would still hold the text of the load and the comparison after
        // the loop would fail, so a missing row can't pass unnoticed.
        if (row.label != "Underworld entrance:") continue;
        testing::internal::CaptureStderr();
        row.change(1);
        log = testing::internal::GetCapturedStderr();
    }
    // An exact comparison, unlike the count after the load: the change may log this one line and
    // nothing else. The 2 removed are the pillars that the load added.
    EXPECT_EQ(log, "map patch underworld_entrance: 0 items added, 2 removed on map 3\n");
    EXPECT_FALSE(pillar_listed(*world));
    EXPECT_EQ(Settings::instance().values["underworld_entrance"], "0");
}

}  // namespace
}  // namespace vr
