// The editor's storages and the text helpers they share: revisions, conflicts, history and pruning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/editor_storage.h"
#include "editor/file_storage.h"
#include "editor/memory_storage.h"
#include "gamedata/file_write.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Runs storage operations that answer through a callback and hands their results back as plain
// values, so the tests read like ordinary calls. The helper also requires exactly one answer
// before the operation returns; a later one would write to locals that are gone. The text helpers
// are checked first, then the file storage in a temporary folder, then the memory storage. Both
// storages are held to one scheme: a save names the revision it is based on, and a stale base is a
// conflict.
StorageResult call(const std::function<void(const StorageCallback&)>& op) {
    StorageResult out;
    int calls = 0;
    op([&](const StorageResult& r) {
        out = r;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    return out;
}

TEST(EditorStorageText, RevisionMemberIsTheTopLevelOne) {
    // A missing member is put right behind the opening brace, and a comma follows it only if
    // another member does.
    EXPECT_EQ(set_revision("{}", 3), "{\n  \"revision\": 3}");
    EXPECT_EQ(set_revision("{\"a\": 1}", -2), "{\n  \"revision\": -2,\"a\": 1}");
    // An existing member is replaced where it stands. The blank before its colon goes, and the
    // rest of the text stays as it was.
    EXPECT_EQ(set_revision("{\"revision\" : 7, \"b\": 2}", 8), "{\"revision\": 8, \"b\": 2}");
    EXPECT_EQ(set_revision("no brace", 3), "no brace");
    // A group carrying its own "revision" comes first in the layout text; it is left alone.
    const std::string layout = "{\"groups\": [{\"name\": \"g\", \"revision\": 9}],\n  \"revision\": 4}";
    EXPECT_EQ(stored_revision(layout), 4);
    EXPECT_EQ(set_revision(layout, 5), "{\"groups\": [{\"name\": \"g\", \"revision\": 9}],\n  \"revision\": 5}");
    // The key appears here only inside a string value, so it does not count, and a text without
    // the member reads as 0.
    EXPECT_EQ(stored_revision("{\"note\": \"\\\"revision\\\": 3\", \"x\": 1}"), 0);
    EXPECT_EQ(stored_revision("{\"revision\": -4}"), -4);
    EXPECT_EQ(stored_revision("{}"), 0);
}

TEST(EditorStorageText, AreaIdsAndNames) {
    EXPECT_FALSE(valid_area_id(""));
    // The longest id has 64 characters.
    EXPECT_FALSE(valid_area_id(std::string(65, 'a')));
    EXPECT_TRUE(valid_area_id(std::string(64, 'a')));
    // An underscore is refused only as the first character; crypt_2 below is fine.
    for (const char* bad : {"_x", ".x", "a.b", "a b"}) EXPECT_FALSE(valid_area_id(bad)) << bad;
    for (const char* good : {"-x", "crypt_2", "9a-b"}) EXPECT_TRUE(valid_area_id(good)) << good;
    // Anything but an object with a text name gives an empty string rather than an error.
    EXPECT_EQ(json_name("not json"), "");
    EXPECT_EQ(json_name("[1]"), "");
    EXPECT_EQ(json_name("{\"name\": 5}"), "");
    EXPECT_EQ(json_name("// c\n{\"name\": \"Hall\"}"), "Hall");
    storage_clock() = [] { return std::int64_t{1714564800}; };
    EXPECT_EQ(utc_timestamp(), "2024-05-01T12:00:00Z");
    // The clock is shared by the whole program, so the real one is put back; otherwise later tests
    // would run at the fixed time.
    storage_clock() = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

// Members are built in the order they are declared: the folder comes first because the paths
// derive from it, and the storage last because it takes them.
class FileStorageTest : public testing::Test {
protected:
    kit::TempDir dir;
    std::string areas = (dir.path() / "data" / "areas").string();
    std::string history = (dir.path() / "home" / "hist").string();
    FileStorage files{areas, (dir.path() / "data" / "world_layout.json").string(), history};
};

TEST_F(FileStorageTest, SavesWithRevisionsConflictsAndPrunesTheHistory) {
    // Base 0 stands for an area that is not stored yet.
    StorageResult r = call([&](auto cb) { files.save_area("crypt", "{\"name\": \"Crypt\"}", 0, cb); });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.revision, 1);
    EXPECT_TRUE(fs::exists(history + "/crypt/1.json"));
    EXPECT_EQ(call([&](auto cb) { files.load_area("crypt", cb); }).revision, 1);

    // The stored revision is now 1, so base 0 is stale. The result carries the stored revision,
    // not the one that was sent.
    r = call([&](auto cb) { files.save_area("crypt", "{}", 0, cb); });
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.conflict);
    EXPECT_EQ(r.revision, 1);
    EXPECT_EQ(r.error, "conflict: stored version is 1, this edit is based on 0");

    // Base -1 skips the conflict check. These 24 saves raise the revision from 1 to 25, and the
    // history keeps the newest 20, which are 25 down to 6.
    for (int i = 2; i <= 25; ++i)
        ASSERT_TRUE(call([&](auto cb) { files.save_area("crypt", "{}", -1, cb); }).ok);
    const StorageResult h = call([&](auto cb) { files.area_history("crypt", cb); });
    ASSERT_EQ(h.entries.size(), 20u);
    EXPECT_EQ(h.entries.front().revision, 25);
    EXPECT_EQ(h.entries.back().revision, 6);

    // Names that read as no 32-bit number, or as another name than their own, neither overflow the
    // next revision nor keep the pruning going.
    std::ofstream(history + "/crypt/99999999999.json") << "{}";
    std::ofstream(history + "/crypt/007.json") << "{}";
    // Base 25 is still the stored revision and the next one is 26, so the stray file names had no
    // say in the count.
    r = call([&](auto cb) { files.save_area("crypt", "{}", 25, cb); });
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.revision, 26);

    EXPECT_EQ(call([&](auto cb) { files.delete_area("crypt", 3, cb); }).error, "conflict");
    EXPECT_TRUE(call([&](auto cb) { files.delete_area("crypt", 26, cb); }).ok);
    // Base -1 passes the revision check, but the area still has to exist.
    EXPECT_EQ(call([&](auto cb) { files.delete_area("crypt", -1, cb); }).error, "no area crypt");
    // After a delete, base 0 is right again, yet the count goes on from 26 to 27, so the new
    // version does not take the number of an old one.
    r = call([&](auto cb) { files.save_area("crypt", "{}", 0, cb); });
    EXPECT_EQ(r.revision, 27);
}

