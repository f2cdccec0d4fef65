/*
 * Checks the environment's HOME against the file system afresh at each call.
 */
#include "gamedata/home_folder.h"

#include <sys/stat.h>

#include <cstdlib>

namespace vr {

std::string home_folder() {
    const char* home = std::getenv("HOME");
    struct stat info {};
    // The null test must come first; `stat` follows symbolic links, so a linked folder counts.
    if (!home || !*home || ::stat(home, &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return home;
}

}  // namespace vr
