#pragma once
#include <cstdint>
#include <span>

#include "gamemode/game_command.h"
#include "gamemode/input_doc.h"

namespace vr {

// Where a press lands: on an answer menu that is shown, on speech shown (barks with the click-text
// setting on; in a window only during a scene), or on the world past the windows. No modal window is
// open in the first two.
enum class PointerContext : std::uint8_t { answers, speech, world };

// A press, or a press soon after the last one of the same button (a double click).
enum class PointerGesture : std::uint8_t { press, double_press };

// One binding: where it applies, the button (0 left, 1 middle, 2 right; -1 for a row that only
// documents), the gesture and its command with its write-up.
struct PointerBinding {
    PointerContext context = PointerContext::world;
    std::int32_t button = -1;
    PointerGesture gesture = PointerGesture::press;
    GameCommand command = GameCommand::none;
    InputDoc doc{};
};

// The mouse's presses, in the order of the help page's Mouse section. Every binding of its context a
// press matches runs, in this order: a double click also selects what it uses.
std::span<const PointerBinding> pointer_gestures();

// Whether a press of `button` (a double click when `pairs`) in the context matches the binding.
bool pointer_binding_matches(const PointerBinding& binding, PointerContext context, std::int32_t button,
                             bool pairs);

}  // namespace vr
