/*
 * Builds small game folders in a temporary directory, opens them with GameFolder and checks what
 * FolderCopySource hands to GameCopy. The expected fingerprint is measured from the same folder,
 * so a match does not depend on the shipped tables. GameCopy keeps its state in static members, so
 * the fixture resets it around each test.
 */
#include "gamedata/folder_copy_source.h"

#include <gtest/gtest.h>

#include "data/compat.h"
#include "gamedata/game_copy.h"
#include "samples/byte_writer.h"
#include "samples/flex_writer.h"

namespace vr {
namespace {

kit::Bytes text_bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A small game folder on disk: the 14 known files, three of them Flex archives, in mixed case.
void write_game(const kit::TempDir& dir) {
    for (const KnownFile& f : kV210Files) dir.write(f.path, text_bytes(std::string("bytes of ") + f.path));
    kit::FlexDesc usecode;
    // Class n sits in entry n + 2: these are class 0 and class 2, and entry 3 stays unset so that
    // class 1 has no bytes.
    usecode.set(0, text_bytes("tables")).set(2, text_bytes("class 0")).set(4, text_bytes("class 2"));
    // The loop above wrote USECODE in capitals; on a case-sensitive file system it would otherwise
    // stay beside the lower-case archive written next.
    std::filesystem::remove_all(dir.path() / "USECODE");
    kit::write_flex(dir, "usecode/eusecode.flx", usecode);
    kit::FlexDesc fixed;
    fixed.set(0, text_bytes("map 0")).set(7, text_bytes("map 7"));
    kit::write_flex(dir, "STATIC/FIXED.DAT", fixed);
    kit::FlexDesc nonfixed;
    nonfixed.set(1, text_bytes("items 1"));
    kit::write_flex(dir, "GAMEDAT/NONFIXED.DAT", nonfixed);
}

// SAVEGAME/U8SAVE.000 holding the folder's three GAMEDAT files as they are now.
void write_start_save(const kit::TempDir& dir) {
    kit::ByteWriter save;
    // 23 text bytes and a zero, then the count of records, which must equal the number of names in
    // the loop below.
    save.text("Ultima 8 SaveGame File.").u8(0).u16(3);
    for (const char* name : {"NONFIXED.DAT", "ITEMCACH.DAT", "NPCDATA.DAT"}) {
        auto data = kit::read_file(dir.path() / "GAMEDAT" / name);
        // A record is name length, name, data length, data; "NONFIXED.DAT" is written as 12 with
        // no terminator.
        save.u32(static_cast<std::uint32_t>(std::string(name).size())).text(name);
        save.u32(static_cast<std::uint32_t>(data.size())).bytes(data);
    }
    dir.write("SAVEGAME/U8SAVE.000", save.take());
}

class FolderCopySourceTest : public testing::Test {
protected:
    void SetUp() override { GameCopy::reset(); }
    void TearDown() override { GameCopy::reset(); }
};

TEST_F(FolderCopySourceTest, AFolderMatchesTheTablesMadeFromIt) {
    kit::TempDir dir;
    write_game(dir);
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    FolderCopySource copy(folder);
    const CopyFingerprint known = measure_copy(copy.source());
    EXPECT_NE(known.class_crc[0], 0u);
    EXPECT_EQ(known.class_crc[1], 0u);
    EXPECT_NE(known.fixed_crc[7], 0u);
    EXPECT_NE(known.nonfixed_crc[1], 0u);

    testing::internal::CaptureStderr();
    GameCopy::identify(copy.source(), known);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "game copy: English v2.10\n");

    // The same folder against the shipped stand-in tables.
    GameCopy::reset();
    testing::internal::CaptureStderr();
    // Without a second argument the built-in tables are used. Just the start of the line is
    // compared, because what follows depends on those tables.
    GameCopy::identify(copy.source());
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("game copy: unknown version: running anyway; ", 0),
              0u);
}

TEST_F(FolderCopySourceTest, AGamePlayedInTheFolderDoesNotMakeTheCopyUnknown) {
    kit::TempDir dir;
    write_game(dir);
    write_start_save(dir);
    CopyFingerprint known;
    {
        GameFolder fresh;
        ASSERT_TRUE(fresh.open(dir.path().string()));
        // Measured before GAMEDAT is overwritten below, since the new game's data is what must
        // still match afterwards.
        known = measure_copy(FolderCopySource(fresh).source());
    }
    // The DOS game wrote its own GAMEDAT; new games still start from the save's copies.
    dir.write("GAMEDAT/NPCDATA.DAT", text_bytes("a game in progress"));
    dir.write("GAMEDAT/NONFIXED.DAT", text_bytes("not even a Flex"));
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    ASSERT_TRUE(folder.gamedat_differs);
    FolderCopySource copy(folder);
    testing::internal::CaptureStderr();
    GameCopy::identify(copy.source(), known);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "game copy: English v2.10; new games start from SAVEGAME/U8SAVE.000 (GAMEDAT/ holds a game "
              "played in the DOS original, left alone)\n");
    // The folder's NONFIXED.DAT is no longer a Flex, so this match can come only from the save's
    // copy.
    EXPECT_TRUE(GameCopy::nonfixed_map_unchanged(1));
}

TEST_F(FolderCopySourceTest, MissingArchivesHaveNoEntries) {
    kit::TempDir dir;
    dir.write_text("STATIC/FIXED.DAT", "too short for a Flex");
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    const CopyFingerprint measured = measure_copy(FolderCopySource(folder).source());
    // The one file present has a digest even though it does not parse as an archive; its map
    // checksums below stay 0.
    for (const auto& file : measured.files) EXPECT_EQ(file.sha1.empty(), file.path != "STATIC/FIXED.DAT");
    EXPECT_EQ(measured.class_crc, std::vector<std::uint32_t>(kKnownClassCount, 0));
    EXPECT_EQ(measured.fixed_crc, std::vector<std::uint32_t>(kKnownMapCount, 0));
}

}  // namespace
}  // namespace vr
