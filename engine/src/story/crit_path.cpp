#include "story/crit_path.h"

#include <fstream>

namespace vr {

bool CritPath::load_file(const std::string& path, std::string& error) {
    if (!std::ifstream(path)) {
        error = "cannot open " + path;
        return false;
    }
    error = "not built yet: reading the critical path";
    return false;
}

}  // namespace vr
