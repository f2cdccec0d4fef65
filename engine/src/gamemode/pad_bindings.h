#pragma once
#include <cstdint>
#include <span>

#include "gamemode/game_command.h"
#include "gamemode/input_doc.h"

namespace vr {

// One binding: the buttons `button` to `last_button` (-1 for a row that only documents), whether LB
// must be held (a combination) or else must not be, and its command with its write-up.
struct PadBinding {
    std::int32_t button = -1, last_button = -1;
    bool with_lb = false;
    GameCommand command = GameCommand::none;
    InputDoc doc{};
};

// The buttons of plain play, in the order of the help page's Controller section.
std::span<const PadBinding> game_pad_buttons();
// The buttons of a modal window (a menu, a book, the quit box); it takes the others too, unused.
std::span<const PadBinding> modal_pad_buttons();
// The buttons of a movie's or the credits' skip prompt, before it asks and while it asks.
std::span<const PadBinding> skip_prompt_pad_buttons();
std::span<const PadBinding> skip_question_pad_buttons();
// The buttons of the atlas shown over the game; it takes the others too, unused.
std::span<const PadBinding> atlas_pad_buttons();
// The help pages' paging buttons; any other button closes the help.
std::span<const PadBinding> help_pad_buttons();
// What letting go of a button does, in every context; the other buttons do nothing when let go.
std::span<const PadBinding> pad_button_releases();

// The binding of the button, pressed with LB held or not; null for none.
const PadBinding* find_pad_binding(std::span<const PadBinding> table, std::int32_t button, bool lb_held);

}  // namespace vr
