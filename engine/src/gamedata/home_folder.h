#pragma once
#include <string>

namespace vr {

// The user's home folder: $HOME when it names a folder that exists, else "". A HOME that is empty,
// unset or names nothing (a system user's "/nonexistent") counts as unset, so that nothing is ever
// placed at the file-system root and the home folder itself is never made.
std::string home_folder();

}  // namespace vr
