#pragma once
#include <cstdint>
#include <span>

#include "gamemode/input_doc.h"

namespace vr {

// What a controller button does in plain play, by name; `GameMode::run_pad_command` carries each out.
enum class PadCommand : std::uint8_t {
    none,  // a row that only documents (sticks, triggers, and buttons other contexts take first)
    click, close_window, jump, backpack, start_press, hold_lb, combat, zoom, pick_target,
    quick_save, quick_load, bedroll, recall, keyring,
};

// One binding: the buttons `button` to `last_button` (-1 for a row that only documents), whether LB
// must be held (a combination) or else must not be, and its command with its write-up.
struct PadBinding {
    std::int32_t button = -1, last_button = -1;
    bool with_lb = false;
    PadCommand command = PadCommand::none;
    InputDoc doc{};
};

// The buttons of plain play, in the order of the help page's Controller section.
std::span<const PadBinding> game_pad_buttons();

// The binding of the button, pressed with LB held or not; null for none.
const PadBinding* find_pad_binding(std::span<const PadBinding> table, std::int32_t button, bool lb_held);

}  // namespace vr
