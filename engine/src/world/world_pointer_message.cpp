// The World's services for windows: pointer messages.
#include "world/world.h"

namespace vr {

void World::show_pointer_message(const std::string& message) {
    refusal_cursor_time = refusal_cursor_steps;
    if (message.empty()) return;
    status_text = message;
    status_time = refusal_text_steps;
}

}  // namespace vr
