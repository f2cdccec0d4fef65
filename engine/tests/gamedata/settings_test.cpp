#include "gamedata/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "kit/log_capture.h"
#include "kit/temporaries.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

TEST(Settings, ParseKeepsOnlyKeyValueLinesExactlyAsWritten) {
    Settings s;
    s.parse("# comment\r\nsound=1\r\n\r\nbad line\r\n=5\r\nkey=a=b\r\nkey2=\r\n");
    std::map<std::string, std::string> want = {{"sound", "1"}, {"key", "a=b"}, {"key2", ""}};
    EXPECT_EQ(s.values, want);

    Settings t;
    t.parse(" #not a comment=1\na = b\ndup=1\ndup=2\nlast=no newline");
    std::map<std::string, std::string> want2 = {
        {" #not a comment", "1"}, {"a ", " b"}, {"dup", "2"}, {"last", "no newline"}};
    EXPECT_EQ(t.values, want2);
}

TEST(Settings, PresentEmptyValueIsNotTheDefault) {
    Settings s;
    s.parse("key2=\n");
    EXPECT_EQ(s.get_int("key2", 7), 7);
    EXPECT_EQ(s.get_string("key2", "dflt"), "");
    EXPECT_EQ(s.get_string("absent", "dflt"), "dflt");
}

TEST(Settings, GetIntAcceptsOnlyWholeDecimalNumbers) {
    struct Case {
        const char* value;
        std::int32_t want;
    };
    const Case cases[] = {
        {"12", 12},
        {" 5", 5},
        {"\t+8", 8},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"4294967297", 1},            // low 32 bits
        {"-4294967295", 1},           // low 32 bits of the negation
        {"18446744073709551617", 1},  // 2^64 + 1: wraps, never undefined
        {"-18446744073709551617", -1},
        {"000000000000000000000000000000000000000012", 12},
        {"5 ", -1},
        {"12a", -1},
        {"0x10", -1},
        {"-", -1},
        {"+", -1},
        {" ", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        Settings s;
        s.values["n"] = c.value;
        EXPECT_EQ(s.get_int("n", -1), c.want) << "'" << c.value << "'";
    }
}

TEST(Settings, GetBoolTakesOnlyTheExactWords) {
    Settings s;
    for (const char* v : {"1", "on", "yes", "true"}) {
        s.values["b"] = v;
        EXPECT_TRUE(s.get_bool("b", false)) << v;
    }
    for (const char* v : {"0", "off", "no", "false"}) {
        s.values["b"] = v;
        EXPECT_FALSE(s.get_bool("b", true)) << v;
    }
    for (const char* v : {"On", "TRUE", " 1", "1 ", "", "2"}) {
        s.values["b"] = v;
        EXPECT_TRUE(s.get_bool("b", true)) << v;
        EXPECT_FALSE(s.get_bool("b", false)) << v;
    }
    EXPECT_TRUE(s.get_bool("absent", true));
}

TEST(Settings, SetIntWritesPlainDecimal) {
    Settings s;
    s.set_int("a", 0);
    s.set_int("b", -42);
    s.set_int("c", INT32_MIN);
    EXPECT_EQ(s.values["a"], "0");
    EXPECT_EQ(s.values["b"], "-42");
    EXPECT_EQ(s.values["c"], "-2147483648");
    EXPECT_EQ(s.get_int("c", 0), INT32_MIN);
}

TEST(Settings, SaveWritesSortedLinesThroughATempFileAndReadsBack) {
    kit::TempDir dir;
    const std::string file = (dir.path() / "sub" / "deeper" / "voren.cfg").string();
    Settings s;
    s.path = file;
    s.values["b"] = "2";
    s.values["a"] = "1";
    s.set_bool("flag", true);
    ASSERT_TRUE(s.save());  // makes the missing folders
    EXPECT_EQ(kit::read_text(file), "# Voren engine settings\na=1\nb=2\nflag=1\n");
    EXPECT_FALSE(kit::has_temporary_of(file));

    Settings back;
    back.load(file);
    EXPECT_EQ(back.path, file);
    EXPECT_EQ(back.values, s.values);
    EXPECT_EQ(back.serialize(), s.serialize());
}

TEST(Settings, SaveFailsWithoutPathOrUnderAFile) {
    kit::TempDir dir;
    Settings s;
    s.values["a"] = "1";
    EXPECT_FALSE(s.save());

    dir.write_text("x", "a file where a folder should be");
    s.path = (dir.path() / "x" / "y" / "voren.cfg").string();
    std::vector<std::string> told;
    s.on_save_failure = [&told](const std::string& line) { told.push_back(line); };
    // The first step that failed, and why.
    const std::string line =
        "Could not save " + s.path + ": cannot make folder " + (dir.path() / "x").string() + ": Not a directory";
    {
        kit::LogCapture log;
        EXPECT_FALSE(s.save());
        // The same contents failing for the same reason again (one change saved twice) is said once;
        // new contents are said again.
        EXPECT_FALSE(s.save());
        s.values["a"] = "2";
        EXPECT_FALSE(s.save());
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"settings: " + line, "settings: " + line}));
    }
    EXPECT_EQ(told, (std::vector<std::string>{line, line}));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "x"));
    // Once a save has gone through, the next failure is said again, even of the same contents.
    const std::string missing = s.path;
    s.path = (dir.path() / "voren.cfg").string();
    EXPECT_TRUE(s.save());
    s.path = missing;
    kit::LogCapture log;
    EXPECT_FALSE(s.save());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"settings: " + line});
}

