#pragma once
#include "world/item.h"

namespace vr {

// A character or monster: an Item numbered from the character ids (1 to 255).
class Actor : public Item {};

}  // namespace vr
