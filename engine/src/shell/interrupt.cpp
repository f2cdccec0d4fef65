/*
 * Records the first of three termination signals in a flag that ordinary code polls, and words the
 * log line for a run cut short by one. The handler does nothing but set the flag, leaving logging
 * and shutdown to the code that reads it. Installing saves the earlier handlers and restoring puts
 * them back, after which the noted signal can still be read.
 */
#include "shell/interrupt.h"

#include <csignal>
#include <string>

#include "gamedata/log_line.h"

namespace vr {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Must match the length of `kSignals`, since it bounds both loops and sizes `g_before`.
constexpr int kSignalCount = 3;

// This is the type that the C and C++ standards let a signal handler write; `volatile` makes every
// poll read it afresh.
volatile std::sig_atomic_t g_signal = 0;
struct sigaction g_before[kSignalCount];
bool g_installed = false;

void on_signal(int signal) {
    // The first one counts: a second Ctrl+C while the run winds down names the same end.
    if (g_signal == 0) g_signal = signal;
}

const char* signal_name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace

void install_interrupt_handler() {
    // Cleared before the handlers go in, so a signal that arrives during installation is not wiped
    // out.
    g_signal = 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // System calls that support it resume after the handler returns instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // The old handling is saved on the first install only. A repeated install would otherwise save
    // `on_signal` itself, and restoring could not bring the original back.
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, g_installed ? nullptr : &g_before[i]);
    g_installed = true;
}

void restore_interrupt_handler() {
    if (!g_installed) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_before[i], nullptr);
    g_installed = false;
}

int interrupt_signal() {
    return g_signal;
}

void log_interrupted_run(int signal, long long frame, long long frames, UnwrittenFiles unwritten) {
    std::string line = "run: interrupted";
    if (signal != SIGINT) line += std::string(" by ") + signal_name(signal);
    line += " at frame " + std::to_string(frame) + " of " + std::to_string(frames);
    if (unwritten.screenshot && unwritten.recording)
        line += "; the screenshot and the recording were not written";
    else if (unwritten.screenshot)
        line += "; the screenshot was not written";
    else if (unwritten.recording)
        line += "; the recording was not written";
    log_line("%s", line.c_str());
}

}  // namespace vr
