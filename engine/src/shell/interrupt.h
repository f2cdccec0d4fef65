#pragma once

namespace vr {

// SIGINT (Ctrl+C), SIGTERM and SIGHUP end a run: the handler only notes the signal, which the main
// loop checks once a frame, so that a run without a window (where SDL's own handler would turn the
// signal into an event nobody reads) ends as well, and a file being written when the signal comes is
// finished whole rather than cut.

// Installs the handler for the three signals and clears the note. Installed before SDL starts, so
// SDL keeps its hands off them.
void install_interrupt_handler();
// Gives the three signals back the handling they had before `install_interrupt_handler`.
void restore_interrupt_handler();

// The signal that asked the run to end since the handler was installed; 0 when none.
int interrupt_signal();
inline bool interrupt_requested() { return interrupt_signal() != 0; }

// What a headless run was asked to write at its end.
struct UnwrittenFiles {
    bool screenshot = false;  // --screenshot
    bool recording = false;   // --record-audio
};
// Logs the one line of a headless run that `signal` ended before its last frame: the frame it reached
// of the frames asked for, and what it did not write ("run: interrupted at frame 412 of 5000000; the
// screenshot was not written"); a signal other than SIGINT is named ("interrupted by SIGTERM"). Such a
// run ends with 128 + the signal's number, as shells report a program the signal ended.
void log_interrupted_run(int signal, long long frame, long long frames, UnwrittenFiles unwritten);

}  // namespace vr
