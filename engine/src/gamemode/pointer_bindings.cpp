// The mouse's table on the world: which press runs which command, and how the help page and the usage
// text tell it.
#include "gamemode/pointer_bindings.h"

namespace vr {

namespace {

using enum GameCommand;
constexpr std::int32_t kNone = -1, kLeft = 0, kMiddle = 1, kRight = 2;
constexpr PointerGesture kPress = PointerGesture::press, kDouble = PointerGesture::double_press;
constexpr PointerContext kAnswers = PointerContext::answers, kSpeech = PointerContext::speech,
                         kWorld = PointerContext::world;

// In the order of the help page, the usage text's words in the same order. The rows without a button
// tell of what the Avatar's mover and the drag read from held buttons, of the wheel, and of the presses
// that windows take.
// clang-format off
constexpr PointerBinding kPointer[] = {
    // context, button, gesture, command, {help key, help, help's second line, usage}
    {kWorld, kNone, kPress, none, {"Right button held", "walk / run toward the pointer (longer arrow = faster)", "", "right button held walks"}},
    {kWorld, kRight, kDouble, combat_on_avatar, {"Right click", "one step; double click on the Avatar: combat on / off", "", "double right click on the Avatar: combat"}},
    {kWorld, kLeft, kPress, select, {"Left click", "look (shows the name); double click: use, talk, open", "", "click look"}},
    {kWorld, kLeft, kDouble, use, {"", "", "", "double click use"}},
    {kWorld, kNone, kPress, none, {"Left drag", "move an item; onto the Avatar = into the backpack", "", "drag moves items"}},
    {kWorld, kNone, kPress, none, {"Both buttons", "jump toward the pointer (Classic: standing = jump to", "the spot pointed at, if it is ground in reach (v2.12))", "both buttons jump"}},
    {kWorld, kMiddle, kPress, walk_there, {"Middle click", "walk there (pathfinder)", "", "middle click walks there"}},
    {kWorld, kNone, kPress, none, {"Wheel", "zoom the view in / out", "", "wheel zoom"}},
    {kWorld, kNone, kPress, none, {"In combat", "left double click attack, left held block, right double kick"}},
    {kAnswers, kLeft, kPress, answer_pointed, {"", "", "", "a click on an answer chooses it"}},
    {kSpeech, kLeft, kPress, skip_pointed_barks, {"Click (speech)", "ends a speech line (in a scene: anywhere); hold: faster", "", "on a bark ends it (held in a scene: fast-forward)"}},
    {kWorld, kNone, kPress, none, {"Windows", "drag the frame to move; click look, double click use"}},
};
// clang-format on

}  // namespace

std::span<const PointerBinding> pointer_gestures() { return kPointer; }

bool pointer_binding_matches(const PointerBinding& b, PointerContext context, std::int32_t button, bool pairs) {
    return b.context == context && b.button != kNone && b.button == button && (b.gesture == kPress || pairs);
}

}  // namespace vr
