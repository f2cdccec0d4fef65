/*
 * Pins down how a GameFolder maps names asked for in any case, and with either slash, onto a real
 * folder, and how it prefers three data files taken from the start-of-game save. open sets the
 * root, reads SAVEGAME/U8SAVE.000 and fills the index, so the tests call it before they ask for
 * files. read and exists answer from that index as well as from the folder. start_save builds the
 * save images byte by byte, and the damage tests change an image in memory before writing it to a
 * fresh temporary folder.
 */
#include "gamedata/game_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "samples/byte_writer.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// One entry of a start-of-game save: the name bytes as stored (zero padding included) and the
// name length written before them, which defaults to the stored length.
struct SaveEntry {
    std::string name;
    std::string data;
    // Any value from 0 up replaces the real length, so -1 rather than 0 stands for unset and a
    // length of 0 can be written.
    std::int64_t name_length = -1;
    // Held in 64 bits so that a large u32 such as 0xFFFFFFF0 stays positive and is not taken for
    // unset.
    std::int64_t data_size = -1;  // written in place of the data's length when set
};

// SAVEGAME/U8SAVE.000: 24-byte header (23 characters and a zero), u16 entry count, then per entry
// u32 name length, the name, u32 data size and the data.
Bytes start_save(const std::vector<SaveEntry>& entries) {
    kit::ByteWriter w;
    // The 23 characters, the zero and the two count bytes make 26, so the first entry starts at
    // offset 26.
    w.text("Ultima 8 SaveGame File.").u8(0).u16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        w.u32(e.name_length < 0 ? static_cast<std::uint32_t>(e.name.size())
                                : static_cast<std::uint32_t>(e.name_length));
        w.text(e.name);
        w.u32(static_cast<std::uint32_t>(e.data_size < 0 ? static_cast<std::int64_t>(e.data.size())
                                                         : e.data_size));
        w.text(e.data);
    }
    return w.take();
}

// The three wanted names come in mixed case, among entries to pass over. The explicit length 16
// keeps the 12 characters and 4 zeros; a plain literal would stop at the first zero.
const std::vector<SaveEntry> good_entries = {
    {"nonfixed.dat", "NF"},
    {std::string("ITEMCACH.DAT\0\0\0\0", 16), "IC-bytes"},  // padded name, cut at the first zero
    {"OTHER.DAT", "skipped"},
    {"GAMEDAT\\NPCDATA.DAT", "a folder in the name: skipped"},
    {"NpcData.Dat", "NPC"},
};

TEST(GameFolder, OpenRefusesWhatIsNotAFolder) {
    kit::TempDir dir;
    auto file = dir.write_text("plain", "x");
    GameFolder folder;
    // A failed open must leave the old root in place; the link below shows that root keeps the
    // path as given, not its target.
    folder.root = "before";
    EXPECT_FALSE(folder.open(file.string()));
    EXPECT_FALSE(folder.open((dir.path() / "missing").string()));
    EXPECT_EQ(folder.root, "before");

    fs::create_directory_symlink(dir.path(), dir.path() / "link");
    EXPECT_TRUE(folder.open((dir.path() / "link").string()));
    EXPECT_EQ(folder.root, (dir.path() / "link").string());
}

TEST(GameFolder, ResolvesAnyCaseAndEitherSeparator) {
    kit::TempDir dir;
    auto pal = dir.write_text("static/u8Pal.pal", "palette");
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    for (const char* asked :
         {"STATIC/U8PAL.PAL", "STATIC\\U8PAL.PAL", "./Static//u8pal.PAL", "static/u8Pal.pal"}) {
        // The answer carries the spelling on disk, u8Pal.pal, whichever way it was asked for.
        EXPECT_EQ(folder.resolve(asked), pal.string()) << asked;
        EXPECT_TRUE(folder.exists(asked)) << asked;
    }
    EXPECT_EQ(folder.resolve("STATIC"), (dir.path() / "static").string());
    EXPECT_EQ(folder.resolve(""), dir.path().string());
    EXPECT_EQ(folder.resolve("/"), dir.path().string());
    EXPECT_EQ(folder.resolve("STATIC/NOPE.PAL"), "");
    EXPECT_EQ(folder.resolve("STATIC/U8PAL.PAL/deeper"), "");  // a file is no folder
    EXPECT_EQ(folder.resolve("STATİC/U8PAL.PAL"), "");         // only ASCII letters fold
    EXPECT_FALSE(folder.exists("STATIC/NOPE.PAL"));
}

