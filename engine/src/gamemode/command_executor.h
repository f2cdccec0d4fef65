#pragma once
#include <cstdint>

#include "gamemode/game_command.h"
#include "gamemode/game_mode.h"
#include "platform/input_event.h"

namespace vr {

// What gave a command: a key's press or release, a controller button, or a mouse press (its
// `item` the world item pressed). A command reads only its own kind; the rest stay unset.
struct CommandInput {
    const InputEvent* key = nullptr;
    std::int32_t pad_button = -1;
    ButtonPress* press = nullptr;
};

// Carries out the game's commands on the game mode, whichever table gave them: one body and one set
// of refusals a command. Made where it is used; it holds nothing but the game mode.
class CommandExecutor {
public:
    explicit CommandExecutor(GameMode& game) : m_game(game) {}

    // Carries the command out; false when it declines the input, which then goes on (to the next key
    // binding that matches, or to what lies under the pointer).
    bool run(GameCommand command, const CommandInput& input);

private:
    // Space: in a scene it reads on, as Enter does; else the Avatar jumps.
    bool jump_or_read_on(const InputEvent& e);
    // Esc: lets go of a drag, else ends the waiting the World's notify process does, else opens the menu.
    void escape(bool repeat);
    // The pad's B: lets go of a drag, else closes the window under the pointer or the newest one, else
    // ends the notify process's waiting.
    void close_window();
    // The pad's A in a modal window.
    void modal_click();
    // The pad's Back let go: a short press opens or closes the atlas, or closes the help.
    void back_release();
    // S: sorts the container window under the pointer, else the most recently opened one.
    void sort_window_under_pointer();
    // Alt+X: the yes/no window that asks whether to quit (its yes posts the World's quit request).
    void open_quit_box();
    // Switches the Avatar's combat mode, with its stance animation when `animate`; a running
    // turn-based fight keeps it on.
    void toggle_combat(bool animate);
    // Uses the first item of `shape` that the Avatar carries; its object id, 0 when none or when the
    // Avatar cannot (said in a toast).
    std::uint16_t use_first_item(std::uint32_t shape);
    // The pad's A outside a window: in a scene it reads on, else it presses the pointer's left button.
    void click();

    GameMode& m_game;
};

// Whether the Avatar fights in real time: his mover then takes the mouse's presses as strikes.
bool avatar_fighting(const World& world);

}  // namespace vr
