#pragma once
#include <cstdint>
#include <span>

#include "gamemode/game_command.h"
#include "gamemode/input_doc.h"
#include "platform/input_event.h"

namespace vr {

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
    GameCommand command = GameCommand::none;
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
