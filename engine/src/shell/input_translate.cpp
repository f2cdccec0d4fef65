/*
 * Maps SDL's key, modifier and mouse button codes to the engine's own, then answers questions put
 * in those engine codes. `typed_text_counts` and `window_key_of` therefore expect modifier bits as
 * `engine_mods` makes them, not SDL's. The functions keep no state, so each result depends on the
 * arguments alone.
 */
#include "shell/input_translate.h"

#include <SDL.h>

#include "platform/input_event.h"

namespace vr {

std::int32_t engine_key(std::int32_t sdl_key) {
    // This must come before the printable range below, which also holds the capitals and would
    // return them unchanged. 'A' and 'a' thus give the same key, and Shift is told only by the
    // modifier bits.
    if (sdl_key >= 'A' && sdl_key <= 'Z') return sdl_key - 'A' + 'a';
    if (sdl_key >= 32 && sdl_key <= 126) return sdl_key;
    switch (sdl_key) {
        case SDLK_BACKSPACE:
        case SDLK_TAB:
        case SDLK_ESCAPE:
            return sdl_key;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return kKeyEnter;
        case SDLK_DELETE:
            return kKeyDelete;
        case SDLK_UP:
            return kKeyUp;
        case SDLK_DOWN:
            return kKeyDown;
        case SDLK_LEFT:
            return kKeyLeft;
        case SDLK_RIGHT:
            return kKeyRight;
        case SDLK_PAGEUP:
            return kKeyPageUp;
        case SDLK_PAGEDOWN:
            return kKeyPageDown;
        case SDLK_HOME:
            return kKeyHome;
        case SDLK_END:
            return kKeyEnd;
        case SDLK_INSERT:
            return kKeyInsert;
        default:
            break;
    }
    // SDL numbers F1 to F12 in one unbroken run, so the distance from F1 carries over: F3 becomes
    // `kKeyF1` + 2.
    if (sdl_key >= SDLK_F1 && sdl_key <= SDLK_F12) return kKeyF1 + (sdl_key - SDLK_F1);
    return kKeyNone;
}

std::int32_t engine_mods(std::uint16_t sdl_mods) {
    std::int32_t mods = 0;
    // SDL's mask covers the left and the right key, so either one sets the engine's single bit.
    if (sdl_mods & KMOD_SHIFT) mods |= kModShift;
    if (sdl_mods & KMOD_CTRL) mods |= kModCtrl;
    if (sdl_mods & KMOD_ALT) mods |= kModAlt;
    return mods;
}

std::int32_t engine_mouse_button(std::uint8_t sdl_button) {
    if (sdl_button == SDL_BUTTON_LEFT) return kButtonLeft;
    if (sdl_button == SDL_BUTTON_MIDDLE) return kButtonMiddle;
    return kButtonRight;
}

bool typed_text_counts(std::string_view text, std::int32_t mods) {
    if ((mods & (kModCtrl | kModAlt)) == 0) return true;
    // One ASCII letter refuses the whole text. With Alt held "x" is refused while "@" passes, and
    // so do accented letters, whose UTF-8 bytes lie outside both ranges.
    for (const char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
    return true;
}

WindowKey window_key_of(std::int32_t key, std::int32_t mods, bool debug_keys) {
    if (key == kKeyF9) return WindowKey::cycle_scale_mode;
    // With the debug keys on, plain F10 gives `none` and Shift+F10 still toggles the aspect; with
    // them off, both toggle it.
    if (key == kKeyF10) return debug_keys && !(mods & kModShift) ? WindowKey::none : WindowKey::toggle_aspect;
    if (key == kKeyF11 || (key == kKeyEnter && (mods & kModAlt))) return WindowKey::toggle_fullscreen;
    return WindowKey::none;
}

ScaleMode next_scale_mode(ScaleMode mode) {
    switch (mode) {
        case ScaleMode::integer:
            return ScaleMode::fit;
        case ScaleMode::fit:
            return ScaleMode::stretch;
        case ScaleMode::stretch:
            break;
    }
    // Reached from `stretch`, and also by a value outside the enum, so the cycle restarts at
    // `integer`.
    return ScaleMode::integer;
}

}  // namespace vr
