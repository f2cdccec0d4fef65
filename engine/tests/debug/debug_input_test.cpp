/*
 * Checks which input events the debug tools take for themselves and which they leave to the game.
 * The events go straight into the tools' handler, whose result is true when an event was taken,
 * and the tests then look at the state it changed. What is taken depends on whether the tools are
 * on, a menu is open, a click mode is armed, or the death menu is showing. Stderr is captured
 * around the steps that log.
 */
#include <gtest/gtest.h>

#include "debug_fixture.h"
#include "gamedata/surface8.h"
#include "gumps/menu_gump.h"

namespace vr {
namespace {

using test::DebugGame;

InputEvent pointer(std::int32_t type, std::int32_t button, std::int32_t x, std::int32_t y) {
    InputEvent e;
    e.type = type;
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
}

TEST_F(DebugGame, WithTheToolsOffHotkeysReachTheGame) {
    // The fixture leaves the tools off, so the same keys that work in the next test have to pass
    // through here.
    for (const InputEvent& e : {key(kKeyF10), key('l', kModCtrl), key('d', kModCtrl)}) EXPECT_FALSE(tools.handle(e));
    EXPECT_EQ(tools.find_menu(), nullptr);
    EXPECT_EQ(tools.world_speed, 1);
}

TEST_F(DebugGame, HotkeysTakeCtrlLettersOnceAndLeaveTheRest) {
    tools.forced = true;
    testing::internal::CaptureStderr();
    struct Case {
        InputEvent event;
        bool taken;
    };
    InputEvent repeat = key('s', kModCtrl);
    repeat.repeat = true;
    // The cases run in order on the same tools. The repeated Ctrl+S is refused, which keeps the
    // step count at 1, and an extra Alt or Shift turns a known hotkey into one that is left alone.
    for (const Case& c : {Case{key('s', kModCtrl), true}, Case{repeat, false}, Case{key('q', kModCtrl), false},
                          Case{key('l', kModCtrl | kModAlt), false}, Case{key(kKeyF10, kModShift), false},
                          Case{key('u', kModCtrl | kModShift), true}, Case{key('s'), false}})
        EXPECT_EQ(tools.handle(c.event), c.taken) << c.event.key << " " << c.event.mods;
    EXPECT_EQ(tools.pending_steps, 1) << "a held Ctrl+S steps once";
    EXPECT_TRUE(tools.paused);
    game.atlas.shown = true;
    EXPECT_FALSE(tools.handle(key('l', kModCtrl))) << "not over the atlas";
    game.atlas.shown = false;
    EXPECT_TRUE(tools.handle(key(kKeyF10)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("debug menu opened\n"), std::string::npos);
    EXPECT_NE(log.find("debug: No snapshot\n"), std::string::npos) << "Ctrl+Shift+U loads";
}

TEST_F(DebugGame, AnOpenMenuTakesEverythingEvenWithTheToolsOff) {
    tools.forced = true;
    testing::internal::CaptureStderr();
    tools.open_menu();
    // Switching the tools off after opening shows that the open menu itself claims the input,
    // whatever the switch says.
    tools.forced = false;
    EXPECT_TRUE(tools.handle(key('x')));
    EXPECT_TRUE(tools.handle(pointer(kInputPointerMove, 0, 100, 60)));
    EXPECT_EQ(game.pointer_x, 100);
    InputEvent up;
    up.type = kInputKeyUp;
    // Key releases are passed on even while the menu is open.
    EXPECT_FALSE(tools.handle(up));
    InputEvent pad;
    pad.type = kInputControllerButtonDown;
    pad.button = 6;
    EXPECT_TRUE(tools.handle(pad));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tools.find_menu(), nullptr) << "Start closes it, and the list is purged at once";
    EXPECT_EQ(world.gumps.size(), 0u);
}

TEST_F(DebugGame, ClickModesTakeTheirClickAndEscOnly) {
    tools.forced = true;
    testing::internal::CaptureStderr();
    tools.command("kill_pick");
    EXPECT_FALSE(tools.handle(pointer(kInputPointerMove, 0, 50, 50)));
    // Only a left press is used up by the armed mode; movement and the right button still reach
    // the game.
    EXPECT_FALSE(tools.handle(pointer(kInputButtonDown, kButtonRight, 50, 50)));
    EXPECT_EQ(tools.click_mode, DebugTools::kClickKill) << "a right click leaves the mode armed";
    EXPECT_TRUE(tools.handle(key(kKeyEscape)));
    EXPECT_EQ(tools.click_mode, DebugTools::kClickNone);
    EXPECT_EQ(tools.status_text, "Cancelled");
    tools.command("kill_pick");
    EXPECT_TRUE(tools.handle(pointer(kInputButtonDown, kButtonLeft, 1, 1)));
    // The release after a taken press is taken too, so the game does not get a button-up without
    // its button-down.
    EXPECT_TRUE(tools.handle(pointer(kInputButtonUp, kButtonLeft, 1, 1)));
    EXPECT_EQ(tools.status_text, "No actor there");
    tools.command("warp_click");
    // The surface is a temporary that lives until the end of this statement, long enough for the
    // one frame drawn before the click.
    game.render(*std::make_unique<Surface8>(320, 200));
    EXPECT_TRUE(tools.handle(pointer(kInputButtonDown, kButtonLeft, 0, 199)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(tools.click_mode, DebugTools::kClickNone);
}

TEST_F(DebugGame, TheDeathMenuButtonNeedsAnAutosave) {
    avatar().actor_flags |= 0x1000;
    MenuGump& menu = world.open_menu(MenuPage::menu);
    menu.start_menu = true;
    InputEvent a;
    a.type = kInputControllerButtonDown;
    a.button = 0;
    EXPECT_FALSE(tools.handle(a)) << "no autosave slot in use";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(game.save_slot(98, "auto"));
    // The same button event is refused before the slot is written and scanned, and taken
    // afterwards.
    game.save_slots.scan();
    EXPECT_TRUE(tools.handle(a));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("death menu: load last autosave (slot 98)\n"),
              std::string::npos);
    // The handler leaves a request in the world with the slot number as its argument, and that is
    // what the test reads.
    EXPECT_EQ(world.menu_request.kind, 2);
    EXPECT_EQ(world.menu_request.argument, 98);
}

}  // namespace
}  // namespace vr
