/*
 * Checks how SDL's key codes, modifier masks, mouse buttons and typed text become the engine's own
 * values, and which window action a key stands for. Each test calls the conversion functions
 * directly, with no window and no SDL start-up, so the tests share no state and can run in any
 * order. The tables pair an input with the result it must give, and a failing row prints its
 * input.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/input_event.h"
#include "shell/input_translate.h"

namespace vr {
namespace {

TEST(InputTranslate, KeyCodes) {
    // Letters come out in lower case and both Enter keys give 13. Keys without a character have
    // codes from 256 up, with F1 to F12 running from 288 to 299. 0 means that the engine has no
    // key for it, as for F13 or the keypad's 1.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {SDLK_a, 'a'},
        {'A', 'a'},
        {'Z', 'z'},
        {SDLK_1, '1'},
        {SDLK_SPACE, ' '},
        {'~', '~'},
        {SDLK_BACKSPACE, 8},
        {SDLK_TAB, 9},
        {SDLK_ESCAPE, 27},
        {SDLK_RETURN, 13},
        {SDLK_KP_ENTER, 13},
        {SDLK_DELETE, 265},
        {SDLK_UP, 256},
        {SDLK_DOWN, 257},
        {SDLK_LEFT, 258},
        {SDLK_RIGHT, 259},
        {SDLK_PAGEUP, 260},
        {SDLK_PAGEDOWN, 261},
        {SDLK_HOME, 262},
        {SDLK_END, 263},
        {SDLK_INSERT, 264},
        {SDLK_F1, 288},
        {SDLK_F9, 296},
        {SDLK_F12, 299},
        {SDLK_F13, 0},
        {SDLK_KP_1, 0},
        {SDLK_NUMLOCKCLEAR, 0},
        {SDLK_LSHIFT, 0},
        {1, 0},
        {31, 0},
    };
    for (const auto& [sdl, key] : cases) EXPECT_EQ(engine_key(sdl), key) << sdl;
}

TEST(InputTranslate, ModifiersAndButtons) {
    EXPECT_EQ(engine_mods(KMOD_NONE), 0);
    EXPECT_EQ(engine_mods(KMOD_RSHIFT), kModShift);
    // Left and right variants merge into one engine bit, while Num Lock and Caps Lock must leave
    // no bit at all.
    EXPECT_EQ(engine_mods(KMOD_LCTRL | KMOD_RALT), kModCtrl | kModAlt);
    EXPECT_EQ(engine_mods(KMOD_NUM | KMOD_CAPS), 0);
    EXPECT_EQ(engine_mouse_button(SDL_BUTTON_LEFT), 1);
    EXPECT_EQ(engine_mouse_button(SDL_BUTTON_MIDDLE), 2);
    EXPECT_EQ(engine_mouse_button(SDL_BUTTON_RIGHT), 3);
    // The two extra buttons share number 3 with the right one.
    EXPECT_EQ(engine_mouse_button(SDL_BUTTON_X1), 3);
    EXPECT_EQ(engine_mouse_button(SDL_BUTTON_X2), 3);
}

TEST(InputTranslate, ALetterTypedWithCtrlOrAltIsNoText) {
    // Ctrl or Alt rejects text that begins with a plain ASCII letter, even "a1", but Shift alone
    // does not. Digits, signs and accented letters still count.
    const struct {
        const char* text;
        std::int32_t mods;
        bool counts;
    } cases[] = {
        {"x", 0, true},          {"X", kModShift, true},  {"x", kModAlt, false},
        {"X", kModCtrl, false},  {"y", kModCtrl | kModShift, false},
        {"@", kModAlt, true},    // a sign a layout types with AltGr
        {"\xC3\xA9", kModAlt, true}, {"1", kModCtrl, true}, {"a1", kModAlt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(typed_text_counts(c.text, c.mods), c.counts) << c.text << " " << c.mods;
}

TEST(InputTranslate, TextIsCutBetweenCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"A", "A"},
        {"abcdefg", "abcdefg"},
        {"abcdefgh", "abcdefg"},
        {"abcde\xC3\xA9", "abcde\xC3\xA9"},        // é fills bytes 6 and 7 exactly
        {"abcdef\xC3\xA9", "abcdef"},              // é would need bytes 7 and 8
        {"abcdef\xE2\x82\xAC", "abcdef"},          // € would need bytes 7 to 9
        {"abcd\xE2\x82\xAC", "abcd\xE2\x82\xAC"},  // € as bytes 5 to 7
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& [in, out] : cases) {
        InputEvent e;
        // The filler leaves no zero byte behind, so a copy that forgets its terminator fails the
        // comparison.
        std::memset(e.text, 'x', sizeof e.text);
        copy_utf8_prefix(e.text, in);
        EXPECT_STREQ(e.text, out) << in;
    }
    // No size is passed, so the limit has to follow the array itself: 60 letters into 48 bytes
    // leave 47 and the terminator.
    char name[48];
    const std::string long_name(60, 'n');
    copy_utf8_prefix(name, long_name.c_str());
    EXPECT_EQ(std::strlen(name), 47u);
}

TEST(InputTranslate, WindowKeys) {
    EXPECT_EQ(window_key_of(kKeyF9, 0, false), WindowKey::cycle_scale_mode);
    EXPECT_EQ(window_key_of(kKeyF10, 0, false), WindowKey::toggle_aspect);
    EXPECT_EQ(window_key_of(kKeyF10, kModShift, false), WindowKey::toggle_aspect);
    // With the third argument true, plain F10 does nothing and Shift+F10 takes over its action.
    EXPECT_EQ(window_key_of(kKeyF10, 0, true), WindowKey::none);
    EXPECT_EQ(window_key_of(kKeyF10, kModShift, true), WindowKey::toggle_aspect);
    EXPECT_EQ(window_key_of(kKeyF11, 0, false), WindowKey::toggle_fullscreen);
    EXPECT_EQ(window_key_of(kKeyEnter, kModAlt | kModCtrl, false), WindowKey::toggle_fullscreen);
    EXPECT_EQ(window_key_of(kKeyEnter, 0, false), WindowKey::none);
    EXPECT_EQ(window_key_of('a', kModAlt, false), WindowKey::none);
    // The three modes form a ring, so repeated presses come back to the first.
    EXPECT_EQ(next_scale_mode(ScaleMode::integer), ScaleMode::fit);
    EXPECT_EQ(next_scale_mode(ScaleMode::fit), ScaleMode::stretch);
    EXPECT_EQ(next_scale_mode(ScaleMode::stretch), ScaleMode::integer);
}

}  // namespace
}  // namespace vr
