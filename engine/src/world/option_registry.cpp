/*
 * Gathers row builders in one shared list and runs them against a world to make the option rows.
 */
#include "world/option_registry.h"

namespace vr {

std::vector<OptionRowBuilder>& option_registry() {
    static std::vector<OptionRowBuilder> registry;
    return registry;
}

bool register_options_once(bool& registered, std::initializer_list<OptionRowBuilder> builders) {
    if (registered) return false;
    registered = true;
    auto& registry = option_registry();
    registry.insert(registry.end(), builders.begin(), builders.end());
    return true;
}

std::vector<OptionRow> build_option_rows(const WorldRoles& world) {
    std::vector<OptionRow> rows;
    // A builder must not register further builders here: growing the list would invalidate the
    // loop's iterators.
    for (const auto& builder : option_registry()) rows.push_back(builder(world));
    return rows;
}

}  // namespace vr
