// The save slot catalogue over a temporary folder: file names, labels from headers, writes through a
// ".tmp" file, and the three choosers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gamedata/file_size_limit.h"
#include "gamedata/file_write.h"
#include "gamedata/save_writer.h"
#include "gamedata/settings.h"
#include "kit/temporaries.h"
#include "samples/temp_dir.h"
#include "saves/save_slots.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> image_with(const std::string& description, std::uint32_t version = 6,
                                     const std::string& game = "") {
    SaveWriter out;
    out.put_bytes(std::string_view("VORENSAV"));
    out.put_u32(version);
    out.put_string(description);
    out.put_u32(3);
    out.put_u32(1234);
    out.put_string("Bryn");
    if (version >= 7) {
        out.put_string(game);
        out.put_string("/games/" + game);
    }
    out.put_tag("KERN");  // something of a body after the header
    return out.take();
}

void write_raw(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Slots : ::testing::Test {
    kit::TempDir dir;
    SaveSlots slots;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    Slots() {
        slots.folder = (dir.path() / "saves").string();
        Settings::instance().values.clear();
        Settings::instance().path = (dir.path() / "voren.cfg").string();
    }
    void set_time(std::int32_t slot, int seconds_ago) {
        fs::last_write_time(slots.slot_path(slot), now - std::chrono::seconds(seconds_ago));
    }
};

TEST_F(Slots, PathsAndAnEmptyFolder) {
    EXPECT_EQ(slots.slot_path(2), slots.folder + "/voren_002.sav");
    EXPECT_EQ(slots.slot_path(101), slots.folder + "/voren_101.sav");
    SaveSlots here;
    EXPECT_EQ(here.slot_path(7), "./voren_007.sav");
    // The working folder is the test's own temporary folder.
    ASSERT_TRUE(here.write_slot(7, image_with("Here")));
    EXPECT_TRUE(fs::exists("voren_007.sav"));
}

TEST_F(Slots, WriteReadAndRescan) {
    int changes = 0;
    slots.on_change = [&] { ++changes; };
    const auto image = image_with("By the well");
    ASSERT_TRUE(slots.write_slot(5, image));  // creates the missing folder
    EXPECT_EQ(slots.label(5), "By the well");
    EXPECT_EQ(slots.current_slot, 5);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Settings::instance().get_int("save_last", 0), 5);
    EXPECT_TRUE(fs::exists(dir.path() / "voren.cfg"));  // settings saved at once
    EXPECT_FALSE(kit::has_temporary_of(slots.slot_path(5)));

    std::vector<std::uint8_t> back;
    ASSERT_TRUE(slots.read_slot(5, back));
    EXPECT_EQ(back, image);
    EXPECT_FALSE(slots.read_slot(6, back));
    EXPECT_FALSE(slots.read_slot(1, back));

    SaveSlots fresh;
    fresh.folder = slots.folder;
    fresh.scan();
    EXPECT_EQ(fresh.label(5), "By the well");
    EXPECT_EQ(fresh.label(6), "");
}

TEST_F(Slots, SlotsOutsideTheFilesAreRefusedQuietly) {
    for (std::int32_t slot : {-1, 0, 1, 102, 1000}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(slots.write_slot(slot, image_with("x"))) << slot;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << slot;
        EXPECT_EQ(slots.label(slot), "") << slot;
    }
    EXPECT_FALSE(fs::exists(slots.folder));
}

TEST_F(Slots, TheDebugSnapshotLeavesSaveLastAlone) {
    ASSERT_TRUE(slots.write_slot(4, image_with("Four")));
    ASSERT_TRUE(slots.write_slot(SaveSlots::debug_slot, image_with("Debug snapshot")));
    EXPECT_EQ(slots.current_slot, SaveSlots::debug_slot);
    EXPECT_EQ(Settings::instance().get_int("save_last", 0), 4);
}

TEST_F(Slots, OnlyValidHeadersMakeLabels) {
    fs::create_directories(slots.folder);
    const auto whole = image_with("short");
    auto bad_magic = image_with("m");
    bad_magic[2] ^= 1;
    auto long_description = image_with("d");
    long_description[12] = 0xFF;  // the description's length runs past the bytes
    const std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> files = {
        {2, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 11)},
        {3, bad_magic},
        {4, image_with("v0", 0)},
        {5, image_with("v8", 8)},
        {6, long_description},
        {7, image_with("v1", 1)},
        {8, image_with("v6", 6)},
        {9, image_with("")},
        {10, {}},
        {11, image_with("v7", 7)},
    };
    for (const auto& [slot, bytes] : files) write_raw(slots.slot_path(slot), bytes);
    slots.labels[40] = "stale";
    slots.scan();
    for (std::int32_t slot : {2, 3, 4, 5, 6, 10, 40}) EXPECT_EQ(slots.label(slot), "") << slot;
    EXPECT_EQ(slots.label(7), "v1");
    EXPECT_EQ(slots.label(8), "v6");
    EXPECT_EQ(slots.label(9), "(saved)");
    EXPECT_EQ(slots.label(11), "v7");
}

