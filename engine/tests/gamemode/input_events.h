#pragma once
// Input events as the platform or a script hands them to the game mode, for the input tests.
#include <cstdint>

#include "platform/input_event.h"

namespace vr::test {

inline InputEvent key(std::int32_t code, std::int32_t mods = 0, bool repeat = false,
                      std::int32_t type = kInputKeyDown) {
    InputEvent e;
    e.type = type;
    e.key = code;
    e.mods = mods;
    e.repeat = repeat;
    return e;
}

// A mouse event; without a position it happens where the pointer is.
inline InputEvent mouse(std::int32_t type, std::int32_t button, std::int32_t x = kNoPosition,
                        std::int32_t y = kNoPosition) {
    InputEvent e;
    e.type = type;
    e.button = button;
    e.x = x;
    e.y = y;
    return e;
}

inline InputEvent pad(std::int32_t type, std::int32_t button, std::int32_t instance = 0) {
    InputEvent e;
    e.type = type;
    e.button = button;
    e.instance = instance;
    return e;
}

}  // namespace vr::test
