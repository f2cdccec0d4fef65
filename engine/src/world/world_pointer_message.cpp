// The World's services for windows: pointer messages.
#include "world/world.h"

namespace vr {

void World::show_pointer_message(const std::string& message) {
    refusal_cursor_time = refusal_cursor_steps;
    if (message.empty()) return;
    status_text = message;
    status_time = refusal_text_steps;
    // The game says every refusal in a toast as well, where the player reads it whatever the
    // pointer is over.
    if (toast_hook) toast_hook(message);
}

}  // namespace vr
