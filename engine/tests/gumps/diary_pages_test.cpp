/*
 * Drives the load and save diaries by keys and typed text over a made-up table of save slots, then
 * reads the chosen spread, slot and request. A spread holds six slots, so slot s lies on spread (s
 * - 1) / 6, with a cover at -1 for autosaves and the quick save. Slot 1 is the beginning, which
 * the save diary leaves out. The menu loads and saves nothing here; it leaves a kind and an
 * argument in menu_request.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gamedata/settings.h"
#include "gumps/gump_fixture.h"
#include "gumps/key_codes.h"
#include "gumps/menu_gump.h"
#include "gumps/slot_view.h"
#include "world/world.h"

namespace vr {
namespace {

// A world whose save slots are a table of labels, the newest save and the newest manual save chosen.
struct DiaryWorld : test::GumpWorld {
    std::map<std::int32_t, std::string> labels;
    // Set these before calling open, which picks the first spread and slot from them; 0 means
    // there is no such save.
    std::int32_t newest = 0;
    std::int32_t newest_manual = 0;
    std::int32_t autosave = 0;

    DiaryWorld() {
        Settings::instance().values.clear();
        add_actor(1, 5, 1000, 1000, 0);
        SlotView& v = slot_view(w);
        // An empty label marks a free slot. The count test comes first because labels[s] would
        // insert an entry for a missing slot.
        v.label = [this](std::int32_t s) { return labels.count(s) ? labels[s] : std::string(); };
        v.latest_save = [this] { return newest; };
        v.latest_manual_save = [this] { return newest_manual; };
        v.latest_autosave = [this] { return autosave; };
    }
    MenuGump& open(std::int32_t page) { return w.open_menu(page); }
};

TEST(Diary, AFirstRunOpensOnTheBeginningWhichStartsANewGame) {
    DiaryWorld t;
    MenuGump& menu = t.open(MenuPage::load_diary);
    EXPECT_EQ(menu.spread, 0);
    EXPECT_EQ(menu.selected_slot, 1);
    EXPECT_EQ(menu.cursor, 39);
    menu.key_down(keys::left, 0);
    EXPECT_EQ(menu.spread, 0) << "no cover without autosaves";
    menu.key_down(keys::enter, 0);
    EXPECT_EQ(t.w.menu_request.kind, 1);
    EXPECT_EQ(t.w.menu_request.argument, 1);
}

TEST(Diary, TheNewestQuickSaveOpensTheCoverAndUsedSlotsLoad) {
    DiaryWorld t;
    t.labels = {{98, "Auto B"}, {97, "Auto A"}, {101, "Quick"}, {8, "Eight"}};
    t.newest = 101;
    t.autosave = 98;
    MenuGump& menu = t.open(MenuPage::load_diary);
    EXPECT_EQ(menu.spread, -1);
    // The cover lists the newest autosave first, then the other one, then the quick save.
    EXPECT_EQ(menu.spread_slots(-1), (std::vector<std::int32_t>{98, 97, 101}));
    EXPECT_EQ(menu.selected_slot, 101);
    EXPECT_EQ(menu.diary_slot_at(50, 10), 98);
    EXPECT_EQ(menu.diary_slot_at(170, 90), 101);
    // Captured around this one key press, so the log must hold exactly the line for a single page
    // turn.
    testing::internal::CaptureStderr();
    menu.key_down(keys::right, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "diary: spread 0\n");
    EXPECT_EQ(menu.selected_slot, 3) << "the third place of the cover maps to the third slot";
    menu.key_down(keys::enter, 0);
    EXPECT_EQ(t.w.menu_request.kind, 0) << "a free slot loads nothing";
    // Turns by one spread to slots 7 to 12, which brings slot 8 into view.
    menu.diary_spread(1);
    menu.selected_slot = 8;
    menu.key_down(keys::enter, 0);
    EXPECT_EQ(t.w.menu_request.kind, 2);
    EXPECT_EQ(t.w.menu_request.argument, 8);
    EXPECT_FALSE(menu.closed);
}

TEST(Diary, TheSaveDiaryEditsTheFirstFreeSlotAfterTheNewest) {
    DiaryWorld t;
    // 96 is the last slot, so the search for a free one wraps round to 2, skipping 1.
    t.labels = {{96, "Last"}};
    t.newest_manual = 96;
    MenuGump& menu = t.open(MenuPage::save_diary);
    EXPECT_EQ(menu.spread, 0);
    EXPECT_EQ(menu.selected_slot, 2);
    EXPECT_EQ(menu.editing_slot, 2);
    EXPECT_EQ(menu.spread_slots(0), (std::vector<std::int32_t>{2, 3, 4, 5, 6}));
    // The key that opened the page types in the same tick: dropped.
    menu.text_input("3");
    EXPECT_EQ(menu.typed, "");
    // Typed text is accepted only after a tick has passed since the page opened.
    menu.tick();
    menu.text_input("Keep");
    EXPECT_EQ(menu.typed, "Keep");
    menu.key_down(keys::enter, 0);
    EXPECT_EQ(t.w.menu_request.kind, 3);
    EXPECT_EQ(t.w.menu_request.argument, 2);
    EXPECT_EQ(t.w.menu_request.text, "Keep");
    EXPECT_TRUE(menu.closed);
}

TEST(Diary, AFullDiaryEditsTheNewestLabelAndTurningKeepsThePosition) {
    DiaryWorld t;
    // No slot is free, so the newest save is offered for overwriting with its label already typed
    // in; (40 - 1) / 6 puts it on spread 6.
    for (std::int32_t s = 2; s <= 96; ++s) t.labels[s] = "Save " + std::to_string(s);
    t.newest_manual = 40;
    MenuGump& menu = t.open(MenuPage::save_diary);
    EXPECT_EQ(menu.spread, 6);
    EXPECT_EQ(menu.editing_slot, 40);
    EXPECT_EQ(menu.typed, "Save 40");
    menu.selected_slot = 42;  // the sixth place
    menu.editing_slot = 0;
    for (int i = 0; i < 6; ++i) menu.diary_spread(-1);
    EXPECT_EQ(menu.spread, 0);
    EXPECT_EQ(menu.selected_slot, 6) << "spread 0 lists five slots: the sixth place maps to its last";
    menu.diary_spread(-1);
    EXPECT_EQ(menu.spread, 0);
    // More turns than there are spreads: it stops at 15, which holds slots 91 to 96.
    for (int i = 0; i < 20; ++i) menu.diary_spread(1);
    EXPECT_EQ(menu.spread, 15);
}

TEST(Diary, ALabelKeepsToSixtyCharactersAndEscapeEndsTheEditing) {
    DiaryWorld t;
    MenuGump& menu = t.open(MenuPage::save_diary);
    menu.tick();
    // Overlong input is cut to the limit rather than refused as a whole.
    menu.text_input(std::string(70, 'i'));
    EXPECT_EQ(menu.typed.size(), 60u);
    menu.key_down(keys::escape, 0);
    EXPECT_EQ(menu.editing_slot, 0);
    EXPECT_EQ(menu.page, MenuPage::save_diary);
    // With no label being edited any more, the same key now leaves the page.
    menu.key_down(keys::escape, 0);
    EXPECT_EQ(menu.page, MenuPage::menu);
}

}  // namespace
}  // namespace vr
