#pragma once
#include <cstddef>
#include <cstdint>

namespace vr {

// The kinds of `InputEvent`, by the number the record carries in `type`.
enum InputType : std::int32_t {
    kInputKeyDown = 0,
    kInputKeyUp = 1,
    kInputPointerMove = 2,
    kInputButtonDown = 3,
    kInputButtonUp = 4,
    kInputWheel = 5,
    kInputText = 6,
    kInputQuit = 7,
    kInputControllerButtonDown = 8,
    kInputControllerButtonUp = 9,
    kInputControllerAxis = 10,
    kInputControllerAdded = 11,
    kInputControllerRemoved = 12,
};

// Engine key codes: printable ASCII with letters in lower case, 8, 9, 13 and 27 as they are, these
// for the keys without a character, and 0 for every other key.
enum KeyCode : std::int32_t {
    kKeyNone = 0,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeyUp = 256,
    kKeyDown = 257,
    kKeyLeft = 258,
    kKeyRight = 259,
    kKeyPageUp = 260,
    kKeyPageDown = 261,
    kKeyHome = 262,
    kKeyEnd = 263,
    kKeyInsert = 264,
    kKeyDelete = 265,
    kKeyF1 = 288,  // F1 to F12 are 288 to 299
    kKeyF9 = 296,
    kKeyF10 = 297,
    kKeyF11 = 298,
    kKeyF12 = 299,
};

// Modifier bits of `InputEvent::mods`; either key of a pair counts.
enum KeyMod : std::int32_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// Mouse buttons of `InputEvent::button`; every button but left and middle counts as right.
enum MouseButton : std::int32_t { kButtonLeft = 1, kButtonMiddle = 2, kButtonRight = 3 };

// The value of `x` and `y` when an event carries no position (made only by scripted input): the
// pointer stays where it is.
inline constexpr std::int32_t kNoPosition = -9999;

// Bounds of controller buttons (SDL's standard buttons A to d-pad right) and axes (two sticks, two
// triggers); anything above is not passed on.
inline constexpr std::int32_t kMaxControllerButton = 14;
inline constexpr std::int32_t kMaxControllerAxis = 5;

// One input event of keys, pointer, wheel, text, quit or game controllers. Each type fills only its
// own fields; the others keep these initial values.
struct InputEvent {
    std::int32_t type = kInputKeyDown;
    std::int32_t key = kKeyNone;
    std::int32_t mods = 0;
    bool repeat = false;
    // Pointer position in game pixels of the 320 × 200 picture; x from 320 on lies over the side
    // panel; may be negative left of or above the picture.
    std::int32_t x = 0, y = 0;
    // The same position with its fraction; negative means not given (take x + 0.5 and y + 0.5).
    float fx = -1.0f, fy = -1.0f;
    // 1 to 3 for the mouse (types 3, 4); controller button 0 to 14 (types 8, 9).
    std::int32_t button = 0;
    // Vertical wheel steps, positive away from the user.
    std::int32_t wheel = 0;
    // Text typed, NUL-terminated, whole UTF-8 characters only.
    char text[8] = {};
    std::int32_t axis = 0;
    // −32768 to 32767; triggers 0 to 32767.
    std::int32_t axis_value = 0;
    // The controller's instance id, unique for one connection of one device.
    std::int32_t instance = 0;
    // Controller name, NUL-terminated, whole UTF-8 characters only.
    char name[48] = {};
};

// Fills a text field of the record (`text`, `name`): copies as much of the NUL-terminated `src` as
// fits in `capacity` − 1 bytes into `dst` and ends it with a NUL, never cutting a UTF-8 character in
// two. A capacity of 0 writes nothing.
void copy_utf8_prefix(char* dst, std::size_t capacity, const char* src);

template <std::size_t N>
void copy_utf8_prefix(char (&dst)[N], const char* src) {
    copy_utf8_prefix(dst, N, src);
}

}  // namespace vr
