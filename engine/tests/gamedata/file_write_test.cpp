/*
 * Checks that a file is replaced whole or not at all: new bytes go to a temporary file beside the
 * target, which then takes the target's name. Failures are provoked with a cap on file size, a
 * missing folder and a temporary name already in use; where an old file existed, it must keep its
 * bytes. The last test fixes which names count as temporaries.
 */
#include "gamedata/file_write.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "file_size_limit.h"
#include "kit/temporaries.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

TEST(FileWrite, ReplacesTheFileWhole) {
    kit::TempDir dir;
    // The old content is longer than the new, so writing over it in place without cutting it would
    // leave 97 old bytes behind.
    auto path = dir.write("out.txt", std::vector<std::uint8_t>(100, 'x')).string();
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    ASSERT_TRUE(write_file_replacing(path, bytes));
    EXPECT_EQ(kit::read_file(path), bytes);
    EXPECT_FALSE(kit::has_temporary_of(path));
}

TEST(FileWrite, EveryShortWriteIsReportedAndKeepsTheOldFile) {
    kit::TempDir dir;
    auto path = dir.write("out.txt", {1, 2}).string();
    // Sizes past the cap end either in a short write or only in the flush at close; both must fail.
    for (std::size_t size : {8193u, 9000u, 12287u, 12289u, 40000u}) {
        std::string error;
        // Starts as true, so only a failure returned by the write can satisfy the check below.
        bool written = true;
        {
            // The cap holds for the whole process, so the inner block lifts it before the results
            // are checked.
            test::FileSizeLimit limit(8192);
            ASSERT_TRUE(limit.active());
            written = write_file_replacing(path, std::vector<std::uint8_t>(size, 7), &error);
        }
        EXPECT_FALSE(written) << size;
        // Only the fixed part of the temporary name is looked for; the process id and a counter
        // follow it.
        EXPECT_NE(error.find("cannot write " + path + ".tmp"), std::string::npos) << error;
        EXPECT_EQ(kit::read_file(path), (std::vector<std::uint8_t>{1, 2}));
        EXPECT_FALSE(kit::has_temporary_of(path));
    }
}

TEST(FileWrite, AFolderThatDoesNotExistIsReported) {
    kit::TempDir dir;
    std::string error;
    EXPECT_FALSE(write_file_replacing((dir.path() / "no/such/file").string(), {}, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST(FileWrite, EachWriteHasATemporaryNameOfItsOwn) {
    kit::TempDir dir;
    const std::string path = (dir.path() / "out.txt").string();
    // Asking for the name does not use it up; a write does. That is why the name changes after the
    // write below, and why `taken` can be occupied before the next write reaches it.
    const std::string first = next_temporary_path(path);
    EXPECT_EQ(first.rfind(path + ".tmp." + std::to_string(::getpid()) + ".", 0), 0u) << first;
    ASSERT_TRUE(write_file_replacing(path, std::vector<std::uint8_t>{1}));
    EXPECT_NE(next_temporary_path(path), first);

    // A name that is taken is never written through: the write fails and what stands there stays.
    const std::string taken = next_temporary_path(path);
    const auto other = dir.write(fs::path(taken).filename().string(), {9, 9});
    std::string error;
    EXPECT_EQ(write_through_tmp(path, std::vector<std::uint8_t>{2}, &error), WriteResult::not_created);
    EXPECT_EQ(error.rfind("cannot write " + taken + ": ", 0), 0u) << error;
    EXPECT_EQ(kit::read_file(other), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(kit::read_file(path), (std::vector<std::uint8_t>{1}));
}

TEST(FileWrite, TheTemporaryPattern) {
    // A match needs a non-empty name, then ".tmp.", digits, a dot and digits up to the very end;
    // "a.tmp.1.2x" fails on its last character.
    const std::vector<std::pair<const char*, bool>> names = {
        {"voren_005.sav.tmp.123.0", true},
        {"a.tmp.1.22", true},
        {"voren.cfg.tmp", false},
        {".tmp.1.2", false},
        {"a.tmp.1.", false},
        {"a.tmp..2", false},
        {"a.tmp.x.2", false},
        {"a.tmp.1.2x", false},
        {"a.tmpl.1.2", false},
        {"a.1.2", false},
        {"tmp.1.2", false},
        {"", false},
    };
    for (const auto& [name, temporary] : names) EXPECT_EQ(is_temporary_name(name), temporary) << name;
}

}  // namespace
}  // namespace vr
