// Saves belong to the game they were made in: two game folders that differ, saves made in one,
// and what the other offers and loads of them through the start's choice, the diary's labels, the
// quick load and --load; and a save from before saves named their game, which still loads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "gamedata/file_write.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/text_draw_log.h"
#include "gamemode/game_mode.h"
#include "saves/save_slots.h"
#include "shell/app.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class SavesPerGame : public SampleGameRun {
protected:
    SavesPerGame() {
        kit::SampleGameDesc other = kit::sample_game();
        kit::set_font_spacing(other, 2);  // one file differs: another copy, another game
        std::string error;
        other_game = (folder.path() / "other").string();
        EXPECT_TRUE(kit::write_game_files(other_game, kit::game_files(other), error)) << error;
        if (const char* old = std::getenv("HOME")) saved_home = old;
        // A home that is there: the settings file a save updates is written into it.
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    ~SavesPerGame() override { ::setenv("HOME", saved_home.c_str(), 1); }

    std::vector<std::string> args(const std::string& game, std::vector<std::string> more) const {
        // Headless: the picture's only use is that the run ends after its frames.
        std::vector<std::string> all = {"--game", game, "--skip-opening", "--no-autosave", "--screenshot",
                                        (folder.path() / "shot.png").string()};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    // The game's slots after start-up, and which slot its start (the start menu's or Continue's
    // choice) would load.
    struct Offer {
        std::array<std::string, SaveSlots::slot_count> labels;
        std::int32_t start_slot = -1;
    };
    Offer offer(const std::string& game, std::vector<std::string> more = {}) {
        App app;
        Offer o;
        EXPECT_FALSE(start(app, args(game, std::move(more))));
        if (!app.game_mode) return o;
        o.labels = app.game_mode->save_slots.labels;
        Settings::instance().set_string("on_start", "continue");
        testing::internal::CaptureStderr();
        o.start_slot = app.game_mode->start(true);
        testing::internal::GetCapturedStderr();
        return o;
    }

    // The image of a save made on the sample game by `play` into slot `slot`, with the header of
    // version 6 (no game identity and no game folder), as saves were before they recorded their
    // game; with `map` set, the header and the map grid's record name that map instead.
    std::vector<std::uint8_t> old_save(std::int32_t slot, const std::string& play,
                                       std::optional<std::uint32_t> map = std::nullopt) {
        const std::string made = (folder.path() / "made").string();
        const RunOutput r = run(args(game_dir, {"--saves", made, "--play", play, "--frames", "6"}));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::uint8_t> bytes;
        char name[32];
        std::snprintf(name, sizeof name, "/voren_%03d.sav", slot);
        EXPECT_TRUE(read_file_bytes(made + name, bytes));
        SaveReader in(bytes);
        in.read_raw(8);
        EXPECT_EQ(in.read_u32(), 7u);
        SaveWriter old;
        old.put_bytes(std::string_view("VORENSAV"));
        old.put_u32(6);
        old.put_string(in.read_string());
        const std::uint32_t saved_map = in.read_u32();
        old.put_u32(map.value_or(saved_map));
        old.put_u32(in.read_u32());
        old.put_string(in.read_string());
        in.read_string();
        in.read_string();
        std::vector<std::uint8_t> body = in.read_raw(in.remaining());
        if (map) {
            const std::string text(body.begin(), body.end());
            const std::size_t grid = text.find("MAPS");
            EXPECT_NE(grid, std::string::npos);
            for (std::size_t i = 0; i < 4 && grid != std::string::npos; ++i)
                body[grid + 4 + i] = static_cast<std::uint8_t>(*map >> (8 * i));
        }
        old.put_bytes(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        return old.take();
    }

    std::string other_game;
    std::string home = (folder.path() / "home").string();
    std::string saved_home;
};

TEST_F(SavesPerGame, AnotherGamesSavesAreNeitherOfferedNorLoaded) {
    const std::string shared = (folder.path() / "shared").string();
    struct Case {
        const char* what;
        std::vector<std::string> saves;
    };
    for (const Case& c : {Case{"each game's own folder", {}}, Case{"one folder named by --saves", {"--saves", shared}}}) {
        std::vector<std::string> made = c.saves;
        made.insert(made.end(), {"--play", "3:save:3,Made in the sample;4:key:f7", "--frames", "6"});
        const RunOutput first = run(args(game_dir, made));
        ASSERT_EQ(first.exit_code, 0) << first.err;
        ASSERT_NE(first.err.find("save: slot 101 \"Quick save"), std::string::npos) << first.err;
        EXPECT_EQ(offer(game_dir, c.saves).labels[3], "Made in the sample") << c.what;

        const Offer there = offer(other_game, c.saves);
        EXPECT_EQ(there.labels[3], "") << c.what;
        EXPECT_EQ(there.labels[101], "") << c.what;
        EXPECT_EQ(there.start_slot, 0) << c.what;

        std::vector<std::string> tried = c.saves;
        tried.insert(tried.end(), {"--load", "3", "--play", "3:key:f8", "--frames", "5"});
        const RunOutput other = run(args(other_game, tried));
        EXPECT_TRUE(has_line(other.err, "toast: No quick-save yet (F7 saves)")) << c.what << other.err;
        EXPECT_TRUE(has_line(other.err, "--load 3 failed; a new game goes on")) << c.what << other.err;
        EXPECT_EQ(other.err.find("load: slot 3 \""), std::string::npos) << c.what << other.err;
    }
    // In a shared folder the refusal names both games, and the other game's save is not written over.
    const std::string shared_slot = shared + "/voren_003.sav";
    std::vector<std::uint8_t> before, after;
    ASSERT_TRUE(read_file_bytes(shared_slot, before));
    const RunOutput other = run(args(other_game, {"--saves", shared, "--load", "3", "--play", "3:save:3,Over it",
                                                  "--frames", "5"}));
    const std::string sample_folder = fs::absolute(game_dir).lexically_normal().string();
    const std::vector<std::string> refused = lines_with(other.err, {"load: slot 3 refused: "});
    ASSERT_EQ(refused.size(), 1u) << other.err;
    EXPECT_NE(refused[0].find("a save of the game in " + sample_folder + " (copy "), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("not of this game in " + other_game + " (copy "), std::string::npos) << refused[0];
    EXPECT_TRUE(has_line(other.err, "save: Could not save " + shared_slot + ": it holds a save of the game in " +
                                        sample_folder))
        << other.err;
    ASSERT_TRUE(read_file_bytes(shared_slot, after));
    EXPECT_EQ(after, before);

    // Both games are named alike, in full, however the running one was named on the command line.
    const fs::path was = fs::current_path();
    fs::current_path(folder.path());
    const RunOutput typed = run(args("./other/../other", {"--saves", shared, "--load", "3", "--frames", "2"}));
    fs::current_path(was);
    const std::vector<std::string> named = lines_with(typed.err, {"load: slot 3 refused: "});
    ASSERT_EQ(named.size(), 1u) << typed.err;
    EXPECT_NE(named[0].find("not of this game in " + other_game + " (copy "), std::string::npos) << named[0];
}

// A save written before saves named their game, in the one folder all games then shared: every game
// offers it with the mark and loads it as before, yet never chooses it for the player.
TEST_F(SavesPerGame, AnOldSaveWithoutAGameStillLoadsAndIsMarked) {
    const std::vector<std::uint8_t> old = old_save(4, "3:save:4,From long ago");
    fs::create_directories(home + "/.voren/saves");
    ASSERT_TRUE(write_file_replacing(home + "/.voren/saves/voren_004.sav", old));

    for (const std::string& game : {game_dir, other_game}) {
        const Offer here = offer(game);
        EXPECT_EQ(here.labels[4], std::string(SaveSlots::old_save_mark) + "From long ago") << game;
        EXPECT_EQ(here.start_slot, 0) << game;
        const RunOutput r = run(args(game, {"--load", "4", "--frames", "2"}));
        EXPECT_TRUE(has_line(r.err, "load: slot 4 \"From long ago\"")) << r.err;
        EXPECT_EQ(r.err.find("--load 4 failed"), std::string::npos) << r.err;
    }
    // The load diary draws the label with its mark in the sample's diary font.
    {
        TextDrawLog texts;
        ASSERT_EQ(run(args(game_dir, {"--play", "3:key:esc;5:key:2", "--frames", "8"})).exit_code, 0);
        EXPECT_TRUE(texts.drew(std::string(SaveSlots::old_save_mark) + "From long ago"));
    }
    // A save over the old slot goes into the game's own folder; the old file stays as it was.
    ASSERT_EQ(run(args(game_dir, {"--play", "3:save:4,Mine now", "--frames", "5"})).exit_code, 0);
    std::vector<std::uint8_t> still;
    ASSERT_TRUE(read_file_bytes(home + "/.voren/saves/voren_004.sav", still));
    EXPECT_EQ(still, old);
    EXPECT_EQ(offer(game_dir).labels[4], "Mine now");
    EXPECT_EQ(offer(other_game).labels[4], std::string(SaveSlots::old_save_mark) + "From long ago");
}

// Old saves that another game made: one on a map this game lacks, one whose Avatar stands where this
// game has nothing. Neither is the start's choice, however new; loading either is refused in one line,
// makes a headless --load end with 1 and leaves the file alone.
TEST_F(SavesPerGame, AnOldSaveOfAnotherGameIsNeverChosenAndIsRefused) {
    const std::string old_folder = home + "/.voren/saves";
    fs::create_directories(old_folder);
    const std::vector<std::uint8_t> elsewhere = old_save(4, "3:save:4,Elsewhere", 1);
    ASSERT_TRUE(write_file_replacing(old_folder + "/voren_004.sav", elsewhere));
    ASSERT_TRUE(write_file_replacing(old_folder + "/voren_006.sav",
                                     old_save(6, "3:warp:20000,20000,0,3;4:save:6,Nowhere")));
    // The game's own save, older than both.
    ASSERT_EQ(run(args(game_dir, {"--play", "3:save:3,Mine", "--frames", "5"})).exit_code, 0);
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::recursive_directory_iterator(home + "/.voren/saves"))
        if (entry.path().filename() == "voren_003.sav") fs::last_write_time(entry.path(), long_ago);

    EXPECT_EQ(offer(game_dir).start_slot, 3);
    Settings::instance().set_int("save_last", 4);  // remembered, yet not chosen
    EXPECT_EQ(offer(game_dir).start_slot, 3);
    {
        App app;
        ASSERT_FALSE(start(app, args(game_dir, {"--start-menu"})));
        Settings::instance().set_string("on_start", "menu");
        testing::internal::CaptureStderr();
        app.game_mode->start(true);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(has_line(err, "start: start menu over slot 3 \"Mine\"")) << err;
    }

    struct Case {
        std::int32_t slot;
        const char* line;
    };
    const Case cases[] = {
        {4, "load: save 4 belongs to another game: its map 1 is not in this one"},
        {6, "load: save 6 belongs to another game: its Avatar stands on nothing this one has"},
    };
    const std::string slot_only = camera_of(run(args(game_dir, {"--frames", "3"})).err);
    for (const Case& c : cases) {
        const std::string n = std::to_string(c.slot);
        const RunOutput headless = run(args(game_dir, {"--load", n, "--frames", "3"}));
        EXPECT_EQ(headless.exit_code, 1) << headless.err;
        EXPECT_EQ(lines_with(headless.err, {"load: save "}), std::vector<std::string>{c.line}) << headless.err;
        EXPECT_TRUE(has_line(headless.err, "--load " + n + " failed; a new game goes on")) << headless.err;
        EXPECT_EQ(headless.err.find("load: slot " + n + " \""), std::string::npos) << headless.err;
        // Loaded from within a game: the header's refusal leaves that game where it was (the other
        // is found once the save is read, and a new game starts).
        const RunOutput scripted = run(args(game_dir, {"--play", "2:load:" + n, "--frames", "3"}));
        EXPECT_EQ(scripted.exit_code, 1) << scripted.err;
        EXPECT_TRUE(has_line(scripted.err, c.line)) << scripted.err;
        EXPECT_TRUE(has_line(scripted.err, "toast: S" + std::string(c.line).substr(7))) << scripted.err;
        if (c.slot == 4) {
            EXPECT_EQ(camera_of(scripted.err), slot_only) << scripted.err;
        }
    }
    std::vector<std::uint8_t> kept;
    ASSERT_TRUE(read_file_bytes(old_folder + "/voren_004.sav", kept));
    EXPECT_EQ(kept, elsewhere);
}

// Without a home folder (HOME unset, or naming a folder that does not exist, which is never made)
// the saves, the settings and the edits go into the working folder (the test's own temporary
// folder), and one line at start says where.
TEST_F(SavesPerGame, WithoutAHomeOneLineSaysWhereSavesSettingsAndEditsGo) {
    const std::string nowhere = (fs::path(home).parent_path() / "nonexistent" / "dir").string();
    const struct {
        const char* home;
        std::string why;
    } cases[] = {{nullptr, "HOME is not set"}, {nowhere.c_str(), "HOME (" + nowhere + ") is not a folder"}};
    for (const auto& c : cases) {
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        const RunOutput r = run(args(game_dir, {"--play", "3:save:3,Homeless", "--frames", "5"}));
        ::setenv("HOME", home.c_str(), 1);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::string> lines = lines_with(r.err, {"home: "});
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0], "home: " + c.why + ", so saves go to saves, settings to voren.cfg and edits to data "
                                              "(relative names are in the working folder)");
        EXPECT_EQ(lines_with(r.err, {"save: slot 3 \"Homeless\""}).size(), 1u) << r.err;
        bool saved = false;
        for (const auto& entry : fs::directory_iterator("saves")) saved |= fs::exists(entry.path() / "voren_003.sav");
        EXPECT_TRUE(saved) << c.why;
        EXPECT_TRUE(fs::is_regular_file("voren.cfg")) << c.why;
        EXPECT_FALSE(fs::exists(fs::path(nowhere).parent_path())) << "the home folder is never made";
        fs::remove_all("saves");
        fs::remove("voren.cfg");
    }
}

}  // namespace
}  // namespace vr
