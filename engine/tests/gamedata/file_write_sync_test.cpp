// What a write asks the disk to keep, seen through the C library's fsync: this test program's own
// fsync stands in front of it, notes whether each call synced a file or a folder, and passes it on.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "gamedata/file_write.h"
#include "samples/temp_dir.h"

namespace {

// 'f' for a file, 'd' for a folder, in the order synced; noted only while `noting` is set.
std::string synced;
bool noting = false;

}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (noting && ::fstat(fd, &st) == 0) synced += S_ISDIR(st.st_mode) ? 'd' : 'f';
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace vr {
namespace {

// The new name lives in the folder: it is synced after the file's bytes, or a power cut may lose it.
TEST(FileWriteSync, TheFileIsSyncedThenItsFolder) {
    kit::TempDir dir;
    const std::string path = (dir.path() / "out.txt").string();
    const std::string copy = (dir.path() / "copy.txt").string();
    synced.clear();
    noting = true;
    const bool written = write_file_replacing(path, std::vector<std::uint8_t>{'n', 'e', 'w'});
    const std::string on_write = synced;
    synced.clear();
    const WriteResult copied = copy_through_tmp(path, copy);
    noting = false;
    ASSERT_TRUE(written);
    EXPECT_EQ(on_write, "fd");
    EXPECT_EQ(copied, WriteResult::written);
    EXPECT_EQ(synced, "fd");
    EXPECT_EQ(kit::read_file(copy), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

}  // namespace
}  // namespace vr