TEST(GameFolder, ExactSpellingWinsOverAnotherCase) {
    kit::TempDir dir;
    auto upper = dir.write_text("ABC", "upper");
    auto lower = dir.write_text("abc", "lower");
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    EXPECT_EQ(folder.resolve("ABC"), upper.string());
    EXPECT_EQ(folder.resolve("abc"), lower.string());

    // Neither spelling exists: the first match in listing order.
    std::string first;
    // Listing order is up to the file system, so the expected entry is taken from a listing of the
    // same unchanged folder instead of being written down.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (first.empty()) first = e.path().string();
    }
    EXPECT_EQ(folder.resolve("Abc"), first);
}

TEST(GameFolder, ListDirGivesSortedNamesOfEveryKind) {
    kit::TempDir dir;
    dir.write_text("Sound/b.flx", "");
    dir.write_text("Sound/A.flx", "");
    fs::create_directory(dir.path() / "Sound" / "sub");
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    EXPECT_EQ(folder.list_dir("SOUND"), (std::vector<std::string>{"A.flx", "b.flx", "sub"}));
    EXPECT_TRUE(folder.list_dir("MUSIC").empty());
    EXPECT_TRUE(folder.list_dir("SOUND/A.FLX").empty());  // a file cannot be listed
}

TEST(GameFolder, ReadGivesWholeFilesAndRefusesTheRest) {
    kit::TempDir dir;
    dir.write("STATIC/DATA.BIN", {1, 2, 3, 0, 255});
    dir.write("STATIC/EMPTY.BIN", {});
    fs::create_directory(dir.path() / "STATIC" / "FOLDER");
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));

    // Starts with stale bytes, so a read that appended or left them would show. An empty file
    // succeeds with an empty buffer, so only the return value tells it from a failure.
    Bytes out = {9, 9};
    EXPECT_TRUE(folder.read("static/data.bin", out));
    EXPECT_EQ(out, (Bytes{1, 2, 3, 0, 255}));
    EXPECT_TRUE(folder.read("STATIC/EMPTY.BIN", out));
    EXPECT_TRUE(out.empty());

    for (const char* bad : {"STATIC/MISSING.BIN", "STATIC/FOLDER", "STATIC"}) {
        out = {9};
        EXPECT_FALSE(folder.read(bad, out)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
}

TEST(GameFolder, ReadFailsWhenFewerBytesArriveThanTheSizeSaid) {
    // Kernel attribute files report a size of a page and deliver a few bytes: the same as a
    // file that shrinks between taking its size and reading it.
    std::string root, name;
    for (const char* p : {"/sys/kernel/profiling", "/sys/kernel/mm/transparent_hugepage/enabled",
                          "/sys/kernel/uevent_seqnum"}) {
        std::error_code ec;
        // The error_code overloads report a missing file without throwing, so the loop goes on to
        // the next path. Reading the file first confirms that it delivers between 1 and 4095 bytes
        // against the reported 4096.
        if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) == 4096 && !kit::read_file(p).empty() &&
            kit::read_file(p).size() < 4096) {
            root = fs::path(p).parent_path().string();
            name = fs::path(p).filename().string();
            break;
        }
    }
    if (root.empty()) GTEST_SKIP() << "no short-reading file on this machine";
    GameFolder folder;
    ASSERT_TRUE(folder.open(root));
    Bytes out;
    EXPECT_FALSE(folder.read(name, out));
    EXPECT_TRUE(out.empty());
}

