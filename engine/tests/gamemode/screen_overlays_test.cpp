// Toasts, the text beside the pointer and the zoom keys, as the player sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "alloc_count.h"
#include "gamedata/file_size_limit.h"
#include "gamedata/surface8.h"
#include "gamedata/text_draw_log.h"
#include "gamemode/game_mode.h"
#include "processes/avatar_mover.h"
#include "kit/loaded_sample.h"
#include "started_game.h"
#include "samples/temp_dir.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {
namespace {

class BlankGump : public Gump {
public:
    explicit BlankGump(World& world) : Gump(world) { w = h = 0; }
    const char* kind() const override { return "blank"; }
    void paint(Surface8&) override {}
};

class ScreenOverlays : public testing::Test {
protected:
    ScreenOverlays() : game(kit::loaded_sample_game()), surface(320, 200), blank(320, 200) {
        game.save_slots.folder = saves.path().string();
        test::start_quietly(game);
    }
    std::string log_of(auto action) {
        testing::internal::CaptureStderr();
        action();
        return testing::internal::GetCapturedStderr();
    }
    std::size_t feed_size() const { return game.world->messages.channels[0].size(); }
    // The pixels of the last picture that differ from `other` in the rectangle.
    int changes(const Surface8& other, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) const {
        int n = 0;
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) n += surface.at(x, y) != other.at(x, y);
        return n;
    }

    kit::TempDir saves;
    GameMode game;
    Surface8 surface, blank;
};

TEST_F(ScreenOverlays, AToastShowsForItsTimeAndReachesTheFeedOnceInARow) {
    game.render(blank);
    const std::size_t before = feed_size();
    EXPECT_EQ(log_of([&] { game.toast("Hello", 3); }), "toast: Hello\n");
    game.toast("Hello", 3);
    EXPECT_EQ(feed_size(), before + 1);
    EXPECT_EQ(game.world->messages.channels[0].back().text, "Hello");
    game.toast("Other", 3);
    game.toast("Hello", 3);
    EXPECT_EQ(feed_size(), before + 3);

    game.render(surface);
    EXPECT_GT(changes(blank, 0, 18, 320, 40), 0) << "the toast shows at the top";
    log_of([&] {
        for (int i = 0; i < 3; ++i) game.tick();
    });
    EXPECT_EQ(game.toast_frames, 0);
    game.render(surface);
    EXPECT_EQ(changes(blank, 0, 18, 320, 40), 0) << "and is gone after its time";

    game.toast("", 30);
    game.render(surface);
    EXPECT_EQ(changes(blank, 0, 18, 320, 40), 0) << "an empty toast shows nothing";
}

// A notice stays up for many frames: its text is laid out (measured against the lines it would
// wrap onto) once, and the frames that show a one-line notice after the first ask the heap for nothing.
TEST_F(ScreenOverlays, ANoticeIsLaidOutOnceForAsLongAsItShows) {
    game.toast_text = "F10: debug menu, F1: the keys";
    game.toast_frames = 100;
    game.overlays.draw_hud(surface);
    ASSERT_TRUE(game.overlays.toast_drawn);
    const std::size_t before = heap_allocations();
    for (int i = 0; i < 3; ++i) game.overlays.draw_hud(surface);
    EXPECT_EQ(heap_allocations() - before, 0u);
    EXPECT_TRUE(game.overlays.toast_drawn);
}

TEST_F(ScreenOverlays, TheWorldsNoticeShowsInAToastNotTwiceBesideThePointer) {
    game.pointer_x = 60;
    game.pointer_y = 150;
    game.render(blank);
    game.world->show_pointer_message("Too far away");
    EXPECT_EQ(game.toast_text, "Too far away");
    game.render(surface);
    EXPECT_GT(changes(blank, 0, 18, 320, 40), 0) << "the toast at the top";
    EXPECT_EQ(changes(blank, 70, 160, 200, 180), 0) << "and no second copy beside the pointer";
    // Where no toast finds room, the words stand beside the pointer for their time.
    Gump& cover = game.world->gumps.add(std::make_unique<BlankGump>(*game.world));
    cover.x = 0;
    cover.y = 0;
    cover.w = 320;
    cover.h = 40;
    Gump& foot = game.world->gumps.add(std::make_unique<BlankGump>(*game.world));
    foot.x = 0;
    foot.y = 160;
    foot.w = 320;
    foot.h = 40;
    game.world->status_time = 0;
    game.toast_frames = 0;
    game.render(blank);
    game.world->show_pointer_message("Too far away");
    game.render(surface);
    EXPECT_GT(changes(blank, 70, 160, 200, 180), 0);
    log_of([&] {
        for (int i = 0; i < World::refusal_text_steps; ++i) game.tick();
    });
    EXPECT_EQ(game.world->status_time, 0);
    EXPECT_EQ(game.world->refusal_cursor_time, 0);
    game.render(surface);
    EXPECT_EQ(changes(blank, 70, 160, 200, 180), 0);
}

