#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "world/world_roles.h"

namespace vr {

// One row of the options page: what it shows and how a click or wheel step changes it.
struct OptionRow {
    std::string label;                         // ends in a colon, e.g. "World:"
    std::function<std::string()> value;        // the value text shown now
    std::function<void(std::int32_t)> change;  // one step; the page passes the step with its sign
    // "Sound", "Game", "Controls", "Display", "Party" or "Extras"; empty lets the page choose.
    std::string section;
    std::int32_t kind = 0;  // 0 a switch, 1 a list of choices, 2 a number
    // Whether the row can be used now; an empty function means always.
    std::function<bool()> available;

    bool is_available() const { return !available || available(); }
};

// Builds a fresh row for a world each time the options page is built, so that its value text
// reflects the current settings. Functions stored in the row may keep a reference to one of the
// world's roles or to one of its feature objects, never to the WorldRoles, which lasts for the call.
using OptionRowBuilder = std::function<OptionRow(const WorldRoles&)>;

// The one list of row builders of the process, in registration order. Created empty on first use;
// never emptied during the run. Main thread only.
std::vector<OptionRowBuilder>& option_registry();

// Appends `builders` to the registry unless `registered` is already set, then sets it. A feature's
// registering function passes a flag of its own, so that calling it again (say, for a second game)
// adds nothing. Returns whether anything was appended.
bool register_options_once(bool& registered, std::initializer_list<OptionRowBuilder> builders);

// Calls every builder in list order with the world's roles; the registry neither sorts nor filters.
std::vector<OptionRow> build_option_rows(const WorldRoles& world);

}  // namespace vr
