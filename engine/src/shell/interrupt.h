#pragma once

namespace vr {

// Ctrl+C (SIGINT) ends a run: the handler only raises a flag, which the main loop checks once a
// frame, so that a run without a window (where SDL's own handler would turn the signal into an
// event nobody reads) ends as well.

// Installs the handler and clears the flag. Installed before SDL starts, so SDL keeps its hands off
// the signal.
void install_interrupt_handler();

// Whether SIGINT arrived since the handler was installed.
bool interrupt_requested();

}  // namespace vr
