#include "gamedata/digest_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/checksums.h"
#include "kit/log_capture.h"
#include "kit/temporaries.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

constexpr const char* kept_digest = "0123456789abcdef0123456789abcdef01234567";

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

std::int64_t ns(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The cache line that records `digest` for the file as it stands now.
std::string line_for(const std::string& path, const std::string& digest) {
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return std::to_string(st.st_size) + " " + std::to_string(ns(st.st_mtim)) + " " + std::to_string(ns(st.st_ctim)) +
           " " + std::to_string(st.st_ino) + " " + digest + " " + path + "\n";
}

// Gives the cache file a modification time `offset_ns` away from the file's change time.
void set_cache_time(const std::string& cache, const std::string& file, std::int64_t offset_ns) {
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const std::int64_t at = ns(st.st_ctim) + offset_ns;
    const timespec times[2] = {{at / 1000000000, at % 1000000000}, {at / 1000000000, at % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, cache.c_str(), times, 0), 0);
}

class DigestCacheTest : public testing::Test {
protected:
    kit::TempDir dir;
    const std::string file = dir.write("STATIC/A.DAT", bytes_of("abc")).string();
    const std::string cache = (dir.path() / "digests").string();
};

// A recorded digest stands while the file keeps its size, times and inode and those times are older
// than the cache file; a file as new as the cache file may have changed within one clock tick.
TEST_F(DigestCacheTest, AKeptDigestIsTrustedOnlyForAnUnchangedSettledFile) {
    const std::string real = sha1_hex(bytes_of("abc"));
    struct Case {
        const char* name;
        std::int64_t cache_after_file_ns;
        std::string want;
    };
    const Case cases[] = {
        {"cache written a second after the file", 1000000000, kept_digest},
        {"cache written in the file's tick", 0, real},
        {"cache older than the file", -1000000000, real},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write_text("digests", "voren file digests 1\n" + line_for(file, kept_digest));
        set_cache_time(cache, file, c.cache_after_file_ns);
        DigestCache digests(cache);
        EXPECT_EQ(digests.digest(file), c.want);
    }
}

TEST_F(DigestCacheTest, AChangedFileIsHashedAgainAndTheNewDigestKept) {
    dir.write_text("digests", "voren file digests 1\n" + line_for(file, kept_digest));
    dir.write("STATIC/A.DAT", bytes_of("abcd"));
    set_cache_time(cache, file, 1000000000);
    {
        DigestCache digests(cache);
        EXPECT_EQ(digests.digest(file), sha1_hex(bytes_of("abcd")));
        std::string error;
        ASSERT_TRUE(digests.save(error)) << error;
    }
    const std::string text = kit::read_text(cache);
    EXPECT_EQ(text, "voren file digests 1\n" + line_for(file, sha1_hex(bytes_of("abcd"))));
}

// A first start hashes and keeps; the next one reads the kept digest without hashing.
TEST_F(DigestCacheTest, ASecondRunTakesTheDigestsTheFirstKept) {
    // File times are rounded to the clock's tick: the cache is written a tick after the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    {
        DigestCache digests(cache);
        EXPECT_EQ(digests.digest(file), sha1_hex(bytes_of("abc")));
        std::string error;
        ASSERT_TRUE(digests.save(error)) << error;
    }
    std::string text = kit::read_text(cache);
    const std::size_t at = text.find(sha1_hex(bytes_of("abc")));
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 40, kept_digest);
    const auto written = std::filesystem::last_write_time(cache);
    dir.write_text("digests", text);
    std::filesystem::last_write_time(cache, written);
    DigestCache digests(cache);
    EXPECT_EQ(digests.digest(file), kept_digest);
}

