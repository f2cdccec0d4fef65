#pragma once
#include <cstdint>
#include <string>

#include "world/combat_hooks.h"

namespace vr {

class UCProcess;
class World;

// Powers that items carry. For now the setting is read but no item has a power, so every hook
// leaves the game as it is.
namespace item_powers {

// Whether the "item_powers" setting is on (default on); read by load_setting.
bool setting_on();
// Reads the setting "item_powers".
void load_setting();
// May attach a power's callback to a target pick just started by the calling process.
void on_target_pick(World& world, UCProcess& caller, std::uint16_t pick_pid);
// True when the used item carries a power and the use was handled.
bool on_use(World& world, std::uint16_t id);
// May append a resting power's remaining time to an item's look text.
void status_text(World& world, UCProcess& caller, std::string& text);
void tick(World& world);
void reset(World& world);
// Appends the item powers' option row to the registry, once per process.
void register_options();

}  // namespace item_powers

// The World's item powers: its calls go to the functions above.
class ItemPowers : public ItemPowerHooks {
public:
    explicit ItemPowers(World& world) : world(world) {}
    ItemPowers(const ItemPowers&) = delete;
    ItemPowers& operator=(const ItemPowers&) = delete;

    void load_setting() override;
    bool on_use(std::uint16_t id) override;
    bool switched_on() const override { return item_powers::setting_on(); }
    void tick() override;
    void reset() override;

    World& world;
};

}  // namespace vr
