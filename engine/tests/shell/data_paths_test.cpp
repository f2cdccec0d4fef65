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
    EXPECT_EQ(
        data_file_candidates("/opt/x/bin", "creatures.json"),
        (std::vector<std::string>{"/opt/x/bin/data/creatures.json", "/opt/x/bin/../../data/creatures.json",
                                  "data/creatures.json", "engine/data/creatures.json"}));
    EXPECT_EQ(data_file_candidates("", "creatures.json"),
              (std::vector<std::string>{"data/creatures.json", "engine/data/creatures.json"}));
}

TEST(DataFiles, FirstCandidateThatOpensWins) {
    kit::TempDir program;  // the working folder is the test's own temporary folder
    kit::TempDir here;
    const fs::path saved = fs::current_path();
    fs::current_path(here.path());
    const std::string prog = (program.path() / "bin").string();

    EXPECT_EQ(find_data_file(prog, "dialog/index.json"), "");
    here.write_text("engine/data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file(prog, "dialog/index.json"), "engine/data/dialog/index.json");
    here.write_text("data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file(prog, "dialog/index.json"), "data/dialog/index.json");
    program.write_text("bin/data/dialog/index.json", "{}");
    EXPECT_EQ(find_data_file(prog, "dialog/index.json"), prog + "/data/dialog/index.json");

    // A folder that carries a data file's name is not the file.
    fs::create_directories(here.path() / "data/stages.json");
    EXPECT_EQ(find_data_file("", "stages.json"), "");

    // The atlas layout falls back to the first place, which is also where it would be saved.
    EXPECT_EQ(default_atlas_layout_path(prog), prog + "/data/atlas_layout.json");
    EXPECT_EQ(default_atlas_layout_path(""), "data/atlas_layout.json");
    here.write_text("engine/data/atlas_layout.json", "{}");
    EXPECT_EQ(default_atlas_layout_path(prog), "engine/data/atlas_layout.json");
    EXPECT_EQ(default_soundfont_path(prog), "");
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
}

TEST(HomeFolder, UnsetOrEmptyHomeMeansTheWorkingFolder) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ScopedHome scoped(value);
        EXPECT_EQ(home_folder(), "");
        EXPECT_EQ(settings_file_path(), "voren.cfg");
        EXPECT_EQ(saves_folder(""), "saves");
        EXPECT_FALSE(fs::exists("saves"));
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
