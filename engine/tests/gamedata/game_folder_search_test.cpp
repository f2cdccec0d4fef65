/*
 * Checks how a game folder is recognised, how the search below a folder goes level by level, and
 * in which order discovery tries its candidates. Tests build small trees in temporary folders with
 * add_game and compare the returned path text, so the spelling counts as well as the place. The
 * discovery tests share a fixture that moves the process into a nested working folder and clears
 * VOREN_GAME. Both settings are process-wide, so the scoped helpers must be destroyed in reverse
 * order to put back what was there.
 */
#include "gamedata/game_folder_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "samples/temp_dir.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Makes `relative` below `dir` a game folder: its palette file, spelled in lower case.
fs::path add_game(const kit::TempDir& dir, const std::string& relative) {
    dir.write_text(relative + "/static/u8pal.pal", "pal");
    return dir.path() / relative;
}

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied because setenv may overwrite or free the storage getenv points
        // to.
        if (const char* old = std::getenv(name)) m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    // Holds nothing when the variable was unset, which the destructor restores by unsetting; an
    // empty string is a value of its own.
    std::optional<std::string> m_old;
};

// Works in another folder for one test.
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& to) : m_old(fs::current_path()) {
        fs::create_directories(to);
        fs::current_path(to);
    }
    ~ScopedCwd() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

TEST(GameFolderSearch, IsGameFolderNeedsThePaletteInAnyCase) {
    kit::TempDir dir;
    EXPECT_FALSE(is_game_folder(dir.path().string()));
    EXPECT_FALSE(is_game_folder((dir.path() / "missing").string()));
    add_game(dir, "g");
    EXPECT_TRUE(is_game_folder((dir.path() / "g").string()));
}

TEST(GameFolderSearch, FindsFoldersUpToTheGivenDepth) {
    kit::TempDir dir;
    const std::string top = dir.path().string();
    EXPECT_EQ(search_game_folder(top, 3), "");

    auto three = add_game(dir, "a/b/c");
    // The folder c lies three levels below top, so depth 3 reaches it and depth 2 stops at b;
    // depth 0 tests only the folder handed in.
    EXPECT_EQ(search_game_folder(top, 3), three.string());
    EXPECT_EQ(search_game_folder(top, 2), "");
    EXPECT_EQ(search_game_folder(top, 0), "");
    EXPECT_EQ(search_game_folder(three.string(), 0), three.string());

    kit::TempDir deeper;
    add_game(deeper, "a/b/c/d");
    EXPECT_EQ(search_game_folder(deeper.path().string(), 3), "");

    // The folder itself comes back as it was given.
    const std::string spelled = three.string() + "/./";
    EXPECT_EQ(search_game_folder(spelled, 2), spelled);
}

TEST(GameFolderSearch, SiblingsAreTestedInByteOrderLevelByLevel) {
    kit::TempDir dir;
    auto lower = add_game(dir, "game");
    auto upper = add_game(dir, "GAME");
    add_game(dir, "AAA/u8");  // sorts first, but a deeper level comes only after this one
    // Byte order puts G (0x47) before g (0x67), so GAME wins while both exist; this needs a file
    // system that tells the two names apart.
    EXPECT_EQ(search_game_folder(dir.path().string(), 2), upper.string());
    fs::remove_all(upper);
    EXPECT_EQ(search_game_folder(dir.path().string(), 2), lower.string());
}

TEST(GameFolderSearch, FollowsLinkedFoldersAndSurvivesLinkLoops) {
    kit::TempDir dir;
    kit::TempDir elsewhere;
    auto real = add_game(elsewhere, "u8");
    fs::create_directories(dir.path() / "top");
    fs::create_directory_symlink(dir.path(), dir.path() / "top" / "loop");
    fs::create_directory_symlink(dir.path(), dir.path() / "top" / "loop2");
    EXPECT_EQ(search_game_folder(dir.path().string(), 3), "");

    fs::create_directory_symlink(real, dir.path() / "top" / "linked");
    EXPECT_EQ(search_game_folder(dir.path().string(), 3), (dir.path() / "top" / "linked").string());
}

