#include "story/invasion.h"

namespace vr::invasion {

void tick(World&) {}

}  // namespace vr::invasion
