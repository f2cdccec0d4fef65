#pragma once
#include <functional>
#include <string_view>

namespace vr {

// Writes one log line, "topic: message", formatted as printf does. The format holds no line end: the
// line gets its own. Without a sink the line goes to stderr in one write, so lines from two threads
// never interleave; a long line is written whole.
[[gnu::format(printf, 1, 2)]] void log_line(const char* format, ...);

// Receives each line (without its line end) in place of stderr. The sink runs under a lock that
// log_line holds, so it must not log itself.
using LogSink = std::function<void(std::string_view line)>;

// Installs a sink, or stderr again for an empty one; returns the sink it replaces, so that whoever
// installs one can put the earlier one back.
LogSink set_log_sink(LogSink sink);

}  // namespace vr
