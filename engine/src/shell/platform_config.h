#pragma once
#include <cstdint>
#include <string>

#include "gamedata/view_layout.h"
#include "shell/usage.h"

namespace vr {

// The shared library SDL is loaded from.
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The window and device configuration that start-up fills from the command line for `Platform::init`.
struct PlatformConfig {
    std::string title = kDisplayName;
    std::int32_t game_width = 320;
    std::int32_t game_height = 200;
    // Window scale factor (`--scale`).
    std::int32_t scale = 3;
    // The window keys change it at run time.
    ScaleMode scale_mode = ScaleMode::integer;
    // The picture is shown 1.2 times as high; the window keys switch it at run time.
    bool aspect_correction = true;
    // Start in desktop fullscreen.
    bool fullscreen = false;
    // A hidden window and no cursor change; a window or renderer that cannot be made is not fatal.
    bool headless = false;
    // Start the SDL audio subsystem.
    bool audio = true;
    // No SDL video at all: no window, renderer, audio device or controllers.
    bool no_video = false;
    // An explicit window size, used only when both are above 0.
    std::int32_t window_width = 0;
    std::int32_t window_height = 0;
    // The shared library SDL is loaded from when video is wanted.
    std::string sdl_library = kSdlLibrary;
};

// Sides and factors beyond any real use, so that a mistyped number cannot ask for a giant window or
// picture: a side of 8192 is above every display (8K is 7680 × 4320), and a headless run's window-size
// screenshot of 8192 × 8192 is already 256 MiB of pixels. A scale of 16 makes a window of 5120 × 3840
// from the 320 × 200 game picture, beyond any screen.
inline constexpr std::int32_t kMaxWindowSide = 8192;
inline constexpr std::int32_t kMaxWindowScale = 16;

struct WindowSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The size the window is created with: the explicit size when both sides are above 0, otherwise the
// game size times the scale, 1.2 times as high with aspect correction (960 × 720 for the defaults).
// Each side is kept between 1 and `kMaxWindowSide`, whatever the configuration holds.
WindowSize initial_window_size(const PlatformConfig& config);

// A window of `wanted` shrunk to fit within `room` (a display's usable area), its sides in the same
// ratio, rounded down and at least 1; unchanged when it fits or the room is unknown (a side below 1).
WindowSize fit_window_size(WindowSize wanted, WindowSize room);

}  // namespace vr
