#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "world/crit_path_hooks.h"

namespace vr {

// The story's critical path as the party asks it. Reading the path's files is not built yet, so it
// holds no steps and every step counts as not done.
class CritPath : public CritPathHooks {
public:
    // "cannot open <path>" for a file that does not open; a file that opens is refused as not
    // readable yet, so that nobody takes an empty path for a loaded one.
    bool load_file(const std::string& path, std::string& error) override;
    std::size_t step_count() const override { return 0; }
    std::int32_t find_step(std::string_view) const override { return -1; }
    std::vector<bool> settled_done_steps(World&) const override { return {}; }
};

}  // namespace vr
