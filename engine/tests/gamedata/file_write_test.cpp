#include "gamedata/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_size_limit.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

TEST(FileWrite, ReplacesTheFileWhole) {
    kit::TempDir dir;
    auto path = dir.write("out.txt", std::vector<std::uint8_t>(100, 'x')).string();
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    ASSERT_TRUE(write_file_replacing(path, bytes));
    EXPECT_EQ(kit::read_file(path), bytes);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(FileWrite, EveryShortWriteIsReportedAndKeepsTheOldFile) {
    kit::TempDir dir;
    auto path = dir.write("out.txt", {1, 2}).string();
    // Sizes past the cap end either in a short write or only in the flush at close; both must fail.
    for (std::size_t size : {8193u, 9000u, 12287u, 12289u, 40000u}) {
        std::string error;
        bool written = true;
        {
            test::FileSizeLimit limit(8192);
            ASSERT_TRUE(limit.active());
            written = write_file_replacing(path, std::vector<std::uint8_t>(size, 7), &error);
        }
        EXPECT_FALSE(written) << size;
        EXPECT_NE(error.find("cannot write " + path + ".tmp"), std::string::npos) << error;
        EXPECT_EQ(kit::read_file(path), (std::vector<std::uint8_t>{1, 2}));
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

TEST(FileWrite, AFolderThatDoesNotExistIsReported) {
    kit::TempDir dir;
    std::string error;
    EXPECT_FALSE(write_file_replacing((dir.path() / "no/such/file").string(), {}, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace vr