// Damage costs a hash, never a wrong digest or a crash; sound lines among damaged ones are kept.
TEST_F(DigestCacheTest, ADamagedCacheFileIsReadLineByLine) {
    const std::string real = sha1_hex(bytes_of("abc"));
    const std::string good = line_for(file, kept_digest);
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"another first line", "voren file digests 2\n" + good, real},
        {"no first line", good, real},
        {"empty", "", real},
        {"binary", std::string("\0\xff\n\n", 4), real},
        {"a short digest", "voren file digests 1\n" + std::string("3 1 1 1 abc ") + file + "\n", real},
        {"an upper-case digest", "voren file digests 1\n" + line_for(file, "0123456789ABCDEF0123456789ABCDEF01234567"), real},
        {"no path", "voren file digests 1\n3 1 1 1 " + std::string(kept_digest) + "\n", real},
        {"a negative size", "voren file digests 1\n-3 1 1 1 " + std::string(kept_digest) + " " + file + "\n", real},
        {"damaged lines around a good one", "voren file digests 1\nxx\n" + good + "9 9\n", kept_digest},
        {"no last newline", "voren file digests 1\n" + good.substr(0, good.size() - 1), kept_digest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write_text("digests", c.text);
        set_cache_time(cache, file, 1000000000);
        DigestCache digests(cache);
        EXPECT_EQ(digests.digest(file), c.want);
    }
}

TEST_F(DigestCacheTest, MissingFilesAndAnUnwritableCacheAreAnswered) {
    DigestCache none("");
    EXPECT_EQ(none.digest(file), sha1_hex(bytes_of("abc")));
    std::string error;
    EXPECT_TRUE(none.save(error));
    EXPECT_EQ(none.digest((dir.path() / "STATIC/NONE.DAT").string()), "");
    EXPECT_EQ(none.digest((dir.path() / "STATIC").string()), "");

    // The cache's folder cannot be made: the write fails and says why.
    dir.write_text("plain", "a file where a folder should be");
    DigestCache blocked((dir.path() / "plain" / "digests").string());
    EXPECT_EQ(blocked.digest(file), sha1_hex(bytes_of("abc")));
    EXPECT_FALSE(blocked.save(error));
    EXPECT_EQ(error, "cannot make folder " + (dir.path() / "plain").string() + ": Not a directory");

    // Its missing folders are made.
    const std::string deep = (dir.path() / "checkpoint" / "run" / "digests").string();
    DigestCache fresh(deep);
    fresh.digest(file);
    EXPECT_TRUE(fresh.save(error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(deep));
}

// Whatever stands at the cache's name and is not a cache file is neither read nor written over,
// and one line says so: a folder, a pipe (never waited on), a device that never ends, a file over
// the cap.
TEST_F(DigestCacheTest, WhatIsNotACacheFileIsLeftAlone) {
    const std::string folder = (dir.path() / "folder").string(), pipe = (dir.path() / "pipe").string();
    const std::string zero = (dir.path() / "zero").string(), big = (dir.path() / "big").string();
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    dir.write_text("big", std::string(DigestCache::kMaxFileBytes + 1, 'x'));
    for (const std::string& path : {folder, pipe, zero, big}) {
        kit::LogCapture log;
        DigestCache cache(path);
        EXPECT_EQ(cache.digest(file), sha1_hex(bytes_of("abc")));
        std::string error;
        EXPECT_TRUE(cache.save(error)) << path << ": " << error;
        EXPECT_EQ(log.count("is not a digests file"), 1) << path << log.text();
        EXPECT_EQ(log.lines().size(), 1u) << log.text();
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_symlink(zero));
    EXPECT_EQ(std::filesystem::file_size(big), DigestCache::kMaxFileBytes + 1);
}

// A cache kept as a link is rewritten at its target, and the link stays.
TEST_F(DigestCacheTest, ALinkedCacheIsWrittenAtItsTarget) {
    std::filesystem::create_directory(dir.path() / "dotfiles");
    const std::string target = (dir.path() / "dotfiles" / "digests").string();
    const std::string link = (dir.path() / "digests").string();
    dir.write_text("dotfiles/digests", "voren file digests 1\n");
    std::filesystem::create_symlink("dotfiles/digests", link);
    DigestCache cache(link);
    cache.digest(file);
    std::string error;
    ASSERT_TRUE(cache.save(error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(kit::read_text(target).find(file), std::string::npos);
    EXPECT_FALSE(kit::has_temporary_of(target));
}

}  // namespace
}  // namespace vr
