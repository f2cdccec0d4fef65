#pragma once
#include <cstddef>
#include <cstdint>

namespace vr {

// Everything a key, a controller button or a mouse press asks of the game, by name. The key, pad and
// pointer tables all map to this one set and `CommandExecutor` carries each out, so that a command
// given both by key and by pad has one body and refuses for the same reasons.
enum class GameCommand : std::uint8_t {
    none,  // a row that only documents (keys the shell takes first, sticks, held buttons)
    // Given by key and by pad alike.
    combat, backpack, bedroll, recall, keyring, quick_save, quick_load, zoom_in, zoom_out,
    previous_help_page, next_help_page, close_atlas,
    // The keys'. Some decline a press (a digit with no level-up prompt open), which hands the key
    // to the next binding that matches it.
    walk, scroll_camera, jump_or_read_on, skip_barks, open_atlas, open_help, escape, close_windows,
    quit_box, camera_home, status_line, roofs, eggs, paperdoll, options, spellbook, party_bar,
    sort_window, level_point, answer, focus_answer, give_focused_answer,
    release_arrow, release_jump, end_skip_hold,
    // The controller's. The D-pad's direction tells the targets and the atlas's zoom apart.
    click, close_window, jump, start_press, hold_lb, pick_target,
    // A modal window or a skip prompt: the key the button stands for, or A's click.
    key_yes, key_no, key_escape, key_enter, key_page_up, key_page_down, key_arrow, modal_click,
    zoom_atlas,
    // Letting go: Back and Start act on a short press (a held one has already done its work), LB
    // opens the paperdoll through the Avatar's use event when no combination used it, A lets go of
    // the pointer's left button.
    back_release, start_release, lb_release, click_release,
    // The mouse's. A press may be declined (a click on barks that had no time left), which leaves
    // it to what lies under the pointer.
    answer_pointed, skip_pointed_barks, select, use, walk_there, combat_on_avatar,
};

// How many commands there are: the last one above, plus one.
inline constexpr std::size_t kGameCommandCount = static_cast<std::size_t>(GameCommand::combat_on_avatar) + 1;

}  // namespace vr
