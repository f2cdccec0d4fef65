#pragma once
#include <cstdint>
#include <string>

#include "gumps/growth_view.h"
#include "gumps/slot_view.h"
#include "world/window_hooks.h"
#include "world/world_roles.h"

namespace vr {

// The windows the world opens for scripts, the menu and the saved game, built from this library's
// window kinds into the World's gump list.
class GumpWindows : public WindowHooks {
public:
    GumpWindows* implementation() override { return this; }
    explicit GumpWindows(const WorldRoles& world) : roles(world) {}

    std::uint16_t open_reader(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                              const std::string& text) override;
    void open_container(std::uint16_t item, std::uint16_t gump_shape) override;
    std::uint16_t play_movie(bool intro, bool from_menu) override;
    MenuGump& open_menu(std::int32_t page) override;
    void save_windows(SaveWriter& out) const override;
    bool load_windows(SaveReader& in) override;

    // Every kind of window is built here, each over the roles it takes.
    WorldRoles roles;
    GrowthView growth;
    SlotView slots;

private:
    // The credits of the chosen ending, then the menu; the menu at once without an epilogue.
    void show_epilogue();
};

}  // namespace vr