TEST(GameFolder, IndexTakesTheThreeFilesFromTheStartSave) {
    kit::TempDir dir;
    dir.write("savegame/u8save.000", start_save(good_entries));
    dir.write_text("GAMEDAT/NPCDATA.DAT", "NPC");  // the same bytes as the save's
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    // The save has five entries but three are indexed: OTHER.DAT is not wanted, and the entry with
    // a backslash would otherwise be a second NPCDATA.DAT.
    ASSERT_EQ(folder.indexed.size(), 3u);
    EXPECT_EQ(folder.indexed[0].name, "GAMEDAT/NONFIXED.DAT");
    EXPECT_EQ(folder.indexed[1].name, "GAMEDAT/ITEMCACH.DAT");
    EXPECT_EQ(folder.indexed[2].name, "GAMEDAT/NPCDATA.DAT");
    EXPECT_FALSE(folder.gamedat_differs);

    for (const char* asked : {"GAMEDAT/NPCDATA.DAT", "gamedat/npcdata.dat", "GAMEDAT\\NpcData.dat"}) {
        const Bytes* found = folder.find_indexed(asked);
        ASSERT_NE(found, nullptr) << asked;
        EXPECT_EQ(*found, bytes_of("NPC"));
    }
    EXPECT_EQ(folder.find_indexed("GAMEDAT/OTHER.DAT"), nullptr);
    EXPECT_EQ(folder.find_indexed("NPCDATA.DAT"), nullptr);

    // Indexed entries exist and are read even though the folder has no such file.
    Bytes out;
    EXPECT_TRUE(folder.exists("GAMEDAT/ITEMCACH.DAT"));
    EXPECT_TRUE(folder.read("gamedat/itemcach.dat", out));
    EXPECT_EQ(out, bytes_of("IC-bytes"));
    EXPECT_EQ(folder.resolve("GAMEDAT/ITEMCACH.DAT"), "");  // resolve looks only at the folder
}

TEST(GameFolder, IndexedEntryWinsOverAPlayedGameInTheFolder) {
    kit::TempDir dir;
    dir.write("SAVEGAME/U8SAVE.000", start_save(good_entries));
    dir.write_text("GAMEDAT/NONFIXED.DAT", "played");
    GameFolder folder;
    ASSERT_TRUE(folder.open(dir.path().string()));
    // The folder's "played" is not the save's "NF", so the flag goes up, yet read still gives the
    // save's bytes.
    EXPECT_TRUE(folder.gamedat_differs);
    Bytes out;
    EXPECT_TRUE(folder.read("GAMEDAT/NONFIXED.DAT", out));
    EXPECT_EQ(out, bytes_of("NF"));

    // Opening again starts from a clean state.
    fs::remove(dir.path() / "SAVEGAME" / "U8SAVE.000");
    ASSERT_TRUE(folder.open(dir.path().string()));
    EXPECT_TRUE(folder.indexed.empty());
    EXPECT_FALSE(folder.gamedat_differs);
    EXPECT_TRUE(folder.read("GAMEDAT/NONFIXED.DAT", out));
    EXPECT_EQ(out, bytes_of("played"));
}

TEST(GameFolder, DamagedOrIncompleteStartSaveIndexesNothing) {
    const std::vector<SaveEntry> three = {{"NONFIXED.DAT", "a"}, {"ITEMCACH.DAT", "b"}, {"NPCDATA.DAT", "c"}};
    auto with = [&](std::function<void(std::vector<SaveEntry>&)> change) {
        auto entries = three;
        change(entries);
        return start_save(entries);
    };
    struct Case {
        const char* what;
        Bytes image;
    };
    // The wrapping size is the subtle one: the last data starts at offset 87 of an 88-byte file,
    // and 87 + 0xFFFFFFF0 cut to 32 bits is 71, which would pass as inside the file. One name
    // three times gives the right number of matches but leaves two files out.
    std::vector<Case> cases = {
        {"byte 23 not zero",
         [&] {
             auto b = start_save(three);
             b[23] = ' ';
             return b;
         }()},
        {"shorter than 26 bytes",
         [&] {
             auto b = start_save(three);
             // One byte short of the 24-byte header plus the u16 count, so the count itself cannot
             // be read whole.
             b.resize(25);
             return b;
         }()},
        {"no entries", start_save({})},
        {"name length 0", with([](auto& e) { e[1].name_length = 0; })},
        {"name length 65", with([](auto& e) {
             e[1] = {std::string(65, 'X'), "b"};
         })},
        {"last entry's data cut short",
         [&] {
             auto b = start_save(three);
             b.pop_back();
             return b;
         }()},
        {"name cut short",
         [&] {
             auto b = start_save(three);
             // The last entry takes 4 + 11 + 4 + 1 = 20 bytes; dropping 14 leaves its name length
             // and the two letters NP.
             b.resize(b.size() - 14);
             return b;
         }()},
        {"count beyond the entries",
         [&] {
             auto b = start_save(three);
             // This is the low byte of the count: three entries follow, so the fourth would start
             // right at the end of the file.
             b[24] = 4;
             return b;
         }()},
        {"data size wraps in 32 bits", with([](auto& e) { e[2].data_size = 0xFFFFFFF0; })},
        {"only two of the three", with([](auto& e) { e.pop_back(); })},
        {"all three twice", with([](auto& e) { e.insert(e.end(), e.begin(), e.end()); })},
        {"one name three times", with([](auto& e) { e[1].name = e[2].name = "NONFIXED.DAT"; })},
    };
    for (const auto& c : cases) {
        kit::TempDir dir;
        dir.write("SAVEGAME/U8SAVE.000", c.image);
        GameFolder folder;
        // open still succeeds here: a damaged save only leaves the index empty.
        ASSERT_TRUE(folder.open(dir.path().string())) << c.what;
        EXPECT_TRUE(folder.indexed.empty()) << c.what;
        EXPECT_EQ(folder.find_indexed("GAMEDAT/NONFIXED.DAT"), nullptr) << c.what;
    }
}

