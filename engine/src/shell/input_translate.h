#pragma once
#include <cstdint>
#include <string_view>

#include "gamedata/view_layout.h"

namespace vr {

// The engine key code (see `KeyCode`) of an SDL key code; 0 for keys the engine does not know.
std::int32_t engine_key(std::int32_t sdl_key);

// The engine modifier bits of an SDL modifier state.
std::int32_t engine_mods(std::uint16_t sdl_mods);

// Whether a typed text goes to a text field, given the modifier bits of the key press that typed it:
// a letter typed while Ctrl or Alt is held belongs to a command (Alt+X), never to a name or a label.
// Other characters pass, as layouts type some of them with AltGr, which counts as Alt.
bool typed_text_counts(std::string_view text, std::int32_t mods);

// The engine mouse button of an SDL mouse button: left 1, middle 2, every other button 3.
std::int32_t engine_mouse_button(std::uint8_t sdl_button);

// The keys that the window keeps for itself rather than passing to the game.
enum class WindowKey { none, cycle_scale_mode, toggle_aspect, toggle_fullscreen };

// Which window key a key press (engine key and modifier bits) is. F10 belongs to the game while the
// debug keys are on and Shift is not held.
WindowKey window_key_of(std::int32_t key, std::int32_t mods, bool debug_keys);

// The scale mode after `mode` in the order integer, fit, stretch, integer.
ScaleMode next_scale_mode(ScaleMode mode);

}  // namespace vr
