#include "gamedata/write_failure.h"

namespace vr {

std::string could_not_save(const std::string& path, const std::string& error) {
    if (error.empty()) return "Could not save " + path;
    // A folder that could not be made is another file than PATH: its name is part of the reason.
    if (error.starts_with("cannot make folder ")) return "Could not save " + path + ": " + error;
    const std::size_t colon = error.rfind(": ");
    return "Could not save " + path + ": " + (colon == std::string::npos ? error : error.substr(colon + 2));
}

}  // namespace vr