TEST(Settings, FailedRenameKeepsOldFileAndRemovesTmp) {
    kit::TempDir dir;
    // A folder in the file's place makes the rename fail after the tmp file is written.
    fs::create_directories(dir.path() / "voren.cfg" / "inside");
    Settings s;
    s.path = (dir.path() / "voren.cfg").string();
    s.values["a"] = "1";
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(fs::is_directory(dir.path() / "voren.cfg" / "inside"));
    EXPECT_FALSE(kit::has_temporary_of(s.path));
}

TEST(Settings, AWriteCutShortKeepsTheOldFileAndLeavesNoTmp) {
    kit::TempDir dir;
    const std::string old_text = "# Voren engine settings\nold=1\n";
    const std::string file = dir.write_text("voren.cfg", old_text).string();
    Settings s;
    s.path = file;
    s.values["long"] = std::string(40000, 'x');
    bool saved = true;
    {
        test::FileSizeLimit limit(8192);  // as a full disk would
        ASSERT_TRUE(limit.active());
        saved = s.save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(kit::read_text(file), old_text);
    EXPECT_FALSE(kit::has_temporary_of(file));
}

TEST(Settings, MissingFileIsNoErrorAndASecondLoadAdds) {
    kit::TempDir dir;
    Settings s;
    s.values["kept"] = "1";
    const std::string missing = (dir.path() / "none.cfg").string();
    s.load(missing);
    EXPECT_EQ(s.path, missing);
    EXPECT_EQ(s.values.size(), 1u);

    auto first = dir.write_text("one.cfg", "a=1\nshared=one\n");
    auto second = dir.write_text("two.cfg", "b=2\nshared=two");
    s.load(first.string());
    s.load(second.string());
    EXPECT_EQ(s.path, second.string());
    EXPECT_EQ(s.serialize(), "# Voren engine settings\na=1\nb=2\nkept=1\nshared=two\n");
}

TEST(Settings, LongFileIsReadWhole) {
    kit::TempDir dir;
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "key" + std::to_string(i) + "=value\n";  // > 4096 bytes
    auto file = dir.write_text("big.cfg", text);
    Settings s;
    s.load(file.string());
    EXPECT_EQ(s.values.size(), 1000u);
}

TEST(Settings, EntriesThatWouldPlantLinesAreRefused) {
    struct Case {
        const char* key;
        const char* value;
    };
    const Case bad[] = {
        {"a", "1\nbug_fixes=0"}, {"a", "1\r"}, {"a\nb", "1"}, {"a\rb", "1"}, {"a=b", "1"},
    };
    for (const auto& c : bad) {
        Settings s;
        EXPECT_FALSE(s.set_string(c.key, c.value)) << c.key;
        EXPECT_TRUE(s.values.empty());
    }
    Settings s;
    EXPECT_FALSE(s.set_int("x=y", 1));
    EXPECT_FALSE(s.set_bool("x\n", true));
    EXPECT_TRUE(s.values.empty());
    EXPECT_TRUE(s.set_string("a", "x=y"));  // "=" is fine in a value

    // A direct write that slips past the setters still cannot reach the file.
    s.values["evil"] = "1\nbug_fixes=0";
    s.values["b=c"] = "1";
    EXPECT_EQ(s.serialize(), "# Voren engine settings\na=x=y\n");
}

// What stands at the settings path and is not a settings file: never read without end nor waited
// on, one line, the defaults, and nothing written over it by a later save.
TEST(Settings, WhatIsNotASettingsFileIsLeftAlone) {
    kit::TempDir dir;
    const std::string zero = (dir.path() / "zero.cfg").string(), pipe = (dir.path() / "pipe.cfg").string();
    const std::string folder = (dir.path() / "folder.cfg").string(), big = (dir.path() / "big.cfg").string();
    fs::create_symlink("/dev/zero", zero);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    fs::create_directory(folder);
    const std::string big_text = "a=1\n" + std::string(Settings::kMaxFileBytes, '#');
    dir.write_text("big.cfg", big_text);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {{zero, "a device"}, {pipe, "a pipe"}, {folder, "a folder"}, {big, "larger than 1048576 bytes"}};
    for (const auto& c : cases) {
        Settings s;
        kit::LogCapture log;
        s.load(c.path);
        EXPECT_TRUE(s.values.empty()) << c.path;
        EXPECT_EQ(s.get_int("text_speed", 5), 5);
        s.set_int("text_speed", 9);
        EXPECT_FALSE(s.save());
        EXPECT_EQ(log.lines(), std::vector<std::string>{"settings: " + c.path + " is not a settings file (" + c.why +
                                                        "): running on the defaults, and it is not written"});
    }
    EXPECT_TRUE(fs::is_symlink(zero));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(kit::read_text(big), big_text);
    EXPECT_FALSE(kit::has_temporary_of(zero) || kit::has_temporary_of(pipe) || kit::has_temporary_of(big));
}

// Two copies of the program on one settings file: each save writes only its own store's changes over
// the file as it stands, so neither copy undoes the other's.
TEST(Settings, TwoStoresOnOneFileKeepEachOthersChanges) {
    kit::TempDir dir;
    const std::string file = dir.write_text("voren.cfg", "# Voren engine settings\nmusic=1\nold=x\n").string();
    Settings window, headless;
    window.load(file);
    headless.load(file);
    headless.set_int("text_speed", 3);
    headless.set_int("save_last", 2);
    ASSERT_TRUE(headless.save());
    window.set_bool("music", false);
    window.values.erase("old");
    ASSERT_TRUE(window.save());
    EXPECT_EQ(kit::read_text(file), "# Voren engine settings\nmusic=0\nsave_last=2\ntext_speed=3\n");
    // A later change of the first copy keeps the second's, and a key it never changed stays as the
    // other left it.
    headless.set_int("save_last", 4);
    ASSERT_TRUE(headless.save());
    window.set_int("volume", 7);
    ASSERT_TRUE(window.save());
    EXPECT_EQ(kit::read_text(file), "# Voren engine settings\nmusic=0\nsave_last=4\ntext_speed=3\nvolume=7\n");
    EXPECT_EQ(window.get_int("save_last", 0), 0) << "a store's own values are its own";
}

// A settings file kept as a link (into a folder of dotfiles) is changed at its target, and the link
// stays; one whose mode bits forbid writing it is left as it is, with one line, even for the superuser.
TEST(Settings, ALinkIsFollowedAndAReadOnlyFileIsLeftAlone) {
    kit::TempDir dir;
    const std::string target = dir.write_text("dotfiles/voren.cfg", "# Voren engine settings\na=1\n").string();
    const std::string link = (dir.path() / "voren.cfg").string();
    fs::create_symlink("dotfiles/voren.cfg", link);
    Settings linked;
    linked.load(link);
    linked.set_int("b", 2);
    ASSERT_TRUE(linked.save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(kit::read_text(target), "# Voren engine settings\na=1\nb=2\n");
    EXPECT_FALSE(kit::has_temporary_of(target) || kit::has_temporary_of(link));

    const std::string text = "# Voren engine settings\na=1\n";
    const std::string locked = dir.write_text("locked.cfg", text).string();
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Settings s;
    s.load(locked);
    s.set_int("a", 5);
    kit::LogCapture log;
    EXPECT_FALSE(s.save());
    s.set_int("a", 6);
    EXPECT_FALSE(s.save());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"settings: " + locked +
                                                    " is read-only, so the changed settings are not kept"});
    EXPECT_EQ(kit::read_text(locked), text);
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A run killed at any moment of its settings writes leaves the file whole (old or new, never a
// part), and no temporary it left is ever read as the settings.
TEST(Settings, AKilledWriteLeavesTheFileWhole) {
    kit::TempDir dir;
    const std::string file = (dir.path() / "voren.cfg").string();
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Settings s;
            s.load(file);
            for (int n = 0;; ++n) {
                for (int k = 0; k < 50; ++k) s.set_int("key" + std::to_string(k), n);
                s.set_string("pad", std::string(20000, 'p'));
                s.set_string("end", "yes");
                s.save();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
        ::kill(child, round % 2 ? SIGTERM : SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!fs::exists(file)) continue;
        Settings back;
        back.load(file);
        EXPECT_EQ(back.get_string("end", ""), "yes") << "round " << round;
        EXPECT_EQ(back.values.size(), 52u) << "round " << round;
    }
}

TEST(Settings, DefaultPathFollowsHome) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);  // the test kit sets one
    const std::string saved = home;
    EXPECT_EQ(Settings::default_path(), saved + "/.voren/voren.cfg");
    unsetenv("HOME");
    EXPECT_EQ(Settings::default_path(), "voren.cfg");
    setenv("HOME", "", 1);  // empty counts as unset, never the file-system root
    EXPECT_EQ(Settings::default_path(), "voren.cfg");
    setenv("HOME", "/nonexistent/dir", 1);  // a HOME that names no folder is never made
    EXPECT_EQ(Settings::default_path(), "voren.cfg");
    setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace vr
