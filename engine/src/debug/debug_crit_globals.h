#pragma once
// The usecode globals that the critical path's conditions read.
#include <cstdint>
#include <set>
#include <utility>

#include "story/crit_path.h"

namespace vr {

// Every (offset, bits) pair that a global test reads in the steps' done conditions and the links'
// conditions, nested ones included; a width below 2 counts as 1, so each global is listed once.
std::set<std::pair<std::int32_t, std::int32_t>> crit_path_globals(const CritPath& path);

}  // namespace vr
