// The story variants' option rows, and the map patches brought in line with the entrance switch on
// the map in play.
#include "story/variant_options.h"
#include "kit/temporaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/game_world.h"
#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/settings.h"
#include "kit/loaded_sample.h"
#include "story/map_patch_apply.h"
#include "world/item.h"
#include "world/map_patches.h"
#include "world/option_registry.h"
#include "world/stitched_world.h"
#include "world/world.h"
#include "kit/text_counts.h"

namespace vr {
namespace {

namespace s = kit::sample;
namespace fs = std::filesystem;

// Two pillars on the start map's floor and the apple taken a little to the east.
constexpr std::int32_t first_x = s::room_x + 300, first_y = s::room_y + 300;
// With the room corner at 4096, 4096 these work out to 4496, 4296 for the second pillar. They must
// stay equal to the plain numbers in the patch text below, which cannot use the constants.
constexpr std::int32_t second_x = s::room_x + 400, second_y = s::room_y + 200;
constexpr std::int32_t apple_x = s::room_x + 600, apple_y = s::room_y + 300, moved_apple_x = apple_x + 50;
// The apple's move goes from 4696 to 4746, which is apple_x to moved_apple_x. The group id is also
// the name that appears in the log lines the tests compare.
const char* const start_map_patch = R"({"groups": [
    {"id": "underworld_entrance", "map": 3,
     "items": [{"shape": 13, "frame": 0, "x": 4396, "y": 4396, "z": 0},
               {"shape": 13, "frame": 0, "x": 4496, "y": 4296, "z": 0}],
     "moves": [{"shape": 24, "frame": 0, "x": 4696, "y": 4396, "z": 0, "to_x": 4746, "to_y": 4396, "to_z": 0}]}]})";