TEST_F(Slots, AFailedWriteKeepsTheSlotsSave) {
    ASSERT_TRUE(slots.write_slot(3, image_with("Kept")));
    ASSERT_TRUE(slots.write_slot(4, image_with("Other")));
    // A folder standing where the temporary file goes: the open fails.
    const std::string blocker = next_temporary_path(slots.slot_path(3));
    fs::create_directories(blocker);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(slots.write_slot(3, image_with("Lost")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("save: Could not save " + slots.slot_path(3) + ": "),
              std::string::npos);
    EXPECT_EQ(slots.last_error, "Could not save " + slots.slot_path(3) + ": File exists");
    fs::remove(blocker);
    // A folder standing where the slot file goes: the rename fails.
    fs::create_directories(slots.slot_path(5));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(slots.write_slot(5, image_with("Nowhere")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("save: Could not save " + slots.slot_path(5) + ": "),
              std::string::npos);
    EXPECT_EQ(slots.current_slot, 4);

    slots.scan();
    EXPECT_EQ(slots.label(3), "Kept");
    EXPECT_EQ(slots.label(4), "Other");
    EXPECT_EQ(slots.label(5), "");
}

// A write that breaks off (a full disk here) or cannot be renamed into place leaves the slot's save
// as it was and no ".tmp" beside it.
TEST_F(Slots, AFailedWriteLeavesNoTmpFile) {
    const auto kept = image_with("Kept");
    ASSERT_TRUE(slots.write_slot(3, kept));
    std::vector<std::uint8_t> big = image_with("Lost");
    big.resize(40000, 7);
    bool written = true;
    testing::internal::CaptureStderr();
    {
        test::FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.active());
        written = slots.write_slot(3, big);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "save: Could not save " + slots.slot_path(3) + ": File too large\n");
    EXPECT_FALSE(kit::has_temporary_of(slots.slot_path(3)));
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(slots.read_slot(3, back));
    EXPECT_EQ(back, kept);

    fs::create_directories(slots.slot_path(5));  // the rename onto a folder fails
    testing::internal::CaptureStderr();
    EXPECT_FALSE(slots.write_slot(5, kept));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(kit::has_temporary_of(slots.slot_path(5)));
    EXPECT_TRUE(fs::is_directory(slots.slot_path(5)));
}

TEST_F(Slots, ADamagedFileCostsOnlyItsOwnSlot) {
    ASSERT_TRUE(slots.write_slot(2, image_with("Two")));
    ASSERT_TRUE(slots.write_slot(3, image_with("Three")));
    write_raw(slots.slot_path(3), {'V', 'O', 'R', 'E', 'N', 'S', 'A', 'V', 6, 0, 0, 0, 200, 0});
    slots.scan();
    EXPECT_EQ(slots.label(2), "Two");
    EXPECT_EQ(slots.label(3), "");
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(slots.read_slot(2, back));
    EXPECT_EQ(back, image_with("Two"));
}

// The running game's saves are offered; another game's are not, and are never written over; a save
// from before saves named their game is offered with the mark, also from the folder all games once
// shared, and a new save of that slot goes into the game's own folder.
TEST_F(Slots, OnlyTheRunningGamesSavesAreOffered) {
    slots.game_identity = "aaaa";
    slots.game_folder = "/games/aaaa";
    slots.old_folder = (dir.path() / "shared").string();
    fs::create_directories(slots.folder);
    fs::create_directories(slots.old_folder);
    write_raw(slots.slot_path(3), image_with("Theirs", 7, "bbbb"));
    write_raw(slots.slot_path(101), image_with("Their quick save", 7, "bbbb"));
    write_raw(slots.slot_path(5), image_with("Mine", 7, "aaaa"));
    write_raw(slots.old_folder + "/voren_006.sav", image_with("Old"));
    write_raw(slots.old_folder + "/voren_005.sav", image_with("Shadowed"));
    set_time(3, 1);
    set_time(5, 100);
    slots.scan();
    EXPECT_EQ(slots.label(3), "");
    EXPECT_EQ(slots.label(101), "");
    EXPECT_EQ(slots.label(5), "Mine");
    EXPECT_EQ(slots.label(6), std::string(SaveSlots::old_save_mark) + "Old");
    EXPECT_EQ(slots.slot_file(6), slots.old_folder + "/voren_006.sav");
    EXPECT_NE(slots.latest_save(), 3);
    // The old saves are newer than the game's own, and remembered, yet never chosen.
    write_raw(slots.old_folder + "/voren_097.sav", image_with("Old autosave"));
    slots.scan();
    Settings::instance().set_int("save_last", 6);
    Settings::instance().set_int("autosave_last", 97);
    EXPECT_EQ(slots.latest_save(), 5);
    EXPECT_EQ(slots.latest_manual_save(), 5);
    EXPECT_EQ(slots.latest_autosave(), 0);
    EXPECT_EQ(slots.label(97), std::string(SaveSlots::old_save_mark) + "Old autosave");

    SaveHeader theirs;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(slots.read_slot(3, bytes));
    ASSERT_TRUE(parse_save_header(bytes, theirs));
    EXPECT_EQ(slots.refusal(theirs), "a save of the game in /games/bbbb (copy bbbb), not of this game in "
                                     "/games/aaaa (copy aaaa)");
    SaveHeader old;
    ASSERT_TRUE(slots.read_slot(6, bytes));
    ASSERT_TRUE(parse_save_header(bytes, old));
    EXPECT_EQ(old.description, "Old");
    EXPECT_EQ(slots.refusal(old), "");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(slots.write_slot(3, image_with("Over theirs", 7, "aaaa")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "save: Could not save " + slots.slot_path(3) + ": it holds a save of the game in /games/bbbb\n");
    ASSERT_TRUE(slots.read_slot(3, bytes));
    EXPECT_EQ(bytes, image_with("Theirs", 7, "bbbb"));

    ASSERT_TRUE(slots.write_slot(6, image_with("Mine now", 7, "aaaa")));
    EXPECT_EQ(slots.slot_file(6), slots.slot_path(6));
    ASSERT_TRUE(read_file_prefix(slots.old_folder + "/voren_006.sav", bytes, 0));
    EXPECT_EQ(bytes, image_with("Old"));
    slots.scan();
    EXPECT_EQ(slots.label(6), "Mine now");
}

TEST_F(Slots, ChoosersPreferTheRememberedSlotThenTheNewest) {
    for (std::int32_t slot : {3, 5, 97, 98, 99, 100, 101})
        ASSERT_TRUE(slots.write_slot(slot, image_with("s")));
    set_time(3, 50);
    set_time(5, 40);
    set_time(97, 30);
    set_time(98, 20);
    set_time(99, 10);
    set_time(100, 0);
    set_time(101, 60);

    Settings::instance().set_int("save_last", 100);
    EXPECT_EQ(slots.latest_save(), 99);  // the debug snapshot never counts
    EXPECT_EQ(slots.latest_manual_save(), 5);
    Settings::instance().set_int("save_last", 3);
    EXPECT_EQ(slots.latest_save(), 3);  // remembered, although older
    EXPECT_EQ(slots.latest_manual_save(), 3);
    Settings::instance().set_int("save_last", 101);
    EXPECT_EQ(slots.latest_save(), 101);
    EXPECT_EQ(slots.latest_manual_save(), 5);

    Settings::instance().set_int("autosave_last", 98);
    EXPECT_EQ(slots.latest_autosave(), 98);
    slots.labels[98].clear();  // slot 98 unused: the newest of 97 and 99
    EXPECT_EQ(slots.latest_autosave(), 99);

    set_time(97, 10);  // equally new: the lower number wins
    Settings::instance().set_int("autosave_last", 0);
    EXPECT_EQ(slots.latest_autosave(), 97);

    SaveSlots empty;
    empty.folder = (dir.path() / "none").string();
    EXPECT_EQ(empty.latest_save(), 0);
    EXPECT_EQ(empty.latest_manual_save(), 0);
    EXPECT_EQ(empty.latest_autosave(), 0);
}

// A save image whose description names its writer and round and whose body repeats that name, so
// that a file taken at any moment shows whether it is one writer's whole image.
std::vector<std::uint8_t> tagged_image(int writer, int round) {
    const std::string tag = "writer " + std::to_string(writer) + " round " + std::to_string(round);
    std::vector<std::uint8_t> image = image_with(tag);
    for (int i = 0; i < 3000; ++i) image.insert(image.end(), tag.begin(), tag.end());
    return image;
}

// The writer and round of a whole tagged image; -1 for anything else.
std::pair<int, int> tag_of(const std::vector<std::uint8_t>& bytes) {
    SaveHeader header;
    int writer = -1, round = -1;
    if (!parse_save_header(bytes, header) ||
        std::sscanf(header.description.c_str(), "writer %d round %d", &writer, &round) != 2 ||
        bytes != tagged_image(writer, round))
        return {-1, -1};
    return {writer, round};
}

// Waits for a child process; its exit status, or -1 when it did not exit.
int exit_status_of(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Two programs saving one slot at once: every save reports the truth, every file that stands in the
// slot is one whole save, and no temporary file is left.
TEST_F(Slots, TwoProgramsSavingOneSlotAtOnce) {
    constexpr int rounds = 150;
    ASSERT_TRUE(slots.write_slot(5, tagged_image(9, 0)));
    int reports[2][2];  // a pipe per writer: one byte per round, 1 for a save reported as done
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        ASSERT_EQ(::pipe(reports[w]), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[w][0]);
            SaveSlots mine;
            mine.folder = slots.folder;
            for (int round = 0; round < rounds; ++round) {
                const char done = mine.write_slot(5, tagged_image(w, round)) ? 1 : 0;
                if (::write(reports[w][1], &done, 1) != 1) ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(reports[w][1]);
        writers.push_back(child);
    }
    // Meanwhile this program reads the slot as a player's next start would.
    std::set<std::pair<int, int>> seen;
    for (int look = 0; look < 400; ++look) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(slots.read_slot(5, bytes));
        const auto tag = tag_of(bytes);
        ASSERT_NE(tag.first, -1) << "a torn save of " << bytes.size() << " bytes";
        seen.insert(tag);
    }
    for (int w = 0; w < 2; ++w) {
        std::vector<char> got(rounds + 1);
        std::size_t have = 0;
        for (ssize_t n; (n = ::read(reports[w][0], got.data() + have, got.size() - have)) > 0;)
            have += static_cast<std::size_t>(n);
        ::close(reports[w][0]);
        EXPECT_EQ(exit_status_of(writers[static_cast<std::size_t>(w)]), 0);
        ASSERT_EQ(have, static_cast<std::size_t>(rounds)) << "writer " << w;
        for (int round = 0; round < rounds; ++round) EXPECT_EQ(got[round], 1) << w << " " << round;
    }
    std::vector<std::uint8_t> last;
    ASSERT_TRUE(slots.read_slot(5, last));
    EXPECT_EQ(tag_of(last).second, rounds - 1) << "the slot holds one writer's last save";
    EXPECT_FALSE(kit::has_temporary_of(slots.slot_path(5)));
    EXPECT_FALSE(kit::has_temporary_of(Settings::instance().path));
}

// A program killed while saving leaves its temporary files; the next start removes them from the save
// and settings folders, and nothing else.
TEST_F(Slots, TheNextStartRemovesAKilledSavesTemporaryFiles) {
    fs::create_directories(slots.folder);
    const auto kept = image_with("Kept");
    write_raw(slots.slot_path(5), kept);
    const std::string settings_path = Settings::instance().path;
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        // Half of a save and of the settings, as a kill between the writes and the rename leaves them.
        write_raw(next_temporary_path(slots.slot_path(5)), {'V', 'O', 'R', 'E', 'N'});
        write_raw(next_temporary_path(settings_path), {'#'});
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string dead = std::to_string(killed);
    const std::string alive = std::to_string(::getpid());
    ASSERT_TRUE(kit::has_temporary_of(slots.slot_path(5)));
    ASSERT_TRUE(kit::has_temporary_of(settings_path));

    // What is not this engine's leftover stays: another name, a running program's temporary file, a
    // folder of the pattern.
    const std::vector<std::string> others = {"voren_005.sav.tmp", "voren_005.sav.tmp.x.1", "notes.txt",
                                             "voren_006.sav.tmp." + alive + ".7"};
    for (const std::string& name : others) write_raw(slots.folder + "/" + name, {1, 2, 3});
    fs::create_directories(slots.folder + "/voren_007.sav.tmp." + dead + ".0");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the next start comes later

    const pid_t next_start = ::fork();
    ASSERT_GE(next_start, 0);
    if (next_start == 0) {
        Settings::instance().load(settings_path);
        SaveSlots fresh;
        fresh.folder = slots.folder;
        fresh.scan();
        ::_exit(fresh.label(5) == "Kept" ? 0 : 1);
    }
    EXPECT_EQ(exit_status_of(next_start), 0);

    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(slots.folder))
        left.insert(entry.path().filename().string());
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert({"voren_005.sav", "voren_007.sav.tmp." + dead + ".0"});
    EXPECT_EQ(left, expected);
    for (const std::string& name : others)
        EXPECT_EQ(kit::read_file(slots.folder + "/" + name), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(kit::read_file(slots.slot_path(5)), kept);
    EXPECT_FALSE(kit::has_temporary_of(settings_path));
}

}  // namespace
}  // namespace vr
