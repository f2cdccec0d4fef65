#pragma once
#include <cstdint>
#include <span>

#include "gamemode/input_doc.h"
#include "platform/input_event.h"

namespace vr {

// What a key does in the game, by name; `GameMode::run_key_command` carries each out, and may decline
// (a digit with no level-up prompt open), which hands the key to the next binding that matches it.
enum class KeyCommand : std::uint8_t {
    none,  // a row that only documents (keys the shell or the debug tools take first, the modifiers)
    walk, scroll_camera, jump_or_read_on, skip_barks, open_atlas, zoom_in, zoom_out, open_help,
    quick_save, quick_load, escape, close_windows, quit_box, camera_home, status_line, roofs, eggs,
    combat, backpack, paperdoll, bedroll, recall, keyring, options, spellbook, party_bar, sort_window,
    level_point, answer, focus_answer, give_focused_answer,
    // Key releases.
    release_arrow, release_jump, end_skip_hold,
    // The help pages and the atlas, which take every key while they are shown.
    previous_help_page, next_help_page, close_atlas,
};

// When a bound key's command runs; a key that matches its binding is taken either way.
enum class KeyWhen : std::uint8_t {
    always,       // repeats and Ctrl or Alt too
    no_repeat,    // not on an automatic repeat
    no_ctrl_alt,  // neither Ctrl nor Alt held, repeats too
    plain,        // neither a repeat nor Ctrl or Alt
};

// One binding: the key codes `key` to `last_key` (one key when they are equal; kKeyNone for a row that
// only documents), the modifiers that must be held and those that must not be, when it runs, and its
// command with its write-up.
struct KeyBinding {
    std::int32_t key = kKeyNone, last_key = kKeyNone;
    std::int32_t held = 0, refused = 0;
    KeyWhen when = KeyWhen::always;
    KeyCommand command = KeyCommand::none;
    InputDoc doc{};
};

// The keys of plain play, in the order of the help page's Keyboard section.
std::span<const KeyBinding> game_keys();
// The keys an answer menu takes first (neither Ctrl nor Alt held): arrows move the focus, Enter gives it.
std::span<const KeyBinding> answer_keys();

// What a key's release ends; every binding a release matches runs, whatever the modifiers.
std::span<const KeyBinding> key_releases();
// The help pages' paging keys; a fresh press of any other key closes the help.
std::span<const KeyBinding> help_keys();
// The keys the game takes from the atlas shown over it; every other key goes to the atlas.
std::span<const KeyBinding> atlas_keys();

// Whether the key with these modifiers is one of the binding's; a table is read in order.
bool key_binding_matches(const KeyBinding& binding, std::int32_t key, std::int32_t mods);
// Whether a matched binding's command runs for this press.
bool key_binding_runs(const KeyBinding& binding, const InputEvent& e);
// The first binding of the table that the press matches and that runs for it; null for none, so
// that a press a binding matches but declines (a repeat) is left to the caller.
const KeyBinding* running_key_binding(std::span<const KeyBinding> table, const InputEvent& e);

}  // namespace vr