// The sample game with a corrected body of class 100 that belongs to the v2.12 changes.
constexpr std::uint32_t v212_class = 100;
// The tests tell the corrected body from the original by its size alone, so this must differ from
// the size of class 100 in the sample game.
constexpr std::uint32_t v212_body_size = 200;
// Loaded once, on the first call, and shared by the tests of this file. A failed load is not tried
// again, but the check below runs on each call, so every test that asks for the data reports the
// error. The folder is built before the data and so is removed after it.
const GameData& variant_game() {
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = [] {
        if (!kit::load_kept_game_files(dir, kit::game_files(kit::sample_game()), data)) return false;
        // The bytes are zeros because no test runs the body. It is filed under the v2.12 switch,
        // which is why the bug-fix switch has no say in it.
        data.usecode.set_patched_body(v212_class, std::vector<std::uint8_t>(v212_body_size, 0),
                                      UsecodeFile::switch_v212);
        return true;
    }();
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// Lines of a log that hold `part`.
using kit::count_of;

// A new game of the sample game under the start-map patch, with the switches, settings, patches and
// identification put back afterwards.
class VariantRows : public testing::Test {
protected:
    // The members have already copied the settings and the path when this body clears them. The
    // patches are read before new_game(), because the tests expect them on the map from the start,
    // and the options are registered before any row is built. With an empty store the three
    // variant switches come up On.
    VariantRows() {
        Settings::instance().values.clear();
        Settings::instance().path.clear();
        std::string error;
        EXPECT_TRUE(read_map_patches(start_map_patch, error)) << error;
        World::register_bugfix_option();
        register_variant_options();
        world = new_game();
    }
    // Undoes the global state that a member does not put back by itself: the store, the patch list
    // and the copy identification. A test may therefore change any of these freely.
    ~VariantRows() override {
        Settings::instance().values = m_settings;
        Settings::instance().path = m_path;
        map_patches() = named_spots();
        GameCopy::reset();
    }

    // Settings are loaded before the game starts, so a key that a test stores before calling this
    // decides the switches for the new world. The log is captured and dropped; as googletest
    // allows one stderr capture at a time, the caller must not hold one.
    std::unique_ptr<World> new_game() {
        std::unique_ptr<World> w = build_world(variant_game());
        testing::internal::CaptureStderr();
        w->load_settings();
        w->new_game();
        testing::internal::GetCapturedStderr();
        return w;
    }

    // The row of that label, built now for the world.
    OptionRow row(const std::string& label) {
        // Returns a copy, which stays usable after the temporary list is gone. A missing label
        // fails the test and gives an empty row.
        for (OptionRow& r : build_option_rows(*world))
            if (r.label == label) return r;
        ADD_FAILURE() << "no row " << label;
        return {};
    }
    // One step of the row; what it logged.
    std::string flip(const std::string& label) {
        // The row is built before the capture begins, so the returned text holds only what the
        // change itself logged.
        OptionRow r = row(label);
        testing::internal::CaptureStderr();
        // The row is empty when the label was not found; row() has failed the test by then, and
        // there is nothing to call.
        if (r.change) r.change(1);
        return testing::internal::GetCapturedStderr();
    }
    // Whether an item of the shape is listed at the point of the current map.
    bool listed_at(std::uint16_t shape, std::int32_t x, std::int32_t y) const {
        // The search also accepts an item close to the point, so the exact coordinates are
        // compared afterwards.
        const Item* found = world->map.find_shape_near(shape, -1, x, y, 0);
        return found && found->x == x && found->y == y;
    }
    // Tells one item from several at the same point, which listed_at cannot. It walks just the
    // chunk that holds the point, skips ids without an object, and needs shape, x and y to match
    // exactly; z is ignored.
    std::size_t count_at(std::uint16_t shape, std::int32_t x, std::int32_t y) const {
        std::size_t n = 0;
        for (std::uint16_t id : world->map.chunk(x / CurrentMap::chunk_size, y / CurrentMap::chunk_size)) {
            const Item* item = world->objects.find(id);
            n += item && item->shape == shape && item->x == x && item->y == y ? 1 : 0;
        }
        return n;
    }
    // There must be a pillar near the point, as the result is used without a null check. With two
    // pillars there, the caller cannot choose which one it gets.
    std::uint16_t pillar_at(std::int32_t x, std::int32_t y) const {
        return world->map.find_shape_near(s::pillar, -1, x, y, 0)->objid;
    }
    // Makes map `m` differ from the copy the patches were made for.
    static void map_differs(std::uint32_t m) {
        // All sums are 0 except the fixed one of map m, which is 1, so that this map alone is
        // marked as different. The number must be below 256. The destructor's GameCopy::reset()
        // undoes the identification.
        CopyFingerprint known;
        known.fixed_crc.assign(256, 0);
        known.nonfixed_crc.assign(256, 0);
        known.fixed_crc[m] = 1;
        testing::internal::CaptureStderr();
        GameCopy::identify(CopySource{}, known);
        testing::internal::GetCapturedStderr();
    }

    // Order matters here: these copies are taken before the constructor body runs. Members are
    // destroyed in reverse, so the world goes first and the switches are put back last.
    ScopedFixSwitches m_switches;
    std::map<std::string, std::string> m_settings = Settings::instance().values;
    std::string m_path = Settings::instance().path;
    std::unique_ptr<World> world;
};

TEST_F(VariantRows, ThreeRowsFollowTheBugFixRowAndShowTheirSwitches) {
    std::vector<OptionRow> rows = build_option_rows(*world);
    const auto bug = std::find_if(rows.begin(), rows.end(),
                                  [](const OptionRow& r) { return r.label == "Original bug fixes:"; });
    // The bug-fix row and three rows after it must fit, so that bug[1] to bug[3] can be read
    // below.
    ASSERT_LE(bug + 4, rows.end());
    const char* labels[] = {"v2.12 changes:", "Undead invasion:", "Underworld entrance:"};
    for (int i = 0; i < 3; ++i) {
        const OptionRow& r = bug[i + 1];
        EXPECT_EQ(r.label, labels[i]);
        EXPECT_EQ(r.section, "Game");
        EXPECT_EQ(r.kind, 0);
        EXPECT_TRUE(r.is_available());
        EXPECT_EQ(r.value(), "On") << r.label;
    }
    register_variant_options();  // a second call adds nothing
    EXPECT_EQ(build_option_rows(*world).size(), rows.size());

    // Each flips its own switch and its own key, whatever the step.
    struct Case {
        const char* label;
        bool FixSwitches::*field;
        const char* key;
    };
    // Each case starts On, goes Off and ends On again, so the cases do not affect each other.
    for (const Case& c : {Case{"v2.12 changes:", &FixSwitches::v212, "v212"},
                          Case{"Undead invasion:", &FixSwitches::restore_invasion, "restore_invasion"},
                          Case{"Underworld entrance:", &FixSwitches::underworld_entrance, "underworld_entrance"}}) {
        OptionRow r = row(c.label);
        testing::internal::CaptureStderr();
        // A step of -3 turns the switch Off and the step of 1 below turns it On: the row toggles
        // and ignores the size and sign of the step. Its value is read from the switch when asked,
        // so the same row object shows the change.
        r.change(-3);
        EXPECT_FALSE(fix_switches().*c.field) << c.label;
        EXPECT_EQ(r.value(), "Off");
        EXPECT_EQ(Settings::instance().values[c.key], "0");
        r.change(1);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fix_switches().*c.field) << c.label;
        EXPECT_EQ(Settings::instance().values[c.key], "1");
    }
}