// A save that is passed over says why, so that start-up can tell the user in one line; a save that
// is used, or none at all, says nothing.
TEST(GameFolder, ASkippedStartSaveSaysWhy) {
    const std::vector<SaveEntry> three = {{"NONFIXED.DAT", "a"}, {"ITEMCACH.DAT", "b"}, {"NPCDATA.DAT", "c"}};
    auto cut = [&](std::size_t size) {
        auto b = start_save(three);
        b.resize(size);
        return b;
    };
    auto with = [&](std::function<void(std::vector<SaveEntry>&)> change) {
        auto entries = three;
        change(entries);
        return start_save(entries);
    };
    struct Case {
        Bytes image;
        std::string fault;
    };
    // Entries are counted from 0, so entry 1 is ITEMCACH.DAT. Its name starts at offset 51, and 51
    // + 65 = 116 lies beyond the 88 bytes, yet the length is the fault named, so that limit is
    // tested before the end of the file.
    const std::vector<Case> cases = {
        {start_save(three), ""},
        {cut(25), "shorter than its 26-byte header"},
        {[&] {
             auto b = start_save(three);
             b[7] = '9';  // "Ultima 9 SaveGame File."
             return b;
         }(),
         "no save header of the game"},
        {with([](auto& e) { e[1].name_length = 65; }), "entry 1 has a name length of 65"},
        {cut(start_save(three).size() - 1), "entry 2 runs past the end of the file"},
        {with([](auto& e) { e.pop_back(); }),
         "does not hold NONFIXED.DAT, ITEMCACH.DAT and NPCDATA.DAT once each"},
    };
    for (const auto& c : cases) {
        kit::TempDir dir;
        dir.write("savegame/u8save.000", c.image);
        GameFolder folder;
        folder.start_save_fault = "from before";
        ASSERT_TRUE(folder.open(dir.path().string()));
        EXPECT_EQ(folder.start_save_fault, c.fault);
        // A fault and a filled index exclude each other: exactly one of the two is there.
        EXPECT_EQ(folder.indexed.empty(), !c.fault.empty()) << c.fault;
    }
    kit::TempDir none;
    GameFolder folder;
    ASSERT_TRUE(folder.open(none.path().string()));
    EXPECT_EQ(folder.start_save_fault, "");
}

TEST(GameFolder, FixtureMatchesTheByteLayout) {
    // Guards the fixture writer itself against a misreading shared with the reader.
    const Bytes b = start_save({{"AB", "xyz"}});
    // Numbers are little-endian: count 1 is 1, 0 and name length 2 is 2, 0, 0, 0. The image is 26
    // + 4 + 2 + 4 + 3 = 39 bytes, spelled out by hand so that it does not depend on ByteWriter.
    const Bytes want = {'U', 'l', 't', 'i', 'm', 'a', ' ', '8', ' ', 'S', 'a', 'v', 'e',
                        'G', 'a', 'm', 'e', ' ', 'F', 'i', 'l', 'e', '.', 0,   1,   0,
                        2,   0,   0,   0,   'A', 'B', 3,   0,   0,   0,   'x', 'y', 'z'};
    EXPECT_EQ(b, want);
}

}  // namespace
}  // namespace vr
