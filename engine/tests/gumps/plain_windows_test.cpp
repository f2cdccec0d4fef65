// The windows of a game whose gump archive has none of their pictures: each is drawn on a framed
// panel with its words, and takes the same clicks and keys as the pictured one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game_world.h"
#include "gamedata/png_file.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gumps/key_codes.h"
#include "gumps/plain_window.h"
#include "gumps/spellbook_gump.h"
#include "gumps/windows.h"
#include "kit/loaded_sample.h"
#include "kit/log_capture.h"
#include "samples/sample_windows.h"
#include "world/equipment.h"
#include "world/world.h"

namespace vr {
namespace {

// Loaded once and shared by the tests, since the statics are set up on the first call. The folder
// is declared before the data and so outlives it. A failed load is reported again on each call.
const GameData& game_without_window_art() {
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = [] {
        kit::SampleGameDesc game = kit::sample_game();
        kit::remove_window_art(game);
        return kit::load_kept_game_files(dir, kit::game_files(game), data);
    }();
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

// The world is built before the constructor body runs; the settings are then emptied before
// new_game starts the play. What new_game prints to stderr is captured and dropped to keep the
// test output readable.
struct PlainWorld {
    std::unique_ptr<World> world = build_world(game_without_window_art());
    PlainWorld() {
        Settings::instance().values.clear();
        testing::internal::CaptureStderr();
        world->new_game();
        testing::internal::GetCapturedStderr();
    }
    ~PlainWorld() { Settings::instance().values.clear(); }

    // The window painted alone over black; with VOREN_SHOT_DIR set also kept there as NAME.png.
    Surface8 paint(const std::string& name) {
        Surface8 surface(320, 200);
        surface.fill(0);
        world->gumps.paint(surface, -100, 100);
        // Without the variable no file is written. With it, a picture that cannot be saved fails
        // the test.
        if (const char* dir = std::getenv("VOREN_SHOT_DIR")) {
            std::vector<std::uint32_t> pixels;
            surface.to_argb(world->game_data.palette8, PaletteTransform{}, pixels);
            EXPECT_TRUE(write_png(std::string(dir) + "/" + name + ".png", pixels, 320, 200, 1));
        }
        return surface;
    }
    // Needs at least one open window, as back() on an empty list is undefined.
    Gump& top() { return *world->gumps.gumps.back(); }
    // A full click at a point relative to the window. The purge removes a window that the click
    // closed, so the reference passed in may be dead afterwards, as with No on the quit question.
    void press(Gump& g, std::int32_t lx, std::int32_t ly) {
        g.mouse_down(1, lx, ly);
        g.mouse_up(1, lx, ly);
        world->gumps.purge();
    }
};

// How many pixels of the window's rectangle show the panel's face colour.
int face_pixels(const Surface8& s, const Gump& g, std::uint8_t face) {
    int n = 0;
    // The rectangle is cut to the 320 by 200 surface, so a window hanging over the edge never
    // reads outside it. At x = 300 with w = 40, only 20 columns are counted.
    for (std::int32_t y = std::max(0, g.y); y < std::min(200, g.y + g.h); ++y)
        for (std::int32_t x = std::max(0, g.x); x < std::min(320, g.x + g.w); ++x) n += s.at(x, y) == face;
    return n;
}

TEST(PlainWindows, EachWindowWithoutItsPictureIsAFramedPanelAndItsMissingPictureIsLoggedOnce) {
    PlainWorld t;
    // Capturing starts after the world is ready, so messages from its start are not counted.
    kit::LogCapture log;
    struct Case {
        const char* name;
        std::function<void(World&)> open;
    };
    const std::vector<Case> cases = {
        {"menu", [](World& w) { w.open_menu(MenuPage::menu); }},
        {"load_diary", [](World& w) { w.open_menu(MenuPage::load_diary); }},
        {"save_diary", [](World& w) { w.open_menu(MenuPage::save_diary); }},
        {"options", [](World& w) { w.open_menu(MenuPage::options); }},
        {"quit", [](World& w) { w.gumps.add(std::make_unique<QuitGump>(w)); }},
        {"paperdoll", [](World& w) { w.open_container_gump(1, PaperdollGump::paperdoll_shape); }},
        {"backpack", [](World& w) { w.open_container_gump(equipped_item(w, 1, 7), kit::sample::backpack_gump); }},
        {"slider", [](World& w) { w.gumps.add(std::make_unique<SliderGump>(w, 0, 25, 1, 25)); }},
        {"spellbook", [](World& w) { w.gumps.add(std::make_unique<SpellbookGump>(w)); }},
    };
    const std::uint8_t face = plain_colours(*t.world).face;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open(*t.world);
        Gump& g = t.top();
        const Surface8 shot = t.paint(c.name);
        // Most of the window is panel; the rest is its frame and its words.
        EXPECT_GT(face_pixels(shot, g, face), g.w * g.h / 2);
        // A second painting of the same window must not log its picture again, which the counts of
        // exactly 1 below depend on.
        t.paint(c.name);
        // Leaves the next case alone on the surface and makes its window the top one.
        t.world->gumps.gumps.clear();
    }
    // The text is matched as a part of the log, so the short numbers carry their colon: "no
    // picture 1" alone would also match "no picture 17".
    for (const char* picture : {"no picture 35", "no picture 37", "no picture 46", "no picture 17",
                                "no picture 47", "no picture 1:", "no picture 9:", "no picture 41", "no picture 6:"})
        EXPECT_EQ(log.count(picture), 1) << picture << "\n" << log.text();
}

TEST(PlainWindows, ThePlainMenuTakesClicksAndKeysAsThePicturedOne) {
    PlainWorld t;
    MenuGump& menu = t.world->open_menu(MenuPage::menu);
    // The entry "Load Diary (2)" on the right page.
    menu.mouse_move(180, 18 + 14 + 5);
    // Entries are 14 pixels high and start at 18, so y = 37 is 5 pixels into the second one, index
    // 1.
    EXPECT_EQ(menu.selected_entry, 1);
    t.press(menu, 180, 18 + 14 + 5);
    EXPECT_EQ(menu.page, MenuPage::load_diary);
    t.press(menu, 60, 20);  // "The Beginning..."
    EXPECT_EQ(t.world->menu_request.kind, 1) << "a new game";
    // Cleared so that the request for a new game does not linger while the menu is used further.
    t.world->menu_request = {};
    menu.key_down(keys::escape, 0);
    t.press(menu, 180, 18 + 3 * 14 + 5);
    EXPECT_EQ(menu.page, MenuPage::options);
    // A row of the plain options page changes by a click.
    const OptionsLayout layout = menu.options_layout();
    // The page just opened shows its first spread, so the row is sought on page 0, where a click
    // can reach it. Its place comes from the layout rather than from fixed numbers.
    const auto row = std::find_if(layout.lines.begin(), layout.lines.end(), [](const OptionLine& l) {
        return l.page == 0 && l.text == "Animations:";
    });
    ASSERT_NE(row, layout.lines.end());
    const bool before = t.world->animations;
    t.press(menu, row->x + 4, row->y + 2);
    EXPECT_NE(t.world->animations, before);
    menu.key_down(keys::escape, 0);
    menu.key_down('6', 0);
    auto* quit = gump_as<QuitGump>(&t.top());
    ASSERT_NE(quit, nullptr) << "Quit (6) opens the quit question";
}

TEST(PlainWindows, ThePlainQuitQuestionAndSliderNameAndWorkTheirButtons) {
    PlainWorld t;
    auto& quit = static_cast<QuitGump&>(t.world->gumps.add(std::make_unique<QuitGump>(*t.world)));
    // The two buttons mirror each other, 16 pixels in from either side, and the points lie 5
    // pixels inside them.
    EXPECT_EQ(quit.hover_text(16 + 5, 38 + 5), "Quit the game (Y)");
    EXPECT_EQ(quit.hover_text(quit.w - 16 - 5, 38 + 5), "Back to the game (N)");
    EXPECT_EQ(quit.hover_text(5, 5), "");
    t.press(quit, 16 + 5, 38 + 5);
    EXPECT_EQ(t.world->menu_request.kind, WorldScreen::menu_request_quit);
    // Yes only files a request and leaves the window open, so the same window can take the click
    // on No next.
    t.world->menu_request = {};
    t.press(quit, quit.w - 16 - 5, 38 + 5);
    EXPECT_TRUE(t.world->gumps.gumps.empty()) << "No closes the question";

    auto& slider = static_cast<SliderGump&>(t.world->gumps.add(std::make_unique<SliderGump>(*t.world, 0, 25, 1, 25)));
    // No amount on the slider is -1, so a callback that never ran would show. Two clicks on minus
    // take the starting 25 to 23, and OK hands over that number.
    std::int32_t taken = -1;
    slider.callback = [&](std::int32_t n) { taken = n; };
    EXPECT_EQ(slider.hover_text(SliderGump::minus_x + 3, SliderGump::controls_y + 3), "One fewer (Left)");
    EXPECT_EQ(slider.hover_text(SliderGump::plus_x + 3, SliderGump::controls_y + 3), "One more (Right)");
    EXPECT_EQ(slider.hover_text(SliderGump::ok_x + 3, SliderGump::controls_y + 3), "Take this many (Enter)");
    t.press(slider, SliderGump::minus_x + 3, SliderGump::controls_y + 3);
    t.press(slider, SliderGump::minus_x + 3, SliderGump::controls_y + 3);
    EXPECT_EQ(slider.value, 23);
    t.press(slider, SliderGump::ok_x + 3, SliderGump::controls_y + 3);
    EXPECT_EQ(taken, 23);
}

TEST(PlainWindows, ThePlainPaperdollTakesThePointerAndItsStatsButtonOpensTheStats) {
    PlainWorld t;
    t.world->open_container_gump(1, PaperdollGump::paperdoll_shape);
    auto* doll = gump_as<PaperdollGump>(t.world->gumps.container_gump_for(1));
    ASSERT_NE(doll, nullptr);
    // The window has no picture to take its size from, so its width is checked against what the
    // statistics need.
    EXPECT_GE(doll->w, 150) << "room for the statistics";
    EXPECT_TRUE(doll->hit_test(10, 10)) << "the whole panel takes the pointer";
    EXPECT_EQ(doll->hover_text(60, 90), "Status: hit points and mana");
    t.press(*doll, 60, 90);
    bool stats = false;
    // Looks through every open window, so the check does not depend on where the new one is placed
    // in the list; gump_as gives null for other kinds.
    for (const auto& g : t.world->gumps.gumps) stats |= gump_as<MiniStatsGump>(g.get()) != nullptr;
    EXPECT_TRUE(stats);
}

}  // namespace
}  // namespace vr
