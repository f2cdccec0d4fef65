#pragma once
#include <filesystem>
#include <string>
#include <vector>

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

// Stands a folder at each temporary name that one of this process's next `count` writes could give
// `path`, so that its write fails whichever of them it is; the folders, for removal.
inline std::vector<std::filesystem::path> block_temporaries(const std::filesystem::path& path, int count = 64) {
    const std::string next = next_temporary_path(path.string());
    const std::size_t dot = next.rfind('.');
    const unsigned long first = std::stoul(next.substr(dot + 1));
    std::vector<std::filesystem::path> blockers;
    for (int i = 0; i < count; ++i) {
        blockers.push_back(next.substr(0, dot + 1) + std::to_string(first + static_cast<unsigned long>(i)));
        std::filesystem::create_directories(blockers.back());
    }
    return blockers;
}

}  // namespace vr::kit
