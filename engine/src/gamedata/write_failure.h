#pragma once
#include <string>

namespace vr {

// The one line a failed write of a user's file shows on screen and in the log:
// "Could not save PATH: REASON". `error` is a writer's own text ("cannot write PATH.tmp: No such
// file or directory"); only its reason, after the last ": ", is kept, since PATH already says which
// file; a folder the write needed and could not make is named whole ("Could not save PATH: cannot
// make folder FOLDER: REASON"). An empty error gives "Could not save PATH".
std::string could_not_save(const std::string& path, const std::string& error);

// A line with paths in it (`could_not_save`'s) made short enough for the screen while the file's
// name and the reason stay whole: in each path, the home folder `home` (when not empty) becomes "~"
// and the folders between its first and its last name become "...", when there are two or more of
// them ("~/.../voren_003.sav"). A path starts at a "/" or "~/" at the start of the line, after a
// blank or after ": ", and runs to the next ": " or the end. The log keeps the whole line.
std::string shorten_paths(const std::string& line, const std::string& home);

}  // namespace vr
