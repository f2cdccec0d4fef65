// The level-up prompt's keys and controller buttons.
#include "gamemode/game_mode.h"
#include "growth/level_prompt_gump.h"
#include "growth/leveling.h"
#include "world/world.h"

namespace vr {

// False means the key was not used, either because it is another key or because no prompt is open.
bool GameMode::level_prompt_key(const InputEvent& e, bool answers_shown) {
    // With answers shown the digits choose answers instead.
    if (e.key < '1' || e.key > '3' || answers_shown) return false;
    Leveling* leveling = leveling_of(*world);
    if (!leveling || !leveling->find_prompt()) return false;
    // Points are counted from 0: '1' passes 0 and '3' passes 2.
    leveling->spend_point(e.key - '1');
    return true;
}

bool GameMode::level_prompt_controller(const InputEvent& e) {
    // An open modal window keeps the buttons from the prompt. Otherwise a visible prompt takes
    // every button press, whatever the button.
    if (e.type != kInputControllerButtonDown || world->gumps.top_modal()) return false;
    Leveling* leveling = leveling_of(*world);
    LevelPromptGump* prompt = leveling ? leveling->find_prompt() : nullptr;
    if (!prompt) return false;
    prompt->controller_button(e.button);
    return true;
}

void GameMode::update_level_prompt() {
    // Copies the controller's state into the prompt at each call; without a prompt there is
    // nothing to update.
    if (Leveling* leveling = leveling_of(*world))
        if (LevelPromptGump* prompt = leveling->find_prompt()) prompt->controller_present = pad.active > 0;
}

}  // namespace vr
