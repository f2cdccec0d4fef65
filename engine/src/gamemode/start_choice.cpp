// What the game does when it starts: the newest save under the start menu, the newest save at once,
// or a new game with its opening; the setting `on_start` and its row on the options page.
#include <cstdio>
#include <string>

#include "gamedata/settings.h"
#include "gamemode/game_mode.h"
#include "world/option_registry.h"

namespace vr {

namespace {

constexpr const char* kChoiceKeys[] = {"menu", "continue", "intro"};
constexpr const char* kChoiceTexts[] = {"Main menu", "Continue", "Intro"};
constexpr std::int32_t kChoices = 3;

OptionRow on_start_row(const WorldRoles&) {
    OptionRow row;
    row.label = "On Start:";
    row.section = "Game";
    row.kind = 1;
    row.value = [] { return std::string(kChoiceTexts[GameMode::on_start_choice()]); };
    row.change = [](std::int32_t step) {
        const std::int32_t next = (GameMode::on_start_choice() + (step >= 0 ? 1 : kChoices - 1)) % kChoices;
        Settings& settings = Settings::instance();
        settings.set_string("on_start", kChoiceKeys[next]);
        settings.save();
    };
    return row;
}

}  // namespace

std::int32_t GameMode::on_start_choice() {
    const std::string choice = Settings::instance().get_string("on_start", "menu");
    for (std::int32_t i = 1; i < kChoices; ++i)
        if (choice == kChoiceKeys[i]) return i;
    return kStartMenu;
}

void GameMode::register_options() {
    static bool registered = false;
    register_options_once(registered, {on_start_row});
}

}  // namespace vr
