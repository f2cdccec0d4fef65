/*
 * Drives the menu window by calling its key, text, tick and double-click handlers directly, with
 * no main loop between the calls. What the menu decides is read from three places: its own fields
 * such as page, selected_entry and closed, the request it leaves in the world's menu_request, and
 * the lines it prints to stderr. The settings are shared by the whole process, so the fixture
 * empties them around each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/sound_player.h"
#include "gamedata/settings.h"
#include "gumps/gump_fixture.h"
#include "gumps/gump_windows.h"
#include "gumps/key_codes.h"
#include "gumps/menu_gump.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

struct MenuWorld : test::GumpWorld {
    // Cleared on the way in as well as out: a leftover quotes_seen would add an entry to the menu
    // of another test. Actor 1 is the avatar, which the name and death cases need.
    MenuWorld() {
        Settings::instance().values.clear();
        add_actor(1, 5, 1000, 1000, 0);
    }
    ~MenuWorld() { Settings::instance().values.clear(); }

    MenuGump& open(std::int32_t page = MenuPage::menu) { return w.open_menu(page); }
    SoundPlayer& sound() { return static_cast<SoundPlayer&>(*w.sound); }
    // Sets the flag bit and nothing else, so no death handling runs.
    void kill_avatar() { w.objects.avatar_item()->as_actor()->actor_flags |= 0x1000; }
    void offer_autosave(std::int32_t slot) {
        // The slot is captured by value, because the hook is called long after this function has
        // returned.
        slot_view(w).latest_autosave = [slot] { return slot; };
    }
};

TEST(Menu, OpeningPausesTheMusicInTrueColoursAndClosingGivesBothBack) {
    MenuWorld t;
    t.w.fade.current.build(1);
    // A copy, since opening the menu replaces the current transform with the plain one.
    const PaletteTransform grey = t.w.fade.current;
    MenuGump& menu = t.open();
    EXPECT_EQ(t.sound().suspend_count, 1);
    EXPECT_EQ(t.w.fade.current.coefficients, PaletteTransform{}.coefficients);
    // The second open returns the same window but turns it to the options page, so it takes two
    // escapes to close it.
    EXPECT_EQ(&t.open(MenuPage::options), &menu) << "one menu at a time";
    menu.key_down(keys::escape, 0);  // back to the menu page
    EXPECT_FALSE(menu.closed);
    menu.key_down(keys::escape, 0);
    t.w.gumps.purge();
    EXPECT_EQ(t.sound().suspend_count, 0);
    EXPECT_EQ(t.w.fade.current.coefficients, grey.coefficients);
}

TEST(Menu, TheDeathMenuOffersTheLastAutosaveAndCannotBeLeft) {
    MenuWorld t;
    t.kill_avatar();
    t.offer_autosave(98);
    t.w.open_atlas_hook = [] {};
    MenuGump& menu = t.open();
    EXPECT_EQ(menu.selected_entry, MenuGump::autosave_entry);
    menu.key_down(keys::escape, 0);
    menu.key_down(keys::tab, 0);
    menu.key_down('m', 0);
    // Twenty ticks outlast the 16 a double click must wait, so the click below is refused because
    // of the death and not because it came too soon.
    for (int i = 0; i < 20; ++i) menu.tick();
    menu.double_click(1, 5, 5);
    EXPECT_FALSE(menu.closed);
    menu.key_down(keys::enter, 0);
    // The menu loads nothing itself; it leaves a request with the autosave's slot as argument.
    EXPECT_EQ(t.w.menu_request.kind, 2);
    EXPECT_EQ(t.w.menu_request.argument, 98);
}

TEST(Menu, TheStartMenuContinuesOnEnterAndStartsANewGameOnN) {
    MenuWorld t;
    MenuGump& menu = t.open();
    menu.start_menu = true;
    // The page was built when the menu opened, before start_menu was set, so it is built again to
    // select the continue entry.
    menu.build(MenuPage::menu);
    EXPECT_EQ(menu.selected_entry, MenuGump::continue_entry);
    menu.key_down('n', 0);
    EXPECT_EQ(t.w.menu_request.kind, 1);
    EXPECT_EQ(t.w.menu_request.argument, -1);
    EXPECT_FALSE(menu.closed);
    menu.key_down(keys::enter, 0);
    EXPECT_TRUE(menu.closed);
}

TEST(Menu, QuotesAndEndGameStayHiddenUntilTheirSettings) {
    MenuWorld t;
    MenuGump& menu = t.open();
    // Entries count from 0 but keys and log lines from 1: key 7 asks for entry 6, which is not in
    // the list yet.
    EXPECT_EQ(menu.entry_list(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    testing::internal::CaptureStderr();
    menu.key_down('7', 0);
    menu.key_down('8', 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "menu: entry 7\nmenu: entry 8\n");
    EXPECT_EQ(t.w.gumps.size(), 1u);
    Settings::instance().set_bool("quotes_seen", true);
    Settings::instance().set_bool("endgame_seen", true);
    EXPECT_EQ(menu.entry_list(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The keys walk the list round.
    menu.key_down(keys::up, 0);
    // Up from entry 0 wraps to the last, and down from there wraps back to 0.
    EXPECT_EQ(menu.selected_entry, 7);
    menu.key_down(keys::down, 0);
    EXPECT_EQ(menu.selected_entry, 0);
}

TEST(Menu, ADoubleClickSoonAfterAnActionDoesNothing) {
    MenuWorld t;
    MenuGump& menu = t.open();
    // Opening counts as an action too. After 15 ticks the click is still ignored; the sixteenth
    // tick lets it through.
    for (int i = 0; i < 15; ++i) menu.tick();
    menu.double_click(1, 5, 5);
    EXPECT_FALSE(menu.closed);
    menu.tick();
    menu.double_click(1, 5, 5);
    EXPECT_TRUE(menu.closed);
}

TEST(Menu, TheNameEntryTakesFifteenPrintableCharacters) {
    MenuWorld t;
    MenuGump& menu = t.open(MenuPage::name_entry);
    EXPECT_EQ(menu.cursor, -2);
    menu.key_down(keys::enter, 0);
    EXPECT_FALSE(menu.closed) << "an empty name is not taken";
    menu.text_input("Lord\tBritish of Britannia");
    // The tab is dropped without using up a place, and the fifteenth character is the space after
    // "of". Backspace then removes that space.
    EXPECT_EQ(menu.typed, "LordBritish of ");
    menu.key_down(keys::backspace, 0);
    menu.key_down(keys::escape, 0);
    EXPECT_FALSE(menu.closed);
    menu.key_down(keys::enter, 0);
    EXPECT_TRUE(menu.closed);
    // The name goes both to the world and to the avatar's actor.
    EXPECT_EQ(t.w.avatar_name, "LordBritish of");
    EXPECT_EQ(t.w.objects.avatar_item()->as_actor()->name, "LordBritish of");
}

TEST(Menu, AutoUiNamesTheAvatarOnTheTwentyFirstTick) {
    MenuWorld t;
    t.w.auto_ui = true;
    MenuGump& menu = t.open(MenuPage::name_entry);
    for (int i = 0; i < 20; ++i) menu.tick();
    EXPECT_FALSE(menu.closed);
    menu.tick();
    EXPECT_TRUE(menu.closed);
    EXPECT_EQ(t.w.avatar_name, "Avatar");
}

TEST(Menu, SavingIsRefusedWhileThePlayerMayNotAct) {
    MenuWorld t;
    MenuGump& menu = t.open();
    // Killed only after opening, so this is the ordinary menu, with its save entry, refusing.
    t.kill_avatar();
    testing::internal::CaptureStderr();
    menu.key_down('3', 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "menu: entry 3\nmenu: saving is not allowed now\n");
    EXPECT_EQ(menu.page, MenuPage::menu);
}

}  // namespace
}  // namespace vr
