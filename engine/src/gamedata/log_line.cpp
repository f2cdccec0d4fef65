/*
 * Formats a line on the caller's side first, then takes one mutex to hand it to the installed sink
 * or stderr. Replacing the sink takes the same mutex, so it waits for a line being delivered.
 */
#include "gamedata/log_line.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace vr {
namespace {

// Built on first use, so logging from another static's constructor finds it ready.
std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& installed_sink() {
    static LogSink sink;
    return sink;
}

}  // namespace

void log_line(const char* format, ...) {
    // Most lines fit the stack buffer; a longer one is formatted again into one that fits.
    char small[512];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first formatting uses up `args`; a second pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small - 1, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    std::string large;
    char* text = small;
    // Up to 510 characters fit the stack buffer; 600 take a 601-byte string.
    if (static_cast<std::size_t>(length) >= sizeof small - 1) {
        large.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        text = large.data();
    }
    va_end(again);

    std::lock_guard lock(sink_mutex());
    if (const LogSink& sink = installed_sink()) {
        sink(std::string_view(text, static_cast<std::size_t>(length)));
        return;
    }
    // Overwrites the terminating null, so the length goes to fwrite explicitly.
    text[length] = '\n';
    std::fwrite(text, 1, static_cast<std::size_t>(length) + 1, stderr);
}

LogSink set_log_sink(LogSink sink) {
    std::lock_guard lock(sink_mutex());
    return std::exchange(installed_sink(), std::move(sink));
}

}  // namespace vr
