#pragma once
#include <filesystem>
#include <string>

#include "gamedata/file_write.h"

namespace vr::kit {

// True while a temporary file of a write to `path` stands beside it.
inline bool has_temporary_of(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + ".tmp.";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && is_temporary_name(name)) return true;
    }
    return false;
}

}  // namespace vr::kit
