#pragma once

namespace vr {

struct App;

// Runs frames until something asks to quit: a quit event, Ctrl+C, the game mode's quit request, the
// editor closing with no game under it, or the last frame of a headless run (--frames N, one update
// a frame). An interactive run updates 30 times a second and takes at least 16 ms a frame.
void run_main_loop(App& app);

}  // namespace vr
