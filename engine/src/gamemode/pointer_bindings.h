#pragma once
#include <cstdint>
#include <span>

#include "gamemode/input_doc.h"

namespace vr {

// What a mouse press on the world does, by name; `GameMode::run_pointer_command` carries each out.
enum class PointerCommand : std::uint8_t {
    none,  // a row that only documents (held buttons and drags, which the mover and the drag read)
    select, use, walk_there, combat_on_avatar,
};

// A press, or a press soon after the last one of the same button (a double click).
enum class PointerGesture : std::uint8_t { press, double_press };

// One binding: the button (0 left, 1 middle, 2 right; -1 for a row that only documents), the gesture
// and its command with its write-up.
struct PointerBinding {
    std::int32_t button = -1;
    PointerGesture gesture = PointerGesture::press;
    PointerCommand command = PointerCommand::none;
    InputDoc doc{};
};

// The mouse on the world, in the order of the help page's Mouse section. Every binding a press
// matches runs, in this order: a double click also selects what it uses.
std::span<const PointerBinding> world_pointer_gestures();

// Whether a press of `button` (a double click when `pairs`) matches the binding.
bool pointer_binding_matches(const PointerBinding& binding, std::int32_t button, bool pairs);

}  // namespace vr