TEST_F(FileStorageTest, ListingErrorsAndAFolderThatCannotBeWritten) {
    // The folder does not exist yet, which lists as empty and not as an error.
    EXPECT_TRUE(call([&](auto cb) { files.list_areas(cb); }).entries.empty());
    fs::create_directories(areas);
    // Only a.json and b.json count as areas; the rest have a leading underscore, no id or another
    // ending. b is written before a, so the result shows that the list is sorted.
    for (const char* name : {"_draft.json", ".json", "notes.txt", "b.json", "a.json"})
        std::ofstream(areas + "/" + name) << "{\"revision\": 2, \"name\": \"N\"}";
    const StorageResult list = call([&](auto cb) { files.list_areas(cb); });
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].id, "a");
    EXPECT_EQ(list.entries[0].revision, 2);
    EXPECT_EQ(list.entries[0].name, "N");
    EXPECT_EQ(call([&](auto cb) { files.load_area("a.b", cb); }).error, "bad area id");
    EXPECT_EQ(call([&](auto cb) { files.save_area("a b", "{}", 0, cb); }).error, "bad area id \"a b\"");
    // The file was written directly and not saved through the storage, so it has no history.
    EXPECT_EQ(call([&](auto cb) { files.load_area_version("a", 4, cb); }).error, "no version 4 of a");
    EXPECT_EQ(call([&](auto cb) { files.load_layout_version(4, cb); }).error, "no layout version 4");
    EXPECT_EQ(call([&](auto cb) { files.load_layout(cb); }).error, "no layout at " + files.layout_path);

    // A temporary file that cannot be made (a folder stands in its place, which stops root too)
    // leaves the stored file as it was.
    fs::create_directories(next_temporary_path(areas + "/a.json"));
    // Base 2 matches the stored file, so the failure comes from writing and not from a conflict.
    const StorageResult r = call([&](auto cb) { files.save_area("a", "{}", 2, cb); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cannot write " + areas + "/a.json");
    EXPECT_EQ(call([&](auto cb) { files.load_area("a", cb); }).revision, 2);
}

TEST(MemoryStorageTest, KeepsEveryVersionAndMarksDeletes) {
    MemoryStorage m;
    EXPECT_EQ(call([&](auto cb) { m.load_layout(cb); }).error, "no layout saved");
    EXPECT_EQ(call([&](auto cb) { m.save_area("a", "{}", 0, cb); }).revision, 1);
    EXPECT_EQ(call([&](auto cb) { m.save_area("a", "{}", 1, cb); }).revision, 2);
    EXPECT_EQ(call([&](auto cb) { m.save_area("a", "{}", 1, cb); }).error,
              "conflict: stored version is 2, this edit is based on 1");
    EXPECT_TRUE(call([&](auto cb) { m.delete_area("a", 2, cb); }).ok);
    EXPECT_TRUE(call([&](auto cb) { m.list_areas(cb); }).entries.empty());
    EXPECT_EQ(call([&](auto cb) { m.load_area("a", cb); }).error, "no area a");
    // The history outlives the delete and holds the two saves; the delete adds no entry.
    EXPECT_EQ(call([&](auto cb) { m.area_history("a", cb); }).entries.size(), 2u);
    EXPECT_EQ(call([&](auto cb) { m.save_area("a", "{}", 0, cb); }).revision, 3);
    // An area that was never stored takes base 0; base 5 is a conflict and stores nothing, as the
    // next line confirms.
    EXPECT_TRUE(call([&](auto cb) { m.save_area("b", "{}", 5, cb); }).conflict);
    EXPECT_EQ(call([&](auto cb) { m.delete_area("b", -1, cb); }).error, "no area b");
}

}  // namespace
}  // namespace vr
