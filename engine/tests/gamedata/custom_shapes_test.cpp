/*
 * Runs GameData::load_custom_shapes against a small sample game on disk, checking which shape
 * numbers get installed, how many are counted and which error text is left. The fixture loads the
 * game first, because list entries copy frames, actions and flags from its shapes; the tests then
 * put a shapes.json in place and load it into the same GameData. What one load installs stays for
 * later loads in that test, while every test starts from a fresh fixture. An entry with an
 * unusable number or source is passed over, whereas a malformed list or a value of the wrong type
 * ends the load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_data.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// A shape the game's own files do not have: one 3 × 2 frame with a transparent pixel.
kit::ShapeDesc custom_shape() {
    kit::FrameDesc frame;
    frame.width = 3;
    frame.height = 2;
    frame.x_offset = 1;
    frame.y_offset = 2;
    // Six pixels for 3 × 2; read row by row, the transparent one opens the second row. The test
    // compares size and pixels with these after the load.
    frame.pixels = {17, 18, 19, kit::kTransparent, 200, 201};
    kit::ShapeDesc shape;
    shape.frames.push_back(frame);
    return shape;
}

// The sample game loaded from disk, and a separate engine data folder "shapes" holding the list and
// the shape files it names.
class CustomShapesTest : public testing::Test {
protected:
    void SetUp() override {
        // Reset both before and after a test, so that nothing GameCopy holds statically passes
        // from one test to another.
        GameCopy::reset();
        kit::SampleGameDesc desc = kit::sample_game();
        // A shape whose record the bug fixes correct (they drop `solid` from 459 to 464).
        kit::TypeFlagDesc fixed_by_us;
        // Solid as written but not once corrected, while the weight of 9 stays: together they tell
        // the raw record, the corrected one and an all-zero one apart.
        fixed_by_us.solid = true;
        fixed_by_us.weight = 9;
        desc.type_flags.set(460, fixed_by_us);
        // This local hides the member of the same name, so the `error` the tests look at is still
        // empty when they start.
        std::string error;
        ASSERT_TRUE(kit::write_game_files(game_dir.path(), kit::game_files(desc), error)) << error;
        GameFolder folder;
        ASSERT_TRUE(folder.open(game_dir.path().string()));
        // Keeps the load's stderr text out of the test output. The capture ends before the
        // assertion below, because a failed assertion returns at once and a capture left open
        // would break the next one.
        testing::internal::CaptureStderr();
        const bool loaded = data.load(folder);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << data.error;
        kit::write_shape(data_dir, "shapes/art/custom.shp", custom_shape());
        // Taken before a list is loaded, so that a test can show a failed entry did not grow the
        // table.
        table_size = data.type_flags.size();
    }
    void TearDown() override { GameCopy::reset(); }

    // Replaces the list on disk and loads it into the fixture's data, returning the number of
    // entries installed and leaving the message in `error`. A test that calls it repeatedly must
    // choose its shape numbers knowing that earlier ones are still installed.
    std::int32_t load(const std::string& list) {
        data_dir.write_text("shapes/shapes.json", list);
        return data.load_custom_shapes(shapes_folder(), error);
    }
    std::string shapes_folder() const { return (data_dir.path() / "shapes").string(); }

    kit::TempDir game_dir;
    kit::TempDir data_dir;
    GameData data;
    std::string error;
    std::size_t table_size = 0;
};

TEST_F(CustomShapesTest, InstallsFilesAndCopiesWithTheirActionsAndFlags) {
    // The list also covers what the reader accepts: a // comment, a whole number written as
    // 4000.0, and `true` taken as shape 1. 65535 is the highest number allowed, and the file its
    // entry names does not exist, so it can install only through "frames_from".
    const std::int32_t count = load(R"({
        // engine shapes
        "shapes": [
            {"number": 2048, "file": "art/custom.shp"},
            {"number": 2049, "frames_from": 20, "anim_from": 1, "typeflags_from": 20},
            {"number": 65535, "frames_from": 24, "file": "art/not-there.shp"},
            {"number": 4000.0, "frames_from": true}
        ]})");
    EXPECT_EQ(error, "");
    EXPECT_EQ(count, 4);

    const Shape* own = data.shapes.shape(2048);
    ASSERT_NE(own, nullptr);
    const ShapeFrame* frame = own->frame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 3);
    EXPECT_EQ(frame->height, 2);
    EXPECT_EQ(frame->pixels, custom_shape().frames[0].pixels);

    // Copies hold the game shape's bytes; "frames_from" wins over "file".
    for (auto [n, from] : {std::pair{2049u, 20u}, {65535u, 24u}, {4000u, 1u}}) {
        ASSERT_NE(data.shapes.shape(n), nullptr) << n;
        const auto copy = data.shapes.shape(n)->data();
        const auto game = data.shapes.shape(from)->data();
        // With both end iterators given, the lengths are compared too, so a copy cut short fails.
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), game.begin(), game.end())) << n;
    }

    // The avatar's actions, as their own copy.
    for (std::uint32_t a = 0; a < AnimData::actions_per_shape; ++a) {
        const ActionRecord* source = data.anim.action(1, a);
        const ActionRecord* copy = data.anim.action(2049, a);
        // A slot without an action must be empty in both shapes. This also makes the reads below
        // valid: once the source is known to be there, so is the copy.
        ASSERT_EQ(source == nullptr, copy == nullptr) << a;
        if (!source) continue;
        EXPECT_NE(source, copy);
        EXPECT_EQ(copy->frames_per_dir, source->frames_per_dir);
        EXPECT_EQ(copy->frames.size(), source->frames.size());
    }
    // Without this the loop above would also pass if both shapes had no actions at all. Shape 2048
    // has none because its entry has no "anim_from".
    EXPECT_NE(data.anim.action(2049, 0), nullptr);
    EXPECT_EQ(data.anim.action(2048, 0), nullptr);

    // The crate's record at 2049; the table grew to it with zero records between.
    EXPECT_EQ(data.type_flags.lookup(2049).bytes, data.type_flags.lookup(20).bytes);
    // Shows that the record compared above is not simply zero on both sides.
    EXPECT_TRUE(data.type_flags.lookup(2049).solid());
    // The last record is 2049, so the size is 2049 + 1. Shapes 4000 and 65535 have no
    // "typeflags_from" and do not stretch the table.
    EXPECT_EQ(data.type_flags.size(), 2050u);
    EXPECT_EQ(data.type_flags.lookup(2000).bytes, TypeFlagRecord{}.bytes);
}

TEST_F(CustomShapesTest, NoListOrAnEmptyOneInstallsNothingWithoutError) {
    // Old text must be cleared even when there is no list file. The loader is called directly
    // here, since load() would write one.
    error = "left over";
    EXPECT_EQ(data.load_custom_shapes(shapes_folder(), error), 0);
    EXPECT_EQ(error, "");
    EXPECT_EQ(load(R"({"shapes": []})"), 0);
    EXPECT_EQ(error, "");
    // Values of an object count as entries, in key order.
    EXPECT_EQ(load(R"({"shapes": {"b": {"number": 2051, "frames_from": 21}, "a": {"number": 2050,
                                                                                  "frames_from": 20}}})"),
              2);
    EXPECT_EQ(error, "");
    EXPECT_NE(data.shapes.shape(2050), nullptr);
    EXPECT_NE(data.shapes.shape(2051), nullptr);
}

// One bad entry between two good ones: it is skipped with its reason and the others still install.
TEST_F(CustomShapesTest, BadEntriesAreSkippedWithTheirReason) {
    // Two bytes, fewer than a shape header needs.
    data_dir.write_text("shapes/art/junk.shp", "no");
    std::filesystem::create_directories(data_dir.path() / "shapes/art/folder.shp");
    // Past the size any shape can have; sparse, so it costs no disk.
    std::filesystem::resize_file(data_dir.write_text("shapes/art/huge.shp", ""),
                                 (std::uintmax_t{64} << 20) + 1);
    // This file exists, so the entries that climb out to it are refused for their name and not
    // because nothing is there.
    data_dir.write_text("outside.shp", "");
    const std::string folder = shapes_folder();
    struct Case {
        std::string entry;
        std::string error;
    };
    // The numbers 2047 and 65536 lie just outside the allowed range of 2048 to 65535. A path is
    // judged by where it ends: art/../../ goes down one folder and up two, so it leaves, and
    // backslashes count as separators as well. A "frames_from" of -1 is reported as 4294967295,
    // its value as an unsigned 32-bit number.
    const std::vector<Case> cases = {
        {R"({"number": 2047, "frames_from": 20})", "shape number out of range: 2047"},
        {R"({"number": 65536, "frames_from": 20})", "shape number out of range: 65536"},
        {R"({"number": -1, "frames_from": 20})", "shape number out of range: -1"},
        // 2^32 + 3000 must not wrap onto shape 3000.
        {R"({"number": 4294970296, "frames_from": 20})", "shape number out of range: 4294970296"},
        {R"({"number": 1e300, "frames_from": 20})", "shape number out of range: 1e+300"},
        {R"({"number": 3000, "file": "art/gone.shp"})", "missing " + folder + "/art/gone.shp"},
        {R"({"number": 3000, "file": "art/folder.shp"})", "missing " + folder + "/art/folder.shp"},
        {R"({"number": 3000, "file": "art/junk.shp"})", "art/junk.shp: shape header too short"},
        {R"({"number": 3000, "file": "art/huge.shp"})", "art/huge.shp: file too large for a shape"},
        {R"({"number": 3000, "file": "../outside.shp"})",
         "../outside.shp: file name leaves the shapes folder"},
        {R"({"number": 3000, "file": "art/../../outside.shp"})",
         "art/../../outside.shp: file name leaves the shapes folder"},
        {R"({"number": 3000, "file": "art\\..\\..\\outside.shp"})",
         "art\\..\\..\\outside.shp: file name leaves the shapes folder"},
        {R"({"number": 3000, "file": "/etc/hostname"})", "/etc/hostname: file name leaves the shapes folder"},
        {R"({"number": 2050, "frames_from": 18})", "2050: no shape 18 to copy"},
        {R"({"number": 2050, "frames_from": 100000})", "2050: no shape 100000 to copy"},
        {R"({"number": 2050, "frames_from": -1})", "2050: no shape 4294967295 to copy"},
    };
    for (const Case& c : cases) {
        // The good entries 2100 and 2101 stand on either side, so the count is 2 for every case.
        // From the second case on they are already installed, and installing them again still
        // counts.
        const std::string list = R"({"shapes": [{"number": 2100, "frames_from": 20}, )" + c.entry +
                                 R"(, {"number": 2101, "file": "art/custom.shp"}]})";
        EXPECT_EQ(load(list), 2) << c.entry;
        // The good entry after the bad one does not clear the message.
        EXPECT_EQ(error, c.error) << c.entry;
        // The bad entries use 3000 and 2050, or a number that would wrap onto 3000, so either
        // shape appearing means that one got in.
        EXPECT_EQ(data.shapes.shape(3000), nullptr) << c.entry;
        EXPECT_EQ(data.shapes.shape(2050), nullptr) << c.entry;
    }
}

TEST_F(CustomShapesTest, OnlyTheLastFailureIsReported) {
    // Both numbers are below 2048, so nothing installs and the message for 1 gives way to the one
    // for 2.
    EXPECT_EQ(load(R"({"shapes": [{"number": 1, "frames_from": 20}, {"number": 2, "frames_from": 20}]})"), 0);
    EXPECT_EQ(error, "shape number out of range: 2");
}

// Shapes 1 and 20 do have actions and flags to copy, so only the missing file holds them back. Had
// the flags been copied anyway, the table would have grown to 3001 records.
TEST_F(CustomShapesTest, AFailedInstallCopiesNoActionsOrFlags) {
    EXPECT_EQ(load(R"({"shapes": [{"number": 3000, "file": "art/gone.shp", "anim_from": 1,
                                   "typeflags_from": 20}]})"),
              0);
    EXPECT_EQ(data.anim.action(3000, 0), nullptr);
    EXPECT_EQ(data.type_flags.size(), table_size);
}

TEST_F(CustomShapesTest, TypeFlagsFollowTheLookupRule) {
    ScopedFixSwitches restore;
    data.type_flags.set_fixes_off(false);
    fix_switches().bug_fixes = true;
    // Checks the starting point: the correction has removed `solid` and left the weight, so the
    // copy below can be told from a zero record.
    ASSERT_TRUE(data.type_flags.lookup(460).weight() == 9 && !data.type_flags.lookup(460).solid());
    EXPECT_EQ(load(R"({"shapes": [{"number": 2048, "frames_from": 20, "typeflags_from": 460},
                                  {"number": 3000, "frames_from": 20, "typeflags_from": 60000}]})"),
              2);
    // The corrected record was copied as the new shape's own, so it holds with the fixes off too.
    fix_switches().bug_fixes = false;
    EXPECT_EQ(data.type_flags.lookup(2048).weight(), 9);
    EXPECT_FALSE(data.type_flags.lookup(2048).solid());
    // Past the table: the zero record; every number up to 3000 has a record.
    EXPECT_EQ(data.type_flags.lookup(3000).bytes, TypeFlagRecord{}.bytes);
    EXPECT_EQ(data.type_flags.size(), 3001u);

    // With the fixes off the record as read is copied, into a table that grows under it.
    EXPECT_EQ(load(R"({"shapes": [{"number": 5000, "frames_from": 20, "typeflags_from": 460}]})"), 1);
    // The source is record 460 of the same table, which grows from 3001 to 5001 records during the
    // copy; its value has to survive that growth.
    EXPECT_TRUE(data.type_flags.lookup(5000).solid());
    // The correction covers 459 to 464 and not 5000, so switching the fixes on leaves this copy
    // solid.
    fix_switches().bug_fixes = true;
    EXPECT_TRUE(data.type_flags.lookup(5000).solid());
}

TEST_F(CustomShapesTest, AListThatDoesNotReadEndsTheLoadKeepingEarlierShapes) {
    struct Case {
        std::string list;
        // Only the start is compared, since the JSON library's parse errors go on with details of
        // their own.
        std::string error_start;
        std::int32_t count;
    };
    // The whole text is parsed before anything installs, so the first list gives 0 although its
    // entry for 2048 is complete. Where the text parses but an entry has a missing or mistyped
    // value, the entries before it count and those after it are not reached.
    const std::vector<Case> cases = {
        {R"({"shapes": [{"number": 2048, "frames_from": 20}, )", "shapes.json: [json.exception.parse_error.",
         0},
        {"", "shapes.json: [json.exception.parse_error.", 0},
        {R"({"shape": []})", "shapes.json: shapes: missing", 0},
        {R"([1, 2])", "shapes.json: the value holding shapes: expected an object, found a list", 0},
        {R"({"shapes": 5})", R"(shapes.json: "shapes" is not a list)", 0},
        {R"({"shapes": [{"number": 2048, "frames_from": 20}, {"number": "2049", "frames_from": 20},
                        {"number": 2050, "frames_from": 20}]})",
         "shapes.json: number: expected a shape number, found text", 1},
        {R"({"shapes": [{"number": 2048, "frames_from": 20}, {"number": 2049}]})", "shapes.json: file: missing", 1},
        {R"({"shapes": [{"number": 2048, "frames_from": 20}, {"number": 2049, "file": 7}]})",
         "shapes.json: file: expected text, found a number", 1},
        {R"({"shapes": [{"number": 2048, "frames_from": 20}, [2049]]})",
         "shapes.json: an entry of shapes: expected an object, found a list", 1},
        {R"({"shapes": [{"number": 2048, "frames_from": 20}, {"number": 2049, "frames_from": [20]}]})",
         "shapes.json: frames_from: expected a shape number, found a list", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.list), c.count) << c.list;
        // rfind with position 0 can match only at the very start, so it gives 0 for a message that
        // begins as expected and npos otherwise.
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.list << "\n" << error;
        EXPECT_EQ(data.shapes.shape(2050), nullptr);
        if (c.count == 1) {
            EXPECT_NE(data.shapes.shape(2048), nullptr) << c.list;
        }
    }
}

TEST_F(CustomShapesTest, AnOversizedListIsRefusedUnread) {
    std::filesystem::resize_file(data_dir.write_text("shapes/shapes.json", ""),
                                 (std::uintmax_t{16} << 20) + 1);
    // Called directly, because load() would overwrite the oversized file, which is one byte over
    // 16 MiB. Its content is no JSON either, so a message about size and not about parsing shows
    // that the size is checked first.
    EXPECT_EQ(data.load_custom_shapes(shapes_folder(), error), 0);
    EXPECT_EQ(error, "shapes.json: file too large");
}

}  // namespace
}  // namespace vr
