#pragma once
#include <cstdint>
#include <span>

#include "shell/platform.h"

namespace vr {

struct App;

// Runs frames until something asks to quit: a quit event, Ctrl+C (or SIGTERM, SIGHUP), the game
// mode's quit request, the editor closing with no game under it, or the last frame of a headless run
// (--frames N). A signal before a headless run's last frame ends it with 128 + the signal's number
// and without the files it was to write at its end (shell/interrupt.h). Each frame
// polls the input and hands it to the editor or the game mode, advances the game (an interactive run
// in fixed steps of 30 a second, a headless run exactly one step a frame), draws the frame, presents
// it unless the run is headless, takes a headless run's screenshots (a headless game frame's colours
// are made only for a shot), and waits out the rest of 16 ms when interactive. With --bench or
// VOREN_BENCH set, frame statistics are logged every 300 game frames, in a window and headless.
void run_main_loop(App& app);

// Makes the colours of the game frame drawn last in `app.frame` when its drawing left them for later
// (`App::frame_colours`); nothing when they are made.
void finish_frame(App& app);

// The picture a window presents of the frame drawn last, which its renderer enlarges (nearest pixel)
// into the game's place: the game frame at the game's size along each side where the renderer's
// enlargement of it shows the pixels of the whole frame's (`FrameComposer::compose_game_frame`;
// `app.frame` then stays owed), else `app.frame` with its colours made. For a renderer that samples
// at pixel centres (`samples_at_centres`) that is every side, and a camera between pixels gives the
// game-size interface over a world layer moved by the fraction.
ShownFrame shown_frame(App& app, bool samples_at_centres);

}  // namespace vr
