#include "gamedata/write_failure.h"

namespace vr {

std::string could_not_save(const std::string& path, const std::string& error) {
    if (error.empty()) return "Could not save " + path;
    // A folder that could not be made is another file than PATH: its name is part of the reason.
    if (error.starts_with("cannot make folder ")) return "Could not save " + path + ": " + error;
    const std::size_t colon = error.rfind(": ");
    return "Could not save " + path + ": " + (colon == std::string::npos ? error : error.substr(colon + 2));
}

namespace {

std::string short_path(std::string path, const std::string& home) {
    if (!home.empty() && home != "/" && (path == home || path.starts_with(home + "/")))
        path = "~" + path.substr(home.size());
    // The head is "~", or "/" and the first folder; the tail the last name.
    const std::size_t head_end = path.find('/', path[0] == '/' ? 1 : 0);
    const std::size_t tail_start = path.rfind('/');
    if (head_end == std::string::npos || tail_start <= head_end) return path;
    const std::string middle = path.substr(head_end + 1, tail_start - head_end - 1);
    if (middle.find('/') == std::string::npos) return path;  // one folder: nothing to gain
    return path.substr(0, head_end) + "/..." + path.substr(tail_start);
}

}  // namespace

std::string shorten_paths(const std::string& line, const std::string& home) {
    std::string out;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(": ", start);
        if (end == std::string::npos) end = line.size();
        std::string part = line.substr(start, end - start);
        for (std::size_t at = 0; at < part.size(); ++at) {
            const bool starts_word = at == 0 || part[at - 1] == ' ';
            if (starts_word && (part[at] == '/' || part.compare(at, 2, "~/") == 0)) {
                part = part.substr(0, at) + short_path(part.substr(at), home);
                break;
            }
        }
        out += part;
        if (end == line.size()) break;
        out += ": ";
        start = end + 2;
    }
    return out;
}

}  // namespace vr
