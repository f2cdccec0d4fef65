#include "combat/spells.h"

namespace vr {

void Spells::on_item_created(std::uint16_t) {}
void Spells::on_item_event(std::uint16_t, std::uint16_t) {}
void Spells::learn(std::int32_t) {}
void Spells::tick() {}
void Spells::reset() {}

}  // namespace vr
