// The item powers' switch with its option row, the reset for a new game and the "ITPW" section.
#include <algorithm>

#include "combat/item_powers.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/settings.h"
#include "gamedata/store_setting.h"
#include "world/option_registry.h"
#include "world/world_features.h"

namespace vr::item_powers {

namespace {

OptionRow powers_row(const WorldRoles&) {
    OptionRow row;
    row.label = "Item powers:";
    row.section = "Game";
    row.kind = 0;
    row.value = [] { return std::string(enabled_flag() ? "On" : "Off"); };
    row.change = [](std::int32_t) {
        enabled_flag() = !enabled_flag();
        store_switch("item_powers", enabled_flag());
    };
    return row;
}

}  // namespace

bool& enabled_flag() {
    static bool on = true;
    return on;
}

void load_setting() {
    enabled_flag() = Settings::instance().get_bool("item_powers", true);
}

void register_options() {
    static bool registered = false;
    register_options_once(registered, {powers_row});
}

void reset(WorldFeatures& world) {
    world.item_power_cooldowns.clear();
    world.pending_item_power.clear();
    world.power_quake_ticks = 0;
    world.power_quake_strength = 0;
}

void save(const WorldFeatures& world, SaveWriter& out) {
    if (world.item_power_cooldowns.empty() && world.power_quake_ticks == 0) return;
    out.put_tag("ITPW");
    // The reader takes no more than the cap, so no image holds more; a table that large is no
    // table a game ships, and the powers past the cap come back ready.
    const auto count = static_cast<std::uint32_t>(
        std::min<std::size_t>(world.item_power_cooldowns.size(), max_saved_cooldowns));
    out.put_u32(count);
    std::uint32_t written = 0;
    for (const auto& [id, ticks] : world.item_power_cooldowns) {
        if (written++ == count) break;
        out.put_string(id);
        out.put_u32(ticks);
    }
    out.put_u32(static_cast<std::uint32_t>(world.power_quake_ticks));
    out.put_u32(static_cast<std::uint32_t>(world.power_quake_strength));
}

void load(WorldFeatures& world, SaveReader& in) {
    reset(world);
    if (in.bad() || !in.peek_tag("ITPW")) return;
    in.expect_tag("ITPW");
    const std::uint32_t count = in.read_u32();
    // Each entry holds at least its id's length and its ticks.
    if (count > max_saved_cooldowns) {
        in.set_bad();
        return;
    }
    if (!in.check_count(count, 8)) return;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::string id = in.read_string();
        const std::uint32_t ticks = in.read_u32();
        if (ticks != 0 && !in.bad()) world.item_power_cooldowns[std::move(id)] = ticks;
    }
    world.power_quake_ticks = static_cast<std::int32_t>(in.read_u32());
    world.power_quake_strength = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace vr::item_powers
