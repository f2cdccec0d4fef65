/*
 * Checks how GameCopy judges a copy of the game held in memory: which files, usecode classes and
 * maps count as changed, what it logs and which digests it keeps. The usual path is to take a
 * fingerprint of a FakeCopy with measure_copy, alter the copy, call identify with that fingerprint
 * and then query the static GameCopy functions. File bytes and archive entries are separate in
 * FakeCopy, so a test can change one without the other. The functions in a CopySource refer back
 * to its FakeCopy, which must therefore outlive it.
 */
#include "gamedata/game_copy.h"

#include <gtest/gtest.h>

#include <map>

#include "data/compat.h"
#include "gamedata/checksums.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text_bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A small copy held in memory: the 14 known files and a few archive entries.
struct FakeCopy {
    std::string root = "/games/u8";
    std::map<std::string, Bytes> files;
    // Entries 0 and 1 are not classes; class n is entry n + 2. The empty entry 4 is class 2, and
    // "class 3" is entry 5.
    std::vector<Bytes> usecode = {
        text_bytes("tables"), text_bytes("more"), text_bytes("class 0"), text_bytes("class 1"), {},
        text_bytes("class 3")};
    // In both map archives the entry number is the map number, so map 2 has no fixed items and map
    // 1 no nonfixed ones.
    std::vector<Bytes> fixed = {text_bytes("map 0"), text_bytes("map 1"), {}, text_bytes("map 3")};
    std::vector<Bytes> nonfixed = {text_bytes("items 0"), {}, text_bytes("items 2")};
    std::string usecode_path;
    bool start_save = false, gamedat_differs = false;

    FakeCopy() {
        // The path is part of the contents, so files with different paths have different digests.
        for (const KnownFile& f : kV210Files) files[f.path] = text_bytes(std::string("bytes of ") + f.path);
    }

    // The returned function holds a reference to the list, so later edits to the list are seen,
    // and the list must live as long as the function. A number past the end gives an empty span,
    // just as an empty entry does.
    static std::function<std::span<const std::uint8_t>(std::uint32_t)> entries(
        const std::vector<Bytes>& list) {
        return [&list](std::uint32_t n) {
            return n < list.size() ? std::span<const std::uint8_t>(list[n]) : std::span<const std::uint8_t>();
        };
    }

    CopySource source() const {
        CopySource s;
        s.root = root;
        s.read = [this](const std::string& path, Bytes& out) {
            // Cleared first, so that a failed read leaves no bytes of an earlier file in the
            // caller's buffer.
            out.clear();
            auto found = files.find(path);
            if (found == files.end()) return false;
            out = found->second;
            return true;
        };
        s.usecode_path = usecode_path;
        s.usecode_entry = entries(usecode);
        s.fixed_entry = entries(fixed);
        s.nonfixed_entry = entries(nonfixed);
        s.start_save_indexed = start_save;
        s.gamedat_differs = gamedat_differs;
        return s;
    }
};

class GameCopyTest : public testing::Test {
protected:
    // A FakeCopy starts with the root "/games/u8" and digests are kept per root, so without a
    // reset one test would be judged by the digests of another.
    void SetUp() override { GameCopy::reset(); }
    void TearDown() override { GameCopy::reset(); }