TEST_F(VariantRows, TheEntranceRowTakesThePatchOffTheMapAndBack) {
    ASSERT_TRUE(listed_at(s::pillar, first_x, first_y));
    ASSERT_TRUE(listed_at(s::pillar, second_x, second_y));
    ASSERT_TRUE(listed_at(s::apple, moved_apple_x, apple_y));

    // The counts cover the two pillars only. The apple goes back to its old place as well, but a
    // move is not counted in the line.
    EXPECT_EQ(flip("Underworld entrance:"), "map patch underworld_entrance: 0 items added, 2 removed on map 3\n");
    EXPECT_FALSE(listed_at(s::pillar, first_x, first_y));
    EXPECT_FALSE(listed_at(s::pillar, second_x, second_y));
    EXPECT_TRUE(listed_at(s::apple, apple_x, apple_y));
    testing::internal::CaptureStderr();
    apply_map_patches(*world);  // already in line: nothing to do, nothing said
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(flip("Underworld entrance:"), "map patch underworld_entrance: 2 items added, 0 removed on map 3\n");
    EXPECT_TRUE(listed_at(s::pillar, first_x, first_y));
    EXPECT_TRUE(listed_at(s::pillar, second_x, second_y));
    EXPECT_TRUE(listed_at(s::apple, moved_apple_x, apple_y));
    // Items put back by the switch carry the same origin as the map's own fixed items. That origin
    // is what lets a later switch-off recognise them.
    EXPECT_EQ(world->objects.find(pillar_at(first_x, first_y))->origin, item_origin::fixed_data);
}

TEST_F(VariantRows, APatchItemTakenAwayIsAddedAgainAndADroppedLookAlikeIsNotRemoved) {
    // With the first pillar in the avatar's keeping its spot is empty, while the second still
    // stands, so the run adds one item and not two.
    ASSERT_TRUE(world->move_to_container(pillar_at(first_x, first_y), 1, false, true));
    testing::internal::CaptureStderr();
    apply_map_patches(*world);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "map patch underworld_entrance: 1 items added, 0 removed on map 3\n");
    EXPECT_TRUE(listed_at(s::pillar, first_x, first_y));

    // A pillar made in play at the other spot is the player's, not the patch's.
    const std::uint16_t own = world->create_item(s::pillar, 0);
    // The patch's pillar has to go before the new one arrives; with both on the spot, pillar_at
    // could return the wrong one.
    world->destroy_item(pillar_at(second_x, second_y));
    world->move_item(own, second_x, second_y, 0, false);
    // The one removal is the pillar added again at the first spot. The one at the second spot was
    // made by create_item, lacks the fixed-data origin and stays.
    EXPECT_EQ(flip("Underworld entrance:"), "map patch underworld_entrance: 0 items added, 1 removed on map 3\n");
    EXPECT_NE(world->objects.find(own), nullptr);
    EXPECT_TRUE(listed_at(s::pillar, second_x, second_y));
}

TEST_F(VariantRows, OfTwoLookAlikesOneRunRemovesOrMovesOnlyTheFirst) {
    // This extra pillar has the fixed-data origin, so the patch cannot tell it from its own. The
    // extra apple below is created in play, yet moves do not look at the origin.
    world->map.load_items({{map_item(first_x, first_y, 0, s::pillar, 0), -1}}, item_origin::fixed_data);
    const std::uint16_t second_apple = world->create_item(s::apple, 0);
    world->move_item(second_apple, moved_apple_x, apple_y, 0, false);
    ASSERT_EQ(count_at(s::pillar, first_x, first_y), 2u);
    ASSERT_EQ(count_at(s::apple, moved_apple_x, apple_y), 2u);

    // One pillar is taken from each of the two spots and one apple is moved back, which leaves one
    // look-alike of each kind behind.
    EXPECT_EQ(flip("Underworld entrance:"), "map patch underworld_entrance: 0 items added, 2 removed on map 3\n");
    EXPECT_EQ(count_at(s::pillar, first_x, first_y), 1u);
    EXPECT_EQ(count_at(s::apple, moved_apple_x, apple_y), 1u);
    EXPECT_EQ(count_at(s::apple, apple_x, apple_y), 1u);
    testing::internal::CaptureStderr();
    // The switch is still Off, so another run finds the remaining look-alikes and takes them too:
    // one more pillar removed, and the second apple moved beside the first.
    apply_map_patches(*world);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "map patch underworld_entrance: 0 items added, 1 removed on map 3\n");
    EXPECT_EQ(count_at(s::pillar, first_x, first_y), 0u);
    EXPECT_EQ(count_at(s::apple, apple_x, apple_y), 2u);  // a move of any origin
}

