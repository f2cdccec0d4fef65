#include "gamedata/game_folder_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "gamedata/game_folder.h"

namespace vr {

namespace fs = std::filesystem;

namespace {

// The subfolders of `folder` (symbolic links followed), sorted by path; a listing error ends
// the listing quietly with what was read so far.
std::vector<fs::path> subfolders(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (fs::is_directory(it->path(), type_ec)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return found;
}

// Device and inode of a folder, so that a folder reached twice through symbolic links is
// tested only once.
std::pair<dev_t, ino_t> identity(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
}

}  // namespace

bool is_game_folder(const std::string& path) {
    // The palette marks a game folder: the folder is not opened for the question, which would read
    // its start save and GAMEDAT files, and the search asks it of many folders.
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    GameFolder folder;
    folder.root = path;
    return !folder.resolve("STATIC/U8PAL.PAL").empty();
}

std::vector<std::string> search_game_folders(const std::string& folder, int depth) {
    if (is_game_folder(folder)) return {folder};
    std::set<std::pair<dev_t, ino_t>> seen = {identity(folder)};
    std::vector<fs::path> level = {fs::path(folder)};
    for (int step = 0; step < depth; ++step) {
        std::vector<fs::path> next;
        std::vector<std::string> found;
        for (const fs::path& parent : level) {
            for (fs::path& child : subfolders(parent)) {
                if (!seen.insert(identity(child)).second) continue;
                if (is_game_folder(child.string()))
                    found.push_back(child.string());
                else
                    next.push_back(std::move(child));
            }
        }
        if (!found.empty()) return found;
        if (next.size() > max_search_level || next.empty()) return {};
        level = std::move(next);
    }
    return {};
}

std::string search_game_folder(const std::string& folder, int depth) {
    const std::vector<std::string> found = search_game_folders(folder, depth);
    return found.empty() ? std::string() : found.front();
}

std::string find_game_folder(const std::string& program_dir, std::vector<std::string>* tried) {
    std::vector<std::string> candidates;
    if (const char* env = std::getenv("VOREN_GAME"); env && *env) candidates.emplace_back(env);
    const fs::path program(program_dir);
    if (!program_dir.empty()) {
        for (const char* name : {"game", "ultima8", "GAME", "ULTIMA8"}) {
            candidates.push_back((program / name).string());
        }
    }
    for (const char* name : {"game", "ultima8", "GAME", "ULTIMA8", ".", "../game", "../../game"}) {
        candidates.emplace_back(name);
    }
    if (!program_dir.empty()) {
        for (const char* name : {"../game", "../../game", "../../../game"}) {
            candidates.push_back((program / name).string());
        }
    }

    for (const std::string& candidate : candidates) {
        // The working folder itself is only tested, never searched: it may be a home folder.
        const int depth = fs::path(candidate) == fs::path(".") ? 0 : 2;
        std::string found = search_game_folder(candidate, depth);
        if (!found.empty()) return found;
        if (tried) tried->push_back(candidate);
    }
    return {};
}

}  // namespace vr
