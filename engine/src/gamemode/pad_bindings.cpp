// The controller's tables, one a context: which button runs which command, and how the help page and
// the usage text tell it.
#include "gamemode/pad_bindings.h"

#include "gamemode/controller_rules.h"

namespace vr {

namespace {

using enum GameCommand;
constexpr std::int32_t kNone = -1;

// In the order of the help page, the usage text's words in the same order. The rows without a button
// tell of the sticks and triggers (read each update), of the buttons that a window, the atlas, an
// answer menu, the side panel or the level-up prompt take first, and of Back, which every context
// shares.
// clang-format off
constexpr PadBinding kGamePad[] = {
    // button, last button, with LB held, command, {help key, help, help's second line, usage}
    {kNone, kNone, false, none, {"Left stick", "move (walk; run when pushed further)", "", "left stick walks"}},
    {kNone, kNone, false, none, {"", "", "", "right stick the pointer"}},
    {kPadA, kPadA, false, click, {"A", "click the target / pointer: tap look, tap twice use / talk", "(combat: attack), hold + right stick: drag; scene: next line", "A click"}},
    {kPadX, kPadX, false, jump, {"X", "jump (forward); hold: grab a ledge and climb;", "pointer on a container: sort", "X jump"}},
    {kPadB, kPadB, false, close_window, {"B", "close the window under the pointer, else the newest one", "", "B close"}},
    {kPadY, kPadY, false, backpack, {"Y", "backpack", "", "Y backpack"}},
    {kPadLB, kPadLB, false, hold_lb, {"LB  RB", "paperdoll, combat mode on / off", "", "LB paperdoll"}},
    {kPadRB, kPadRB, false, combat, {"", "", "", "RB combat"}},
    {kNone, kNone, true, none, {"LB + D-pad L / R", "pick a party member on the bar; A or Y: his windows", "", "LB with the D-pad party bar, quick save and load"}},
    {kPadUp, kPadUp, true, quick_save, {"LB + Up / Down", "quick-save, quick-load"}},
    {kPadDown, kPadDown, true, quick_load},
    {kPadB, kPadB, true, bedroll, {"LB + B / Y / X", "use the bedroll, the recall item, the keyring"}},
    {kPadY, kPadY, true, recall},
    {kPadX, kPadX, true, keyring},
    {kNone, kNone, false, none, {"LT  RT", "block, attack (RT in a scene: fast-forward)", "", "LT/RT block/attack"}},
    {kPadLeft, kPadRight, false, pick_target, {"D-pad Left / Right", "next / previous target (nearest in front)"}},
    {kPadUp, kPadUp, false, zoom_in, {"D-pad Up / Down", "zoom in / out"}},
    {kPadDown, kPadDown, false, zoom_out},
    {kNone, kNone, false, none, {"Answers", "stick / D-pad: the answer above, below, left, right;", "A answers, B: bye / back (the hint under the answers)", "answers: stick or D-pad move the focus, A chooses, B bye or back"}},
    {kNone, kNone, false, none, {"Right stick", "the pointer (A is its left button)"}},
    {kNone, kNone, false, none, {"R3 (press it)", "side panel: D-pad moves, A press, LB / RB scroll", "", "R3 side panel"}},
    {kNone, kNone, false, none, {"L3 (press it)", "level-up prompt: D-pad picks, A chooses, B leaves"}},
    {kPadStart, kPadStart, false, start_press, {"Start", "main menu (hold 1 s: debug menu, in debug mode)", "", "Start menu (held: debug menu in debug mode)"}},
    {kNone, kNone, false, none, {"Back", "world map; hold 1 s: this help", "", "Back map (held: help)"}},
    {kNone, kNone, false, none, {"", "", "", "A in a scene ends a bark"}},
    {kNone, kNone, false, none, {"Menus, books", "pointer + A; B: back; D-pad: arrows; LB / RB: pages"}},
    {kNone, kNone, false, none, {"Movies", "Start / A / B: skip prompt; then A yes, B no"}},
    {kNone, kNone, false, none, {"Atlas", "left stick pans, D-pad / triggers zoom, B closes"}},
};
// clang-format on

// The buttons stand for the keys a window knows: the shoulders page, the D-pad moves, B and Start
// go back, Y confirms; A presses what the pointer or the window's focus points at.
constexpr PadBinding kModalPad[] = {
    {kPadLB, kPadLB, false, key_page_up},
    {kPadRB, kPadRB, false, key_page_down},
    {kPadA, kPadA, false, modal_click},
    {kPadB, kPadB, false, key_escape},
    {kPadStart, kPadStart, false, key_escape},
    {kPadY, kPadY, false, key_enter},
    {kPadUp, kPadRight, false, key_arrow},
};

// Before the prompt asks, A, B and Start call it up as Esc does; then A answers yes and B no.
constexpr PadBinding kSkipPromptPad[] = {
    {kPadA, kPadB, false, key_escape},
    {kPadStart, kPadStart, false, key_escape},
};
constexpr PadBinding kSkipQuestionPad[] = {
    {kPadA, kPadA, false, key_yes},
    {kPadB, kPadB, false, key_no},
};

constexpr PadBinding kAtlasPad[] = {
    {kPadUp, kPadDown, false, zoom_atlas},
    {kPadB, kPadB, false, close_atlas},
};

constexpr PadBinding kHelpPad[] = {
    {kPadA, kPadA, false, next_help_page},
    {kPadRB, kPadRB, false, next_help_page},
    {kPadRight, kPadRight, false, next_help_page},
    {kPadLB, kPadLB, false, previous_help_page},
    {kPadLeft, kPadLeft, false, previous_help_page},
};

// One table for every context: a window, the atlas or the help may have opened while the button was
// down, and its release must still end what the press began.
constexpr PadBinding kPadReleases[] = {
    {kPadBack, kPadBack, false, back_release},
    {kPadStart, kPadStart, false, start_release},
    {kPadLB, kPadLB, false, lb_release},
    {kPadA, kPadA, false, click_release},
};

}  // namespace

std::span<const PadBinding> game_pad_buttons() { return kGamePad; }
std::span<const PadBinding> modal_pad_buttons() { return kModalPad; }
std::span<const PadBinding> skip_prompt_pad_buttons() { return kSkipPromptPad; }
std::span<const PadBinding> skip_question_pad_buttons() { return kSkipQuestionPad; }
std::span<const PadBinding> atlas_pad_buttons() { return kAtlasPad; }
std::span<const PadBinding> help_pad_buttons() { return kHelpPad; }
std::span<const PadBinding> pad_button_releases() { return kPadReleases; }

const PadBinding* find_pad_binding(std::span<const PadBinding> table, std::int32_t button, bool lb_held) {
    for (const PadBinding& b : table)
        if (b.button != kNone && button >= b.button && button <= b.last_button && b.with_lb == lb_held) return &b;
    return nullptr;
}

}  // namespace vr
