#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/log_line.h"

namespace vr::kit {

// Collects the log lines written while it lives in place of stderr, and puts the earlier sink back
// when it goes. Captures nest: an inner one sees the lines until it goes, the outer one after.
class LogCapture {
public:
    LogCapture()
        : m_previous(set_log_sink([this](std::string_view line) { m_lines.emplace_back(line); })) {}
    ~LogCapture() { set_log_sink(std::move(m_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }

    // The lines as stderr would have held them, each with its line end.
    std::string text() const {
        std::string all;
        for (const std::string& line : m_lines) all += line + '\n';
        return all;
    }

    // How many lines hold `part`.
    int count(std::string_view part) const {
        int found = 0;
        for (const std::string& line : m_lines) found += line.find(part) != std::string::npos;
        return found;
    }

private:
    std::vector<std::string> m_lines;
    LogSink m_previous;
};

}  // namespace vr::kit