TEST_F(VariantRows, AGameSavedWithTheEntranceLoadsUnderTheSetting) {
    SaveWriter out;
    ASSERT_TRUE(world->save_game(out, "entrance on"));
    const std::vector<std::uint8_t> image = out.take();
    // The save holds the map with the patch on it, while the store now says Off. No
    // load_settings() call follows, so the switch has to have followed the store by the end of the
    // load.
    Settings::instance().values["underworld_entrance"] = "0";
    std::unique_ptr<World> other = build_world(variant_game());
    testing::internal::CaptureStderr();
    SaveReader in(image.data(), image.size());
    ASSERT_TRUE(other->load_game(in));
    const std::string log = testing::internal::GetCapturedStderr();
    // Exactly one such line shows that the patch is taken off once during a load, not once for
    // each step of it.
    EXPECT_EQ(count_of(log, "map patch underworld_entrance: 0 items added, 2 removed on map 3\n"), 1u) << log;
    // listed_at looks at the fixture's world, so the loaded one has to take its place before the
    // checks.
    world = std::move(other);
    EXPECT_FALSE(fix_switches().underworld_entrance);
    EXPECT_FALSE(listed_at(s::pillar, first_x, first_y));
    EXPECT_TRUE(listed_at(s::apple, apple_x, apple_y));
}

TEST_F(VariantRows, APatchForAnotherCopyOfItsMapIsNeitherAppliedNorUndone) {
    map_differs(s::start_map);
    OptionRow r = row("Underworld entrance:");
    testing::internal::CaptureStderr();
    // The notice is logged when the value is asked for, and only the first time: the flip below
    // expects an empty log.
    EXPECT_EQ(r.value(), "N/A");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "switched off: map patch underworld_entrance (map 3 differs in this copy)\n");
    EXPECT_EQ(flip("Underworld entrance:"), "");  // still flips
    EXPECT_FALSE(fix_switches().underworld_entrance);
    EXPECT_EQ(Settings::instance().values["underworld_entrance"], "0");
    EXPECT_TRUE(listed_at(s::pillar, first_x, first_y));  // left as the map was
    EXPECT_TRUE(listed_at(s::apple, moved_apple_x, apple_y));
    EXPECT_EQ(row("v2.12 changes:").value(), "On");
    EXPECT_EQ(row("Undead invasion:").value(), "On");
}

TEST_F(VariantRows, TheEntranceRowShowsTheSwitchWithoutPatches) {
    // With no patch there is no map that could differ, so the row has no reason to show N/A. The
    // switch is set directly, past the row, and the row still shows it.
    map_patches().clear();
    fix_switches().underworld_entrance = false;
    EXPECT_EQ(row("Underworld entrance:").value(), "Off");
}

TEST_F(VariantRows, TheStitchedWorldBuildsAPatchedMapAgain) {
    constexpr std::uint32_t other_map = 7;
    std::string error;
    // Reading replaces the patch list. If the start map's group were still in it, the flip below
    // would log two removals on map 3.
    ASSERT_TRUE(read_map_patches(R"({"groups": [{"id": "underworld_entrance", "map": 7,
        "items": [{"shape": 13, "frame": 0, "x": 1000, "y": 1000, "z": 0}]}]})",
                                 error))
        << error;
    world->stitch.stitched = std::make_unique<StitchedWorld>(variant_game());
    auto patch_items = [&] {
        // Chunks are 512 units wide and 64 to a row, so the point 1000, 1000 lies in chunk 1, 1,
        // at index 1 * 64 + 1 = 65.
        const auto& chunk = world->stitch.stitched->chunk_items(other_map)[(1000 / 512) * 64 + 1000 / 512];
        return std::count_if(chunk.begin(), chunk.end(), [](const MapRecord& r) { return r.shape == s::pillar; });
    };
    // Asking here also makes the stitched world build map 7, so the flip has built data to drop.
    // The next question builds it again under the new switch.
    ASSERT_EQ(patch_items(), 1);
    // A patch of another map only drops that map's data, and says nothing.
    EXPECT_EQ(flip("Underworld entrance:"), "");
    EXPECT_EQ(patch_items(), 0);
    EXPECT_TRUE(listed_at(s::pillar, first_x, first_y));  // the start map's own items stay

    // A patch whose map differs in this copy leaves the built data as it is.
    fix_switches().underworld_entrance = true;
    apply_map_patches(*world);
    ASSERT_EQ(patch_items(), 1);
    // Called before the capture below, because map_differs makes a capture of its own.
    map_differs(other_map);
    testing::internal::CaptureStderr();
    fix_switches().underworld_entrance = false;
    apply_map_patches(*world);
    testing::internal::GetCapturedStderr();
    // Had the data been dropped, it would have been built again with the switch Off and the count
    // would be 0.
    EXPECT_EQ(patch_items(), 1);
}

