/*
 * Answers shape lookups from the creature table and empties `driven` on reset, while look, on_bait
 * and tick change nothing.
 */
#include "combat/creatures.h"

#include "combat/combat_tables.h"

namespace vr {

bool Creatures::look(std::uint16_t) {
    return false;
}
void Creatures::on_bait(std::uint16_t, std::uint16_t) {}
std::optional<CreatureRecord> Creatures::record(std::uint16_t shape) const {
    return creature_record(shape);
}
void Creatures::tick() {}
void Creatures::reset() {
    driven.clear();
}
void Creatures::register_options() {}

}  // namespace vr