TEST_F(ScreenOverlays, AModalWindowWithoutPointerHidesThePointerAndItsText) {
    game.pointer_x = 60;
    game.pointer_y = 150;
    Gump& modal = game.world->gumps.add(std::make_unique<BlankGump>(*game.world));
    modal.modal = true;
    modal.cursor = -2;
    game.render(blank);  // the world alone
    game.world->show_pointer_message("Too far away");
    game.render(surface);
    EXPECT_EQ(changes(blank, 0, 0, 320, 200), 0);
    modal.cursor = -1;
    game.render(surface);
    EXPECT_GT(changes(blank, 55, 145, 70, 160), 0) << "the pointer";
    EXPECT_GT(changes(blank, 70, 160, 200, 180), 0) << "the text beside it";
}

TEST_F(ScreenOverlays, TheStatusLinesShowTheAvatarAndTheSelectedObject) {
    game.render(blank);
    game.debug_info = true;
    game.render(surface);
    EXPECT_GT(changes(blank, 0, 0, 320, 10), 0) << "map, position and processes";
    EXPECT_GT(changes(blank, 0, 10, 320, 20), 0) << "the Avatar's stats";
    // The lines wrap within the screen, so the selected object's line comes below however many they take.
    const auto without = changes(blank, 0, 0, 320, 80);
    game.mouse.selected_object = 1;
    game.render(surface);
    EXPECT_GT(changes(blank, 0, 0, 320, 80), without) << "the selected object";
}

TEST_F(ScreenOverlays, TheLedgeMarkerAndTheAssistsProbesAreMarkedInTheirColours) {
    World& w = *game.world;
    const WorldPoint a = *w.item_position(1);
    const OverlayColours colours = overlay_colours(kit::loaded_sample_game().palette8);
    auto count = [&](std::uint8_t colour) {
        return std::count(surface.pixels().begin(), surface.pixels().end(), colour);
    };
    game.render(surface);
    const auto yellow_before = count(colours.light_yellow), red_before = count(colours.red);

    w.steering.ledge_marker = LedgeMarker{a.x + 64, a.y, a.z, 2, 12};
    w.controls_responsive = false;  // classic controls show no marker
    game.render(surface);
    EXPECT_EQ(count(colours.light_yellow), yellow_before);
    w.controls_responsive = true;
    game.render(surface);
    // A line of one point a column across the landing (2 × 28 units at direction 2: 15 columns), each
    // two pixels high, and the caret's nine points above it, whose shadow may cover one of the line's.
    const auto marked = count(colours.light_yellow) - yellow_before;
    EXPECT_GE(marked, 15 * 2 + 9 - 2);
    EXPECT_LE(marked, 15 * 2 + 9);

    assist_probes() = {{{a.x, a.y, a.z}, AssistProbe::blocked}};
    game.render(surface);
    EXPECT_EQ(count(colours.red), red_before) << "only while the assist's trace is on";
    w.debug_assist = true;
    game.render(surface);
    EXPECT_EQ(count(colours.red) - red_before, 9);
    assist_probes().clear();
}


// A failed write under a long home folder: the screen shows the file's name and the whole reason
// (the home as "~", the folders between as "...", a letter the font lacks as one "?"), and the log
// keeps the whole line. A folder that cannot be made, a full disk, a read-only file.
TEST_F(ScreenOverlays, AFailedWriteShowsItsFileAndTheWholeReason) {
    namespace fs = std::filesystem;
    const fs::path home = saves.path() / "a home folder with a rather long name, as some users have it" /
                          "and one more folder below that one, for good measure" / "user";
    fs::create_directories(home);
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", home.c_str(), 1);
    saves.write_text((home / ".voren/\xC3\xA9t\xC3\xA9").string().substr(saves.path().string().size() + 1), "a file");
    fs::create_directories(home / ".voren/full/saves/game-0123456789ab");
    fs::create_directories(home / ".voren/locked/saves/game-0123456789ab");
    const struct {
        fs::path folder;
        std::string shown;
    } cases[] = {
        {home / ".voren/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC",
         "Could not save ~/.../voren_005.sav: cannot make folder ~/.voren/?t?: Not a directory"},
        {home / ".voren/full/saves/game-0123456789ab", "Could not save ~/.../voren_005.sav: File too large"},
        {home / ".voren/locked/saves/game-0123456789ab", "Could not save ~/.../voren_005.sav: the file is read-only"},
    };
    for (const auto& c : cases) {
        game.save_slots.folder = c.folder.string();
        const std::string file = game.save_slots.slot_path(5);
        if (c.folder.filename() == "game-0123456789ab" && c.folder.parent_path().parent_path().filename() == "locked") {
            saves.write_text(fs::path(file).lexically_relative(saves.path()).string(), "old");
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        std::string log;
        {
            test::FileSizeLimit limit(c.folder.parent_path().parent_path().filename() == "full" ? 512 : RLIM_INFINITY);
            log = log_of([&] { EXPECT_FALSE(game.save_slot(5, "Day")); });
        }
        EXPECT_NE(log.find("toast: Could not save " + file + ": "), std::string::npos) << log;
        TextDrawLog texts;
        game.render(surface);
        std::string drawn;
        for (const TextDraw& d : texts.draws()) drawn += (drawn.empty() ? "" : " ") + d.text;
        EXPECT_NE(drawn.find(c.shown), std::string::npos) << c.shown << "\n" << drawn;
        game.toast_frames = 0;
    }
    ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace vr