TEST_F(VariantRows, TheV212RowChoosesTheBodyOfItsClassesAtTheNextLookup) {
    // Stored before new_game(), which reads it, so the world starts with the original body. The
    // flips then go On, Off and On.
    Settings::instance().values["v212"] = "0";
    world = new_game();
    // The usecode belongs to the shared game data and is never reloaded here. The size changes
    // because the lookup checks the switch on each call.
    const UsecodeFile& usecode = variant_game().usecode;
    EXPECT_NE(usecode.class_body_size(v212_class), v212_body_size);
    flip("v2.12 changes:");
    EXPECT_EQ(usecode.class_body_size(v212_class), v212_body_size);
    flip("v2.12 changes:");
    EXPECT_NE(usecode.class_body_size(v212_class), v212_body_size);
    fix_switches().bug_fixes = false;  // not the switch of these bodies
    flip("v2.12 changes:");
    EXPECT_EQ(usecode.class_body_size(v212_class), v212_body_size);
}

TEST_F(VariantRows, TheInvasionRowShowsNotAvailableOnAChangedUsecodeFileAndStillFlips) {
    CopyFingerprint known;
    // A sum that the empty source cannot match marks the usecode file as changed. The row then
    // shows N/A whichever way the switch stands, though the switch itself goes from On to Off.
    known.files = {{"USECODE/EUSECODE.FLX", "0000"}};
    testing::internal::CaptureStderr();
    GameCopy::identify(CopySource{}, known);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(row("Undead invasion:").value(), "N/A");
    flip("Undead invasion:");
    EXPECT_FALSE(fix_switches().restore_invasion);
    EXPECT_EQ(row("Undead invasion:").value(), "N/A");
}

TEST_F(VariantRows, SwitchingTheInvasionOffEndsIt) {
    // The global and the quake are set by hand to look like an invasion under way. Switching Off
    // has to clear both, while switching On again logs nothing.
    world->usecode.set_globals(58, 1, 1);
    world->quake_strength = 2;
    world->quake_countdown = 30;
    EXPECT_EQ(flip("Undead invasion:"), "invasion: option switched Off, G[58:1] cleared\n");
    EXPECT_EQ(world->quake_strength, 0);
    EXPECT_EQ(world->usecode.get_globals(58, 1), 0u);
    EXPECT_EQ(flip("Undead invasion:"), "");  // on again: nothing to undo
}

// A settings file that cannot be written: the row still flips for the run, and the log names the file.
TEST_F(VariantRows, AFailedSaveIsLoggedAndTheSwitchStaysChanged) {
    kit::TempDir dir;
    // A plain file stands where the path needs a folder, so making the folder fails with the
    // system's "Not a directory".
    dir.write_text("in_the_way", "a file where the settings folder should be");
    const std::string path = (dir.path() / "in_the_way" / "voren.cfg").string();
    Settings::instance().path = path;
    // Each label is flipped once from On, so each row must read Off after its failed save, and
    // each flip must log the failure exactly once.
    for (const char* label : {"v2.12 changes:", "Undead invasion:", "Underworld entrance:", "Original bug fixes:"}) {
        const std::string log = flip(label);
        EXPECT_EQ(count_of(log, "settings: Could not save " + path + ": cannot make folder " +
                                    (dir.path() / "in_the_way").string() + ": Not a directory\n"),
                  1u)
            << label << ": " << log;
        EXPECT_EQ(row(label).value(), "Off") << label;
    }
    EXPECT_FALSE(kit::has_temporary_of(path));
}

}  // namespace
}  // namespace vr
