#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/temp_dir.h"
#include "shell/data_paths.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Sets HOME (or unsets it with a null value) for one test and puts the old value back.
class ScopedHome {
public:
    explicit ScopedHome(const char* value) {
        if (const char* old = std::getenv("HOME")) m_old = old;
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    ~ScopedHome() { setenv("HOME", m_old.c_str(), 1); }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    std::string m_old;
};

TEST(ProgramFolder, BasePathLosesTrailingSlashesElseTheArgumentsFolder) {
    EXPECT_EQ(program_folder_of("/opt/x/bin///", "ignored"), "/opt/x/bin");
    EXPECT_EQ(program_folder_of("/opt/x/bin\\/", "ignored"), "/opt/x/bin");
    EXPECT_EQ(program_folder_of("/", "ignored"), "/");
    EXPECT_EQ(program_folder_of("///", "ignored"), "/");
    EXPECT_EQ(program_folder_of(nullptr, "/opt/x/bin/prog"), "/opt/x/bin");
    EXPECT_EQ(program_folder_of(nullptr, "prog"), "");
    EXPECT_EQ(program_folder_of(nullptr, ""), "");
}

TEST(DataFiles, CandidatesInOrderAndOnlyRelativeOnesWithoutAProgramFolder) {
    kit::TempDir home;
    ScopedHome scoped(home.path().c_str());
    const std::string edits = home.path().string() + "/.voren/data";
    const std::string here = fs::current_path().string();
    // The user's own edits come first, then a build's data, then the working folder's, named whole.
    EXPECT_EQ(data_file_candidates({"/opt/x/bin", ""}, "creatures.json"),
              (std::vector<std::string>{edits + "/creatures.json", "/opt/x/bin/data/creatures.json",
                                        "/opt/x/bin/../../data/creatures.json", here + "/data/creatures.json",
                                        here + "/engine/data/creatures.json"}));
    EXPECT_EQ(data_file_candidates({"", ""}, "creatures.json"),
              (std::vector<std::string>{edits + "/creatures.json", here + "/data/creatures.json",
                                        here + "/engine/data/creatures.json"}));
    // --data comes first and is where edits go, so the home folder is not searched.
    EXPECT_EQ(data_file_candidates({"", "/tour/data"}, "creatures.json"),
              (std::vector<std::string>{"/tour/data/creatures.json", here + "/data/creatures.json",
                                        here + "/engine/data/creatures.json"}));
    EXPECT_EQ(data_file_not_found({"/opt/x/bin", ""}, "stages.json"),
              "stages.json not found in " + edits + ", /opt/x/bin/data, /opt/x/bin/../../data, " + here + "/data, " +
                  here + "/engine/data");
    {
        // Without a home folder edits go to the working folder's data, which is then listed once.
        ScopedHome no_home(nullptr);
        EXPECT_EQ(data_folders({"", ""}), (std::vector<std::string>{here + "/data", here + "/engine/data"}));
        EXPECT_EQ(no_home_note(saves_folder(""), settings_file_path(), edit_data_folder({"", ""})),
                  "home: HOME is not set, so saves go to saves, settings to voren.cfg and edits to data (relative "
                  "names are in the working folder)");
    }
}

// An installed program (its share folder beside it) reads --data or the user's data folder and its
// own shared data, never a build's places or the working folder's, whatever they hold.
TEST(DataFiles, AnInstalledProgramReadsOnlyTheUsersDataAndItsOwn) {
    kit::TempDir home, prefix, here;
    ScopedHome scoped(home.path().c_str());
    const fs::path saved = fs::current_path();
    fs::current_path(here.path());
    const std::string prog = (prefix.path() / "bin").string();
    fs::create_directories(prefix.path() / "bin");
    prefix.write_text("share/voren/data/virtues.json", "{}");
    for (const char* stray : {"bin/data/creatures.json", "data/creatures.json"}) prefix.write_text(stray, "x");
    for (const char* stray : {"data/creatures.json", "engine/data/creatures.json"}) here.write_text(stray, "x");
    const std::string edits = home.path().string() + "/.voren/data";
    EXPECT_EQ(data_folders({prog, ""}), (std::vector<std::string>{edits, prog + "/../share/voren/data"}));
    EXPECT_EQ(data_folders({prog, "/mods"}), (std::vector<std::string>{"/mods", prog + "/../share/voren/data"}));
    EXPECT_EQ(find_data_file({prog, ""}, "creatures.json"), "");
    EXPECT_EQ(find_data_file({prog, ""}, "virtues.json"), prog + "/../share/voren/data/virtues.json");
    home.write_text(".voren/data/creatures.json", "{}");
    EXPECT_EQ(find_data_file({prog, ""}, "creatures.json"), edits + "/creatures.json");
    fs::current_path(saved);
}

// A build's program has a data folder linked to the source tree beside it, an installed one the
// share folder: edits go to neither, whichever of them is writable.
TEST(DataFiles, EditsGoToTheDataOptionElseTheHomeFolderNeverTheProgramsData) {
    kit::TempDir home, program;
    ScopedHome scoped(home.path().c_str());
    const std::string prog = (program.path() / "bin").string();
    const std::string mine = home.path().string() + "/.voren/data";
    fs::create_directories(program.path() / "engine/data");
    fs::create_directories(program.path() / "bin");
    fs::create_directory_symlink(program.path() / "engine/data", program.path() / "bin/data");
    program.write_text("engine/data/atlas_layout.json", "{}");
    EXPECT_EQ(edit_data_folder({prog, ""}), mine);
    EXPECT_EQ(atlas_layout_save_path({prog, ""}), mine + "/atlas_layout.json");
    // The shipped layout is read until the user saved one of their own.
    EXPECT_EQ(default_atlas_layout_path({prog, ""}), prog + "/data/atlas_layout.json");
    home.write_text(".voren/data/atlas_layout.json", "{}");
    EXPECT_EQ(default_atlas_layout_path({prog, ""}), mine + "/atlas_layout.json");
    EXPECT_EQ(edit_data_folder({prog, "tour"}), "tour");
    EXPECT_EQ(atlas_layout_save_path({prog, "tour"}), "tour/atlas_layout.json");
    EXPECT_EQ(default_atlas_layout_path({prog, "tour"}), prog + "/data/atlas_layout.json");
    {
        ScopedHome no_home(nullptr);
        EXPECT_EQ(edit_data_folder({prog, ""}), "data");
    }
}

TEST(DataFiles, FirstCandidateThatOpensWins) {
    kit::TempDir program;  // the working folder is the test's own temporary folder
    kit::TempDir here;
    kit::TempDir home;
    ScopedHome scoped(home.path().c_str());
    const fs::path saved = fs::current_path();
    fs::current_path(here.path());
    const std::string prog = (program.path() / "build/bin").string();

    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(find_data_file({prog, ""}, "dialog/index.json"), "");
    here.write_text("engine/data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file({prog, ""}, "dialog/index.json"), cwd + "/engine/data/dialog/index.json");
    here.write_text("data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file({prog, ""}, "dialog/index.json"), cwd + "/data/dialog/index.json");
    fs::create_directories(program.path() / "build/bin");  // the program's folder: "bin/.." must resolve
    program.write_text("data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file({prog, ""}, "dialog/index.json"), prog + "/../../data/dialog/index.json");
    program.write_text("build/bin/data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file({prog, ""}, "dialog/index.json"), prog + "/data/dialog/index.json");
    home.write_text(".voren/data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file({prog, ""}, "dialog/index.json"), home.path().string() + "/.voren/data/dialog/index.json");
    here.write_text("tour/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file({prog, "tour"}, "dialog/index.json"), cwd + "/tour/dialog/index.json");

    // A folder that carries a data file's name is not the file.
    fs::create_directories(here.path() / "data/stages.json");
    EXPECT_EQ(find_data_file({"", ""}, "stages.json"), "");

    // The atlas layout is the first one found, else the edit folder's.
    EXPECT_EQ(default_atlas_layout_path({prog, ""}), home.path().string() + "/.voren/data/atlas_layout.json");
    here.write_text("engine/data/atlas_layout.json", "{}");
    EXPECT_EQ(default_atlas_layout_path({prog, ""}), cwd + "/engine/data/atlas_layout.json");
    EXPECT_EQ(default_soundfont_path({prog, ""}), "");
    fs::current_path(saved);
}

TEST(DataFiles, DataFolderIsTheLayoutsFolder) {
    EXPECT_EQ(data_folder_of("/opt/x/bin/data/atlas_layout.json"), "/opt/x/bin/data");
    EXPECT_EQ(data_folder_of("engine/data/world_layout.json"), "engine/data");
    EXPECT_EQ(data_folder_of("atlas_layout.json"), "data");
}

TEST(HomeFolder, SettingsAndSavesUnderHome) {
    kit::TempDir home;
    ScopedHome scoped(home.path().c_str());
    EXPECT_EQ(settings_file_path(), home.path().string() + "/.voren/voren.cfg");
    EXPECT_EQ(saves_folder(""), home.path().string() + "/.voren/saves");
    struct stat st {};
    ASSERT_EQ(stat((home.path() / ".voren").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(fs::exists(home.path() / ".voren/saves"));  // saving makes it when it needs it
    EXPECT_EQ(saves_folder("my saves"), "my saves");
    // Each game keeps its saves in a folder of its own, beside the one all games once shared; a
    // folder the user names is taken as it is.
    const GameSaves kept = game_saves_folder("", "0123456789abcdef0123");
    EXPECT_EQ(kept.folder, home.path().string() + "/.voren/saves/game-0123456789ab");
    EXPECT_EQ(kept.old_folder, home.path().string() + "/.voren/saves");
    const GameSaves named = game_saves_folder("my saves", "0123456789abcdef0123");
    EXPECT_EQ(named.folder, "my saves");
    EXPECT_EQ(named.old_folder, "");
    // The file digests are kept beside the settings file, wherever --config puts it.
    EXPECT_EQ(digest_cache_file(""), home.path().string() + "/.voren/digests");
    EXPECT_EQ(digest_cache_file("/tmp/run/voren.cfg"), "/tmp/run/digests");
    EXPECT_EQ(digest_cache_file("voren.cfg"), "digests");
}

TEST(HomeFolder, UnsetOrEmptyHomeMeansTheWorkingFolder) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ScopedHome scoped(value);
        EXPECT_EQ(home_folder(), "");
        EXPECT_EQ(settings_file_path(), "voren.cfg");
        EXPECT_EQ(saves_folder(""), "saves");
        EXPECT_FALSE(fs::exists("saves"));
        EXPECT_EQ(digest_cache_file(""), "") << "none kept in the working folder unasked";
        EXPECT_EQ(digest_cache_file("my.cfg"), "digests");
    }
}

TEST(WholeFiles, EmptyMissingAndFoldersFail) {
    kit::TempDir dir;
    std::vector<std::uint8_t> bytes{9};
    EXPECT_TRUE(read_file_bytes(dir.write("a.sf2", {1, 2, 3}).string(), bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(read_file_bytes(dir.write("empty.sf2", {}).string(), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(read_file_bytes((dir.path() / "missing.sf2").string(), bytes));
    EXPECT_FALSE(read_file_bytes(dir.path().string(), bytes));
}

}  // namespace
}  // namespace vr