TEST(GameFolderSearch, AnOverfullLevelEndsTheSearch) {
    kit::TempDir dir;
    // The inclusive bound makes max_search_level + 1 folders, one more than a level may hold, so
    // the game is missed although it lies in the first of them.
    for (std::size_t i = 0; i <= max_search_level; ++i) {
        fs::create_directory(dir.path() / fs::path("d" + std::to_string(10000 + i)));
    }
    add_game(dir, "d10000/below");
    EXPECT_EQ(search_game_folder(dir.path().string(), 2), "");

    // With the last folder gone the level holds exactly max_search_level, which is still accepted.
    fs::remove(dir.path() / ("d" + std::to_string(10000 + max_search_level)));
    EXPECT_EQ(search_game_folder(dir.path().string(), 2), (dir.path() / "d10000" / "below").string());
}

// Discovery runs in <base>/work/a/b with the program in <base>/prog/x/y/bin, so that every
// relative candidate stays inside the temporary tree.
class Discovery : public testing::Test {
protected:
    kit::TempDir base;
    fs::path work = base.path() / "work" / "a" / "b";
    fs::path program = base.path() / "prog" / "x" / "y" / "bin";
    // Declared after base and the paths made from it: members are destroyed in reverse order, so
    // the process leaves the tree before base goes.
    ScopedCwd cwd{work};
    ScopedEnv env{"VOREN_GAME", nullptr};

    void SetUp() override { fs::create_directories(program); }
    std::string find(std::vector<std::string>* tried = nullptr) {
        return find_game_folder(program.string(), tried);
    }
};

TEST_F(Discovery, TriesEveryCandidateInOrder) {
    ScopedEnv set("VOREN_GAME", "/nonexistent-voren-game");
    std::vector<std::string> tried;
    EXPECT_EQ(find(&tried), "");
    const std::string p = program.string();
    const std::vector<std::string> want = {
        "/nonexistent-voren-game",
        p + "/game",
        p + "/ultima8",
        p + "/GAME",
        p + "/ULTIMA8",
        "game",
        "ultima8",
        "GAME",
        "ULTIMA8",
        ".",
        "../game",
        "../../game",
        p + "/../game",
        p + "/../../game",
        p + "/../../../game",
    };
    EXPECT_EQ(tried, want);

    tried.clear();
    EXPECT_EQ(find_game_folder("", &tried), "");
    EXPECT_EQ(tried.front(), "/nonexistent-voren-game");
    // VOREN_GAME, four names in the working folder, the working folder itself and two folders
    // above make 1 + 4 + 1 + 2 = 8.
    EXPECT_EQ(tried.size(), 8u);  // no candidates from an unknown program folder
}

TEST_F(Discovery, EmptyVorenGameIsSkipped) {
    ScopedEnv set("VOREN_GAME", "");
    std::vector<std::string> tried;
    find(&tried);
    ASSERT_FALSE(tried.empty());
    EXPECT_EQ(tried.front(), (program / "game").string());
}

TEST_F(Discovery, VorenGameComesFirstAndIsSearchedTwoDeep) {
    // u8 is two levels below mine; the game next to the program would be found too, but its
    // candidate comes later.
    auto named = add_game(base, "mine/install/u8");
    add_game(base, "prog/x/y/bin/game");
    ScopedEnv set("VOREN_GAME", (base.path() / "mine").string().c_str());
    EXPECT_EQ(find(), named.string());
}

TEST_F(Discovery, ProgramFolderCandidatesComeBeforeTheWorkingFolder) {
    add_game(base, "work/a/b/game");
    auto beside = add_game(base, "prog/x/y/bin/ULTIMA8/cd/u8");
    EXPECT_EQ(find(), beside.string());
}

TEST_F(Discovery, WorkingFolderCandidatesAreRelative) {
    add_game(base, "work/a/b/ultima8/sub");
    EXPECT_EQ(find(), "ultima8/sub");
}

TEST_F(Discovery, TheWorkingFolderItselfIsOnlyTested) {
    add_game(base, "work/a/b/install");  // one level below "." is not looked at
    EXPECT_EQ(find(), "");

    add_game(base, "work/a/b");
    EXPECT_EQ(find(), ".");
}

TEST_F(Discovery, FoldersAboveAreTried) {
    auto above_work = add_game(base, "work/game/inner");
    EXPECT_EQ(find(), "../../game/inner");
    fs::remove_all(above_work.parent_path());

    add_game(base, "prog/game");
    // Three steps up from prog/x/y/bin end in prog; the result keeps the dots, as the path is not
    // normalised.
    EXPECT_EQ(find(), (program / "../../../game").string());
}

}  // namespace
}  // namespace vr
