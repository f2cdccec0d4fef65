// The game's key tables: which key runs which command, and how the help page and the usage text tell it.
#include "gamemode/key_bindings.h"

#include <iterator>

namespace vr {

namespace {

using enum GameCommand;
constexpr KeyWhen kAlways = KeyWhen::always, kNoRepeat = KeyWhen::no_repeat, kNoCtrlAlt = KeyWhen::no_ctrl_alt,
                  kPlain = KeyWhen::plain;
constexpr std::int32_t kNone = kKeyNone, kF7 = kKeyF1 + 6, kF8 = kKeyF1 + 7;


// In the order of the help page, the usage text's words in the same order. A key matches at most one
// binding, except the digits 1 to 3: the level-up prompt takes them while it is open, else they choose
// an answer. A row without a key only documents: the held modifiers, and the window keys, which are
// the shell's (F10 first reaches the debug tools).
// clang-format off
constexpr KeyBinding kGameKeys[] = {
    // key, last key, modifiers held, refused, when, command, {help key, help, help's second line, usage}
    {kKeyUp, kKeyRight, 0, kModAlt, kAlways, walk, {"Arrows", "forward, turn round, turn left / right", "", "arrows walk (Shift runs, Ctrl careful)"}},
    {kKeyUp, kKeyRight, kModAlt, 0, kAlways, scroll_camera, {"", "", "", "Alt+arrows move the camera"}},
    {kNone, kNone, 0, 0, kAlways, none, {"Shift / Ctrl", "run / careful step;  Space: jump, climb"}},
    {kKeyTab, kKeyTab, 0, 0, kPlain, open_atlas, {"M or Tab", "world map (atlas); M / Tab / Esc back to the game", "", "M or Tab map"}},
    {'m', 'm', 0, 0, kPlain, open_atlas},
    {'+', '+', 0, 0, kNoCtrlAlt, zoom_in, {"+ / -", "zoom in / out", "", "+/- zoom"}},
    {'=', '=', 0, 0, kNoCtrlAlt, zoom_in},
    {'-', '-', 0, 0, kNoCtrlAlt, zoom_out},
    {kKeyF1, kKeyF1, 0, 0, kNoRepeat, open_help, {"F1", "this help", "", "F1 help (Left/Right pages)"}},
    {'c', 'c', 0, 0, kPlain, combat, {"C", "combat mode on / off", "", "C combat"}},
    {'i', 'i', 0, 0, kPlain, backpack, {"I  Z", "backpack, paperdoll", "", "I backpack"}},
    {'z', 'z', 0, 0, kPlain, paperdoll, {"", "", "", "Z paperdoll"}},
    {'b', 'b', 0, 0, kPlain, bedroll, {"B  R  K", "use the bedroll, the recall item, the keyring", "", "R/B/K recall, bedroll, keyring"}},
    {'r', 'r', 0, kModShift, kPlain, recall},
    {'k', 'k', 0, 0, kPlain, keyring},
    {'g', 'g', 0, 0, kPlain, spellbook, {"G", "the spellbook (double-click a spell to cast it)", "", "G spellbook"}},
    {kF7, kF7, 0, 0, kNoRepeat, quick_save, {"F7  F8", "quick-save, quick-load (one slot outside the diary)", "", "F7 quick save"}},
    {kF8, kF8, 0, 0, kNoRepeat, quick_load, {"", "", "", "F8 quick load"}},
    {'1', '3', 0, 0, kPlain, level_point, {"1  2  3", "level-up prompt: a point to STR, DEX, INT", "", "level-up prompt: 1-3"}},
    {'o', 'o', 0, 0, kPlain, options, {"O", "options (controls, smooth scrolling, sound...)", "", "O options"}},
    {kKeyEscape, kKeyEscape, 0, 0, kAlways, escape, {"Esc", "main menu (Map, Controls, Quit...); closes books", "", "Esc menu (first it drops a dragged item or lets a waiting scene go on)"}},
    {kKeyBackspace, kKeyBackspace, 0, 0, kAlways, close_windows, {"Backspace", "close all item windows", "", "Backspace closes item windows"}},
    {'1', '9', 0, 0, kPlain, answer, {"1-9", "choose an answer (arrows + Enter: the highlighted one)", "", "answers: 1-9 or arrows and Enter"}},
    {'p', 'p', 0, 0, kPlain, party_bar, {"P", "party bar on / off (companions: double click one to talk)", "", "P party bar"}},
    {kKeyEnter, kKeyEnter, 0, 0, kAlways, skip_barks, {"Enter", "end a line of speech (hold: fast-forward a scene)", "", "Enter (in a scene Space too) ends a bark (held: fast-forward)"}},
    {' ', ' ', 0, 0, kAlways, jump_or_read_on, {"Space (scene)", "the same while the Avatar waits in a scene", "", "Space jumps and climbs"}},
    {'h', 'h', 0, 0, kPlain, status_line, {"H  Shift+R", "status line, roof hiding", "", "H status line"}},
    {'r', 'r', kModShift, 0, kPlain, roofs, {"", "", "", "Shift+R roofs"}},
    {'e', 'e', 0, 0, kPlain, eggs, {"", "", "", "E eggs"}},
    {'s', 's', 0, 0, kPlain, sort_window, {"", "", "", "S sorts the window under the pointer"}},
    {kKeyHome, kKeyHome, 0, 0, kPlain, camera_home, {"Home", "camera back to the Avatar", "", "Home camera back to the Avatar"}},
    {'x', 'x', kModAlt, 0, kNoRepeat, quit_box, {"Alt+X", "quit box (also the main menu's Quit)", "", "Alt+X quit box"}},
    {kNone, kNone, 0, 0, kAlways, none, {"F9 F11", "scale mode, fullscreen (F10: 4:3)", "", "F9 scale mode, F10 4:3, F11 or Alt+Enter fullscreen"}},
    {kNone, kNone, 0, 0, kAlways, none, {"F10", "debug menu (debug mode only; 4:3 is then Shift+F10)"}},
};
// clang-format on

constexpr KeyBinding kAnswerKeys[] = {
    {kKeyUp, kKeyRight, 0, 0, kAlways, focus_answer},
    {kKeyEnter, kKeyEnter, 0, 0, kAlways, give_focused_answer},
};

// Space both ends a held skip and lands the jump it began.
constexpr KeyBinding kKeyReleases[] = {
    {kKeyUp, kKeyRight, 0, 0, kAlways, release_arrow},
    {' ', ' ', 0, 0, kAlways, end_skip_hold},
    {' ', ' ', 0, 0, kAlways, release_jump},
    {kKeyEnter, kKeyEnter, 0, 0, kAlways, end_skip_hold},
};

// Held, the paging keys go on paging.
constexpr KeyBinding kHelpKeys[] = {
    {kKeyLeft, kKeyLeft, 0, 0, kAlways, previous_help_page},
    {kKeyPageUp, kKeyPageUp, 0, 0, kAlways, previous_help_page},
    {kKeyRight, kKeyRight, 0, 0, kAlways, next_help_page},
    {kKeyPageDown, kKeyPageDown, 0, 0, kAlways, next_help_page},
    {' ', ' ', 0, 0, kAlways, next_help_page},
};

// The keys that open the atlas close it again; their repeats go to the atlas.
constexpr KeyBinding kAtlasKeys[] = {
    {kKeyTab, kKeyTab, 0, 0, kNoRepeat, close_atlas},
    {kKeyEscape, kKeyEscape, 0, 0, kNoRepeat, close_atlas},
    {'m', 'm', 0, 0, kNoRepeat, close_atlas},
};

}  // namespace

std::span<const KeyBinding> game_keys() { return kGameKeys; }
std::span<const KeyBinding> answer_keys() { return kAnswerKeys; }
std::span<const KeyBinding> key_releases() { return kKeyReleases; }
std::span<const KeyBinding> help_keys() { return kHelpKeys; }
std::span<const KeyBinding> atlas_keys() { return kAtlasKeys; }

bool key_binding_matches(const KeyBinding& b, std::int32_t key, std::int32_t mods) {
    return b.key != kKeyNone && key >= b.key && key <= b.last_key && (mods & b.held) == b.held &&
           (mods & b.refused) == 0;
}

bool key_binding_runs(const KeyBinding& b, const InputEvent& e) {
    const bool ctrl_alt = (e.mods & (kModCtrl | kModAlt)) != 0;
    switch (b.when) {
        case KeyWhen::always: return true;
        case KeyWhen::no_repeat: return !e.repeat;
        case KeyWhen::no_ctrl_alt: return !ctrl_alt;
        case KeyWhen::plain: return !e.repeat && !ctrl_alt;
    }
    return false;
}

const KeyBinding* running_key_binding(std::span<const KeyBinding> table, const InputEvent& e) {
    for (const KeyBinding& b : table)
        if (key_binding_matches(b, e.key, e.mods) && key_binding_runs(b, e)) return &b;
    return nullptr;
}

}  // namespace vr
