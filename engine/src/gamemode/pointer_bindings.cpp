// The mouse's table on the world: which press runs which command, and how the help page and the usage
// text tell it.
#include "gamemode/pointer_bindings.h"

namespace vr {

namespace {

using enum PointerCommand;
constexpr std::int32_t kNone = -1, kLeft = 0, kMiddle = 1, kRight = 2;
constexpr PointerGesture kPress = PointerGesture::press, kDouble = PointerGesture::double_press;

// In the order of the help page, the usage text's words in the same order. The rows without a button
// tell of what the Avatar's mover and the drag read from held buttons, and of the presses that the
// windows, the barks and the wheel take first.
// clang-format off
constexpr PointerBinding kWorldPointer[] = {
    // button, gesture, command, {help key, help, help's second line, usage}
    {kNone, kPress, none, {"Right button held", "walk / run toward the pointer (longer arrow = faster)", "", "right button held walks"}},
    {kRight, kDouble, combat_on_avatar, {"Right click", "one step; double click on the Avatar: combat on / off", "", "double right click on the Avatar: combat"}},
    {kLeft, kPress, select, {"Left click", "look (shows the name); double click: use, talk, open", "", "click look"}},
    {kLeft, kDouble, use, {"", "", "", "double click use"}},
    {kNone, kPress, none, {"Left drag", "move an item; onto the Avatar = into the backpack", "", "drag moves items"}},
    {kNone, kPress, none, {"Both buttons", "jump toward the pointer (Classic: standing = jump to", "the spot pointed at, if it is ground in reach (v2.12))", "both buttons jump"}},
    {kMiddle, kPress, walk_there, {"Middle click", "walk there (pathfinder)", "", "middle click walks there"}},
    {kNone, kPress, none, {"Wheel", "zoom the view in / out", "", "wheel zoom"}},
    {kNone, kPress, none, {"In combat", "left double click attack, left held block, right double kick"}},
    {kNone, kPress, none, {"Click (speech)", "ends a speech line (in a scene: anywhere); hold: faster"}},
    {kNone, kPress, none, {"Windows", "drag the frame to move; click look, double click use"}},
};
// clang-format on

}  // namespace

std::span<const PointerBinding> world_pointer_gestures() { return kWorldPointer; }

bool pointer_binding_matches(const PointerBinding& b, std::int32_t button, bool pairs) {
    return b.button != kNone && b.button == button && (b.gesture == kPress || pairs);
}

}  // namespace vr
