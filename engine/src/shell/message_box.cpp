#include "shell/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "shell/usage.h"

namespace vr {

bool message_box_allowed(bool headless) {
    return !headless && std::getenv("VOREN_NO_MESSAGE_BOX") == nullptr;
}

bool report_startup_failure(const std::string& text, bool headless) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (!message_box_allowed(headless)) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kDisplayName, text.c_str(), nullptr) == 0;
}

}  // namespace vr
