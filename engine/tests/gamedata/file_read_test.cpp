#include "gamedata/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>

#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

TEST(FileRead, TheCapIsTheLargestSizeRead) {
    kit::TempDir dir;
    const std::string at_cap = dir.write("at_cap.bin", std::vector<std::uint8_t>(100, 5)).string();
    const std::string over = dir.write("over.bin", std::vector<std::uint8_t>(101, 5)).string();
    const std::string empty = dir.write("empty.bin", {}).string();
    std::vector<std::uint8_t> out = {9};
    EXPECT_EQ(read_file_capped(at_cap, 100, out), FileRead::ok);
    EXPECT_EQ(out, std::vector<std::uint8_t>(100, 5));
    EXPECT_EQ(read_file_capped(over, 100, out), FileRead::too_large);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(read_file_capped(empty, 0, out), FileRead::ok);
    EXPECT_TRUE(out.empty());

    // Refused from its size alone: a sparse file far past any memory is never allocated for.
    fs::resize_file(dir.write("huge.bin", {}), std::uintmax_t{1} << 40);
    EXPECT_EQ(read_file_capped((dir.path() / "huge.bin").string(), 100, out), FileRead::too_large);
}

TEST(FileRead, NothingOrAFolderIsMissing) {
    kit::TempDir dir;
    fs::create_directories(dir.path() / "folder");
    std::vector<std::uint8_t> out = {9};
    EXPECT_EQ(read_file_capped((dir.path() / "none").string(), 100, out), FileRead::missing);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(read_file_capped((dir.path() / "folder").string(), 100, out), FileRead::missing);
    // A pipe with no writer is no file either, and is not waited on.
    const std::string pipe = (dir.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(read_file_capped(pipe, 100, out), FileRead::missing);
}

// Compared a block at a time: a difference in the last byte after a whole block still counts, and
// a missing file or a folder holds the empty bytes only.
TEST(FileRead, FileHoldsComparesEveryByte) {
    kit::TempDir dir;
    std::vector<std::uint8_t> long_bytes(64 * 1024 + 5, 7);
    const std::string long_file = dir.write("long.bin", long_bytes).string();
    const std::string empty = dir.write("empty.bin", {}).string();
    fs::create_directories(dir.path() / "folder");
    std::vector<std::uint8_t> last_differs = long_bytes;
    last_differs.back() = 8;
    const std::vector<std::uint8_t> shorter(long_bytes.begin(), long_bytes.end() - 1);
    const std::string none = (dir.path() / "none").string();
    const std::string folder = (dir.path() / "folder").string();
    struct Case {
        const std::string& path;
        std::vector<std::uint8_t> bytes;
        bool holds;
    };
    const Case cases[] = {
        {long_file, long_bytes, true},   {long_file, last_differs, false}, {long_file, shorter, false},
        {long_file, {}, false},          {empty, {}, true},                {empty, {7}, false},
        {none, {}, true},                {none, {7}, false},               {folder, {}, true},
        {folder, {7}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(file_holds(c.path, c.bytes), c.holds) << c.path << " " << c.bytes.size();
}

TEST(FileRead, ErrorTextsNameTheFile) {
    struct Case {
        FileRead result;
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {FileRead::ok, "", ""},
        {FileRead::missing, "", "missing a/b.json"},
        {FileRead::unreadable, "", "cannot read a/b.json"},
        {FileRead::too_large, "", "a/b.json: file too large"},
        {FileRead::too_large, "a picture", "a/b.json: file too large for a picture"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_read_error(c.result, "a/b.json", c.what), c.text);
}

// A loader's message names a file of its folder by its bare name; the message logged names its path.
TEST(FileRead, DataFolderMessagesNameTheFileByItsPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"creatures.json: not valid JSON", "/d/creatures.json: not valid JSON"},
        {"stat_growth.json not found", "/d/stat_growth.json not found"},
        {"/x/creatures.json not found", "/x/creatures.json not found"},  // a path already
        {"story/a.json: bad", "story/a.json: bad"},
        {"not valid JSON", "not valid JSON"},
        {".json: odd", ".json: odd"},
    };
    for (const auto& [message, logged] : cases) EXPECT_EQ(in_data_folder("/d", message), logged) << message;
    EXPECT_EQ(in_data_folder("", "creatures.json: not valid JSON"), "creatures.json: not valid JSON");
}

}  // namespace
}  // namespace vr
