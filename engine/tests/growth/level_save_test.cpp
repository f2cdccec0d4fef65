/*
 * Pins down the byte layout of the levels section and how loading treats good, damaged and older
 * data. Expected sections are built by hand with head and put_u32 and compared with what
 * Leveling::save writes, then byte images are fed to load_state in a second world. The last test
 * goes through the World's own save and load, to show that a bad section fails the whole load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "growth/leveling.h"
#include "level_fixture.h"

namespace vr {
namespace {

using kit::LevelWorld;
using Bytes = std::vector<std::uint8_t>;

// Runs save alone into a fresh writer, so offsets count from the section's own tag.
Bytes section_of(const Leveling& l) {
    SaveWriter out;
    l.save(out);
    return out.bytes();
}

// Low byte first: 513 becomes 01 02 00 00.
void put_u32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The section's head: tag, running, pending points, and the record count.
Bytes head(std::uint8_t running, std::uint32_t points, std::uint32_t records) {
    // That makes 4 + 1 + 4 + 4 = 13 bytes, with the points at offset 5 and the record count at
    // offset 9.
    Bytes b = {'L', 'V', 'L', '1', running};
    put_u32(b, points);
    put_u32(b, records);
    return b;
}

TEST(LevelSave, AGameWithoutLevelsWritesSeventeenBytes) {
    LevelWorld g;
    // The fixture has already started levelling, so it takes a second start with the option off to
    // get a game without levels.
    g.l.enabled = false;
    g.l.start();
    Bytes want = head(0, 0, 0);
    // The count of paid steps closes the section: 13 + 4 = 17 bytes, with no growth or magic block
    // after it.
    put_u32(want, 0);
    EXPECT_EQ(section_of(g.l), want);
    EXPECT_EQ(want.size(), 17u);
}

TEST(LevelSave, RoundTripAndLevelsHeldInRange) {
    LevelWorld g;
    g.l.pending_points = 2;
    // Levels 12 and 0 lie outside the range of 1 to 8. Saving writes them as they are; it is
    // loading that brings them into range.
    g.l.records[1] = {3, 250, false};
    g.l.records[20] = {12, 7000, true};
    g.l.records[21] = {0, 0, false};
    g.l.paid_steps = {"s1", "b"};
    const Bytes bytes = section_of(g.l);
    Bytes want = head(1, 2, 3);
    for (const auto& [id, level, xp, kept] :
         std::vector<std::tuple<std::uint16_t, std::uint32_t, std::uint32_t, std::uint8_t>>{
             {1, 3, 250, 0}, {20, 12, 7000, 1}, {21, 0, 0, 0}}) {
        // A record takes 11 bytes: id (2), level (4), XP (4) and the kept flag (1). The ids here
        // are below 256, so the high byte is 0.
        want.push_back(static_cast<std::uint8_t>(id));
        want.push_back(0);
        put_u32(want, level);
        put_u32(want, xp);
        want.push_back(kept);
    }
    put_u32(want, 2);
    // Paid steps are kept in a set and so come out sorted, "b" before "s1", whatever order they
    // were given in.
    for (const std::string s : {"b", "s1"}) {
        put_u32(want, static_cast<std::uint32_t>(s.size()));
        want.insert(want.end(), s.begin(), s.end());
    }
    // A running game carries stat growth's block, then companion magic's.
    SaveWriter growth;
    // These two blocks come from their own writers, so the comparison checks their place and order
    // in the section, not their content.
    g.l.growth.save(growth);
    g.l.magic->save(growth);
    want.insert(want.end(), growth.bytes().begin(), growth.bytes().end());
    EXPECT_EQ(bytes, want);

    Bytes with_next = bytes;
    with_next.insert(with_next.end(), {'N', 'E', 'X', 'T'});
    LevelWorld h;
    SaveReader in(with_next);
    ASSERT_TRUE(h.l.load_state(in));
    EXPECT_TRUE(h.l.started);
    EXPECT_EQ(h.l.pending_points, 2);
    EXPECT_EQ(h.l.level_of(1), 3);
    EXPECT_EQ(h.l.level_of(20), 8) << "level 12 loads as 8";
    EXPECT_EQ(h.l.level_of(21), 1) << "level 0 loads as 1";
    EXPECT_TRUE(h.l.records.at(20).stats_kept);
    EXPECT_EQ(h.l.paid_steps, (std::set<std::string>{"b", "s1"}));
    EXPECT_TRUE(in.peek_tag("NEXT")) << "bytes after the steps are left for the next reader";
}

// The writer never passes 512 records or 4096 steps; a larger count is damage, and reading on would
// take the rest of the image for the fields that follow.
TEST(LevelSave, DamagedSectionsFail) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes too_many_records = head(1, 0, 513);
    // The 513 records are really there, 11 bytes each, so it is the count that must be refused and
    // not a lack of data.
    for (int i = 0; i < 513; ++i) too_many_records.insert(too_many_records.end(), 11, 0);
    put_u32(too_many_records, 0);
    Bytes too_many_steps = head(1, 0, 0);
    put_u32(too_many_steps, 4097);
    Bytes with_block = head(1, 0, 0);
    put_u32(with_block, 0);
    with_block.insert(with_block.end(), {'L', 'V', 'L', '4', 0});
    Bytes cut = head(1, 0, 1);
    // Three of a record's 11 bytes: the id and the first byte of the level.
    cut.insert(cut.end(), {1, 0, 2});
    const std::vector<Case> cases = {
        {"513 records", too_many_records},
        {"4097 steps", too_many_steps},
        {"cut in a record", cut},
        {"a stat growth block of an unknown version", with_block},
        {"wrong tag", {'L', 'V', 'L', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"short tag", {'L', 'V'}},
    };
    for (const Case& c : cases) {
        LevelWorld g;
        SaveReader in(c.bytes);
        EXPECT_FALSE(g.l.load_state(in)) << c.name;
    }
}

TEST(LevelSave, OlderImagesWithBareTagsLoadAsNoLevels) {
    LevelWorld g;
    // Each tag is followed at once by the next, so an 'L' stands where the running flag would be.
    // All three must be consumed for the reader to end up at "END.".
    const Bytes bare = {'L', 'V', 'L', '1', 'L', 'V', 'L', '4', 'L', 'V', 'L', '5', 'E', 'N', 'D', '.'};
    SaveReader in(bare);
    ASSERT_TRUE(g.l.load_state(in));
    EXPECT_FALSE(g.l.started);
    // The fixture's start had given the Avatar a record; loading replaces the state instead of
    // adding to it.
    EXPECT_TRUE(g.l.records.empty());
    EXPECT_TRUE(in.peek_tag("END."));
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

// A whole save image whose levels section claims 513 records fails its load at that section.
TEST(LevelSave, TheWorldsLoadFailsAtADamagedSection) {
    kit::LevelWorld g;
    g.l.records[2] = {2, 100, false};
    SaveWriter out;
    ASSERT_TRUE(g.w.save_game(out, "levels"));
    std::vector<std::uint8_t> image = out.bytes();
    const std::string text(image.begin(), image.end());
    const std::size_t at = text.rfind("LVL1");
    ASSERT_NE(at, std::string::npos);
    // Offset 9 skips the tag (4), the running flag (1) and the pending points (4).
    EXPECT_EQ(image[at + 9], 2) << "two records: the Avatar's and id 2";
    // The count is stored low byte first: 0x01 + 0x02 x 256.
    image[at + 9] = 0x01;
    image[at + 10] = 0x02;  // 513
    kit::LevelWorld target;
    SaveReader in(image);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(target.w.load_game(in));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("load: bad data in section levels"), std::string::npos);
}

}  // namespace
}  // namespace vr
