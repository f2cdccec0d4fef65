#pragma once
#include <string>

namespace vr {

// The one line a failed write of a user's file shows on screen and in the log:
// "Could not save PATH: REASON". `error` is a writer's own text ("cannot write PATH.tmp: No such
// file or directory"); only its reason, after the last ": ", is kept, since PATH already says which
// file; a folder the write needed and could not make is named whole ("Could not save PATH: cannot
// make folder FOLDER: REASON"). An empty error gives "Could not save PATH".
std::string could_not_save(const std::string& path, const std::string& error);

}  // namespace vr