    // Runs an identification and returns what it logged.
    static std::string identify(const CopySource& source, const CopyFingerprint& known) {
        testing::internal::CaptureStderr();
        GameCopy::identify(source, known);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(GameCopyTest, EverythingIsUnchangedBeforeAnIdentification) {
    EXPECT_TRUE(GameCopy::is_known());
    EXPECT_EQ(GameCopy::description(), "English v2.10");
    EXPECT_TRUE(GameCopy::file_unchanged("STATIC/TYPEFLAG.DAT"));
    EXPECT_TRUE(GameCopy::usecode_unchanged());
    EXPECT_TRUE(GameCopy::maps_unchanged());
    EXPECT_TRUE(GameCopy::class_unchanged(0));
    // With no identification yet there is nothing to compare, so even numbers past the tables,
    // such as this one and map 300 below, count as unchanged.
    EXPECT_TRUE(GameCopy::class_unchanged(1431));
    EXPECT_TRUE(GameCopy::fixed_map_unchanged(300));
    EXPECT_TRUE(GameCopy::nonfixed_map_unchanged(0));
}

TEST_F(GameCopyTest, TheCopyTheTablesDescribeIsKnown) {
    FakeCopy copy;
    const CopyFingerprint known = measure_copy(copy.source());
    EXPECT_EQ(identify(copy.source(), known), "game copy: English v2.10\n");
    EXPECT_TRUE(GameCopy::is_known());
    EXPECT_EQ(GameCopy::description(), "English v2.10");
    EXPECT_TRUE(GameCopy::usecode_unchanged());
    EXPECT_TRUE(GameCopy::maps_unchanged());
    // FakeCopy has six usecode entries, so class 4 and up have no bytes in the copy or in the
    // fingerprint; absent on both sides counts as unchanged.
    for (std::uint32_t n = 0; n < kKnownClassCount; ++n) ASSERT_TRUE(GameCopy::class_unchanged(n)) << n;
    for (std::uint32_t m = 0; m < kKnownMapCount; ++m) {
        ASSERT_TRUE(GameCopy::fixed_map_unchanged(m) && GameCopy::nonfixed_map_unchanged(m)) << m;
    }
    // Past the end of the tables there is nothing to match, and after a real comparison that
    // counts as changed: the opposite of the answer before an identification.
    EXPECT_FALSE(GameCopy::class_unchanged(1431));
    EXPECT_FALSE(GameCopy::fixed_map_unchanged(256));
    EXPECT_FALSE(GameCopy::nonfixed_map_unchanged(256));
    EXPECT_TRUE(GameCopy::changed_files().empty());
    EXPECT_TRUE(GameCopy::switched_off_list().empty());
}

TEST_F(GameCopyTest, StartSaveLine) {
    FakeCopy copy;
    const CopyFingerprint known = measure_copy(copy.source());
    copy.start_save = true;
    EXPECT_EQ(identify(copy.source(), known),
              "game copy: English v2.10; new games start from SAVEGAME/U8SAVE.000\n");
    // A second identification without a reset replaces what the first one reported. The two flags
    // add to the line but leave the copy known.
    copy.gamedat_differs = true;
    EXPECT_EQ(identify(copy.source(), known),
              "game copy: English v2.10; new games start from SAVEGAME/U8SAVE.000 (GAMEDAT/ holds a game "
              "played in the DOS original, left alone)\n");
}

TEST_F(GameCopyTest, OnlyTypeFlagsChanged) {
    FakeCopy copy;
    const CopyFingerprint known = measure_copy(copy.source());
    // One more byte changes the file's digest, while no archive entry changes, so the counts of
    // classes and maps in the log stay 0.
    copy.files["STATIC/TYPEFLAG.DAT"].push_back(1);
    const std::string digest = sha1_hex(copy.files["STATIC/TYPEFLAG.DAT"]);
    EXPECT_EQ(
        identify(copy.source(), known),
        "game copy: unknown version: running anyway; STATIC/TYPEFLAG.DAT (sha1 " + digest +
            ") differs from English v2.10; 0 usecode classes and 0 maps differ, and fixes made for them switch "
            "themselves off\n");
    EXPECT_FALSE(GameCopy::is_known());
    EXPECT_EQ(GameCopy::description(), "unknown version: running anyway");
    EXPECT_FALSE(GameCopy::file_unchanged("STATIC/TYPEFLAG.DAT"));
    EXPECT_TRUE(GameCopy::file_unchanged("STATIC/ANIM.DAT"));
    // A path the tables do not list cannot differ from them, so it counts as unchanged.
    EXPECT_TRUE(GameCopy::file_unchanged("SOUND/NOT-A-KNOWN-FILE"));
    EXPECT_TRUE(GameCopy::usecode_unchanged());
    EXPECT_TRUE(GameCopy::maps_unchanged());
    EXPECT_EQ(GameCopy::changed_files(), std::vector<std::string>{"STATIC/TYPEFLAG.DAT"});

    testing::internal::CaptureStderr();
    GameCopy::switch_off("the TYPEFLAG data fixes", "STATIC/TYPEFLAG.DAT differs");
    // Repeating a fix that is already switched off adds neither a log line nor a list entry, so
    // callers may report it more than once.
    GameCopy::switch_off("the TYPEFLAG data fixes", "STATIC/TYPEFLAG.DAT differs");
    // The reason is just text for the log: STATIC/FIXED.DAT is unchanged here, and switch_off does
    // not check it.
    GameCopy::switch_off("a map patch", "STATIC/FIXED.DAT differs");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "switched off: the TYPEFLAG data fixes (STATIC/TYPEFLAG.DAT differs)\n"
              "switched off: a map patch (STATIC/FIXED.DAT differs)\n");
    EXPECT_EQ(GameCopy::switched_off_list(),
              (std::vector<std::string>{"the TYPEFLAG data fixes", "a map patch"}));
}

TEST_F(GameCopyTest, ChangedClassesAndMapsAreCountedAndQueried) {
    FakeCopy copy;
    const CopyFingerprint known = measure_copy(copy.source());
    // File digests and entry checksums are compared separately. The extra bytes here make the two
    // files differ, and the edits to the lists below make the classes and maps differ.
    copy.files["USECODE/EUSECODE.FLX"].push_back(0);
    copy.files["STATIC/FIXED.DAT"].push_back(0);
    copy.usecode[3] = text_bytes("class 1, mended");  // class 1
    copy.usecode[4] = text_bytes("class 2, new");     // was empty
    copy.fixed[3] = text_bytes("map 3, moved");
    copy.nonfixed.push_back(text_bytes("items 3, new"));  // map 3 again: counted once
    copy.nonfixed[0].clear();                             // an entry lost
    // Classes 1 and 2 differ, one altered and one new. Maps 0 and 3 differ, one having lost its
    // nonfixed items and one changed in both archives. That gives the 2 and 2 in the log.
    const std::string log = identify(copy.source(), known);
    EXPECT_NE(
        log.find(
            "; 2 usecode classes and 2 maps differ, and fixes made for them switch themselves off\n"),
        std::string::npos)
        << log;
    EXPECT_FALSE(GameCopy::usecode_unchanged());
    EXPECT_FALSE(GameCopy::maps_unchanged());
    EXPECT_TRUE(GameCopy::class_unchanged(0));
    EXPECT_FALSE(GameCopy::class_unchanged(1));
    EXPECT_FALSE(GameCopy::class_unchanged(2));
    EXPECT_TRUE(GameCopy::class_unchanged(3));
    // No entry exists for this class in the copy or the fingerprint, so nothing differs.
    EXPECT_TRUE(GameCopy::class_unchanged(1430));
    EXPECT_FALSE(GameCopy::fixed_map_unchanged(3));
    EXPECT_TRUE(GameCopy::nonfixed_map_unchanged(1));
    EXPECT_FALSE(GameCopy::nonfixed_map_unchanged(0));
    EXPECT_FALSE(GameCopy::nonfixed_map_unchanged(3));
    // GAMEDAT/NONFIXED.DAT is not listed, although entries of that archive changed, because its
    // bytes in the files map are as they were.
    EXPECT_EQ(GameCopy::changed_files(),
              (std::vector<std::string>{"STATIC/FIXED.DAT", "USECODE/EUSECODE.FLX"}));
}

TEST_F(GameCopyTest, AnotherUsecodeFileAndAnUnreadableFileCountAsChanged) {
    FakeCopy copy;
    const CopyFingerprint known = measure_copy(copy.source());
    // The same bytes under the German name still differ: the fixes were written for the English classes.
    copy.files["USECODE/GUSECODE.FLX"] = copy.files["USECODE/EUSECODE.FLX"];
    copy.files.erase("USECODE/EUSECODE.FLX");
    copy.usecode_path = "USECODE/GUSECODE.FLX";
    // A file that cannot be read has an empty digest, which shows in the log as "(sha1 )" and
    // counts as a difference.
    copy.files.erase("STATIC/ANIM.DAT");
    const std::string log = identify(copy.source(), known);
    // With two names the log says "differ", where a single changed file gets "differs".
    EXPECT_NE(log.find("running anyway; STATIC/ANIM.DAT (sha1 ), USECODE/GUSECODE.FLX (sha1 " +
                       sha1_hex(copy.files["USECODE/GUSECODE.FLX"]) + ") differ from English v2.10; "),
              std::string::npos)
        << log;
    EXPECT_EQ(GameCopy::changed_files(),
              (std::vector<std::string>{"STATIC/ANIM.DAT", "USECODE/GUSECODE.FLX"}));
    EXPECT_FALSE(GameCopy::usecode_unchanged());
    // The English path stands for whichever usecode file is in use, so asking for it reports the
    // change made by the German name.
    EXPECT_FALSE(GameCopy::file_unchanged("USECODE/EUSECODE.FLX"));
    EXPECT_TRUE(GameCopy::class_unchanged(0));  // the classes are compared all the same
}

TEST_F(GameCopyTest, DigestsAreKeptPerFolderAndTheRestIsRecomputed) {
    FakeCopy copy;
    const CopyFingerprint known = measure_copy(copy.source());
    identify(copy.source(), known);
    testing::internal::CaptureStderr();
    // Recorded so that the end of this part can show that a new identification empties the list.
    GameCopy::switch_off("a fix", "a reason");
    testing::internal::GetCapturedStderr();

    // The same folder again: the file digests are not read again, the archives are.
    copy.files["STATIC/GLOB.FLX"].push_back(9);
    copy.usecode[2].push_back(9);
    identify(copy.source(), known);
    // GLOB.FLX has changed, but its digest from the first identification is used again. Being
    // known rests on the file digests alone, so the changed class 0 does not alter this answer.
    EXPECT_TRUE(GameCopy::is_known());
    EXPECT_FALSE(GameCopy::class_unchanged(0));
    EXPECT_TRUE(GameCopy::switched_off_list().empty());

    // Another root makes the digests be taken afresh, and the change to GLOB.FLX is found now.
    copy.root = "/games/other";
    identify(copy.source(), known);
    EXPECT_FALSE(GameCopy::is_known());
    // GLOB.FLX is the one file that changed, so maps_unchanged covers more than the two map
    // archives.
    EXPECT_FALSE(GameCopy::maps_unchanged());
}

// The digests an identification took are handed out for its folder only, and none for a file it
// could not read, so that the game's identity hashes each file once and still hashes every one.
TEST_F(GameCopyTest, FileDigestsAreThoseOfTheIdentifiedFolder) {
    FakeCopy copy;
    const CopyFingerprint known = measure_copy(copy.source());
    // Before an identification there are no digests to hand out, and the answer is an empty
    // string; a caller has to hash the file itself then.
    EXPECT_EQ(GameCopy::file_digest("STATIC/FIXED.DAT", copy.root), "");
    copy.usecode_path = "USECODE/GUSECODE.FLX";
    copy.files[copy.usecode_path] = text_bytes("german classes");
    copy.files.erase("STATIC/ANIM.DAT");
    identify(copy.source(), known);
    EXPECT_EQ(GameCopy::file_digest("STATIC/FIXED.DAT", copy.root), sha1_hex(copy.files["STATIC/FIXED.DAT"]));
    // The digest is asked for under the English path, yet it is that of the usecode file in use.
    EXPECT_EQ(GameCopy::file_digest("USECODE/EUSECODE.FLX", copy.root), sha1_hex(text_bytes("german classes")));
    EXPECT_EQ(GameCopy::file_digest("STATIC/ANIM.DAT", copy.root), "");
    EXPECT_EQ(GameCopy::file_digest("STATIC/FIXED.DAT", "/games/other"), "");
    EXPECT_EQ(GameCopy::file_digest("STATIC/NOT_KNOWN.DAT", copy.root), "");
}

TEST_F(GameCopyTest, PlaceholderTablesCompareNothing) {
    FakeCopy copy;
    // The fingerprint is complete and correct; the flag set next is the one reason why the changes
    // below go unnoticed.
    CopyFingerprint stand_in = measure_copy(copy.source());
    stand_in.placeholder = true;
    copy.files["STATIC/TYPEFLAG.DAT"].push_back(1);  // would differ from real tables
    copy.usecode[2] = text_bytes("class 0, mended");
    copy.fixed[0] = text_bytes("map 0, moved");
    copy.start_save = true;
    EXPECT_EQ(identify(copy.source(), stand_in),
              "game copy: unknown version: running anyway; new games start from SAVEGAME/U8SAVE.000; the "
              "known-copy tables are not generated, so copy checks are off\n");
    // The copy is not called known, yet all the queries below answer unchanged, so fixes that
    // depend on them stay on.
    EXPECT_FALSE(GameCopy::is_known());
    EXPECT_EQ(GameCopy::description(), "unknown version: running anyway");
    EXPECT_TRUE(GameCopy::checks_off());
    for (const KnownFile& f : kV210Files) EXPECT_TRUE(GameCopy::file_unchanged(f.path)) << f.path;
    EXPECT_TRUE(GameCopy::usecode_unchanged());
    EXPECT_TRUE(GameCopy::maps_unchanged());
    EXPECT_TRUE(GameCopy::class_unchanged(0));
    EXPECT_TRUE(GameCopy::class_unchanged(1431));
    EXPECT_TRUE(GameCopy::fixed_map_unchanged(0));
    EXPECT_TRUE(GameCopy::nonfixed_map_unchanged(300));
    EXPECT_TRUE(GameCopy::changed_files().empty());

    // Real tables afterwards compare again, and find what differs.
    stand_in.placeholder = false;
    // The fingerprint and the copy are the same as before and there was no reset; clearing the
    // flag is enough to bring the comparison back.
    const std::string log = identify(copy.source(), stand_in);
    EXPECT_NE(log.find("; STATIC/TYPEFLAG.DAT (sha1 "), std::string::npos) << log;
    EXPECT_FALSE(GameCopy::checks_off());
    EXPECT_FALSE(GameCopy::file_unchanged("STATIC/TYPEFLAG.DAT"));
    EXPECT_FALSE(GameCopy::class_unchanged(0));
    EXPECT_FALSE(GameCopy::fixed_map_unchanged(0));
    EXPECT_TRUE(GameCopy::class_unchanged(1));
}

}  // namespace
}  // namespace vr
