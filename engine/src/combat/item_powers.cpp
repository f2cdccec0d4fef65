/*
 * Holds the item power switch, which load_setting reads from the "item_powers" setting (default
 * on), and gives the World's hooks neutral answers: on_use returns false for every item, and tick
 * and reset, which ItemPowers forwards here, leave the World unchanged.
 */
#include "combat/item_powers.h"

#include "gamedata/settings.h"

namespace vr::item_powers {

namespace {
bool g_setting_on = true;
}

bool setting_on() {
    return g_setting_on;
}

void load_setting() {
    g_setting_on = Settings::instance().get_bool("item_powers", true);
}

void on_target_pick(World&, UCProcess&, std::uint16_t) {}

bool on_use(World&, std::uint16_t) {
    return false;
}

void status_text(World&, UCProcess&, std::string&) {}

void tick(World&) {}

void reset(World&) {}

void register_options() {}

}  // namespace vr::item_powers

namespace vr {

void ItemPowers::load_setting() {
    item_powers::load_setting();
}

bool ItemPowers::on_use(std::uint16_t id) {
    return item_powers::on_use(world, id);
}

void ItemPowers::tick() {
    item_powers::tick(world);
}

void ItemPowers::reset() {
    item_powers::reset(world);
}

}  // namespace vr
