#include <cstdint>

#include "data/compat.h"

namespace vr {

// The generated tables are plain definitions; the declarations in compat.h give them external linkage.
#include "data/known_copies"

}  // namespace vr
