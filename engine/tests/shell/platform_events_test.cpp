/*
 * Feeds synthetic SDL events through a real platform and checks which input events come out of its
 * poll, with what key codes, modifiers, positions and device numbers. The fixture opens a window
 * without sound, empties SDL's queue and gives each test helpers that push one raw event at a
 * time. A test pushes a batch, then drains it with one poll, so the length of the result also
 * shows which events the platform kept for itself or dropped. The last test works without the
 * fixture, because it needs a headless platform whose controller support has not been started yet.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/virtual_pad.h"
#include "shell/platform.h"

namespace vr {
namespace {

// A platform with a 960 × 720 window under SDL's dummy driver, fed with synthetic SDL events.
class PlatformEvents : public ::testing::Test {
protected:
    // Opening the window can queue SDL events of its own. They are flushed here, because the tests
    // compare exact event counts and indices.
    void SetUp() override {
        PlatformConfig config;
        config.audio = false;
        ASSERT_TRUE(platform.init(config));
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Polls once into a fresh vector, so the size checked by a test counts only what that poll
    // delivered.
    std::vector<InputEvent> pump() {
        std::vector<InputEvent> events;
        platform.poll_events(events);
        return events;
    }

    // Only the fields set here describe the key: the key code, not a scancode. SDL_PushEvent
    // copies the event into the queue, so the local may go out of scope at once.
    static void push_key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    // At most one byte less than SDL's text array is copied, which leaves room for the terminator.
    static void push_text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }

    // The position is in window pixels, as SDL reports it; turning it into game pixels is the
    // platform's part.
    static void push_button(Uint32 type, Uint8 button, Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }

    // The number is an axis or a button depending on the type, and the value counts only for an
    // axis. For a device-added event SDL takes the instance argument as a device index, while for
    // the other types it is an instance id.
    static void push_controller(Uint32 type, Uint8 number, Sint32 instance, Sint16 value = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_CONTROLLERAXISMOTION) {
            e.caxis.which = instance;
            e.caxis.axis = number;
            e.caxis.value = value;
        } else if (type == SDL_CONTROLLERDEVICEADDED || type == SDL_CONTROLLERDEVICEREMOVED) {
            e.cdevice.which = instance;
        } else {
            e.cbutton.which = instance;
            e.cbutton.button = number;
        }
        SDL_PushEvent(&e);
    }

    Platform platform;
};

// Ten events go in and nine come out, in their order: the text "x" that follows Alt+X is the one
// missing.
TEST_F(PlatformEvents, KeysAndText) {
    push_key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT);
    push_text("A");
    push_key(SDL_KEYUP, SDLK_a, KMOD_NONE);
    // Right Ctrl and left Alt are expected back as plain Ctrl and Alt, so the side of a modifier
    // key is not kept.
    push_key(SDL_KEYDOWN, SDLK_LEFT, KMOD_RCTRL | KMOD_LALT, true);
    // A letter typed with Alt held is the command's, not the text field's; a sign typed so passes.
    push_key(SDL_KEYDOWN, SDLK_x, KMOD_LALT);
    push_text("x");
    push_text("@");
    push_key(SDL_KEYDOWN, SDLK_e, KMOD_NONE);
    // Six letters and a three-byte character. The expected text is the six letters alone, so a
    // text that has to be cut must not end in part of a character.
    push_text("abcdef\xE2\x82\xAC");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    const std::vector<InputEvent> events = pump();
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0].type, kInputKeyDown);
    EXPECT_EQ(events[0].key, 'a');
    EXPECT_EQ(events[0].mods, kModShift);
    EXPECT_FALSE(events[0].repeat);
    // A key event has no pointer position: the whole coordinate stays 0 and the fractional one is
    // -1.
    EXPECT_EQ(events[0].x, 0);
    EXPECT_EQ(events[0].fx, -1.0f);
    EXPECT_EQ(events[1].type, kInputText);
    EXPECT_STREQ(events[1].text, "A");
    EXPECT_EQ(events[2].type, kInputKeyUp);
    EXPECT_EQ(events[2].mods, 0);
    EXPECT_EQ(events[3].key, kKeyLeft);
    EXPECT_EQ(events[3].mods, kModCtrl | kModAlt);
    EXPECT_TRUE(events[3].repeat);
    EXPECT_EQ(events[4].key, 'x');
    EXPECT_EQ(events[5].type, kInputText);
    EXPECT_STREQ(events[5].text, "@");
    EXPECT_EQ(events[6].key, 'e');
    EXPECT_STREQ(events[7].text, "abcdef");
    EXPECT_EQ(events[8].type, kInputQuit);
    EXPECT_TRUE(pump().empty());
}

// Keys that act on the window are consumed by the poll, so the test checks both the missing event
// and the changed setting. The steps build on each other: aspect correction goes off, stays off,
// then comes back.
TEST_F(PlatformEvents, WindowKeysStayWithTheWindow) {
    push_key(SDL_KEYDOWN, SDLK_F9);
    push_key(SDL_KEYDOWN, SDLK_F9, KMOD_NONE, true);
    push_key(SDL_KEYUP, SDLK_F9);
    EXPECT_EQ(pump().size(), 1u);  // only the key-up passes
    EXPECT_EQ(platform.config().scale_mode, ScaleMode::stretch);

    push_key(SDL_KEYDOWN, SDLK_F10);
    EXPECT_TRUE(pump().empty());
    EXPECT_FALSE(platform.config().aspect_correction);

    // With the debug keys on, plain F10 goes to the game and leaves the aspect alone, and
    // Shift+F10 takes over the window's action.
    platform.set_debug_keys(true);
    push_key(SDL_KEYDOWN, SDLK_F10);
    std::vector<InputEvent> events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, kKeyF10);
    EXPECT_FALSE(platform.config().aspect_correction);
    push_key(SDL_KEYDOWN, SDLK_F10, KMOD_LSHIFT);
    EXPECT_TRUE(pump().empty());
    EXPECT_TRUE(platform.config().aspect_correction);

    // SDL's desktop fullscreen flag shares a bit with the plain fullscreen flag, so a non-zero
    // result means either kind.
    const auto fullscreen = [this] {
        return (SDL_GetWindowFlags(platform.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    // The starting state is remembered rather than assumed, so the checks below only ask whether
    // each key press changed it.
    const bool before = fullscreen();
    push_key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LCTRL | KMOD_LALT);
    EXPECT_TRUE(pump().empty());
    EXPECT_NE(fullscreen(), before);
    push_key(SDL_KEYDOWN, SDLK_F11, KMOD_NONE, true);
    EXPECT_TRUE(pump().empty());
    EXPECT_NE(fullscreen(), before);  // a held key does not toggle again
    push_key(SDL_KEYDOWN, SDLK_F11);
    EXPECT_TRUE(pump().empty());
    EXPECT_EQ(fullscreen(), before);
}

// The 960 × 720 window shows 320 × 200 game pixels, so one game pixel is 3 window pixels wide and
// 3.6 high: (480, 360) becomes (160, 100).
TEST_F(PlatformEvents, PointerPositionsInGamePixels) {
    const GamePoint centre = platform.window_to_game(480, 360);
    EXPECT_EQ(centre.x, 160);
    EXPECT_EQ(centre.y, 100);
    EXPECT_FLOAT_EQ(centre.fx, 160.0f);
    EXPECT_FLOAT_EQ(centre.fy, 100.0f);
    const GamePoint corner = platform.window_to_game(0, 0);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    // Left of and above the picture the fractional position must be negative, which tells a near
    // miss apart from pixel 0.
    const GamePoint outside = platform.window_to_game(-10, -10);
    EXPECT_LE(outside.x, 0);
    EXPECT_LT(outside.fx, 0.0f);

    // 481 / 3 is 160.33 and 362 / 3.6 is 100.56: the whole coordinates drop the fraction, and fx
    // keeps it.
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 481, 362);
    // The extra side button is reported as the right button.
    push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 3, 3);
    // The last window pixel still falls on the last game pixel: 959 / 3 gives 319 and 719 / 3.6
    // gives 199.
    push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 959, 719);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 30;
    motion.motion.y = 36;
    SDL_PushEvent(&motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    // The sideways amount must neither replace the vertical -2 nor add an event of its own.
    wheel.wheel.x = 5;
    SDL_PushEvent(&wheel);

    const std::vector<InputEvent> events = pump();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, kInputButtonDown);
    EXPECT_EQ(events[0].button, kButtonRight);
    EXPECT_EQ(events[0].x, 160);
    EXPECT_EQ(events[0].y, 100);
    EXPECT_FLOAT_EQ(events[0].fx, 160.0f + 1.0f / 3.0f);
    EXPECT_EQ(events[1].type, kInputButtonUp);
    EXPECT_EQ(events[1].button, kButtonRight);
    EXPECT_EQ(events[1].x, 1);
    EXPECT_EQ(events[2].button, kButtonLeft);
    EXPECT_EQ(events[2].x, 319);
    EXPECT_EQ(events[2].y, 199);
    EXPECT_EQ(events[3].type, kInputPointerMove);
    EXPECT_EQ(events[3].x, 10);
    EXPECT_EQ(events[3].y, 10);
    EXPECT_EQ(events[3].button, 0);
    EXPECT_EQ(events[4].type, kInputWheel);
    EXPECT_EQ(events[4].wheel, -2);
}

// The platform is initialised a second time here, over the window from SetUp, and must take the
// new size. The picture fills the left 960 pixels, and the scale of 3 carries on across the panel:
// 1000 / 3 gives 333.
TEST_F(PlatformEvents, PositionsOverThePanelCountOnFromTheGameWidth) {
    PlatformConfig config;
    config.audio = false;
    config.window_width = 1280;
    config.window_height = 720;
    ASSERT_TRUE(platform.init(config));
    platform.set_panel_shown(true);
    EXPECT_EQ(platform.window_to_game(960, 0).x, 320);
    EXPECT_EQ(platform.window_to_game(1000, 0).x, 333);
}

// Eight events go in and four come out. Buttons keep SDL's numbers up to the d-pad's 14, and axes
// theirs up to the right trigger's 5; the two buttons beyond, axis 6 and the removal of a
// controller that was never opened are dropped.
TEST_F(PlatformEvents, ControllerButtonsAndAxes) {
    push_controller(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A, 7);
    push_controller(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 7);
    push_controller(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_MISC1, 7);
    push_controller(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_PADDLE1, 7);
    push_controller(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTY, 7, -32768);
    push_controller(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 7, 32767);
    push_controller(SDL_CONTROLLERAXISMOTION, 6, 7, 5);
    push_controller(SDL_CONTROLLERDEVICEREMOVED, 0, 7);  // not open: ignored

    const std::vector<InputEvent> events = pump();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, kInputControllerButtonDown);
    EXPECT_EQ(events[0].button, 0);
    EXPECT_EQ(events[0].instance, 7);
    EXPECT_EQ(events[1].type, kInputControllerButtonUp);
    EXPECT_EQ(events[1].button, 14);
    EXPECT_EQ(events[2].type, kInputControllerAxis);
    EXPECT_EQ(events[2].axis, 1);
    EXPECT_EQ(events[2].axis_value, -32768);
    EXPECT_EQ(events[3].axis, 5);
    EXPECT_EQ(events[3].axis_value, 32767);
}

TEST_F(PlatformEvents, ControllersComeAndGo) {
    // A device index SDL does not know has no mapping: logged, never opened.
    push_controller(SDL_CONTROLLERDEVICEADDED, 0, 99);
    EXPECT_TRUE(pump().empty());
    EXPECT_TRUE(platform.controller_instances().empty());

    const int index = kit::attach_virtual_pad("Test Pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    // Attaching the pad can make SDL queue its own added event, which would be counted beside the
    // one pushed next.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    push_controller(SDL_CONTROLLERDEVICEADDED, 0, index);
    std::vector<InputEvent> events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kInputControllerAdded);
    EXPECT_STREQ(events[0].name, "Test Pad");
    // The instance id comes from the platform's event, since removal is reported by instance and
    // not by the device index used for adding.
    const std::int32_t instance = events[0].instance;
    EXPECT_EQ(platform.controller_instances(), std::vector<std::int32_t>{instance});

    // The same device reported again is already open.
    push_controller(SDL_CONTROLLERDEVICEADDED, 0, index);
    EXPECT_TRUE(pump().empty());
    EXPECT_EQ(platform.controller_instances().size(), 1u);

    push_controller(SDL_CONTROLLERDEVICEREMOVED, 0, instance);
    events = pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kInputControllerRemoved);
    EXPECT_EQ(events[0].instance, instance);
    EXPECT_TRUE(platform.controller_instances().empty());
    SDL_JoystickDetachVirtual(index);
}

// A headless run opens SDL's controller subsystem only once a joystick is attached, and the
// controller attached before it opened is still reported and opened.
TEST(HeadlessControllers, OpenWhenAJoystickIsAttached) {
    Platform platform;
    PlatformConfig config;
    config.headless = true;
    config.audio = false;
    ASSERT_TRUE(platform.init(config));
    std::vector<InputEvent> events;
    platform.poll_events(events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);

    const int index = kit::attach_virtual_pad("Late Pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    // This one poll has to start the controller subsystem, open the pad and report it, and exactly
    // once.
    platform.poll_events(events);
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kInputControllerAdded);
    EXPECT_STREQ(events[0].name, "Late Pad");
    EXPECT_EQ(platform.controller_instances().size(), 1u);
    SDL_JoystickDetachVirtual(index);
}

}  // namespace
}  // namespace vr
